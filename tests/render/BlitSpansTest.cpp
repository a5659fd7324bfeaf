/*
 * Checks the functions that combine a row of source pixels with a row of destination pixels,
 * against exact 15-bit results. RunSpan gives a span one pixel, and tables of cases name the
 * destination, the source and the expected word. The hue records, the current hue, the blood
 * colour and the selected blend table live outside the spans, so a test sets what its spans read
 * before it runs them. The last test uses longer rows to check where a span stops writing.
 */
#include "core/Config.h"
#include "render/Blitters.h"
#include "render/HueManager.h"

#include <gtest/gtest.h>

namespace {

constexpr int kHue = 4;      // the current hue of the cases: colour c is red c, blue 31 - c
constexpr int kOtherHue = 5; // colour c is green c

// Writes both ramps straight into the shared records, so it has to run before a test expects hued
// pixels. Red and blue of kHue reveal which entry was picked: entry 7 is Rgb5(7, 0, 24), or
// 0x1C18. Entry 0 is blue 31, so a hued zero can't be mistaken for a black pixel or an untouched
// one.
void FillTestHues() {
    for (int c = 0; c < 32; ++c) {
        HueManager::Records()[kHue].colors[c] = Rgb5(c, 0, 31 - c);
        HueManager::Records()[kOtherHue].colors[c] = Rgb5(0, c, 0);
    }
}

// Both pixels are taken by value, so the span writes into the local d and the result is whatever
// it left there. A span that skips the pixel gives back the d passed in.
Color16 RunSpan(BlitSpanFunc span, Color16 d, Color16 s) {
    span(&d, &s, 1);
    return d;
}

struct SpanCase {
    const char* name;
    BlitSpanFunc span;
    Color16 d, s, expected;
};

TEST(BlitSpans, GoldenValues) {
    FillTestHues();
    SetCurrentHue(kHue);
    // This is green 31. In the censor cases the source's red sets its strength: red 20 gives green
    // 20 and red 31 gives green 31, while Rgb5(5, 3, 2) comes through unchanged.
    cfg::CensoredBloodColor = 0x03E0;
    // red9 is a single green step away from grey9, so the partial hue cases show that a pixel is
    // hued only when its three channels are equal.
    const Color16 white = 0x7FFF, red9 = Rgb5(9, 8, 9), grey9 = Rgb5(9, 9, 9);
    // Translucent keeps about three quarters of the source: in "translucent mixed" red 21 over red
    // 4 gives 10 + 5 + 1 = 16. Faint swaps the weights: 5 + 2 + 1 = 8. Each fraction is rounded
    // down by itself. The low blue bit is part of the expected value too: white over black is red
    // 22, green 22, blue 23, and 0x5801 is red 22 with blue 1.
    const SpanCase cases[] = {
        {"copy words writes zero", BlitSpanCopyWords, 0x1234, 0, 0},
        {"copy words", BlitSpanCopyWords, 0x1234, white, white},
        {"copy keeps under zero", BlitSpanCopy, 0x1234, 0, 0x1234},
        {"copy", BlitSpanCopy, 0x1234, 0x0421, 0x0421},
        {"hue by red", BlitSpanHue, 0, Rgb5(7, 1, 2), 0x1C18},
        {"hue of zero", BlitSpanHue, 0x1234, 0, Rgb5(0, 0, 31)},
        {"hue keyed", BlitSpanHueKeyed, 0x1234, 0, 0x1234},
        {"hue keyed red 31", BlitSpanHueKeyed, 0, Rgb5(31, 0, 0), Rgb5(31, 0, 0)},
        {"partial hue grey", BlitSpanPartialHue, 0, grey9, Rgb5(9, 0, 22)},
        {"partial hue colour", BlitSpanPartialHue, 0, red9, red9},
        {"partial hue zero is grey", BlitSpanPartialHue, 0x1234, 0, Rgb5(0, 0, 31)},
        {"partial hue keyed zero", BlitSpanPartialHueKeyed, 0x1234, 0, 0x1234},
        {"partial hue keyed grey", BlitSpanPartialHueKeyed, 0, grey9, Rgb5(9, 0, 22)},
        {"translucent white over black", BlitSpanTranslucent, 0, white, 0x5AD7},
        {"translucent black over white", BlitSpanTranslucent, white, 0, 0x1CE7},
        {"translucent mixed", BlitSpanTranslucent, 0x1234, 0x5678, 0x4237},
        {"translucent keyed zero", BlitSpanTranslucentKeyed, 0x1234, 0, 0x1234},
        {"translucent keyed", BlitSpanTranslucentKeyed, 0, white, 0x5AD7},
        {"faint white over black", BlitSpanFaint, 0, white, 0x1CE7},
        {"faint mixed", BlitSpanFaint, 0x1234, 0x5678, 0x2215},
        {"half blend white over black", BlitSpanHalfBlend, 0, white, 0x3DEF},
        {"half blend keyed", BlitSpanHalfBlend, 0x1234, 0, 0x1234},
        {"hue translucent", BlitSpanHueTranslucent, 0, Rgb5(31, 0, 0), 0x5801},
        {"hue translucent keyed zero", BlitSpanHueTranslucentKeyed, 0x1234, 0, 0x1234},
        {"hue translucent keyed", BlitSpanHueTranslucentKeyed, white, Rgb5(9, 3, 3), 0x34F7},
        {"partial hue translucent grey", BlitSpanPartialHueTranslucent, white, grey9, 0x34F7},
        {"partial hue translucent colour is opaque", BlitSpanPartialHueTranslucent, white, red9, red9},
        {"partial hue translucent keyed zero", BlitSpanPartialHueTranslucentKeyed, 0x1234, 0, 0x1234},
        {"censor blood", BlitSpanCensorBlood, 0, Rgb5(20, 3, 4), Rgb5(0, 20, 0)},
        {"censor blood full red", BlitSpanCensorBlood, 0, Rgb5(31, 0, 0), Rgb5(0, 31, 0)},
        {"censor blood not red enough", BlitSpanCensorBlood, 0, Rgb5(5, 3, 2), Rgb5(5, 3, 2)},
        {"hue by green", BlitSpanHueByGreen, 0, Rgb5(0, 13, 30), Rgb5(13, 0, 18)},
    };
    for (const SpanCase& c : cases) EXPECT_EQ(RunSpan(c.span, c.d, c.s), c.expected) << c.name;

    Color16 d = 0x1234, s = grey9;
    // The hue comes from the argument while kHue is still current; kHue would have given Rgb5(9,
    // 0, 22).
    BlitSpanPartialHueOf(&d, &s, 1, kOtherHue);
    EXPECT_EQ(d, Rgb5(0, 9, 0));
    // Entry 0 of kOtherHue is 0, so d would turn black if a zero source were hued instead of
    // skipped.
    s = 0;
    BlitSpanPartialHueOf(&d, &s, 1, kOtherHue);
    EXPECT_EQ(d, Rgb5(0, 9, 0));
}

TEST(BlitSpans, HuePastTheTableDrawsUnhued) {
    FillTestHues();
    // An index outside the table on either side must leave colours as they are, yet keying and
    // blending still apply: a keyed zero keeps 0x1111, and white over black still blends to
    // 0x5AD7.
    for (int index : {3000, 65535, -1}) {
        SetCurrentHue(index);
        EXPECT_EQ(RunSpan(BlitSpanHue, 0x1111, Rgb5(7, 1, 2)), Rgb5(7, 1, 2)) << index;
        EXPECT_EQ(RunSpan(BlitSpanHueKeyed, 0x1111, 0), 0x1111) << index;
        EXPECT_EQ(RunSpan(BlitSpanPartialHue, 0x1111, Rgb5(9, 9, 9)), Rgb5(9, 9, 9)) << index;
        EXPECT_EQ(RunSpan(BlitSpanHueTranslucent, 0, 0x7FFF), 0x5AD7) << index;
        EXPECT_EQ(RunSpan(BlitSpanPartialHueTranslucentKeyed, 0, 0x7FFF), 0x5AD7) << index;
        EXPECT_EQ(RunSpan(BlitSpanHueByGreen, 0, Rgb5(1, 2, 3)), Rgb5(1, 2, 3)) << index;
        Color16 d = 0x1111, s = Rgb5(9, 9, 9);
        BlitSpanPartialHueOf(&d, &s, 1, index);
        EXPECT_EQ(d, s) << index;
    }
}

TEST(BlitSpans, BlendTablesByMode) {
    EXPECT_TRUE(IsBlendModeNone(0));
    // Only the low four bits choose the mode: 0x1230 ends in 0 and counts as none, 0x31 ends in 1
    // and does not, and 0x29 selects 9.
    EXPECT_TRUE(IsBlendModeNone(0x1230));
    EXPECT_FALSE(IsBlendModeNone(0x31));
    EXPECT_EQ(SelectBlendTable(0x29), 9);

    // Multiply divides by 32, so 31 and 16 give 496 / 32 = 15. Mode 2 adds and stops at 31: 20 +
    // 15 gives 31. Mode 6 is destination minus source and mode 7 source minus destination, both
    // stopping at 0. Mode 0 gives black whatever the inputs.
    const struct {
        int mode;
        Color16 d, s, expected;
    } cases[] = {
        {1, Rgb5(31, 16, 8), Rgb5(16, 16, 16), Rgb5(15, 8, 4)}, // multiply
        {9, Rgb5(31, 16, 8), Rgb5(16, 16, 16), Rgb5(15, 8, 4)}, // modes 8 to 15 multiply too
        {15, Rgb5(31, 16, 8), Rgb5(16, 16, 16), Rgb5(15, 8, 4)},
        {2, Rgb5(10, 20, 30), Rgb5(5, 15, 5), Rgb5(15, 31, 31)},
        {3, Rgb5(10, 16, 0), Rgb5(10, 16, 3), Rgb5(23, 31, 3)},
        {4, Rgb5(10, 16, 0), Rgb5(10, 16, 3), Rgb5(13, 24, 1)},
        {5, Rgb5(10, 16, 0), Rgb5(10, 16, 3), Rgb5(8, 16, 0)},
        {6, Rgb5(10, 20, 5), Rgb5(20, 10, 5), Rgb5(0, 10, 0)},
        {7, Rgb5(10, 20, 5), Rgb5(20, 10, 5), Rgb5(10, 0, 0)},
        {0, Rgb5(10, 20, 5), Rgb5(20, 10, 5), 0},
    };
    for (const auto& c : cases) {
        // The span takes no mode argument; it reads the table selected last, so this call must
        // come before it.
        SelectBlendTable(c.mode);
        EXPECT_EQ(RunSpan(BlitSpanBlendTable, c.d, c.s), c.expected) << "mode " << c.mode;
    }

    FillTestHues();
    SetCurrentHue(kHue);
    SelectBlendTable(2);
    // hue[green 4] = red 4, blue 27, added to the destination per channel
    EXPECT_EQ(RunSpan(BlitSpanHueByGreenBlendTable, Rgb5(1, 2, 3), Rgb5(9, 4, 9)), Rgb5(5, 2, 30));
}

TEST(BlitSpans, SpansCoverExactlyTheirCount) {
    FillTestHues();
    SetCurrentHue(kHue);
    SelectBlendTable(2);
    const BlitSpanFunc all[] = {BlitSpanCopyWords, BlitSpanCopy, BlitSpanHue, BlitSpanHueKeyed, BlitSpanPartialHue,
                                BlitSpanPartialHueKeyed, BlitSpanTranslucent, BlitSpanTranslucentKeyed, BlitSpanFaint,
                                BlitSpanHalfBlend, BlitSpanHueTranslucent, BlitSpanHueTranslucentKeyed,
                                BlitSpanPartialHueTranslucent, BlitSpanPartialHueTranslucentKeyed,
                                BlitSpanCensorBlood, BlitSpanHueByGreen, BlitSpanBlendTable,
                                BlitSpanHueByGreenBlendTable};
    for (BlitSpanFunc span : all) {
        Color16 d[7] = {9, 9, 9, 9, 9, 9, 9};
        const Color16 s[7] = {0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF};
        // Starting one pixel in leaves a guard pixel at each end, d[0] and d[6], that has to stay
        // 9.
        span(d + 1, s + 1, 5);
        EXPECT_EQ(d[0], 9);
        EXPECT_EQ(d[6], 9);
        // Inputs are the same in all five places, so the results must match too, whatever the span
        // computes.
        for (int i = 1; i < 6; ++i) EXPECT_EQ(d[i], d[1]);
        // A count of 0 must write nothing, not even the first pixel.
        span(d, s, 0);
        EXPECT_EQ(d[0], 9);
    }
}

} // namespace
