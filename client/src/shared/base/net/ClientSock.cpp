#include "net/ClientSock.h"

CClientSock* g_pClientSock = nullptr;
bool g_bConnectionExpected = false, g_bQuitting = false, g_bLoggedIn = false, g_bOnGameServer = false,
     g_bInWorld = false;

void CClientSock::SelectPoll() {}
void CClientSock::Send(const std::uint8_t*, int) {}
