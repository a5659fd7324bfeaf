// The Zf chunk reader: results, sound parameters and what it queues, for good and malformed chunks.
#include "audio/movie/ZfByteSource.h"
#include "audio/movie/ZfPlayer.h"
#include "core/QXReport.h"
#include "fixtures/ZfMovieWriter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

using qxfix::Bytes;
using qxfix::ZfMovieWriter;
using qxfix::ZfRecord;

namespace {

// The payload is a copy because RecordingSink hands out the same buffer for each video frame. A
// stored span into it would show the bytes of a later frame, or dangle once the buffer is
// reallocated.
struct QueuedFrame {
    int type;
    Bytes payload;
};
// Tests take the parameters from block and the bytes from data. The bytes are copied during the
// QueueSound call, so a test need not care how long the memory behind block.data stays valid.
struct QueuedSound {
    ZfSoundBlock block;
    Bytes data;
};

// Records what the reader hands over; the video ring is one plain buffer.
class RecordingSink : public ZfChunkSink {
public:
    // Resizing the one buffer ends the life of the previous frame's contents, so QueueFrame has to
    // copy before the next request. An empty span from this method means there is no room, which a
    // FullSink further down uses.
    std::span<std::uint8_t> FrameSpace(std::uint32_t size) override {
        ring.assign(size, 0);
        return ring;
    }
    void QueueFrame(int type, std::span<std::uint8_t> payload) override {
        frames.push_back({type, Bytes(payload.begin(), payload.end())});
    }
    void QueueSound(const ZfSoundBlock& block) override {
        sounds.push_back({block, Bytes(block.data.begin(), block.data.end())});
    }
    Bytes ring;
    std::vector<QueuedFrame> frames;
    std::vector<QueuedSound> sounds;
};

// One movie read chunk by chunk.
struct Movie {
    // ProbeSound has to run before the first ReadChunk, since settings.hasSound decides whether
    // sound data is queued or skipped. The context holds pointers to this object's own members, so
    // a Movie must stay where it was built while ctx is in use.
    explicit Movie(const Bytes& bytes) : source(bytes) {
        settings.hasSound = ZfPlayer::ProbeSound(source);
        ctx = std::make_unique<ZfPlayerContext>();
        ctx->settings = &settings;
        ctx->source = &source;
        ctx->sink = &sink;
    }
    // The results seen in these tests are 0 for a sound header, 1 for video, 2 for sound, 4 for a
    // chunk passed over, -1 for an end and -2 for a broken or truncated chunk. The first negative
    // result is kept as the last entry; the limit stops the loop if no end is ever reported.
    std::vector<int> readAll(int limit = 32) {
        std::vector<int> results;
        for (int i = 0; i < limit; ++i) {
            results.push_back(ZfPlayer::ReadChunk(*ctx));
            if (results.back() < 0) break;
        }
        return results;
    }
    ZfMemorySource source;
    ZfPlayerSettings settings;
    RecordingSink sink;
    std::unique_ptr<ZfPlayerContext> ctx;
};

// The search resumes one character after the start of each match, so overlapping matches count
// too: "aa" occurs twice in "aaa".
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Bytes count up from first and wrap after 255, so some(4) is 1, 2, 3, 4. Neighbouring bytes
// differ, which makes a payload copied from the wrong offset visible.
Bytes some(std::size_t n, std::uint8_t first = 1) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(first + i);
    return b;
}

// Two channels, 22050 Hz, compression 10. With that compression one byte is one frame, so even the
// four-byte payloads used below are valid sound blocks.
const Bytes kHeader = qxfix::ZfSoundHeaderPayload(2, 22050, 10);

} // namespace

// Cases that expect an end put a good sound chunk behind it. A reader that passed over the ending
// chunk would go on to report 2 for that sound, and the list would no longer match.
TEST(ZfReader, ChunkResultsByKind) {
    const Bytes four = some(4);
    struct Case {
        const char* what;
        Bytes movie;
        std::vector<int> results;
    };
    // Runs the given builder on a fresh writer, so a row holds exactly the chunks written in its
    // own lambda and nothing from the row before.
    auto movie = [](auto build) {
        ZfMovieWriter w;
        build(w);
        return w.bytes();
    };
    // The size field counts the eight header bytes, so 8 is an empty chunk, 7 and 0 are malformed,
    // and 20 promises 12 payload bytes where four follow. An oversized chunk is different: its
    // size is still usable, so the reader reports 4, steps over it and reads the next chunk. The
    // limits are 32768 bytes for sound and 700000 for video, both still accepted.
    const std::vector<Case> cases = {
        {"end at a chunk boundary", movie([&](auto& w) { w.soundHeader(kHeader); }), {0, -1}},
        {"end inside a header", movie([&](auto& w) { w.soundHeader(kHeader).raw(Bytes{'S', 'C', 'D'}); }), {0, -2}},
        {"end inside a payload", movie([&](auto& w) { w.soundHeader(kHeader).chunkWithSize("SCDl", 20, four); }), {0, -2}},
        {"each end tag", movie([&](auto& w) { w.soundHeader(kHeader).chunk("1SNe").sound(four); }), {0, -1}},
        {"SEND", movie([&](auto& w) { w.chunk("SEND", four).sound(four); }), {-1}},
        {"skipped kinds, empty or not",
         movie([&](auto& w) { w.soundHeader(kHeader).chunk("SCCl", four).chunk("SCLl").chunk("lCCS", four).chunk("lLCS").sound(four).end(); }),
         {0, 4, 4, 4, 4, 2, -1}},
        {"every sound header and data tag",
         movie([&](auto& w) {
             // 1SNh has to come first. The probe does not accept lHCS as an opening chunk, and
             // without sound the three data chunks would give 4 instead of 2.
             w.chunk("1SNh", kHeader).chunk("1SNd", four).chunk("lHCS", kHeader).chunk("SNDC", four).chunk("CDNS", four).end();
         }),
         {0, 2, 0, 2, 2, -1}},
        {"every video tag",
         movie([&](auto& w) {
             // Eight tags share the result 1; the frame type reaches the sink separately. The
             // twelve counting bytes are no real frame, so the result does not depend on what the
             // payload says.
             for (const char* t : {"TGVk", "kVGT", "TGVf", "fVGT", "MZFf", "pQGT", "ZF2f", "pIQT"}) w.chunk(t, some(12));
             w.end();
         }),
         {1, 1, 1, 1, 1, 1, 1, 1, -1}},
        {"sound data without sound is skipped, even empty",
         movie([&](auto& w) { w.video(1, some(12)).sound(four).sound({}).soundHeader(kHeader).sound(four).end(); }),
         {1, 4, 4, 0, 4, -1}},
        {"empty sound data with sound ends", movie([&](auto& w) { w.soundHeader(kHeader).sound({}).sound(four); }), {0, -1}},
        {"empty video ends", movie([&](auto& w) { w.soundHeader(kHeader).video(2, {}).sound(four); }), {0, -1}},
        {"empty sound header ends", movie([&](auto& w) { w.soundHeader({}).sound(four); }), {-1}},
        {"empty SEAD ends", movie([&](auto& w) { w.chunk("SEAD").sound(four); }), {-1}},
        {"size below 8", movie([&](auto& w) { w.soundHeader(kHeader).chunkWithSize("SCDl", 7, four); }), {0, -2}},
        {"size 0", movie([&](auto& w) { w.chunkWithSize("TGVk", 0, four); }), {-2}},
        {"unknown tag, then a valid chunk",
         movie([&](auto& w) { w.soundHeader(kHeader).chunk("ABCD", some(40)).sound(four).end(); }), {0, 4, 2, -1}},
        {"oversized sound data", movie([&](auto& w) { w.soundHeader(kHeader).sound(Bytes(32769)).sound(four).end(); }),
         {0, 4, 2, -1}},
        {"sound data at its limit", movie([&](auto& w) { w.soundHeader(kHeader).sound(Bytes(32768)).end(); }), {0, 2, -1}},
        {"oversized sound header", movie([&](auto& w) { w.chunk("SCHl", Bytes(32769)).sound(four).end(); }), {4, 2, -1}},
        {"oversized skipped kind", movie([&](auto& w) { w.soundHeader(kHeader).chunk("SCCl", Bytes(40000)).sound(four).end(); }),
         {0, 4, 2, -1}},
        {"oversized video", movie([&](auto& w) { w.soundHeader(kHeader).video(3, Bytes(700001)).sound(four).end(); }),
         {0, 4, 2, -1}},
        {"video at the ring's size", movie([&](auto& w) { w.soundHeader(kHeader).video(3, Bytes(700000)).end(); }),
         {0, 1, -1}},
    };
    for (const Case& c : cases) {
        Movie m(c.movie);
        EXPECT_EQ(m.readAll(), c.results) << c.what;
    }
}

// Expects the probe to look at the first chunk alone. lHCS gives false there although ReadChunk
// accepts it as a sound header, and a movie of three bytes gives false rather than an error.
TEST(ZfReader, SoundOnlyWhenTheFirstChunkIsASoundHeader) {
    struct Case {
        Bytes movie;
        bool hasSound;
    };
    const Bytes four = some(4);
    const std::vector<Case> cases = {
        {ZfMovieWriter().video(1, some(12)).soundHeader(kHeader).sound(four).end().bytes(), false},
        {ZfMovieWriter().chunk("lHCS", kHeader).sound(four).end().bytes(), false},
        {ZfMovieWriter().chunk("1SNh", kHeader).end().bytes(), true},
        {ZfMovieWriter().soundHeader(kHeader).end().bytes(), true},
        {ZfMovieWriter().simpleSoundHeader().end().bytes(), true},
        {Bytes{'S', 'E', 'A'}, false},
    };
    for (const Case& c : cases) {
        Movie m(c.movie);
        EXPECT_EQ(m.settings.hasSound, c.hasSound);
        // Without the return to the start, ReadChunk would miss the opening header and the sound
        // after it would be read with the wrong parameters.
        EXPECT_EQ(m.source.Position(), 0u); // the probe leaves the position at the start
    }
    // With the first chunk a video frame, later sound is skipped and nothing is queued.
    Movie m(cases[0].movie);
    // Video gives 1, the header still gives 0 although hasSound is false, and its data gives 4. So
    // the setting suppresses sound data, not the reading of headers.
    EXPECT_EQ(m.readAll(), (std::vector<int>{1, 0, 4, -1}));
    EXPECT_TRUE(m.sink.sounds.empty());
}

// Records start after the first 0xFD found from byte 4 on. Each is a tag, a length and that many
// value bytes: 0x81 sets the sample bits, 0x82 the channels, 0x83 the compression and 0x84 the
// rate. 0x8A ends the list.
TEST(ZfReader, SoundHeaderRecords) {
    using R = ZfRecord;
    // The params initialisers are in the order sample bits, channels, rate, compression. A header
    // that sets nothing gives 16, 1, 22050, 0.
    struct Case {
        const char* what;
        Bytes payload;
        ZfSoundParams params;
    };
    // Written byte by byte, without the fixture: four leading bytes, the 0xFD mark, then tag 0x82
    // with length 1 and value 2, then the end mark.
    const Bytes fdAtFour = {0, 0, 0, 0, 0xFD, 0x82, 1, 2, 0x8A};
    // A record counts only when it is complete. In the row whose payload ends in 0x84, 4, 0, 0,
    // four value bytes are announced and two are there, so the rate stays 22050 while the two
    // channels read before it hold.
    const std::vector<Case> cases = {
        {"no records: defaults", qxfix::ZfSoundHeaderPayload({}), {16, 1, 22050, 0}},
        {"0xFD at byte 4 starts the records at byte 5", fdAtFour, {16, 2, 22050, 0}},
        {"records before 0xFD are skipped",
         qxfix::ZfSoundHeaderPayload({R::Int(0x83, 7, 1)}, {R::Int(0x82, 2, 1), R::Int(0x84, 11025, 2), R{0x8A, {}}}),
         {16, 1, 22050, 7}},
        {"one byte 0xFF is -1, two bytes 0x5622 are 22050",
         qxfix::ZfSoundHeaderPayload({R::Int(0x82, 0xFF, 1), R::Int(0x84, 0x5622, 2)}), {16, -1, 22050, 0}},
        {"three bytes sign-extend, four do not",
         qxfix::ZfSoundHeaderPayload({R::Int(0x84, 0xFFFFFE, 3), R::Int(0x81, 0x80000008LL, 4)}),
         {static_cast<std::int32_t>(0x80000008u), 1, -2, 0}},
        {"other tags skipped, the last of a tag wins",
         qxfix::ZfSoundHeaderPayload({R::Int(0x85, 9, 3), R::Int(0x84, 44100, 3), R::Int(0x84, 8000, 2), R::Int(0x83, 10, 1)}),
         {16, 1, 8000, 10}},
        {"nothing after 0x8A is read", qxfix::ZfSoundHeaderPayload({R::Int(0x82, 2, 1)}), {16, 2, 22050, 0}},
        {"without 0x8A the records read so far hold",
         qxfix::ZfSoundHeaderPayload({R::Int(0x82, 2, 1), R::Int(0x83, 7, 1)}, {}, false), {16, 2, 22050, 7}},
        {"a record running past the payload ends it", Bytes{0, 0, 0, 0, 0xFD, 0x82, 1, 2, 0x84, 4, 0, 0}, {16, 2, 22050, 0}},
        {"a tag without its length byte", Bytes{0, 0, 0, 0, 0xFD, 0x83, 1, 7, 0x84}, {16, 1, 22050, 7}},
        {"no 0xFD", Bytes{0, 0, 0, 0, 0x82, 1, 2, 0x83, 1, 7}, {16, 1, 22050, 0}},
        {"shorter than four bytes", Bytes{0xFD, 0x82}, {16, 1, 22050, 0}},
    };
    for (const Case& c : cases) {
        Bytes payload = c.payload;
        // The tail would set nine channels if it were read. It goes only behind payloads that end
        // in 0x8A, because in a truncated one it would supply the missing bytes and change the
        // case. back() needs a payload that is not empty.
        if (payload.back() == 0x8A) payload.insert(payload.end(), {0x82, 1, 9}); // never read after the end mark
        Movie m(ZfMovieWriter().soundHeader(payload).bytes());
        // Filled in beforehand so that a field the header leaves out cannot pass merely because
        // the context was new.
        m.ctx->sound = ZfSoundParams::SimpleHeader(); // each header starts from its defaults
        // The parameters mean nothing unless the header was accepted, so a wrong result ends the
        // whole test here instead of adding misleading mismatches.
        ASSERT_EQ(ZfPlayer::ReadChunk(*m.ctx), ZF_READ_SOUND_HEADER) << c.what;
        const ZfSoundParams& p = m.ctx->sound;
        EXPECT_EQ(std::tuple(p.sampleBits, p.channels, p.sampleRate, p.compression),
                  std::tuple(c.params.sampleBits, c.params.channels, c.params.sampleRate, c.params.compression))
            << c.what;
    }
}

// The first header sets one channel, 8000 Hz and compression 0, all different from what is
// expected at the end, so the test passes only if the simple header replaces them.
TEST(ZfReader, SimpleHeaderSetsItsParameters) {
    Movie m(ZfMovieWriter().soundHeader(qxfix::ZfSoundHeaderPayload(1, 8000, 0)).simpleSoundHeader().bytes());
    EXPECT_EQ(m.readAll(), (std::vector<int>{0, 0, -1}));
    const ZfSoundParams& p = m.ctx->sound;
    EXPECT_EQ(std::tuple(p.sampleBits, p.channels, p.sampleRate, p.compression), std::tuple(16, 2, 22050, 10));
}

// Follows one sound chunk per row through its header's parameters to the queued block. Rows with
// result 4 must queue nothing; their layout columns are zero and are not compared.
TEST(ZfReader, SoundBlockLayouts) {
    // Six samples make 12 bytes: three frames in stereo or six in mono, which is how the PCM rows
    // tell the channel counts apart.
    const std::vector<std::int16_t> stereo = {1, -1, 2, -2, 3, -3};
    struct Case {
        const char* what;
        Bytes header, payload;
        int result;
        int channels;
        std::uint32_t frames, xaBlocks, dataBytes;
    };
    // Four stereo blocks of 30 bytes and 7 bytes over. The remainder is less than a block and is
    // dropped, which leaves 120 data bytes and 4 x 28 = 112 frames.
    const Bytes xa4 = Bytes(30 * 4 + 7, 0x11);
    // PCM data follows a four-byte frame count. In the row that claims 1000 frames, 13 bytes are
    // present, so 13 / 4 gives three whole frames and 12 bytes are kept. XA data follows a 12-byte
    // header, with 28 frames in each 30-byte stereo or 15-byte mono block.
    const std::vector<Case> cases = {
        {"PCM stereo", qxfix::ZfSoundHeaderPayload(2, 22050, 0), qxfix::ZfPcmPayload(stereo, 2), 2, 2, 3, 0, 12},
        {"PCM mono", qxfix::ZfSoundHeaderPayload(1, 22050, 0), qxfix::ZfPcmPayload(stereo, 1), 2, 1, 6, 0, 12},
        {"PCM with three channels reads as one", qxfix::ZfSoundHeaderPayload(3, 22050, 0), qxfix::ZfPcmPayload(stereo, 1),
         2, 1, 6, 0, 12},
        {"PCM count past the payload is cut to whole frames", qxfix::ZfSoundHeaderPayload(2, 22050, 0),
         [&] { Bytes b = qxfix::ZfPcmPayload(stereo, 2, 1000); b.push_back(7); return b; }(), 2, 2, 3, 0, 12},
        {"PCM shorter than its count", qxfix::ZfSoundHeaderPayload(2, 22050, 0), Bytes{1, 0, 0}, 4, 0, 0, 0, 0},
        {"XA stereo: 12 + 30k + 7 bytes give k blocks", qxfix::ZfSoundHeaderPayload(2, 22050, 7),
         qxfix::ZfXaPayload({100, -200, 300, -400}, xa4), 2, 2, 4 * 28, 4, 120},
        {"XA mono: 15-byte blocks", qxfix::ZfSoundHeaderPayload(1, 22050, 7), qxfix::ZfXaPayload({5, 6, 0, 0}, Bytes(45, 1)),
         2, 1, 84, 3, 45},
        {"XA shorter than its header", qxfix::ZfSoundHeaderPayload(1, 22050, 7), Bytes(11, 0), 4, 0, 0, 0, 0},
        {"IMA: one frame a byte, always stereo", qxfix::ZfSoundHeaderPayload(1, 22050, 10), Bytes(9, 0x37), 2, 2, 9, 0, 9},
        {"unknown compression", qxfix::ZfSoundHeaderPayload(2, 22050, 3), Bytes(20, 0), 4, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Movie m(ZfMovieWriter().soundHeader(c.header).sound(c.payload).end().bytes());
        EXPECT_EQ(m.readAll(), (std::vector<int>{0, c.result, -1})) << c.what;
        if (c.result != ZF_READ_SOUND) {
            EXPECT_TRUE(m.sink.sounds.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(m.sink.sounds.size(), 1u) << c.what;
        const ZfSoundBlock& b = m.sink.sounds[0].block;
        EXPECT_EQ(b.channels, c.channels) << c.what;
        EXPECT_EQ(b.frames, c.frames) << c.what;
        // Output takes four bytes a frame whatever the channel count: the six mono PCM frames fill
        // 24 bytes from 12 bytes of input.
        EXPECT_EQ(b.OutputBytes(), 4 * c.frames) << c.what;
        EXPECT_EQ(b.xaBlocks, c.xaBlocks) << c.what;
        EXPECT_EQ(m.sink.sounds[0].data.size(), c.dataBytes) << c.what;
    }
    // The rows are picked by position: 5 must stay the XA stereo row and 0 the PCM stereo row, so
    // new rows belong after them.
    Movie xa(ZfMovieWriter().soundHeader(cases[5].header).sound(cases[5].payload).bytes());
    xa.readAll();
    ASSERT_EQ(xa.sink.sounds.size(), 1u);
    EXPECT_EQ(xa.sink.sounds[0].block.predictors, (std::array<std::int16_t, 4>{100, -200, 300, -400}));
    Movie pcm(ZfMovieWriter().soundHeader(cases[0].header).sound(cases[0].payload).bytes());
    pcm.readAll();
    // The frame count is not part of the queued data, and samples stay in little-endian order: -2
    // is 0xFE, 0xFF.
    EXPECT_EQ(pcm.sink.sounds[0].data, Bytes({1, 0, 0xFF, 0xFF, 2, 0, 0xFE, 0xFF, 3, 0, 0xFD, 0xFF}));
}

TEST(ZfReader, VideoPayloadsAreQueuedWithTheirType) {
    const Bytes key = qxfix::ZfKeyFramePayload(16, 8, Bytes{1, 2, 3, 4, 5, 6}, Bytes{0xFC});
    const Bytes vec = qxfix::ZfVectorFramePayload(3, 2, 1, 5, Bytes(40, 0));
    const Bytes t4 = qxfix::ZfTransformFramePayload(32, 16, 75, 3, Bytes{9, 9});
    // The same transform payload goes in twice, once as type 4 and once under the tag pQGT, which
    // must arrive as type 3. ReadChunk returns 1 for all four; the type is known only to the sink.
    Movie m(ZfMovieWriter().video(1, key).video(2, vec).video(4, t4).chunk("pQGT", t4).end().bytes());
    EXPECT_EQ(m.readAll(), (std::vector<int>{1, 1, 1, 1, -1}));
    ASSERT_EQ(m.sink.frames.size(), 4u);
    EXPECT_EQ(m.sink.frames[0].type, 1);
    EXPECT_EQ(m.sink.frames[0].payload, key);
    EXPECT_EQ(m.sink.frames[3].type, 3);

    const auto k = ZfReadKeyFrameHeader(key);
    ASSERT_TRUE(k);
    // Six palette bytes at three to a colour give a palette size of 2.
    EXPECT_EQ(std::tuple(k->width, k->height, k->paletteSize), std::tuple(16, 8, 2));
    const auto v = ZfReadVectorFrameHeader(vec);
    ASSERT_TRUE(v);
    EXPECT_EQ(std::tuple(v->vectors, v->rawBlocks, v->fourColourBlocks, v->indexBits), std::tuple(3, 2, 1, 5));
    EXPECT_EQ(v->VectorBytes(), 8u); // 60 bits in two words
    const auto t = ZfReadTransformFrameHeader(t4, 4);
    ASSERT_TRUE(t);
    // The flag value 3 passed to the fixture sets both noMotion and alternative.
    EXPECT_EQ(std::tuple(t->width, t->height, t->quality, t->noMotion, t->alternative), std::tuple(32, 16, 75, true, true));
    EXPECT_FALSE(ZfReadTransformFrameHeader(t4, 3)->noMotion); // type 3 has no flags
    // Eleven and seven bytes are too few for these headers, so the result is empty instead of a
    // partly read header.
    EXPECT_FALSE(ZfReadKeyFrameHeader(Bytes(11)));
    EXPECT_FALSE(ZfReadVectorFrameHeader(Bytes(11)));
    EXPECT_FALSE(ZfReadTransformFrameHeader(Bytes(7), 4));
}

// An empty span from FrameSpace makes the reader pass over the payload by its size and report 4.
// The second frame giving 4 as well shows that the position was right after the first.
TEST(ZfReader, AFrameWithoutRoomIsSkipped) {
    class FullSink : public RecordingSink {
        std::span<std::uint8_t> FrameSpace(std::uint32_t) override { return {}; }
    };
    FullSink sink;
    const Bytes movie = ZfMovieWriter().video(1, some(20)).video(1, some(20)).end().bytes();
    Movie m(movie);
    // Has to replace the Movie's own sink before the first chunk is read.
    m.ctx->sink = &sink;
    EXPECT_EQ(m.readAll(), (std::vector<int>{4, 4, -1}));
    EXPECT_TRUE(sink.frames.empty());
}

TEST(ZfReader, EachKindOfBadInputIsReportedOnce) {
    ZfMovieWriter w;
    w.soundHeader(qxfix::ZfSoundHeaderPayload(2, 22050, 3));
    // Compression 3 has no decoder, so each round brings three different faults and each fault
    // gives 4. Three rounds make nine of them between the header and the end.
    for (int i = 0; i < 3; ++i) w.chunk("ABCD", some(3)).sound(some(8)).video(1, Bytes(700001));
    w.end();
    Movie m(w.bytes());
    // The report file may already hold text from earlier tests, so only what is appended after
    // this point is counted.
    const std::size_t logBefore = qxtest::ReadFile(QXReport::reportFilePath()).size();
    EXPECT_EQ(m.readAll(), (std::vector<int>{0, 4, 4, 4, 4, 4, 4, 4, 4, 4, -1}));
    const std::string log = qxtest::ReadFile(QXReport::reportFilePath()).substr(logBefore);
    EXPECT_EQ(count(log, "unknown chunk tag"), 1u);
    EXPECT_EQ(count(log, "no decoder for sound compression 3"), 1u);
    EXPECT_EQ(count(log, "larger than the ring"), 1u);
}

TEST(ZfReader, FileSourceReadsThroughItsBuffer) {
    const Bytes movie = qxfix::SmallZfMovie();
    const std::string path = qxtest::MakeTempDir("zf") + "/intro.wve";
    ASSERT_TRUE(ZfMovieWriter().raw(movie).writeTo(path));
    auto file = ZfFileSource::Open(path);
    ASSERT_TRUE(file);
    EXPECT_FALSE(ZfFileSource::Open(path + ".missing"));

    // The same bytes read from memory serve as the reference for the file source.
    Movie mem(movie);
    ZfPlayerSettings settings;
    settings.hasSound = ZfPlayer::ProbeSound(*file);
    EXPECT_TRUE(settings.hasSound);
    // Wired by hand because Movie is tied to a memory source. The order is the same: probe first,
    // then the context, then reading.
    auto ctx = std::make_unique<ZfPlayerContext>();
    RecordingSink sink;
    ctx->settings = &settings;
    ctx->source = file.get();
    ctx->sink = &sink;
    std::vector<int> results;
    while (results.size() < 32 && (results.empty() || results.back() >= 0)) results.push_back(ZfPlayer::ReadChunk(*ctx));
    EXPECT_EQ(results, mem.readAll());
    // Spelled out as well, since two sources that failed in the same way would still agree with
    // each other.
    EXPECT_EQ(results, (std::vector<int>{0, 2, 1, 2, 1, 2, 1, 2, 1, -1}));
    ASSERT_EQ(sink.frames.size(), mem.sink.frames.size());
    for (std::size_t i = 0; i < sink.frames.size(); ++i) EXPECT_EQ(sink.frames[i].payload, mem.sink.frames[i].payload);
    EXPECT_EQ(sink.sounds.size(), 4u);
}
