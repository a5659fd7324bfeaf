/*
 * Gives minimized windows places on an icon grid and swaps a window between its normal and its
 * icon position. MinimizeGump takes a slot through FindFreeIconSlot, and RestoreGump hands it back
 * through ReleaseIconSlot. Both work on one table, where only the first count entries mean
 * anything.
 */
#include "login/IconSlots.h"

#include "core/Config.h"
#include "gumps/Gump.h"
#include "render/GraphicManager.h"

namespace {

// Never destroyed: windows closed by the exit handlers still give their slots back.
IconSlotTable& table() {
    static IconSlotTable& t = *new IconSlotTable;
    return t;
}

bool isHeld(int x, int y) {
    const IconSlotTable& t = table();
    for (int i = 0; i < t.count; ++i)
        if (t.x[i] == x && t.y[i] == y) return true;
    return false;
}

void append(int x, int y) {
    IconSlotTable& t = table();
    // Both vectors grow together, so an index below capacity is good for x and y alike.
    if (t.count == t.capacity) {
        t.capacity += 8;
        t.x.resize(t.capacity);
        t.y.resize(t.capacity);
    }
    t.x[t.count] = x;
    t.y[t.count] = y;
    ++t.count;
}

} // namespace

const IconSlotTable& GetIconSlotTable() { return table(); }

void ClearIconSlotTable() { table().count = 0; }

bool FindFreeIconSlot(int& x, int& y) {
    const int w = GraphicManager::getGameplayWindowPixelWidth();
    const int h = GraphicManager::getGameplayWindowPixelHeight();
    // Searches column by column, top to bottom. A 640 by 480 play window gives x from 16 to 496
    // and y from 16 to 336, which is 36 places.
    for (int sx = 16; sx < w - 112; sx += 96)
        for (int sy = 16; sy < h - 80; sy += 64)
            if (!isHeld(sx, sy)) {
                append(sx, sy);
                x = sx;
                y = sy;
                return true;
            }
    return false;
}

void ReleaseIconSlot(int x, int y) {
    IconSlotTable& t = table();
    for (int i = 0; i < t.count; ++i) {
        if (t.x[i] != x || t.y[i] != y) continue;
        // Closes the gap by shifting, which keeps the order in which the slots were taken.
        for (int j = i + 1; j < t.count; ++j) {
            t.x[j - 1] = t.x[j];
            t.y[j - 1] = t.y[j];
        }
        --t.count;
        return;
    }
}

void MinimizeGump(CGump* window) {
    if (!window || window->minimized) return;
    // A slot of (0, 0) means none was assigned yet, as the grid starts at 16. When the grid is
    // full the slot stays (0, 0), and the next minimize searches again.
    if (window->iconSlotX == 0 && window->iconSlotY == 0 && cfg::AutoArrangeMinimized) {
        window->iconSlotHeld = FindFreeIconSlot(window->iconSlotX, window->iconSlotY);
        window->iconX = window->iconSlotX;
        window->iconY = window->iconSlotY;
    }
    window->restoreX = window->x;
    window->restoreY = window->y;
    window->minimized = 1;
    window->x = window->iconX;
    window->y = window->iconY;
}

void RestoreGump(CGump* window) {
    if (!window || !window->minimized) return;
    // Saves where the icon is now, so one that was moved returns there at the next minimize.
    window->iconX = window->x;
    window->iconY = window->y;
    window->x = window->restoreX;
    window->y = window->restoreY;
    window->minimized = 0;
    // The key stays, so the next minimize goes back to the icon place; the entry is given up.
    if (window->iconSlotX != 0 && window->iconSlotHeld) ReleaseIconSlot(window->iconSlotX, window->iconSlotY);
    window->iconSlotHeld = false;
}
