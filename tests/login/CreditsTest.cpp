// The credits roll on the headless backend with a clock that sleeping advances: pacing, the file's
// directives, the song list, ending by key, click or close, the picture, and the menu's button.
#include "audio/MusicManager.h"
#include "core/Config.h"
#include "core/ExitList.h"
#include "core/FileManager.h"
#include "fixtures/CreditsFile.h"
#include "fixtures/FontWriter.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "login/ButtonCallbacks.h"
#include "login/Credits.h"
#include "login/FrontEnd.h"
#include "login/MainMenuGump.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/headless_sequencer.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "render/Blitters.h"
#include "render/HueManager.h"
#include "render/Surfaces.h"
#include "render/UnicodeFont.h"
#include "support/GumpTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

namespace headless = platform::headless;
using headless::SequencerCall;

constexpr Color16 kRed = 0x7C00, kGreen = 0x03E0;
// The fixed-advance fonts: blocks 7, 5 and 3 pixels wide with a 1-pixel gap, rows 3 to 12.
constexpr int kAdvance[3] = {8, 6, 4};

// A clock that sleeping advances, running what a test set for a time once that time has come.
class ScheduledClock final : public platform::Clock {
public:
    ScheduledClock() { platform::SetClock(this); }
    ~ScheduledClock() override { platform::SetClock(nullptr); }
    std::uint32_t ticks() override { return now; }
    std::time_t seconds() override { return 1'000'000 + now / 1000; }
    bool takeSleep(std::uint32_t ms) override {
        now += ms;
        for (auto it = due.begin(); it != due.end() && it->first <= now; it = due.erase(it)) it->second();
        return true;
    }
    void At(std::uint32_t ms, std::function<void()> action) { due.emplace(now + ms, std::move(action)); }

    std::uint32_t now = 1000;
    std::multimap<std::uint32_t, std::function<void()>> due;
};

std::string crlf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

std::string baseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

class Credits : public ::testing::Test {
protected:
    void SetUp() override {
        gumptest::Start();
        folder_ = FileManager::getHDPath();
        if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
        qxfix::WriteFixedAdvanceFonts(folder_, 7, 5, 3);
        LoadUnicodeFont();
        UnicodeSetFont(0);
        platform::SetSequencer(&seq_);
        cfg::Music = true;
        cfg::MusicVol = 255;
        MusicManager::CMusicManager();
    }
    void TearDown() override { platform::SetSequencer(nullptr); }

    void WriteCredits(const std::vector<std::string>& lines) { qxtest::WriteFile(folder_ + "credits.dat", crlf(lines)); }
    void RemoveCredits() { std::remove((folder_ + "credits.dat").c_str()); }

    // The songs opened, in order.
    std::vector<std::string> opened() const {
        std::vector<std::string> out;
        for (const SequencerCall& c : seq_.calls)
            if (c.kind == SequencerCall::Kind::Open && c.device) out.push_back(baseName(c.path));
        return out;
    }
    static int widthIn(int font, const char16_t* text) {
        const int previous = UnicodeGetFont();
        UnicodeSetFont(font);
        const int w = UnicodeStringWidth(text);
        UnicodeSetFont(previous);
        return w;
    }

    headless::FakeSequencer seq_;
    std::string folder_;
};

// Frames on time scroll one step each: the first line starts 30 pixels below the bottom, and the
// last leaves the top after 510 + 18 N steps, 33 ms apart, slept in slices.
TEST_F(Credits, AFileOfNLinesEndsAfter510Plus18NSteps) {
    for (int n : {1, 3}) {
        SCOPED_TRACE(n);
        WriteCredits(std::vector<std::string>(static_cast<std::size_t>(n), "LINE"));
        platform::ScopedFakeClock clock{5000};
        clock->advanceOnSleep(true);
        CCredits credits;
        ASSERT_TRUE(credits.LoadCredits(credits.lines));
        credits.lineCount = static_cast<int>(credits.lines.size());
        EXPECT_EQ(credits.offset, -30);
        int frames = 0;
        while (!credits.done) {
            credits.DoFrame();
            ++frames;
        }
        EXPECT_EQ(frames, 510 + 18 * n);
        EXPECT_EQ(platform::GetTickCount(), 5000u + 33u * static_cast<std::uint32_t>(frames - 1));
        EXPECT_EQ(credits.topLine, n);
    }
}

// A frame that took longer than a period is made up in the next one by more steps, not by a
// shorter wait: 100 ms is 67 behind, two whole periods and 1 ms left over.
TEST_F(Credits, ASlowFrameScrollsMoreStepsInTheNextOne) {
    WriteCredits({"LINE"});
    const struct {
        std::uint32_t frameMs;
        int steps, debtAfter;
        std::uint32_t sleptMs;
    } cases[] = {
        {100, 3, -1, 0},
        {66, 2, 0, 0},
        {40, 1, -7, 0},
        {33, 1, 0, 0},
        {10, 1, 0, 23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameMs);
        platform::ScopedFakeClock clock{5000};
        clock->advanceOnSleep(true);
        CCredits credits;
        ASSERT_TRUE(credits.LoadCredits(credits.lines));
        credits.lineCount = static_cast<int>(credits.lines.size());
        credits.timer.StartFrame();
        clock->advance(c.frameMs);
        credits.timer.EndFrame();
        credits.timer.Account();
        const std::uint32_t before = platform::GetTickCount();
        credits.DoFrame();
        EXPECT_EQ(credits.offset, -30 + c.steps);
        EXPECT_EQ(platform::GetTickCount() - before, c.sleptMs);
        EXPECT_EQ(credits.timer.debt, c.debtAfter + 33);
    }
}

TEST(FrameTimer, TickCountsThatWrapStillMeasureTheFrame) {
    platform::ScopedFakeClock clock{0xFFFFFFF0u};
    FrameTimer timer;
    timer.StartFrame();
    clock->advance(50);
    timer.EndFrame();
    timer.Account();
    EXPECT_EQ(timer.debt, -17);
    EXPECT_TRUE(timer.IsBehind());
    EXPECT_EQ(timer.CatchUp(), 0);
    EXPECT_EQ(timer.debt, -17);
}

// "color" and "font" style the next text line only; after "!" the tokens pair as keyword and
// value, an unknown one is skipped alone, a keyword without a value ends the line, and a value that
// is no number counts 0.
TEST_F(Credits, DirectivesStyleTheNextLineOnly) {
    WriteCredits({
        "! color #ff0000 font 2",
        "ABC",
        "ABC",
        "  != bogus font 1 color",
        "ABC",
        "! font 7",
        "ABC",
        "! color=#ff0000 font x",
        "ABC",
        "!font 2",
        "",
        "   ",
    });
    CCredits credits;
    ASSERT_TRUE(credits.LoadCredits(credits.lines));
    const struct {
        std::u16string text;
        int colour, font, measuredIn;
    } expected[] = {
        {u"ABC", kRed, 2, 2},
        {u"ABC", 0x7777, 0, 0},
        {u"ABC", 0x7777, 1, 1},
        {u"ABC", 0x7777, 7, 0}, // outside 0 to 2: font 0
        {u"ABC", 0x7777, 0, 0},
        {u"!font 2", 0x7777, 0, 0},
        {u"", 0x7777, 0, 0},
        {u"   ", 0x7777, 0, 0},
    };
    ASSERT_EQ(credits.lines.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const CreditsLine& l = credits.lines[i];
        EXPECT_EQ(std::u16string(l.text.c_str()), expected[i].text);
        EXPECT_EQ(l.colour, expected[i].colour);
        EXPECT_EQ(l.font, expected[i].font);
        EXPECT_EQ(l.width, widthIn(expected[i].measuredIn, expected[i].text.c_str()));
        EXPECT_EQ(l.height, kUnicodeLineHeight);
    }
    EXPECT_EQ(credits.songs.Count(), 0);
    EXPECT_EQ(UnicodeGetFont(), 0);
}

TEST_F(Credits, BytesAreWidenedThroughCodePage1252) {
    WriteCredits({"A\x80\xE9"});
    CCredits credits;
    ASSERT_TRUE(credits.LoadCredits(credits.lines));
    EXPECT_EQ(std::u16string(credits.lines[0].text.c_str()), u"A\u20AC\u00E9");
}

TEST_F(Credits, DefaultColorCarriesIntoTheNextRoll) {
    WriteCredits({"! defaultcolor #00ff00 defaultfont 1", "A", "! color #ff0000", "B", "C"});
    CCredits first;
    ASSERT_TRUE(first.LoadCredits(first.lines));
    ASSERT_EQ(first.lines.size(), 3u);
    EXPECT_EQ(first.lines[0].colour, kGreen);
    EXPECT_EQ(first.lines[1].colour, kRed);
    EXPECT_EQ(first.lines[2].colour, kGreen);
    EXPECT_EQ(first.lines[2].font, 1);

    WriteCredits({"D"});
    CCredits second;
    ASSERT_TRUE(second.LoadCredits(second.lines));
    EXPECT_EQ(second.lines[0].colour, kGreen);
    EXPECT_EQ(second.lines[0].font, 1);
}

TEST_F(Credits, SongsAreListedInFileOrderAndThirtyTwoAreKept) {
    WriteCredits({"! song=3 song 3 bogus song 7 song", "A"});
    CCredits credits;
    ASSERT_TRUE(credits.LoadCredits(credits.lines));
    ASSERT_EQ(credits.songs.Count(), 2);
    EXPECT_EQ(credits.songs.Current(), 3);
    EXPECT_EQ(credits.songs.Next(), 7);
    EXPECT_EQ(credits.songs.Next(), 3);

    std::vector<std::string> file;
    for (int i = 0; i < 40; ++i) file.push_back("! song " + std::to_string(i));
    file.push_back("A");
    WriteCredits(file);
    CCredits many;
    ASSERT_TRUE(many.LoadCredits(many.lines));
    EXPECT_EQ(many.songs.Count(), 32);
    for (int i = 1; i < 32; ++i) many.songs.Next();
    EXPECT_EQ(many.songs.Current(), 31);
    EXPECT_EQ(many.songs.Next(), 0);
}

// Song 8 plays when the roll starts; the roll stops it (its "aborted" report moves nothing), plays
// its first song, the next on each song end, the first again after the last, and stops at the end.
TEST_F(Credits, SongsFollowOneAnotherOnTheirEnds) {
    WriteCredits({"! song 3 song 7", "A"});
    ScheduledClock clock;
    ASSERT_TRUE(MusicManager::PlaySong(MusicManager::kStartSong, true, false));
    seq_.calls.clear();
    clock.At(1000, [&] { seq_.EndSong(); });
    clock.At(2000, [&] { seq_.EndSong(); });
    clock.At(3000, [] { headless::PushKeyDown(platform::VK_ESCAPE); });
    CCredits credits;
    EXPECT_TRUE(credits.Run());
    EXPECT_EQ(opened(), (std::vector<std::string>{"wayfarer.mid", "riverbend.mid", "wayfarer.mid"}));
    EXPECT_FALSE(seq_.playing());
    EXPECT_EQ(seq_.calls.front().kind, SequencerCall::Kind::Close); // song 8
    EXPECT_EQ(seq_.calls.back().kind, SequencerCall::Kind::Close);
}

TEST_F(Credits, WithoutSongsNoneStartsAndANotificationStartsNone) {
    WriteCredits({"A"});
    ScheduledClock clock;
    clock.At(500, [] { platform::PostMessage(platform::GetMainWindow(), platform::MM_MCINOTIFY,
                                             platform::MCI_NOTIFY_SUCCESSFUL, 1); });
    clock.At(1000, [] { headless::PushLButton(true, 10, 10); });
    CCredits credits;
    EXPECT_TRUE(credits.Run());
    EXPECT_TRUE(opened().empty());
}

// Nothing to show: false, and the picture and the playing song stay as they were.
TEST_F(Credits, NoFileOrNoTextLineLeavesScreenAndMusicAlone) {
    for (bool file : {false, true}) {
        SCOPED_TRACE(file);
        if (file)
            WriteCredits({"! song 3", "! color #ff0000"});
        else
            RemoveCredits();
        MusicManager::Stop();
        ASSERT_TRUE(MusicManager::PlaySong(file ? 1 : 2, true, true));
        seq_.calls.clear();
        std::fill_n(g_backBuffer, g_screenWidth * g_screenHeight, Color16{0x1234});
        headless::ClearFrames();
        CCredits credits;
        EXPECT_FALSE(credits.Run());
        EXPECT_TRUE(seq_.calls.empty());
        EXPECT_TRUE(seq_.playing());
        EXPECT_TRUE(headless::Frames().empty());
        EXPECT_EQ(std::count(g_backBuffer, g_backBuffer + g_screenWidth * g_screenHeight, Color16{0x1234}),
                  g_screenWidth * g_screenHeight);
    }
}

// A key or a click taken in a wait slice ends the roll at once: no further frame is presented.
TEST_F(Credits, AKeyOrClickDuringAWaitEndsTheRollBeforeTheNextFrame) {
    WriteCredits({"A", "B"});
    const struct {
        const char* what;
        std::function<void()> push;
    } cases[] = {
        {"key", [] { headless::PushKeyDown('A'); }},
        {"left press", [] { headless::PushLButton(true, 5, 5); }},
        {"right release", [] { headless::PushRButton(false, 5, 5); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ScopedFakeClock clock{5000};
        clock->advanceOnSleep(true);
        CCredits credits;
        ASSERT_TRUE(credits.LoadCredits(credits.lines));
        credits.lineCount = static_cast<int>(credits.lines.size());
        credits.DoFrame();
        const int flips = static_cast<int>(headless::Frames().size());
        const int offset = credits.offset;
        c.push();
        credits.DoFrame();
        EXPECT_TRUE(credits.done);
        EXPECT_EQ(platform::GetTickCount(), 5020u); // one slice of the 33 ms wait
        EXPECT_EQ(static_cast<int>(headless::Frames().size()), flips);
        EXPECT_EQ(credits.offset, offset);
    }
}

// Messages the roll does not take get their default handling: a mouse move does not end it.
TEST_F(Credits, OtherMessagesDoNotEndTheRoll) {
    WriteCredits({"A"});
    platform::ScopedFakeClock clock{5000};
    clock->advanceOnSleep(true);
    CCredits credits;
    ASSERT_TRUE(credits.LoadCredits(credits.lines));
    credits.lineCount = 1;
    platform::Msg msg;
    while (platform::PeekMessage(&msg, true)) {
    }
    headless::PushMouseMove(30, 30);
    headless::PushKeyUp('A');
    headless::PushChar(u'a');
    for (int i = 0; i < 4; ++i) credits.DoFrame();
    EXPECT_FALSE(credits.done);
    EXPECT_EQ(credits.offset, -26);
    EXPECT_FALSE(platform::PeekMessage(&msg, false));
}

// The first frame is the background alone (the line is still below the bottom); once risen, the
// line is red blocks of font 2, centred, over the background.
TEST_F(Credits, TheLineIsDrawnInItsColourAndFontCentred) {
    WriteCredits({"! color #ff0000 font 2", "ABCDE"});
    platform::ScopedFakeClock clock{5000};
    clock->advanceOnSleep(true);
    CCredits credits;
    ASSERT_TRUE(credits.LoadCredits(credits.lines));
    credits.lineCount = 1;
    headless::ClearFrames();
    credits.DoFrame();
    ASSERT_EQ(headless::Frames().size(), 1u);
    const auto background = [](int x, int y) { return GetGumpArtPixel(1280, x, y); };
    {
        const headless::Frame& f = headless::Frames().back();
        int differing = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) differing += f.at(x, y) != background(x, y);
        EXPECT_EQ(differing, 0);
    }
    while (credits.offset < 250) credits.DoFrame();
    ASSERT_FALSE(headless::Frames().empty());
    const headless::Frame& f = headless::Frames().back();
    const int top = 480 - credits.offset, width = credits.lines[0].width;
    EXPECT_EQ(width, widthIn(2, u"ABCDE"));
    const int left = (640 - width) / 2;
    // Five blocks of 3 x 10 at the font's advance; everything else in the line's box and around it
    // is the background.
    for (int y = top - 1; y <= top + kUnicodeLineHeight; ++y)
        for (int x = left - 2; x < left + width + 2; ++x) {
            const bool ink = y >= top + 3 && y <= top + 12 && x >= left && x < left + 5 * kAdvance[2] &&
                             (x - left) % kAdvance[2] < kAdvance[2] - 1;
            ASSERT_EQ(f.at(x, y), ink ? kRed : background(x, y)) << x << "," << y;
        }
}

// A line wider than the screen and one partly above the top are cut at the edges; an empty line
// takes its height.
TEST_F(Credits, LinesAreClippedAndAnEmptyLineTakesItsHeight) {
    WriteCredits({"! color #ff0000", std::string(2000, 'W'), "", "! color #ff0000", "AB"});
    platform::ScopedFakeClock clock{5000};
    clock->advanceOnSleep(true);
    CCredits credits;
    ASSERT_TRUE(credits.LoadCredits(credits.lines));
    credits.lineCount = static_cast<int>(credits.lines.size());
    while (credits.offset < 490) credits.DoFrame();
    ASSERT_FALSE(headless::Frames().empty());
    const headless::Frame& f = headless::Frames().back();
    const int top = 480 - credits.offset; // -10: the wide line is partly above the top
    const int wideLeft = (640 - credits.lines[0].width) / 2;
    for (int x = 0; x < 640; ++x) {
        const bool ink = (x - wideLeft) % kAdvance[0] < kAdvance[0] - 1;
        ASSERT_EQ(f.at(x, top + 12), ink ? kRed : GetGumpArtPixel(1280, x, top + 12)) << x;
    }
    const int abTop = top + 2 * kUnicodeLineHeight, abLeft = (640 - credits.lines[2].width) / 2;
    EXPECT_EQ(f.at(abLeft, abTop + 3), kRed);
    for (int x = 0; x < 640; ++x) EXPECT_EQ(f.at(x, top + kUnicodeLineHeight + 5), GetGumpArtPixel(1280, x, top + 23));
}

// Closing the window ends the process with code 1 through exit, so the exit list runs.
TEST_F(Credits, ClosingTheWindowEndsTheProcessWithCodeOne) {
    WriteCredits({"A"});
    EXPECT_EXIT(
        {
            ExitList::add("credits test", [] { std::fputs("exit list ran\n", stderr); });
            platform::ScopedFakeClock clock{5000};
            clock->advanceOnSleep(true);
            headless::PushClose();
            RunCredits(nullptr);
        },
        ::testing::ExitedWithCode(1), "exit list ran");
}

// The main menu's credits button rolls the install's credits with their songs; afterwards the
// roll's last picture is the menu's, and the menu draws whole again.
TEST_F(Credits, TheMainMenusCreditsButtonRunsTheRoll) {
    qxtest::WriteFile(folder_ + "credits.dat", qxfix::CreditsFileText());
    OpenMainMenu();
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, g_screenWidth, g_screenHeight}, false);
    ScheduledClock clock;
    clock.At(2000, [] { headless::PushKeyDown(platform::VK_ESCAPE); });
    headless::ClearFrames();
    MouseManager::OnLButtonDown(20, 415);
    MouseManager::OnLButtonUp(20, 415);
    EXPECT_GE(clock.now, 3000u - 33u);
    ASSERT_GE(headless::Frames().size(), 50u);
    EXPECT_EQ(headless::Frames().back().at(320, 300), GetGumpArtPixel(1280, 320, 300));
    EXPECT_EQ(opened(), (std::vector<std::string>{"overture.mid"}));
    EXPECT_FALSE(seq_.playing());
    EXPECT_EQ(g_backBuffer[5 * g_screenWidth + 5], GetGumpArtPixel(5500, 5, 5));

    CGumpManager::DrawAllGumps(ScreenRect{0, 0, g_screenWidth, g_screenHeight}, false);
    const struct {
        int x, y, art, artX, artY;
    } menu[] = {{600, 50, 5500, 600, 50}, {560, 10, 5513, 5, 6}, {20, 440, 5525, 6, 6}, {615, 450, 5540, 5, 5}};
    for (const auto& m : menu) EXPECT_EQ(g_backBuffer[m.y * g_screenWidth + m.x], GetGumpArtPixel(m.art, m.artX, m.artY));
}

} // namespace
