// The Zf player: tiny movies decoded into caller buffers, with and without sound, on the headless
// mixer; pacing, lag, the callback, broken movies and the own thread. Every test has a watchdog.
#include "LanguageSection.h"
#include "audio/movie/ZfPlayer.h"
#include "core/FileManager.h"
#include "core/LanguageManager.h"
#include "core/QXReport.h"
#include "fixtures/InstallWriter.h"
#include "fixtures/LanguageWriter.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/headless_sound.h"
#include "platform/window.h"
#include "render/DrawItem.h"
#include "fixtures/ZfBlockWriter.h"
#include "fixtures/ZfMovieWriter.h"
#include "platform/clock.h"
#include "platform/sleep_gate.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using qxfix::Bytes;
using qxfix::ZfMovieWriter;

namespace {

// Side of the square movies that Player plays. Its buffers hold kSide x kSide pixels of 16 bits,
// 16 * 16 * 2 = 512 bytes, so a larger movie needs other buffers or a window.
constexpr int kSide = 16;

// Ends the process when a test hangs: only a hang lasts this long, also under the sanitizers on a
// loaded machine.
class Watchdog {
public:
    // The thread waits for done_ and not just for a signal, so a test that ends before the wait
    // begins, or a spurious wakeup, is handled too. wait_for answers false only when the time is
    // up and done_ is still unset.
    explicit Watchdog(int ms = 120000)
        : thread_([this, ms] {
              std::unique_lock lock(m_);
              if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_; })) {
                  std::fputs("watchdog: the movie did not end\n", stderr);
                  // _Exit runs no destructors and joins no threads, which a hung player could
                  // block forever. The tests after the hung one do not run.
                  std::_Exit(1);
              }
          }) {}
    ~Watchdog() {
        {
            // done_ changes under the lock, so the change cannot fall between the thread's check
            // and its wait and be missed.
            std::lock_guard lock(m_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    // Declared last on purpose: members are built in this order, and the thread uses the mutex,
    // the condition and the flag as soon as it starts.
    std::thread thread_;
};

// A key frame filled with one palette index. The palette has 16 entries of three bytes, so colour
// must stay below 16; entry 3, for example, is 48, 207, 15.
Bytes Key(std::uint8_t colour, int width = kSide, int height = kSide) {
    Bytes palette;
    for (int i = 0; i < 16; ++i)
        for (int c : {i * 16, 255 - i * 16, i * 5}) palette.push_back(static_cast<std::uint8_t>(c));
    return qxfix::ZfKeyFramePayload(width, height, palette,
                                    qxfix::ZfCompressLiterals(Bytes(static_cast<std::size_t>(width * height), colour)));
}
// A frame that moves nothing. The tests still expect it to write pixels, so it counts as decoded
// even after the callback has overwritten the buffer.
Bytes Vector() {
    Bytes body(4, 0); // one zero vector
    body.push_back(0);
    body.push_back(0);
    return qxfix::ZfVectorFramePayload(1, 0, 0, 1, body);
}
// Frame type 3 for kSide x kSide. Together with Motion, type 4, it is what the lag test expects to
// be dropped.
Bytes Intra() {
    return qxfix::ZfTransformFramePayload(kSide, kSide, 50, 0, qxfix::ZfFlatMacroblockType3(3, {40, 0, 0, 0, 0, 0}));
}
// Six blocks are encoded in a row: only the first carries a value, 40, and the last two are
// written with the flag set.
Bytes Motion() {
    qxfix::ZfBitsMsb bits;
    for (int b = 0; b < 6; ++b) qxfix::ZfEncodeBlockType4(bits, b >= 4, b == 0 ? 40 : 0);
    return qxfix::ZfTransformFramePayload(kSide, kSide, 50, 1, bits.bytes());
}
// Repeatable sound bytes that are not silence: the values step by 13 and wrap at 256, so byte 19
// is 247 and byte 20 is 4. The mixer takes four bytes for each of these, as 32768 becoming 131072
// in the full-ring test shows.
Bytes Ima(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 13);
    return b;
}
const Bytes kHeader = qxfix::ZfSoundHeaderPayload(2, 22050, 10);

// One callback call: the turn counter as it stood then, before this frame was counted, and whether
// the frame had written to the buffer.
struct Shown {
    int turn;
    bool decoded;
};

// A player drawing 5:6:5 into two caller buffers, with a callback that records each frame.
class Player {
public:
    // The flags given here are added to the three that every Player needs. Red takes 5 bits from
    // bit 11 and green 6 from bit 5; the blue shift stays at the record's default.
    explicit Player(std::uint32_t flags = 0) {
        s.flags = ZF_CALLER_BUFFERS | ZF_FRAME_CALLBACK | ZF_CALLER_FILE | flags;
        s.redBits = 5;
        s.greenBits = 6;
        s.blueBits = 5;
        s.redShift = 11;
        s.greenShift = 5;
        s.bitsPerPixel = 16;
        Reset();
        s.frameCallback = &Player::Callback;
        // The newest Player takes over the callback. While a second one exists the first must not
        // play, since its frames would be recorded in the other.
        current = this;
    }
    ~Player() { current = nullptr; }
    // Fills both buffers with 0xEE, the mark for "not written", and empties the record of frames.
    // The pointers are taken after the assignment because assign may move the storage.
    void Reset() {
        a.assign(kSide * kSide * 2, 0xEE);
        b = a;
        s.currentFrameBuffer = a.data();
        s.previousFrameBuffer = b.data();
        s.frameBufferBytes = a.size();
        shown.clear();
    }
    // Plays the movie on this thread; Open's answer.
    ZfPlayerSettings* Play(const Bytes& movie) {
        // The source is a member because with ZF_OWN_THREAD Open returns while the decoding thread
        // still reads from it. A movie that is still running must end before Play is called again,
        // as this line destroys the former source.
        source = std::make_unique<ZfMemorySource>(movie);
        s.file = source.get();
        return ZfPlayer::Open("", 0, s);
    }
    // Runs on whichever thread decodes. It checks the current buffer for bytes other than 0xEE and
    // then paints it with 0xEE again, so that a later frame which is not decoded can be told from
    // one that is.
    static int Callback() {
        Player& p = *current;
        auto* pixels = static_cast<std::uint8_t*>(p.s.currentFrameBuffer);
        const bool decoded = std::any_of(pixels, pixels + p.s.frameBufferBytes, [](std::uint8_t v) { return v != 0xEE; });
        std::fill_n(pixels, p.s.frameBufferBytes, 0xEE);
        p.shown.push_back({p.s.turnCounter, decoded});
        // Called after the frame is recorded, so shown.size() already includes it: in the third
        // frame's hook it is 3.
        if (p.onFrame) p.onFrame(p);
        // A nonzero answer ends the movie. With stopAfter at 0 the movie runs to its own end.
        return p.stopAfter > 0 && static_cast<int>(p.shown.size()) >= p.stopAfter;
    }
    std::vector<bool> Decoded() const {
        std::vector<bool> d;
        for (const Shown& f : shown) d.push_back(f.decoded);
        return d;
    }

    ZfPlayerSettings s;
    Bytes a, b;
    std::unique_ptr<ZfMemorySource> source;
    std::vector<Shown> shown;
    int stopAfter = 0;
    std::function<void(Player&)> onFrame;
    // The settings take a plain function without a user argument, so the callback finds its Player
    // through this pointer.
    static inline Player* current = nullptr;
};

// Gives only what was logged after LogSize returned the given offset, so messages of earlier tests
// cannot satisfy a check. The report must not shrink in between, or substr throws.
std::string LogSince(std::size_t before) { return qxtest::ReadFile(QXReport::reportFilePath()).substr(before); }
std::size_t LogSize() { return qxtest::ReadFile(QXReport::reportFilePath()).size(); }

TEST(ZfPlayer, WithoutSoundEveryFrameIsShownUnpaced) {
    Watchdog dog;
    platform::SleepGate gate;
    Player p;
    ZfMovieWriter w;
    w.video(1, Key(3)).video(2, Vector()).video(2, Vector()).video(1, Key(5)).end();
    EXPECT_EQ(p.Play(w.bytes()), nullptr);
    ASSERT_EQ(p.shown.size(), 4u);
    EXPECT_EQ(p.Decoded(), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(p.s.turnCounter, 4);
    EXPECT_FALSE(p.s.hasSound);
    EXPECT_EQ(gate.OwnerSleeps(3), 0u); // no pacing
    EXPECT_EQ(p.s.state, ZF_STATE_FREED);
    EXPECT_EQ(p.s.context, nullptr);
}

TEST(ZfPlayer, SoundThatStopsEarlyKeepsThePicturesMoving) {
    Watchdog dog;
    platform::SleepGate gate;
    Player p; // no sound device: the feeder runs on its simulated cursor
    ZfMovieWriter w;
    w.soundHeader(kHeader).sound(Ima(100)).video(1, Key(3)).sound(Ima(100)).video(2, Vector());
    // An SCCl chunk stands between the later pictures, so no two video frames are neighbours and
    // hasSound is expected to stay true. The next test leaves such a gap unfilled.
    w.chunk("SCCl", Bytes(4, 0)).video(2, Vector()).chunk("SCCl", Bytes(4, 0)).video(2, Vector()).end();
    EXPECT_EQ(p.Play(w.bytes()), nullptr);
    EXPECT_EQ(p.shown.size(), 4u);
    EXPECT_TRUE(p.s.hasSound);
    EXPECT_GT(gate.OwnerSleeps(3), 0u); // paced to the silence the feeder counts
    EXPECT_EQ(p.s.state, ZF_STATE_FREED);
}

TEST(ZfPlayer, TwoVideoFramesInARowSwitchTheSoundOff) {
    Watchdog dog;
    Player p;
    ZfMovieWriter w;
    w.soundHeader(kHeader);
    for (int i = 0; i < 21; ++i) w.sound(Ima(8)); // the pre-read stops here
    // The first two pictures have no sound chunk between them, and that alone turns hasSound off.
    // All three pictures must still be shown.
    w.video(1, Key(3)).video(2, Vector()).sound(Ima(8)).video(2, Vector()).end();
    EXPECT_EQ(p.Play(w.bytes()), nullptr);
    EXPECT_FALSE(p.s.hasSound);
    EXPECT_EQ(p.shown.size(), 3u);
    EXPECT_EQ(p.s.state, ZF_STATE_FREED);
}

TEST(ZfPlayer, AMovieOfSoundOnlyLeavesTheDecoderUnused) {
    Watchdog dog;
    Player p;
    ZfMovieWriter w;
    w.soundHeader(kHeader).sound(Ima(50)).sound(Ima(50)).sound(Ima(50)).end();
    EXPECT_EQ(p.Play(w.bytes()), nullptr);
    // Turns are paced by sound even without a picture. The width stays 0 and the buffer keeps its
    // 0xEE filling because no frame reaches the decoder.
    EXPECT_TRUE(p.s.soundPaced);
    EXPECT_TRUE(p.shown.empty());
    EXPECT_EQ(p.s.width, 0);
    EXPECT_TRUE(std::all_of(p.a.begin(), p.a.end(), [](std::uint8_t v) { return v == 0xEE; }));
    EXPECT_EQ(p.s.state, ZF_STATE_FREED);
}

TEST(ZfPlayer, TheFixtureMovieWithSoundPlaysToItsEndOnTheHeadlessMixer) {
    Watchdog dog;
    namespace hls = platform::headless;
    hls::SetSoundDeviceRate(22050);
    hls::ScopedSoundRecording recording;
    platform::SoundDevice* device = nullptr;
    platform::SoundBuffer* primary = nullptr;
    ASSERT_EQ(platform::DirectSoundCreate(&device), platform::DS_OK);
    platform::SoundBufferDesc desc;
    desc.flags = platform::DSBCAPS_PRIMARYBUFFER | platform::DSBCAPS_CTRLVOLUME;
    ASSERT_EQ(device->CreateSoundBuffer(desc, &primary), platform::DS_OK);
    ASSERT_EQ(primary->Play(0, 0, platform::DSBPLAY_LOOPING), platform::DS_OK);
    // Drops what was mixed while the device was set up, so the check for nonzero samples at the
    // end sees the movie's sound only.
    hls::ClearMixedOutput();

    Player p(ZF_USE_DIRECTSOUND);
    p.s.soundDevice = device;
    p.s.primarySoundBuffer = primary;
    // The headless output moves only when told: a frame's worth of sound and more after each picture.
    p.onFrame = [](Player&) { hls::AdvanceSound(4000); };
    EXPECT_EQ(p.Play(qxfix::SmallZfMovie()), nullptr);
    EXPECT_EQ(p.shown.size(), 4u);
    EXPECT_EQ(p.Decoded(), (std::vector<bool>(4, true)));
    EXPECT_EQ(p.s.state, ZF_STATE_FREED);
    EXPECT_EQ(p.s.soundDevice, device); // handed over: still the sound module's
    EXPECT_EQ(p.s.movieSoundBuffer, nullptr);
    // The movie's own buffers must be gone by now, while the device passed in survives and is
    // released by the test itself.
    EXPECT_TRUE(hls::SoundBuffers().empty());
    const auto& mixed = hls::MixedOutput();
    EXPECT_TRUE(std::any_of(mixed.begin(), mixed.end(), [](std::int16_t v) { return v != 0; }));
    device->Release();
}

TEST(ZfPlayer, TheCallbackStopsTheMovieAfterTheShownFrame) {
    Watchdog dog;
    Player p;
    // The second callback ends a movie of seven frames. Frame 1 was counted after its callback and
    // frame 2 was not, which leaves the turn counter at 1.
    p.stopAfter = 2;
    ZfMovieWriter w;
    w.video(1, Key(3));
    for (int i = 0; i < 6; ++i) w.video(2, Vector());
    w.end();
    EXPECT_EQ(p.Play(w.bytes()), nullptr);
    EXPECT_EQ(p.shown.size(), 2u);
    EXPECT_EQ(p.s.turnCounter, 1); // left at once, before the turn is counted
    EXPECT_EQ(p.s.state, ZF_STATE_FREED);
    EXPECT_EQ(p.s.context, nullptr);
}

TEST(ZfPlayer, OneSettingsRecordPlayedTwiceStartsClean) {
    Watchdog dog;
    Player p;
    ZfMovieWriter soundOnly;
    soundOnly.soundHeader(kHeader).sound(Ima(50)).sound(Ima(50)).end();
    p.Play(soundOnly.bytes());
    ASSERT_TRUE(p.s.soundPaced);
    const int firstTurns = p.s.turnCounter;
    EXPECT_GT(firstTurns, 0);

    ZfMovieWriter pictures;
    pictures.video(1, Key(3)).video(2, Vector()).video(2, Vector()).end();
    // No Reset in between: the record goes in as the first movie left it. A counter of exactly 3,
    // and not firstTurns + 3, shows that Open starts it anew.
    p.Play(pictures.bytes());
    EXPECT_FALSE(p.s.soundPaced);
    EXPECT_EQ(p.s.turnCounter, 3);
    EXPECT_EQ(p.Decoded(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(p.s.width, kSide);
}

TEST(ZfPlayer, LagDropsOnlyTransformFrames) {
    Watchdog dog;
    Player p;
    // Behind from the first frame on: frames of types 3 and 4 are not even decoded.
    p.onFrame = [](Player& q) { q.s.lag = 2; };
    ZfMovieWriter w;
    w.video(1, Key(3)).video(3, Intra()).video(4, Motion()).video(2, Vector()).video(3, Intra()).video(1, Key(4)).end();
    p.Play(w.bytes());
    // The lag is first set in the callback of frame 1, so that frame is decoded in any case. A
    // dropped frame still reaches the callback, hence six entries for types 1, 3, 4, 2, 3, 1, with
    // false at the types 3 and 4.
    EXPECT_EQ(p.Decoded(), (std::vector<bool>{true, false, false, true, false, true}));

    // Not behind: every type is decoded.
    Player q;
    q.Play(w.bytes());
    EXPECT_EQ(q.Decoded(), (std::vector<bool>(6, true)));
}

TEST(ZfPlayer, ASoundBlockThatWouldOverwriteQueuedSoundIsSkipped) {
    Watchdog dog;
    platform::SleepGate gate; // the feeder moves on with every sleep of the player's
    Player p;
    ZfMovieWriter w;
    w.soundHeader(kHeader);
    // Two blocks take 262144 bytes of the ring and a third would need 393216, so it finds no room
    // until enough has been played. The movie must go on after the skip and show its picture.
    for (int i = 0; i < 4; ++i) w.sound(Ima(32768)); // 131072 bytes each in a 300000-byte ring
    w.video(1, Key(3)).end();
    const std::size_t before = LogSize();
    EXPECT_EQ(p.Play(w.bytes()), nullptr);
    EXPECT_NE(LogSince(before).find("no room for a sound block of 131072 bytes"), std::string::npos);
    EXPECT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.s.state, ZF_STATE_FREED);
}

TEST(ZfPlayer, ALongRunOfVideoBeforeTheSoundIsShownInOrder) {
    Watchdog dog;
    Player p;
    ZfMovieWriter w;
    w.soundHeader(kHeader);
    // The remainder keeps the colour inside the 16 palette entries: frame 16 uses index 0 again.
    for (int i = 0; i < 30; ++i) w.video(1, Key(static_cast<std::uint8_t>(i % 16)));
    w.sound(Ima(8)).end();
    EXPECT_EQ(p.Play(w.bytes()), nullptr);
    ASSERT_EQ(p.shown.size(), 30u);
    // The turn equals the index, so no frame was lost, repeated or moved while the player looked
    // for sound.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(p.shown[static_cast<std::size_t>(i)].turn, i) << i;
    EXPECT_FALSE(p.s.hasSound);
}

TEST(ZfPlayer, ATruncatedMovieEndsAfterTheFramesItHolds) {
    Watchdog dog;
    for (const std::size_t cut : {std::size_t{0}, std::size_t{5}, std::size_t{40}}) {
        SCOPED_TRACE(cut);
        Player p;
        ZfMovieWriter w;
        // No end chunk is written, so the cut goes straight into the third frame.
        w.video(1, Key(3)).video(2, Vector()).video(1, Key(4));
        Bytes movie = w.bytes();
        // Removes 1, 6 or 41 bytes. Even one missing byte costs the whole last frame, so two
        // frames are expected each time.
        movie.resize(movie.size() - cut - 1);
        EXPECT_EQ(p.Play(movie), nullptr);
        EXPECT_EQ(p.shown.size(), 2u);
        EXPECT_EQ(p.s.state, ZF_STATE_FREED);
    }
}

TEST(ZfPlayer, AMovieFileIsReadAndAMissingOneGivesNone) {
    Watchdog dog;
    Player p;
    // Without this flag Open reads the movie from the path it is given.
    p.s.flags &= ~static_cast<std::uint32_t>(ZF_CALLER_FILE);
    const std::string dir = qxtest::MakeTempDir("zfplay");
    ZfMovieWriter w;
    w.video(1, Key(3)).video(2, Vector()).end();
    ASSERT_TRUE(w.writeTo(dir + "/intro.wve"));
    EXPECT_EQ(ZfPlayer::Open(dir + "/intro.wve", 0, p.s), nullptr);
    EXPECT_EQ(p.shown.size(), 2u);
    EXPECT_EQ(p.s.file, nullptr);

    p.shown.clear();
    // The first movie left the state at FREED. Setting another value shows below that a missing
    // file leaves the state alone. Open returns null in both cases, so its answer does not tell a
    // played movie from a missing one.
    p.s.state = ZF_STATE_OPENED;
    EXPECT_EQ(ZfPlayer::Open(dir + "/missing.wve", 0, p.s), nullptr);
    EXPECT_TRUE(p.shown.empty());
    EXPECT_EQ(p.s.context, nullptr);
    EXPECT_EQ(p.s.state, ZF_STATE_OPENED);
}

TEST(ZfPlayer, OwnThreadPausesResumesAndStops) {
    Watchdog dog;
    Player p(ZF_OWN_THREAD | ZF_THREAD_PRIORITY);
    p.s.threadPriority = platform::THREAD_PRIORITY_IDLE; // a lower priority is always granted
    const int callerPriority = platform::GetCurrentThreadPriority();
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::vector<int> priorities;
    // The callback of frame 3 waits until the caller has asked for the stop.
    p.onFrame = [&](Player& q) {
        // Noted before the early return, so that each frame adds an entry and not only the third.
        priorities.push_back(platform::GetCurrentThreadPriority()); // on the decoding thread
        if (q.shown.size() != 3) return;
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return release; });
    };
    ZfMovieWriter w;
    w.video(1, Key(3));
    for (int i = 0; i < 40; ++i) w.video(2, Vector());
    w.end();
    ZfPlayerSettings* s = p.Play(w.bytes());
    ASSERT_EQ(s, &p.s);
    // The old value proves that the state was already PLAYING when Open returned. The same word
    // carries pause, resume and stop to the decoding thread.
    EXPECT_EQ(platform::InterlockedExchange(s->state, ZF_STATE_PAUSED), ZF_STATE_PLAYING);
    const std::size_t pausedAt = p.shown.size();
    // The callback of frame 3 is still blocked, so no more than three frames can have been
    // recorded.
    EXPECT_LE(pausedAt, 3u);
    platform::Sleep(60);
    EXPECT_EQ(s->state.load(), ZF_STATE_PAUSED);
    EXPECT_EQ(p.shown.size(), pausedAt);
    platform::InterlockedExchange(s->state, ZF_STATE_PLAYING);
    while (p.shown.size() < 3) platform::Sleep(1);
    // Must come before the release: once frame 3's callback returns, the thread has to find STOP,
    // or it would go on with the rest of the 41 frames.
    platform::InterlockedExchange(s->state, ZF_STATE_STOP);
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    // The caller learns the end from the state word.
    while (s->state.load() != ZF_STATE_FREED) platform::Sleep(1);
    // FREED announces the end, but the thread itself must still be joined before its std::thread
    // is destroyed.
    s->thread.join();
    EXPECT_EQ(p.shown.size(), 3u);
    EXPECT_EQ(p.s.context, nullptr);
    EXPECT_EQ(priorities, std::vector<int>(3, platform::THREAD_PRIORITY_IDLE));
    EXPECT_EQ(platform::GetCurrentThreadPriority(), callerPriority) << "only the decoding thread's priority changed";
}

// Without the flag the decoding thread keeps the priority of the thread that opened the movie.
TEST(ZfPlayer, OwnThreadKeepsTheCallersPriorityUnlessTheFlagAsks) {
    Watchdog dog;
    Player p(ZF_OWN_THREAD);
    p.s.threadPriority = platform::THREAD_PRIORITY_IDLE;
    const int callerPriority = platform::GetCurrentThreadPriority();
    std::vector<int> priorities;
    p.onFrame = [&](Player&) { priorities.push_back(platform::GetCurrentThreadPriority()); };
    ZfMovieWriter w;
    w.video(1, Key(3));
    w.video(2, Vector());
    w.end();
    ZfPlayerSettings* s = p.Play(w.bytes());
    ASSERT_EQ(s, &p.s);
    // The decoding thread fills priorities, so the vector is read only after the join.
    s->thread.join();
    EXPECT_EQ(priorities, std::vector<int>(2, callerPriority));
}

TEST(ZfPlayer, OwnThreadThatEndsAtOnceKeepsItsEnd) {
    Watchdog dog;
    Player p(ZF_OWN_THREAD);
    ZfPlayerSettings* s = p.Play(ZfMovieWriter().end().bytes());
    ASSERT_EQ(s, &p.s);
    s->thread.join();
    // The thread may finish before Open returns. If Open wrote PLAYING after starting it, FREED
    // would be lost and a caller waiting for it would never go on.
    EXPECT_EQ(s->state.load(), ZF_STATE_FREED);
    EXPECT_TRUE(p.shown.empty());
}

namespace hl = platform::headless;

// Width of the test window; its height is kScreen + 200 = 264, which leaves room for the subtitle
// row 200 and frames 224 high.
constexpr int kScreen = 64;
// Marks pixels that no movie has touched, so it must differ from the colours the movies produce.
constexpr std::uint16_t kBackground = 0x1234;

platform::LRESULT quietProc(platform::WindowHandle h, std::uint32_t m, platform::WPARAM w, platform::LPARAM l) {
    return platform::DefWindowProc(h, m, w, l);
}

// A movie presented on the headless main window, whose image starts as one background colour.
class Present : public ::testing::Test {
protected:
    void SetUp() override {
        platform::RegisterWindowClass("ZfTest", &quietProc, false);
        ASSERT_NE(platform::CreateMainWindow("ZfTest", "ZfTest", kScreen, kScreen + 200, 0), 0u);
        Fill();
    }
    void TearDown() override {
        // The section and the two callbacks are static in ZfPlayer and outlast a test. The section
        // is a local of the subtitle test, so a later movie must not find the pointer.
        ZfPlayer::SetSubtitleSection(nullptr);
        ZfPlayer::SetSubtitleMeasureCallback(nullptr);
        ZfPlayer::SetSubtitleDrawCallback(nullptr);
        platform::DestroyWindow(platform::GetMainWindow());
    }
    static void Fill() {
        const std::vector<std::uint16_t> bg(static_cast<std::size_t>(kScreen * (kScreen + 200)), kBackground);
        platform::BlitToWindow(0, 0, kScreen, kScreen + 200, bg.data(), kScreen, 0, 0, platform::GetDisplayFormat());
    }
    // Plays a one-frame movie with the flags; the window's image after it.
    hl::Frame Show(std::uint32_t flags, ZfPlayerSettings& s) {
        ZfMovieWriter w;
        w.video(1, Key(3)).end();
        ZfMemorySource source(w.bytes());
        s.flags = flags | ZF_CALLER_FILE;
        s.file = &source;
        EXPECT_EQ(ZfPlayer::Open("", 0, s), nullptr);
        return hl::CurrentWindowImage();
    }
};

// The rectangle the picture must cover for a set of flags. With everyOtherRow only rows y, y + 2,
// y + 4 and so on show it, and the rows between keep the background.
struct Placement {
    const char* name;
    std::uint32_t flags;
    int x, y, w, h;
    bool everyOtherRow;
};

TEST_F(Present, FramesLandAtTheirPixelPositions) {
    // Centring gives (64 - 16) / 2 = 24 across and (264 - 16) / 2 = 124 down; an offset is added
    // to that, so 24 + 5 = 29. Offsets and target size are set in each case below, so "plain" also
    // shows that they do nothing without their flags.
    const Placement cases[] = {
        {"plain", 0, 0, 0, 16, 16, false},
        {"centred", ZF_CENTRE_X | ZF_CENTRE_Y, 24, 24 + 100, 16, 16, false},
        {"offsets", ZF_OFFSET_X | ZF_OFFSET_Y, 5, 7, 16, 16, false},
        {"centred and offset", ZF_CENTRE_X | ZF_OFFSET_X | ZF_OFFSET_Y, 29, 7, 16, 16, false},
        {"interlaced", ZF_INTERLACE, 0, 0, 16, 32, true},
        {"line doubled", ZF_LINE_DOUBLE, 0, 0, 16, 32, false},
        {"stretched", ZF_DEST_WIDTH | ZF_DEST_HEIGHT, 0, 0, 40, 24, false},
        {"doubled width", ZF_DOUBLE_WIDTH, 0, 0, 32, 16, false},
    };
    std::uint16_t colour = 0;
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.name);
        Fill();
        ZfPlayerSettings s;
        s.xOffset = 5;
        s.yOffset = 7;
        s.destWidth = 40;
        s.destHeight = 24;
        const hl::Frame f = Show(c.flags, s);
        ASSERT_EQ(f.width, kScreen);
        // The first case supplies the colour, with 0 meaning none yet. The later cases must show
        // the same one, so scaling may not change it.
        if (colour == 0) colour = f.at(c.x, c.y);
        ASSERT_NE(colour, kBackground);
        // Counts the wrong pixels so that a misplaced picture gives one failure and not thousands.
        int wrong = 0;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h &&
                                    (!c.everyOtherRow || (y - c.y) % 2 == 0);
                wrong += f.at(x, y) != (inside ? colour : kBackground);
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(Present, ALostFullScreenSurfaceIsRestored) {
    hl::SetFullScreenModes({{kScreen, kScreen + 200}});
    ASSERT_TRUE(platform::EnterFullScreen(kScreen, kScreen + 200, 16));
    Fill();
    // Comes after Fill, so that the loss meets the movie's drawing and not the background's.
    hl::LoseSurfaceOnce();
    const std::size_t before = LogSize();
    ZfPlayerSettings s;
    const hl::Frame f = Show(ZF_CENTRE_X, s);
    EXPECT_NE(LogSince(before).find("lost and is restored"), std::string::npos);
    // Columns 24 and 23 lie on either side of the centred picture's left edge, so the frame was
    // drawn at its place after the restore.
    EXPECT_NE(f.at(24, 0), kBackground);
    EXPECT_EQ(f.at(23, 0), kBackground);
    platform::LeaveFullScreen();
}

// A few hundred bytes whose frame headers ask for the largest sizes make no surface of that size.
TEST_F(Present, FramesLargerThanThePlayWindowAreSkippedAndTheMovieGoesOn) {
    Watchdog dog;
    ZfMovieWriter w;
    w.video(1, qxfix::ZfKeyFramePayload(65532, 65532, Bytes(3, 200), Bytes(16, 0)))
        .video(3, qxfix::ZfTransformFramePayload(65520, 16, 50, 0, Bytes(64, 0)))
        .video(1, Key(3))
        .video(1, Key(4, 800, 16)) // not the first frame's size
        .video(2, Vector())
        .end();
    ZfMemorySource source(w.bytes());
    ZfPlayerSettings s;
    s.flags = ZF_CALLER_FILE | ZF_FRAME_CALLBACK;
    s.file = &source;
    // The callback is a plain function pointer, so its lambda cannot capture and reaches the
    // record through statics. They outlive the test, which is why both are set afresh before
    // playing.
    static ZfPlayerSettings* current = nullptr;
    static std::vector<std::size_t> surfaceBytes;
    current = &s;
    surfaceBytes.clear();
    s.frameCallback = [] {
        const auto& surface = current->currentSurface;
        surfaceBytes.push_back(surface ? 2u * static_cast<std::size_t>(surface->Width()) * surface->Height() : 0u);
        return 0;
    };
    const std::size_t before = LogSize();
    EXPECT_EQ(ZfPlayer::Open("", 0, s), nullptr);
    // Skipped frames still reach the callback. The first two leave no surface; the third makes one
    // of 2 * 16 * 16 = 512 bytes. The 800 x 16 frame is within the limit but differs from the
    // movie's size, so the surface stays, and the last frame still plays.
    EXPECT_EQ(surfaceBytes, (std::vector<std::size_t>{0, 0, 512, 512, 512}));
    const std::string log = LogSince(before);
    EXPECT_NE(log.find("a frame of 65532 x 65532 is larger than 800 x 600 and is skipped"), std::string::npos);
    EXPECT_NE(log.find("a frame of 800 x 16 in a movie of 16 x 16 is skipped"), std::string::npos);
    EXPECT_EQ(s.state, ZF_STATE_FREED);
    const hl::Frame f = hl::CurrentWindowImage();
    EXPECT_NE(f.at(15, 15), kBackground);
    EXPECT_EQ(f.at(16, 0), kBackground);
}

struct SubtitleCall {
    int turn;
    std::u16string text;
    int x, y;
    std::uint16_t colour;
    ScreenRect clip;
};
std::vector<SubtitleCall> g_subtitles;
int g_turn = 0;

// A text of one character measures 629 wide, and the test expects the player to place that at x =
// 5.
void MeasureSubtitle(const char16_t* text, int& width, int& height, int& third) {
    width = 630 - static_cast<int>(std::u16string(text).size()); // lands at x = 5 for one character
    height = 18;
    third = 0;
}
// Stands in for a real text drawer: it records the call and paints a 4 x 4 block within the clip.
// The pitch counts pixels, not bytes. At x = 5, y = 200 the block covers columns 5 to 8 and rows
// 200 to 203.
int DrawSubtitle(std::uint16_t* pixels, int pitch, const char16_t* text, int x, int y, std::uint16_t colour,
                 const ScreenRect& clip) {
    g_subtitles.push_back({g_turn, text, x, y, colour, clip});
    for (int dy = 0; dy < 4; ++dy)
        for (int dx = 0; dx < 4; ++dx)
            if (x + dx >= clip.left && x + dx < clip.right && y + dy >= clip.top && y + dy < clip.bottom)
                pixels[(y + dy) * pitch + x + dx] = colour;
    return 1;
}

TEST_F(Present, SubtitlesFollowTheTurnsIntoTheCapturedFrames) {
    Watchdog dog;
    const std::string folder = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install")).folder;
    qxfix::SectionSpec spec;
    spec.section = "zfsubs";
    spec.charSize = 2;
    spec.strings = {u"A", u"B"};
    // First and last turn of each string, both included: A on turn 0, B on turns 2 and 3, nothing
    // on turns 1 and 4.
    spec.frames = {{0, 0}, {2, 3}};
    const Bytes iff = qxfix::LanguageSectionIff(spec);
    ASSERT_TRUE(qxtest::WriteFile(folder + "language/zfsubs.enu", std::string(iff.begin(), iff.end())));
    FileManager::startup();
    LanguageManager::startup();
    LanguageSection section;
    ASSERT_TRUE(section.load("zfsubs", "enu", "zfsubs"));
    ZfPlayer::SetSubtitleSection(&section);
    ZfPlayer::SetSubtitleMeasureCallback(&MeasureSubtitle);
    ZfPlayer::SetSubtitleDrawCallback(&DrawSubtitle);
    g_subtitles.clear();

    // Frames of 16 x 224: the subtitle row 200 lies inside, clipped to the frame's width.
    ZfMovieWriter w;
    for (int i = 0; i < 5; ++i) w.video(1, Key(static_cast<std::uint8_t>(3 + i), 16, 224));
    w.end();
    ZfMemorySource source(w.bytes());
    ZfPlayerSettings s;
    s.flags = ZF_CALLER_FILE | ZF_FRAME_CALLBACK;
    s.file = &source;
    static ZfPlayerSettings* current = nullptr;
    current = &s;
    static std::vector<hl::Frame> captured;
    captured.clear();
    s.frameCallback = [] {
        captured.push_back(hl::CurrentWindowImage());
        // The turn is counted after the callback, so during frame n the counter is n and the next
        // subtitle drawn belongs to n + 1. Turn 0 is drawn before any callback, which is why
        // g_turn is set to 0 before Open.
        g_turn = current->turnCounter + 1;
        return 0;
    };
    g_turn = 0;
    hl::ClearFrames();
    EXPECT_EQ(ZfPlayer::Open("", 0, s), nullptr);
    ASSERT_EQ(captured.size(), 5u);
    // Drawing happens once for each titled turn: once for A and twice for B.
    ASSERT_EQ(g_subtitles.size(), 3u);
    const int turns[] = {0, 2, 3};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(g_subtitles[i].turn, turns[i]);
        EXPECT_EQ(g_subtitles[i].text, i == 0 ? u"A" : u"B");
        EXPECT_EQ(g_subtitles[i].x, 5);
        EXPECT_EQ(g_subtitles[i].y, 200);
        // All five blue bits of a 5:6:5 pixel and nothing else.
        EXPECT_EQ(g_subtitles[i].colour, 0x001F);
        EXPECT_EQ(g_subtitles[i].clip, (ScreenRect{0, 0, 16, 224}));
    }
    for (std::size_t turn = 0; turn < captured.size(); ++turn) {
        const bool titled = turn == 0 || turn == 2 || turn == 3;
        // Turns 1 and 4 must not show the colour, so the new picture has to cover the subtitle
        // left by the turn before.
        EXPECT_EQ(captured[turn].at(5, 200) == 0x001F, titled) << turn;
        EXPECT_NE(captured[turn].at(0, 0), kBackground) << turn;
    }
    LanguageManager::shutdown();
    FileManager::shutdown();
}

} // namespace
