#pragma once
// Path search for click-to-walk and following.

#include <cstdint>

// A node of a searched path; a path walk owns the nodes of its path.
struct PathNode {
    std::int16_t x = 0, y = 0, z = 0;
    int direction = 0;
    PathNode* toStart = nullptr;
    PathNode* toGoal = nullptr;
};

class PathManager {
public:
    static void startup();
    static void shutdown();
};
