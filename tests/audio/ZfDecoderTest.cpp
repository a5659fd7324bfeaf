// The Zf video decoder: the four frame types into caller buffers in 5:6:5 and 5:5:5, doubled and
// not; platform surfaces on the headless backend; and malformed frames.
#include "audio/movie/ZfByteSource.h"
#include "audio/movie/ZfColour.h"
#include "audio/movie/ZfDecoder.h"
#include "fixtures/ZfBlockWriter.h"
#include "platform/headless.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>

using qxfix::Bytes;
using qxfix::ZfKeyFrameCoder;

namespace {

// An output pixel layout: bit counts and shifts in the order red, green, blue. With doubled set, a
// frame pixel is written as two neighbouring output pixels.
struct Format {
    const char* name;
    int bits[3], shifts[3];
    bool doubled;
};

const Format k565{"5:6:5", {5, 6, 5}, {11, 5, 0}, false};
const Format k565x2{"5:6:5 doubled", {5, 6, 5}, {11, 5, 0}, true};
const Format k555{"5:5:5", {5, 5, 5}, {10, 5, 0}, false};
const Format k555x2{"5:5:5 doubled", {5, 5, 5}, {10, 5, 0}, true};
const Format kFormats[] = {k565, k565x2, k555, k555x2};

// A decoder drawing into two caller buffers.
struct Decoder {
    // Fills in the settings, points them at two buffers of the frame's size and then calls ZfInit,
    // which reads the settings and may change them, as it does with the brightness. A bitsPerPixel
    // of 0 stands for the sum of the channel bits: 16 for 5:6:5, 15 for 5:5:5.
    Decoder(const Format& f, int w, int h, std::uint32_t flags = 0, int bitsPerPixel = 0, int brightness = 100)
        : format(f), width(w), height(h) {
        s.flags = ZF_CALLER_BUFFERS | flags | (f.doubled ? static_cast<std::uint32_t>(ZF_DOUBLE_WIDTH) : 0u);
        s.redBits = f.bits[0];
        s.greenBits = f.bits[1];
        s.blueBits = f.bits[2];
        s.redShift = f.shifts[0];
        s.greenShift = f.shifts[1];
        s.blueShift = f.shifts[2];
        s.bitsPerPixel = bitsPerPixel ? bitsPerPixel : f.bits[0] + f.bits[1] + f.bits[2];
        s.brightness = brightness;
        // A 15- or 16-bit pixel takes two bytes and an 8-bit one takes one; doubling makes it 4 or
        // 2. Rows follow each other without a gap, so w * h pixels fill a buffer exactly.
        pixelBytes = (s.bitsPerPixel == 8 ? 1 : 2) * (f.doubled ? 2 : 1);
        // A pixel that was not drawn still reads 0xEEEE, or 0xEEEEEEEE when doubled, which several
        // tests use to tell skipped blocks from drawn ones.
        a.assign(static_cast<std::size_t>(w * h * pixelBytes), 0xEE);
        b = a;
        s.currentFrameBuffer = a.data();
        s.previousFrameBuffer = b.data();
        s.frameBufferBytes = a.size();
        ctx = std::make_unique<ZfPlayerContext>();
        // The context points to s, and s points into a and b, so the object must stay where it was
        // built. The declared destructor and the unique_ptr member leave it without copy and move.
        ctx->settings = &s;
        ZfInit(*ctx);
    }
    ~Decoder() { ZfFree(*ctx); }
    void decode(int type, const Bytes& payload) { ZfDecodeFrame(*ctx, {payload, type}); }
    // Exchanges the roles of the two buffers without copying pixels. The frame just decoded
    // becomes the previous one, which vector and motion frames read from, and the next frame is
    // drawn into the older buffer.
    void swap() { ZfSwapBuffers(*ctx); }
    const std::uint8_t* current() const { return static_cast<const std::uint8_t*>(s.currentFrameBuffer); }
    // The value written for frame pixel (x, y): 16 bits, or the 32-bit pair doubled, or 8-bit bytes.
    std::uint32_t at(int x, int y) const {
        std::uint32_t v = 0;
        std::memcpy(&v, current() + (y * width + x) * pixelBytes, static_cast<std::size_t>(pixelBytes));
        return v;
    }
    // The pixel the format makes of a colour (both halves doubled).
    std::uint32_t colour(int r, int g, int bl) const {
        // Each channel loses its low bits before it is shifted into place: in 5:6:5 the colour
        // (100, 155, 50) becomes 12 << 11 | 38 << 5 | 6, or 0x64C6. Palette colours are truncated
        // like this, not rounded.
        std::uint32_t p = static_cast<std::uint32_t>(r >> (8 - format.bits[0])) << format.shifts[0] |
                          static_cast<std::uint32_t>(g >> (8 - format.bits[1])) << format.shifts[1] |
                          static_cast<std::uint32_t>(bl >> (8 - format.bits[2])) << format.shifts[2];
        return format.doubled ? p | p << 16 : p;
    }
    std::vector<std::uint8_t> snapshot() const { return {current(), current() + a.size()}; }

    Format format;
    int width, height, pixelBytes;
    ZfPlayerSettings s;
    std::unique_ptr<ZfPlayerContext> ctx;
    std::vector<std::uint8_t> a, b;
};

// A palette whose colour i is (i, 255 - i, i / 2), or the given count of colours.
Bytes palette(int count = 256, int offset = 0) {
    Bytes p;
    // The values wrap at 256, so colour 256 of a longer palette equals colour 0. The offset shifts
    // the run: with 100, colour 0 is (100, 155, 50), which sets a new palette apart from the
    // standard one.
    for (int i = 0; i < count; ++i)
        for (int c : {(i + offset) & 255, 255 - ((i + offset) & 255), ((i + offset) & 255) / 2}) p.push_back(static_cast<std::uint8_t>(c));
    return p;
}

Bytes keyFrame(int w, int h, const Bytes& pixels, const Bytes& pal = palette()) {
    return qxfix::ZfKeyFramePayload(w, h, pal, qxfix::ZfCompressLiterals(pixels));
}

Bytes ramp(int n, int step = 1) {
    Bytes b(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * step);
    return b;
}

// A vector frame: the vectors, the raw and four-colour blocks and one index per 4 x 4 block.
Bytes vectorFrame(const std::vector<std::pair<int, int>>& vectors, const std::vector<Bytes>& raw,
                  const std::vector<Bytes>& fourColour, const std::vector<std::uint32_t>& indices, int bits) {
    // The order of the parts is fixed, and the header counts come from the same lists. Block
    // indexes run through the tables in that order: with two vectors, one raw and one four-colour
    // block, 0 and 1 are the vectors, 2 the raw block and 3 the four-colour block.
    Bytes body = qxfix::ZfPackVectors(vectors);
    for (const Bytes& r : raw) body.insert(body.end(), r.begin(), r.end());
    for (const Bytes& f : fourColour) body.insert(body.end(), f.begin(), f.end());
    const Bytes packed = qxfix::ZfPackIndices(indices, bits);
    body.insert(body.end(), packed.begin(), packed.end());
    return qxfix::ZfVectorFramePayload(static_cast<int>(vectors.size()), static_cast<int>(raw.size()),
                                       static_cast<int>(fourColour.size()), bits, body);
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

TEST(ZfDecoder, KeyFrameDecompressionCommands) {
    const Bytes a = {0x41}, abc = {1, 2, 3}, four = {9, 8, 7, 6};
    struct Case {
        const char* what;
        Bytes in;
        Bytes out;
    };
    // A copy may overlap what it writes: distance 1 repeats the last byte. In the three-byte case
    // seven bytes are out when six are copied from 5 back: 7, 6, 1, 2, 3 and then the 7 the copy
    // itself has just written.
    const std::vector<Case> cases = {
        {"distance 1, length 10 after 0x41", ZfKeyFrameCoder().copy2(a, 10, 1).finish({}, 11), Bytes(11, 0x41)},
        {"two-byte form: 3 literals, 3 back", ZfKeyFrameCoder().copy2(abc, 4, 3).finish({}, 7), {1, 2, 3, 1, 2, 3, 1}},
        {"three-byte form", ZfKeyFrameCoder().literals4(four).copy3(abc, 6, 5).finish(Bytes{5}, 14),
         {9, 8, 7, 6, 1, 2, 3, 7, 6, 1, 2, 3, 7, 5}},
        {"four-byte form, long distance", [&] {
             ZfKeyFrameCoder c;
             const Bytes block = ramp(112);
             // Ten blocks of 112 bytes make 1120, so a distance of 1120 reaches back to the first
             // byte, and 300 more bytes bring the output to 1420.
             for (int i = 0; i < 10; ++i) c.literals4(block);
             return c.copy4({}, 300, 1120).finish({}, 1420);
         }(),
         [] {
             Bytes out;
             for (int i = 0; i < 10; ++i) {
                 const Bytes block = ramp(112);
                 out.insert(out.end(), block.begin(), block.end());
             }
             out.insert(out.end(), out.begin(), out.begin() + 300);
             return out;
         }()},
        {"the long header skips three bytes", ZfKeyFrameCoder().literals4(four).finish(abc, 7, true), {9, 8, 7, 6, 1, 2, 3}},
        {"the end's literals", ZfKeyFrameCoder().finish(abc, 3), abc},
        {"a copy from before the start ends it", ZfKeyFrameCoder().copy2(abc, 5, 4).literals4(four).finish({}, 99), abc},
        {"the output stops at its size", ZfKeyFrameCoder().copy2(a, 10, 1).copy2(a, 10, 1).finish({}, 0), Bytes(16, 0x41)},
        {"commands cut short", Bytes{0x10, 0xFB, 0, 0, 4, 0xE0, 1, 2}, {1, 2}},
        {"nothing", Bytes{}, {}},
    };
    for (const Case& c : cases) {
        // One case gets 16 bytes of space for commands that would make 22, so the buffer's size
        // ends it. The others get 2000, more than the longest output of 1420.
        Bytes out(c.what == std::string("the output stops at its size") ? 16 : 2000, 0xCC);
        const std::size_t n = ZfDecompressKeyFrame(c.in, out);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n)), c.out) << c.what;
        for (std::size_t i = n; i < out.size(); ++i) ASSERT_EQ(out[i], 0xCC) << c.what;
    }
}

TEST(ZfDecoder, KeyFramesThroughThePixelTable) {
    for (const Format& f : kFormats) {
        Decoder d(f, 8, 4);
        d.decode(1, keyFrame(8, 4, ramp(32, 7)));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                const int i = ((y * 8 + x) * 7) & 255;
                EXPECT_EQ(d.at(x, y), d.colour(i, 255 - i, i / 2)) << f.name << " " << x << "," << y;
            }
        EXPECT_EQ(d.s.width, 8);
        EXPECT_EQ(d.s.height, 4);

        // A 16-colour palette keeps colours 16 to 255 from the key frame before.
        d.decode(1, qxfix::ZfKeyFramePayload(8, 4, palette(16, 100), qxfix::ZfCompressLiterals(ramp(32, 7))));
        EXPECT_EQ(d.at(0, 0), d.colour(100, 155, 50)) << f.name;     // colour 0 is new
        EXPECT_EQ(d.at(3, 0), d.colour(21, 234, 10)) << f.name;      // colour 21 kept
        EXPECT_EQ(d.at(4, 0), d.colour(28, 227, 14)) << f.name;
    }
}

TEST(ZfDecoder, BrightnessScalesThePalette) {
    Decoder d(k565, 4, 4, ZF_CALLER_BRIGHTNESS, 0, 150);
    // At 150 percent 200 becomes 300 and is clamped to 255, 170 gives exactly 255, and 171 gives
    // 256.5 and is clamped as well. The scaled colours are stored in the palette, so the pixel
    // lookup uses them.
    Bytes pal = {200, 100, 0, 10, 171, 170};
    d.decode(1, keyFrame(4, 4, Bytes(16, 0), pal));
    EXPECT_EQ(d.ctx->video.palette[0], (std::array<std::uint8_t, 3>{255, 150, 0}));
    EXPECT_EQ(d.ctx->video.palette[1], (std::array<std::uint8_t, 3>{15, 255, 255}));
    EXPECT_EQ(d.at(0, 0), d.colour(255, 150, 0));

    Decoder plain(k565, 4, 4, 0, 0, 150); // without the flag the brightness is 100
    EXPECT_EQ(plain.s.brightness, 100);
}

TEST(ZfDecoder, VectorFrames) {
    for (const Format& f : kFormats) {
        Decoder d(f, 8, 8);
        const Bytes key = ramp(64, 3);
        d.decode(1, keyFrame(8, 8, key));
        const auto keyPixel = [&](int x, int y) {
            const int i = key[static_cast<std::size_t>(y * 8 + x)];
            return d.colour(i, 255 - i, i / 2);
        };
        d.swap();

        // Zero vectors reproduce the reference.
        d.decode(2, vectorFrame({{0, 0}}, {}, {}, {0, 0, 0, 0}, 1));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) EXPECT_EQ(d.at(x, y), keyPixel(x, y)) << f.name;
        // The picture copied with zero vectors becomes the reference. It equals the key frame, so
        // keyPixel still describes it.
        d.swap();

        // A vector (4, 0) for block 0, a raw block, a four-colour block, and (-4, -4) for block 3.
        std::array<int, 16> choice{};
        for (int j = 0; j < 16; ++j) choice[static_cast<std::size_t>(j)] = j % 4;
        const Bytes raw = ramp(16, 11);
        d.decode(2, vectorFrame({{4, 0}, {-4, -4}}, {raw}, {qxfix::ZfFourColourBlock({10, 20, 30, 40}, choice)},
                                {0, 2, 3, 1}, 2));
        const auto pal = [&](int i) { return d.colour(i, 255 - i, i / 2); };
        // A block's source is its own position plus the vector: block 0 at (0, 0) reads from (4,
        // 0), and block 3 at (4, 4) reads from (0, 0). Two bits are enough for the four indexes 0
        // to 3.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                EXPECT_EQ(d.at(x, y), keyPixel(x + 4, y)) << f.name; // the reference moved by (4, 0)
                EXPECT_EQ(d.at(4 + x, y), pal(raw[static_cast<std::size_t>(y * 4 + x)])) << f.name;
                EXPECT_EQ(d.at(x, 4 + y), pal(10 * (1 + (y * 4 + x) % 4))) << f.name;
                EXPECT_EQ(d.at(4 + x, 4 + y), keyPixel(x, y)) << f.name;
            }
    }
}

TEST(ZfDecoder, TheSurfacesAlternateBetweenFrames) {
    Decoder d(k565, 4, 4);
    d.decode(1, keyFrame(4, 4, Bytes(16, 1)));
    const std::uint8_t* first = d.current();
    d.swap();
    EXPECT_NE(d.current(), first);
    EXPECT_EQ(d.s.previousFrameBuffer, first);
    d.decode(1, keyFrame(4, 4, Bytes(16, 2)));
    EXPECT_EQ(d.at(0, 0), d.colour(2, 253, 1));
    d.swap();
    EXPECT_EQ(d.at(0, 0), d.colour(1, 254, 0)); // the first frame is still in the first buffer
}

TEST(ZfDecoder, Type3Macroblocks) {
    for (const Format& f : kFormats) {
        Decoder d(f, 48, 32);
        // Expected colours are read from the shared colour tables, so they are built for this
        // format before y145 is computed. The tables are global: what the format before left in
        // them would give wrong expectations.
        ZfBuildColourTables({f.bits[0], f.bits[1], f.bits[2], f.shifts[0], f.shifts[1], f.shifts[2]}, 100, f.doubled);
        const std::uint32_t y145 = g_zfColour.TY[8] + g_zfColour.TCb[0] + g_zfColour.TCr[0];
        // Six macroblocks: transform-coded, skipped (0), flat of 3, 6 and 12, skipped (n = 5).
        const Bytes stream = join({
            qxfix::ZfMacroblockType3({{16, {}}, {16, {}}, {16, {}}, {16, {}}, {0, {}}, {0, {}}}),
            Bytes{0},
            qxfix::ZfFlatMacroblockType3(3, {20, 0, 0, 0, 4, -6}),
            qxfix::ZfFlatMacroblockType3(6, {2, 4, 6, 8, 0, 0}),
            qxfix::ZfFlatMacroblockType3(12, {-2, -4, -6, -8, 10, 12}),
            Bytes{5, 1, 2, 3, 4, 5},
        });
        // The six macroblocks of the stream fill a 48 x 32 frame row by row, three to a row. The
        // second and the last are not drawn and keep the buffer's filling.
        d.decode(3, qxfix::ZfTransformFramePayload(48, 32, 100, 0, stream));
        const auto flat = [&](int yv, int cb, int cr) {
            // A flat value passes through ZfFlatCode at scale 65536, that is 1, and is halved to a
            // table index: 20 gives 10, and -6 gives -3, index 125. The three entries are added as
            // whole numbers; without doubling the low 16 bits are what is written.
            const std::uint32_t p = g_zfColour.TY[static_cast<std::size_t>(ZfFlatCode(65536, static_cast<std::int8_t>(yv)))] +
                                    g_zfColour.TCb[static_cast<std::size_t>(ZfFlatCode(65536, static_cast<std::int8_t>(cb)))] +
                                    g_zfColour.TCr[static_cast<std::size_t>(ZfFlatCode(65536, static_cast<std::int8_t>(cr)))];
            return f.doubled ? p : p & 0xFFFF;
        };
        const std::uint32_t untouched = f.doubled ? 0xEEEEEEEE : 0xEEEE;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Quarter of the macroblock: 0 and 1 on top, 2 and 3 below. The forms 6 and 12
                // carry one luminance per quarter, so quarter 3 expects 8 and -8, while form 3 has
                // a single luminance for the whole.
                const int q = (y / 8) * 2 + x / 8;
                EXPECT_EQ(d.at(x, y), f.doubled ? y145 : y145 & 0xFFFF) << f.name;
                EXPECT_EQ(d.at(16 + x, y), untouched) << f.name;
                EXPECT_EQ(d.at(32 + x, y), flat(20, 4, -6)) << f.name;
                EXPECT_EQ(d.at(x, 16 + y), flat(2 * (q + 1), 0, 0)) << f.name;
                EXPECT_EQ(d.at(16 + x, 16 + y), flat(-2 * (q + 1), 10, 12)) << f.name;
                EXPECT_EQ(d.at(32 + x, 16 + y), untouched) << f.name;
            }
    }
}

TEST(ZfDecoder, Type4MotionAndTransformMacroblocks) {
    for (const Format& f : kFormats) {
        Decoder d(f, 32, 32);
        // Frame 1, without motion bits: four transform-coded macroblocks, luminance DC 0, 16, 32, 48.
        qxfix::ZfBitsMsb bits;
        int previous = 0;
        for (int mb = 0; mb < 4; ++mb)
            for (int b = 0; b < 6; ++b) {
                // Luminance DC values are coded as differences from the luminance block before,
                // across macroblock borders: in macroblock 1 the first block carries 16 - 0 = 16
                // and the next three 0. The chrominance blocks keep their difference at 0 and
                // leave previous alone.
                const int dc = b < 4 ? 16 * mb : 0;
                qxfix::ZfEncodeBlockType4(bits, b >= 4, b < 4 ? dc - previous : 0);
                if (b < 4) previous = dc;
            }
        d.decode(4, qxfix::ZfTransformFramePayload(32, 32, 100, 1, bits.bytes()));
        // Samples one pixel inside macroblock mb; for 3 it is (19, 21). The macroblocks are flat,
        // so one pixel stands for the whole.
        const auto level = [&](int mb) { return d.at((mb % 2) * 16 + 3, (mb / 2) * 16 + 5); };
        std::vector<std::uint32_t> frame1;
        for (int mb = 0; mb < 4; ++mb) frame1.push_back(level(mb));
        EXPECT_NE(frame1[0], frame1[1]) << f.name;
        EXPECT_NE(frame1[1], frame1[2]) << f.name;
        // Taken before the swap, because current() shows the other buffer afterwards. It is both
        // the expected reference and the data put back into the previous buffer below.
        const auto first = d.snapshot();
        d.swap();

        // Frame 2 with motion flags: macroblock 0 copies (16, 16) of the previous frame (vector
        // -16 is out of the 4-bit range, so copy from (8, 8) with vector (-8, -8)); 1 is coded; 2 copies
        // from outside and stays; 3 copies itself.
        qxfix::ZfBitsMsb more;
        // Here the source is the macroblock's position minus the vector, unlike in the vector
        // frames: -8 reads from x = 0 + 8, and the 7 for macroblock 2 would read from x = -7,
        // outside the frame.
        qxfix::ZfEncodeMotionType4(more, -8, -8);
        more.put(0, 1);
        for (int b = 0; b < 6; ++b) qxfix::ZfEncodeBlockType4(more, b >= 4, 0);
        qxfix::ZfEncodeMotionType4(more, 7, 0);
        qxfix::ZfEncodeMotionType4(more, 0, 0);
        // Both buffers are refilled so that undrawn pixels can be told from old ones; then the
        // previous one gets frame 1 back, since the motion copies read from it.
        std::fill(d.a.begin(), d.a.end(), 0xEE);
        std::fill(d.b.begin(), d.b.end(), 0xEE);
        std::memcpy(d.s.previousFrameBuffer, first.data(), first.size());
        d.decode(4, qxfix::ZfTransformFramePayload(32, 32, 100, 0, more.bytes()));
        const auto prevAt = [&](int x, int y) {
            std::uint32_t v = 0;
            std::memcpy(&v, first.data() + (y * 32 + x) * d.pixelBytes, static_cast<std::size_t>(d.pixelBytes));
            return v;
        };
        const std::uint32_t untouched = f.doubled ? 0xEEEEEEEE : 0xEEEE;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                EXPECT_EQ(d.at(x, y), prevAt(8 + x, 8 + y)) << f.name;
                EXPECT_EQ(d.at(x, 16 + y), untouched) << f.name;
                EXPECT_EQ(d.at(16 + x, 16 + y), prevAt(16 + x, 16 + y)) << f.name;
            }
        EXPECT_NE(d.at(16, 0), untouched) << f.name; // coded
    }
}

TEST(ZfDecoder, TheNoMotionFlagReadsNoMotionBits) {
    // The same macroblock bits with and without the flag: only with it are they all coefficients.
    qxfix::ZfBitsMsb bits;
    for (int b = 0; b < 6; ++b) qxfix::ZfEncodeBlockType4(bits, b >= 4, b == 0 ? 40 : 0);
    Decoder with(k565, 16, 16), without(k565, 16, 16);
    with.decode(4, qxfix::ZfTransformFramePayload(16, 16, 100, 1, bits.bytes()));
    ZfBuildColourTables({5, 6, 5, 11, 5, 0}, 100, false);
    std::vector<std::uint8_t> expected(16 * 32, 0);
    const Bytes stream = bits.bytes();
    ZfBitReaderMsb r(stream);
    std::array<std::int32_t, 3> p{};
    // Decodes the same bits directly, with motion bits off and the three running values in p at 0.
    // The dequantisation table comes from the decoder's context, so the frame above has to be
    // decoded first.
    ASSERT_TRUE(ZfDecodeMacroblockType4(r, with.ctx->video.dequant, p, false, expected.data(), 32));
    EXPECT_EQ(with.snapshot(), expected);
    without.decode(4, qxfix::ZfTransformFramePayload(16, 16, 100, 0, bits.bytes()));
    // Without the flag the first bit is taken as a motion bit, so the bits after it mean something
    // else and the picture differs.
    EXPECT_NE(without.snapshot(), expected);
}

TEST(ZfDecoder, TheAlternativeConversion) {
    qxfix::ZfBitsMsb bits;
    for (int b = 0; b < 6; ++b) qxfix::ZfEncodeBlockType4(bits, b >= 4, 0);
    Decoder d(k565, 16, 16);
    // Flag value 3 adds the alternative conversion to the no-motion bit. The conversion follows
    // each frame's own flags: the second frame on this decoder uses 1 and goes back to JFIF.
    d.decode(4, qxfix::ZfTransformFramePayload(16, 16, 100, 3, bits.bytes()));
    EXPECT_EQ(d.at(7, 7), 34u << 5); // BT.601 of samples 0: green 136 only
    d.decode(4, qxfix::ZfTransformFramePayload(16, 16, 100, 1, bits.bytes()));
    EXPECT_EQ(d.at(7, 7), 0x8410u); // JFIF: Y 129
}

TEST(ZfDecoder, EightBitFramesThroughCallerBuffers) {
    const Format eight{"8-bit", {0, 0, 0}, {0, 0, 0}, false}, eightDoubled{"8-bit doubled", {0, 0, 0}, {0, 0, 0}, true};
    for (const Format& f : {eight, eightDoubled}) {
        Decoder d(f, 8, 4, ZF_CALLER_PALETTE, 8);
        d.s.paletteEntries[4] = 77; // the caller's palette is left alone
        d.decode(1, keyFrame(8, 4, ramp(32, 5)));
        // In 8 bits the palette index itself is the pixel. Doubling repeats the byte: index 40
        // gives 0x2828, which is 0x101 * 40.
        for (int x = 0; x < 8; ++x) EXPECT_EQ(d.at(x, 1), f.doubled ? 0x101u * ((8 + x) * 5) : static_cast<std::uint32_t>((8 + x) * 5)) << f.name;
        EXPECT_EQ(d.s.paletteEntries[4], 77);
        const auto before = d.snapshot();
        qxfix::ZfBitsMsb bits;
        d.decode(4, qxfix::ZfTransformFramePayload(8, 4, 100, 1, bits.bytes())); // no transform frames in 8 bits
        EXPECT_EQ(d.snapshot(), before);
    }
    Decoder zeroed({"8-bit", {0, 0, 0}, {0, 0, 0}, false}, 8, 4, 0, 8);
    EXPECT_EQ(zeroed.s.paletteEntries, (std::array<std::uint8_t, 1024>{}));
}

TEST(ZfDecoder, MalformedFramesAreSkippedOrCut) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, Bytes>> frames; // after a good 16 x 16 key frame of colour 1
        bool changed;                              // whether the buffer differs from the key frame's
    };
    const Bytes key16 = keyFrame(16, 16, Bytes(256, 1));
    const std::vector<Case> cases = {
        {"palette of 300 colours: 256 taken, pixels after all 300",
         {{1, qxfix::ZfKeyFramePayload(16, 16, palette(300), qxfix::ZfCompressLiterals(Bytes(256, 9)))}}, true},
        {"palette past the payload", {{1, qxfix::ZfKeyFramePayload(16, 16, palette(3, 50), {}, 200)}}, true},
        {"a key frame of another size", {{1, keyFrame(20, 16, Bytes(320, 2))}}, false},
        {"a width not a multiple of 4", {{1, keyFrame(18, 16, Bytes(288, 2))}}, false},
        {"a transform frame not a multiple of 16", {{3, qxfix::ZfTransformFramePayload(16, 8, 50, 0, Bytes{0})}}, false},
        {"a transform frame of another size", {{4, qxfix::ZfTransformFramePayload(32, 16, 50, 1, Bytes(64, 0))}}, false},
        {"index width 0", {{2, vectorFrame({{0, 0}}, {}, {}, std::vector<std::uint32_t>(16, 0), 0)}}, false},
        {"index width 13", {{2, vectorFrame({{8, 8}}, {}, {}, std::vector<std::uint32_t>(16, 0), 13)}}, false},
        {"vectors out of the frame", {{2, vectorFrame({{0, -4}, {0, 300}, {-500, 0}, {511, 511}}, {}, {}, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}, 2)}}, false},
        {"indices past the tables", {{2, vectorFrame({{0, 0}}, {ramp(16)}, {}, std::vector<std::uint32_t>(16, 7), 3)}}, false},
        {"a vector frame cut short", {{2, [] { Bytes b = vectorFrame({{0, 0}}, {ramp(16)}, {}, std::vector<std::uint32_t>(16, 1), 4); b.resize(b.size() - 1); return b; }()}}, false},
        {"a frame shorter than its header", {{2, Bytes(11, 0)}, {1, Bytes(5, 0)}, {3, Bytes(7, 0)}}, false},
        {"a type 3 length byte past the payload", {{3, qxfix::ZfTransformFramePayload(16, 16, 50, 0, Bytes{200, 1, 2, 3})}}, false},
        {"a type 3 frame without macroblocks", {{3, qxfix::ZfTransformFramePayload(16, 16, 50, 0, {})}}, false},
        {"a type 4 motion copy from outside", {{4, [] { qxfix::ZfBitsMsb b; qxfix::ZfEncodeMotionType4(b, 7, -3); return qxfix::ZfTransformFramePayload(16, 16, 50, 0, b.bytes()); }()}}, false},
        {"a truncated type 4 frame", {{4, qxfix::ZfTransformFramePayload(16, 16, 50, 1, Bytes{0xFF, 0xFF, 0xFF, 0xFF})}}, false},
        {"an unknown frame type", {{7, Bytes(64, 0)}}, false},
    };
    for (const Case& c : cases) {
        Decoder d(k565x2, 16, 16);
        // There is no swap after the key frame, so the previous buffer still holds 0xEE. Even a
        // zero vector or a motion copy that was wrongly carried out would therefore bring in 0xEE
        // and change the picture.
        d.decode(1, key16);
        const auto before = d.snapshot();
        for (const auto& [type, payload] : c.frames) d.decode(type, payload);
        EXPECT_EQ(d.snapshot() != before, c.changed) << c.what;
    }
    // Bits of a 300-colour palette: the pixels after it, colours from the first 256.
    Decoder d(k565, 16, 16);
    d.decode(1, qxfix::ZfKeyFramePayload(16, 16, palette(300), qxfix::ZfCompressLiterals(Bytes(256, 9))));
    EXPECT_EQ(d.at(5, 5), d.colour(9, 246, 4));
}

TEST(ZfDecoder, AVectorFrameNeedsAKeyFrameFirst) {
    Decoder d(k565, 8, 8);
    const auto before = d.snapshot();
    // The indexes of 1 point at the raw block, which needs no reference, so an accepted frame
    // would be visible.
    d.decode(2, vectorFrame({{0, 0}}, {ramp(16)}, {}, {1, 1, 1, 1}, 1));
    EXPECT_EQ(d.snapshot(), before);
    // A transform frame set the size, and a key frame of that size is accepted afterwards.
    Decoder t(k565, 16, 16);
    t.decode(3, qxfix::ZfTransformFramePayload(16, 16, 50, 0, Bytes{0}));
    t.decode(1, keyFrame(16, 16, Bytes(256, 3)));
    EXPECT_EQ(t.at(0, 0), t.colour(3, 252, 1));
}

TEST(ZfDecoder, ASoundOnlyMovieDecodesNoVideo) {
    ZfPlayerSettings s;
    s.flags = ZF_CALLER_BUFFERS;
    s.soundPaced = true;
    std::vector<std::uint8_t> buffer(64, 0xEE);
    // The buffer of 64 bytes would hold the 4 x 4 frame of 16-bit pixels (32 bytes), so it is the
    // sound-only setting that keeps it untouched, not a lack of space.
    s.currentFrameBuffer = s.previousFrameBuffer = buffer.data();
    s.frameBufferBytes = buffer.size();
    s.bitsPerPixel = 16;
    auto ctx = std::make_unique<ZfPlayerContext>();
    ctx->settings = &s;
    ZfInit(*ctx);
    EXPECT_FALSE(ctx->video.initialized);
    ZfDecodeFrame(*ctx, {keyFrame(4, 4, Bytes(16, 1)), 1});
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(64, 0xEE));
    ZfFree(*ctx);
}

TEST(ZfDecoder, CallerBuffersTooSmallGetNoPicture) {
    Decoder d(k565, 4, 4);
    // One byte less than the 4 * 4 * 2 = 32 the frame needs. The real buffer keeps its 32 bytes,
    // and the limit is changed after ZfInit, so it is looked at when a frame is decoded.
    d.s.frameBufferBytes = 31;
    d.decode(1, keyFrame(4, 4, Bytes(16, 1)));
    EXPECT_EQ(d.snapshot(), std::vector<std::uint8_t>(32, 0xEE));
}

TEST(ZfDecoder, PlatformSurfacesOnTheHeadlessBackend) {
    platform::headless::SetDisplayFormat(platform::PixelFormat::RGB555);
    ZfPlayerSettings s;
    // Without ZF_CALLER_BUFFERS the decoder creates its own surfaces and takes the pixel format
    // from the display, so that has to be set before ZfInit.
    s.flags = ZF_DOUBLE_WIDTH;
    auto ctx = std::make_unique<ZfPlayerContext>();
    ctx->settings = &s;
    ZfInit(*ctx);
    EXPECT_EQ(std::tuple(s.redBits, s.greenBits, s.blueBits, s.redShift, s.greenShift, s.blueShift, s.bitsPerPixel),
              std::tuple(5, 5, 5, 10, 5, 0, 15));
    EXPECT_GT(ctx->primaryWidth, 0);

    const auto surfacePixel = [&](platform::OffscreenSurface& surface, int x, int y) {
        std::uint8_t* p = nullptr;
        int pitch = 0;
        EXPECT_EQ(surface.Lock(&p, &pitch), platform::OffscreenSurface::LockResult::Ok);
        std::uint16_t v = 0;
        std::memcpy(&v, p + y * pitch + 2 * x, 2);
        surface.Unlock();
        return v;
    };
    ZfDecodeFrame(*ctx, {keyFrame(8, 4, Bytes(32, 40)), 1});
    ASSERT_TRUE(s.currentSurface && s.previousSurface);
    EXPECT_EQ(s.currentSurface->Width(), 16); // doubled
    EXPECT_EQ(s.currentSurface->Height(), 4);
    // Colour 40 is (40, 215, 20), which 5:5:5 cuts to 5, 26 and 2. It is read at column 15, the
    // right half of the last doubled pixel.
    const std::uint16_t colour40 = static_cast<std::uint16_t>((40 >> 3) << 10 | (215 >> 3) << 5 | (20 >> 3));
    EXPECT_EQ(surfacePixel(*s.currentSurface, 15, 3), colour40);

    // Lost at its lock: restored, and the frame is drawn all the same.
    platform::headless::LoseOffscreenSurfaceOnce();
    ZfDecodeFrame(*ctx, {keyFrame(8, 4, Bytes(32, 60)), 1});
    EXPECT_FALSE(s.currentSurface->IsLost());
    const std::uint16_t colour60 = static_cast<std::uint16_t>((60 >> 3) << 10 | (195 >> 3) << 5 | (30 >> 3));
    EXPECT_EQ(surfacePixel(*s.currentSurface, 2, 1), colour60);

    // A lock that fails skips the frame.
    platform::headless::FailOffscreenLockOnce();
    ZfDecodeFrame(*ctx, {keyFrame(8, 4, Bytes(32, 80)), 1});
    EXPECT_EQ(surfacePixel(*s.currentSurface, 2, 1), colour60);
    ZfDecodeFrame(*ctx, {keyFrame(8, 4, Bytes(32, 80)), 1}); // the next one is drawn again
    EXPECT_NE(surfacePixel(*s.currentSurface, 2, 1), colour60);
    ZfFree(*ctx);
    EXPECT_FALSE(s.currentSurface);
}

TEST(ZfDecoder, AFirstFrameLargerThanThePlayWindowMakesNoSurface) {
    struct Case {
        const char* what;
        int type, width, height;
        bool made;
    };
    // The limits are 800 x 600, measured before doubling, so the widest surface made here has 1600
    // columns. Key frames come in steps of 4 and transform frames in steps of 16, so 592 is the
    // highest transform frame that fits, and 65532 and 65520 are the largest such multiples in 16
    // bits.
    const Case cases[] = {
        {"a key frame of the largest size", 1, 800, 600, true},
        {"a key frame one block wider", 1, 804, 4, false},
        {"a key frame one block higher", 1, 4, 604, false},
        {"a key frame of the largest header", 1, 65532, 65532, false},
        {"a transform frame of the largest size", 3, 800, 592, true},
        {"a transform frame of the largest header", 4, 65520, 65520, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZfPlayerSettings s;
        s.flags = ZF_DOUBLE_WIDTH;
        auto ctx = std::make_unique<ZfPlayerContext>();
        ctx->settings = &s;
        ZfInit(*ctx);
        // Only the header matters to the bound: a frame too large is refused before its data is read.
        const std::size_t pixels = c.made ? static_cast<std::size_t>(c.width) * c.height : 16;
        ZfDecodeFrame(*ctx, {c.type == 1 ? keyFrame(c.width, c.height, Bytes(pixels, 1))
                                         : qxfix::ZfTransformFramePayload(c.width, c.height, 50, 1, {}),
                             c.type});
        ASSERT_EQ(s.currentSurface != nullptr, c.made);
        if (c.made) {
            EXPECT_EQ(std::tuple(s.currentSurface->Width(), s.currentSurface->Height()),
                      std::tuple(2 * c.width, c.height));
        } else {
            // The movie goes on: the next frame of a size that fits is the first one.
            ZfDecodeFrame(*ctx, {keyFrame(16, 8, Bytes(128, 1)), 1});
            ASSERT_TRUE(s.currentSurface && s.previousSurface);
            EXPECT_EQ(std::tuple(s.currentSurface->Width(), s.currentSurface->Height()), std::tuple(32, 8));
        }
        ZfFree(*ctx);
    }
}

TEST(ZfDecoder, TheFixtureMovieDecodesIntoCallerBuffers) {
    // Read the movie as the player would and decode its frames in turn.
    class Frames : public ZfChunkSink {
    public:
        // Every frame gets a vector of its own, which the reader fills. QueueFrame then has just
        // the type to note; the two lists run in step, so types[i] belongs to ring[i].
        std::span<std::uint8_t> FrameSpace(std::uint32_t size) override {
            ring.emplace_back(size);
            return ring.back();
        }
        void QueueFrame(int type, std::span<std::uint8_t>) override { types.push_back(type); }
        void QueueSound(const ZfSoundBlock&) override {}
        std::vector<Bytes> ring;
        std::vector<int> types;
    } frames;
    ZfMemorySource source(qxfix::SmallZfMovie());
    ZfPlayerSettings reading;
    reading.hasSound = ZfPlayer::ProbeSound(source);
    auto readCtx = std::make_unique<ZfPlayerContext>();
    readCtx->settings = &reading;
    readCtx->source = &source;
    readCtx->sink = &frames;
    // Reads until a negative result reports that no chunk is left. The decoder is not involved
    // yet: the frames are kept and decoded once per format below.
    while (ZfPlayer::ReadChunk(*readCtx) >= 0) {
    }
    ASSERT_EQ(frames.types, (std::vector<int>{1, 2, 2, 2}));

    for (const Format& f : kFormats) {
        Decoder d(f, 16, 16);
        std::vector<std::vector<std::uint8_t>> pictures;
        for (std::size_t i = 0; i < frames.ring.size(); ++i) {
            d.decode(frames.types[i], frames.ring[i]);
            // Copied before the swap, which makes this picture the reference for the next vector
            // frame.
            pictures.push_back(d.snapshot());
            d.swap();
        }
        // The key frame's bands, through its palette; the vector frames repeat it.
        const auto key = ZfReadKeyFrameHeader(frames.ring[0]);
        ASSERT_TRUE(key);
        for (std::size_t i = 1; i < pictures.size(); ++i) EXPECT_EQ(pictures[i], pictures[0]) << f.name;
        std::uint32_t v = 0;
        std::memcpy(&v, pictures[0].data() + (5 * 16 + 7) * d.pixelBytes, static_cast<std::size_t>(d.pixelBytes));
        // Pixel (7, 5) lies in band (7 + 5) / 2 = 6, whose colour is (96, 159, 222); 5:6:5 and
        // 5:5:5 then cut it to their steps.
        const int i = (7 + 5) / 2 % 16;
        EXPECT_EQ(v, d.colour(i * 16, 255 - i * 16, (i * 37) & 0xFF)) << f.name;
    }
}
