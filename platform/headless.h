#pragma once
// Controls of the headless backend: scripted input, captured frames and a configurable display.
#include "platform/display.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::headless {

struct Frame {
    int width = 0, height = 0;
    PixelFormat format = PixelFormat::RGB555;
    std::vector<std::uint16_t> pixels;
    std::uint16_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The client sizes the window may be given, as the window procedure allows them.
struct SizeLimits {
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
};

struct RecordedMessageBox {
    std::string text, caption;
    std::uint32_t flags;
};

// Input: each becomes a queued window message for the main window.
void PushKeyDown(int virtualKey, bool autoRepeat = false);
void PushKeyUp(int virtualKey);
void PushSysKeyDown(int virtualKey);
// Text the key pushed last types, as a keyboard gives it with its key-down: it becomes characters
// once that key-down is translated.
void PushKeyText(const std::u16string& text);
void PushChar(char16_t unit);
void PushText(const std::u16string& text);
void PushMouseMove(int x, int y);
void PushLButton(bool down, int x, int y);
void PushRButton(bool down, int x, int y);
void PushMButton(bool down, int x, int y);
// The user gave the window this client size; the window procedure may hold it to another.
void PushSize(int clientWidth, int clientHeight);
void PushMinimize();
void PushActivate(bool active);
void PushClose();
// The window was restored from the task bar: its size, then the restore command.
void PushRestore();
void PushPaint();
void SetCursorPos(int x, int y);
void SetFocus(bool focused);

// Display.
void SetScreenSize(int width, int height);
void SetDesktopBitsPerPixel(int bpp);
void SetDisplayFormat(PixelFormat format);
void SetFullScreenModes(const std::vector<std::pair<int, int>>& modes);
// The window system refuses, after all, the switch to full screen it had let pend (a window
// manager that never carried it out).
void RefusePendingFullScreen();
void SetFlipSupported(bool supported);
void LoseSurfaceOnce();
// The next lock of an off-screen surface finds it lost, or fails.
void LoseOffscreenSurfaceOnce();
void FailOffscreenLockOnce();
void SetClipboard(const std::string& text);

// Output.
const std::vector<Frame>& Frames();
Frame CurrentWindowImage();
void ClearFrames();
int FlipCount();
SizeLimits WindowSizeLimits();
bool WriteFramePng(const Frame& frame, const std::string& path);
const std::vector<RecordedMessageBox>& MessageBoxes();
const std::vector<std::vector<std::string>>& StartedPrograms();

// Runs every live timer's callback once on the calling thread.
void FireTimers();
// Kills of a timer (timeKillEvent) now waiting for a callback of it that FireTimers runs.
int TimerKillsWaiting();

} // namespace platform::headless
