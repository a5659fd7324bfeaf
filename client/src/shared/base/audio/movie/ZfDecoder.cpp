/*
 * Turns queued video frames into display pixels, in locked surfaces or the caller's buffers.
 * ZfInit settles the pixel format and colour tables first; ZfDecodeFrame then checks a frame's
 * header and size, finds its target and picks a decoder by type. Types 1 and 2 rebuild an 8-bit
 * picture kept in the decoder state, which writeFrame8 converts, while types 3 and 4 write
 * macroblocks straight to the target. Type 4 copies from the previous target, so ZfSwapBuffers has
 * to run between frames. Bad input costs a frame or part of one, and each kind of fault is
 * reported once.
 */
#include "audio/movie/ZfDecoder.h"

#include "audio/movie/ZfColour.h"
#include "core/ByteOrder.h"
#include "core/QXReport.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace {

// Each kind is one bit of the state's warned field, so it stays silent after its first report
// until ZfInit or ZfFree resets the state.
enum Warning : std::uint32_t {
    WarnSoundOnly = 1u << 0,
    WarnDepth = 1u << 1,
    WarnSize = 1u << 2,
    WarnNoKeyFrame = 1u << 3,
    WarnIndexBits = 1u << 4,
    WarnTruncated = 1u << 5,
    WarnMemory = 1u << 6,
    WarnLock = 1u << 7,
    WarnBuffers = 1u << 8,
    WarnPalette = 1u << 9,
    WarnType = 1u << 10,
    WarnTooLarge = 1u << 11,
};

bool firstTime(ZfDecoderState& v, Warning kind) {
    if (v.warned & kind) return false;
    v.warned |= kind;
    return true;
}

// As a macro it evaluates the message arguments only when the warning is really issued, and the
// do/while keeps it one statement, as the unbraced else branch in ZfInit needs.
#define ZF_WARN(v, kind, ...)                                                                                      \
    do {                                                                                                           \
        if (firstTime(v, kind)) QXReport::warning(__VA_ARGS__);                                                    \
    } while (0)

// Where a frame is written: the current frame, the previous one as reference, at one row pitch.
struct Target {
    std::uint8_t* out = nullptr;
    const std::uint8_t* ref = nullptr;
    std::ptrdiff_t pitch = 0;
    int pixelBytes = 2; // per frame pixel: 1 or 2, twice that doubled
};

bool doubled(const ZfPlayerSettings& s) { return (s.flags & ZF_DOUBLE_WIDTH) != 0; }
bool eightBit(const ZfPlayerSettings& s) { return s.bitsPerPixel == 8; }
bool sixteenBit(const ZfPlayerSettings& s) { return s.bitsPerPixel == 15 || s.bitsPerPixel == 16; }

// A 16-bit display with doubled width gives 2 * 2 = 4 bytes per frame pixel, an 8-bit one without
// doubling gives 1.
int pixelBytes(const ZfPlayerSettings& s) { return (eightBit(s) ? 1 : 2) * (doubled(s) ? 2 : 1); }

ZfPixelFormat pixelFormat(const ZfPlayerSettings& s) {
    return {s.redBits, s.greenBits, s.blueBits, s.redShift, s.greenShift, s.blueShift};
}

// Bits of a mask and the position of its lowest set bit.
void channelOf(std::uint32_t mask, std::int32_t* bits, std::int32_t* shift) {
    // Bit 31 is left out of the count. A mask of 0xF800 gives 5 bits at shift 11; an empty mask
    // gives 0 and 0, where countr_zero alone would return 32.
    mask &= 0x7FFFFFFF;
    *bits = std::popcount(mask);
    *shift = mask ? std::countr_zero(mask) : 0;
}

// Bits least significant first; zero bits past the end.
class LsbBits {
public:
    explicit LsbBits(std::span<const std::uint8_t> data) : data_(data) {}
    // The first bit read becomes bit 0 of the result, so a byte 0x05 read with n = 3 gives 5. The
    // position also advances past the end, where the result is padded with zeros.
    std::uint32_t Read(int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++pos_) {
            const std::size_t byte = pos_ / 8;
            if (byte < data_.size() && ((data_[byte] >> (pos_ % 8)) & 1)) v |= 1u << i;
        }
        return v;
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

void buildPixelTable(ZfDecoderState& v, const ZfPlayerSettings& s) {
    for (std::size_t i = 0; i < 256; ++i) {
        const auto& c = v.palette[i];
        // Each channel keeps its highest bits, which requires at most 8 bits per channel. In 5-6-5
        // the colour (255, 128, 0) becomes 31 << 11 | 32 << 5 = 0xFC00.
        std::uint32_t p = static_cast<std::uint32_t>(c[0] >> (8 - s.redBits)) << s.redShift |
                          static_cast<std::uint32_t>(c[1] >> (8 - s.greenBits)) << s.greenShift |
                          static_cast<std::uint32_t>(c[2] >> (8 - s.blueBits)) << s.blueShift;
        // The same pixel in both halves lets writeFrame8 store a doubled pixel with one 4-byte
        // copy.
        if (doubled(s)) p |= p << 16;
        v.pixelTable[i] = p;
    }
}

// The 8-bit frame of types 1 and 2 to the output.
void writeFrame8(const ZfDecoderState& v, const ZfPlayerSettings& s, const Target& t) {
    const int w = v.width8;
    // Source rows follow each other at width8 bytes, but output rows are t.pitch apart, which on a
    // surface may exceed the row's own bytes.
    for (int y = 0; y < v.height8; ++y) {
        const std::uint8_t* src = v.current8.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        std::uint8_t* dst = t.out + y * t.pitch;
        if (eightBit(s)) {
            if (!doubled(s)) {
                // On 8-bit output the palette indices go out unconverted; pixelTable is built and
                // used only for 16-bit output.
                std::memcpy(dst, src, static_cast<std::size_t>(w));
            } else {
                for (int x = 0; x < w; ++x) dst[2 * x] = dst[2 * x + 1] = src[x];
            }
        } else if (doubled(s)) {
            for (int x = 0; x < w; ++x) std::memcpy(dst + 4 * x, &v.pixelTable[src[x]], 4);
        } else {
            for (int x = 0; x < w; ++x) {
                const auto p = static_cast<std::uint16_t>(v.pixelTable[src[x]]);
                std::memcpy(dst + 2 * x, &p, 2);
            }
        }
    }
}

template <typename T>
bool growTo(std::vector<T>& buffer, std::size_t n) {
    // The buffer never shrinks, so after a larger frame it still holds old entries past the
    // current count. Readers must go by the frame's own counts, not by size().
    if (buffer.size() >= n) return true;
    try {
        buffer.resize(n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool decodeKeyFrame(ZfDecoderState& v, const ZfPlayerSettings& s, std::span<const std::uint8_t> frame,
                    const ZfKeyFrameHeader& h) {
    // The palette: at most 256 colours, none past the payload.
    const std::size_t inPayload = (frame.size() - kZfVideoHeaderSize) / 3;
    // The subtraction above cannot wrap, because frameSize has already read this header and so the
    // frame holds at least kZfVideoHeaderSize bytes.
    const std::size_t colours = std::min<std::size_t>({h.paletteSize, 256, inPayload});
    if (colours < h.paletteSize) ZF_WARN(v, WarnPalette, "ZfDecodeFrame: a key frame's palette of %u colours is cut to %zu.\n", h.paletteSize, colours);
    for (std::size_t i = 0; i < colours; ++i)
        for (std::size_t c = 0; c < 3; ++c) {
            const unsigned value = frame[kZfVideoHeaderSize + 3 * i + c];
            // Brightness is a percentage: 200 at 150 gives 300 and is capped at 255, at 50 it
            // gives 100. A negative brightness counts as 0.
            v.palette[i][c] = static_cast<std::uint8_t>(std::min(value * static_cast<unsigned>(std::max(s.brightness, 0)) / 100u, 255u));
        }

    const int w = h.width, hh = h.height;
    const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(hh);
    const std::size_t frameBytes = (pixels + 15) / 16 * 16;
    // With an unchanged size the buffers keep their contents, so compressed data that ends early
    // leaves the older pixels in the rest of the picture.
    if (v.width8 != w || v.height8 != hh || v.current8.size() != frameBytes) {
        try {
            v.current8.assign(frameBytes, 0);
            v.reference8.assign(frameBytes, 0);
            v.rowTable.assign(static_cast<std::size_t>(2 * hh), 0);
            v.indices.assign(pixels / 16, 0);
        } catch (const std::bad_alloc&) {
            // Emptying the buffers and zeroing the size makes the next key frame allocate again,
            // and makes ZfDecodeFrame refuse vector frames until one succeeds.
            v.current8.clear();
            v.reference8.clear();
            v.width8 = v.height8 = 0;
            ZF_WARN(v, WarnMemory, "ZfDecodeFrame: no memory for a key frame of %d x %d.\n", w, hh);
            return false;
        }
        v.width8 = w;
        v.height8 = hh;
        for (int dy = -hh; dy < hh; ++dy) v.rowTable[static_cast<std::size_t>(hh + dy)] = dy * w;
    }
    // The compressed data follows the palette as stated, not as cut: with 300 colours stated it
    // starts 900 bytes after the header although 256 are kept. The min below keeps subspan within
    // a frame shorter than that.
    const std::size_t start = kZfVideoHeaderSize + 3 * static_cast<std::size_t>(h.paletteSize);
    ZfDecompressKeyFrame(frame.subspan(std::min(start, frame.size())), std::span(v.current8).first(pixels));
    // Vector frames carry no palette, so they go on using the table built here until the next key
    // frame.
    if (!eightBit(s)) buildPixelTable(v, s);
    v.keyFrameSeen = true;
    return true;
}

// The payload holds packed motion vectors, raw blocks of 16 bytes, four-colour blocks of 8 bytes
// and then one index for each 4 x 4 block. Everything that can fail comes before the swap of the
// two pictures, so a refused frame leaves current8 as the reference for the next one.
bool decodeVectorFrame(ZfDecoderState& v, std::span<const std::uint8_t> frame, const ZfVectorFrameHeader& h) {
    const int w = v.width8, hh = v.height8;
    const std::size_t blocks = static_cast<std::size_t>(w / 4) * static_cast<std::size_t>(hh / 4);
    const std::size_t tableStart = kZfVideoHeaderSize + h.VectorBytes();
    const std::size_t tableBytes = 16u * h.rawBlocks + 8u * h.fourColourBlocks;
    // The index bits round up to whole bytes: a 20 x 8 picture has 10 blocks, which at 5 bits each
    // take 50 bits, or 7 bytes.
    const std::size_t indexBytes = (blocks * h.indexBits + 7) / 8;
    // The copies from the block tables below have no bounds checks of their own and rely on this
    // test.
    if (frame.size() < tableStart + tableBytes + indexBytes) {
        ZF_WARN(v, WarnTruncated, "ZfDecodeFrame: a vector frame of %zu bytes is cut short.\n", frame.size());
        return false;
    }
    const std::size_t tableEntries = static_cast<std::size_t>(h.rawBlocks) + h.fourColourBlocks;
    if (!growTo(v.vectorOffsets, h.vectors) || !growTo(v.blockTable, tableEntries * 16)) {
        ZF_WARN(v, WarnMemory, "ZfDecodeFrame: no memory for a vector frame's tables.\n");
        return false;
    }
    // The last decoded picture becomes the reference, and current8 now holds an older one. Blocks
    // skipped below therefore show that older picture.
    std::swap(v.current8, v.reference8);

    LsbBits vectors(frame.subspan(kZfVideoHeaderSize, h.VectorBytes()));
    // Moving bit 9 up to the sign bit and shifting back extends the sign: 0x3FF becomes -1 and
    // 0x200 becomes -512.
    const auto signed10 = [](std::uint32_t u) { return static_cast<std::int32_t>(u << 22) >> 22; };
    for (std::size_t k = 0; k < h.vectors; ++k) {
        // Declarators are evaluated in order, so dx comes first in the stream. At width 320, dx =
        // -3 and dy = 2 give the offset 637.
        const std::int32_t dx = signed10(vectors.Read(10)), dy = signed10(vectors.Read(10));
        // dy lies within -512..511: the row table covers -height..height-1, so go by the product.
        v.vectorOffsets[k] = dy * w + dx;
    }
    if (h.rawBlocks) std::memcpy(v.blockTable.data(), frame.data() + tableStart, 16u * h.rawBlocks);
    // Four-colour blocks are expanded to 16 bytes behind the raw ones, so that a single index
    // range can address both kinds.
    for (std::size_t f = 0; f < h.fourColourBlocks; ++f) {
        const std::uint8_t* src = frame.data() + tableStart + 16u * h.rawBlocks + 8 * f;
        const std::uint32_t choice = ReadLE32U(src + 4);
        std::uint8_t* dst = v.blockTable.data() + 16 * (h.rawBlocks + f);
        // The top two bits choose the first pixel's colour: a choice of 0xC0000000 gives src[3]
        // for pixel 0 and src[0] for the other fifteen.
        for (int j = 0; j < 16; ++j) dst[j] = src[(choice >> (30 - 2 * j)) & 3];
    }

    LsbBits indices(frame.subspan(tableStart + tableBytes));
    const std::int64_t frameSize = static_cast<std::int64_t>(w) * hh;
    // Indices count vectors first, then raw blocks, then four-colour blocks. With 10 vectors, 4
    // raw and 2 four-colour blocks, index 12 is raw block 2, 14 is the first four-colour block,
    // and 16 or more leaves the block unwritten.
    const std::size_t limit = h.vectors + tableEntries;
    for (int by = 0; by < hh / 4; ++by)
        for (int bx = 0; bx < w / 4; ++bx) {
            const std::uint32_t index = indices.Read(h.indexBits);
            const std::int64_t at = static_cast<std::int64_t>(4 * by) * w + 4 * bx;
            std::uint8_t* dst = v.current8.data() + at;
            if (index < h.vectors) {
                // The source must lie inside the reference frame.
                const std::int64_t from = at + v.vectorOffsets[index];
                // The last byte read is at from + 3 * w + 3. The test is on the linear position,
                // so a source block may run over the right edge into the next row.
                if (from < 0 || from + 3 * static_cast<std::int64_t>(w) + 4 > frameSize) continue;
                for (int r = 0; r < 4; ++r) std::memcpy(dst + r * w, v.reference8.data() + from + r * w, 4);
            } else if (index < limit) {
                const std::uint8_t* src = v.blockTable.data() + 16 * (index - h.vectors);
                for (int r = 0; r < 4; ++r) std::memcpy(dst + r * w, src + 4 * r, 4);
            }
        }
    return true;
}

void decodeType3(ZfDecoderState& v, const ZfPlayerSettings& s, std::span<const std::uint8_t> frame, const Target& t) {
    const int mbw = s.width / 16, mbh = s.height / 16;
    // Macroblocks start after the 8 header bytes, each as a length byte followed by that many
    // bytes of data.
    std::size_t at = 8;
    for (int my = 0; my < mbh; ++my)
        for (int mx = 0; mx < mbw; ++mx) {
            if (at >= frame.size()) {
                ZF_WARN(v, WarnTruncated, "ZfDecodeFrame: a transform frame ends before its last macroblock.\n");
                return;
            }
            const std::size_t n = frame[at];
            if (at + 1 + n > frame.size()) {
                ZF_WARN(v, WarnTruncated, "ZfDecodeFrame: a macroblock's length reaches past its frame.\n");
                return;
            }
            const auto data = frame.subspan(at + 1, n);
            // Advancing before the data is looked at keeps the stream in step even when the length
            // is one that draws nothing.
            at += 1 + n;
            std::uint8_t* out = t.out + 16 * my * t.pitch + 16 * mx * t.pixelBytes;
            // The length alone selects the coding: 13 or more is transform data, 3, 6 or 12 is a
            // flat macroblock, and any other length leaves the target's pixels as they were.
            if (n >= 13) {
                ZfDecodeMacroblockType3(data, v.dequant, out, t.pitch);
            } else if (n == 3 || n == 6 || n == 12) {
                // Twelve bytes carry the same six values as six bytes do, at every second
                // position.
                const std::size_t step = n == 12 ? 2 : 1;
                const auto value = [&](std::size_t i) { return static_cast<std::int8_t>(data[i * step]); };
                std::int8_t y[4];
                // Three bytes are one luminance for all four quarters and then two chrominances;
                // the longer forms have four luminances, with the chrominances as values 4 and 5.
                for (std::size_t q = 0; q < 4; ++q) y[q] = value(n == 3 ? 0 : q);
                const std::size_t chroma = n == 3 ? 1 : 4;
                ZfFillFlatMacroblock(y, value(chroma), value(chroma + 1), v.dequant[0], out, t.pitch);
            }
        }
}

void decodeType4(ZfDecoderState& v, const ZfPlayerSettings& s, std::span<const std::uint8_t> frame, const Target& t) {
    const int mbw = s.width / 16, mbh = s.height / 16;
    ZfBitReaderMsb reader(frame.subspan(8));
    // The predictors carry over from one macroblock to the next within a frame, so they must start
    // from zero in each frame.
    v.dcPredictors = {};
    for (int my = 0; my < mbh; ++my)
        for (int mx = 0; mx < mbw; ++mx) {
            const int x = 16 * mx, y = 16 * my;
            std::uint8_t* out = t.out + y * t.pitch + x * t.pixelBytes;
            // With noMotion set the stream has no motion flag, and the short circuit ensures that
            // no bit is consumed for it.
            if (!v.noMotion && reader.Read(1)) {
                reader.Skip(1);
                // Four-bit two's complement: 7 stays 7, 8 becomes -8 and 15 becomes -1.
                const auto nibble = [](std::uint32_t u) { return u >= 8 ? static_cast<int>(u) - 16 : static_cast<int>(u); };
                const int dx = nibble(reader.Read(4)), dy = nibble(reader.Read(4));
                if (reader.Exhausted()) break;
                // The vector is subtracted, so x = 32 with dx = -3 copies from column 35 of the
                // previous frame.
                const int sx = x - dx, sy = y - dy;
                // A source not wholly inside the frame leaves the macroblock unwritten, but its
                // bits have been read, so the next one still starts at the right place.
                if (sx < 0 || sy < 0 || sx + 16 > s.width || sy + 16 > s.height) continue;
                const std::uint8_t* src = t.ref + sy * t.pitch + sx * t.pixelBytes;
                for (int r = 0; r < 16; ++r)
                    std::memcpy(out + r * t.pitch, src + r * t.pitch, static_cast<std::size_t>(16 * t.pixelBytes));
                continue;
            }
            if (!ZfDecodeMacroblockType4(reader, v.dequant, v.dcPredictors, v.alternative, out, t.pitch)) {
                ZF_WARN(v, WarnTruncated, "ZfDecodeFrame: a transform frame's bits end before its last macroblock.\n");
                return;
            }
        }
    if (reader.Exhausted())
        ZF_WARN(v, WarnTruncated, "ZfDecodeFrame: a transform frame's bits end before its last macroblock.\n");
}

// The frame's size: from its header, or the last key frame's for type 2. False when the frame is not
// to be decoded.
bool frameSize(ZfDecoderState& v, const ZfFrameRef& f, int* w, int* h) {
    // A break leads to the shared warning about a short header after the switch; cases that return
    // false directly have given their own reason.
    switch (f.type) {
    case 1: {
        const auto k = ZfReadKeyFrameHeader(f.data);
        if (!k) break;
        *w = k->width;
        *h = k->height;
        return true;
    }
    case 2:
        if (!v.keyFrameSeen) {
            ZF_WARN(v, WarnNoKeyFrame, "ZfDecodeFrame: a vector frame before any key frame is skipped.\n");
            return false;
        }
        *w = v.width8;
        *h = v.height8;
        return true;
    case 3:
    case 4: {
        const auto t = ZfReadTransformFrameHeader(f.data, f.type);
        if (!t) break;
        *w = t->width;
        *h = t->height;
        // These fields are kept in the state because the dequantization table and the macroblock
        // decoder need them only after the target is ready.
        v.quality = t->quality;
        v.noMotion = t->noMotion;
        v.alternative = t->alternative;
        return true;
    }
    default:
        ZF_WARN(v, WarnType, "ZfDecodeFrame: no frame type %d.\n", f.type);
        return false;
    }
    ZF_WARN(v, WarnTruncated, "ZfDecodeFrame: a frame of %zu bytes is shorter than its header.\n", f.data.size());
    return false;
}

bool lockSurface(platform::OffscreenSurface& surface, std::uint8_t** pixels, int* pitch) {
    using R = platform::OffscreenSurface::LockResult;
    if (surface.IsLost()) surface.Restore();
    R r = surface.Lock(pixels, pitch);
    // The surface can be lost between the check above and the lock, so one more restore and lock
    // is tried before giving up.
    if (r == R::Lost && surface.Restore()) r = surface.Lock(pixels, pitch);
    return r == R::Ok;
}

} // namespace

// Expands a stream of commands, each of which copies literal bytes from the input and then, in the
// first three forms, repeats bytes already written. Truncated input ends the loop early, and the
// count of bytes written so far is returned.
std::size_t ZfDecompressKeyFrame(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    std::size_t i = 2, o = 0;
    if (in.empty()) return 0;
    // Bit 0 of the first byte announces three more header bytes, so commands start at offset 8
    // instead of 5.
    if (in[0] & 1) i += 3;
    i += 3; // the stated size is not trusted
    const auto literals = [&](std::size_t n) {
        // Literals are limited by both the input left and the room left. The inner min matters
        // because i may already lie past the end, where the subtraction would wrap.
        n = std::min({n, in.size() - std::min(i, in.size()), out.size() - o});
        if (n) std::memcpy(out.data() + o, in.data() + i, n);
        i += n;
        o += n;
    };
    while (i < in.size() && o < out.size()) {
        const std::uint8_t b0 = in[i];
        std::size_t commandBytes = 1, lit = 0, length = 0, distance = 0;
        bool end = false;
        const auto need = [&](std::size_t n) { return i + n <= in.size(); };
        if (b0 < 0x80) {
            if (!need(2)) break;
            // Bytes 0x2D 0x10 give 1 literal, length 3 + 3 = 6 and distance 256 + 16 + 1 = 273.
            lit = b0 & 3u;
            length = ((b0 >> 2) & 7u) + 3;
            distance = ((b0 & 0x60u) << 3) + in[i + 1] + 1;
            commandBytes = 2;
        } else if (b0 < 0xC0) {
            if (!need(3)) break;
            // Bytes 0x85 0x41 0x02 give 1 literal, length 5 + 4 = 9 and distance 256 + 2 + 1 =
            // 259.
            lit = in[i + 1] >> 6;
            length = (b0 & 0x3Fu) + 4;
            distance = ((in[i + 1] & 0x3Fu) << 8) + in[i + 2] + 1;
            commandBytes = 3;
        } else if (b0 < 0xE0) {
            if (!need(4)) break;
            // The longest form reaches a length of 768 + 255 + 5 = 1028 and a distance of 131072.
            lit = b0 & 3u;
            length = ((b0 & 0x0Cu) << 6) + in[i + 3] + 5;
            distance = ((b0 & 0x10u) << 12) + (static_cast<std::size_t>(in[i + 1]) << 8) + in[i + 2] + 1;
            commandBytes = 4;
        } else if (b0 < 0xFC) {
            // Literals only, from 4 to 112 in steps of four; length and distance stay 0, so the
            // copy below does nothing.
            lit = ((b0 & 0x1Fu) + 1) * 4;
        } else {
            lit = b0 & 3u;
            end = true;
        }
        i += commandBytes;
        literals(lit);
        if (end) break;
        if (distance > o) break; // a copy from before the start ends it
        // The copy must go byte by byte, since source and destination may overlap: a distance of 1
        // repeats the last byte length times.
        for (std::size_t n = 0; n < length && o < out.size(); ++n, ++o) out[o] = out[o - distance];
    }
    return o;
}

void ZfInit(ZfPlayerContext& ctx) {
    ZfPlayerSettings& s = *ctx.settings;
    ZfDecoderState& v = ctx.video;
    // Resetting first leaves initialized false on the early return below, which makes
    // ZfDecodeFrame refuse video and ZfFree do nothing.
    v = ZfDecoderState{};
    if (s.soundPaced) return; // no video in the pre-read: the movie is sound only
    s.currentSurface.reset();
    s.previousSurface.reset();
    // A width of 0 means that no frame has been accepted yet; ZfDecodeFrame takes the movie's size
    // from the first one.
    s.width = s.height = 0;
    if (!(s.flags & ZF_CALLER_BUFFERS)) {
        const platform::PrimarySurfaceDesc d = platform::GetPrimarySurfaceDesc();
        ctx.primaryWidth = d.width;
        ctx.primaryHeight = d.height;
        if (d.bitsPerPixel == 8) {
            s.bitsPerPixel = 8;
        } else {
            channelOf(d.redMask, &s.redBits, &s.redShift);
            channelOf(d.greenMask, &s.greenBits, &s.greenShift);
            channelOf(d.blueMask, &s.blueBits, &s.blueShift);
            s.maskUnion = d.redMask | d.greenMask | d.blueMask;
            // The depth is the sum of the channel bits, so 5-5-5 counts as 15 and 5-6-5 as 16,
            // while 8-8-8 gives 24 and no picture.
            s.bitsPerPixel = s.redBits + s.greenBits + s.blueBits;
        }
    }
    if (eightBit(s) && !(s.flags & ZF_CALLER_PALETTE)) s.paletteEntries.fill(0);
    if (!(s.flags & ZF_CALLER_BRIGHTNESS)) s.brightness = 100;
    // The tables depend on the brightness and channel layout, so both must be settled before this
    // call.
    if (sixteenBit(s)) ZfBuildColourTables(pixelFormat(s), s.brightness, doubled(s));
    else if (!eightBit(s))
        ZF_WARN(v, WarnDepth, "ZfInit: no picture on a display of %d bits per pixel.\n", s.bitsPerPixel);
    // This is set even for a depth without a picture; ZfDecodeFrame then returns at its own depth
    // test without a second warning.
    v.initialized = true;
}

void ZfDecodeFrame(ZfPlayerContext& ctx, const ZfFrameRef& f) {
    ZfPlayerSettings& s = *ctx.settings;
    ZfDecoderState& v = ctx.video;
    if (!v.initialized) {
        // A movie whose pre-read met no video stays sound only.
        ZF_WARN(v, WarnSoundOnly, "ZfDecodeFrame: video in a sound-only movie is not shown.\n");
        return;
    }
    if (!eightBit(s) && !sixteenBit(s)) return;
    if (eightBit(s) && f.type >= 3) {
        ZF_WARN(v, WarnDepth, "ZfDecodeFrame: transform frames give no picture on an 8-bit display.\n");
        return;
    }
    int w = 0, h = 0;
    if (!frameSize(v, f, &w, &h)) return;
    // Types 1 and 2 are built from 4 x 4 blocks, the others from 16 x 16 macroblocks: 320 x 200
    // passes as a key frame but not as a transform frame.
    const int multiple = f.type <= 2 ? 4 : 16;
    if (w <= 0 || h <= 0 || w % multiple || h % multiple) {
        ZF_WARN(v, WarnSize, "ZfDecodeFrame: a frame of %d x %d is skipped.\n", w, h);
        return;
    }
    // The first accepted size holds for the whole movie, so the upper limit needs checking only
    // here.
    if (s.width == 0) {
        if (w > kZfMaxFrameWidth || h > kZfMaxFrameHeight) {
            ZF_WARN(v, WarnTooLarge, "ZfDecodeFrame: a frame of %d x %d is larger than %d x %d and is skipped.\n", w, h,
                    kZfMaxFrameWidth, kZfMaxFrameHeight);
            return;
        }
        s.width = w;
        s.height = h;
    } else if (w != s.width || h != s.height) {
        ZF_WARN(v, WarnSize, "ZfDecodeFrame: a frame of %d x %d in a movie of %d x %d is skipped.\n", w, h, s.width, s.height);
        return;
    }
    std::optional<ZfVectorFrameHeader> vectorHeader;
    if (f.type == 2) {
        vectorHeader = ZfReadVectorFrameHeader(f.data);
        if (!vectorHeader) {
            ZF_WARN(v, WarnTruncated, "ZfDecodeFrame: a frame of %zu bytes is shorter than its header.\n", f.data.size());
            return;
        }
        // Checked before the surfaces are locked, so that returning needs no unlock.
        if (vectorHeader->indexBits < 1 || vectorHeader->indexBits > 12) {
            ZF_WARN(v, WarnIndexBits, "ZfDecodeFrame: a vector frame with %u-bit indices is skipped.\n", vectorHeader->indexBits);
            return;
        }
    }

    Target t;
    t.pixelBytes = pixelBytes(s);
    const bool callerBuffers = (s.flags & ZF_CALLER_BUFFERS) != 0;
    if (callerBuffers) {
        // Caller buffers have no padding between rows: 320 x 200 at 2 bytes per pixel needs 640 *
        // 200 = 128000 bytes.
        t.pitch = static_cast<std::ptrdiff_t>(w) * t.pixelBytes;
        if (!s.currentFrameBuffer || !s.previousFrameBuffer ||
            s.frameBufferBytes < static_cast<std::size_t>(t.pitch) * static_cast<std::size_t>(h)) {
            ZF_WARN(v, WarnBuffers, "ZfDecodeFrame: the frame buffers do not hold a frame of %d x %d.\n", w, h);
            return;
        }
        t.out = static_cast<std::uint8_t*>(s.currentFrameBuffer);
        t.ref = static_cast<const std::uint8_t*>(s.previousFrameBuffer);
    } else {
        if (!s.currentSurface) {
            const int surfaceWidth = doubled(s) ? 2 * w : w;
            s.currentSurface = platform::OffscreenSurface::Create(surfaceWidth, h);
            s.previousSurface = platform::OffscreenSurface::Create(surfaceWidth, h);
        }
        if (!s.currentSurface || !s.previousSurface) {
            ZF_WARN(v, WarnMemory, "ZfDecodeFrame: the frame surfaces cannot be made.\n");
            // Both are dropped even if one was made, because creation above is tried again only
            // while currentSurface is empty.
            s.currentSurface.reset();
            s.previousSurface.reset();
            return;
        }
        std::uint8_t* ref = nullptr;
        int pitch = 0, refPitch = 0;
        if (!lockSurface(*s.currentSurface, &t.out, &pitch)) {
            ZF_WARN(v, WarnLock, "ZfDecodeFrame: a frame surface cannot be locked; the frame is skipped.\n");
            return;
        }
        if (!lockSurface(*s.previousSurface, &ref, &refPitch)) {
            s.currentSurface->Unlock();
            ZF_WARN(v, WarnLock, "ZfDecodeFrame: a frame surface cannot be locked; the frame is skipped.\n");
            return;
        }
        t.pitch = pitch;
        t.ref = ref;
    }

    switch (f.type) {
    case 1:
        // The header can be dereferenced, since frameSize has already read it successfully. A
        // failed decode skips writeFrame8 and leaves the target untouched.
        if (decodeKeyFrame(v, s, f.data, *ZfReadKeyFrameHeader(f.data))) writeFrame8(v, s, t);
        break;
    case 2:
        if (decodeVectorFrame(v, f.data, *vectorHeader)) writeFrame8(v, s, t);
        break;
    case 3:
        // Quality belongs to the single frame and types 3 and 4 share v.dequant, so the table is
        // rebuilt for each transform frame.
        ZfBuildDequantType3(v.quality, v.dequant);
        decodeType3(v, s, f.data, t);
        break;
    default:
        ZfBuildDequantType4(v.quality, v.dequant);
        decodeType4(v, s, f.data, t);
        break;
    }
    if (!callerBuffers) {
        s.previousSurface->Unlock();
        s.currentSurface->Unlock();
    }
}

// Only the targets change places, so that the picture just decoded becomes the reference for type
// 4. The 8-bit pictures are swapped by decodeVectorFrame itself.
void ZfSwapBuffers(ZfPlayerContext& ctx) {
    ZfPlayerSettings& s = *ctx.settings;
    std::swap(s.currentSurface, s.previousSurface);
    if (s.flags & ZF_CALLER_BUFFERS) std::swap(s.currentFrameBuffer, s.previousFrameBuffer);
}

void ZfFree(ZfPlayerContext& ctx) {
    ZfDecoderState& v = ctx.video;
    if (!v.initialized) return;
    ZfPlayerSettings& s = *ctx.settings;
    // Caller buffers remain the caller's to release; only surfaces made by ZfDecodeFrame are
    // dropped.
    if (!(s.flags & ZF_CALLER_BUFFERS)) {
        s.currentSurface.reset();
        s.previousSurface.reset();
    }
    v = ZfDecoderState{};
}
