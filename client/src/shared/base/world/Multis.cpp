#include "world/Multis.h"

#include "core/QXReport.h"

void MzeduRanager::startup() { QXReport::message("MzeduRanager::startup: begin.\n"); }
