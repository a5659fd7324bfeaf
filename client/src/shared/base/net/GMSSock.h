#pragma once
// The game-master service connection.

class CGMSSock {
public:
    CGMSSock() = default;
    void SelectPoll();
};

extern CGMSSock* g_pGMSSock;
