#pragma once
// Path search for click-to-walk and following.

class PathManager {
public:
    static void startup();
    static void shutdown();
};
