#include "gumps/InputWindow.h"

#include "net/ClientSock.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "world/Walking.h"

CInputWindow* g_pInputWindow = nullptr;

namespace {

// The screen direction of a walking key, or -1.
int walkingDirection(int key) {
    switch (key) {
    case platform::VK_UP: return 0;
    case platform::VK_PRIOR: return 1;
    case platform::VK_RIGHT: return 2;
    case platform::VK_NEXT: return 3;
    case platform::VK_DOWN: return 4;
    case platform::VK_END: return 5;
    case platform::VK_LEFT: return 6;
    case platform::VK_HOME: return 7;
    default: return -1;
    }
}

} // namespace

bool CInputWindow::OnKeyDown(int key, long lParam) {
    // The system closes or switches the window.
    if (platform::GetKeyState(platform::VK_MENU) < 0 && (key == platform::VK_F1 + 3 || key == platform::VK_TAB))
        return false;
    if (!g_bInWorld) return true;
    const int direction = walkingDirection(key);
    if (direction < 0) return false;
    WalkInDirection(direction, static_cast<std::uint32_t>(lParam));
    return true;
}

void CInputWindow::OnChar(int) {}
void CInputWindow::SendPromptReply(std::u16string_view) {}
void CInputWindow::ClearPendingInput() {}
void CInputWindow::Redraw() {}
