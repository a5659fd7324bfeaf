#include "net/NetInfo.h"

#include "core/QXReport.h"

CNetInfo::CNetInfo() { QXReport::message("CNetInfo::CNetInfo: begin.\n"); }
CNetInfo::~CNetInfo() = default;
