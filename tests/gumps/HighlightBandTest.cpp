// The highlight band of the drop-down lists: caps by their pixels, the middle whole, clipped to the bitmap.
#include "support/GumpTestSupport.h"

#include "gumps/BackgroundPainters.h"

#include <gtest/gtest.h>

#include <vector>

using namespace gumptest;

namespace {

TEST(HighlightBand, LightensCapsByTheirPixelsAndTheMiddleWholeWithinTheBitmap) {
    // Caps 3 x 2: the left one lacks its top-left pixel, the right one its bottom-right pixel.
    Start({{5109, 3, 2, {0, 1, 1, 1, 1, 1}}, {5110, 3, 2, {1, 1, 1, 1, 1, 0}}});
    FrameBitmap* bitmap = AllocFrameBitmap(12, 4);
    Color16* px = bitmap->Pixels();
    px[1 * 12 + 5] = 0x7FFF;
    HighlightBandInBitmap(1, 1, 10, 5109, bitmap);
    EXPECT_EQ(px[1 * 12 + 1], 0) << "the left cap's transparent pixel";
    EXPECT_EQ(px[1 * 12 + 2], 0x3DEF) << "black becomes 0x3DEF";
    EXPECT_EQ(px[1 * 12 + 5], 0x7BDE) << "white becomes 0x7BDE";
    // The right cap starts one column before the band's end: columns 1 + 6 .. 1 + 8.
    EXPECT_EQ(px[1 * 12 + 9], 0x3DEF);
    EXPECT_EQ(px[2 * 12 + 8], 0x3DEF);
    EXPECT_EQ(px[2 * 12 + 9], 0) << "the right cap's transparent pixel";
    EXPECT_EQ(px[1 * 12 + 10], 0) << "the band's last column is not drawn";
    EXPECT_EQ(px[1 * 12 + 11], 0) << "past the band";
    EXPECT_EQ(px[0 * 12 + 4], 0) << "above the band";
    EXPECT_EQ(px[3 * 12 + 4], 0) << "below the band (as high as the cap)";

    // A band past the bitmap's edges is cut there.
    HighlightBandInBitmap(8, 3, 40, 5109, bitmap);
    HighlightBandInBitmap(-5, -1, 8, 5109, bitmap);
    EXPECT_EQ(px[3 * 12 + 11], 0x3DEF);
    FreeFrameBitmap(bitmap, "test");
}

} // namespace
