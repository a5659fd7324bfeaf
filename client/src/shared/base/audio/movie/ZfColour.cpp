/*
 * Turns macroblocks of 16x16 brightness and 8x8 colour samples into screen pixels by adding table
 * entries whose bits already sit in their pixel positions. ZfBuildColourTables must run first, and
 * again whenever the pixel format, brightness or doubling changes. The JFIF conversion and the
 * flat fill use TY, TCb and TCr; the BT.601 conversion uses the channel tables Rt, Gt and Bt with
 * the colour offsets.
 */
#include "audio/movie/ZfColour.h"

#include <algorithm>
#include <cstring>

// Shared by the conversions, which also take the doubled setting from here, so the last build
// decides how all of them write.
ZfColourTables g_zfColour;

namespace {

// floor((x + 32768) / 65536)
int r16(std::int64_t x) { return static_cast<int>((x + 32768) >> 16); }

struct Channel {
    int rounded, truncated;
};

// Reduces x to n bits, once rounded and once cut toward zero; n must be 7 or less for the half
// unit. With n = 5, 100 gives 13 and 12, -100 gives -13 and -12, and 255 is held at 31 instead of
// rounding to 32.
Channel splitChannel(int x, int n) {
    const int unit = 1 << (8 - n);
    const int half = 1 << (7 - n);
    const int top = (1 << n) - 1;
    Channel c{0, x / unit};
    c.rounded = x >= 0 ? std::min((x + half) / unit, top) : std::max((x - half) / unit, 1 - (1 << n));
    return c;
}

// The mask keeps a negative value's low bits in two's complement, so that adding the entry
// subtracts within its field.
std::uint32_t place(int value, int bits, int shift) {
    return (static_cast<std::uint32_t>(value) & ((1u << bits) - 1)) << shift;
}

void store16(std::uint8_t* p, std::uint32_t v) {
    const auto w = static_cast<std::uint16_t>(v);
    std::memcpy(p, &w, 2);
}
void store32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// Two frame pixels of one conversion, written as 16 bits each or as two 32-bit pairs.
void storePair(std::uint8_t* out, int column, std::uint32_t p0, std::uint32_t p1, bool doubled) {
    if (doubled) {
        store32(out + 8 * column, p0);
        store32(out + 8 * column + 4, p1);
    } else {
        // Just the low 16 bits are stored, so the high half of a packed entry has no effect here.
        store16(out + 4 * column, p0);
        store16(out + 4 * column + 2, p1);
    }
}

// BT.601 look-ups read only inside their tables: samples are held to 0..127.
int clampSample(std::int32_t s) { return std::clamp(s, 0, 127); }

} // namespace

// Packs two versions of a colour: rounded in the low half, truncated in the high half, which
// become neighbouring pixels when doubled.
std::uint32_t ZfPackJfif(const ZfPixelFormat& f, int r, int g, int b) {
    Channel R = splitChannel(r, f.redBits), G = splitChannel(g, f.greenBits), B = splitChannel(b, f.blueBits);
    // A negative field carries into the next one up when entries are added, so that one is lowered
    // beforehand. Blue -1 is 31 in five bits; 10 + 31 leaves 9 and carries one into green, where
    // the -1 cancels it. The order matters, since a lowered field may turn negative itself.
    if (B.rounded < 0) G.rounded -= 1;
    if (G.rounded < 0) R.rounded -= 1;
    if (R.rounded < 0) B.truncated -= 1;
    if (B.truncated < 0) G.truncated -= 1;
    if (G.truncated < 0) R.truncated -= 1;
    std::uint32_t v = place(R.rounded, f.redBits, f.redShift) | place(G.rounded, f.greenBits, f.greenShift) |
                      place(B.rounded, f.blueBits, f.blueShift);
    v |= (place(R.truncated, f.redBits, f.redShift) | place(G.truncated, f.greenBits, f.greenShift) |
          place(B.truncated, f.blueBits, f.blueShift))
         << 16;
    if (f.ChannelSum() == 15) v |= 0x80008000u;
    return v;
}

void ZfBuildColourTables(const ZfPixelFormat& f, int brightness, bool doubled) {
    ZfColourTables& t = g_zfColour;
    t.doubled = doubled;
    const bool packed = f.ChannelSum() == 15 || f.ChannelSum() == 16;
    for (int code = 0; code < 128; ++code) {
        // Codes are signed 7-bit numbers: 64 to 127 stand for -64 to -1. Brightness then runs from
        // 1 to 255 in steps of 2.
        const int s = code >= 64 ? code - 128 : code;
        const int y = 129 + 2 * s;
        const std::int64_t c = 2 * s + 1;
        // The factors are in 1/65536, so 116129 is about 1.772. Code 0 has c = 1 and gives a blue
        // part of 2 after rounding.
        const int cbG = r16(c * -22550), cbB = r16(c * 116129);
        const int crR = r16(c * 91881), crG = r16(c * -46799);
        const auto i = static_cast<std::size_t>(code);
        if (packed) {
            t.TY[i] = ZfPackJfif(f, y, y, y);
            t.TCb[i] = ZfPackJfif(f, 0, cbG, cbB);
            t.TCr[i] = ZfPackJfif(f, crR, crG, 0);
        } else {
            // Here red, green and blue take a byte each, and the opaque top byte is in TY alone,
            // so the sum holds it once.
            t.TY[i] = 0xFF000000u + static_cast<std::uint32_t>(y) * 0x010101u;
            t.TCb[i] = static_cast<std::uint32_t>(cbG) * 256u + static_cast<std::uint32_t>(cbB);
            t.TCr[i] = static_cast<std::uint32_t>(crR) * 65536u + static_cast<std::uint32_t>(crG) * 256u;
        }
    }

    const auto channel = [&](int bits, int shift, int v) {
        // Truncated low and rounded high, the reverse of ZfPackJfif: with 5 bits, 100 gives 12 low
        // and 13 high.
        std::uint32_t e = static_cast<std::uint32_t>(v >> (8 - bits)) << shift;
        if (doubled) e |= static_cast<std::uint32_t>(std::min(v + (1 << (7 - bits)), 255) >> (8 - bits)) << (shift + 16);
        return e;
    };
    const double gain = static_cast<double>(1.164f);
    for (int i = 0; i < 512; ++i) {
        // The zero point lies between entries 191 and 192. Entry 300 gives 217 * 1.164, cut to
        // 252, and a brightness of 50 halves it to 126; the limits let the conversion index past
        // either end of the visible range.
        int v = static_cast<int>((2 * i + 1 - 384) * gain);
        v = std::clamp(v * brightness / 100, 0, 255);
        const auto u = static_cast<std::size_t>(i);
        t.Rt[u] = channel(f.redBits, f.redShift, v);
        t.Gt[u] = channel(f.greenBits, f.greenShift, v);
        t.Bt[u] = channel(f.blueBits, f.blueShift, v);
    }
    const double k = static_cast<double>(0.859106529209622f);
    for (int sample = 0; sample < 256; ++sample) {
        const double i = static_cast<std::int8_t>(sample);
        const auto u = static_cast<std::size_t>(sample);
        t.CrR[u] = static_cast<int>(i * static_cast<double>(1.596f) * k);
        t.CbB[u] = static_cast<int>(i * static_cast<double>(2.018f) * k);
        t.CbG[u] = static_cast<int>(i * static_cast<double>(0.391f) * k);
        t.CrG[u] = static_cast<int>(i * static_cast<double>(-0.813f) * k);
    }
}

void ZfConvertMacroblockJfif(const ZfMacroblockSamples& s, std::uint8_t* out, std::ptrdiff_t pitch) {
    const ZfColourTables& t = g_zfColour;
    for (int r = 0; r < 16; ++r, out += pitch) {
        const std::int32_t* y = s.y[r];
        // One colour row serves two pixel rows, and below one colour sample serves two pixels
        // across.
        const std::int32_t* cb = s.cb[r / 2];
        const std::int32_t* cr = s.cr[r / 2];
        for (int k = 0; k < 8; ++k) {
            // The mask turns a negative sample into its table code, -1 into 127. Unsigned sums may
            // wrap, which is how negative colour parts subtract.
            const std::uint32_t c = t.TCb[cb[k] & 0x7F] + t.TCr[cr[k] & 0x7F];
            storePair(out, k, t.TY[y[2 * k] & 0x7F] + c, t.TY[y[2 * k + 1] & 0x7F] + c, t.doubled);
        }
    }
}

void ZfConvertMacroblockBt601(const ZfMacroblockSamples& s, std::uint8_t* out, std::ptrdiff_t pitch) {
    const ZfColourTables& t = g_zfColour;
    for (int r = 0; r < 16; ++r, out += pitch) {
        for (int k = 0; k < 8; ++k) {
            const int cb = clampSample(s.cb[r / 2][k]), cr = clampSample(s.cr[r / 2][k]);
            // The offsets keep the indexes inside the 512 entries for samples of 0 to 127: red
            // reaches 96 + 174 + 127 = 397, blue 73 + 220 + 127 = 420, and green stays between 120
            // and 377.
            const int red = 96 + t.CrR[static_cast<std::size_t>(cr)];
            const int green = 250 - t.CbG[static_cast<std::size_t>(cb)] + t.CrG[static_cast<std::size_t>(cr)];
            const int blue = 73 + t.CbB[static_cast<std::size_t>(cb)];
            const auto pixel = [&](std::int32_t ySample) {
                const int y = clampSample(ySample);
                return t.Rt[static_cast<std::size_t>(red + y)] + t.Gt[static_cast<std::size_t>(green + y)] +
                       t.Bt[static_cast<std::size_t>(blue + y)];
            };
            storePair(out, k, pixel(s.y[r][2 * k]), pixel(s.y[r][2 * k + 1]), t.doubled);
        }
    }
}

// Scales value by d0/65536 with rounding, halves it and keeps 7 bits. With d0 = 65536, -10 becomes
// -5, stored as 123, which the tables read as -5 again.
int ZfFlatCode(std::int32_t d0, std::int8_t value) {
    const std::int64_t scaled = (static_cast<std::int64_t>(d0) * value + 32768) >> 16;
    return static_cast<int>((scaled >> 1) & 0x7F);
}

void ZfFillFlatMacroblock(const std::int8_t y[4], std::int8_t cb, std::int8_t cr, std::int32_t d0, std::uint8_t* out,
                          std::ptrdiff_t pitch) {
    const ZfColourTables& t = g_zfColour;
    // The colour is the same for the whole macroblock, so it is summed once.
    const std::uint32_t c = t.TCb[static_cast<std::size_t>(ZfFlatCode(d0, cb))] +
                            t.TCr[static_cast<std::size_t>(ZfFlatCode(d0, cr))];
    const int pixelBytes = t.doubled ? 4 : 2;
    for (int quarter = 0; quarter < 4; ++quarter) {
        const std::uint32_t p = t.TY[static_cast<std::size_t>(ZfFlatCode(d0, y[quarter]))] + c;
        // Quarters run left to right, then down; the right one starts 8 pixels in, which is 32
        // bytes when doubled and 16 otherwise.
        std::uint8_t* q = out + (quarter / 2) * 8 * pitch + (quarter % 2) * 8 * pixelBytes;
        for (int r = 0; r < 8; ++r, q += pitch)
            for (int k = 0; k < 4; ++k) storePair(q, k, p, p, t.doubled);
    }
}
