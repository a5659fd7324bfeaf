#pragma once
// The one login/game connection.
#include <cstdint>

class CClientSock {
public:
    CClientSock() = default;
    ~CClientSock() = default;
    CClientSock(const CClientSock&) = delete;
    CClientSock& operator=(const CClientSock&) = delete;

    void SelectPoll();
    void Send(const std::uint8_t* packet, int length);
    bool IsGameMode() const { return gameMode_; }

private:
    bool gameMode_ = false;
};

extern CClientSock* g_pClientSock;
extern bool g_bConnectionExpected, g_bQuitting, g_bLoggedIn, g_bOnGameServer, g_bInWorld;
