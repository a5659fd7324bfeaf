#include "login/IconSlots.h"

#include "core/Config.h"
#include "gumps/Gump.h"
#include "render/GraphicManager.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<int, int>>& slots() {
    static std::vector<std::pair<int, int>> held;
    return held;
}

bool isHeld(int x, int y) {
    const auto& held = slots();
    return std::find(held.begin(), held.end(), std::pair{x, y}) != held.end();
}

} // namespace

bool FindFreeIconSlot(int& x, int& y) {
    const int w = GraphicManager::getGameplayWindowPixelWidth();
    const int h = GraphicManager::getGameplayWindowPixelHeight();
    for (int sx = 16; sx < w - 112; sx += 96)
        for (int sy = 16; sy < h - 80; sy += 64)
            if (!isHeld(sx, sy)) {
                slots().emplace_back(sx, sy);
                x = sx;
                y = sy;
                return true;
            }
    return false;
}

void ReleaseIconSlot(int x, int y) {
    auto& held = slots();
    const auto it = std::find(held.begin(), held.end(), std::pair{x, y});
    if (it != held.end()) held.erase(it);
}

void MinimizeGump(CGump* window) {
    if (!window) return;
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
    if (!window) return;
    window->iconX = window->x;
    window->iconY = window->y;
    window->x = window->restoreX;
    window->y = window->restoreY;
    window->minimized = 0;
    // Only a slot still held goes: the same position may be another window's by now.
    if (window->iconSlotHeld) ReleaseIconSlot(window->iconSlotX, window->iconSlotY);
    window->iconSlotHeld = false;
}
