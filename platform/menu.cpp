/*
 * Keeps the marked window and command pairs in one mutex-guarded set, where presence is the mark,
 * so a pair never set reads as unchecked and repeated calls change nothing.
 */
#include "platform/menu.h"

#include <mutex>
#include <set>
#include <utility>

namespace platform {
namespace {

std::mutex g_lock;
std::set<std::pair<WindowHandle, std::uint32_t>> g_checked;

} // namespace

void CheckMenuItem(WindowHandle hwnd, std::uint32_t command, bool checked) {
    std::lock_guard l(g_lock);
    if (checked)
        g_checked.insert({hwnd, command});
    else
        g_checked.erase({hwnd, command});
}

bool IsMenuItemChecked(WindowHandle hwnd, std::uint32_t command) {
    std::lock_guard l(g_lock);
    return g_checked.contains({hwnd, command});
}

} // namespace platform
