/*
 * Runs a private X server for the tests, with or without a window manager, and plays the user on
 * it: it starts programs, presses keys, moves and clicks the pointer, and reads back windows,
 * hints and pixels. The constructor brings up the server, then the connection, then the manager,
 * and the destructor takes them down in the opposite order, after the programs. A failed start
 * leaves its reason in problem_, and the calls that find windows or send input then do nothing or
 * return an empty result. Everything shares one Xlib connection; its events are taken off the
 * queue in takeEvents, which counts requests for full screen on the way.
 */
#include "platform/desktop/TestDesktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qxtest {
namespace {

// Long enough for a server or window manager starting on a loaded machine; only a failure waits it out.
constexpr auto kLongestStart = std::chrono::seconds(20);

// Never negative, because poll takes a negative timeout as waiting forever.
int msLeft(std::chrono::steady_clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Walks the colon-separated folders and returns the first executable match, or an empty string.
// "/usr/bin:/bin" is cut at 0 to 8 and 9 to 13; the next start, 14, is past the end and stops the
// loop. Empty entries are skipped.
std::string onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

// Started with its output dropped; it ends with the test program should that die first.
long start(const std::string& program, const std::vector<std::string>& arguments, const std::string& display,
           int keepOpen = -1, const std::string& folder = "",
           const std::vector<std::pair<std::string, std::string>>& added = {}) {
    // The arguments and environment are built in full before the fork, since allocating in the
    // child could hang on a lock that another thread held. The pointer arrays point into these
    // strings, so the string vectors must not change once the pointers are taken.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    // Drops inherited entries that are about to be set anew, so no name appears twice. The
    // character after the name must be "=": an added HOME replaces "HOME=/root" but leaves
    // "HOMEDIR=/x". DISPLAY is dropped in every case, so a program started without a display
    // doesn't inherit the tester's own.
    auto replaced = [&](const char* entry) {
        if (std::strncmp(entry, "DISPLAY=", 8) == 0) return true;
        for (const auto& [name, value] : added)
            if (std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=') return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!replaced(*e)) variables.emplace_back(*e);
    for (const auto& [name, value] : added) variables.push_back(name + "=" + value);
    if (!display.empty()) variables.push_back("DISPLAY=" + display);
    std::vector<char*> envp;
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    // Taken before the fork so the child can tell whether its parent is still the same.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // Only async-signal-safe calls from here to the exec.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no death signal will come; the changed parent
    // id gives that away.
    if (getppid() != parent) _exit(127);
    // The descriptor to keep may itself be 0, 1 or 2 when the test program was started with one of
    // those closed, and dup2 would then cut it off.
    const int null = open("/dev/null", O_RDWR);
    for (int fd : {0, 1, 2})
        if (fd != keepOpen) dup2(null, fd);
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
    // execve doesn't search PATH, so the program must be given as a path; a relative one is
    // resolved after the change of folder. A failure here reaches the parent only as exit status
    // 127, since it already has a valid pid.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

// Asks with SIGTERM, then kills after kLongestStart, and reaps the process either way so that no
// zombie stays. The pid is set to -1 through the reference, which makes a second call harmless.
void end(long& pid) {
    if (pid <= 0) return;
    kill(static_cast<pid_t>(pid), SIGTERM);
    const auto until = std::chrono::steady_clock::now() + kLongestStart;
    int status = 0;
    // Zero means the child is still running; its pid once reaped, or an error, ends the loop.
    while (waitpid(static_cast<pid_t>(pid), &status, WNOHANG) == 0) {
        if (msLeft(until) == 0) {
            kill(static_cast<pid_t>(pid), SIGKILL);
            waitpid(static_cast<pid_t>(pid), &status, 0);
            break;
        }
        // With no descriptors, poll is just a sleep of 10 ms.
        poll(nullptr, 0, 10);
    }
    pid = -1;
}

// Gives the items of a 32-bit property, at most 64 of them. A property that is absent or of
// another type gives an empty list, so callers test the size and need no separate error.
std::vector<unsigned long> property(Display* d, Window w, const char* name, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 64, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (actual == type && format == 32) {
            // Xlib hands over 32-bit items as C longs, which take 8 bytes each on 64-bit Linux, so
            // they can't be read as 32-bit integers.
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            values.assign(items, items + count);
        }
        XFree(data);
    }
    return values;
}

std::string titleOf(Display* d, Window w) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(d, w, &name) && name) title = name;
    if (name) XFree(name);
    return title;
}

// The title, or the title with the text a window adds after " - " (an account, a shard).
bool titled(const std::string& name, const std::string& title) {
    // rfind with position 0 tests for a prefix: the title "Client" matches "Client - Anon" but not
    // "Clients".
    return name == title || name.rfind(title + " - ", 0) == 0;
}

} // namespace

struct TestDesktop::Connection {
    Display* display = nullptr;
    ~Connection() {
        if (display) XCloseDisplay(display);
    }

    // A top-level window: a child of the root, or of a frame that is one.
    Window find(const std::string& title) {
        // Looks at each child of the root, then at that child's own children, because a window
        // manager may put the client's window inside a frame. The first match is returned, or 0 if
        // there is none.
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            if (titled(titleOf(display, children[i]), title)) {
                found = children[i];
                break;
            }
            Window r = 0, p = 0, *inner = nullptr;
            unsigned n = 0;
            if (!XQueryTree(display, children[i], &r, &p, &inner, &n)) continue;
            for (unsigned j = 0; j < n && !found; ++j)
                if (titled(titleOf(display, inner[j]), title)) found = inner[j];
            if (inner) XFree(inner);
        }
        if (children) XFree(children);
        // Asks for the window's structure and property changes, so that AwaitActivity wakes when
        // it is moved, mapped or given a new state.
        if (found) XSelectInput(display, found, StructureNotifyMask | PropertyChangeMask);
        return found;
    }
};

std::string Describe(const WindowOnScreen& w) {
    if (!w.found) return "no window";
    char text[240];
    std::snprintf(text, sizeof text, "%dx%d at %d,%d%s, frame %dx%d at %d,%d with edges %d,%d,%d,%d (left, right, top, bottom)%s%s",
                  w.width, w.height, w.x, w.y, w.framed ? "" : " (no frame)", w.frameWidth, w.frameHeight, w.frameX,
                  w.frameY, w.frameLeft, w.frameRight, w.titleBar, w.frameBottom, w.fullScreen ? ", full screen" : "", w.resizable ? ", resizable" : "");
    return text;
}

std::string Describe(const SizeHints& h) {
    if (!h.found) return "no size hints";
    return "min " + std::to_string(h.minWidth) + "x" + std::to_string(h.minHeight) + ", max " +
           std::to_string(h.maxWidth) + "x" + std::to_string(h.maxHeight);
}

// Each failure records problem_ and returns early, leaving the object usable but idle. One
// deadline, set once the server is started, covers both the server and the manager.
TestDesktop::TestDesktop(Manager kind) : connection_(std::make_unique<Connection>()) {
    const std::string server = onPath("Xvfb");
    const std::string manager = onPath("openbox");
    if (server.empty() || (kind == Manager::Openbox && manager.empty())) {
        problem_ = "Xvfb or openbox not found (tools/setup-deps.sh installs them)";
        return;
    }
    int ready[2];
    // Both ends close on exec by default. The flag is then cleared on the write end alone, so the
    // server inherits that one and not the read end.
    if (pipe2(ready, O_CLOEXEC) != 0) {
        problem_ = "no pipe";
        return;
    }
    // The server picks a free display number and writes it once it takes clients.
    fcntl(ready[1], F_SETFD, 0);
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
    serverPid_ = start(server, {"-displayfd", std::to_string(ready[1]), "-screen", "0", size, "-nolisten", "tcp"}, "",
                       ready[1]);
    // With this copy left open, a server that died would never show as end of file, and the loop
    // would wait out the whole deadline.
    close(ready[1]);
    const auto until = std::chrono::steady_clock::now() + kLongestStart;
    std::string number;
    for (;;) {
        // Reads a byte at a time up to the newline: "12\n" becomes display ":12". A timeout, or a
        // server that has exited, ends the loop too.
        pollfd p{ready[0], POLLIN, 0};
        if (poll(&p, 1, msLeft(until)) <= 0) break;
        char c = 0;
        if (read(ready[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(ready[0]);
    if (number.empty()) {
        problem_ = "the X server did not start";
        return;
    }
    name_ = ":" + number;
    connection_->display = XOpenDisplay(name_.c_str());
    if (!connection_->display) {
        problem_ = "the X server takes no client";
        return;
    }
    Display* d = connection_->display;
    // A key is down as long as the test holds it, however long a loaded client takes to read it:
    // the server repeats none, as each repeat would be one more press.
    XKeyboardControl keyboard{};
    keyboard.auto_repeat_mode = AutoRepeatModeOff;
    XChangeKeyboardControl(d, KBAutoRepeatMode, &keyboard);
    const Window root = DefaultRootWindow(d);
    // A window's requests to the window manager reach whoever listens on the root.
    XSelectInput(d, root, PropertyChangeMask | SubstructureNotifyMask);
    // Makes clients believe a manager with full-screen support is running, while nothing answers
    // their requests. The root and the check window both name the check window, which is how a
    // live manager is recognised. That window is never mapped and lasts as long as the connection.
    if (kind == Manager::SilentAnnouncement) {
        const Window check = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
        const Atom checkAtom = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
        for (Window w : {root, check})
            XChangeProperty(d, w, checkAtom, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&check), 1);
        const Atom supported[] = {XInternAtom(d, "_NET_WM_STATE", False),
                                  XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False)};
        XChangeProperty(d, root, XInternAtom(d, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(supported), 2);
        // The announcement has to be on the server before a program under test connects and looks
        // for it.
        XSync(d, False);
    }
    if (kind != Manager::Openbox) return;
    managerPid_ = start(manager, {"--sm-disable"}, name_);
    // It has taken the screen once its own window names itself as the manager's.
    for (;;) {
        const auto check = property(d, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
        // The window named on the root must name itself in turn. Until then the loop sleeps in
        // AwaitActivity, which the root's property changes wake.
        if (check.size() == 1 && property(d, check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) == check) return;
        if (msLeft(until) == 0) break;
        AwaitActivity(msLeft(until));
    }
    problem_ = "the window manager did not start";
}

TestDesktop::~TestDesktop() {
    for (long& pid : programs_) {
        // A stopped process doesn't act on SIGTERM until it is continued, so a held program would
        // otherwise use up the full wait in end.
        Hold(pid, false);
        end(pid);
    }
    end(managerPid_);
    // Closed while the server still runs, because Xlib ends the process when it loses its server.
    connection_.reset();
    end(serverPid_);
}

// Reports a window only when it is viewable, that is, mapped along with all its ancestors;
// otherwise found stays unset. Positions are in root coordinates.
WindowOnScreen TestDesktop::Find(const std::string& title) {
    WindowOnScreen w;
    if (!problem_.empty()) return w;
    Display* d = connection_->display;
    XSync(d, False);
    const Window window = connection_->find(title);
    XWindowAttributes a;
    if (!window || !XGetWindowAttributes(d, window, &a) || a.map_state != IsViewable) return w;
    w.found = true;
    w.width = a.width;
    w.height = a.height;
    Window child = 0;
    // The attributes give a position relative to the parent, which may be a frame, so the origin
    // is translated to the root.
    XTranslateCoordinates(d, window, a.root, 0, 0, &w.x, &w.y, &child);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // A parent other than the root is taken as the manager's frame. Without one the frame fields
    // keep their defaults.
    if (XQueryTree(d, window, &root, &parent, &children, &count) && parent != root) {
        XWindowAttributes f;
        if (XGetWindowAttributes(d, parent, &f)) {
            w.framed = true;
            w.frameWidth = f.width;
            w.frameHeight = f.height;
            XTranslateCoordinates(d, parent, a.root, 0, 0, &w.frameX, &w.frameY, &child);
        }
    }
    if (children) XFree(children);
    const auto extents = property(d, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    // The order is left, right, top, bottom: extents of 1, 1, 20, 5 give a title bar of 20 and a
    // bottom edge of 5.
    if (extents.size() == 4) {
        w.frameLeft = static_cast<int>(extents[0]);
        w.frameRight = static_cast<int>(extents[1]);
        w.titleBar = static_cast<int>(extents[2]);
        w.frameBottom = static_cast<int>(extents[3]);
    }
    const auto state = property(d, window, "_NET_WM_STATE", XA_ATOM);
    const unsigned long full = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
    for (unsigned long s : state) w.fullScreen = w.fullScreen || s == full;
    const unsigned long resize = XInternAtom(d, "_NET_WM_ACTION_RESIZE", False);
    // The manager sets this list. With no manager it is empty, and resizable keeps its default.
    for (unsigned long a : property(d, window, "_NET_WM_ALLOWED_ACTIONS", XA_ATOM)) w.resizable = w.resizable || a == resize;
    return w;
}

std::uint32_t TestDesktop::PixelAt(int x, int y) {
    // Asking for a point outside the root is an X error, which by default ends the process. The 0
    // returned here can't be told from a black pixel.
    if (!problem_.empty() || x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
    Display* d = connection_->display;
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return static_cast<std::uint32_t>(pixel & 0xFFFFFF);
}

void TestDesktop::Press(const std::string& title, Key key, bool down) {
    // Keys other than Alt, Enter and Space go out as x.
    const KeySym sym = key == Key::Alt ? XK_Alt_L : key == Key::Enter ? XK_Return : key == Key::Space ? XK_space : XK_x;
    fakeKey(title, sym, down);
}

void TestDesktop::Stroke(const std::string& title, const std::string& keyName) {
    Press(title, keyName, true);
    Press(title, keyName, false);
}

// Names are X keysym names and are case-sensitive, as in "Left" or "Shift_L". A capital letter
// maps to the same physical key as the small one, so Shift must be held separately to type it.
void TestDesktop::Press(const std::string& title, const std::string& keyName, bool down) {
    fakeKey(title, XStringToKeysym(keyName.c_str()), down);
}

// A faked key goes to whichever window has the focus, so the focus is set before each one. If the
// titled window isn't viewable, the key is still sent and goes to the current focus.
void TestDesktop::fakeKey(const std::string& title, unsigned long keysym, bool down) {
    if (!problem_.empty()) return;
    Display* d = connection_->display;
    // Xlib ends the process on a focus given to a window not shown.
    XWindowAttributes a;
    const Window window = connection_->find(title);
    if (window && XGetWindowAttributes(d, window, &a) && a.map_state == IsViewable)
        XSetInputFocus(d, window, RevertToParent, CurrentTime);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, keysym), down ? True : False, CurrentTime);
    XSync(d, False);
}

// A positive pid means the fork worked, not that the program could be run. The pid is remembered
// so the destructor can continue and end the program.
long TestDesktop::StartProgram(const std::vector<std::string>& argv, const std::string& folder,
                               const std::vector<std::pair<std::string, std::string>>& variables) {
    if (!problem_.empty() || argv.empty()) return -1;
    const long pid = start(argv[0], {argv.begin() + 1, argv.end()}, name_, -1, folder, variables);
    if (pid > 0) programs_.push_back(pid);
    return pid;
}

void TestDesktop::Hold(long pid, bool still) {
    // The check on pid matters: kill with 0 signals the test's own process group, and with -1
    // every process it may signal.
    if (pid > 0) kill(static_cast<pid_t>(pid), still ? SIGSTOP : SIGCONT);
}

void TestDesktop::MovePointer(int x, int y) {
    if (!problem_.empty()) return;
    // Screen -1 means the one the pointer is on.
    XTestFakeMotionEvent(connection_->display, -1, x, y, CurrentTime);
    XSync(connection_->display, False);
}

void TestDesktop::Tap(int x, int y, int button) {
    if (!problem_.empty()) return;
    Display* d = connection_->display;
    // The server handles these in the order sent, so the pointer is in place before the press. In
    // X, button 3 is the right one.
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(d, static_cast<unsigned>(button), True, CurrentTime);
    XTestFakeButtonEvent(d, static_cast<unsigned>(button), False, CurrentTime);
    XSync(d, False);
}

void TestDesktop::AskResize(const std::string& title, int width, int height) {
    if (!problem_.empty()) return;
    Display* d = connection_->display;
    const Window window = connection_->find(title);
    if (!window) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "_NET_MOVERESIZE_WINDOW", False);
    e.xclient.format = 32;
    // Width and height given, from a tool acting for the user (source 2).
    e.xclient.data.l[0] = (1 << 10) | (1 << 11) | (2 << 12);
    // Items 1 and 2 would be x and y. They stay zero and their flag bits are not set, so the
    // position isn't part of the request.
    e.xclient.data.l[3] = width;
    e.xclient.data.l[4] = height;
    // Sent to the root with the masks a window manager listens on. It is a request: with no
    // manager running, nothing changes the size.
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(d, False);
}

// Unlike Find, this also answers for a window not yet shown. A minimum or maximum is copied only
// when its flag says the client set it; otherwise the defaults stay.
SizeHints TestDesktop::Hints(const std::string& title) {
    SizeHints h;
    if (!problem_.empty()) return h;
    Display* d = connection_->display;
    XSync(d, False);
    const Window window = connection_->find(title);
    XSizeHints hints{};
    long supplied = 0;
    if (!window || !XGetWMNormalHints(d, window, &hints, &supplied)) return h;
    h.found = true;
    if (hints.flags & PMinSize) {
        h.minWidth = hints.min_width;
        h.minHeight = hints.min_height;
    }
    if (hints.flags & PMaxSize) {
        h.maxWidth = hints.max_width;
        h.maxHeight = hints.max_height;
    }
    return h;
}

void TestDesktop::AwaitActivity(int milliseconds) {
    if (!connection_->display) return;
    Display* d = connection_->display;
    // Events already read into Xlib's queue would not wake a poll on the socket, so the queue is
    // checked first; XPending also flushes requests still waiting to go out. The wait may end on
    // the timeout or on an unrelated event, so callers check their condition again.
    if (XPending(d) == 0) {
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, milliseconds);
    }
    takeEvents();
}

int TestDesktop::FullScreenRequests() {
    if (!connection_->display) return 0;
    // Brings in every event the server has sent so far, so requests made before this call are
    // counted. The number is a running total and isn't reset.
    XSync(connection_->display, False);
    takeEvents();
    return fullScreenRequests_;
}

void TestDesktop::takeEvents() {
    while (XPending(connection_->display) > 0) takeEvent();
}

// XNextEvent blocks on an empty queue, so takeEvents checks XPending before each call.
void TestDesktop::takeEvent() {
    Display* d = connection_->display;
    const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
    const long full = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False));
    constexpr long kAdd = 1;
    XEvent e;
    XNextEvent(d, &e);
    const XClientMessageEvent& m = e.xclient;
    // One state message can name two properties, in items 1 and 2, and counts once even so.
    // Requests to remove or toggle carry another action in item 0 and are not counted.
    if (e.type == ClientMessage && m.message_type == state && m.format == 32 && m.data.l[0] == kAdd &&
        (m.data.l[1] == full || m.data.l[2] == full))
        ++fullScreenRequests_;
}

} // namespace qxtest
