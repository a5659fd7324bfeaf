#pragma once
// Starts the socket library for the life of the connections.
#include "platform/socket.h"

class CNetInfo {
public:
    CNetInfo();
    virtual ~CNetInfo();
    CNetInfo(const CNetInfo&) = delete;
    CNetInfo& operator=(const CNetInfo&) = delete;

private:
    platform::WSADATA wsaData_;
    bool started_ = false;
};
