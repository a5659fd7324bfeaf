/*
 * Holds the one main window's state and carries messages between the backend and the window
 * procedure. Input enters through the detail post functions, which queue it with the keys held at
 * that moment. PeekMessage pumps the backend and takes a message, which sets the keys GetKeyState
 * answers; TranslateMessage then puts the characters of a key-down at the head of the queue, and
 * DispatchMessage hands the message to the procedure through SendMessage. Size changes are first
 * offered to the procedure, which may alter or refuse them. A class must be registered before
 * CreateMainWindow can use it.
 */
#include "platform/window.h"

#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/markers.h"

#include <algorithm>
#include <bitset>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace platform {
namespace {

struct WindowClass {
    WndProc proc = nullptr;
    bool unicode = false;
};

// Which keys are down, as of one moment of the input.
using KeyStates = std::bitset<256>;

// Each message carries the keys as they were when it was queued; a key-down also carries the text
// its key types, as the keyboard gave it.
struct QueuedMsg {
    Msg msg;
    KeyStates keys;
    std::u16string text;
};

struct WindowState {
    std::map<std::string, WindowClass> classes;
    WindowHandle main = 0;
    WndProc proc = nullptr;
    std::string className;
    std::string title;
    std::uint32_t style = 0;
    int clientW = 0, clientH = 0;
    int x = 0, y = 0;
    bool visible = false;
    bool minimized = false;
    bool captured = false;
    bool systemCursorShown = true;
    std::unique_ptr<NamedMarker> classMarker;
    // Guards the queue and both key tables: the order of the messages and the state each carries
    // are decided together.
    std::mutex queueMutex;
    std::deque<QueuedMsg> queue;
    // The keys as the backend has read them so far.
    KeyStates liveKeys;
    // The message taken last: its keys are those GetKeyState answers, and its text becomes
    // characters only once it is translated.
    Msg takenMsg{};
    KeyStates takenKeys;
    std::u16string takenText;
    // Kept apart from the queue so that WM_QUIT is handed out after the queued messages.
    bool quitPosted = false;
    int quitCode = 0;
};

// Never destroyed, so exit-list entries can still reach the window.
WindowState& state() {
    static auto* s = new WindowState;
    return *s;
}

std::thread::id& mainThreadId() {
    static std::thread::id id = std::this_thread::get_id();
    return id;
}

std::string classMarkerName(const char* className) { return std::string("window-class-") + className; }

// GetSystemMetrics answers 0 for the frame and caption metrics, so both helpers come to 0 and
// whole-window and client sizes are the same number.
int frameWidth() { return 2 * GetSystemMetrics(SM_CXFRAME); }
int frameHeight() { return GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME); }

bool inFilter(std::uint32_t m, std::uint32_t lo, std::uint32_t hi) {
    return (lo == 0 && hi == 0) || (m >= lo && m <= hi);
}

bool isKeyDown(std::uint32_t m) { return m == WM_KEYDOWN || m == WM_SYSKEYDOWN; }

// Called with the queue locked.
void queueLocked(WindowState& s, const Msg& msg) { s.queue.push_back({msg, s.liveKeys, {}}); }

void queueMessage(const Msg& msg) {
    auto& s = state();
    std::lock_guard lock(s.queueMutex);
    queueLocked(s, msg);
}

// The characters a key-down makes of itself; 0 for none.
char16_t keyChar(const Msg& msg, const KeyStates& keys) {
    if (msg.message != WM_KEYDOWN) return 0;
    const int vk = static_cast<int>(msg.wParam);
    switch (vk) {
    case VK_RETURN: return 13;
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_ESCAPE: return 27;
    default:
        // Ctrl with a letter makes a control character: Ctrl+C is 67 - 65 + 1 = 3. With Alt down
        // as well nothing is made here, so such a key types just the text the keyboard gave it.
        if (vk >= 'A' && vk <= 'Z' && keys.test(VK_CONTROL) && !keys.test(VK_MENU)) return static_cast<char16_t>(vk - 'A' + 1);
        return 0;
    }
}

} // namespace

namespace detail {

bool onMainThread() { return std::this_thread::get_id() == mainThreadId(); }
void noteMainThread() { mainThreadId() = std::this_thread::get_id(); }

void postInput(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    queueMessage(Msg{state().main, message, wParam, lParam});
}

void postKey(std::uint32_t message, int vk, LPARAM lParam) {
    auto& s = state();
    std::lock_guard lock(s.queueMutex);
    // The table changes before the message is queued, so a key-down carries its own key as down
    // and a key-up as up. A code outside 0 to 255 is still queued but leaves the table alone.
    if (vk >= 0 && vk < 256) s.liveKeys[static_cast<std::size_t>(vk)] = isKeyDown(message);
    queueLocked(s, Msg{s.main, message, static_cast<WPARAM>(vk), lParam});
}

void postChar(char16_t unit) { postInput(WM_CHAR, unit, 1); }

void postKeyText(char16_t unit) {
    auto& s = state();
    std::lock_guard lock(s.queueMutex);
    // Text joins a key-down that is still the newest message, so it must be posted right after its
    // key. It waits there until TranslateMessage; the two UTF-16 units of a surrogate pair take
    // two calls and both are appended.
    if (!s.queue.empty() && isKeyDown(s.queue.back().msg.message)) {
        s.queue.back().text += unit;
        return;
    }
    // Text with no key of its own (an input method's): typed as it comes.
    queueLocked(s, Msg{s.main, WM_CHAR, unit, 1});
}

bool inputQueueEmpty() {
    auto& s = state();
    std::lock_guard lock(s.queueMutex);
    return s.queue.empty();
}

// Changes the live table without a message: GetKeyState shows it once a message queued later is
// taken.
void setKeyDown(int vk, bool down) {
    auto& s = state();
    std::lock_guard lock(s.queueMutex);
    if (vk >= 0 && vk < 256) s.liveKeys[static_cast<std::size_t>(vk)] = down;
}

bool keyDown(int vk) {
    auto& s = state();
    std::lock_guard lock(s.queueMutex);
    return vk >= 0 && vk < 256 && s.liveKeys[static_cast<std::size_t>(vk)];
}

void noteClientSize(int w, int h) {
    auto& s = state();
    // A size of 0 by 0 stands for minimized and leaves the last real size and the image as they
    // were. In full screen the size is noted but the image is not resized.
    s.minimized = (w == 0 && h == 0);
    if (!s.minimized) {
        s.clientW = w;
        s.clientH = h;
        if (!IsFullScreen()) windowImage().resize(w, h);
    }
}

namespace {

// The client size the window procedure leaves of a request for the given client size; false when
// it refuses any change of size.
bool askClientSize(int* w, int* h) {
    auto& s = state();
    WindowPos pos{s.main, s.x, s.y, *w + frameWidth(), *h + frameHeight(), SWP_NOMOVE | SWP_NOZORDER};
    SendMessage(s.main, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    if (pos.flags & SWP_NOSIZE) return false;
    *w = std::max(pos.cx - frameWidth(), 0);
    *h = std::max(pos.cy - frameHeight(), 0);
    return true;
}

} // namespace

// Finds the limits by offering the procedure the smallest and the largest size and seeing what it
// makes of them: one that holds widths between 640 and 1920 turns 0 into 640 and 32767 into 1920.
// If it refuses either, both limits become the current client size, which fixes the window at it.
void refreshSizeLimits() {
    auto& s = state();
    if (s.main == 0) return;
    constexpr int kLargest = 0x7FFF;
    int minW = 0, minH = 0, maxW = kLargest, maxH = kLargest;
    if (!askClientSize(&minW, &minH) || !askClientSize(&maxW, &maxH)) {
        minW = maxW = s.clientW;
        minH = maxH = s.clientH;
    }
    backend().setSizeLimits(minW, minH, std::max(maxW, minW), std::max(maxH, minH));
}

// Lets the procedure correct a size reported from outside: at 500 by 400 with a least width of
// 640, heldW becomes 640 and the backend is told to resize to 640 by 400. A refusal brings back
// the current size. WM_SIZE is posted, not sent, so the procedure gets it from the message loop.
void noteSystemResize(int w, int h) {
    auto& s = state();
    int heldW = w, heldH = h;
    if (s.main != 0 && !askClientSize(&heldW, &heldH)) {
        heldW = s.clientW;
        heldH = s.clientH;
    }
    refreshSizeLimits();
    if (heldW != w || heldH != h) backend().resizeWindow(heldW, heldH);
    noteClientSize(heldW, heldH);
    postInput(WM_SIZE, SIZE_RESTORED, MakeLParam(heldW, heldH));
}

void resetWindowState() {
    auto& s = state();
    {
        std::lock_guard lock(s.queueMutex);
        s.queue.clear();
        s.liveKeys.reset();
        s.takenMsg = {};
        s.takenKeys.reset();
        s.takenText.clear();
    }
    s.classes.clear();
    s.main = 0;
    s.proc = nullptr;
    s.className.clear();
    s.title.clear();
    s.style = 0;
    s.clientW = s.clientH = 0;
    s.visible = s.minimized = s.captured = false;
    s.systemCursorShown = true;
    s.classMarker.reset();
    s.quitPosted = false;
    s.quitCode = 0;
}

} // namespace detail

bool RegisterWindowClass(const char* className, WndProc proc, bool unicode) {
    if (!className || !proc) return false;
    // Registering a name again replaces its entry; a window already created keeps the procedure it
    // copied.
    state().classes[className] = WindowClass{proc, unicode};
    return true;
}

WindowHandle CreateMainWindow(const char* className, const char* title, int clientWidth, int clientHeight,
                              std::uint32_t style) {
    auto& s = state();
    auto it = s.classes.find(className ? className : "");
    if (it == s.classes.end() || s.main != 0) return 0;
    // From here on this thread is the one whose PeekMessage calls pump the backend.
    detail::noteMainThread();
    bool held = false;
    // The marker is what FindWindowByClass looks for from another process. held is not examined,
    // so the window is made whatever it says.
    s.classMarker = NamedMarker::Create(classMarkerName(className), &held);
    s.main = 1;
    s.proc = it->second.proc;
    s.className = className;
    s.title = title ? title : "";
    s.style = style;
    s.clientW = clientWidth;
    s.clientH = clientHeight;
    detail::windowImage().resize(clientWidth, clientHeight);
    detail::backend().createWindow(s.title.c_str(), clientWidth, clientHeight);
    // Both are sent directly, and after main and proc are set, because SendMessage drops a message
    // for anything but the current window. They have been handled before the caller gets the
    // handle.
    SendMessage(s.main, WM_CREATE, 0, 0);
    SendMessage(s.main, WM_SIZE, SIZE_RESTORED, MakeLParam(clientWidth, clientHeight));
    // Read afresh: if the procedure destroys the window in WM_CREATE, WM_SIZE is not delivered and
    // the answer is 0.
    return s.main;
}

void DestroyWindow(WindowHandle hwnd) {
    auto& s = state();
    if (hwnd == 0 || hwnd != s.main) return;
    // Goes first, since SendMessage would drop it once main is 0. The registered classes stay, so
    // another window can be created later.
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    detail::backend().destroyWindow();
    s.classMarker.reset();
    s.main = 0;
    s.visible = false;
}

WindowHandle GetMainWindow() { return state().main; }

bool FindWindowByClass(const char* className) {
    if (!className) return false;
    auto& s = state();
    if (s.main != 0 && s.className == className) return true;
    return NamedMarker::Exists(classMarkerName(className));
}

void SetWindowTitle(WindowHandle hwnd, const char* title) {
    auto& s = state();
    if (hwnd != s.main || hwnd == 0) return;
    s.title = title ? title : "";
    detail::backend().setTitle(s.title.c_str());
}

// The pointer leads into the stored title and may be stale after the next SetWindowTitle.
const char* GetWindowTitle(WindowHandle hwnd) { return hwnd == state().main ? state().title.c_str() : ""; }

void ShowWindow(WindowHandle hwnd, int command) {
    auto& s = state();
    if (hwnd != s.main || hwnd == 0) return;
    s.visible = command != SW_HIDE;
    detail::refreshSizeLimits();
    detail::backend().show(s.visible);
    if (command == SW_SHOWMAXIMIZED) detail::backend().maximize();
}

bool IsWindowVisible(WindowHandle hwnd) { return hwnd != 0 && hwnd == state().main && state().visible; }
bool IsWindowMinimized(WindowHandle hwnd) { return hwnd != 0 && hwnd == state().main && state().minimized; }
bool IsWindowMaximized(WindowHandle hwnd) {
    return hwnd != 0 && hwnd == state().main && detail::backend().isMaximized();
}

void SetWindowStyle(WindowHandle hwnd, std::uint32_t style) {
    auto& s = state();
    if (hwnd != s.main || hwnd == 0) return;
    s.style = style;
    // Of the style bits, WS_POPUP alone reaches the backend; the whole value is kept for
    // GetWindowStyle.
    detail::backend().setBorderless((style & WS_POPUP) != 0);
}

std::uint32_t GetWindowStyle(WindowHandle hwnd) { return hwnd == state().main ? state().style : 0; }

bool SetWindowPos(WindowHandle hwnd, int x, int y, int cx, int cy, std::uint32_t flags) {
    auto& s = state();
    if (hwnd != s.main || hwnd == 0) return false;
    WindowPos pos{hwnd, x, y, cx, cy, flags};
    // The flags are tested after this call, so the procedure can also cancel the move or the
    // resize by setting SWP_NOMOVE or SWP_NOSIZE.
    SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    // The limits first: the window system would hold a new size to the old ones.
    detail::refreshSizeLimits();
    if (!(pos.flags & SWP_NOMOVE)) {
        s.x = pos.x;
        s.y = pos.y;
    }
    if (!(pos.flags & SWP_NOSIZE)) {
        int w = pos.cx - frameWidth();
        int h = pos.cy - frameHeight();
        if (w < 0) w = 0;
        if (h < 0) h = 0;
        // An unchanged size sends no WM_SIZE. As the new size is noted before the message goes
        // out, a procedure that is told of 800 by 600 and asks for 800 by 600 again does not
        // recurse.
        if (w != s.clientW || h != s.clientH) {
            detail::backend().resizeWindow(w, h);
            detail::noteClientSize(w, h);
            SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MakeLParam(w, h));
        }
    }
    return true;
}

void GetWindowRect(WindowHandle, int* left, int* top, int* right, int* bottom) {
    auto& s = state();
    int w = s.clientW + frameWidth();
    int h = s.clientH + frameHeight();
    if (left) *left = s.x;
    if (top) *top = s.y;
    if (right) *right = s.x + w;
    if (bottom) *bottom = s.y + h;
}

void GetClientSize(WindowHandle, int* width, int* height) {
    if (width) *width = state().clientW;
    if (height) *height = state().clientH;
}

void InvalidateWindow(WindowHandle) {}

int GetSystemMetrics(int index) {
    int w = 0, h = 0;
    switch (index) {
    case SM_CXSCREEN: detail::backend().screenSize(&w, &h); return w;
    case SM_CYSCREEN: detail::backend().screenSize(&w, &h); return h;
    default: return 0; // the client area is the whole window here
    }
}

bool GetCursorClientPos(int* x, int* y) { return detail::backend().cursorPos(x, y); }

void ShowSystemCursor(bool show) {
    state().systemCursorShown = show;
    detail::backend().showCursor(show);
}

bool IsSystemCursorShown() { return state().systemCursorShown; }

void SetCapture(WindowHandle hwnd) {
    state().captured = hwnd != 0;
    detail::backend().captureMouse(hwnd != 0);
}

void ReleaseCapture() {
    state().captured = false;
    detail::backend().captureMouse(false);
}

WindowHandle GetCapture() { return state().captured ? state().main : 0; }

void SetFocus(WindowHandle) {}

bool HasFocus(WindowHandle hwnd) { return hwnd != 0 && hwnd == state().main && detail::backend().hasFocus(); }

std::int16_t GetKeyState(int virtualKey) {
    auto& s = state();
    std::lock_guard lock(s.queueMutex);
    const bool down = virtualKey >= 0 && virtualKey < 256 && s.takenKeys[static_cast<std::size_t>(virtualKey)];
    // 0x8000 in 16 signed bits is -32768, which is why callers test for less than 0. The low bit
    // is not set for toggled keys.
    return down ? static_cast<std::int16_t>(0x8000) : 0;
}

std::uint32_t GetDoubleClickTime() { return 500; }

bool PeekMessage(Msg* msg, bool remove, std::uint32_t filterMin, std::uint32_t filterMax) {
    auto& s = state();
    if (detail::onMainThread()) {
        // Must run before queueMutex is taken, because the functions that queue input lock that
        // same non-recursive mutex. Other threads skip this block and just look through the queue.
        detail::backend().pump();
        auto& image = detail::windowImage();
        std::lock_guard lock(image.mutex);
        if (image.pendingPresent) {
            image.pendingPresent = false;
            detail::backend().present(image);
        }
    }
    std::lock_guard lock(s.queueMutex);
    for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
        if (!inFilter(it->msg.message, filterMin, filterMax)) continue;
        if (msg) *msg = it->msg;
        // A message merely looked at leaves the keys and text of the last taken one in place.
        if (remove) {
            s.takenMsg = it->msg;
            s.takenKeys = it->keys;
            s.takenText = std::move(it->text);
            s.queue.erase(it);
        }
        return true;
    }
    // Reached when no queued message passes the filter. Taking it clears the flag, so one request
    // yields one WM_QUIT.
    if (s.quitPosted && inFilter(WM_QUIT, filterMin, filterMax)) {
        if (msg) *msg = Msg{0, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0};
        if (remove) s.quitPosted = false;
        return true;
    }
    return false;
}

void PostMessage(WindowHandle hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    queueMessage(Msg{hwnd, message, wParam, lParam});
}

void PostQuitMessage(int exitCode) {
    auto& s = state();
    std::lock_guard lock(s.queueMutex);
    s.quitPosted = true;
    s.quitCode = exitCode;
}

LRESULT SendMessage(WindowHandle hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    auto& s = state();
    // The procedure runs on the calling thread before this returns. The caller must not hold
    // queueMutex, since the procedure may call GetKeyState or post messages, which lock it.
    if (hwnd == 0 || hwnd != s.main || !s.proc) return 0;
    return s.proc(hwnd, message, wParam, lParam);
}

LRESULT DispatchMessage(const Msg& msg) { return SendMessage(msg.hwnd ? msg.hwnd : state().main, msg.message, msg.wParam, msg.lParam); }

// The key's characters are the next messages taken, before any input that came after the key, and
// carry its keys. Only the key-down taken last has text: one taken and not translated (the key that
// skips a movie) types none.
void TranslateMessage(const Msg& msg) {
    if (!isKeyDown(msg.message)) return;
    auto& s = state();
    std::lock_guard lock(s.queueMutex);
    const Msg& k = s.takenMsg;
    const bool taken = k.message == msg.message && k.wParam == msg.wParam && k.lParam == msg.lParam;
    std::u16string units;
    // Swapping empties takenText, so translating the same message again does not type its text
    // twice.
    if (taken) units.swap(s.takenText);
    if (const char16_t ch = keyChar(msg, s.takenKeys)) units += ch;
    auto at = s.queue.begin();
    // The insertion point moves past each new message, so units a and b go in as a, b ahead of all
    // that waits; inserting both at the front would give b, a.
    for (char16_t u : units) at = std::next(s.queue.insert(at, {Msg{s.main, WM_CHAR, u, 1}, s.takenKeys, {}}));
}

LRESULT DefWindowProc(WindowHandle hwnd, std::uint32_t message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) DestroyWindow(hwnd);
    return 0;
}

bool TranslateAccelerator(WindowHandle hwnd, const Accelerator* table, int count, const Msg& msg) {
    if (!isKeyDown(msg.message)) return false;
    const int vk = static_cast<int>(msg.wParam);
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0, alt = GetKeyState(VK_MENU) < 0;
    for (int i = 0; i < count; ++i) {
        const Accelerator& a = table[i];
        // All three modifiers must agree, so Ctrl+Shift+S does not match an entry for Ctrl+S. The
        // first match wins and a later duplicate is not reached.
        if (a.virtualKey == vk && a.ctrl == ctrl && a.shift == shift && a.alt == alt) {
            SendMessage(hwnd, WM_COMMAND, a.command, 0);
            return true;
        }
    }
    return false;
}

} // namespace platform
