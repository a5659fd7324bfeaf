/*
 * Exercises the platform layer through its public calls: named markers, the registry, text
 * conversion, window messages, the fake clock, thread priority and the display. The window tests
 * queue input through the headless backend, pump it by hand and mostly check what the window
 * procedure recorded in g_seen. That list outlives a test, so those that read it clear it after
 * making their window. The blit test reads the last presented frame instead.
 */
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/markers.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "platform/window.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace platform;

TEST(NamedMarker, SecondHolderIsRefusedUntilTheFirstLetsGo) {
    // Starts as true, so the false seen below must have come from Create.
    bool held = true;
    auto first = NamedMarker::Create("QxClientApp", &held);
    ASSERT_TRUE(first);
    EXPECT_FALSE(held);
    EXPECT_TRUE(NamedMarker::Exists("QxClientApp"));

    // The name is refused even within one process: the result is empty and held tells that it was
    // taken.
    auto second = NamedMarker::Create("QxClientApp", &held);
    EXPECT_FALSE(second);
    EXPECT_TRUE(held);

    // Dropping the holder frees the name, so the Create at the end succeeds again.
    first.reset();
    EXPECT_FALSE(NamedMarker::Exists("QxClientApp"));
    EXPECT_TRUE(NamedMarker::Create("QxClientApp", &held));
}

TEST(Registry, ValuesRoundTripThroughTheFileWithKeysIgnoringCase) {
    const std::string key = "SOFTWARE\\Maker\\Product\\1.0";
    EXPECT_FALSE(RegKeyExists(RegRoot::LocalMachine, key));
    ASSERT_TRUE(RegSetString(RegRoot::LocalMachine, key, "ExePath", "C:\\qx\\client.exe\twith tab"));
    // The leading zero byte shows that binary data is kept by its length and not cut at a zero.
    const std::uint8_t bytes[] = {0x00, 0x7F, 0xFF};
    ASSERT_TRUE(RegSetBinary(RegRoot::LocalMachine, key + "\\HWProfile", "nProcessors", bytes, sizeof bytes));

    EXPECT_TRUE(RegKeyExists(RegRoot::LocalMachine, "software\\maker\\product\\1.0"));
    EXPECT_EQ(RegQueryString(RegRoot::LocalMachine, key, "exepath").value_or(""), "C:\\qx\\client.exe\twith tab");
    EXPECT_EQ(RegQueryBinary(RegRoot::LocalMachine, key + "\\HWProfile", "nProcessors").value(),
              std::vector<std::uint8_t>(bytes, bytes + 3));
    // The same key path under another root is a separate key.
    EXPECT_FALSE(RegQueryString(RegRoot::ClassesRoot, key, "ExePath"));
    EXPECT_FALSE(RegQueryString(RegRoot::LocalMachine, key + "\\HWProfile", "nProcessors")); // wrong type
}

TEST(Text, CodePage1252MapsItsHighBlockAndKeepsLatin1) {
    EXPECT_EQ(Cp1252ToUnit(0x80), u'\u20AC');
    EXPECT_EQ(Cp1252ToUnit(0xE9), u'\u00E9');
    EXPECT_EQ(UnitToCp1252(u'\u20AC'), static_cast<char>(0x80));
    EXPECT_EQ(UnitToCp1252(u'\u4E00'), '?');
    EXPECT_EQ(Utf8ToCp1252("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xE9 \x80");
    // This character lies beyond U+FFFF, so in UTF-16 it is the pair D83D DE00, which must be
    // joined again into one four-byte sequence.
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("\xF0\x9F\x98\x80")), "\xF0\x9F\x98\x80");
}

namespace {

std::vector<Msg> g_seen;

// Records before the default handling, so a message that DefWindowProc causes in turn stands after
// its cause.
LRESULT recordingProc(WindowHandle h, std::uint32_t m, WPARAM w, LPARAM l) {
    g_seen.push_back(Msg{h, m, w, l});
    return DefWindowProc(h, m, w, l);
}

WindowHandle makeWindow() {
    RegisterWindowClass("Test", &recordingProc, false);
    return CreateMainWindow("Test", "Test", 640, 480, WS_OVERLAPPEDWINDOW);
}

} // namespace

// Alt is released before the Return is taken: the accelerator sees the keys of the Return's press.
TEST(Window, AcceleratorSendsItsCommandAndTheKeyStillArrives) {
    WindowHandle h = makeWindow();
    const Accelerator table[] = {{VK_RETURN, false, false, true, 40089}};
    headless::PushKeyDown(VK_MENU);
    headless::PushKeyDown(VK_RETURN);
    headless::PushKeyUp(VK_MENU);
    headless::PushKeyUp(VK_RETURN);
    Msg msg;
    // Drops whatever was recorded while the window was made, so only the loop's messages are
    // compared.
    g_seen.clear();
    while (PeekMessage(&msg, true)) {
        // The result is not used to skip the rest, so the Return is still dispatched after its
        // command has reached the procedure. That gives the order expected below: Alt down,
        // command 40089, Return down.
        TranslateAccelerator(h, table, 1, msg);
        TranslateMessage(msg);
        DispatchMessage(msg);
    }
    std::vector<std::pair<std::uint32_t, WPARAM>> seen;
    for (const auto& m : g_seen)
        if (m.message == WM_COMMAND || m.message == WM_SYSKEYDOWN) seen.emplace_back(m.message, m.wParam);
    // The key-down of an accelerator also reaches the window procedure.
    const std::vector<std::pair<std::uint32_t, WPARAM>> want = {
        {WM_SYSKEYDOWN, VK_MENU}, {WM_COMMAND, 40089}, {WM_SYSKEYDOWN, VK_RETURN}};
    EXPECT_EQ(seen, want);
}

TEST(Window, EnterKeyAlsoTypesACarriageReturn) {
    makeWindow();
    headless::PushKeyDown(VK_RETURN);
    Msg msg;
    // Only the key-down is waiting here; the WM_CHAR taken next comes from TranslateMessage.
    ASSERT_TRUE(PeekMessage(&msg, true));
    TranslateMessage(msg);
    ASSERT_TRUE(PeekMessage(&msg, true));
    EXPECT_EQ(msg.message, static_cast<std::uint32_t>(WM_CHAR));
    EXPECT_EQ(msg.wParam, 13u);
}

TEST(Window, CloseDestroysTheWindow) {
    makeWindow();
    g_seen.clear();
    headless::PushClose();
    Msg msg;
    while (PeekMessage(&msg, true)) DispatchMessage(msg);
    ASSERT_FALSE(g_seen.empty());
    // Default handling of the close destroys the window during dispatch, and nothing may reach the
    // procedure after WM_DESTROY.
    EXPECT_EQ(g_seen.back().message, static_cast<std::uint32_t>(WM_DESTROY));
    EXPECT_EQ(GetMainWindow(), 0u);
}

// Off, a sleep waits and leaves the fake clock alone; on, it advances the clock for the thread that
// turned it on only.
TEST(FakeClock, SleepAdvancesItOnlyWhenAskedAndOnlyOnItsThread) {
    platform::ScopedFakeClock clock{5000};
    platform::Sleep(1);
    EXPECT_EQ(platform::GetTickCount(), 5000u);
    clock->advanceOnSleep(true);
    platform::Sleep(20);
    platform::Sleep(13);
    // 5000 + 20 + 13 = 5033; the one-millisecond sleep before advancing was turned on added
    // nothing.
    EXPECT_EQ(platform::GetTickCount(), 5033u);
    // Advancing is still on here, but for the test's own thread, so this sleep adds nothing.
    std::thread([] { platform::Sleep(1); }).join();
    EXPECT_EQ(platform::GetTickCount(), 5033u);
    clock->advanceOnSleep(false);
    platform::Sleep(1);
    EXPECT_EQ(platform::GetTickCount(), 5033u);
}

// On a thread of its own, which takes its priority with it when it ends.
TEST(ThreadPriority, ALowerOneIsAlwaysGrantedAndAHigherOneOnlyWherePermitted) {
    // The calls act on the calling thread, so the checks run inside it, and join waits for them
    // before the test ends.
    std::thread([] {
        EXPECT_TRUE(platform::SetCurrentThreadPriority(-2));
        EXPECT_EQ(platform::GetCurrentThreadPriority(), -2);
        EXPECT_TRUE(platform::SetCurrentThreadPriority(platform::THREAD_PRIORITY_IDLE));
        EXPECT_EQ(platform::GetCurrentThreadPriority(), platform::THREAD_PRIORITY_IDLE);
        // Back up to normal or above needs the system's leave; refused, the priority stays as it was.
        if (!platform::SetCurrentThreadPriority(2))
            EXPECT_EQ(platform::GetCurrentThreadPriority(), platform::THREAD_PRIORITY_IDLE);
        else
            EXPECT_EQ(platform::GetCurrentThreadPriority(), 2);
    }).join();
}

TEST(Display, BlitConvertsToTheDisplayFormatAndClips) {
    headless::SetDisplayFormat(PixelFormat::RGB565);
    makeWindow();
    // Green grows from five bits to six by a shift: 0x0021 is green 1 and blue 1, and becomes
    // green 2 and blue 1, which is 0x0041.
    const std::uint16_t src[4] = {0x7FFF, 0x0021, 0x7C00, 0x03E0}; // 2 x 2, 5:5:5
    // The block ends exactly at the corner of the 640 x 480 window, so all four pixels land.
    BlitToWindow(638, 478, 2, 2, src, 2, 0, 0, PixelFormat::RGB555);
    BlitToWindow(-1, 0, 2, 1, src, 2, 0, 0, PixelFormat::RGB555); // only the second pixel lands, at (0, 0)
    PresentWindow();
    ASSERT_FALSE(headless::Frames().empty());
    const auto& frame = headless::Frames().back();
    EXPECT_EQ(frame.at(638, 478), 0xFFDF); // white widened; the new low green bit stays 0
    EXPECT_EQ(frame.at(639, 478), 0x0041);
    EXPECT_EQ(frame.at(638, 479), 0xF800);
    EXPECT_EQ(frame.at(639, 479), 0x07C0);
    EXPECT_EQ(frame.at(0, 0), 0x0041);
    EXPECT_EQ(frame.at(1, 0), 0x0000);
}

TEST(Display, FrameWritesAsPng) {
    headless::Frame frame{2, 1, PixelFormat::RGB555, {0x7C00, 0x001F}};
    const std::string path = qxtest::ScratchDir() + "/frame.png";
    ASSERT_TRUE(headless::WriteFramePng(frame, path));
    const std::string png = qxtest::ReadFile(path);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
    // IEND names the chunk that closes a PNG, so finding it shows that the writer got that far.
    EXPECT_NE(png.find("IEND"), std::string::npos);
}
