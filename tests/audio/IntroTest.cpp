// The intro sequence on the headless backend: which movies play, what stops them, the black fills,
// quit, music and cursor, where the frames land, the stream's failing steps and the refused surface.
#include "audio/MusicManager.h"
#include "audio/movie/Intro.h"
#include "audio/movie/ZfPlayer.h"
#include "core/CApp.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/LanguageManager.h"
#include "core/WinApp.h"
#include "fixtures/InstallWriter.h"
#include "fixtures/IntroMovies.h"
#include "gumps/MouseManager.h"
#include "gumps/MouseState.h"
#include "net/ClientSock.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/headless_media.h"
#include "platform/headless_sound.h"
#include "platform/media_stream.h"
#include "platform/paths.h"
#include "platform/sysinfo.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "render/Surfaces.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <tuple>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace hl = platform::headless;

constexpr int kClientW = 800, kClientH = 600;
// A pixel that is neither black nor a pure colour (red 4, green 17, blue 20), so a test can tell
// an untouched window from one filled black.
constexpr std::uint16_t kBackground = 0x1234;
// The Zf movie's 640 x 480 area, centred in the client area.
constexpr int kAreaX = (kClientW - 640) / 2, kAreaY = (kClientH - 480) / 2;

// One message that reached the window, with the intro's global switches as they stood at that
// moment.
struct Seen {
    std::uint32_t message;
    bool playing, cursor, music;
};
std::vector<Seen> g_seen;

// Takes its snapshot before the default handling. Messages that a movie takes from the queue for
// itself never get here, which is what the tests about stopping rely on.
platform::LRESULT recordingProc(platform::WindowHandle h, std::uint32_t m, platform::WPARAM w, platform::LPARAM l) {
    g_seen.push_back({m, g_introPlaying, mousestate::softwareCursor.load(), MusicManager::IsEnabled()});
    return platform::DefWindowProc(h, m, w, l);
}

// Binary mode keeps the movie bytes free of newline translation.
bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Pixels are RGB555, with red in bits 10-14, green in 5-9 and blue in 0-4, so each channel runs
// from 0 to 31.
int red(std::uint16_t p) { return (p >> 10) & 0x1F; }
int green(std::uint16_t p) { return (p >> 5) & 0x1F; }
int blue(std::uint16_t p) { return p & 0x1F; }
// The dominant channel of an RGB555 pixel: 0 red, 1 green, 2 blue.
int dominant(std::uint16_t p) {
    // Ties go to the earlier channel, so black counts as red. The result means something only for
    // a pixel known to be part of a picture.
    const int r = red(p), g = green(p), b = blue(p);
    return r >= g && r >= b ? 0 : (g >= b ? 1 : 2);
}

// Gives each test a fresh install folder, a CD folder and a visible window, with music and
// software cursor switched on so that a test can see whether the intro puts them back.
class Intro : public ::testing::Test {
protected:
    // The folders have to exist before FileManager starts, and installPath is copied from the path
    // it reports afterwards.
    void SetUp() override {
        cd_ = qxtest::MakeTempDir("cd");
        qxfix::InstallOptions options;
        options.cdFolder = cd_;
        options.gameData = qxfix::DefaultGameData();
        folder_ = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"), options).folder;
        // The movies for the CD cases are written below this folder, in music, just as they are
        // below the install folder.
        cdData_ = cd_ + "/client/";
        for (const std::string& f : {folder_, cdData_}) platform::MakeDirectories(f + "music");
        FileManager::startup();
        std::snprintf(CApp::installPath, sizeof CApp::installPath, "%s", FileManager::getHDPath());
        LanguageManager::startup();
        platform::RegisterWindowClass("IntroTest", &recordingProc, false);
        g_hMainWnd = platform::CreateMainWindow("IntroTest", "IntroTest", kClientW, kClientH, 0);
        ASSERT_NE(g_hMainWnd, 0u);
        platform::ShowWindow(g_hMainWnd, platform::SW_SHOW);
        MouseManager::EnableSoftwareCursor(true);
        MusicManager::Enable(true);
        Fill();
        // Creating and showing the window may already have sent messages to recordingProc, and the
        // tests count from zero.
        g_seen.clear();
    }
    // Takes things down in the reverse order of SetUp: the window, then the language data, then
    // the files.
    void TearDown() override {
        platform::DestroyWindow(g_hMainWnd);
        g_hMainWnd = 0;
        LanguageManager::shutdown();
        FileManager::shutdown();
    }

    // Paints the client area with the background and then forgets that present, so hl::Frames()
    // counts what the code under test shows and nothing else.
    static void Fill() {
        const std::vector<std::uint16_t> bg(static_cast<std::size_t>(kClientW * kClientH), kBackground);
        platform::BlitToWindow(0, 0, kClientW, kClientH, bg.data(), kClientW, 0, 0, platform::GetDisplayFormat());
        hl::ClearFrames();
    }
    // A silent Zf movie of 320 x 240 (shown at 640 x 480) with a new picture every framesPerPicture.
    // Two pictures at most a pair of frames keep the video ring within its size.
    void WriteZf(const std::string& folder, int frames, int framesPerPicture = 2) {
        qxfix::IntroZfSpec spec;
        spec.frames = frames;
        spec.framesPerPicture = framesPerPicture;
        spec.sound = false;
        ASSERT_TRUE(writeBytes(folder + "music/intro.wve", qxfix::IntroZfMovie(spec)));
    }
    void WriteMpeg(const std::string& folder, int frames, int width = 320, int height = 240) {
        ASSERT_TRUE(platform::EncodeMpegMovie(folder + "music/intro.mpg", qxfix::IntroMpegSpec(width, height, frames)));
    }
    // Probes the point (380, 160). Its row offset of 100 is even, and the doubled picture is drawn
    // on every other row only, starting with the first.
    static bool ZfShown(const hl::Frame& f) { return f.at(kAreaX + 300, kAreaY + 100) != kBackground; }
    // The point (40, 30) lies left of and above the Zf area, which starts at (80, 60). Black is
    // ruled out as well, since the fill made during a Zf movie blackens this point too.
    static bool MpegShown(const hl::Frame& f) { return f.at(40, 30) != kBackground && f.at(40, 30) != 0; }

    std::string folder_, cd_, cdData_;
};

// Runs PlayIntro once for each placement of the two files and tells from the turn counter and the
// final window image which movies played.
TEST_F(Intro, EachMovieIsFoundOnTheHardDiskOrUnderTheCdPath) {
    struct Case {
        const char* name;
        const char* zf;   // "hd", "cd" or ""
        const char* mpeg;
        bool minimized;
    };
    const Case cases[] = {
        {"both on the hard disk", "hd", "hd", false},
        {"Zf on the CD, MPEG on the hard disk", "cd", "hd", false},
        {"only the MPEG, on the CD", "", "cd", false},
        {"only the Zf", "hd", "", false},
        {"neither", "", "", false},
        {"minimized", "hd", "hd", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears both folders first, or a movie written for the previous case would still be
        // found.
        for (const std::string& f : {folder_, cdData_})
            for (const char* n : {"music/intro.wve", "music/intro.mpg"}) std::remove((f + n).c_str());
        const std::string where[] = {folder_, cdData_};
        // The comparison serves as the index: false picks the hard disk folder, true the one on
        // the CD.
        if (*c.zf) WriteZf(where[std::string(c.zf) == "cd"], 3);
        if (*c.mpeg) WriteMpeg(where[std::string(c.mpeg) == "cd"], 2);
        if (c.minimized) hl::PushMinimize();
        Fill();
        // A value no played movie leaves behind, so a counter of 3 afterwards proves that the
        // three Zf frames ran in this very round.
        IntroSettings().turnCounter = -1;
        PlayIntro();
        platform::Msg m;
        while (platform::PeekMessage(&m, true)) {}
        // Undoes the minimizing for the rounds to come. The loop at the end of the body lets the
        // window take the message.
        if (c.minimized) hl::PushSize(kClientW, kClientH);
        const hl::Frame last = hl::CurrentWindowImage();
        const bool zfPlayed = IntroSettings().turnCounter == 3;
        EXPECT_EQ(zfPlayed, *c.zf && !c.minimized);
        // The MPEG plays last, so its picture is what remains in the window.
        EXPECT_EQ(MpegShown(last), *c.mpeg && !c.minimized);
        // The Zf picture is looked for only when no MPEG followed it, because the MPEG draws over
        // part of the same area.
        if (!*c.mpeg && zfPlayed) {
            EXPECT_TRUE(ZfShown(last));
        }
        if ((!*c.zf && !*c.mpeg) || c.minimized) {
            EXPECT_EQ(hl::Frames().size(), 0u);
        }
        while (platform::PeekMessage(&m, true)) {}
    }
}

// The messages are queued before PlayIntro starts, so a movie meets them right after its first
// frame. The number of presents then shows whether it stopped or played on.
TEST_F(Intro, KeysClicksAndRestoreStopTheMoviesTheMiddleButtonOnlyTheMpeg) {
    // One message for each movie: the first ends the Zf movie, the second is left for the MPEG.
    auto twice = [](std::function<void()> push) {
        return [push] {
            push();
            push();
        };
    };
    struct Case {
        const char* name;
        bool zf, mpeg;
        std::function<void()> push;
        std::size_t presents; // frames shown: Zf frames, the black fill, MPEG frames
        int middleDispatched;
    };
    // An undisturbed run presents 10 + 1 + 20 = 31 times. A Zf movie stopped after its first frame
    // never reaches the black fill that comes before the second, so two stopped movies make 1 + 1.
    const Case cases[] = {
        {"nothing", true, true, [] {}, 10 + 1 + 20, 0},
        {"keys", true, true, twice([] { hl::PushKeyDown(platform::VK_SPACE); }), 1 + 1, 0},
        {"left clicks", true, true, twice([] { hl::PushLButton(true, 5, 5); }), 1 + 1, 0},
        {"right clicks", true, true, twice([] { hl::PushRButton(true, 5, 5); }), 1 + 1, 0},
        {"restores", true, true,
         twice([] { platform::PostMessage(g_hMainWnd, platform::WM_SYSCOMMAND, platform::SC_RESTORE, 0); }), 1 + 1, 0},
        {"a middle click in the Zf movie", true, false, [] { hl::PushMButton(true, 5, 5); }, 10 + 1, 1},
        {"a middle click in the MPEG movie", false, true, [] { hl::PushMButton(true, 5, 5); }, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* n : {"music/intro.wve", "music/intro.mpg"}) std::remove((folder_ + n).c_str());
        if (c.zf) WriteZf(folder_, 10);
        if (c.mpeg) WriteMpeg(folder_, 20);
        Fill();
        g_seen.clear();
        c.push();
        PlayIntro();
        EXPECT_EQ(hl::Frames().size(), c.presents);
        // Nothing that stopped a movie reached the window.
        int middle = 0, stopping = 0;
        // The comparisons add 0 or 1 to the counters. A middle click during the Zf movie is the
        // one click expected to arrive, since that movie passes it on.
        for (const Seen& s : g_seen) {
            middle += s.message == platform::WM_MBUTTONDOWN;
            stopping += s.message == platform::WM_KEYDOWN || s.message == platform::WM_LBUTTONDOWN ||
                        s.message == platform::WM_RBUTTONDOWN || s.message == platform::WM_SYSCOMMAND;
        }
        EXPECT_EQ(stopping, 0);
        EXPECT_EQ(middle, c.middleDispatched);
        platform::Msg m;
        // Looks without removing. An empty queue shows that each stopping message was used up, not
        // merely ignored.
        EXPECT_FALSE(platform::PeekMessage(&m, false)) << "a stopping message was left";
    }
}

// Two events blacken the window: a paint request, and the second call that shows a frame.
TEST_F(Intro, PaintAndTheSecondFrameFillTheSurfaceBlack) {
    WriteZf(folder_, 3);
    // Posted ahead of the movie, so it is handled between the first and the second frame.
    platform::PostMessage(g_hMainWnd, platform::WM_PAINT, 0, 0);
    PlayIntro();
    const auto& frames = hl::Frames();
    // Frame 1, the paint's fill, frame 2, the second call's fill, frame 3.
    ASSERT_EQ(frames.size(), 5u);
    // Indices 1 and 3 are the two fills, and not a single lit pixel is allowed in either.
    for (std::size_t i : {1u, 3u}) {
        int lit = 0;
        for (std::uint16_t p : frames[i].pixels) lit += p != 0;
        EXPECT_EQ(lit, 0) << i;
    }
    EXPECT_TRUE(ZfShown(frames[4]));
    EXPECT_EQ(frames[4].at(5, 5), 0) << "outside the movie the window stays black";
    // The paint is seen by the movie and still goes on to the window procedure, once.
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, platform::WM_PAINT);
}

// A load the test keeps to itself for as long as the object lives: the test's thread, and the threads
// it starts (the sound feeder), kept to two of its processors with a few spinning threads beside
// them, so the feeder runs late while the rest of the machine goes on as before.
class Load {
public:
    // The affinity is saved before it is narrowed, so the destructor can hand the thread back as
    // it was.
    Load() : saved_(platform::GetCurrentThreadAffinity()) {
        platform::SetCurrentThreadAffinity(firstTwo(saved_)); // the spinners start pinned the same
        for (int i = 0; i < kSpinners; ++i)
            threads_.emplace_back([this] {
                // An empty loop on purpose of load: it keeps a processor busy and ends only when
                // stop_ is set.
                while (!stop_.load()) {
                }
            });
    }
    // stop_ has to be set before the joins, or they would wait forever. A std::thread destroyed
    // while still joinable would end the program.
    ~Load() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
        platform::SetCurrentThreadAffinity(saved_);
    }
    // The spinning threads hold a pointer to this object, so it must not be copied.
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;

private:
    static constexpr int kSpinners = 4;
    // mask & (~mask + 1) isolates the lowest set bit. For mask 52 (110100) first is 4, rest is 48
    // and its lowest bit 16, so the result is 20. A mask with one bit comes back unchanged,
    // because rest is then 0.
    static std::uint64_t firstTwo(std::uint64_t mask) {
        const std::uint64_t first = mask & (~mask + 1);
        const std::uint64_t rest = mask & ~first;
        return first | (rest & (~rest + 1));
    }
    const std::uint64_t saved_;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// Plays the same movie twice, first undisturbed and then beside Load, and demands the same number
// of client clock ticks for both.
TEST_F(Intro, AScriptedRunsClockMovesAsMuchDuringTheMovieOnAnIdleAndOnALoadedMachine) {
    // The pictures wait for the sound feeder's rounds, and the end for its answer to stop: the
    // feeder takes its rounds at the times of the client's clock, however late its thread runs.
    qxfix::IntroZfSpec spec;
    // Unlike the movies of WriteZf this one keeps the fixture's default for sound.
    spec.frames = 16;
    spec.framesPerPicture = 2;
    ASSERT_TRUE(writeBytes(folder_ + "music/intro.wve", qxfix::IntroZfMovie(spec)));
    const std::string script = qxtest::MakeTempDir("intro-script") + "/script.txt";
    // The script's one entry is a close placed so late that the movie is expected to show all 16
    // frames first, which play confirms through the turn counter.
    qxtest::WriteFile(script, "600000 close\n");
    // Builds the platform anew for each run, so both start from the same state and differ only in
    // the load beside them.
    const auto play = [&] {
        // The window goes first because its handle belongs to the state that is about to be reset.
        platform::DestroyWindow(g_hMainWnd);
        platform::ResetPlatformState();
        platform::SetEnvironmentVariable("QX_HEADLESS_SCRIPT", script.c_str());
        // No sound device, as in a scripted client's run: the feeder keeps a cursor of its own.
        hl::SetSoundDeviceMissing(true);
        platform::RegisterWindowClass("IntroTest", &recordingProc, false);
        g_hMainWnd = platform::CreateMainWindow("IntroTest", "IntroTest", kClientW, kClientH, 0);
        platform::ShowWindow(g_hMainWnd, platform::SW_SHOW);
        platform::Msg m;
        while (platform::PeekMessage(&m, true)) {} // the script's clock starts
        IntroSettings().turnCounter = -1;
        const std::uint32_t before = platform::GetTickCount();
        PlayIntro();
        // EXPECT rather than ASSERT, as the fatal form needs a function that returns nothing and
        // this lambda returns the ticks.
        EXPECT_EQ(IntroSettings().turnCounter, spec.frames);
        // Unsigned subtraction gives the right span even if the tick count wraps around in
        // between.
        return platform::GetTickCount() - before;
    };
    const std::uint32_t idle = play();
    std::uint32_t loaded = 0;
    {
        // Load lives for this block only, so the spinners are joined and the affinity is restored
        // before the results are compared.
        Load load;
        loaded = play();
    }
    // Exact equality, with no tolerance: waiting on real time anywhere in the movie would show up
    // as a difference.
    EXPECT_EQ(loaded, idle);
    // Leaves the scripted platform and opens a plain window again, so that TearDown has a valid
    // handle to destroy.
    platform::DestroyWindow(g_hMainWnd);
    platform::ResetPlatformState();
    platform::RegisterWindowClass("IntroTest", &recordingProc, false);
    g_hMainWnd = platform::CreateMainWindow("IntroTest", "IntroTest", kClientW, kClientH, 0);
}

// The quit has to end the whole intro and still be there for the caller's message loop, with its
// exit code intact.
TEST_F(Intro, AQuitDuringEitherMovieEndsTheIntroAndIsPostedAgain) {
    for (const bool zf : {true, false}) {
        SCOPED_TRACE(zf ? "during the Zf movie" : "during the MPEG movie");
        // The first round leaves a Zf movie behind, and the second needs the MPEG to be the first
        // movie that meets the quit.
        std::remove((folder_ + "music/intro.wve").c_str());
        if (zf) WriteZf(folder_, 10);
        WriteMpeg(folder_, 20);
        Fill();
        // An unusual exit code, so the test can recognise its own quit message when it comes back.
        platform::PostQuitMessage(7);
        PlayIntro();
        // One frame of the movie that took the quit; the MPEG never starts after a Zf movie's quit.
        EXPECT_EQ(hl::Frames().size(), 1u);
        EXPECT_EQ(MpegShown(hl::CurrentWindowImage()), !zf);
        platform::Msg m;
        // Without the quit being posted again, the program would play on after the user had closed
        // it.
        ASSERT_TRUE(platform::PeekMessage(&m, true));
        EXPECT_EQ(m.message, platform::WM_QUIT);
        EXPECT_EQ(m.wParam, 7u);
        EXPECT_FALSE(g_introPlaying);
    }
}

// The switches are read at two moments: while the movies run, through the snapshots in g_seen, and
// after PlayIntro has returned.
TEST_F(Intro, MusicComesBackOnlyIfItWasOnAndTheCursorComesBack) {
    WriteZf(folder_, 2);
    WriteMpeg(folder_, 2);
    for (const bool music : {true, false}) {
        SCOPED_TRACE(music ? "music on" : "music off");
        MusicManager::Enable(music);
        g_seen.clear();
        // Neither a move nor the release of a button stops a movie, so both messages travel on to
        // the window and trigger a snapshot there.
        hl::PushMouseMove(3, 3);
        hl::PushLButton(false, 3, 3);
        PlayIntro();
        // Guards the loop below, which would pass without testing anything if no message had
        // arrived.
        ASSERT_FALSE(g_seen.empty());
        for (const Seen& s : g_seen) {
            EXPECT_TRUE(s.playing);
            EXPECT_FALSE(s.cursor);
            EXPECT_FALSE(s.music);
        }
        EXPECT_FALSE(g_introPlaying);
        EXPECT_TRUE(mousestate::softwareCursor.load());
        // Music that was off beforehand has to stay off, so switching it on unconditionally at the
        // end would fail the second round.
        EXPECT_EQ(MusicManager::IsEnabled(), music);
    }
}

// Counts pixels over the whole window on the turns just before and just after the subtitle
// appears.
TEST_F(Intro, TheZfMovieAndTheInstallsSubtitleLandInTheCentredArea) {
    // The install's "intro" section shows its first line from turn 10 on.
    WriteZf(folder_, 12, 4);
    PlayIntro();
    const auto& frames = hl::Frames();
    // The frames of turns 0 and 1, the second call's black fill, then turns 2 .. 11.
    ASSERT_EQ(frames.size(), 13u);
    // The fill sits between turns 1 and 2 and moves the later turns up by one: turn 1 is frame 1,
    // turn 10 is frame 11.
    auto shownAt = [&](int turn) -> const hl::Frame& { return frames[static_cast<std::size_t>(turn < 2 ? turn : turn + 1)]; };
    for (const int turn : {9, 10}) {
        SCOPED_TRACE(turn);
        const hl::Frame& f = shownAt(turn);
        // Every other row of the doubled picture inside the area; nothing outside it but black.
        int outside = 0, inside = 0, subtitle = 0;
        for (int y = 0; y < kClientH; ++y)
            for (int x = 0; x < kClientW; ++x) {
                const bool in = x >= kAreaX && x < kAreaX + 640 && y >= kAreaY && y < kAreaY + 480;
                const std::uint16_t p = f.at(x, y);
                // Half of the 480 rows are counted, so a fully lit picture gives 640 * 240 =
                // 153600. The rows in between are left out of the count.
                if (!in) outside += p != 0;
                else if ((y - kAreaY) % 2 == 0) inside += p != 0;
                // Full blue without red or green is what the test takes for subtitle text. It has
                // to stay within rows 460 to 499 of the window.
                if (p == 0x001F) {
                    ++subtitle;
                    EXPECT_GE(y, kAreaY + 400);
                    EXPECT_LT(y, kAreaY + 440);
                }
            }
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(inside, 640 * 240);
        EXPECT_EQ(subtitle > 0, turn == 10);
    }
    // The first frame, before the fill, over the window's old image; its colours follow the fixture.
    EXPECT_EQ(frames[0].at(5, 5), kBackground);
    // With four frames to a picture, turn 10 shows picture 10 / 4 = 2, whose leftmost colour is
    // expected at the area's corner.
    const std::uint32_t c = qxfix::IntroZfColour(2, 0, 320);
    const std::uint16_t p = shownAt(10).at(kAreaX, kAreaY);
    // The fixture's colour has 8 bits per channel and the pixel has 5, so the lowest three bits
    // are dropped: 255 becomes 31.
    EXPECT_EQ(red(p), static_cast<int>((c >> 16) & 0xFF) >> 3);
    EXPECT_EQ(blue(p), static_cast<int>(c & 0xFF) >> 3);
}

// The movie has a single frame, so no black fill follows and exactly one present is expected.
TEST_F(Intro, InFullScreenTheZfMovieIsCentredOnTheScreen) {
    WriteZf(folder_, 1);
    hl::SetFullScreenModes({{1024, 768}});
    // The login flag and the configured resolution are set before the surface is created, and the
    // frame width of 1024 below confirms that full screen was chosen.
    g_bLoggedIn = true;
    std::snprintf(cfg::FullScreenRes, sizeof cfg::FullScreenRes, "1024x768");
    ASSERT_TRUE(CreatePrimarySurface());
    hl::ClearFrames();
    PlayIntro();
    ASSERT_EQ(hl::Frames().size(), 1u);
    // The picture spans columns 192 to 831 and rows 144 to 623. Row 622 is the last one drawn, and
    // row 145 lies inside but is one of the rows left out.
    const hl::Frame& f = hl::Frames()[0];
    ASSERT_EQ(f.width, 1024);
    // The doubled picture at (1024 - 640) / 2, (768 - 480) / 2, every other row.
    for (const auto& [x, y, shown] : {std::tuple{192, 144, true}, {831, 622, true}, {191, 144, false}, {832, 144, false},
                                      {192, 143, false}, {192, 624, false}, {300, 145, false}})
        EXPECT_EQ(f.at(x, y) != 0, shown) << x << "," << y;
    // The surface and the login flag are global, so they are put back for the tests that follow.
    ReleasePrimarySurface();
    g_bLoggedIn = false;
}

struct Picture {
    int width, height;
    // A point of the window and the band (0 red, 1 green, 2 blue) it shows, or -1 for untouched.
    std::vector<std::tuple<int, int, int>> points;
};

// Plays the stream directly, without PlayIntro, so its result and its counters can be examined.
TEST_F(Intro, MpegFramesLandAtTheTopLeftAndALargePictureShowsItsCentre) {
    // The colour bands are thirds of the picture. At width 720 the window starts at column (720 -
    // 640) / 2 = 40, so x = 190 shows column 230, still red, and x = 210 shows column 250, already
    // green.
    const Picture cases[] = {
        {320, 240, {{5, 5, 0}, {160, 120, 1}, {315, 235, 2}, {325, 5, -1}, {5, 245, -1}}},
        // Columns 40 .. 679 of the picture at 0 .. 639; the rows as they are.
        {720, 400, {{0, 5, 0}, {190, 5, 0}, {210, 5, 1}, {430, 395, 1}, {450, 5, 2}, {639, 399, 2}, {641, 5, -1}, {5, 401, -1}}},
    };
    for (const Picture& c : cases) {
        SCOPED_TRACE(c.width);
        WriteMpeg(folder_, 3, c.width, c.height);
        Fill();
        auto primary = platform::PrimarySurface::Create();
        ASSERT_TRUE(primary);
        const platform::MovieDisplay display{platform::GetDisplayFormat()};
        std::unique_ptr<platform::MediaStream> stream;
        // A negative HRESULT means failure and other values mean success. ASSERT is needed because
        // stream is dereferenced next.
        ASSERT_GE(OpenMultiMediaStream(folder_ + "music/intro.mpg", display, &stream), 0);
        EXPECT_EQ(PlayMultiMediaStream(display, *primary, *stream), platform::S_OK);
        EXPECT_EQ(stream->FramesShown(), 3);
        EXPECT_GT(stream->AudioFramesDecoded(), 0u);
        const auto& frames = hl::Frames();
        ASSERT_EQ(frames.size(), 3u);
        for (const auto& [x, y, band] : c.points) {
            const std::uint16_t p = frames[0].at(x, y);
            // The window's old image has to survive beside and below the picture, so these points
            // are compared with the exact background value.
            if (band < 0) {
                EXPECT_EQ(p, kBackground) << x << "," << y;
            } else {
                EXPECT_EQ(dominant(p), band) << x << "," << y;
            }
        }
    }
}

// Makes one step of opening or starting the stream fail at a time. Whatever the step, the printed
// line must match and the intro must leave its switches as it found them.
TEST_F(Intro, EachFailingStreamStepPrintsItsLineAndTheCleanUpRuns) {
    WriteMpeg(folder_, 2);
    struct Case {
        hl::MediaStep step;
        const char* line;
    };
    const Case cases[] = {
        {hl::MediaStep::Create, "CoCreateInstance(CLSID_AMMultiMediaStream, NULL, CLSCTX_INPROC_SERVER, "
                                "IID_IAMMultiMediaStream, (void **)&pAMStream)  failed with HRESULT(0x80004005)\n"
                                "Could not create a CLSID_MultiMediaStream object\nCheck you have run regsvr32 amstream.dll\n"},
        {hl::MediaStep::Initialize, "pAMStream->Initialize(STREAMTYPE_READ, 0, NULL)  failed with HRESULT(0x80004005)\n"},
        {hl::MediaStep::AddVideo, "pAMStream->AddMediaStream(pDD, &MSPID_PrimaryVideo, 0, NULL)  failed with HRESULT(0x80004005)\n"},
        {hl::MediaStep::AddAudio, "pAMStream->AddMediaStream(NULL, &MSPID_PrimaryAudio, AMMSF_ADDDEFAULTRENDERER, NULL)  "
                                  "failed with HRESULT(0x80004005)\n"},
        {hl::MediaStep::OpenFile, "pAMStream->OpenFile(wPath, 0)  failed with HRESULT(0x80004005)\n"},
        {hl::MediaStep::GetVideoStream, "pMMStream->GetMediaStream(MSPID_PrimaryVideo, &pPrimaryVidStream)  failed with "
                                        "HRESULT(0x80004005)\n"},
        {hl::MediaStep::QueryDrawStream, "pPrimaryVidStream->QueryInterface(IID_IDirectDrawMediaStream, (void **)&pDDStream)  "
                                         "failed with HRESULT(0x80004005)\n"},
        {hl::MediaStep::CreateSample, "pDDStream->CreateSample(NULL, NULL, 0, &pSample)  failed with HRESULT(0x80004005)\n"},
        {hl::MediaStep::GetSurface, "pSample->GetSurface(&pSurface, &rect)  failed with HRESULT(0x80004005)\n"},
        {hl::MediaStep::Run, "pMMStream->SetState(STREAMSTATE_RUN)  failed with HRESULT(0x80004005)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Fill();
        // E_FAIL is 0x80004005, the code that the expected lines spell out.
        hl::FailMediaStep(c.step, platform::E_FAIL);
        testing::internal::CaptureStdout();
        PlayIntro();
        // Searches the whole captured output, so other lines printed around the expected one do no
        // harm.
        EXPECT_NE(testing::internal::GetCapturedStdout().find(c.line), std::string::npos);
        // No Zf movie is installed here, so a single present would mean that the MPEG had shown a
        // picture despite the failed step.
        EXPECT_EQ(hl::Frames().size(), 0u);
        EXPECT_FALSE(g_introPlaying);
        EXPECT_TRUE(mousestate::softwareCursor.load());
        EXPECT_TRUE(MusicManager::IsEnabled());
    }
}

// Uses real files instead of injected failures: two that cannot be opened as a movie, and one that
// is cut short.
TEST_F(Intro, AFileTheLibraryCannotReadPrintsTheOpenLineAndIsSkipped) {
    const std::vector<std::vector<std::uint8_t>> files = {
        std::vector<std::uint8_t>(3000, 0x47), // not a movie
        {},                                    // empty
    };
    for (const auto& bytes : files) {
        ASSERT_TRUE(writeBytes(folder_ + "music/intro.mpg", bytes));
        testing::internal::CaptureStdout();
        PlayIntro();
        const std::string out = testing::internal::GetCapturedStdout();
        // Compares the code only up to its first digit. A leading 8 marks a failure, and which
        // failure it is may differ between the two files.
        EXPECT_NE(out.find("pAMStream->OpenFile(wPath, 0)  failed with HRESULT(0x8"), std::string::npos) << out;
        EXPECT_FALSE(g_introPlaying);
        EXPECT_TRUE(mousestate::softwareCursor.load());
    }
    // A movie cut off in its middle plays what it holds, and ends.
    WriteMpeg(folder_, 10);
    // The stream buffer iterators copy raw bytes, whereas formatted reading would skip those that
    // look like white space.
    std::ifstream in(folder_ + "music/intro.mpg", std::ios::binary);
    std::vector<std::uint8_t> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    whole.resize(whole.size() / 2);
    ASSERT_TRUE(writeBytes(folder_ + "music/intro.mpg", whole));
    Fill();
    PlayIntro();
    // How many frames survive the cut depends on the encoding, so the test asks for at least one
    // and for no more than the 10 encoded.
    EXPECT_GT(hl::Frames().size(), 0u);
    EXPECT_LE(hl::Frames().size(), 10u);
}

// Both movies are installed, so the refused surface is what keeps them from playing.
TEST_F(Intro, ARefusedPrimarySurfaceShowsTheNoteAndChangesNothing) {
    WriteZf(folder_, 2);
    WriteMpeg(folder_, 2);
    // Both switches start off, the opposite of SetUp. A clean-up that turned them on without
    // having saved them would be noticed.
    MouseManager::EnableSoftwareCursor(false);
    MusicManager::Enable(false);
    hl::RefusePrimarySurface(true);
    PlayIntro();
    // ASSERT, because the lines below read the first box. Exactly one note is expected, although
    // two movies were due.
    ASSERT_EQ(hl::MessageBoxes().size(), 1u);
    EXPECT_EQ(hl::MessageBoxes()[0].text, "Failed to create primary surface.");
    EXPECT_EQ(hl::MessageBoxes()[0].caption, "Note!");
    EXPECT_EQ(hl::MessageBoxes()[0].flags, platform::MB_OK);
    EXPECT_EQ(hl::Frames().size(), 0u);
    EXPECT_FALSE(mousestate::softwareCursor.load());
    EXPECT_FALSE(MusicManager::IsEnabled());
    EXPECT_FALSE(g_introPlaying);
}

} // namespace
