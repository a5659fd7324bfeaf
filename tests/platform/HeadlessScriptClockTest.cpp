// A scripted headless run's clock is its script's: the client reads the time its script gives,
// however slowly each turn of its loop runs and however long its peer takes.
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/sysinfo.h"
#include "platform/window.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>

using namespace platform;

namespace {

LRESULT quietProc(WindowHandle h, std::uint32_t m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// A turn of the loop that takes this long on the wall clock: a loaded machine.
void busyFor(std::chrono::microseconds length) {
    const auto end = std::chrono::steady_clock::now() + length;
    while (std::chrono::steady_clock::now() < end) {
    }
}

struct Seen {
    std::map<int, std::uint32_t> keyAt; // the client's ticks when each key came, from key A's
    std::uint32_t heldFor = 0;          // how far the clock moved while the script waited for the note
};

// Runs the script to its close, each turn of the loop taking turnLength; the peer's note comes once
// the script has waited peerLength on the wall clock. After key B the client sleeps 30 ms.
Seen runScript(std::chrono::microseconds turnLength, std::chrono::milliseconds peerLength) {
    ResetPlatformState();
    const std::string folder = qxtest::MakeTempDir("script-clock");
    const std::string note = folder + "/peer-answered";
    qxtest::WriteFile(folder + "/script.txt",
                      "100 key 65\n250 key 66\n400 await peer-answered\n400 key 67\n650 key 68\n700 close\n");
    SetEnvironmentVariable("QX_HEADLESS_SCRIPT", (folder + "/script.txt").c_str());
    SetEnvironmentVariable("QX_HEADLESS_AWAIT_DIR", folder.c_str());
    RegisterWindowClass("ScriptClock", &quietProc, false);
    CreateMainWindow("ScriptClock", "ScriptClock", 640, 480, WS_OVERLAPPEDWINDOW);

    Seen seen;
    std::uint32_t a = 0;
    std::chrono::steady_clock::time_point heldSince{};
    for (bool closed = false; !closed; busyFor(turnLength)) {
        Msg msg{};
        while (PeekMessage(&msg, true)) {
            if (msg.message == WM_KEYDOWN) {
                if (msg.wParam == 'A') a = GetTickCount();
                seen.keyAt[static_cast<int>(msg.wParam)] = GetTickCount() - a;
                if (msg.wParam == 'B') Sleep(30);
            }
            closed = closed || msg.message == WM_CLOSE;
        }
        // Held at 400 by the note: the peer answers when it does, and the clock waits for it.
        if (seen.keyAt.size() != 2 || GetTickCount() - a < 300 || std::ifstream(note).good()) continue;
        if (heldSince == std::chrono::steady_clock::time_point{}) heldSince = std::chrono::steady_clock::now();
        if (std::chrono::steady_clock::now() - heldSince < peerLength) continue;
        seen.heldFor = GetTickCount() - a - 300;
        qxtest::WriteFile(note, "");
    }
    return seen;
}

} // namespace

TEST(HeadlessScriptClock, TheClientReadsItsScriptsTimeOnAnIdleAndOnALoadedMachine) {
    const struct {
        const char* what;
        std::chrono::microseconds turn;
        std::chrono::milliseconds peer;
    } runs[] = {{"idle", std::chrono::microseconds(0), std::chrono::milliseconds(1)},
                {"every turn slow", std::chrono::microseconds(2000), std::chrono::milliseconds(1)},
                {"a slow peer", std::chrono::microseconds(0), std::chrono::milliseconds(300)}};
    // Each key at its line's time; the client's own sleep is its time too.
    const std::map<int, std::uint32_t> expected{{'A', 0}, {'B', 150}, {'C', 300}, {'D', 550}};
    for (const auto& r : runs) {
        const Seen seen = runScript(r.turn, r.peer);
        EXPECT_EQ(seen.keyAt, expected) << r.what;
        EXPECT_EQ(seen.heldFor, 0u) << r.what << ": the clock stands still while the script waits for its peer";
    }
}
