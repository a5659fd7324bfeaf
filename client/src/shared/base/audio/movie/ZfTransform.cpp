/*
 * Turns the coded bits of a macroblock into pixels. A dequantization table is built from the
 * quality; then six blocks are read, multiplied by the table while they are read, inverse
 * transformed, placed into one macroblock and converted to colour. The table already holds the
 * transform's own scale factors, so tables and transform only work as a pair. Type 3 gives each
 * macroblock its own bytes, while type 4 carries one reader and three predictors from macroblock
 * to macroblock, which must therefore be decoded in stream order. The working buffers are shared
 * at file level, so two decodings must not overlap.
 */
#include "audio/movie/ZfTransform.h"

#include "audio/movie/ZfMpegTables.h"

#include <bit>
#include <cmath>
#include <numbers>

// Entries use the 8h + v layout of ZfBlock: scan position 1 is 8, the first horizontal frequency,
// and position 2 is 1, the first vertical one.
const std::array<std::uint8_t, 64> kZfZigzag = {
    0,  8,  1,  2,  9,  16, 24, 17, 10, 3,  4,  11, 18, 25, 32, 40, 33, 26, 19, 12, 5,  6,
    13, 20, 27, 34, 41, 48, 56, 49, 42, 35, 28, 21, 14, 7,  15, 22, 29, 36, 43, 50, 57, 58,
    51, 44, 37, 30, 23, 31, 38, 45, 52, 59, 60, 53, 46, 39, 47, 54, 61, 62, 55, 63,
};

namespace {

// The block and sample buffers of the one decoding at a time.
ZfBlock g_block;
// Between the two passes: the first index is already a pixel row, the second still a horizontal
// frequency.
std::int32_t g_intermediate[8][8];
std::int32_t g_blockSamples[8][8];
ZfMacroblockSamples g_samples;

// 32-bit two's complement results, as the arithmetic wraps in 32 bits.
std::int32_t w32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

std::int32_t coefficient(std::int32_t level, std::int32_t factor) {
    // Widened before the product, since a signed 32-bit overflow would be undefined.
    return w32(static_cast<std::int64_t>(level) * factor);
}

// Turns a code written as text into its value and returns its length. Spaces only group the
// digits: "0000 11" gives length 6 and value 3.
int bitsOf(const char* code, std::uint32_t* value) {
    int n = 0;
    *value = 0;
    for (const char* c = code; *c; ++c) {
        if (*c == ' ') continue;
        *value = (*value << 1) | static_cast<std::uint32_t>(*c == '1');
        ++n;
    }
    return n;
}

// A slot no code fills stays Invalid with length 0, so the reader stops there without consuming
// bits. For the DC tables level holds the size.
struct Vlc {
    enum Kind : std::uint8_t { Invalid, Code, EndOfBlock, Escape };
    Kind kind = Invalid;
    std::uint8_t length = 0, run = 0, level = 0;
};

// Look-up tables over the codes: the DC sizes by 7 or 8 bits; the run/level codes by their first
// 8 bits when those hold a 1 in their top six, else by bits 6..15.
struct CodeTables {
    std::array<Vlc, 128> dcLuminance{};
    std::array<Vlc, 256> dcChrominance{};
    std::array<Vlc, 256> shortCodes{};
    std::array<Vlc, 1024> longCodes{};

    CodeTables() {
        fill(dcLuminance, 7, ZfDcSizeLuminanceCodes());
        fill(dcChrominance, 8, ZfDcSizeChrominanceCodes());
        // The length of 0 is a placeholder that addRunLevel replaces. The sign bit is not part of
        // these codes; ZfReadBlockType4 reads it after them.
        for (const ZfCodeEntry& e : ZfRunLevelCodes()) addRunLevel(e.bits, {Vlc::Code, 0, e.run, e.level});
        addRunLevel(kZfEndOfBlockBits, {Vlc::EndOfBlock, 0, 0, 0});
        addRunLevel(kZfEscapeBits, {Vlc::Escape, 0, 0, 0});
    }

    template <std::size_t N>
    static void fill(std::array<Vlc, N>& table, int indexBits, std::span<const ZfCodeEntry> codes) {
        for (const ZfCodeEntry& e : codes) {
            std::uint32_t value;
            const int n = bitsOf(e.bits, &value);
            const Vlc vlc{Vlc::Code, static_cast<std::uint8_t>(n), 0, e.level};
            // Every index that begins with the code gets the entry, so one look-up decodes it
            // whatever bits follow. In the 7-bit table a code 101 fills 80 to 95. A code must not
            // be longer than indexBits, or the shift would be negative.
            for (std::uint32_t low = 0; low < (1u << (indexBits - n)); ++low) table[(value << (indexBits - n)) | low] = vlc;
        }
    }

    void addRunLevel(const char* bits, Vlc vlc) {
        std::uint32_t value;
        const int n = bitsOf(bits, &value);
        vlc.length = static_cast<std::uint8_t>(n);
        // Aligned to 16 bits, the code shows whether its top six bits hold a 1. A code 10 does and
        // fills shortCodes 128 to 191, which asks that such codes have at most 8 bits. The
        // reader's test top8 >= 4 makes the same split and must change with this one.
        const std::uint32_t top16 = value << (16 - n);
        if ((top16 >> 10) != 0) {
            for (std::uint32_t low = 0; low < (1u << (8 - n)); ++low) shortCodes[(value << (8 - n)) | low] = vlc;
        } else {
            for (std::uint32_t low = 0; low < (1u << (16 - n)); ++low) longCodes[(top16 | low) & 0x3FF] = vlc;
        }
    }
};

const CodeTables& codeTables() {
    // Built on first use and kept from then on.
    static const CodeTables tables;
    return tables;
}

// Sign extension of the low `bits` bits.
std::int32_t signExtend(std::uint32_t v, int bits) {
    // Takes 1 to 32 bits: the six bits 111110, or 62, give -2.
    const int shift = 32 - bits;
    return static_cast<std::int32_t>(v << shift) >> shift;
}

// The one-dimensional pass.
void pass(const std::int32_t x[8], std::int32_t y[8]) {
    static const double a = std::bit_cast<float>(0x3F0A8BD4u);
    static const double b = std::bit_cast<float>(0x3FA73D75u);
    static const double e = std::bit_cast<float>(0x3EC3EF15u);
    // The shift comes before the doubling, so the result is always even: 3 gives 2, and -1 gives
    // -2.
    const auto m = [](std::int32_t w) { return w32(2 * ((static_cast<std::int64_t>(w) * 0x5A82799A) >> 32)); };
    const auto nearest = [](double v) { return w32(static_cast<std::int64_t>(std::nearbyint(v))); };

    const std::int32_t z13 = w32(std::int64_t{x[3]} + x[5]), z10 = w32(std::int64_t{x[5]} - x[3]);
    const std::int32_t z11 = w32(std::int64_t{x[1]} + x[7]), z12 = w32(std::int64_t{x[1]} - x[7]);
    const std::int32_t t7 = w32(std::int64_t{z11} + z13);
    const std::int32_t s = w32(std::int64_t{z10} + z12);
    const std::int32_t P = nearest(a * z10 + e * s);
    const std::int32_t Q = nearest(b * z12 - e * s);
    const std::int32_t t11 = m(w32(std::int64_t{z11} - z13));
    const std::int32_t t = m(w32(std::int64_t{x[2]} - x[6]));
    // From here the sums stay in 64 bits and wrap once, when the outputs are stored.
    const std::int64_t e10 = std::int64_t{x[0]} + x[4], e11 = std::int64_t{x[0]} - x[4];
    const std::int64_t e13 = std::int64_t{x[2]} + x[6] + t;
    const std::int64_t t7q = std::int64_t{t7} + Q, t11q = std::int64_t{t11} + Q, pt11 = std::int64_t{P} + t11;
    y[0] = w32(e10 + e13 + t7q);
    y[7] = w32(e10 + e13 - t7q);
    y[1] = w32(e11 + t + t11q);
    y[6] = w32(e11 + t - t11q);
    y[2] = w32(e11 - t + pt11);
    y[5] = w32(e11 - t - pt11);
    y[3] = w32(e10 - e13 + P);
    y[4] = w32(e10 - e13 - P);
}

// Blocks 0 to 3 are the quarters of the 16 x 16 luminance, left to right and then down: block 2
// goes to rows 8 to 15, columns 0 to 7. Blocks 4 and 5 are cb and cr.
void place(int index, std::int32_t samples[8][8]) {
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            if (index < 4) g_samples.y[(index / 2) * 8 + r][(index % 2) * 8 + c] = samples[r][c];
            else if (index == 4) g_samples.cb[r][c] = samples[r][c];
            else g_samples.cr[r][c] = samples[r][c];
        }
}

} // namespace

const std::array<std::int32_t, 64>& ZfPrescale() {
    static const auto table = [] {
        std::array<std::int32_t, 64> s{};
        // c(0) and c(4) are both 1, so position 0 holds 8192, as does h = 4, v = 0; h = 1, v = 0
        // holds 5906.
        const auto c = [](int k) { return k == 0 ? 1.0 : std::numbers::sqrt2 * std::cos(k * std::numbers::pi / 16); };
        for (int h = 0; h < 8; ++h)
            for (int v = 0; v < 8; ++v)
                s[static_cast<std::size_t>(8 * h + v)] = static_cast<std::int32_t>(std::lround(8192.0 / (c(h) * c(v))));
        return s;
    }();
    return table;
}

void ZfBuildDequantType3(int quality, ZfDequantTable& d) {
    const int q = 100 - quality;
    // The factor rises from base at h + v = 0 to base + step at h + v = 14. Quality 100 gives 8 to
    // 10, quality 0 gives 30 to 60. The divisions are whole-number ones, so at quality 100 the
    // factor stays 8 up to h + v = 6.
    const int base = q * 22 / 100 + 8;
    const int step = q * 50 / 100 + 10 - base;
    const auto& s = ZfPrescale();
    for (int h = 0; h < 8; ++h)
        for (int v = 0; v < 8; ++v) {
            const auto p = static_cast<std::size_t>(8 * h + v);
            d[p] = coefficient(s[p], (h + v) * step / 14 + base);
        }
}

void ZfBuildDequantType4(int quality, ZfDequantTable& d) {
    const auto& s = ZfPrescale();
    if (quality == 100) {
        for (std::size_t p = 0; p < 64; ++p) d[p] = s[p] * 8;
        return;
    }
    // Quality 91 makes f exactly 1, so a matrix entry of 16 multiplies the prescale by 16. The
    // factor k has 16 fraction bits, and adding 32768 rounds the product when they are dropped.
    const float f = static_cast<float>(107 - quality) * 0.0625f;
    for (std::size_t p = 0; p < 64; ++p) {
        const auto k = static_cast<std::int64_t>(static_cast<float>(kZfDefaultIntraMatrix[p]) * f * 65536.0f);
        d[p] = w32((std::int64_t{s[p]} * k + 32768) >> 16);
    }
    // The DC factor does not depend on the quality: it is 8192 * 8 = 65536, as at quality 100.
    d[0] = s[0] * 8;
}

void ZfBitReaderLsb::refill() {
    // A byte is added above the held bits only while 24 or fewer are held, so it always fits.
    // Afterwards at least 25 bits are ready unless the data has ended.
    while (count_ <= 24 && next_ < data_.size()) {
        bits_ |= static_cast<std::uint32_t>(data_[next_++]) << count_;
        count_ += 8;
    }
}

void ZfBitReaderLsb::Skip(int n) {
    // Taking exactly the last bits is not exhaustion; asking for one more is. The bits left over
    // are then dropped, so later reads give zeros.
    if (n > count_) {
        exhausted_ = true;
        bits_ = 0;
        count_ = 0;
        return;
    }
    // A shift by the full width of 32 would be undefined.
    bits_ = n == 32 ? 0 : bits_ >> n;
    count_ -= n;
    refill();
}

void ZfBitReaderMsb::refill() {
    // Keeps more than 32 bits ready. The bytes 11 22 33 44 form the word 0x44332211, so the bits
    // of 44 are read first. Zero words go on being added past the end, which is why left_ and not
    // count_ tells when the payload is used up.
    while (count_ <= 32) {
        std::uint32_t word = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t at = 4 * nextWord_ + i;
            if (at < data_.size()) word |= static_cast<std::uint32_t>(data_[at]) << (8 * i);
        }
        cache_ |= static_cast<std::uint64_t>(word) << (32 - count_);
        count_ += 32;
        ++nextWord_;
    }
}

void ZfBitReaderMsb::Skip(int n) {
    if (static_cast<std::uint64_t>(n) > left_) {
        exhausted_ = true;
        left_ = 0;
    } else {
        left_ -= static_cast<std::uint64_t>(n);
    }
    // Runs on after exhaustion too, so callers may finish a block on zero bits and test Exhausted
    // later.
    cache_ = n >= 64 ? 0 : cache_ << n;
    count_ -= n;
    refill();
}

void ZfReadBlockType3(ZfBitReaderLsb& r, const ZfDequantTable& d, ZfBlock& block) {
    block.fill(0);
    // The DC level is a plain signed byte with no prediction from other blocks.
    block[0] = coefficient(signExtend(r.Read(8), 8), d[0]);
    int pos = 1;
    const auto put = [&](std::int32_t level) {
        const std::size_t p = kZfZigzag[static_cast<std::size_t>(pos++)];
        block[p] = coefficient(level, d[p]);
    };
    // No code marks the end of a block: it ends when pos reaches 64. The test before each code
    // keeps put within the scan table, and the exhaustion test stops a block whose data is cut
    // off.
    while (pos < 64 && !r.Exhausted()) {
        const std::uint32_t c = r.Peek(3);
        switch (c) {
        case 0: r.Skip(3); pos += 1; break;
        case 4: r.Skip(3); pos += 2; break;
        case 2: r.Skip(3); put(1); break;
        case 6: r.Skip(3); put(-1); break;
        case 1:
        // One byte holds the code in its low three bits and a count above: 0x19 skips 2 * 3 = 6
        // positions, 0x1D skips 7.
        case 5: pos += 2 * static_cast<int>(r.Read(8) >> 3) + (c == 5); break;
        default: { // 3 and 7
            // The low two bits are the code and the upper six a signed level: 0x17 gives 5. Six
            // ones announce a full signed byte instead; a level of -1 has its own short code, 6.
            const std::uint32_t level6 = (r.Read(8) >> 2) & 0x3F;
            put(level6 == 0x3F ? signExtend(r.Read(8), 8) : signExtend(level6, 6));
        }
        }
    }
}

void ZfReadBlockType4(ZfBitReaderMsb& r, const ZfDequantTable& d, bool chroma, std::int32_t& predictor, ZfBlock& block) {
    const CodeTables& t = codeTables();
    block.fill(0);
    int size = 0;
    if (chroma ? r.Peek(8) != 0xFF : r.Peek(7) != 0x7F) {
        const Vlc& dc = chroma ? t.dcChrominance[r.Peek(8)] : t.dcLuminance[r.Peek(7)];
        r.Skip(dc.length);
        size = dc.level;
    }
    if (size != 0) {
        const std::uint32_t u = r.Read(size);
        // A leading 1 means a positive difference, a leading 0 a negative one: for size 3, 101 is
        // 5 and 010 is 2 - 7 = -5. The predictor keeps the sum for the next block of the same
        // component.
        const std::int32_t diff = (u >> (size - 1)) ? static_cast<std::int32_t>(u)
                                                    : static_cast<std::int32_t>(u) - ((1 << size) - 1);
        predictor = w32(std::int64_t{predictor} + diff);
    }
    block[0] = coefficient(predictor, d[0]);

    int i = 0;
    while (!r.Exhausted()) {
        if (r.Peek(12) == 0) {
            // Twelve zero bits end the block too, unless they are the zeros past the payload.
            if (r.BitsLeft() < 12) r.MarkExhausted();
            break;
        }
        const std::uint32_t top8 = r.Peek(8);
        const Vlc& v = top8 >= 4 ? t.shortCodes[top8] : t.longCodes[r.Peek(16) & 0x3FF];
        std::int32_t run = 0, level = 0;
        if (v.kind == Vlc::EndOfBlock || v.kind == Vlc::Invalid) {
            r.Skip(v.length);
            break;
        }
        r.Skip(v.length);
        if (v.kind == Vlc::Escape) {
            run = static_cast<std::int32_t>(r.Read(6));
            const std::uint32_t byte = r.Read(8);
            // Levels beyond a signed byte take a second byte: 0 then 200 is 200, and 128 then 100
            // is -156. Other values are the level itself, so 0xFE is -2.
            if (byte == 0) level = static_cast<std::int32_t>(r.Read(8));
            else if (byte == 128) level = static_cast<std::int32_t>(r.Read(8)) - 256;
            else level = signExtend(byte, 8);
        } else {
            run = v.run;
            level = r.Read(1) ? -v.level : v.level;
        }
        // The run counts the zeros before this level. As i starts at the DC position, a run of 0
        // first gives position 1.
        i += run + 1;
        if (i > 63) break; // nothing is written past the last position
        const std::size_t p = kZfZigzag[static_cast<std::size_t>(i)];
        block[p] = coefficient(level, d[p]);
    }
}

void ZfInverseTransform(const ZfBlock& block, std::int32_t samples[8][8]) {
    std::int32_t y[8];
    for (int h = 0; h < 8; ++h) {
        const std::int32_t* x = &block[static_cast<std::size_t>(8 * h)];
        // With only the first value set, the pass would give that value eight times, so it is
        // copied.
        if ((x[1] | x[2] | x[3] | x[4] | x[5] | x[6] | x[7]) == 0) {
            for (int n = 0; n < 8; ++n) g_intermediate[n][h] = x[0];
            continue;
        }
        pass(x, y);
        for (int n = 0; n < 8; ++n) g_intermediate[n][h] = y[n];
    }
    for (int n = 0; n < 8; ++n) {
        pass(g_intermediate[n], y);
        // The shift removes the table's scale and rounds down: a lone DC level of 8 with factor
        // 65536 is 524288, which gives 4 in each sample.
        for (int m = 0; m < 8; ++m) samples[n][m] = y[m] >> 17;
    }
}

bool ZfDecodeMacroblockType3(std::span<const std::uint8_t> data, const ZfDequantTable& d, std::uint8_t* out,
                             std::ptrdiff_t pitchBytes) {
    ZfBitReaderLsb reader(data);
    for (int b = 0; b < 6; ++b) {
        ZfReadBlockType3(reader, d, g_block);
        ZfInverseTransform(g_block, g_blockSamples);
        place(b, g_blockSamples);
    }
    // Tested once after the six blocks, since the reader supplies zeros past its end. The shared
    // samples are overwritten even when this returns false.
    if (reader.Exhausted()) return false;
    ZfConvertMacroblockJfif(g_samples, out, pitchBytes);
    return true;
}

bool ZfDecodeMacroblockType4(ZfBitReaderMsb& reader, const ZfDequantTable& d, std::array<std::int32_t, 3>& predictors,
                             bool alternative, std::uint8_t* out, std::ptrdiff_t pitchBytes) {
    for (int b = 0; b < 6; ++b) {
        // The four luminance blocks share predictor 0; cb uses 1 and cr uses 2. The predictors
        // have moved on even when the decoding fails.
        const std::size_t which = b < 4 ? 0 : static_cast<std::size_t>(b - 3);
        ZfReadBlockType4(reader, d, b >= 4, predictors[which], g_block);
        ZfInverseTransform(g_block, g_blockSamples);
        place(b, g_blockSamples);
    }
    if (reader.Exhausted()) return false;
    if (alternative) ZfConvertMacroblockBt601(g_samples, out, pitchBytes);
    else ZfConvertMacroblockJfif(g_samples, out, pitchBytes);
    return true;
}

// A reference to the shared buffer: the next decoding changes what it shows, so copy the samples
// to keep them.
const ZfMacroblockSamples& ZfLastMacroblockSamples() { return g_samples; }
