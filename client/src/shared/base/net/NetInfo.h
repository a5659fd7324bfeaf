#pragma once
// Socket start-up for the life of the connections.

class CNetInfo {
public:
    CNetInfo();
    ~CNetInfo();
    CNetInfo(const CNetInfo&) = delete;
    CNetInfo& operator=(const CNetInfo&) = delete;
};
