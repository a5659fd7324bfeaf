// The voices: what is heard of a sound started anywhere in the buffer, freeing, lost buffers, and
// the busy flag shared with the cursor timer.
#include "SoundFixture.h"

#include "audio/AudioLock.h"
#include "core/WinApp.h"
#include "gumps/MouseManager.h"
#include "platform/sleep_gate.h"
#include "platform/window.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <tuple>

namespace {

using namespace soundtest;

// One shape of sound to start. The length is counted in samples and must be that of the fixture's
// sound with this index, because the expected wave is computed from it: it marks where silence
// begins, or the period of a loop.
struct SoundCase {
    const char* name;
    int sound;
    std::size_t length;
    bool loop;
};
void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

// Play cursor positions (in samples) when the sound starts: early and late in each half; the last
// has the write cursor wrapped past the end while the play cursor has not.
constexpr std::uint32_t kStarts[] = {100, 16000, 16500, 32600};

const SoundCase kSounds[] = {
    {"ShorterThanAHalf", kShort, kShortSamples, false},
    {"BetweenAHalfAndTheBuffer", kMiddle, kMiddleSamples, false},
    {"LongerThanTheBuffer", kLong, kLongSamples, false},
    {"ShortLoop", kLoopShort, kLoopShortSamples, true},
    {"LongLoop", kLong, kLongSamples, true},
};

// Combines the sound fixture with a parameter of start position and sound. WithParamInterface is
// used because the fixture is already a test class; four starts by five sounds make twenty tests.
class VoiceStart : public Sound, public ::testing::WithParamInterface<std::tuple<std::uint32_t, SoundCase>> {};

// The sound is heard once from the write cursor on and then silence, or its loop repeats without a
// gap; nothing is skipped or heard twice.
TEST_P(VoiceStart, EverySampleIsHeardOnceInOrder) {
    const auto [start, sound] = GetParam();
    StartSound();
    // Moves the cursor before the voice starts. Samples are 16 bits wide and the cursor counts
    // bytes, so a start of 16500 is read back as 33000.
    Play(start);
    ASSERT_EQ(PlayCursor(0), start * 2);
    hl::ClearHeardSamples(VoiceAt(0).Buffer());
    ASSERT_TRUE(VoiceAt(0).Start(sound.sound, 0, 0, sound.loop, 0));

    // Three buffers of 32768 samples beyond the sound's length take the play cursor through both
    // halves repeatedly, so remains of the sound in either half would be heard where silence is
    // expected.
    const std::uint32_t total = static_cast<std::uint32_t>(sound.length) + 3 * 32768;
    Play(total);
    const auto& heard = Heard(0);
    ASSERT_EQ(heard.size(), total);
    // New samples are written from the write cursor on, which runs ahead of the play cursor; the
    // samples between the two are the silence that was there before.
    for (std::size_t i = 0; i < kLeadSamples; ++i) ASSERT_EQ(heard[i], 0) << "lead sample " << i;
    for (std::size_t k = 0; k + kLeadSamples < total; ++k) {
        // A loop of 1000 samples, for example, would expect sample 300 at k = 2300, while the same
        // sound played once would expect 0 there.
        const std::int16_t expected =
            sound.loop ? qxfix::CountingSample(k % sound.length) : (k < sound.length ? qxfix::CountingSample(k) : 0);
        ASSERT_EQ(heard[kLeadSamples + k], expected) << "sample " << k;
    }
    EXPECT_EQ(VoiceAt(0).Sound() == CStreamBuf::kFree, !sound.loop);
}

INSTANTIATE_TEST_SUITE_P(Sounds, VoiceStart, ::testing::Combine(::testing::ValuesIn(kStarts), ::testing::ValuesIn(kSounds)),
                         [](const auto& info) {
                             return std::string(std::get<1>(info.param).name) + "At" +
                                    std::to_string(std::get<0>(info.param));
                         });

TEST_F(Sound, AReplacedSoundIsNeverHeardAgain) {
    StartSound();
    ASSERT_TRUE(VoiceAt(0).Start(kReplaced, 0, 0, false, 0));
    Play(20000);
    hl::ClearHeardSamples(VoiceAt(0).Buffer());
    ASSERT_TRUE(VoiceAt(0).Start(kReplacing, 0, 0, false, 0));
    Play(20000 + 3 * 32768);
    const auto& heard = Heard(0);
    // Finds where the new sound sets in. If its first value is missing, first ends as heard.size()
    // and the assertion on the lead fails, so the comparison below starts from a real position.
    std::size_t first = 0;
    while (first < heard.size() && heard[first] != kReplacingFirst) ++first;
    ASSERT_LE(first, kLeadSamples);
    // The new sound is 20000 samples long, more than one half of 16384; from k = 20000 on,
    // leftovers of either sound would break the expected silence.
    for (std::size_t k = 0; k + first < heard.size(); ++k)
        ASSERT_EQ(heard[first + k], k < 20000 ? qxfix::CountingSample(k, kReplacingFirst) : 0) << "sample " << k;
}

// Freed once two refills have written silence into both halves: 0.74 to 1.49 s after the start.
TEST_F(Sound, AShortSoundFreesItsVoiceBetweenAHalfAndAWholeBufferLater) {
    for (const std::uint32_t start : {100u, 16000u, 16500u, 32600u}) {
        SCOPED_TRACE(start);
        StartSound();
        Play(start);
        ASSERT_TRUE(VoiceAt(0).Start(kShort, 0, 0, false, 0));
        std::uint32_t played = 0;
        // The limit ends the loop for a voice that is not freed: played then stops at 70144, the
        // first multiple of 256 not below 70000, and the upper bound fails.
        while (VoiceAt(0).Sound() != CStreamBuf::kFree && played < 70000) {
            Play(256, 256);
            played += 256;
        }
        // The voice is looked at once per 256 samples, so both bounds are widened by one step:
        // 16128 to 33024 samples.
        EXPECT_GE(played, 16384u - 256);
        EXPECT_LE(played, 32768u + 256);
        SoundManager::shutdown();
    }
}

TEST_F(Sound, ARefillInTheSameHalfChangesNothing) {
    StartSound();
    ASSERT_TRUE(VoiceAt(0).Start(kLong, 0, 0, false, 0));
    Play(17000); // into half 1: half 0 has been refilled
    const std::int32_t position = VoiceAt(0).ReadPosition();
    for (int i = 0; i < 3; ++i) VoiceAt(0).Refill();
    EXPECT_EQ(VoiceAt(0).ReadPosition(), position);
    // The cursor moves but stays in half 1. A refill depends on the half having changed, not on
    // the position, so the read position must hold still.
    hl::AdvanceSound(100);
    VoiceAt(0).Refill();
    EXPECT_EQ(VoiceAt(0).ReadPosition(), position);
}

TEST_F(Sound, ALostBufferClearsItsVoiceWhichPlaysSilenceOn) {
    StartSound();
    // A loop would not end by itself, so a free voice after the update can be put down to the lost
    // buffer.
    ASSERT_TRUE(VoiceAt(0).Start(kLong, 0, 0, true, 0));
    Play(5000);
    hl::LoseSoundBuffer(VoiceAt(0).Buffer());
    SoundManager::Update();
    EXPECT_EQ(VoiceAt(0).Sound(), CStreamBuf::kFree);
    EXPECT_FALSE(VoiceAt(0).Loops());
    std::uint32_t status = 0;
    VoiceAt(0).Buffer()->GetStatus(&status);
    // Of the two bits, playing must be set and lost must be clear: the buffer has been restored
    // and runs again although the voice is free.
    EXPECT_EQ(status & (platform::DSBSTATUS_PLAYING | platform::DSBSTATUS_BUFFERLOST), platform::DSBSTATUS_PLAYING);
    hl::ClearHeardSamples(VoiceAt(0).Buffer());
    // 70000 samples are more than two rounds of the buffer (65536), so both halves are heard after
    // the loss.
    Play(70000);
    const auto& heard = Heard(0);
    ASSERT_EQ(heard.size(), 70000u);
    EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](std::int16_t s) { return s == 0; }));
}

// Absent, header-only, short-indexed or out-of-file items start nothing and leave the buffer alone.
TEST_F(Sound, StartOfASoundWithoutSamplesWritesNothing) {
    StartSound();
    void* p = nullptr;
    std::uint32_t n = 0;
    ASSERT_EQ(VoiceAt(0).Buffer()->Lock(0, 0, &p, &n, nullptr, nullptr, platform::DSBLOCK_ENTIREBUFFER), platform::DS_OK);
    // Fills the whole buffer with a pattern other than silence, so that even zeros written by a
    // refused start show up in the comparison after the loop.
    std::memset(p, 0x5A, n);
    VoiceAt(0).Buffer()->Unlock(p, n, nullptr, 0);
    for (const int sound : {kAbsent, kHeaderOnly, 0, 1, 3, 4, kPastTheEnd, 6, 653, CStreamBuf::kFree, -3}) {
        SCOPED_TRACE(sound);
        EXPECT_FALSE(VoiceAt(0).Start(sound, 0, 0, true, 0));
        EXPECT_EQ(VoiceAt(0).Sound(), CStreamBuf::kFree);
    }
    ASSERT_EQ(VoiceAt(0).Buffer()->Lock(0, 0, &p, &n, nullptr, nullptr, platform::DSBLOCK_ENTIREBUFFER), platform::DS_OK);
    const auto* bytes = static_cast<const std::uint8_t*>(p);
    EXPECT_TRUE(std::all_of(bytes, bytes + n, [](std::uint8_t b) { return b == 0x5A; }));
    VoiceAt(0).Buffer()->Unlock(p, n, nullptr, 0);
    EXPECT_TRUE(VoiceAt(0).Start(kOneSample, 0, 0, false, 0));
}

TEST_F(Sound, ARefusedSettingShowsItsBoxAndLeavesTheVoiceFree) {
    StartSound();
    const struct {
        hl::SoundCall call;
        const char* text;
    } cases[] = {{hl::SoundCall::SetPan, "DirectSound SetPan failed. (DSERR_INVALIDPARAM) "},
                 {hl::SoundCall::SetVolume, "DirectSound SetVolume failed. (DSERR_INVALIDPARAM) "},
                 {hl::SoundCall::SetFrequency, "DirectSound SetFrequency failed. (DSERR_INVALIDPARAM) "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        hl::FailSoundCall(c.call, platform::DSERR_INVALIDPARAM);
        EXPECT_FALSE(VoiceAt(0).Start(kShort, 0, 0, false, 0));
        EXPECT_EQ(VoiceAt(0).Sound(), CStreamBuf::kFree);
        ASSERT_FALSE(hl::MessageBoxes().empty());
        EXPECT_EQ(hl::MessageBoxes().back().text, c.text);
        EXPECT_EQ(hl::MessageBoxes().back().caption, "DirectSound Error");
        EXPECT_TRUE(g_pBusyLock->tryTake()); // released before the box
        g_pBusyLock->release();
    }
    EXPECT_TRUE(VoiceAt(0).Start(kShort, 0, 0, false, 0));
}

TEST_F(Sound, TheErrorBoxNamesKnownCodesOnly) {
    SoundManager::ShowError("Failed to create sound buffer", platform::DSERR_BUFFERLOST, "");
    SoundManager::ShowError("Failed to set cooperative level", platform::DSERR_INVALIDPARAM, "Window Handle == 7");
    // A code without a name leaves its place empty, so the two separating spaces meet: message,
    // space, nothing, space, detail.
    SoundManager::ShowError("Failed to create sound buffer", -5, "detail");
    const auto& boxes = hl::MessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "Failed to create sound buffer (DSERR_BUFFERLOST) ");
    EXPECT_EQ(boxes[1].text, "Failed to set cooperative level (DSERR_INVALIDPARAM) Window Handle == 7");
    EXPECT_EQ(boxes[2].text, "Failed to create sound buffer  detail");
    for (const auto& b : boxes) EXPECT_EQ(b.caption, "DirectSound Error");
}

TEST_F(Sound, AFailedBufferLeavesItsVoiceUnusedForGood) {
    SoundManager::CSoundManager();
    hl::FailSoundCall(hl::SoundCall::CreateSoundBuffer, platform::DSERR_OUTOFMEMORY);
    SoundManager::Init(1);
    ASSERT_EQ(hl::MessageBoxes().size(), 1u);
    EXPECT_EQ(hl::MessageBoxes()[0].text, "Failed to create sound buffer (DSERR_OUTOFMEMORY) ");
    EXPECT_EQ(VoiceAt(0).Buffer(), nullptr);
    EXPECT_FALSE(VoiceAt(0).Start(kShort, 0, 0, false, 0));
    VoiceAt(0).Refill();
    EXPECT_EQ(SoundManager::PlaySound(kShort, 0, 0, false, 0, false), 1);
}

TEST_F(Sound, TheBufferVolumeFollowsTheMasterFactor) {
    const struct {
        int requested;
        float factor;
        int output;
    } cases[] = {{0, 1.0f, 0},          {-1000, 1.0f, -1000}, {-2500, 1.0f, -2500}, {0, 0.0f, -2500},
                 {-1000, 0.0f, -2500},  {0, 0.5f, -1250},     {-1000, 0.5f, -1750}, {-2200, 128 / 255.0f, -2349},
                 {-1, 1.0f, -1}};
    // The results follow -2500 + (requested + 2500) * factor with the fraction cut: -1000 at 0.5
    // gives -2500 + 750 = -1750, and -2200 at 128 / 255 gives -2349.4, read as -2349.
    for (const auto& c : cases) EXPECT_EQ(OutputVolume(c.requested, c.factor), c.output) << c.requested << " " << c.factor;
}

// The cursor timer only tries the flag: its turn is skipped while a refill holds it.
TEST_F(Sound, TheCursorTurnIsSkippedWhileTheFlagIsHeld) {
    cfg::MouseThread = true;
    ASSERT_TRUE(CWinApp::CreateMainWindow(0, 0, "", 1));
    ASSERT_NE(g_cursorTimerId, 0u);
    MouseManager::startup();
    MouseManager::EnableSoftwareCursor(true);
    MouseManager::OnMouseMove(10, 10);
    hl::SetCursorPos(300, 200);
    int x = 0, y = 0;
    LockAudio();
    hl::FireTimers();
    MouseManager::GetPosition(&x, &y);
    EXPECT_EQ(x, 10);
    UnlockAudio();
    hl::FireTimers();
    MouseManager::GetPosition(&x, &y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);
    CWinApp::StopCursorTimer();
}

TEST_F(Sound, TheMainThreadWaitsWhileTheTimerHoldsTheFlag) {
    ASSERT_TRUE(g_pBusyLock->tryTake()); // the timer's turn
    std::atomic<bool> locked{false};
    // Declared outside the gate's scope so that the join comes after the gate is gone; joining
    // inside it would wait for a thread the gate keeps asleep.
    std::thread main;
    {
        // The waiting thread's sleeps wait for the gate: it is seen in one, still short of the flag.
        platform::SleepGate gate;
        main = std::thread([&] {
            LockAudio();
            locked = true;
            UnlockAudio();
        });
        // A thread asleep inside LockAudio has found the flag taken, so the check that it is not
        // locked does not depend on timing.
        EXPECT_TRUE(gate.WaitForSleeper(10000));
        EXPECT_FALSE(locked);
        g_pBusyLock->release();
    }
    main.join();
    EXPECT_TRUE(locked);
}

} // namespace
