#pragma once
// The game-master service connection.

class CGMSSock {
public:
    CGMSSock() = default;
    void SelectPoll();
};

extern CGMSSock* g_pGMSSock;
// The player's own messenger number; -1 (none) from start to end, and again after log-out.
extern int OwnMessengerNumber;
