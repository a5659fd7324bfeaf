// The headless backend: no display; input comes from tests or a script file, frames are kept.
#include "platform/headless.h"

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/internal.h"
#include "platform/keys.h"
#include "platform/messages.h"
#include "platform/window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace platform::headless {
namespace {

struct ScriptEvent {
    std::uint32_t atMs;
    std::string verb;
    std::vector<std::string> args;
};

// What holds the script: a note of its peer, with the client's clock standing still or running on
// (for what the client does over time with its peer, a walk), or the client's next frame.
enum class Hold { None, Note, NoteWhileRunning, Frame };

bool waitsForNote(Hold h) { return h == Hold::Note || h == Hold::NoteWhileRunning; }

struct HeadlessState {
    int screenW = 1024, screenH = 768;
    bool maximized = false;
    int bpp = 16;
    PixelFormat format = PixelFormat::RGB555;
    std::vector<std::pair<int, int>> modes{{640, 480}, {800, 600}, {1024, 768}};
    bool flip = true;
    bool loseOnce = false;
    bool focused = true;
    int cursorX = 0, cursorY = 0;
    std::string clipboard;
    std::vector<Frame> frames;
    int flips = 0;
    SizeLimits limits;
    std::vector<RecordedMessageBox> boxes;
    std::vector<std::vector<std::string>> programs;
    std::vector<ScriptEvent> script;
    std::size_t scriptPos = 0;
    std::uint32_t scriptClock = 0, lastStep = 0;
    bool scriptLoaded = false, scripted = false;
    // What holds the script and since when (on the wall clock): a note of the test's peer (named), or
    // the client's next frame (once it has taken the input queued so far, and with the frames it had
    // drawn by then).
    Hold hold = Hold::None;
    std::string awaited;
    std::chrono::steady_clock::time_point holdSince;
    bool inputTaken = false;
    std::uint32_t framesBefore = 0;
};

// QX_HEADLESS_SCREEN=<w>x<h> and QX_HEADLESS_BPP=<n> describe the display of a scripted run.
HeadlessState initialState() {
    HeadlessState s;
    if (const char* v = std::getenv("QX_HEADLESS_SCREEN")) std::sscanf(v, "%dx%d", &s.screenW, &s.screenH);
    if (const char* v = std::getenv("QX_HEADLESS_BPP")) s.bpp = std::atoi(v);
    return s;
}

HeadlessState& hs() {
    static auto* s = new HeadlessState(initialState()); // outlives the exit list
    return *s;
}

// A scripted run's clock: the client's time is its script's, so what a frame shows at a time of the
// script is the same however fast the machine is. It runs one millisecond at each turn of the
// client's loop (a pump that finds every message taken) and by each sleep of the main thread, and
// stands still while the script waits for a note of its peer. Paced workers sleep by it: each time
// it runs on, the workers whose sleep has ended take their round before the client goes on.
class ScriptClock final : public Clock {
public:
    std::uint32_t ticks() override { return kStartTicks + elapsed_.load(); }
    std::time_t seconds() override { return startSeconds_ + elapsed_.load() / 1000; }
    bool takeSleep(std::uint32_t ms) override {
        if (!runsFor(ms)) return false;
        std::this_thread::yield(); // what the sleeper waits for may be another thread's
        return true;
    }
    void waited(std::uint32_t ms) { runsFor(ms); }

    std::uint64_t workerStarted() override {
        std::lock_guard lock(m_);
        ++workers_;
        return elapsed_.load();
    }
    void workerEnded() override {
        std::lock_guard lock(m_);
        --workers_;
        cv_.notify_all();
    }
    // While the clock stands still, or is not running, a worker sleeps on the wall clock.
    bool takeWorkerSleep(std::uint64_t& wake, std::uint32_t ms, const std::atomic<bool>& letGo) override {
        std::unique_lock lock(m_);
        wake += ms;
        if (running_.load() && !still_.load()) {
            const auto at = wakes_.insert(wake);
            cv_.notify_all();
            cv_.wait(lock, [&] {
                return elapsed_.load() >= wake || !running_.load() || still_.load() || letGo.load();
            });
            wakes_.erase(at);
            cv_.notify_all();
            if (elapsed_.load() >= wake) return true;
        }
        wake = elapsed_.load();
        return false;
    }

    std::uint32_t elapsed() const { return elapsed_.load(); }
    void run(std::uint32_t ms) {
        std::unique_lock lock(m_);
        elapsed_ += ms;
        cv_.notify_all();
        // Every worker asleep again (or gone) with its wake still ahead; a worker that never sleeps
        // again is not waited for long.
        cv_.wait_for(lock, std::chrono::seconds(1), [&] {
            return !running_.load() || still_.load() ||
                   (wakes_.size() == workers_ && (wakes_.empty() || *wakes_.begin() > elapsed_.load()));
        });
    }
    void standStill(bool still) {
        std::lock_guard lock(m_);
        still_ = still;
        cv_.notify_all();
    }
    void start() { running_ = true; }
    void reset() {
        std::lock_guard lock(m_);
        running_ = false;
        elapsed_ = 0;
        still_ = false;
        cv_.notify_all();
    }

private:
    static constexpr std::uint32_t kStartTicks = 1'000'000;
    // The main thread's waits are the client's time; a wait while the clock stands still passes on
    // the wall clock alone.
    bool runsFor(std::uint32_t ms) {
        if (!running_.load() || still_.load() || !detail::onMainThread()) return false;
        run(ms);
        return true;
    }
    std::atomic<std::uint32_t> elapsed_{0};
    std::atomic<bool> running_{false}, still_{false};
    const std::time_t startSeconds_ = std::time(nullptr);
    std::mutex m_;
    std::condition_variable cv_;
    std::size_t workers_ = 0;
    std::multiset<std::uint64_t> wakes_; // of the workers asleep
};

ScriptClock& scriptClock() {
    static auto* c = new ScriptClock(); // outlives the exit list
    return *c;
}

bool scriptGiven() { return std::getenv("QX_HEADLESS_SCRIPT") != nullptr; }

constexpr std::size_t kMaxFrames = 64;

std::uint32_t keyLParam(int vk, bool repeat, bool up) {
    return KeyMessageLParam(vk, !up, repeat, detail::keyDown(VK_MENU));
}

void loadScript() {
    auto& s = hs();
    s.scriptLoaded = true;
    const char* path = std::getenv("QX_HEADLESS_SCRIPT");
    if (!path) return;
    s.scripted = true;
    scriptClock().start();
    SetClock(&scriptClock());
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        ScriptEvent e{};
        if (!(ls >> e.atMs >> e.verb)) continue;
        std::string a;
        while (ls >> a) e.args.push_back(a);
        s.script.push_back(std::move(e));
    }
    s.lastStep = scriptClock().elapsed();
}

int argInt(const ScriptEvent& e, std::size_t i) { return i < e.args.size() ? std::atoi(e.args[i].c_str()) : 0; }

void runScriptEvent(const ScriptEvent& e) {
    if (e.verb == "close") PushClose();
    else if (e.verb == "key") { PushKeyDown(argInt(e, 0)); PushKeyUp(argInt(e, 0)); }
    else if (e.verb == "keydown") PushKeyDown(argInt(e, 0));
    else if (e.verb == "keyup") PushKeyUp(argInt(e, 0));
    else if (e.verb == "text") {
        // The words of the line, one space apart.
        for (std::size_t i = 0; i < e.args.size(); ++i) {
            if (i) PushChar(u' ');
            for (char c : e.args[i]) PushChar(static_cast<unsigned char>(c));
        }
    }
    else if (e.verb == "move") PushMouseMove(argInt(e, 0), argInt(e, 1));
    else if (e.verb == "click") {
        PushMouseMove(argInt(e, 0), argInt(e, 1));
        PushLButton(true, argInt(e, 0), argInt(e, 1));
        PushLButton(false, argInt(e, 0), argInt(e, 1));
    } else if (e.verb == "rclick") {
        PushMouseMove(argInt(e, 0), argInt(e, 1));
        PushRButton(true, argInt(e, 0), argInt(e, 1));
        PushRButton(false, argInt(e, 0), argInt(e, 1));
    } else if (e.verb == "press") {
        PushMouseMove(argInt(e, 0), argInt(e, 1));
        PushLButton(true, argInt(e, 0), argInt(e, 1));
    } else if (e.verb == "release") {
        PushMouseMove(argInt(e, 0), argInt(e, 1));
        PushLButton(false, argInt(e, 0), argInt(e, 1));
    } else if (e.verb == "mclick") {
        PushMouseMove(argInt(e, 0), argInt(e, 1));
        PushMButton(true, argInt(e, 0), argInt(e, 1));
        PushMButton(false, argInt(e, 0), argInt(e, 1));
    } else if (e.verb == "minimize") PushMinimize();
    else if (e.verb == "restore") PushRestore();
    else if (e.verb == "paint") PushPaint();
    else if (e.verb == "size") PushSize(argInt(e, 0), argInt(e, 1));
    else if (e.verb == "shot" && !e.args.empty()) {
        WriteFramePng(CurrentWindowImage(), e.args[0]);
        if (const ShotHook hook = detail::shotHook()) hook(e.args[0].c_str());
    }
}

// "<ms> await <note>" holds the script until the file <note> appears in QX_HEADLESS_AWAIT_DIR (the
// test's peer writes it once it has sent what the next lines need), so the script waits for the peer
// and not for a time. The client's clock stands still meanwhile; "<ms> await-running <note>" lets it
// run on, for what the client does in its own time until its peer notes it (a walk).
bool noteCame(const std::string& note) {
    const char* folder = std::getenv("QX_HEADLESS_AWAIT_DIR");
    return folder && *folder && std::ifstream(std::string(folder) + "/" + note).good();
}

std::uint32_t mainThreadFrames() {
    auto& image = detail::windowImage();
    std::lock_guard lock(image.mutex);
    return image.mainThreadFrames;
}

// "<ms> frame" holds the script until the client has taken every message queued so far and then
// drawn a frame of its own: the next lines meet what that input, or a packet just noted, made of
// the screen. An empty queue at a pump means every message before it has been dispatched.
bool frameCame(HeadlessState& s) {
    if (s.inputTaken) return mainThreadFrames() != s.framesBefore;
    s.inputTaken = detail::inputQueueEmpty();
    s.framesBefore = mainThreadFrames();
    return false;
}

// A hold that never ends is given up after a long wait on the wall clock, so a failing run ends.
bool holdEnded(HeadlessState& s) {
    constexpr auto kGiveUp = std::chrono::seconds(60);
    if (waitsForNote(s.hold) ? noteCame(s.awaited) : frameCame(s)) return true;
    if (std::chrono::steady_clock::now() - s.holdSince < kGiveUp) return false;
    std::fprintf(stderr, "[headless script] gave up waiting for '%s'\n",
                 waitsForNote(s.hold) ? s.awaited.c_str() : "a frame");
    return true;
}

void beginHold(HeadlessState& s, Hold hold, const ScriptEvent& e) {
    s.hold = hold;
    s.awaited = waitsForNote(hold) ? e.args[0] : std::string();
    s.holdSince = std::chrono::steady_clock::now();
    s.inputTaken = false;
    s.scriptClock = e.atMs;
    scriptClock().standStill(hold == Hold::Note);
}

void stepScript() {
    auto& s = hs();
    if (!s.scriptLoaded) loadScript();
    if (!s.scripted) return;
    ScriptClock& clock = scriptClock();
    if (s.hold != Hold::Note && detail::inputQueueEmpty()) clock.run(1);
    // The script's clock runs with the client's, but not while the script is held.
    const std::uint32_t now = clock.elapsed();
    if (s.hold != Hold::None) {
        if (!holdEnded(s)) {
            s.lastStep = now;
            return;
        }
        s.hold = Hold::None;
        clock.standStill(false);
    }
    s.scriptClock += now - s.lastStep;
    s.lastStep = now;
    while (s.scriptPos < s.script.size() && s.script[s.scriptPos].atMs <= s.scriptClock) {
        const ScriptEvent& e = s.script[s.scriptPos++];
        if (e.verb == "await" && !e.args.empty()) return beginHold(s, Hold::Note, e);
        if (e.verb == "await-running" && !e.args.empty()) return beginHold(s, Hold::NoteWhileRunning, e);
        if (e.verb == "frame") return beginHold(s, Hold::Frame, e);
        runScriptEvent(e);
    }
}

class HeadlessBackend final : public detail::Backend {
public:
    void createWindow(const char*, int, int) override {}
    void destroyWindow() override {}
    void setTitle(const char*) override {}
    void show(bool) override {}
    void maximize() override { hs().maximized = true; }
    bool isMaximized() override { return hs().maximized; }
    void resizeWindow(int, int) override {}
    void setSizeLimits(int minW, int minH, int maxW, int maxH) override { hs().limits = {minW, minH, maxW, maxH}; }
    void setBorderless(bool) override {}
    void pump() override { stepScript(); }
    void present(const detail::WindowImage& image) override {
        auto& s = hs();
        if (s.frames.size() >= kMaxFrames) s.frames.erase(s.frames.begin());
        s.frames.push_back(Frame{image.width, image.height, image.format, image.pixels});
    }
    bool cursorPos(int* x, int* y) override {
        if (x) *x = hs().cursorX;
        if (y) *y = hs().cursorY;
        return true;
    }
    void showCursor(bool) override {}
    void screenSize(int* w, int* h) override {
        *w = hs().screenW;
        *h = hs().screenH;
    }
    int desktopBpp() override { return hs().bpp; }
    PixelFormat displayFormat() override { return hs().format; }
    bool enterFullScreen(int w, int h) override {
        for (auto& [mw, mh] : hs().modes)
            if (mw == w && mh == h) return true;
        return false;
    }
    void leaveFullScreen() override {}
    bool flipSupported() override { return hs().flip; }
    bool takeSurfaceLost() override {
        bool lost = hs().loseOnce;
        hs().loseOnce = false;
        return lost;
    }
    void flip() override { ++hs().flips; }
    void messageBox(const char* text, const char* caption, std::uint32_t flags) override {
        hs().boxes.push_back(RecordedMessageBox{text ? text : "", caption ? caption : "", flags});
        std::fprintf(stderr, "[message box] %s: %s\n", caption ? caption : "", text ? text : "");
        // A scripted run records its boxes for the test that started it.
        if (const char* path = std::getenv("QX_HEADLESS_BOX_LOG")) {
            if (FILE* f = std::fopen(path, "a")) {
                std::fprintf(f, "%s|%s\n", caption ? caption : "", text ? text : "");
                std::fclose(f);
            }
        }
    }
    std::string clipboard() override { return hs().clipboard; }
    void setClipboard(const std::string& text) override { hs().clipboard = text; }
    bool hasFocus() override { return hs().focused; }
    void captureMouse(bool) override {}
    long runCommandLine(const std::vector<std::string>& argv, const std::string&) override {
        hs().programs.push_back(argv);
        return 4242;
    }
};

} // namespace

void PushKeyDown(int vk, bool autoRepeat) {
    const bool alt = vk == VK_MENU || detail::keyDown(VK_MENU);
    detail::postKey(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, keyLParam(vk, autoRepeat, false) | (alt ? KF_ALTDOWN : 0));
}

void PushKeyUp(int vk) {
    detail::postKey(detail::keyDown(VK_MENU) && vk != VK_MENU ? WM_SYSKEYUP : WM_KEYUP, vk, keyLParam(vk, false, true));
}

void PushSysKeyDown(int vk) {
    detail::postKey(WM_SYSKEYDOWN, vk, keyLParam(vk, false, false) | KF_ALTDOWN);
}

void PushKeyText(const std::u16string& text) {
    for (char16_t c : text) detail::postKeyText(c);
}

void PushChar(char16_t unit) { detail::postChar(unit); }
void PushText(const std::u16string& text) {
    for (char16_t c : text) detail::postChar(c);
}

void PushMouseMove(int x, int y) {
    SetCursorPos(x, y);
    detail::postInput(WM_MOUSEMOVE, 0, MakeLParam(x, y));
}

void PushLButton(bool down, int x, int y) {
    SetCursorPos(x, y);
    detail::setKeyDown(VK_LBUTTON, down);
    detail::postInput(down ? WM_LBUTTONDOWN : WM_LBUTTONUP, 0, MakeLParam(x, y));
}

void PushRButton(bool down, int x, int y) {
    SetCursorPos(x, y);
    detail::setKeyDown(VK_RBUTTON, down);
    detail::postInput(down ? WM_RBUTTONDOWN : WM_RBUTTONUP, 0, MakeLParam(x, y));
}

void PushMButton(bool down, int x, int y) {
    SetCursorPos(x, y);
    detail::postInput(down ? WM_MBUTTONDOWN : WM_MBUTTONUP, 0, MakeLParam(x, y));
}

void PushSize(int w, int h) { detail::noteSystemResize(w, h); }

void PushMinimize() {
    detail::noteClientSize(0, 0);
    detail::postInput(WM_SIZE, SIZE_MINIMIZED, 0);
}

void PushActivate(bool active) {
    hs().focused = active;
    if (active) detail::refreshSizeLimits();
    detail::postInput(WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
}

void PushClose() { detail::postInput(WM_CLOSE, 0, 0); }

void PushRestore() {
    int w = 0, h = 0;
    GetClientSize(GetMainWindow(), &w, &h);
    PushSize(w, h);
    detail::postInput(WM_SYSCOMMAND, SC_RESTORE, 0);
}

void PushPaint() { detail::postInput(WM_PAINT, 0, 0); }

void SetCursorPos(int x, int y) {
    hs().cursorX = x;
    hs().cursorY = y;
}

void SetFocus(bool focused) { hs().focused = focused; }
void SetScreenSize(int w, int h) {
    hs().screenW = w;
    hs().screenH = h;
}
void SetDesktopBitsPerPixel(int bpp) { hs().bpp = bpp; }
void SetDisplayFormat(PixelFormat format) {
    hs().format = format;
    auto& image = detail::windowImage();
    std::lock_guard lock(image.mutex);
    image.format = format;
}
void SetFullScreenModes(const std::vector<std::pair<int, int>>& modes) { hs().modes = modes; }
void RefusePendingFullScreen() { detail::noteFullScreenRefused(); }
void SetFlipSupported(bool supported) { hs().flip = supported; }
void LoseSurfaceOnce() { hs().loseOnce = true; }
void SetClipboard(const std::string& text) { hs().clipboard = text; }

const std::vector<Frame>& Frames() { return hs().frames; }

Frame CurrentWindowImage() {
    auto& image = detail::windowImage();
    std::lock_guard lock(image.mutex);
    return Frame{image.width, image.height, image.format, image.pixels};
}

void ClearFrames() { hs().frames.clear(); }
int FlipCount() { return hs().flips; }
SizeLimits WindowSizeLimits() { return hs().limits; }
const std::vector<RecordedMessageBox>& MessageBoxes() { return hs().boxes; }
const std::vector<std::vector<std::string>>& StartedPrograms() { return hs().programs; }

} // namespace platform::headless

namespace platform::detail {

std::unique_ptr<Backend> makeHeadlessBackend() { return std::make_unique<headless::HeadlessBackend>(); }

void resetHeadless() {
    headless::hs() = headless::initialState();
    headless::scriptClock().reset();
}

void waitRanOut(std::uint32_t ms) {
    headless::scriptClock().waited(ms);
}

Clock* startClock() {
    if (GetBackendKind() != BackendKind::Headless || !headless::scriptGiven()) return nullptr;
    headless::scriptClock().start();
    return &headless::scriptClock();
}

} // namespace platform::detail
