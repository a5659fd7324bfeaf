#pragma once
// Path search over the eight walking directions on the walking height rules, and the walk along a
// found path that click-to-walk, the server's walk-to request and following share.

#include <cstdint>

// A node of a search; the path manager owns it until the next search or FreeLists.
struct PathNode {
    float f = 0, h = 0, g = 0; // f = g + h; h the straight distance to the goal, g steps from the start
    std::int32_t x = 0, y = 0, z = 0;
    PathNode* parent = nullptr;
    // The nodes reached from this one, first free slot used.
    PathNode* neighbours[8] = {};
    // The next node of the open or the closed list.
    PathNode* nextInList = nullptr;
    bool closed = false;
    // Filled along a found path by SetPathBackLinks: the direction the walk takes here, and the
    // next node toward the goal.
    int direction = 0;
    PathNode* toGoal = nullptr;
};

// Whether (x, y) can be stood on when reached from the cell behind it in the direction, and at what z.
using WalkableZFunc = bool (*)(int x, int y, int z, int direction, int* outZ);

class PathManager {
public:
    static constexpr int kMaxExpansions = 5000;

    static void startup();
    static void shutdown();
    // The goal node (its parent chain leads back to the start), or null when no node within
    // tolerance of (goalX, goalY) and 8 of goalZ is reached in `limit` (at most 5000) expansions.
    // Releases the previous search's nodes first, ending a path walk that still uses them.
    static PathNode* FindPath(int startX, int startY, int startZ, int goalX, int goalY, int goalZ, int limit,
                              int tolerance);
    // Frees every node of the last search.
    static void FreeLists();
    // Nodes the last search made (the open and closed lists together).
    static int NodeCount();
    static int Expansions();

    // The height rules the search walks by; the walking code's GetWalkableZ unless a test sets another.
    static WalkableZFunc walkableZ;
};

// Gives the nodes from the start to the goal their forward links; returns the start node.
PathNode* SetPathBackLinks(PathNode* goal);

// The walk along a found path (process-wide).
struct PathWalk {
    bool active = false;
    PathNode* current = nullptr;
    // The goal and the player's facing when the walk began.
    int goalX = 0, goalY = 0, goalZ = 0;
    int startFacing = 0;
};
extern PathWalk g_pathWalk;

// Starts walking the found path toward goal from its start node, the player facing `facing`.
void BeginPathWalk(PathNode* goal, int facing);
// Ends the path walk and releases its nodes through the path manager.
void EndPathWalk();
