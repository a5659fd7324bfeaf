// The software mixer behind the sound device, on the recorded headless output.
#include "platform/headless_sound.h"
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

namespace hl = platform::headless;
using namespace platform;

// Samples are taken as two bytes each, and the byte rate is built on the block size, so blockAlign
// has to be set first. Pcm(2, 44100) gives a block of 4 bytes and 176,400 bytes a second.
WaveFormat Pcm(std::uint16_t channels, std::uint32_t rate) {
    WaveFormat f;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.blockAlign = static_cast<std::uint16_t>(channels * 2);
    f.avgBytesPerSec = rate * f.blockAlign;
    return f;
}

// The recording is a member, so it exists before SetUp opens the device and outlasts the release
// in TearDown.
class Mixer : public ::testing::Test {
protected:
    // The primary buffer has to be looping before any test listens: while it is stopped, the other
    // buffers stand still and the output is silent. A test that changes the device's rate calls
    // this a second time to reopen everything.
    void SetUp() override {
        ASSERT_EQ(DirectSoundCreate(&device), DS_OK);
        SoundBufferDesc desc;
        desc.flags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME;
        ASSERT_EQ(device->CreateSoundBuffer(desc, &primary), DS_OK);
        ASSERT_EQ(primary->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    }
    void TearDown() override {
        if (device) device->Release();
    }
    // A playing buffer of frames filled with one value per channel.
    SoundBuffer* Constant(std::uint16_t channels, std::uint32_t rate, std::uint32_t frames, std::int16_t left,
                          std::int16_t right = 0) {
        const WaveFormat f = Pcm(channels, rate);
        SoundBufferDesc desc;
        desc.flags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2;
        // A mono frame is 2 bytes, so 1000 frames make a buffer of 2000 bytes; the offsets in the
        // lock test count on that.
        desc.bufferBytes = frames * f.blockAlign;
        desc.format = &f;
        SoundBuffer* b = nullptr;
        EXPECT_EQ(device->CreateSoundBuffer(desc, &b), DS_OK);
        void* p = nullptr;
        std::uint32_t n = 0;
        // With DSBLOCK_ENTIREBUFFER the zero offset and size don't matter, and a lock of the whole
        // buffer from its start can't wrap, so no second piece is asked for.
        EXPECT_EQ(b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
        auto* s = static_cast<std::int16_t*>(p);
        for (std::uint32_t i = 0; i < frames; ++i) {
            s[i * channels] = left;
            if (channels == 2) s[i * channels + 1] = right;
        }
        b->Unlock(p, n, nullptr, 0);
        // Looping keeps the constant sounding however far a test advances the device, even past
        // the end of the buffer.
        EXPECT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        return b;
    }
    // The last mixed frame's left and right.
    static std::pair<int, int> LastFrame() {
        // The output interleaves left and right, so the last two values are one frame. At least
        // one frame must have been mixed before this is called.
        const auto& out = hl::MixedOutput();
        return {out[out.size() - 2], out[out.size() - 1]};
    }

    hl::ScopedSoundRecording recording;
    SoundDevice* device = nullptr;
    SoundBuffer* primary = nullptr;
};

// A setting v scales by 10^(v/2000): -600 turns 10000 into 5011 and -2000 turns it into 1000. A
// positive pan lowers the left channel, a negative one the right, and it adds to the volume:
// volume -600 with pan -600 leaves the right at -1200, about 2511.
TEST_F(Mixer, VolumeAndPanLowerTheChannelsInHundredthsOfADecibel) {
    SoundBuffer* b = Constant(1, 22048, 1000, 10000);
    const struct {
        std::int32_t volume, pan;
        int left, right;
    } cases[] = {{0, 0, 10000, 10000},       {-600, 0, 5011, 5011},     {0, 600, 5011, 10000},
                 {0, -2000, 10000, 1000},    {-600, -600, 5011, 2511},  {0, DSBPAN_RIGHT, 0, 10000},
                 {DSBVOLUME_MIN, 0, 0, 0}};
    for (const auto& c : cases) {
        ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
        ASSERT_EQ(b->SetPan(c.pan), DS_OK);
        // New settings show in frames mixed after them, so the device has to advance before the
        // last frame is read.
        hl::AdvanceSound(10);
        const auto [l, r] = LastFrame();
        EXPECT_NEAR(l, c.left, 2) << c.volume << " " << c.pan;
        EXPECT_NEAR(r, c.right, 2) << c.volume << " " << c.pan;
    }
    // Zero is full volume and nothing amplifies, so 1 is out of range; -10001 is one step past
    // full left.
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetPan(-10001), DSERR_INVALIDPARAM);
    // The primary buffer's volume lowers everything.
    ASSERT_EQ(b->SetPan(0), DS_OK);
    // The last case left the buffer at its minimum volume, which would hide the effect of the
    // primary's.
    ASSERT_EQ(b->SetVolume(0), DS_OK);
    ASSERT_EQ(primary->SetVolume(-600), DS_OK);
    hl::AdvanceSound(10);
    EXPECT_NEAR(LastFrame().first, 5011, 2);
}

// AdvanceSound counts device frames. The buffer's rate is half the device's, so 2000 frames
// consume 1000 samples, or 2000 bytes. The write cursor leads by 660 bytes, 330 samples, just
// under 30 ms at this rate.
TEST_F(Mixer, TheCursorsMoveAtTheBuffersRateAndFrequencyZeroIsItsOwn) {
    SoundBuffer* b = Constant(1, 11024, 20000, 100);
    std::uint32_t play = 0, write = 0;
    hl::AdvanceSound(2000); // the device runs at 22,048
    b->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 2000u); // 1000 samples
    EXPECT_EQ(write, 2000u + 660u);
    ASSERT_EQ(b->SetFrequency(44096), DS_OK);
    // At 44,096, twice the device's rate, 2000 device frames consume 4000 samples, which moves the
    // cursor 8000 bytes.
    hl::AdvanceSound(2000);
    b->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 2000u + 8000u);
    EXPECT_EQ(hl::HeardSamples(b).size(), 1000u + 4000u);
    ASSERT_EQ(b->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
    std::uint32_t f = 0;
    b->GetFrequency(&f);
    EXPECT_EQ(f, 11024u);
    EXPECT_EQ(b->SetFrequency(50), DSERR_INVALIDPARAM);
    // The cursor wraps at the end of the buffer.
    hl::AdvanceSound(2 * 15000);
    b->GetCurrentPosition(&play, nullptr);
    // Back at half the device's rate, 30,000 frames consume 15,000 samples. With the 5000 before
    // them that is exactly the buffer's 20,000, so the cursor reads 0 and not the buffer's size.
    EXPECT_EQ(play, (5000u + 15000u) % 20000u * 2);
}

TEST_F(Mixer, AStereoBufferKeepsItsChannelsWhenResampled) {
    device->Release();
    // Cleared so that TearDown doesn't release the old device again if the reopening in SetUp
    // fails.
    device = nullptr;
    hl::SetSoundDeviceRate(48000);
    SetUp();
    SoundBuffer* b = Constant(2, 44100, 4410, 3000, -2000);
    // 4800 frames at 48,000 last a tenth of a second, as do the buffer's 4410 frames at 44,100:
    // one full round, counted below as 8820 samples over both channels.
    hl::AdvanceSound(4800);
    const auto [l, r] = LastFrame();
    EXPECT_EQ(l, 3000);
    EXPECT_EQ(r, -2000);
    EXPECT_NEAR(static_cast<double>(hl::HeardSamples(b).size()), 2 * 4410, 2); // a step truncated to 32 bits
}

TEST_F(Mixer, ALockWrapsInTwoPiecesAndChecksItsRange) {
    SoundBuffer* b = Constant(1, 22048, 1000, 0);
    void *p1 = nullptr, *p2 = nullptr;
    std::uint32_t n1 = 0, n2 = 0;
    // The buffer holds 2000 bytes, so 600 from offset 1800 give 200 up to the end and 400 from the
    // start. The second pointer is therefore the buffer's base, 1800 bytes before the first.
    ASSERT_EQ(b->Lock(1800, 600, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 200u);
    EXPECT_EQ(n2, 400u);
    EXPECT_EQ(static_cast<std::uint8_t*>(p1) - static_cast<std::uint8_t*>(p2), 1800);
    b->Unlock(p1, n1, p2, n2);
    ASSERT_EQ(b->Lock(100, 200, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 200u);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(n2, 0u);
    // Offset 2000 is the first byte past the end, and 2002 bytes are more than the whole buffer.
    // The third call would wrap but gives no place for the second piece.
    EXPECT_EQ(b->Lock(2000, 2, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(0, 2002, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(1800, 600, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(primary->Lock(0, 4, &p1, &n1, &p2, &n2, 0), DSERR_PRIOLEVELNEEDED);
}

TEST_F(Mixer, ALostBufferStopsAndRefusesUntilRestored) {
    SoundBuffer* b = Constant(1, 22048, 1000, 500);
    hl::LoseSoundBuffer(b);
    std::uint32_t status = 0;
    b->GetStatus(&status);
    // The whole status is compared, so the playing and looping bits must be gone as well.
    EXPECT_EQ(status, DSBSTATUS_BUFFERLOST);
    void* p = nullptr;
    std::uint32_t n = 0;
    EXPECT_EQ(b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DSERR_BUFFERLOST);
    EXPECT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DSERR_BUFFERLOST);
    hl::AdvanceSound(100);
    EXPECT_EQ(LastFrame().first, 0);
    ASSERT_EQ(b->Restore(), DS_OK);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    b->GetStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    hl::AdvanceSound(100);
    // The samples written before the loss sound again, though nothing has refilled the buffer.
    EXPECT_EQ(LastFrame().first, 500);
}

// The secondary buffer is never stopped itself. Output frames are still produced, but they are
// zero and its cursor stays at the start.
TEST_F(Mixer, AStoppedPrimaryBufferMovesNothingAndIsSilent) {
    SoundBuffer* b = Constant(1, 22048, 1000, 500);
    ASSERT_EQ(primary->Stop(), DS_OK);
    hl::AdvanceSound(100);
    std::uint32_t play = 0;
    b->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(LastFrame().first, 0);
}

TEST_F(Mixer, BadFormatsAndSettingsAreRefused) {
    // The block size is changed along with the sample size or channel count, so a mismatch between
    // them isn't what gets the format refused.
    const WaveFormat eightBit = [] {
        WaveFormat f = Pcm(1, 22050);
        f.bitsPerSample = 8;
        f.blockAlign = 1;
        return f;
    }();
    const WaveFormat threeChannels = [] {
        WaveFormat f = Pcm(2, 22050);
        f.channels = 3;
        f.blockAlign = 6;
        return f;
    }();
    const WaveFormat mono = Pcm(1, 22050);
    SoundBuffer* b = nullptr;
    for (const WaveFormat* f : {&eightBit, &threeChannels}) {
        SoundBufferDesc desc{0, 1024, f};
        EXPECT_EQ(device->CreateSoundBuffer(desc, &b), DSERR_BADFORMAT);
        EXPECT_EQ(b, nullptr);
    }
    // A mono block is 2 bytes, so 1023 bytes don't make whole frames.
    SoundBufferDesc odd{0, 1023, &mono};
    EXPECT_EQ(device->CreateSoundBuffer(odd, &b), DSERR_INVALIDPARAM);
    // Created with no flags, this buffer has no pan control, and even a centred pan is refused.
    // Playing without DSBPLAY_LOOPING is refused too.
    SoundBufferDesc plain{0, 1024, &mono};
    ASSERT_EQ(device->CreateSoundBuffer(plain, &b), DS_OK);
    EXPECT_EQ(b->SetPan(0), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(b->Play(0, 0, 0), DSERR_INVALIDPARAM);
    // SetUp already made the primary buffer, and a second one is not given out.
    SoundBufferDesc again{DSBCAPS_PRIMARYBUFFER, 0, nullptr};
    EXPECT_EQ(device->CreateSoundBuffer(again, &b), DSERR_ALLOCATED);
    EXPECT_EQ(device->SetCooperativeLevel(1, DSSCL_EXCLUSIVE), DS_OK);
    EXPECT_EQ(device->SetCooperativeLevel(1, 9), DSERR_INVALIDPARAM);
}

TEST(SoundDeviceOpen, OneDeviceAtATimeAndAMissingOneIsNoDriver) {
    SoundDevice* a = nullptr;
    SoundDevice* b = nullptr;
    ASSERT_EQ(DirectSoundCreate(&a), DS_OK);
    EXPECT_EQ(DirectSoundCreate(&b), DSERR_ALLOCATED);
    EXPECT_EQ(b, nullptr);
    // Released first, so that the next refusal comes from the missing driver and not from a device
    // still open.
    a->Release();
    hl::SetSoundDeviceMissing(true);
    EXPECT_EQ(DirectSoundCreate(&b), DSERR_NODRIVER);
    EXPECT_EQ(b, nullptr);
    EXPECT_FALSE(hl::SoundDeviceOpen());
    hl::SetSoundDeviceMissing(false);
    ASSERT_EQ(DirectSoundCreate(&b), DS_OK);
    b->Release();
}

} // namespace
