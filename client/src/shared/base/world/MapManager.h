#pragma once
// Map and statics streaming about the player.

class MapManager {
public:
    static void startup();
    static void Reset();
};
