#pragma once
// An X server of a test's own, with a window manager or without, and what it says of a window:
// the tests of the SDL backend under a real window system read the truth from the server itself.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qxtest {

// Where the window system shows a top-level window, in screen coordinates.
struct WindowOnScreen {
    bool found = false;
    int x = 0, y = 0, width = 0, height = 0; // the window's own area
    bool framed = false;                     // a window manager's frame holds it
    int frameX = 0, frameY = 0, frameWidth = 0, frameHeight = 0;
    // The frame's edges about the window (_NET_FRAME_EXTENTS): the title bar above, the bottom
    // edge holding the resize grips when the window can be resized.
    int frameLeft = 0, frameRight = 0, titleBar = 0, frameBottom = 0;
    bool fullScreen = false; // in the window manager's full-screen state
    bool resizable = false;  // the window manager lets the user resize it (_NET_WM_ALLOWED_ACTIONS)
    bool operator==(const WindowOnScreen&) const = default;
};

std::string Describe(const WindowOnScreen& w);

// The sizes a window asks the window manager to keep it within (WM_NORMAL_HINTS); 0 where none.
struct SizeHints {
    bool found = false;
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    bool operator==(const SizeHints&) const = default;
};

std::string Describe(const SizeHints& h);

class TestDesktop {
public:
    static constexpr int kWidth = 1024, kHeight = 768;
    enum class Key { Alt, Enter, Space, X };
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

    // The top-level window with this title (or the title followed by " - " and more), as the server
    // has it now.
    WindowOnScreen Find(const std::string& title);
    // The screen's colour at a point, 0xRRGGBB.
    std::uint32_t PixelAt(int x, int y);
    // A key as the keyboard gives it, to the window with this title.
    void Press(const std::string& title, Key key, bool down);
    // A key by its X name ("a", "Tab", "Left"), pressed and released, to the window with this title.
    void Stroke(const std::string& title, const std::string& keyName);
    // The same key pressed or released.
    void Press(const std::string& title, const std::string& keyName, bool down);
    // A program on this desktop, started in the folder with these variables added to ours; it ends
    // with the desktop at the latest. Its process id, or -1.
    long StartProgram(const std::vector<std::string>& argv, const std::string& folder,
                      const std::vector<std::pair<std::string, std::string>>& variables);
    // Holds a program started here still, as a busy machine does, or lets it run on.
    void Hold(long pid, bool still);
    // The pointer moved to a point of the screen.
    void MovePointer(int x, int y);
    // A button (1 the left, 3 the right) pressed and released at one point with nothing between, as
    // a tap on a touchpad reaches a window.
    void Tap(int x, int y, int button = 1);
    // Asks the window manager, as a tool acting for the user would, to give the window with this
    // title a new size; the window manager holds it to the window's size hints.
    void AskResize(const std::string& title, int width, int height);
    // The window's size hints, as the server has them now.
    SizeHints Hints(const std::string& title);
    // The requests for full screen that windows sent the window manager, as seen from beside it.
    int FullScreenRequests();
    // Waits at most the given milliseconds for the server to tell of anything (a change to a
    // window, a property); the caller looks again after it.
    void AwaitActivity(int milliseconds);

private:
    struct Connection;
    std::string problem_, name_;
    long serverPid_ = -1, managerPid_ = -1;
    std::vector<long> programs_;
    int fullScreenRequests_ = 0;
    // One key's press or release (by its X key symbol), given to the window with this title.
    void fakeKey(const std::string& title, unsigned long keysym, bool down);
    void takeEvents();
    void takeEvent();
    std::unique_ptr<Connection> connection_;
};

} // namespace qxtest
