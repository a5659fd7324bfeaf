#pragma once
// The hue table.

class HueManager {
public:
    static void startup();
};
