/*
 * Pairs WSAStartup, asking for Winsock 1.1, with a WSACleanup that runs only if the start
 * succeeded.
 */
#include "net/NetInfo.h"

#include "core/QXReport.h"
#include "core/Utilities.h"

CNetInfo::CNetInfo() {
    QXReport::message("CNetInfo::CNetInfo(): begin.\n");
    started_ = platform::WSAStartup(0x0101, &wsaData_) == 0;
    if (!started_) ShowMessageBox("\r\nCNetInfo::CNetInfo()  WSAStartup failed.", "SockLib Error", false);
}

CNetInfo::~CNetInfo() {
    if (started_) platform::WSACleanup();
}
