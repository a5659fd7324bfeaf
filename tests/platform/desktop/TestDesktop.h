#pragma once
// An X server of a test's own, with a window manager or without, and what it says of a window:
// the tests of the SDL backend under a real window system read the truth from the server itself.
#include <cstdint>
#include <memory>
#include <string>

namespace qxtest {

// Where the window system shows a top-level window, in screen coordinates.
struct WindowOnScreen {
    bool found = false;
    int x = 0, y = 0, width = 0, height = 0; // the window's own area
    bool framed = false;                     // a window manager's frame holds it
    int frameX = 0, frameY = 0, frameWidth = 0, frameHeight = 0;
    int titleBar = 0; // the frame's height above the window (_NET_FRAME_EXTENTS)
    bool fullScreen = false; // in the window manager's full-screen state
    bool operator==(const WindowOnScreen&) const = default;
};

std::string Describe(const WindowOnScreen& w);

class TestDesktop {
public:
    static constexpr int kWidth = 1024, kHeight = 768;
    enum class Key { Alt, Enter };
    // A real window manager, none, or only the announcement of one that handles full screen, with
    // nothing behind it to carry a switch out.
    enum class Manager { Openbox, None, SilentAnnouncement };

    // Starts the server on a free display number and waits until it takes clients; with a window
    // manager, until it has announced itself.
    explicit TestDesktop(Manager manager);
    // Ends the window manager and the server.
    ~TestDesktop();
    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;

    // Empty when the desktop runs; otherwise what went wrong.
    const std::string& Problem() const { return problem_; }
    // The display's name, as DISPLAY takes it.
    const std::string& Name() const { return name_; }

    // The top-level window with this title, as the server has it now.
    WindowOnScreen Find(const std::string& title);
    // The screen's colour at a point, 0xRRGGBB.
    std::uint32_t PixelAt(int x, int y);
    // A key as the keyboard gives it, to the window with this title.
    void Press(const std::string& title, Key key, bool down);
    // The requests for full screen that windows sent the window manager, as seen from beside it.
    int FullScreenRequests();
    // Waits at most the given milliseconds for the server to tell of anything (a change to a
    // window, a property); the caller looks again after it.
    void AwaitActivity(int milliseconds);

private:
    struct Connection;
    std::string problem_, name_;
    long serverPid_ = -1, managerPid_ = -1;
    int fullScreenRequests_ = 0;
    void takeEvents();
    std::unique_ptr<Connection> connection_;
};

} // namespace qxtest
