// The Zf player: tiny movies decoded into caller buffers, with and without sound, on the headless
// mixer; pacing, lag, the callback, broken movies and the own thread. Every test has a watchdog.
#include "audio/movie/ZfPlayer.h"
#include "core/QXReport.h"
#include "fixtures/ZfBlockWriter.h"
#include "fixtures/ZfMovieWriter.h"
#include "platform/clock.h"
#include "platform/sleep_gate.h"
#include "platform/sync.h"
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

constexpr int kSide = 16;

// Ends the process when a test hangs.
class Watchdog {
public:
    explicit Watchdog(int ms = 20000)
        : thread_([this, ms] {
              std::unique_lock lock(m_);
              if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_; })) {
                  std::fputs("watchdog: the movie did not end\n", stderr);
                  std::_Exit(1);
              }
          }) {}
    ~Watchdog() {
        {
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
    std::thread thread_;
};

Bytes Key(std::uint8_t colour) {
    Bytes palette;
    for (int i = 0; i < 16; ++i)
        for (int c : {i * 16, 255 - i * 16, i * 5}) palette.push_back(static_cast<std::uint8_t>(c));
    return qxfix::ZfKeyFramePayload(kSide, kSide, palette, qxfix::ZfCompressLiterals(Bytes(kSide * kSide, colour)));
}
Bytes Vector() {
    Bytes body(4, 0); // one zero vector
    body.push_back(0);
    body.push_back(0);
    return qxfix::ZfVectorFramePayload(1, 0, 0, 1, body);
}
Bytes Intra() {
    return qxfix::ZfTransformFramePayload(kSide, kSide, 50, 0, qxfix::ZfFlatMacroblockType3(3, {40, 0, 0, 0, 0, 0}));
}
Bytes Motion() {
    qxfix::ZfBitsMsb bits;
    for (int b = 0; b < 6; ++b) qxfix::ZfEncodeBlockType4(bits, b >= 4, b == 0 ? 40 : 0);
    return qxfix::ZfTransformFramePayload(kSide, kSide, 50, 1, bits.bytes());
}
Bytes Ima(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 13);
    return b;
}
const Bytes kHeader = qxfix::ZfSoundHeaderPayload(2, 22050, 10);

struct Shown {
    int turn;
    bool decoded;
};

// A player drawing 5:6:5 into two caller buffers, with a callback that records each frame.
class Player {
public:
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
        current = this;
    }
    ~Player() { current = nullptr; }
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
        source = std::make_unique<ZfMemorySource>(movie);
        s.file = source.get();
        return ZfPlayer::Open("", 0, s);
    }
    static int Callback() {
        Player& p = *current;
        auto* pixels = static_cast<std::uint8_t*>(p.s.currentFrameBuffer);
        const bool decoded = std::any_of(pixels, pixels + p.s.frameBufferBytes, [](std::uint8_t v) { return v != 0xEE; });
        std::fill_n(pixels, p.s.frameBufferBytes, 0xEE);
        p.shown.push_back({p.s.turnCounter, decoded});
        if (p.onFrame) p.onFrame(p);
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
    static inline Player* current = nullptr;
};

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
    EXPECT_TRUE(p.s.soundPaced);
    EXPECT_TRUE(p.shown.empty());
    EXPECT_EQ(p.s.width, 0);
    EXPECT_TRUE(std::all_of(p.a.begin(), p.a.end(), [](std::uint8_t v) { return v == 0xEE; }));
    EXPECT_EQ(p.s.state, ZF_STATE_FREED);
}

TEST(ZfPlayer, TheCallbackStopsTheMovieAfterTheShownFrame) {
    Watchdog dog;
    Player p;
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
    for (int i = 0; i < 30; ++i) w.video(1, Key(static_cast<std::uint8_t>(i % 16)));
    w.sound(Ima(8)).end();
    EXPECT_EQ(p.Play(w.bytes()), nullptr);
    ASSERT_EQ(p.shown.size(), 30u);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(p.shown[static_cast<std::size_t>(i)].turn, i) << i;
    EXPECT_FALSE(p.s.hasSound);
}

TEST(ZfPlayer, ATruncatedMovieEndsAfterTheFramesItHolds) {
    Watchdog dog;
    for (const std::size_t cut : {std::size_t{0}, std::size_t{5}, std::size_t{40}}) {
        SCOPED_TRACE(cut);
        Player p;
        ZfMovieWriter w;
        w.video(1, Key(3)).video(2, Vector()).video(1, Key(4));
        Bytes movie = w.bytes();
        movie.resize(movie.size() - cut - 1);
        EXPECT_EQ(p.Play(movie), nullptr);
        EXPECT_EQ(p.shown.size(), 2u);
        EXPECT_EQ(p.s.state, ZF_STATE_FREED);
    }
}

TEST(ZfPlayer, AMovieFileIsReadAndAMissingOneGivesNone) {
    Watchdog dog;
    Player p;
    p.s.flags &= ~static_cast<std::uint32_t>(ZF_CALLER_FILE);
    const std::string dir = qxtest::MakeTempDir("zfplay");
    ZfMovieWriter w;
    w.video(1, Key(3)).video(2, Vector()).end();
    ASSERT_TRUE(w.writeTo(dir + "/intro.wve"));
    EXPECT_EQ(ZfPlayer::Open(dir + "/intro.wve", 0, p.s), nullptr);
    EXPECT_EQ(p.shown.size(), 2u);
    EXPECT_EQ(p.s.file, nullptr);

    p.shown.clear();
    p.s.state = ZF_STATE_OPENED;
    EXPECT_EQ(ZfPlayer::Open(dir + "/missing.wve", 0, p.s), nullptr);
    EXPECT_TRUE(p.shown.empty());
    EXPECT_EQ(p.s.context, nullptr);
    EXPECT_EQ(p.s.state, ZF_STATE_OPENED);
}

TEST(ZfPlayer, OwnThreadPausesResumesAndStops) {
    Watchdog dog;
    Player p(ZF_OWN_THREAD | ZF_THREAD_PRIORITY);
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    // The callback of frame 3 waits until the caller has asked for the stop.
    p.onFrame = [&](Player& q) {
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
    EXPECT_EQ(platform::InterlockedExchange(s->state, ZF_STATE_PAUSED), ZF_STATE_PLAYING);
    const std::size_t pausedAt = p.shown.size();
    EXPECT_LE(pausedAt, 3u);
    platform::Sleep(60);
    EXPECT_EQ(s->state.load(), ZF_STATE_PAUSED);
    EXPECT_EQ(p.shown.size(), pausedAt);
    platform::InterlockedExchange(s->state, ZF_STATE_PLAYING);
    while (p.shown.size() < 3) platform::Sleep(1);
    platform::InterlockedExchange(s->state, ZF_STATE_STOP);
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    // The caller learns the end from the state word.
    while (s->state.load() != ZF_STATE_FREED) platform::Sleep(1);
    s->thread.join();
    EXPECT_EQ(p.shown.size(), 3u);
    EXPECT_EQ(p.s.context, nullptr);
}

TEST(ZfPlayer, OwnThreadThatEndsAtOnceKeepsItsEnd) {
    Watchdog dog;
    Player p(ZF_OWN_THREAD);
    ZfPlayerSettings* s = p.Play(ZfMovieWriter().end().bytes());
    ASSERT_EQ(s, &p.s);
    s->thread.join();
    EXPECT_EQ(s->state.load(), ZF_STATE_FREED);
    EXPECT_TRUE(p.shown.empty());
}

} // namespace
