#pragma once
// Light levels, light sources and the shade tables.

class thelightthingie {
public:
    static void startup();
    static void shutdown();
};

// The global and the second light level back to 0 (world reset).
void ResetLightLevels();
