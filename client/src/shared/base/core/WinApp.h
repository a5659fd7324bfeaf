#pragma once
// The main window shell: creation, the window procedure, the full-screen switch and the cursor timer.
#include "platform/types.h"

#include <cstdint>

constexpr std::uint16_t IDM_TOGGLE_FULLSCREEN = 40089;
constexpr std::uint16_t IDM_TOGGLE_FOOTSTEPS = 40143;
constexpr std::uint16_t IDM_TOGGLE_MUSIC = 40073;
constexpr std::uint16_t IDM_TOGGLE_SOUND = 40074;

class CWinApp {
public:
    static bool CreateMainWindow(std::uintptr_t instance, int reuse, const char* commandLine, int showCommand);
    static platform::LRESULT WndProc(platform::WindowHandle hwnd, std::uint32_t message, platform::WPARAM wParam,
                                     platform::LPARAM lParam);
    static void TimerProc(std::uint32_t timerId, std::uint32_t message, std::uintptr_t user, std::uintptr_t,
                          std::uintptr_t);
    static void SetTitle(const char* text);
    static void PostToggleFullScreen();
    static void ToFullScreen();
    static void ToWindowed();
    static void MoveWindow(int x, int y, int clientWidth, int clientHeight);
    static void GetWindowPos(int* left, int* top);
    static void ShowMaximized();
    static bool IsMaximized();
    // Stops the cursor timer; safe against a timer call waiting on the surface lock.
    static void StopCursorTimer();
};

// Window-shell state.
extern platform::WindowHandle g_hMainWnd;
extern int g_platformKind;           // 1 on the unicode-capable platform, 2 otherwise
extern bool g_systemCursorShown;
extern std::uint32_t g_cursorTimerId;
extern bool g_modeSwitchInProgress;
extern int g_rememberedPlayWidth, g_rememberedPlayHeight;
extern bool g_closing;

void PasteClipboard();
