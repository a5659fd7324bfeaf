#pragma once
// Game time: 20 real seconds make a game minute; advanced once a real second, set by the server.

struct GameClock {
    int hour = 0, minute = 0, second = 0;

    // One real second.
    void tick() {
        if (++second < 20) return;
        second = 0;
        if (++minute < 60) return;
        minute = 0;
        if (++hour >= 24) hour = 0;
    }
};

extern GameClock g_gameClock;
