#include "net/PacketManager.h"

#include "core/QXReport.h"

void PacketManager::startup() { QXReport::message("PacketManager::startup: begin.\n"); }
