#pragma once
// The grid positions that minimized windows take for their icons, and minimizing and restoring a
// window.
#include <cstdint>
#include <vector>

class CGump;

// The grid positions held by minimized windows, in the order they were taken. Never shrinks its
// storage; grows by 8 entries at a time.
struct IconSlotTable {
    std::vector<std::int32_t> x, y;
    std::int32_t count = 0;
    std::int32_t capacity = 0;
};
const IconSlotTable& GetIconSlotTable();
// Empties the table (a new session of tests).
void ClearIconSlotTable();

// The first free grid position of the play window, recorded as held; false (outputs untouched)
// when every position is held.
bool FindFreeIconSlot(int& x, int& y);
// Removes the first held position equal to (x, y).
void ReleaseIconSlot(int x, int y);
// Also a button callback (the parent window). Minimizing a minimized window, or restoring a normal
// one, does nothing.
void MinimizeGump(CGump* window);
void RestoreGump(CGump* window);
