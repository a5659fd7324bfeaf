// The music module on the fake sequencer and a fake clock: song requests, fades, the automatic
// choice, the sequence after notifications, the song paths and the refusals.
#include "audio/MusicManager.h"
#include "core/CApp.h"
#include "core/CDHDCache.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/QXReport.h"
#include "core/WinApp.h"
#include "fixtures/InstallWriter.h"
#include "fixtures/MidiWriter.h"
#include "platform/clock.h"
#include "platform/headless_sequencer.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "support/TestEnvironment.h"
#include "world/Mobiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using platform::headless::FakeSequencer;
using platform::headless::SequencerCall;
using Kind = SequencerCall::Kind;

constexpr int kStart = MusicManager::kStartSong;
// The fixture's songs: 3 and 5 only on the CD, 7 in both places, 4 spelt in other letter case,
// 6 not a MIDI file, 9 nowhere.
constexpr int kCdOnly = 3, kBoth = 7, kOtherCase = 4, kInvalid = 6, kNowhere = 9;

// The third field puts a file in the CD folder. War songs 38 to 40 all exist, so whichever one the
// automatic choice picks can open; song 9 is left out, and the path and failure tests depend on
// that.
std::vector<qxfix::SongFile> musicSongs() {
    std::vector<qxfix::SongFile> songs;
    for (int song : {0, 1, 2, 8, 38, 39, 40}) songs.push_back({qxfix::SongFileName(song), qxfix::SongMidi(song)});
    songs.push_back({qxfix::SongFileName(kCdOnly), qxfix::SongMidi(kCdOnly), true});
    songs.push_back({qxfix::SongFileName(5), qxfix::SongMidi(5), true});
    songs.push_back({qxfix::SongFileName(kBoth), qxfix::SongMidi(kBoth)});
    songs.push_back({qxfix::SongFileName(kBoth), qxfix::SongMidi(kBoth), true});
    songs.push_back({"Orchard.MID", qxfix::SongMidi(kOtherCase)});
    const std::string text = "not a song";
    songs.push_back({qxfix::SongFileName(kInvalid), qxfix::Bytes(text.begin(), text.end())});
    return songs;
}

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so a bare name comes back
// whole.
std::string baseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Both 16-bit halves, left and right, get the same level: 100 becomes 0x6400 in each, so
// 0x64006400. The casts come before the shift because 255 * 256 shifted by 16 does not fit a
// signed int.
std::uint32_t level(int v) { return static_cast<std::uint32_t>(v) * 256 | (static_cast<std::uint32_t>(v) * 256) << 16; }

// Each test judges the module by the calls seq_ recorded, by the song now playing and by
// CurrentState(). The test is what drives it: clock_ moves time, updates() moves fades and the
// automatic choice, and deliverNotifications() hands over the notices. The module's state outlives
// a test, so SetUp, and the tests that loop over cases, call CMusicManager() to start afresh.
class Music : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = qxtest::MakeTempDir("music");
        qxfix::InstallOptions options;
        options.frontEndArt = false;
        options.cdFolder = root_ + "/cd/";
        options.songs = musicSongs();
        install_ = qxfix::WriteInstallFolder(root_ + "/install", options).folder;
        FileManager::startup();
        std::snprintf(CApp::installPath, sizeof CApp::installPath, "%s", FileManager::getHDPath());
        // The fake is in place before CMusicManager() runs, because that call notes the
        // sequencer's output level, the one Shutdown later puts back.
        platform::SetSequencer(&seq_);
        cfg::Music = true;
        cfg::MusicVol = 255;
        shutdownSequenceStarted = false;
        g_hMainWnd = 1; // the notifications' window; the queue takes any
        MusicManager::CMusicManager();
    }
    void TearDown() override {
        // seq_ goes away with the fixture, so the pointer to it is dropped first.
        platform::SetSequencer(nullptr);
        g_hMainWnd = 0;
        delete pPlayerObject;
        pPlayerObject = nullptr;
    }

    const MusicManager::State& state() const { return MusicManager::CurrentState(); }

    // The names of the songs opened, in order.
    std::vector<std::string> opened() const {
        std::vector<std::string> out;
        for (const SequencerCall& c : seq_.calls)
            if (c.kind == Kind::Open && c.device) out.push_back(baseName(c.path));
        return out;
    }
    std::vector<std::uint32_t> levels() const {
        std::vector<std::uint32_t> out;
        for (const SequencerCall& c : seq_.calls)
            if (c.kind == Kind::SetVolume) out.push_back(c.volume);
        return out;
    }
    int count(Kind kind) const {
        int n = 0;
        for (const SequencerCall& c : seq_.calls) n += c.kind == kind;
        return n;
    }
    std::string playing() const { return seq_.playing() ? baseName(seq_.openPath()) : std::string(); }

    // Song 8 playing, started at the clock's present time, with the call record cleared.
    void startSong() {
        ASSERT_TRUE(MusicManager::PlaySong(kStart, true, false));
        ASSERT_EQ(playing(), "quendaro.mid");
        seq_.calls.clear();
    }
    void updates(int n) {
        for (int i = 0; i < n; ++i) MusicManager::Update();
    }
    // Hands every queued notification to the module, as the window procedure does; their kinds.
    std::vector<platform::WPARAM> deliverNotifications() {
        std::vector<platform::WPARAM> kinds;
        platform::Msg msg;
        // NextSong takes no argument, so it is called for an aborted notice just as for a
        // successful one; the kinds go back to the test to show which came. A notice posted while
        // NextSong runs is picked up by the same loop.
        while (platform::PeekMessage(&msg, true, platform::MM_MCINOTIFY, platform::MM_MCINOTIFY)) {
            kinds.push_back(msg.wParam);
            MusicManager::NextSong();
        }
        return kinds;
    }
    static void drainNotifications() {
        platform::Msg msg;
        // The notices are removed without calling NextSong, so one left by a finished case cannot
        // pass for the end of the next case's song.
        while (platform::PeekMessage(&msg, true, platform::MM_MCINOTIFY, platform::MM_MCINOTIFY)) {
        }
    }
    void makePlayer(bool war) {
        if (!pPlayerObject) pPlayerObject = new CPlayerMobile(0x1234, 400);
        pPlayerObject->warMode = war ? 1 : 0;
    }

    platform::ScopedFakeClock clock_{50000};
    // SetSequencer is given this object's address. Tests renew it by assignment, which clears the
    // record and the failure switches while the address stays valid.
    FakeSequencer seq_;
    std::string root_, install_;
};

TEST(MusicTable, FixtureNamesAreTheTableNames) {
    for (int song : {0, 1, 2, 3, 4, 5, 6, 7, 8, 38, 39, 40, 42, 43, 44})
        EXPECT_EQ(qxfix::SongFileName(song), MusicManager::SongName(song)) << song;
    EXPECT_EQ(MusicManager::SongName(49), nullptr);
    EXPECT_EQ(MusicManager::SongName(-1), nullptr);
}

// A request for song 1 some time after song 8 started: within 10 s only a forced one is taken, and
// a taken one fades the playing song out; a song that ended is replaced at once.
TEST_F(Music, TheTenSecondRule) {
    struct Case {
        const char* name;
        // Milliseconds since song 8 started. 9999 and 10000 sit on either side of the limit: at
        // exactly 10000 the request is already taken.
        std::uint32_t after;
        bool force, ended;
        bool taken, fades;
    };
    const Case cases[] = {
        {"within 10 s", 9999, false, false, false, false},
        {"within 10 s, forced", 2000, true, false, true, true},
        {"after 10 s", 10000, false, false, true, true},
        {"ended within 10 s", 2000, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seq_ = FakeSequencer{};
        // The module is reset along with the fake, or it would enter this case with the last one's
        // song and start time.
        MusicManager::CMusicManager();
        startSong();
        clock_->advance(c.after);
        if (c.ended) seq_.EndSong();
        // The answer is true even when the request is passed over, so the outcome has to be read
        // from the state.
        EXPECT_TRUE(MusicManager::PlaySong(1, true, c.force));
        EXPECT_EQ(state().currentSong, c.taken ? 1 : kStart);
        EXPECT_EQ(state().fading, c.fades);
        EXPECT_EQ(state().pending, c.fades ? "harbour.mid" : "");
        EXPECT_EQ(playing(), c.taken && !c.fades ? "harbour.mid" : "quendaro.mid");
        MusicManager::Stop();
        drainNotifications();
    }
}

TEST_F(Music, MusicOffTheCurrentSongAndBadNumbersChangeNothing) {
    startSong();
    // Twenty seconds and force keep the ten-second rule out of this: song 8 is passed over because
    // it is already playing. That still answers true, while numbers outside the table answer
    // false.
    clock_->advance(20000);
    EXPECT_TRUE(MusicManager::PlaySong(kStart, true, true));
    EXPECT_FALSE(MusicManager::PlaySong(49, true, true));
    EXPECT_FALSE(MusicManager::PlaySong(-1, true, true));
    EXPECT_TRUE(seq_.calls.empty());
    MusicManager::Enable(false);
    EXPECT_EQ(count(Kind::Close), 1);
    EXPECT_TRUE(MusicManager::PlaySong(1, true, true));
    EXPECT_EQ(state().currentSong, kStart);
    EXPECT_TRUE(opened().empty());
    MusicManager::Enable(true);
    EXPECT_TRUE(opened().empty()); // switching on starts nothing by itself
}

// A request for the song already playing is passed over, but after Stop the same request must
// start it again, so the last song's number alone cannot decide. The clock moves on to keep the
// ten-second rule out.
TEST_F(Music, TheCurrentSongPlaysAgainAfterAStop) {
    startSong();
    MusicManager::Stop();
    clock_->advance(20000);
    EXPECT_TRUE(MusicManager::PlaySong(kStart, true, false));
    EXPECT_EQ(playing(), "quendaro.mid");
}

// Each update takes 10 off the level. From 255 the 25th leaves 5; the 26th would go below zero, so
// it ends the fade instead.
TEST_F(Music, AFadeTakesTwentySixUpdatesAndThePendingSongStartsAtFullGain) {
    startSong();
    clock_->advance(10000);
    ASSERT_TRUE(MusicManager::PlaySong(1, true, false));
    EXPECT_EQ(state().currentSong, 1); // current while the old song fades
    updates(25);
    std::vector<std::uint32_t> expected;
    for (int k = 1; k <= 25; ++k) expected.push_back(level(255 - 10 * k));
    EXPECT_EQ(levels(), expected);
    EXPECT_EQ(playing(), "quendaro.mid");
    seq_.calls.clear();
    updates(1);
    // The last step does everything in one update, in this order: level back to 255, old song
    // closed, new one opened and played. The new song gets no volume call of its own, so without
    // the first call the output would stay at level 5.
    ASSERT_EQ(seq_.calls.size(), 4u);
    EXPECT_EQ(seq_.calls[0].kind, Kind::SetVolume);
    EXPECT_EQ(seq_.calls[0].volume, level(255));
    EXPECT_EQ(seq_.calls[1].kind, Kind::Close);
    EXPECT_EQ(seq_.calls[2].kind, Kind::Open);
    EXPECT_EQ(seq_.calls[3].kind, Kind::Play);
    EXPECT_EQ(playing(), "harbour.mid");
    EXPECT_FALSE(state().fading);
    EXPECT_EQ(state().fadeAmount, 0);
    EXPECT_EQ(state().pending, "");
}

// The first step would take 0 down to -10, so the fade is over at once and song 1 opens in the
// same update. The one recorded level is the restored volume, 0.
TEST_F(Music, WithMusicVolumeZeroAFadeEndsAtItsFirstStep) {
    cfg::MusicVol = 0;
    MusicManager::CMusicManager();
    startSong();
    clock_->advance(10000);
    ASSERT_TRUE(MusicManager::PlaySong(1, true, false));
    updates(1);
    EXPECT_EQ(opened(), std::vector<std::string>{"harbour.mid"});
    EXPECT_EQ(levels(), std::vector<std::uint32_t>{level(0)});
}

// Entering war mode brings a war song in within one choice period (and its fade); leaving it
// brings an ordinary song back, both forced though the songs started less than 10 s before.
TEST_F(Music, WarModeChoosesWarSongsAndLeavingItOrdinaryOnes) {
    startSong();
    makePlayer(true);
    updates(MusicManager::kChoicePeriod);
    // Which war song comes is left open: the test checks the range, then that the file opened
    // belongs to the number in currentSong.
    const int war = state().currentSong;
    EXPECT_GE(war, MusicManager::kFirstWar);
    EXPECT_LE(war, MusicManager::kLastWar);
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_EQ(opened()[0], MusicManager::SongName(war));
    seq_.calls.clear();
    pPlayerObject->warMode = 0;
    updates(MusicManager::kChoicePeriod);
    EXPECT_GE(state().currentSong, 0);
    EXPECT_LE(state().currentSong, MusicManager::kLastOrdinary);
    EXPECT_EQ(count(Kind::Close), 1); // the war song faded out
}

TEST_F(Music, ASongThatEndsIsFollowedByTheNextOfTheSequence) {
    startSong();
    seq_.EndSong();
    EXPECT_EQ(deliverNotifications(), std::vector<platform::WPARAM>{platform::MCI_NOTIFY_SUCCESSFUL});
    // The counter does not follow the requested song. It stands at 0 after the reset, so song 0
    // comes after song 8, then song 1, and the counter is left at 2. Each of the two ended songs
    // is closed, hence two Close calls.
    EXPECT_EQ(playing(), "meadow.mid");
    seq_.EndSong();
    deliverNotifications();
    EXPECT_EQ(playing(), "harbour.mid");
    EXPECT_EQ(state().sequence, 2);
    EXPECT_EQ(count(Kind::Close), 2);
}

TEST_F(Music, AnAbortedNoticeAfterAFadeLeavesTheNewSongPlaying) {
    startSong();
    clock_->advance(10000);
    ASSERT_TRUE(MusicManager::PlaySong(1, true, false));
    updates(26);
    // Closing song 8 at the end of the fade posts this notice, which is delivered when song 1 is
    // already playing. NextSong is called for it all the same and must leave song 1 alone; the one
    // Close is the fade's.
    EXPECT_EQ(deliverNotifications(), std::vector<platform::WPARAM>{platform::MCI_NOTIFY_ABORTED});
    EXPECT_EQ(playing(), "harbour.mid");
    EXPECT_EQ(count(Kind::Close), 1);
}

// The counter steps on every successful request (music off answers success) and restarts the
// range of the mode it is in.
TEST_F(Music, TheSequenceCounterWrapsByRange) {
    enum class Mode { None, Peace, War };
    struct Case {
        const char* name;
        int stepsWithoutPlayer;
        Mode then;
        int steps;
        int expected;
    };
    // Four war steps from 0 give 38, 39, 40, 38. Nine peace steps from 0 run up to 8 and back to
    // 0. Without a player the range is the whole table, 0 to 48.
    const Case cases[] = {
        {"no player: 48 then 0", 48, Mode::None, 1, 0},
        {"peace: 8 then 0", 0, Mode::Peace, 9, 0},
        {"war: from an ordinary count to 38", 3, Mode::War, 1, 38},
        {"war: 40 then 38", 0, Mode::War, 4, 38},
        {"peace after 40 instead of climbing to 49", 40, Mode::Peace, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MusicManager::CMusicManager();
        // With music off a request succeeds without a file, so the counter can pass numbers such
        // as 9 that the install lacks.
        MusicManager::Enable(false);
        delete pPlayerObject;
        pPlayerObject = nullptr;
        for (int i = 0; i < c.stepsWithoutPlayer; ++i) MusicManager::NextSong();
        if (c.then != Mode::None) makePlayer(c.then == Mode::War);
        for (int i = 0; i < c.steps; ++i) MusicManager::NextSong();
        EXPECT_EQ(state().sequence, c.expected);
    }
}

// Wrapped only when it equals the end of its range, a counter already past that end (45 when a
// player in peace appears) would climb on and never come back; it wraps wherever it falls outside.
TEST_F(Music, TheSequenceNeverSticksAtTheEndOfTheTable) {
    MusicManager::Enable(false);
    for (int i = 0; i < 45; ++i) MusicManager::NextSong();
    MusicManager::Enable(true);
    makePlayer(false);
    MusicManager::NextSong(); // song 45 is in no folder: the counter stays
    EXPECT_EQ(state().sequence, 45);
    MusicManager::Enable(false);
    MusicManager::NextSong();
    EXPECT_EQ(state().sequence, 0);
}

TEST_F(Music, SongPathsLookInTheInstallFolderThenOnTheCd) {
    const std::string cd = FileManager::getCDPath();
    // A path carries the spelling found on disk: the table's name for song 4 differs from
    // Orchard.MID in letter case and still finds it. With a file in both places the install folder
    // wins.
    struct Case {
        int song;
        std::string expected;
    } cases[] = {
        {0, install_ + "music/meadow.mid"},
        {kCdOnly, cd + "music/wayfarer.mid"},
        {kBoth, install_ + "music/riverbend.mid"},
        {kOtherCase, install_ + "music/Orchard.MID"},
        {kNowhere, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(MusicManager::MakeSongPath(MusicManager::SongName(c.song)), c.expected) << c.song;
    EXPECT_EQ(MusicManager::MakeSongPath(""), "");
}

TEST_F(Music, SongsThatCannotPlayAnswerFailureAndNothingPlays) {
    struct Case {
        const char* name;
        int song;
        bool noSequencer, failPort, failPlay;
    } cases[] = {
        {"in neither place", kNowhere, false, false, false},
        {"not a MIDI file", kInvalid, false, false, false},
        {"no sequencer", 1, true, false, false},
        {"no output port", 1, false, true, false},
        {"play fails", 1, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seq_ = FakeSequencer{};
        seq_.noSequencer = c.noSequencer;
        seq_.failPort = c.failPort;
        seq_.failPlay = c.failPlay;
        MusicManager::CMusicManager();
        EXPECT_FALSE(MusicManager::PlaySong(c.song, true, false));
        EXPECT_FALSE(seq_.playing());
        // Play can fail after the device was opened, so the device must be closed again on the
        // sequencer's side and forgotten on the module's. currentSong keeps its reset value 0,
        // which no case asks for, so it cannot be mistaken for the refused number.
        EXPECT_EQ(seq_.openDevice(), 0u);
        EXPECT_EQ(state().device, 0u);
        EXPECT_EQ(state().currentSong, 0);
    }
    // Found on the CD only.
    seq_ = FakeSequencer{};
    MusicManager::CMusicManager();
    EXPECT_TRUE(MusicManager::PlaySong(kCdOnly, true, false));
    EXPECT_EQ(playing(), "wayfarer.mid");
}

TEST_F(Music, AMissingSynthesiserIsLoggedOnce) {
    QXReport::start();
    seq_.noSequencer = true;
    EXPECT_FALSE(MusicManager::PlaySong(1, true, false));
    EXPECT_FALSE(MusicManager::PlaySong(2, true, false));
    const std::string log = qxtest::ReadFile(QXReport::reportFilePath());
    const std::string line = "MusicManager::OpenAndPlay: no MIDI synthesiser";
    const auto first = log.find(line);
    // Stopping here matters: with first at npos, first + 1 below would wrap to 0.
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find(line, first + 1), std::string::npos);
}

// Music is on and the request is forced, so the shutdown flag is what refuses it. The empty record
// shows that the sequencer was not touched.
TEST_F(Music, RequestsAfterShutdownBeganAreRefused) {
    shutdownSequenceStarted = true;
    EXPECT_FALSE(MusicManager::PlaySong(1, true, true));
    EXPECT_EQ(QXReport::lastLine(), "MusicManager::PlaySong: 'shutdownSequenceStarted'. program would probably crash "
                                    "if we did not 'return FALSE'!\n");
    EXPECT_TRUE(seq_.calls.empty());
}

TEST_F(Music, ShutdownClosesTheSongAndPutsTheMidiVolumeBack) {
    // The level is set before a second CMusicManager(), which then notes it as the one to put
    // back. The song plays at 0x64006400, so the two values cannot be confused.
    seq_.SetOutputVolume(platform::MIDI_MAPPER, 0x40004000);
    MusicManager::CMusicManager();
    cfg::MusicVol = 100;
    startSong();
    EXPECT_EQ(seq_.volume(), level(100));
    MusicManager::Shutdown();
    EXPECT_EQ(count(Kind::Close), 1);
    EXPECT_EQ(seq_.volume(), 0x40004000u);
}

TEST_F(Music, WithoutVolumeControlTheVolumeIsNeverSet) {
    seq_.support = 0;
    MusicManager::CMusicManager();
    startSong();
    MusicManager::SetVolume(10);
    MusicManager::Shutdown();
    EXPECT_TRUE(levels().empty());
}

// The command has to pass through the window procedure, so a main window is created in place of
// the 1 from SetUp. The mark is set by hand to agree with music being on, which gives the first
// command a mark to take off.
TEST_F(Music, TheMusicCommandTogglesMusicAndItsMark) {
    ASSERT_TRUE(CWinApp::CreateMainWindow(0, 0, "", 1));
    startSong();
    platform::CheckMenuItem(g_hMainWnd, IDM_TOGGLE_MUSIC, true);
    platform::SendMessage(g_hMainWnd, platform::WM_COMMAND, IDM_TOGGLE_MUSIC, 0);
    EXPECT_FALSE(MusicManager::IsEnabled());
    EXPECT_FALSE(platform::IsMenuItemChecked(g_hMainWnd, IDM_TOGGLE_MUSIC));
    EXPECT_FALSE(seq_.playing());
    platform::SendMessage(g_hMainWnd, platform::WM_COMMAND, IDM_TOGGLE_MUSIC, 0);
    EXPECT_TRUE(MusicManager::IsEnabled());
    EXPECT_TRUE(platform::IsMenuItemChecked(g_hMainWnd, IDM_TOGGLE_MUSIC));
}

} // namespace
