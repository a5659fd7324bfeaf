#pragma once
// Shared state of the platform layer and the interface its backends implement. Not for subsystems.
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/types.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::detail {

// The window's 16-bit image, in the display's format.
struct WindowImage {
    std::mutex mutex;
    int width = 0, height = 0;
    PixelFormat format = PixelFormat::RGB555;
    std::vector<std::uint16_t> pixels;
    bool pendingPresent = false;
    // Frames the main thread presented itself (a cursor moved by the timer thread is not one).
    std::uint32_t mainThreadFrames = 0;
    void resize(int w, int h);
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual void createWindow(const char* title, int width, int height) = 0;
    virtual void destroyWindow() = 0;
    virtual void setTitle(const char* title) = 0;
    virtual void show(bool visible) = 0;
    virtual void maximize() = 0;
    virtual bool isMaximized() = 0;
    virtual void resizeWindow(int width, int height) = 0;
    // The client sizes the window system may give the window; equal bounds fix its size.
    virtual void setSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) = 0;
    virtual void setBorderless(bool borderless) = 0;
    // Turns pending system events into queued messages.
    virtual void pump() = 0;
    // Shows the window image; called on the main thread with the image locked.
    virtual void present(const WindowImage& image) = 0;
    virtual bool cursorPos(int* x, int* y) = 0;
    virtual void showCursor(bool show) = 0;
    virtual void screenSize(int* w, int* h) = 0;
    virtual int desktopBpp() = 0;
    virtual PixelFormat displayFormat() = 0;
    virtual bool enterFullScreen(int w, int h) = 0;
    virtual void leaveFullScreen() = 0;
    virtual bool flipSupported() = 0;
    virtual bool takeSurfaceLost() = 0;
    virtual void flip() = 0;
    virtual void messageBox(const char* text, const char* caption, std::uint32_t flags) = 0;
    virtual std::string clipboard() = 0;
    virtual void setClipboard(const std::string& text) = 0;
    virtual bool hasFocus() = 0;
    virtual void captureMouse(bool on) = 0;
    virtual long runCommandLine(const std::vector<std::string>& argv, const std::string& cwd) = 0;
};

Backend& backend();
WindowImage& windowImage();
ShotHook shotHook();
bool onMainThread();
void noteMainThread();

// Queue helpers for backends. Every message queued carries the keys as the backend has set them
// so far; GetKeyState answers those of the message taken last.
void postInput(std::uint32_t message, WPARAM wParam, LPARAM lParam);
// A key message: the key is down or up from this message on, the message itself included.
void postKey(std::uint32_t message, int vk, LPARAM lParam);
void postChar(char16_t unit);
// Text the key of the key-down queued last types: it becomes characters when that key-down is
// translated, as keyboard text does; text with no key-down before it is queued at once.
void postKeyText(char16_t unit);
bool inputQueueEmpty();
// A key or button went down or up with no message of its own; the next message queued carries it.
void setKeyDown(int vk, bool down);
// As the backend has read the keys so far (not as of the message being handled).
bool keyDown(int vk);
// Window size as the backend changed it (sends nothing; the backend posts WM_SIZE).
void noteClientSize(int w, int h);
// The window system gave the window a new client size (the user dragged its frame, a tool resized
// it): the window procedure sees it first as a size request, as before a sizing step takes effect,
// the window is set to the size it leaves, and WM_SIZE with that size is queued.
void noteSystemResize(int w, int h);
// The window system refused a switch to full screen that the backend had let pend: the display is a
// window again, and the window procedure is told by WM_DISPLAYCHANGE.
void noteFullScreenRefused();
// Tells the backend the smallest and largest sizes the window procedure allows now.
void refreshSizeLimits();

// The clock a process starts on: a scripted headless run's own, else none (the system's).
Clock* startClock();
// The calling thread waited this long for an outside event that did not come (a socket's select):
// a scripted run's main thread spent that much of its clock.
void waitRanOut(std::uint32_t ms);

std::unique_ptr<Backend> makeSdlBackend();
std::unique_ptr<Backend> makeHeadlessBackend();
void resetWindowState();
void resetTimers();
void resetDisplayState();
void resetSurfaceState();
void resetHeadless();
void resetMedia();
void resetSequencer();

} // namespace platform::detail
