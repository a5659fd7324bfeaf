// Zf colour conversion: the JFIF and BT.601 tables, their packing, and macroblocks converted.
#include "audio/movie/ZfColour.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The fields are the red, green and blue bit counts, then their shifts in the same order. 5:6:5
// and 5:5:5 sum to 16 and 15 bits; 8:8:8 sums to 24 and gets tables of another kind.
const ZfPixelFormat k565{5, 6, 5, 11, 5, 0};
const ZfPixelFormat k555{5, 5, 5, 10, 5, 0};
const ZfPixelFormat k888{8, 8, 8, 16, 8, 0};

// Table index of a signed sample: its low seven bits in two's complement, so -10 becomes 118.
int code(int s) { return s & 0x7F; }

ZfMacroblockSamples flatSamples(int y, int cb, int cr) {
    ZfMacroblockSamples s;
    for (auto& row : s.y)
        for (auto& v : row) v = y;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            s.cb[r][c] = cb;
            s.cr[r][c] = cr;
        }
    return s;
}

// A macroblock converted into a buffer of 16 rows; the row pitch leaves a gap that must stay.
std::vector<std::uint32_t> convert(const ZfMacroblockSamples& s, bool bt601, bool doubled) {
    const int pixelBytes = doubled ? 4 : 2;
    // Eight spare bytes follow the 16 pixels of a row. The first of them is checked after each
    // row, which catches a conversion that writes too far or steps by the row's width instead of
    // the pitch.
    const int pitch = 16 * pixelBytes + 8;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(pitch * 16), 0xEE);
    if (bt601) ZfConvertMacroblockBt601(s, buffer.data(), pitch);
    else ZfConvertMacroblockJfif(s, buffer.data(), pitch);
    std::vector<std::uint32_t> pixels;
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            std::uint32_t v = 0;
            std::memcpy(&v, buffer.data() + r * pitch + c * pixelBytes, static_cast<std::size_t>(pixelBytes));
            pixels.push_back(v);
        }
        EXPECT_EQ(buffer[static_cast<std::size_t>(r * pitch + 16 * pixelBytes)], 0xEE);
    }
    return pixels;
}

} // namespace

TEST(ZfColour, JfifTablesPackRoundedAndTruncatedColours) {
    struct Case {
        const char* what;
        const ZfPixelFormat* format;
        const std::array<std::uint32_t, 128>* table;
        int sample;
        std::uint32_t value;
    };
    const auto& t = g_zfColour;
    // A luminance sample s stands for Y = 2s + 129 and a chrominance sample for 2s + 1. For Cb
    // sample -10, that is -19, blue is -34 and green +7. The high half truncates and the low half
    // rounds each channel to its step: 32 - 4 = 0x1C above, 64 - 4 = 0x3C below, the negative blue
    // borrowing from green.
    const std::vector<Case> cases = {
        {"Y 129 in 5:6:5", &k565, &t.TY, 0, 0x84108410},
        {"Y 131: green rounds up", &k565, &t.TY, 1, 0x84108430},
        {"Y 255", &k565, &t.TY, 63, 0xFFFFFFFF},
        {"Y 1 (sample 64 wraps)", &k565, &t.TY, 64, 0x00000000},
        {"blue -34 borrows from green", &k565, &t.TCb, -10, 0x001C003C},
        {"green -15 borrows from red", &k565, &t.TCr, 10, 0x17A01F80},
        {"red -27 borrows from the truncated blue", &k565, &t.TCr, -10, 0xE85FE880},
        {"Y 129 in 5:5:5 with both marker bits", &k555, &t.TY, 0, 0xC210C210},
        {"Y 255 in 5:5:5", &k555, &t.TY, 63, 0xFFFFFFFF},
        {"blue +2 is below one 5-bit step", &k555, &t.TCb, 0, 0x80008000},
    };
    for (bool doubled : {false, true})
        for (const Case& c : cases) {
            ZfBuildColourTables(*c.format, 100, doubled);
            EXPECT_EQ((*c.table)[static_cast<std::size_t>(code(c.sample))], c.value) << c.what << std::hex << " got "
                                                                                   << (*c.table)[static_cast<std::size_t>(code(c.sample))];
        }
}

TEST(ZfColour, JfifTablesOfOtherChannelSumsHold32BitColours) {
    // With 24 bits in all, an entry is one colour with 8 bits per channel. Chrominance entries are
    // signed differences that are added to a luminance entry, so -2 appears as its unsigned 32-bit
    // pattern.
    ZfBuildColourTables(k888, 100, false);
    const auto& t = g_zfColour;
    EXPECT_EQ(t.TY[0], 0xFF818181u);
    EXPECT_EQ(t.TY[63], 0xFFFFFFFFu);                 // sample 63 is Y 255
    EXPECT_EQ(t.TY[64], 0xFF010101u);                 // sample 64 wraps to Y 1
    EXPECT_EQ(t.TCb[0], 2u);                          // no code is neutral: +2 blue
    EXPECT_EQ(t.TCb[127], static_cast<std::uint32_t>(-2)); // and -2 blue
    EXPECT_EQ(t.TCr[10], 29u * 65536u - 15u * 256u);
}

TEST(ZfColour, Bt601TablesAndTheirPositions) {
    // The chrominance tables hold offsets, not colours: they shift the position at which Rt, Gt
    // and Bt are read. For green, 250 + 8 less 65 for both chrominances is 193.
    ZfBuildColourTables(k888, 100, false);
    const auto& t = g_zfColour;
    // Luminance 8 with neutral chrominance 64 uses positions 191, 193 and 191.
    EXPECT_EQ(96 + 8 + t.CrR[64], 191);
    EXPECT_EQ(250 + 8 - t.CbG[64] + t.CrG[64], 193);
    EXPECT_EQ(73 + 8 + t.CbB[64], 191);
    EXPECT_EQ(t.Rt[191] >> 16, 0u);
    EXPECT_EQ(t.Gt[193] >> 8, 3u);
    EXPECT_EQ(t.Bt[191], 0u);
    EXPECT_EQ(t.CrR[255], -1); // sample 255 reads as -1: trunc(-1.37)
    EXPECT_EQ(t.CrG[128], 89); // -128 * -0.813 / 1.164, truncated
    EXPECT_EQ(t.Gt[511], 255u << 8);
    EXPECT_EQ(t.Rt[0], 0u);

    // t refers to the shared tables, so it shows the rebuilt values. The brightness is a
    // percentage applied to the channel value before it is shifted into place: 4.5 is cut to 4.
    ZfBuildColourTables(k888, 150, false);
    EXPECT_EQ(t.Gt[193], 4u << 8);     // 3 * 150 / 100
    EXPECT_EQ(t.Gt[300], 255u << 8);   // 252 * 1.5 clamps
}

TEST(ZfColour, MacroblocksConvertedInBothConversions) {
    struct Case {
        const char* what;
        const ZfPixelFormat* format;
        bool doubled, bt601;
        ZfMacroblockSamples samples;
        std::uint32_t pixel;
    };
    // JFIF uses the low seven bits of a sample, so 136 reads as 8; BT.601 clamps to 0..127
    // instead. In the doubled BT.601 pixel the truncated half 0xD6DA is the low one, while the
    // JFIF tables keep the rounded value there.
    const std::vector<Case> cases = {
        {"JFIF Y 145 in 5:6:5", &k565, false, false, flatSamples(8, 0, 0), 0x9492},
        {"JFIF doubled keeps both halves", &k565, true, false, flatSamples(8, 0, 0), 0x94929492},
        {"JFIF samples wrap at 7 bits", &k565, true, false, flatSamples(8 + 128, -128, 256), 0x94929492},
        {"BT.601 in 5:6:5", &k565, false, true, flatSamples(100, 64, 64), 0xD6DA},
        {"BT.601 doubled: truncated left, rounded right", &k565, true, true, flatSamples(100, 64, 64), 0xDEDBD6DA},
        {"BT.601 clamps samples above 127", &k565, false, true, flatSamples(1000, 64, 64), 0xFFFF},
        {"BT.601 clamps samples below 0", &k565, false, true, flatSamples(-1000, 64, 64), 0x0000},
        {"BT.601 clamps chrominance", &k565, false, true, flatSamples(0, -5000, 5000), 0},
    };
    for (const Case& c : cases) {
        ZfBuildColourTables(*c.format, 100, c.doubled);
        std::uint32_t expected = c.pixel;
        // This case is recognised by its text, and its listed pixel of 0 is replaced here. Cb
        // -5000 clamps to 0 and Cr 5000 to 127, so the expected colour is read from the tables at
        // those samples.
        if (std::strcmp(c.what, "BT.601 clamps chrominance") == 0) {
            const auto& t = g_zfColour;
            expected = t.Rt[96 + t.CrR[127]] + t.Gt[250 - t.CbG[0] + t.CrG[127]] + t.Bt[73 + t.CbB[0]];
        }
        for (std::uint32_t p : convert(c.samples, c.bt601, c.doubled)) EXPECT_EQ(p, expected) << c.what << std::hex << " got " << p;
    }
}

TEST(ZfColour, RowsPairLuminanceWithTheirChrominance) {
    ZfBuildColourTables(k565, 100, false);
    ZfMacroblockSamples s = flatSamples(0, 0, 0);
    // The luminance counts 0 to 63 over four rows and then starts again, so a swap of neighbouring
    // rows shows.
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) s.y[r][c] = (r * 16 + c) % 64;
    s.cb[3][5] = 20; // rows 6 and 7, columns 10 and 11
    const auto pixels = convert(s, false, false);
    const auto& t = g_zfColour;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            const bool chroma = r / 2 == 3 && c / 2 == 5;
            const std::uint32_t p = t.TY[static_cast<std::size_t>(s.y[r][c])] + t.TCb[chroma ? 20 : 0] + t.TCr[0];
            EXPECT_EQ(pixels[static_cast<std::size_t>(r * 16 + c)], p & 0xFFFF) << r << "," << c;
        }
}

TEST(ZfColour, FlatMacroblocksFillTheirQuarters) {
    // The scale is 16.16 fixed point: the product is rounded, then halved and cut to seven bits.
    // For 155648, which is 2.375, a value of 10 makes 23.75, rounded to 24, and the code is 12.
    EXPECT_EQ(ZfFlatCode(65536, 16), 8);   // Y 145
    EXPECT_EQ(ZfFlatCode(65536, -1), 127); // floor(-1 / 2) is -1
    EXPECT_EQ(ZfFlatCode(155648, 10), (((155648 * 10 + 32768) >> 16) >> 1) & 0x7F);
    EXPECT_EQ(ZfFlatCode(65536, -128), 64);

    for (bool doubled : {false, true}) {
        ZfBuildColourTables(k565, 100, doubled);
        const int pixelBytes = doubled ? 4 : 2;
        const int pitch = 16 * pixelBytes + 4;
        std::vector<std::uint8_t> out(static_cast<std::size_t>(pitch * 16), 0xEE);
        const std::int8_t y[4] = {16, 0, -20, 100};
        ZfFillFlatMacroblock(y, 30, -30, 65536, out.data(), pitch);
        const auto& t = g_zfColour;
        const std::uint32_t chroma = t.TCb[15] + t.TCr[code(-15)];
        for (int r = 0; r < 16; ++r) {
            for (int c = 0; c < 16; ++c) {
                std::uint32_t v = 0;
                std::memcpy(&v, out.data() + r * pitch + c * pixelBytes, static_cast<std::size_t>(pixelBytes));
                // Quarters are numbered left to right, then down: row 9, column 3 lies in quarter
                // 2 and takes y[2] = -20. The two chrominance values cover the whole macroblock.
                const int quarter = (r / 8) * 2 + c / 8;
                std::uint32_t expected = t.TY[static_cast<std::size_t>(ZfFlatCode(65536, y[quarter]))] + chroma;
                if (!doubled) expected &= 0xFFFF;
                EXPECT_EQ(v, expected) << r << "," << c;
            }
            EXPECT_EQ(out[static_cast<std::size_t>(r * pitch + 16 * pixelBytes)], 0xEE);
        }
    }
}
