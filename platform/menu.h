#pragma once
// Check marks of the main window's commands. The window has no menu bar, so a mark is state the
// window keeps for its commands.
#include "platform/types.h"

#include <cstdint>

namespace platform {

void CheckMenuItem(WindowHandle hwnd, std::uint32_t command, bool checked);
bool IsMenuItemChecked(WindowHandle hwnd, std::uint32_t command);

} // namespace platform
