#pragma once
// Map and statics streaming about the player.
#include "render/DrawItem.h"

#include <cstdint>

// The area of the map a map change names, used when the map number changes.
struct MapArea {
    int left = 0, top = 0, width = 0, height = 0;
};

class MapManager {
public:
    static void startup();
    static void Reset();
    // Stores the player's map position (x -1 keeps it) and the map number; redraws the whole view.
    static void SetPlayerPosition(int x, int y, int z, int mapNumber);
    // An acknowledged step: the map position moves by (dx, dy), wrapped below x 5120, to height z.
    static void MovePlayer(int dx, int dy, int z);
    // 1 when no world object strictly between the two locations shares a bit with flags.
    static int LineTrace(const WorldLoc& from, const WorldLoc& to, std::uint32_t flags);

    // The player's map position: it moves only when the server acknowledges a step or sets it.
    static WorldLoc position;
    static int mapNumber;
    static MapArea area;
};
