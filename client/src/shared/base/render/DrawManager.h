#pragma once
// The 64 x 64 cell table of z-sorted draw items.

class DrawManager {
public:
    static void startup();
    static void ClearTable();
};
