/*
 * Runs the main window: creates it, answers its messages, switches between window and full screen,
 * and drives the mouse cursor from a periodic timer. WndProc passes input to the mouse manager,
 * the macros, the focused gump, the input window or CApp, and turns size messages into the screen
 * and game-area globals. Mode switches change the window under MouseManager::surfaceLock, while
 * TimerProc takes g_pBusyLock without waiting for it. WM_DESTROY posts the quit message that ends
 * the main loop, unless a mode switch is under way.
 */
#include "core/WinApp.h"

#include "audio/movie/Intro.h"
#include "audio/MusicManager.h"
#include "audio/SoundManager.h"
#include "core/BusyLock.h"
#include "core/CApp.h"
#include "core/Config.h"
#include "core/MemoryManager.h"
#include "core/QXReport.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputWindow.h"
#include "gumps/Macros.h"
#include "gumps/MouseManager.h"
#include "net/ClientSock.h"
#include "platform/clipboard.h"
#include "platform/display.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/messages.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "render/GraphicManager.h"
#include "render/Surfaces.h"
#include "windows/OptionValues.h"
#include "world/Mobiles.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

using namespace platform;

WindowHandle g_hMainWnd = 0;
int g_platformKind = 1;
bool g_systemCursorShown = true;
std::uint32_t g_cursorTimerId = 0;
bool g_modeSwitchInProgress = false;
int g_rememberedPlayWidth = 640, g_rememberedPlayHeight = 480;
bool g_closing = false;

namespace {

constexpr const char* kClassName = "Quendaro Online";
constexpr const char* kTitle = "Quendaro Online";
std::atomic<bool> g_timerInside{false};
std::atomic<bool> g_timerStopping{false};

// Next multiple of 4: 640 stays 640, 641 becomes 644.
int roundUp4(int v) { return (v + 3) & ~3; }

// What the frame adds to a client size. SetWindowPos and WindowPos work in outer sizes, so client
// sizes are converted with these two.
int frameWidth() { return 2 * GetSystemMetrics(SM_CXFRAME); }
int frameHeight() { return GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME); }

// Calls the platform only on a change, so g_systemCursorShown must match the real state; code that
// shows or hides the cursor directly has to set it too.
void setSystemCursor(bool show) {
    if (show == g_systemCursorShown) return;
    g_systemCursorShown = show;
    ShowSystemCursor(show);
}

// Runs before each message is handled. The system cursor is hidden while the window has the focus
// and is either full screen or under the pointer, and shown otherwise. The intro leaves it as it
// is.
void applySystemCursorRule(WindowHandle hwnd) {
    if (g_introPlaying) return;
    int x = 0, y = 0;
    GetCursorClientPos(&x, &y);
    const bool inside = x >= 0 && x < g_screenWidth && y >= 0 && y < g_screenHeight;
    setSystemCursor(!(HasFocus(hwnd) && (IsFullScreenActive() || inside)));
}

LRESULT defaultProc(WindowHandle hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The focus gump counts only while MemoryManager reports it live; callers see a dead one as no
// focus at all.
CGump* focusedGump() {
    CGump* g = CGumpManager::textFocusGump;
    return (g && MemoryManager::isLive(g)) ? g : nullptr;
}

bool playerInWarMode() {
    return pPlayerObject && MemoryManager::isLive(pPlayerObject) && pPlayerObject->warMode != 0;
}

void onSize(WindowHandle hwnd, LPARAM lParam) {
    // A size message can arrive during creation, before CreateMainWindow has stored the handle.
    if (g_hMainWnd == 0) g_hMainWnd = hwnd;
    const int w = LoWord(static_cast<std::uintptr_t>(lParam));
    const int h = HiWord(static_cast<std::uintptr_t>(lParam));
    // A minimised window reports a size of 0; the last real sizes stay in force.
    if (w == 0 || h == 0) return;
    const int gw = GraphicManager::getGameplayWindowPixelWidth();
    const int gh = GraphicManager::getGameplayWindowPixelHeight();
    if (cfg::AllowWindowResize) {
        // With a gameplay width of 800, a client width of 700 gives 800 and 1001 gives 1004. The
        // result is never below gw, so the upper bound of the clamp below cannot be negative, as
        // std::clamp requires.
        g_screenWidth = roundUp4(w < gw ? gw : w);
        g_screenHeight = roundUp4(h < gh ? gh : h);
        // A smaller window takes the world view back inside it, as dragging its edges would.
        g_gameAreaX = std::clamp(g_gameAreaX, 0, g_screenWidth - gw);
        g_gameAreaY = std::clamp(g_gameAreaY, 0, g_screenHeight - gh);
    } else {
        g_screenWidth = gw;
        g_screenHeight = gh;
        g_gameAreaX = g_gameAreaY = 0;
    }
    CGumpManager::RebuildDC();
}

// Edits the proposed size in place before the default procedure receives it. While the intro
// plays, the window can be neither moved nor resized.
void onWindowPosChanging(WindowPos* pos) {
    if (!pos) return;
    if (g_introPlaying) pos->flags |= SWP_NOSIZE | SWP_NOMOVE;
    if (pos->flags & SWP_NOSIZE) return;
    const int gw = GraphicManager::getGameplayWindowPixelWidth();
    const int gh = GraphicManager::getGameplayWindowPixelHeight();
    if (cfg::AllowWindowResize) {
        // The minimum and the rounding apply to the client area, so the frame is taken off and put
        // back. With gw 640 and a frame of 8, cx 650 leaves 642, rounds to 644 and becomes 652.
        int cw = pos->cx - frameWidth(), ch = pos->cy - frameHeight();
        cw = roundUp4(cw < gw ? gw : cw);
        ch = roundUp4(ch < gh ? gh : ch);
        pos->cx = cw + frameWidth();
        pos->cy = ch + frameHeight();
        const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        if (sw > 0 && pos->cx > sw) pos->cx = sw;
        if (sh > 0 && pos->cy > sh) pos->cy = sh;
    } else {
        pos->cx = gw + frameWidth();
        pos->cy = gh + frameHeight();
    }
}

void warModeOnTab(bool down, LPARAM lParam) {
    if (!g_bLoggedIn) return;
    if (cfg::HoldTabForCombat) {
        const bool wantOn = down;
        // A request goes out only when the last one asked for the opposite, or when none is
        // outstanding (-1) and the player's mode differs from the wanted one. Key repeat while the
        // same request is waiting therefore sends nothing more.
        const bool lastWasOpposite = CApp::warModeRequest == (wantOn ? 0 : 1);
        const bool noneOutstanding = CApp::warModeRequest == -1 && playerInWarMode() != wantOn;
        if (lastWasOpposite || noneOutstanding) CApp::ToggleWarMode(wantOn ? 1 : 0);
    } else if (down && !(static_cast<std::uint32_t>(lParam) & KF_PREVIOUS_DOWN)) {
        // Only the first key-down of a press gets here; repeats carry the previous-down flag.
        CApp::ToggleWarMode(-1);
    }
}

// Returns true when the key was used.
bool routeKey(int key, LPARAM lParam) {
    // Tab is not used up by the war mode change; it still passes through the tests below, whose
    // order decides who gets the key.
    if (key == VK_TAB) warModeOnTab(true, lParam);

    CGump* focus = focusedGump();
    if (focus && focus->parent && MemoryManager::isLive(focus->parent) && focus->parent->IsOptionsGump() &&
        IsOptionsMacroKeyField(focus)) {
        // Comes before the macro lookup, so a key already bound to a macro is captured by the
        // options field instead of starting that macro.
        g_macroKeyCode = key;
        g_macroKeyLParam = static_cast<long>(lParam);
        focus->parent->OnControlChanged(focus);
        return true;
    }

    // A negative GetKeyState result means the key is held down.
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0, alt = GetKeyState(VK_MENU) < 0;
    const int macro = FindMacro(key, ctrl, alt, shift);
    if (macro >= 0) {
        CApp::StartMacro(macro);
        return true;
    }

    if (focus) {
        // The range from VK_PRIOR to VK_DOWN holds Page Up, Page Down, End, Home and the four
        // arrows. Other keys are reported as unused, and their text arrives through WM_CHAR.
        const bool navigation = (key >= VK_PRIOR && key <= VK_DOWN) || key == VK_INSERT || key == VK_DELETE;
        if (!navigation) return false;
        // The offset keeps navigation keys apart from characters: VK_LEFT, 0x25, becomes 0xE025,
        // while the bare value would read as a percent sign.
        focus->OnKey(0xE000 + key);
        return true;
    }
    return g_pInputWindow && g_pInputWindow->OnKeyDown(key, static_cast<long>(lParam));
}

void toggleFullScreen() {
    // While this is set, WM_DESTROY returns without saving the desktop or quitting, so a window
    // destroyed by the switch does not end the program.
    g_modeSwitchInProgress = true;
    if (!IsFullScreenActive())
        CWinApp::ToFullScreen();
    else
        CWinApp::ToWindowed();
    g_modeSwitchInProgress = false;
}

} // namespace

// With reuse set and a window present, creation is skipped and only the title, show and
// full-screen steps run. A new window asks for 640 by 480, or less on a smaller screen.
bool CWinApp::CreateMainWindow(std::uintptr_t, int reuse, const char*, int showCommand) {
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const int cw = sw < 640 ? sw : 640;
    const int ch = sh < 480 ? sh : 480;
    if (!reuse || g_hMainWnd == 0) {
        g_platformKind = 1;
        const bool unicode = cfg::UnicodeSpeech && g_platformKind == 1;
        RegisterWindowClass(kClassName, &CWinApp::WndProc, unicode);
        g_hMainWnd = platform::CreateMainWindow(kClassName, kTitle, cw, ch, WS_OVERLAPPEDWINDOW);
        if (g_hMainWnd == 0 && unicode) {
            platform::MessageBox("CreateWindow?() returned a NULL window handle, Unicode speech disabled, trying "
                                 "CreateWindow()",
                                 "Unicode Speech Error", MB_OK);
            // The setting is cleared along with the second try, so later readers of it agree with
            // the non-Unicode window class.
            cfg::UnicodeSpeech = false;
            RegisterWindowClass(kClassName, &CWinApp::WndProc, false);
            g_hMainWnd = platform::CreateMainWindow(kClassName, kTitle, cw, ch, WS_OVERLAPPEDWINDOW);
        }
        if (g_hMainWnd == 0) return false;
    }
    if (CApp::acctID[0] && CApp::acctLastName[0]) {
        char text[80];
        std::snprintf(text, sizeof text, "%s %s", CApp::acctID, CApp::acctLastName);
        SetTitle(text);
    } else {
        SetTitle(nullptr);
    }
    ShowWindow(g_hMainWnd, showCommand);
    // SendMessage runs the handler directly, so the switch has been tried by the time this
    // function returns.
    if (cfg::FullScreen) SendMessage(g_hMainWnd, WM_COMMAND, IDM_TOGGLE_FULLSCREEN, 0);
    return true;
}

LRESULT CWinApp::WndProc(WindowHandle hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    applySystemCursorRule(hwnd);
    switch (message) {
    case WM_CREATE:
        if (cfg::MouseThread) {
            // Must be cleared before the timer starts, since TimerProc returns at once while it is
            // set. The timer then fires every 25 ms.
            g_timerStopping = false;
            g_cursorTimerId = timeSetEvent(25, 1, &CWinApp::TimerProc, 1, TIME_PERIODIC);
        }
        return 0;
    case WM_DESTROY:
        if (g_modeSwitchInProgress) return 0;
        CGumpManager::SaveDesktop();
        g_closing = true;
        CGumpManager::closingWholesale = true;
        // Ends the loop in WinMain, which returns this 0 as the exit code.
        PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        onSize(hwnd, lParam);
        return 0;
    case WM_ACTIVATE:
        if ((LoWord(wParam) == WA_ACTIVE || LoWord(wParam) == WA_CLICKACTIVE) && CApp::IsTargeting())
            MouseManager::SetCursor(17);
        return defaultProc(hwnd, message, wParam, lParam);
    case WM_PAINT:
        return 0;
    case WM_WINDOWPOSCHANGING:
        onWindowPosChanging(reinterpret_cast<WindowPos*>(lParam));
        return defaultProc(hwnd, message, wParam, lParam);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (routeKey(static_cast<int>(wParam), lParam)) return 0;
        return defaultProc(hwnd, message, wParam, lParam);
    case WM_KEYUP:
        // Letting go of Tab matters only in hold mode, where it asks for war mode to end.
        if (static_cast<int>(wParam) == VK_TAB && cfg::HoldTabForCombat) warModeOnTab(false, lParam);
        return 0;
    case WM_CHAR:
        CApp::OnKey(static_cast<int>(LoWord(wParam)));
        return 0;
    case WM_DISPLAYCHANGE:
        // The window system refused a switch to full screen after all: back to the window.
        if (IsFullScreenActive() && !platform::IsFullScreen()) toggleFullScreen();
        return 0;
    case WM_COMMAND:
        if (LoWord(wParam) == IDM_TOGGLE_FULLSCREEN) {
            toggleFullScreen();
            return 0;
        }
        if (LoWord(wParam) == IDM_TOGGLE_MUSIC) {
            MusicManager::Enable(!MusicManager::IsEnabled());
            // Reads the state back after Enable, so the check mark shows what is in force rather
            // than what was asked for.
            CheckMenuItem(hwnd, IDM_TOGGLE_MUSIC, MusicManager::IsEnabled());
            return 0;
        }
        if (LoWord(wParam) == IDM_TOGGLE_SOUND) {
            SoundManager::Enable(!SoundManager::IsEnabled());
            CheckMenuItem(hwnd, IDM_TOGGLE_SOUND, SoundManager::IsEnabled());
            return 0;
        }
        if (LoWord(wParam) == IDM_TOGGLE_FOOTSTEPS) {
            cfg::Footsteps = !cfg::Footsteps;
            return 0;
        }
        return defaultProc(hwnd, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // With the mouse captured, a drag that leaves the window still delivers its button-up
        // here, where the capture is released.
        SetCapture(hwnd);
        SetFocus(hwnd);
        if (message == WM_LBUTTONDOWN)
            MouseManager::OnLButtonDown(GetXParam(lParam), GetYParam(lParam));
        else
            MouseManager::OnRButtonDown(GetXParam(lParam), GetYParam(lParam));
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        ReleaseCapture();
        if (message == WM_LBUTTONUP)
            MouseManager::OnLButtonUp(GetXParam(lParam), GetYParam(lParam));
        else
            MouseManager::OnRButtonUp(GetXParam(lParam), GetYParam(lParam));
        return 0;
    case MM_MCINOTIFY:
        MusicManager::NextSong();
        return 0;
    default:
        return defaultProc(hwnd, message, wParam, lParam);
    }
}

// The multimedia timer calls this outside the main thread's message loop, so it may touch the
// cursor only while holding the busy lock.
void CWinApp::TimerProc(std::uint32_t timerId, std::uint32_t, std::uintptr_t user, std::uintptr_t, std::uintptr_t) {
    if (!g_pBusyLock || g_timerStopping) return;
    // Does not wait: when the lock is taken this tick is dropped, and the next one tries again.
    if (!g_pBusyLock->tryTake()) return;
    // The exchange admits one call at a time to the cursor work. Whichever way this test goes, the
    // busy lock is released at the end.
    if (timerId == g_cursorTimerId && user == 1 && !g_timerInside.exchange(true)) {
        int x = 0, y = 0, mx = 0, my = 0;
        GetCursorClientPos(&x, &y);
        MouseManager::GetPosition(&mx, &my);
        MouseManager::UpdateCursorShape();
        // Compares the pointer with the position the mouse manager last recorded, so a still
        // pointer with an unchanged shape costs no redraw.
        if (x != mx || y != my || MouseManager::IsCursorChanged()) {
            MouseManager::OnMouseMove(x, y);
            MouseManager::DrawCursor(true);
        }
        g_timerInside = false;
    }
    g_pBusyLock->release();
}

// Both quitCleanUp and the exit list call this; the cleared id makes a second call do nothing.
void CWinApp::StopCursorTimer() {
    if (g_cursorTimerId == 0) return;
    // Kill the timer outside the surface lock: a timer call may be waiting on that lock, and the
    // kill waits for the call to finish.
    g_timerStopping = true;
    timeKillEvent(g_cursorTimerId);
    platform::CriticalSectionLock lock(MouseManager::surfaceLock);
    g_cursorTimerId = 0;
}

// Null or empty text gives the plain title. snprintf cuts anything beyond 499 characters.
void CWinApp::SetTitle(const char* text) {
    char title[500];
    if (text && *text)
        std::snprintf(title, sizeof title, "%s - %s", kTitle, text);
    else
        std::snprintf(title, sizeof title, "%s", kTitle);
    SetWindowTitle(g_hMainWnd, title);
}

// Goes through SendMessage rather than the queue, so the toggle has run when this returns.
void CWinApp::PostToggleFullScreen() { SendMessage(g_hMainWnd, WM_COMMAND, IDM_TOGGLE_FULLSCREEN, 0); }

// The inner block holds the surface lock only for the switch itself; the settings are saved after
// its release. On failure the old style returns, and neither the setting nor the saved options
// change.
void CWinApp::ToFullScreen() {
    bool entered;
    {
        platform::CriticalSectionLock lock(MouseManager::surfaceLock);
        const std::uint32_t style = GetWindowStyle(g_hMainWnd);
        SetWindowStyle(g_hMainWnd, (style & ~(WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX)) | WS_POPUP);
        // ToWindowed sizes the window from these two values.
        g_rememberedPlayWidth = g_screenWidth;
        g_rememberedPlayHeight = g_screenHeight;
        entered = CreatePrimarySurface();
        if (!entered) SetWindowStyle(g_hMainWnd, style); // stay a normal window
    }
    if (!entered) return;
    cfg::FullScreen = true;
    SaveConfigOptions();
}

void CWinApp::ToWindowed() {
    {
        platform::CriticalSectionLock lock(MouseManager::surfaceLock);
        const std::uint32_t style = GetWindowStyle(g_hMainWnd);
        SetWindowStyle(g_hMainWnd, (style & ~WS_POPUP) | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX);
        ReleasePrimarySurface();
        // The remembered sizes are client sizes, hence the added frame. SWP_NOMOVE makes the
        // position 0, 0 ignored.
        SetWindowPos(g_hMainWnd, 0, 0, g_rememberedPlayWidth + frameWidth(), g_rememberedPlayHeight + frameHeight(),
                     SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOCOPYBITS);
        InvalidateWindow(g_hMainWnd);
    }
    cfg::FullScreen = false;
    SaveConfigOptions();
}

void CWinApp::MoveWindow(int x, int y, int clientWidth, int clientHeight) {
    SetWindowPos(g_hMainWnd, x, y, clientWidth + frameWidth(), clientHeight + frameHeight(), SWP_NOZORDER);
}

void CWinApp::GetWindowPos(int* left, int* top) { GetWindowRect(g_hMainWnd, left, top, nullptr, nullptr); }

void CWinApp::ShowMaximized() { ShowWindow(g_hMainWnd, SW_SHOWMAXIMIZED); }
bool CWinApp::IsMaximized() { return IsWindowMaximized(g_hMainWnd); }

// Feeds the clipboard to CApp::OnKey byte by byte, as if typed. The limit is 240 bytes without a
// focused gump, 80 in an input control and 1000 in other gumps. The first two cases also stop at a
// carriage return, so "one\r\ntwo" enters just "one".
void PasteClipboard() {
    const std::string text = GetClipboardText();
    CGump* focus = focusedGump();
    std::size_t limit = 1000;
    bool stopAtReturn = false;
    if (!focus) {
        limit = 240;
        stopAtReturn = true;
    } else if (focus->IsInputControlGump() || focus->IsUnicodeInputControlGump()) {
        limit = 80;
        stopAtReturn = true;
    }
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (stopAtReturn && c == '\r') break;
        CApp::OnKey(c);
    }
}
