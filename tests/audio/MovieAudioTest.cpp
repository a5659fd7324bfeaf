// The Zf movie's sound: the XA, IMA and PCM decoders, and the feeder on the headless recorded mixer,
// stepped one round at a time through the sleep gate.
#include "audio/movie/MovieAudio.h"
#include "audio/movie/ZfByteSource.h"
#include "fixtures/ZfMovieWriter.h"
#include "platform/sleep_gate.h"
#include "platform/headless_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using qxfix::Bytes;

namespace {

namespace hl = platform::headless;
using Samples = std::vector<std::int16_t>;

// An upper bound for each wait on the sleep gate, so a feeder that never reaches its sleep fails
// the test and does not hang it.
constexpr std::uint32_t kTimeoutMs = 5000;
// The headless device runs at this rate too; at 16-bit stereo one frame is 4 bytes, so a second of
// sound is 22050 * 4 = 88200 bytes.
constexpr std::uint32_t kRate = 22050;

// Copies whole samples only: the halved size drops an odd last byte. Going through memcpy keeps
// the byte data free of any alignment rule.
Samples ToSamples(std::span<const std::uint8_t> bytes) {
    Samples s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

// Runs a raw payload through the same layout step that yields a block's output size. A payload
// that cannot be laid out fails the expectation, and the caller then goes on with an empty block
// and never touches an empty optional.
ZfSoundBlock Layout(int channels, int compression, const Bytes& payload) {
    ZfSoundParams params = ZfSoundParams::HeaderDefaults();
    params.channels = channels;
    params.compression = compression;
    ZfLayoutFault fault;
    const auto block = ZfLayOutSound(params, payload, &fault);
    EXPECT_TRUE(block.has_value());
    return block.value_or(ZfSoundBlock{});
}

// Decodes one payload as the reader queues it; the output is the 16-bit stereo samples.
Samples Decode(ZfPlayerContext& ctx, int channels, int compression, const Bytes& payload) {
    const ZfSoundBlock block = Layout(channels, compression, payload);
    // The 64 extra bytes are a guard zone. The decoder is given the larger span, so it must stop
    // at the block's own output length by itself; a byte written past that length no longer reads
    // 0xEE and fails the check below.
    Bytes out(block.OutputBytes() + 64, 0xEE);
    const std::uint32_t n = MovieAudio::DecodeBlock(ctx, block, out);
    EXPECT_EQ(n, block.OutputBytes());
    EXPECT_TRUE(std::all_of(out.begin() + n, out.end(), [](std::uint8_t b) { return b == 0xEE; }));
    return ToSamples(std::span(out).first(n));
}

// The four predictors are the left channel's newest and older sample, then the right channel's.
// The stereo test shows the order: {1000, 0, 1000, 500} puts 1000 and 500 into the right channel's
// first prediction.
Bytes Xa(std::array<std::int16_t, 4> predictors, const Bytes& blocks) { return qxfix::ZfXaPayload(predictors, blocks); }

// A mono block is one header byte and 14 bytes of two codes each, so 28 samples. Three blocks give
// 84, and each sample is written to both channels, which makes 168 values.
TEST(MovieAudioDecode, MonoXaChunkGivesWholeBlocksWithEqualChannels) {
    ZfPlayerContext ctx;
    Bytes blocks(15 * 3);
    for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<std::uint8_t>(i * 29 + 3);
    // Overwrites each block's header byte after the pattern fill: the filter sits in the high four
    // bits and the range in the low four. The raw pattern could name a filter beyond the tables,
    // and that block would come out silent.
    for (std::size_t b = 0; b < 3; ++b) blocks[b * 15] = static_cast<std::uint8_t>(b << 4 | 9); // filters 0..2
    const Samples s = Decode(ctx, 1, ZF_XA_ADPCM, Xa({100, -50, 0, 0}, blocks));
    ASSERT_EQ(s.size(), 84u * 2);
    bool someNonZero = false;
    for (std::size_t i = 0; i < 84; ++i) {
        EXPECT_EQ(s[2 * i], s[2 * i + 1]) << i;
        someNonZero |= s[2 * i] != 0;
    }
    EXPECT_TRUE(someNonZero);
}

// The high four bits are decoded first. At range 0 a code is multiplied by 4096, so -8 gives
// -32768 and 7 gives 28672. Filter 0 ignores the predictors, which is why the odd starting values
// 1234 and 4321 must not show in the result.
TEST(MovieAudioDecode, XaFilterZeroRangeZeroGivesTheCodeAtFullScale) {
    ZfPlayerContext ctx;
    Bytes block(15, 0);
    block[1] = 0x87; // codes -8 and 7
    // The output is stereo even for a mono payload, so s[0] and s[2] are the left samples of the
    // first two frames.
    const Samples s = Decode(ctx, 1, ZF_XA_ADPCM, Xa({1234, 4321, 0, 0}, block));
    EXPECT_EQ(s[0], -32768);
    EXPECT_EQ(s[2], 28672);
}

// Left and right start from the same newest sample, 1000, but differ in filter and older sample. A
// decoder that shared either between the channels would give equal or swapped values here.
TEST(MovieAudioDecode, XaStereoKeepsAFilterAndPredictorsPerChannel) {
    ZfPlayerContext ctx;
    Bytes block(30, 0);
    block[0] = 0x12; // left filter 1, right filter 2
    block[1] = 0xCC; // range 12 both: code 0 adds nothing
    // Left: (240 * 1000 + 128) >> 8 = 938, then (240 * 938 + 128) >> 8 = 879.
    // Right: (460 * 1000 - 208 * 500 + 128) >> 8 = 1391, then (460 * 1391 - 208 * 1000 + 128) >> 8 = 1687.
    const Samples s = Decode(ctx, 2, ZF_XA_ADPCM, Xa({1000, 0, 1000, 500}, block));
    ASSERT_EQ(s.size(), 28u * 2);
    EXPECT_EQ(s[0], 938);
    EXPECT_EQ(s[1], 1391);
    EXPECT_EQ(s[2], 879);
    EXPECT_EQ(s[3], 1687);
}

// Filters 0 to 3 exist. Each header byte used here names a filter above 3 for both channels, once
// with different numbers and once with the same, and the block must still take up its 30 bytes and
// yield 28 frames so that the next one stays in step.
TEST(MovieAudioDecode, XaFilterBeyondTheTablesIsASilentBlock) {
    for (const std::uint8_t filters : {0x4F, 0xF4, 0x44}) {
        SCOPED_TRACE(static_cast<int>(filters));
        ZfPlayerContext ctx;
        Bytes blocks(60, 0x77);
        blocks[0] = filters;
        blocks[1] = 0x00;
        blocks[30] = 0x00; // the next block: filter 0, range 0
        blocks[31] = 0x00;
        // The large starting predictors would be heard in the first block if the unknown filter
        // were treated as a predicting one.
        const Samples s = Decode(ctx, 2, ZF_XA_ADPCM, Xa({3000, 2000, 3000, 2000}, blocks));
        ASSERT_EQ(s.size(), 56u * 2);
        for (std::size_t i = 0; i < 28; ++i) {
            if (filters >> 4 > 3) {
                EXPECT_EQ(s[2 * i], 0) << i;
            }
            if ((filters & 15) > 3) {
                EXPECT_EQ(s[2 * i + 1], 0) << i;
            }
        }
        // Code 7 at range 0 with filter 0: the silent block leaves nothing to predict from.
        EXPECT_EQ(s[56], 28672);
        EXPECT_EQ(s[57], 28672);
    }
}

// Each byte is one frame, with the left code in its high four bits and the right code in the low
// four. Left adds up as 0 + 11 = 11, + 30 = 41, - 63 = -22, + 9 = -13. Its index goes 8, 16, 24
// and then back to 23, since a small code lowers it by one.
TEST(MovieAudioDecode, ImaVectorWorkedByHand) {
    // Left codes 7, 7, F, 0 from step 7: +11, +30 (step 16), -63 (step 34), +9 (step 73).
    // Right codes 0, 1, 8, C from step 7: +0, +1, -0, -7 with the index held at 0 until the C.
    const Bytes codes{0x70, 0x71, 0xF8, 0x0C};
    std::array<std::int32_t, 2> predictor{}, index{};
    Bytes out(16);
    ASSERT_EQ(ZfDecodeAdpcmStereo(codes, out, predictor, index), 16u);
    EXPECT_EQ(ToSamples(out), (Samples{11, 0, 41, 1, -22, 1, -13, -6}));
    EXPECT_EQ(index, (std::array<std::int32_t, 2>{23, 2}));
}

// The three parts share predictor and index on purpose: each begins in the state the one before
// left behind, so the falling codes start from the upper limit.
TEST(MovieAudioDecode, ImaClampsItsIndexAndPredictor) {
    std::array<std::int32_t, 2> predictor{}, index{};
    Bytes out(4);
    // Code 0 at index 0 would step below it.
    ZfDecodeAdpcmStereo(Bytes{0x00}, out, predictor, index);
    EXPECT_EQ(index, (std::array<std::int32_t, 2>{0, 0}));
    // Rising codes: the index stops at 88, the predictor at 32767, and stays there.
    Bytes rising(40, 0x77);
    Bytes big(rising.size() * 4);
    ZfDecodeAdpcmStereo(rising, big, predictor, index);
    EXPECT_EQ(index, (std::array<std::int32_t, 2>{88, 88}));
    EXPECT_EQ(predictor, (std::array<std::int32_t, 2>{32767, 32767}));
    // One more frame, with code 0 on the left and 7 on the right: both would add to a predictor
    // already at 32767, so without the clamp the 16-bit output would wrap to a negative value.
    ZfDecodeAdpcmStereo(Bytes{0x07}, out, predictor, index);
    EXPECT_EQ(ToSamples(out), (Samples{32767, 32767}));
    // Falling codes stop at -32768.
    Bytes falling(20, 0xFF);
    Bytes down(falling.size() * 4);
    ZfDecodeAdpcmStereo(falling, down, predictor, index);
    EXPECT_EQ(predictor, (std::array<std::int32_t, 2>{-32768, -32768}));
}

// IMA chunks carry no starting state of their own here, so the predictor and index must live in
// the player context between calls. Cutting 300 bytes after byte 100 has to give the same samples
// as one call; a state reset at the cut would make the second part differ.
TEST(MovieAudioDecode, ImaStateGoesOnIntoTheNextChunk) {
    Bytes codes(300);
    for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = static_cast<std::uint8_t>(i * 37 + 5);
    ZfPlayerContext whole, split;
    const Samples once = Decode(whole, 2, ZF_IMA_ADPCM, codes);
    Samples twice = Decode(split, 2, ZF_IMA_ADPCM, Bytes(codes.begin(), codes.begin() + 100));
    const Samples rest = Decode(split, 2, ZF_IMA_ADPCM, Bytes(codes.begin() + 100, codes.end()));
    twice.insert(twice.end(), rest.begin(), rest.end());
    EXPECT_EQ(once, twice);
    // A new movie's context starts from zero again.
    ZfPlayerContext next;
    EXPECT_EQ(Decode(next, 2, ZF_IMA_ADPCM, codes), once);
}

// Mono must be doubled because the movie buffer is fed with stereo frames: three samples become
// six. Stereo input is already in that form and passes through unchanged.
TEST(MovieAudioDecode, PcmIsCopiedWithMonoDoubled) {
    ZfPlayerContext ctx;
    const Samples mono{1, -2, 300};
    EXPECT_EQ(Decode(ctx, 1, ZF_PCM16, qxfix::ZfPcmPayload(mono, 1)), (Samples{1, 1, -2, -2, 300, 300}));
    const Samples stereo{5, -5, 7, -7};
    EXPECT_EQ(Decode(ctx, 2, ZF_PCM16, qxfix::ZfPcmPayload(stereo, 2)), stereo);
}

TEST(MovieAudioDecode, OutputLengthsQueued) {
    struct Case {
        const char* name;
        int channels, compression;
        Bytes payload;
        std::uint32_t bytes;
    };
    // Ten samples: as mono they are ten frames and 40 bytes of output, as stereo they are five
    // frames and 20 bytes.
    const Samples five(10, 3);
    const Case cases[] = {
        {"PCM mono: 4 x samples", 1, ZF_PCM16, qxfix::ZfPcmPayload(five, 1), 4 * 10},
        {"PCM stereo: 4 x frames", 2, ZF_PCM16, qxfix::ZfPcmPayload(five, 2), 4 * 5},
        {"XA stereo with a tail: 112 x blocks", 2, ZF_XA_ADPCM, Xa({}, Bytes(30 * 2 + 7, 0)), 112 * 2},
        {"XA mono: 112 x blocks", 1, ZF_XA_ADPCM, Xa({}, Bytes(15 * 4, 0)), 112 * 4},
        {"IMA: 4 x payload", 1, ZF_IMA_ADPCM, Bytes(123, 0x31), 4 * 123},
    };
    // The queued length must be known before decoding, so the layout's figure and the decoder's
    // count are checked against the same number. In the XA case with a tail, 67 bytes hold two
    // whole 30-byte blocks and the last 7 bytes give no output. The IMA case says one channel and
    // still yields 4 bytes per payload byte.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZfPlayerContext ctx;
        const ZfSoundBlock block = Layout(c.channels, c.compression, c.payload);
        EXPECT_EQ(block.OutputBytes(), c.bytes);
        Bytes out(c.bytes);
        EXPECT_EQ(MovieAudio::DecodeBlock(ctx, block, out), c.bytes);
        // One frame too little room: the decoder reports 0 and not a shortened length, so a caller
        // can tell that the block did not fit.
        Bytes tooSmall(c.bytes - 4);
        EXPECT_EQ(MovieAudio::DecodeBlock(ctx, block, tooSmall), 0u);
    }
}

// A movie's sound output on the headless device at the movie's own rate, so one advanced frame
// moves the play cursor by four bytes. The feeder runs behind a sleep gate.
class MovieSound : public ::testing::Test {
protected:
    // Built before SetUp runs, so recording is already on when the device and its buffers are
    // made. Without it the device keeps nothing of what it plays and Heard() would have nothing to
    // search.
    hl::ScopedSoundRecording recording;
    void SetUp() override {
        hl::SetSoundDeviceRate(kRate);
        settings.flags = ZF_USE_DIRECTSOUND;
        ctx = std::make_unique<ZfPlayerContext>();
        ctx->settings = &settings;
        ctx->sound = ZfSoundParams::SimpleHeader();
        ctx->soundRing.assign(kZfSoundRingSize, 0);
    }
    // The order matters: the feeder thread works on the context and its buffer, so it has to end
    // before either goes. Several tests stop or release by themselves first, so all three calls
    // must accept being made again with nothing left to do.
    void TearDown() override {
        MovieAudio::StopFeeder(*ctx);
        MovieAudio::ReleaseBuffer(*ctx);
        MovieAudio::ReleaseDevice(*ctx);
        ctx.reset();
        if (device) device->Release();
    }

    // The sound module's device with its playing primary buffer, handed over in the settings.
    void HandOverDevice() {
        ASSERT_EQ(platform::DirectSoundCreate(&device), platform::DS_OK);
        platform::SoundBufferDesc desc;
        desc.flags = platform::DSBCAPS_PRIMARYBUFFER | platform::DSBCAPS_CTRLVOLUME;
        ASSERT_EQ(device->CreateSoundBuffer(desc, &primary), platform::DS_OK);
        ASSERT_EQ(primary->Play(0, 0, platform::DSBPLAY_LOOPING), platform::DS_OK);
        settings.soundDevice = device;
        settings.primarySoundBuffer = primary;
    }
    // The device has to be there before a buffer can be made on it. The sync counter is put back
    // to 0 last, so the tests count only what the feeder adds.
    void OpenAndCreate() {
        MovieAudio::OpenDevice(*ctx);
        MovieAudio::CreateBuffer(*ctx);
        ctx->syncCounter = 0;
    }
    // Returns once the thread is held in its first sleep, which comes before its first round. From
    // here on the feeder moves only when a test steps the gate, so a test can look at the context
    // and queue blocks between rounds.
    void StartFeeder() {
        ASSERT_EQ(MovieAudio::StartFeeder(*ctx), 0);
        ASSERT_TRUE(gate.WaitForSleeper(kTimeoutMs));
    }
    void Start() {
        HandOverDevice();
        OpenAndCreate();
        ASSERT_NE(settings.movieSoundBuffer, nullptr);
        StartFeeder();
    }
    // ASSERT leaves only this helper when a step times out; the calling test goes on with its own
    // checks.
    void Rounds(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(gate.Step(kTimeoutMs)) << "round " << i;
    }
    // Queues decoded frames as the player does: into the ring, then the slot, then the counters.
    void Queue(const Samples& stereo, std::int32_t stamp) {
        const auto bytes = static_cast<std::uint32_t>(stereo.size() * 2);
        // A block is never split across the end of the ring. One that would reach or pass the end
        // starts again at 0, even if it would fit exactly. Nothing here checks for blocks still
        // waiting, so a test must not queue more than the ring holds.
        if (ringAt + bytes >= ctx->soundRing.size()) ringAt = 0;
        std::memcpy(ctx->soundRing.data() + ringAt, stereo.data(), bytes);
        ctx->soundQueue[static_cast<std::size_t>(ctx->soundWritten % kZfQueueSlots)] = {
            static_cast<std::int32_t>(ringAt), bytes, stamp};
        ringAt += bytes;
        // Counted only after the samples and the slot are in place, because the counters are what
        // make a block visible to the feeder.
        ++ctx->soundWritten;
        ++ctx->soundPending;
    }
    // Locking the entire buffer from offset 0 gives one unbroken part, so p1 and b1 cover it all
    // and the second part is only handed back to Unlock.
    Samples Buffer() {
        void *p1 = nullptr, *p2 = nullptr;
        std::uint32_t b1 = 0, b2 = 0;
        platform::SoundBuffer* b = settings.movieSoundBuffer;
        EXPECT_EQ(b->Lock(0, 0, &p1, &b1, &p2, &b2, platform::DSBLOCK_ENTIREBUFFER), platform::DS_OK);
        Samples s(b1 / 2);
        std::memcpy(s.data(), p1, b1);
        b->Unlock(p1, b1, p2, b2);
        return s;
    }
    // Puts a known value everywhere, so that a test can tell bytes the feeder wrote, silence
    // included, from bytes it left alone.
    void FillBuffer(std::int16_t value) {
        void *p1 = nullptr, *p2 = nullptr;
        std::uint32_t b1 = 0, b2 = 0;
        platform::SoundBuffer* b = settings.movieSoundBuffer;
        ASSERT_EQ(b->Lock(0, 0, &p1, &b1, &p2, &b2, platform::DSBLOCK_ENTIREBUFFER), platform::DS_OK);
        std::fill_n(static_cast<std::int16_t*>(p1), b1 / 2, value);
        b->Unlock(p1, b1, p2, b2);
    }
    const Samples& Heard() { return hl::HeardSamples(settings.movieSoundBuffer); }
    // Looks for one unbroken run, so a dropped, repeated or silent frame between two blocks makes
    // the search fail.
    static bool Contains(const Samples& heard, const Samples& part) {
        return std::search(heard.begin(), heard.end(), part.begin(), part.end()) != heard.end();
    }

    platform::SleepGate gate;
    ZfPlayerSettings settings;
    std::unique_ptr<ZfPlayerContext> ctx;
    platform::SoundDevice* device = nullptr;
    platform::SoundBuffer* primary = nullptr;
    std::uint32_t ringAt = 0;
};

// Frames whose samples name the block and the frame.
Samples Marked(int block, int frames) {
    // Left is block * 4000 plus the frame number, and right is minus left minus 1: frame 2 of
    // block 1 is 4002 and -4003. Swapped channels or blocks therefore show. Block numbers up to 7
    // fit 16 bits at any length; the pattern repeats after 4000 frames.
    Samples s;
    for (int i = 0; i < frames; ++i) {
        s.push_back(static_cast<std::int16_t>(block * 4000 + i % 4000));
        s.push_back(static_cast<std::int16_t>(-(block * 4000) - i % 4000 - 1));
    }
    return s;
}

// Each block is 1000 frames or 4000 bytes. The feeder writes only into the part the play cursor
// has already passed, and one block a round. A block's stamp becomes the sync counter once the
// block is written.
TEST_F(MovieSound, BlocksLandBehindTheCursorAndAreHeardInOrder) {
    Start();
    EXPECT_EQ(ctx->audio.bufferSize, kZfMovieSoundBufferSize);
    const Samples a = Marked(1, 1000), b = Marked(2, 1000), c = Marked(3, 1000);
    Queue(a, 1);
    Queue(b, 2);
    Queue(c, 3);
    hl::AdvanceSound(1500); // play cursor at 6000 bytes: room for one block
    Rounds(1);
    EXPECT_EQ(ctx->audio.writeCursor, 4000u);
    EXPECT_EQ(ctx->syncCounter, 1);
    Rounds(1); // 2000 bytes free: the next block waits
    EXPECT_EQ(ctx->audio.writeCursor, 4000u);
    EXPECT_EQ(ctx->syncCounter, 1);
    EXPECT_EQ(ctx->soundPending, 2);
    // The cursor is now at 4000 frames or 16000 bytes, so both waiting blocks fit behind it: the
    // write cursor goes from 4000 to 8000 and then 12000.
    hl::AdvanceSound(2500);
    Rounds(2);
    EXPECT_EQ(ctx->syncCounter, 3);
    EXPECT_EQ(ctx->soundPending, 0);
    EXPECT_EQ(ctx->soundTaken, 3);
    // A taken slot is marked with position -1.
    EXPECT_EQ(ctx->soundQueue[0].position, -1);
    // The blocks lie behind the play cursor, so they are heard only when it comes round again:
    // 8192 frames are the buffer's 32768 bytes.
    hl::AdvanceSound(8192); // once round the buffer
    Samples abc = a;
    abc.insert(abc.end(), b.begin(), b.end());
    abc.insert(abc.end(), c.begin(), c.end());
    EXPECT_TRUE(Contains(Heard(), abc));
}

// The first round fills the 4000 bytes behind the cursor with silence. The later two find no room
// and write nothing, yet the sync counter still goes up by one each time, so it keeps running when
// the movie has no sound queued.
TEST_F(MovieSound, AnEmptyQueueWritesSilenceAndCountsEveryRound) {
    Start();
    FillBuffer(0x1111);
    hl::AdvanceSound(1000);
    for (int round = 1; round <= 3; ++round) {
        Rounds(1);
        EXPECT_EQ(ctx->syncCounter, round);
        EXPECT_EQ(ctx->audio.writeCursor, 4000u);
    }
    const Samples s = Buffer();
    EXPECT_TRUE(std::all_of(s.begin(), s.begin() + 2000, [](std::int16_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(s.begin() + 2000, s.end(), [](std::int16_t v) { return v == 0x1111; }));
}

// A block of 40960 bytes can never fit the 32768-byte buffer at once, so waiting for room would
// last forever. Each advance frees 16000 bytes: the parts are 16000, 16000 and 8960. The block
// stays pending and its stamp is held back until the last part is in.
TEST_F(MovieSound, ABlockLargerThanTheBufferGoesInPartsAndIsHeardWhole) {
    Start();
    const Samples big = Marked(5, 10240); // 40960 bytes
    Queue(big, 9);
    for (int part = 1; part <= 3; ++part) {
        hl::AdvanceSound(4000);
        Rounds(1);
        EXPECT_EQ(ctx->soundPending, part < 3 ? 1 : 0) << part;
        EXPECT_EQ(ctx->syncCounter, part < 3 ? 0 : 9) << part;
    }
    // The write cursor wraps at the buffer's end: 40960 - 32768 = 8192.
    EXPECT_EQ(ctx->audio.writeCursor, 40960u - 32768u);
    hl::AdvanceSound(8192);
    EXPECT_TRUE(Contains(Heard(), big));
}

TEST_F(MovieSound, ABufferLostAtEveryLockLetsTheBlocksPass) {
    Start();
    hl::KeepSoundBufferLost(settings.movieSoundBuffer);
    Queue(Marked(1, 1000), 1);
    Queue(Marked(2, 1000), 2);
    // The cursor cannot be read: it moves on 882 bytes a round, and each block counts as played.
    Rounds(10);
    EXPECT_EQ(ctx->soundPending, 0);
    EXPECT_EQ(ctx->syncCounter, 2);
    EXPECT_EQ(MovieAudio::StopFeeder(*ctx), 0);
}

TEST_F(MovieSound, StoppingBeforeTheFirstRoundLeavesTheBufferAlone) {
    HandOverDevice();
    OpenAndCreate();
    FillBuffer(0x2222);
    // There is room and a block waiting, so a round that ran by mistake would change the buffer,
    // the queue and the counter.
    hl::AdvanceSound(2000);
    Queue(Marked(1, 100), 4);
    StartFeeder();
    // Stopping wakes the feeder from its first sleep and it ends without doing a round. The result
    // is 0 when a thread was stopped and 1 when there was none.
    EXPECT_EQ(MovieAudio::StopFeeder(*ctx), 0);
    EXPECT_EQ(gate.SleepsEntered(), 1u);
    EXPECT_EQ(ctx->soundPending, 1);
    EXPECT_EQ(ctx->syncCounter, 0);
    const Samples s = Buffer();
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](std::int16_t v) { return v == 0x2222; }));
    EXPECT_EQ(MovieAudio::StopFeeder(*ctx), 1); // no thread any more
}

// Whatever goes wrong on the way to a playing buffer, the movie must keep its timing. The feeder
// then moves a simulated cursor by 882 bytes a round and takes blocks against it as if they were
// played.
TEST_F(MovieSound, WithoutAUsableBufferTheFeederRunsSilentAt882BytesARound) {
    enum class Fault { NoDevice, NoFlag, CreateFails, SetterFails, PlayFails };
    const struct {
        const char* name;
        Fault fault;
    } cases[] = {{"no device", Fault::NoDevice},           {"sound not asked for", Fault::NoFlag},
                 {"buffer cannot be made", Fault::CreateFails}, {"frequency cannot be set", Fault::SetterFails},
                 {"buffer cannot play", Fault::PlayFails}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ctx = std::make_unique<ZfPlayerContext>();
        ctx->settings = &settings;
        ctx->soundRing.assign(kZfSoundRingSize, 0);
        settings.flags = c.fault == Fault::NoFlag ? 0u : static_cast<std::uint32_t>(ZF_USE_DIRECTSOUND);
        // Set on every pass, so the missing device of the first case does not carry over into the
        // later ones.
        hl::SetSoundDeviceMissing(c.fault == Fault::NoDevice);
        if (c.fault == Fault::CreateFails) hl::FailSoundCall(hl::SoundCall::CreateSoundBuffer, platform::DSERR_OUTOFMEMORY);
        if (c.fault == Fault::SetterFails) hl::FailSoundCall(hl::SoundCall::SetFrequency, platform::DSERR_GENERIC);
        if (c.fault == Fault::PlayFails) hl::FailSoundCall(hl::SoundCall::Play, platform::DSERR_GENERIC);
        OpenAndCreate();
        EXPECT_TRUE(ctx->audio.silent);
        EXPECT_EQ(settings.movieSoundBuffer, nullptr);
        // In the last two cases the buffer is made before the call that fails, so this also checks
        // that a half-prepared buffer is given back.
        EXPECT_TRUE(hl::SoundBuffers().empty());
        EXPECT_EQ(ctx->audio.bufferSize, kZfMovieSoundBufferSize);
        Queue(Marked(1, 735), 7); // 2940 bytes: room after four rounds
        StartFeeder();
        Rounds(3);
        // Three rounds cover 3 * 882 = 2646 bytes, less than the 2940 of the block; the fourth
        // reaches 3528.
        EXPECT_EQ(ctx->soundPending, 1);
        EXPECT_EQ(ctx->audio.simulatedCursor, 3 * 882u);
        Rounds(1);
        EXPECT_EQ(ctx->soundPending, 0);
        EXPECT_EQ(ctx->syncCounter, 7);
        Rounds(2); // silence follows the cursor
        // The stamp 7 plus one for each of the two silent rounds. The write cursor has then caught
        // up with the simulated one at 6 * 882 = 5292.
        EXPECT_EQ(ctx->syncCounter, 9);
        EXPECT_EQ(ctx->audio.writeCursor, 6 * 882u);
        EXPECT_EQ(MovieAudio::StopFeeder(*ctx), 0);
        MovieAudio::ReleaseBuffer(*ctx);
        MovieAudio::ReleaseDevice(*ctx);
        EXPECT_FALSE(hl::SoundDeviceOpen());
        // Each case makes a new context with a new ring, so the write position starts over as
        // well.
        ringAt = 0;
    }
    hl::SetSoundDeviceMissing(false);
}

// Ownership decides who releases the device: one found in the settings is left open for its owner,
// one the movie opened is closed and its pointer in the settings cleared.
TEST_F(MovieSound, AHandedOverDeviceStaysAndAnOwnDeviceIsReleased) {
    HandOverDevice();
    settings.flags |= ZF_PRIMARY_SIZED_SOUND;
    OpenAndCreate();
    EXPECT_FALSE(ctx->audio.ownsDevice);
    EXPECT_EQ(ctx->audio.bufferSize, kRate * 4); // the primary buffer's size
    ASSERT_NE(settings.movieSoundBuffer, nullptr);
    MovieAudio::ReleaseBuffer(*ctx);
    MovieAudio::ReleaseDevice(*ctx);
    EXPECT_EQ(settings.soundDevice, device);
    EXPECT_TRUE(hl::SoundBuffers().empty());
    device->Release();
    // Cleared so that TearDown does not release the device a second time.
    device = nullptr;

    // Nothing handed over: the movie opens the device itself and releases it at the end.
    settings.soundDevice = nullptr;
    settings.primarySoundBuffer = nullptr;
    settings.flags = ZF_USE_DIRECTSOUND | ZF_PRIMARY_SIZED_SOUND;
    ctx = std::make_unique<ZfPlayerContext>();
    ctx->settings = &settings;
    ctx->sound = ZfSoundParams::SimpleHeader();
    OpenAndCreate();
    EXPECT_TRUE(ctx->audio.ownsDevice);
    EXPECT_TRUE(hl::SoundDeviceOpen());
    // With no primary buffer handed over there is no size to copy, so the flag has no effect and
    // the standard size is used.
    EXPECT_EQ(ctx->audio.bufferSize, kZfMovieSoundBufferSize);
    EXPECT_FALSE(ctx->audio.silent);
    MovieAudio::ReleaseBuffer(*ctx);
    MovieAudio::ReleaseDevice(*ctx);
    EXPECT_EQ(settings.soundDevice, nullptr);
    EXPECT_FALSE(hl::SoundDeviceOpen());
}

// The reader's sound blocks decoded into the ring as the player queues them.
class RingSink : public ZfChunkSink {
public:
    explicit RingSink(ZfPlayerContext& ctx) : ctx_(ctx) {}
    std::span<std::uint8_t> FrameSpace(std::uint32_t size) override {
        // The space is reused, so a span from an earlier call must not be kept past the next one.
        // The pictures themselves are dropped.
        frame_.assign(size, 0);
        return frame_;
    }
    void QueueFrame(int, std::span<std::uint8_t>) override {}
    void QueueSound(const ZfSoundBlock& block) override {
        // Sized to the exact output length, so the decoder has no spare room.
        Bytes out(block.OutputBytes());
        ASSERT_EQ(MovieAudio::DecodeBlock(ctx_, block, out), out.size());
        const Samples s = ToSamples(out);
        decoded.insert(decoded.end(), s.begin(), s.end());
        queue(s);
    }
    // Must be set before the first sound block arrives, since calling an empty std::function
    // throws.
    std::function<void(const Samples&)> queue;
    Samples decoded;

private:
    ZfPlayerContext& ctx_;
    Bytes frame_;
};

TEST_F(MovieSound, TheFixtureMoviesSoundIsHeardThroughTheBuffer) {
    ZfMemorySource source(qxfix::SmallZfMovie());
    settings.hasSound = ZfPlayer::ProbeSound(source);
    ASSERT_TRUE(settings.hasSound);
    RingSink sink(*ctx);
    int stamp = 0;
    sink.queue = [&](const Samples& s) { Queue(s, ++stamp); };
    ctx->source = &source;
    ctx->sink = &sink;
    // Reads to the end before the feeder starts, so the whole movie's sound is queued in one go; a
    // negative result ends the loop.
    while (ZfPlayer::ReadChunk(*ctx) >= 0) {}
    ASSERT_EQ(ctx->soundPending, 4);
    EXPECT_EQ(ctx->sound.sampleRate, static_cast<std::int32_t>(kRate));

    // An IMA stream decoded in one go: the state carries over the chunks.
    Bytes ima(735);
    for (std::size_t i = 0; i < ima.size(); ++i) ima[i] = static_cast<std::uint8_t>(i * 7);
    Bytes all;
    // The movie's four sound chunks carry the same 735 bytes, but decode to different samples,
    // because each one starts from the state the last one left.
    for (int i = 0; i < 4; ++i) all.insert(all.end(), ima.begin(), ima.end());
    std::array<std::int32_t, 2> predictor{}, index{};
    Bytes expected(all.size() * 4);
    ZfDecodeAdpcmStereo(all, expected, predictor, index);
    ASSERT_EQ(sink.decoded, ToSamples(expected));

    Start();
    // Frees 32000 bytes, more than the 4 * 2940 = 11760 queued, so each of the four rounds takes
    // one block.
    hl::AdvanceSound(8000);
    Rounds(4);
    EXPECT_EQ(ctx->soundPending, 0);
    EXPECT_EQ(ctx->syncCounter, 4);
    hl::AdvanceSound(8192);
    EXPECT_TRUE(Contains(Heard(), sink.decoded));
}

} // namespace
