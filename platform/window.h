#pragma once
// The main window and its message queue, in the shape the window procedure expects.
#include "platform/messages.h"
#include "platform/types.h"

#include <cstdint>

namespace platform {

// Filled in for WM_WINDOWPOSCHANGING; the procedure may change it before it takes effect.
struct WindowPos {
    WindowHandle hwnd = 0;
    int x = 0, y = 0;
    int cx = 0, cy = 0; // whole window size
    std::uint32_t flags = 0;
};

bool RegisterWindowClass(const char* className, WndProc proc, bool unicode);
// Creates the main window with the given client size; sends WM_CREATE and WM_SIZE.
WindowHandle CreateMainWindow(const char* className, const char* title, int clientWidth, int clientHeight,
                              std::uint32_t style);
void DestroyWindow(WindowHandle hwnd); // sends WM_DESTROY
WindowHandle GetMainWindow();
// True when another live process holds a window of this class.
bool FindWindowByClass(const char* className);

void SetWindowTitle(WindowHandle hwnd, const char* title);
const char* GetWindowTitle(WindowHandle hwnd);
void ShowWindow(WindowHandle hwnd, int command);
bool IsWindowVisible(WindowHandle hwnd);
bool IsWindowMinimized(WindowHandle hwnd);
// Shown with SW_SHOWMAXIMIZED, or maximized by the user.
bool IsWindowMaximized(WindowHandle hwnd);
void SetWindowStyle(WindowHandle hwnd, std::uint32_t style);
std::uint32_t GetWindowStyle(WindowHandle hwnd);
// Whole-window placement; with frames of 0 the window size is the client size.
bool SetWindowPos(WindowHandle hwnd, int x, int y, int cx, int cy, std::uint32_t flags);
void GetWindowRect(WindowHandle hwnd, int* left, int* top, int* right, int* bottom);
void GetClientSize(WindowHandle hwnd, int* width, int* height);
void InvalidateWindow(WindowHandle hwnd);

int GetSystemMetrics(int index);

// Pointer position in client coordinates of the main window; callable from any thread.
bool GetCursorClientPos(int* x, int* y);
// Shows or hides the system cursor; returns the new display count sign as the caller tracks it.
void ShowSystemCursor(bool show);
bool IsSystemCursorShown();
void SetCapture(WindowHandle hwnd);
void ReleaseCapture();
WindowHandle GetCapture();
void SetFocus(WindowHandle hwnd);
bool HasFocus(WindowHandle hwnd);
// High bit set (negative) when the key was down as of the message taken last: the one being
// handled, or at a tick the last one handled.
std::int16_t GetKeyState(int virtualKey);
std::uint32_t GetDoubleClickTime();

// The queue. PeekMessage also pumps the backend's events. Each message carries the keys as they
// were when it was made; TranslateMessage puts a key-down's characters first in the queue.
bool PeekMessage(Msg* msg, bool remove, std::uint32_t filterMin = 0, std::uint32_t filterMax = 0);
void PostMessage(WindowHandle hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT SendMessage(WindowHandle hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam);
LRESULT DispatchMessage(const Msg& msg);
void TranslateMessage(const Msg& msg);
LRESULT DefWindowProc(WindowHandle hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam);

struct Accelerator {
    int virtualKey;
    bool ctrl, shift, alt;
    std::uint16_t command;
};
// Offers a key message to the table; a match sends WM_COMMAND to the window and returns true.
bool TranslateAccelerator(WindowHandle hwnd, const Accelerator* table, int count, const Msg& msg);

} // namespace platform
