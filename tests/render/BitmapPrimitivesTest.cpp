/*
 * Checks fills, lines, blended lines and restored lines drawn straight into a vector of 16-bit
 * words that carries its own size. The fill and line tests start from a blank bitmap, draw, and
 * compare the set of changed pixels with the expected set, so a stray pixel fails just as a
 * missing one does. The blend and restore test reads single words instead, because there the exact
 * values matter.
 */
#include "render/BitmapPrimitives.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

using Points = std::set<std::pair<int, int>>;

// Word 0 is the width, word 1 the height, and pixel (x, y) sits at 2 + y * width + x with no
// padding between rows. A 7 by 4 bitmap thus takes 30 words.
std::vector<std::uint16_t> Bitmap(int width, int height, std::uint16_t fill = 0) {
    std::vector<std::uint16_t> b(2 + static_cast<std::size_t>(width) * height, fill);
    b[0] = static_cast<std::uint16_t>(width);
    b[1] = static_cast<std::uint16_t>(height);
    return b;
}

// The places whose pixel is not the fill.
Points Changed(const std::vector<std::uint16_t>& b, std::uint16_t fill = 0) {
    // The loops trust the size in the header, so it must fit the buffer when this is called.
    Points out;
    for (int y = 0; y < b[1]; ++y)
        for (int x = 0; x < b[0]; ++x)
            if (b[2 + y * b[0] + x] != fill) out.insert({x, y});
    return out;
}

// Both corners are included, as in FillRect16; a right edge before the left gives an empty set.
Points Rect(int left, int top, int right, int bottom) {
    Points out;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) out.insert({x, y});
    return out;
}

TEST(FillRect16, FillsExactlyTheColumnsForAnyParityAndCutsToTheBitmap) {
    struct Case {
        int left, top, right, bottom;
        Points expected;
    } cases[] = {
        {0, 0, 3, 1, Rect(0, 0, 3, 1)},   // even start, even count
        {1, 1, 4, 2, Rect(1, 1, 4, 2)},   // odd start, even count
        {1, 0, 3, 0, Rect(1, 0, 3, 0)},   // odd start, odd count
        {2, 2, 2, 2, Rect(2, 2, 2, 2)},   // one pixel
        {4, 0, 6, 3, Rect(4, 0, 6, 3)},   // up to the odd last column
        {-5, -5, 100, 100, Rect(0, 0, 6, 3)},
        {7, 0, 9, 3, {}},                 // wholly right of the bitmap
        {3, -9, 5, -1, {}},               // wholly above
        {4, 0, 2, 3, {}},                 // right before left
    };
    for (const Case& c : cases) {
        auto b = Bitmap(7, 4);
        // The result is 1 even for the cases that fill nothing.
        EXPECT_EQ(FillRect16(c.left, c.top, c.right, c.bottom, 0x1234, b), 1);
        EXPECT_EQ(Changed(b), c.expected) << c.left << "," << c.top << " " << c.right << "," << c.bottom;
        EXPECT_EQ(b[0], 7);
        EXPECT_EQ(b[1], 4);
    }
}

TEST(BitmapPrimitives, AHeaderLargerThanItsBufferIsRefused) {
    auto b = Bitmap(4, 4);
    // The buffer holds 18 words, while 4 by 400 would need 1602.
    b[1] = 400; // claims 400 rows
    FillRect16(0, 0, 3, 399, 0x7FFF, b);
    DrawLineInBitmap(0, 0, 3, 399, 0x7FFF, b);
    // These end points lie within the real 4 by 4 pixels, yet nothing may be drawn while the
    // header is wrong.
    DrawBlendedLineInBitmap(0, 0, 3, 3, b);
    // Changed walks the rows the header claims, so the true height goes back first.
    b[1] = 4;
    EXPECT_TRUE(Changed(b).empty());
    FillRect16(0, 0, 3, 3, 0x7FFF, std::span<std::uint16_t>(b.data(), 1)); // not even a header
    EXPECT_TRUE(Changed(b).empty());
}

// The minor coordinate is cut, not rounded: half a row per column gives 0, 0.5, 1, 1.5, 2 and so
// rows 0, 0, 1, 1, 2. A third has no exact binary form, so three cut steps end just short of 1 and
// (0, 0) to (1, 3) stays in column 0.
TEST(DrawLineInBitmap, StepsTheLongerAxisInFixedPoint) {
    struct Case {
        int x0, y0, x1, y1;
        Points expected;
    } cases[] = {
        {2, 5, 2, 1, Rect(2, 1, 2, 5)},                            // vertical, drawn upwards
        {6, 3, 1, 3, Rect(1, 3, 6, 3)},                            // horizontal, drawn leftwards
        {3, 3, 3, 3, {{3, 3}}},                                     // a point
        {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},     // half a row per column
        {4, 2, 0, 0, {{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {0, 0, 1, 3, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},             // a third of a column per row, cut
        {5, 0, 0, 5, Points{{5, 0}, {4, 1}, {3, 2}, {2, 3}, {1, 4}, {0, 5}}},
    };
    for (const Case& c : cases) {
        auto b = Bitmap(8, 6);
        DrawLineInBitmap(c.x0, c.y0, c.x1, c.y1, 0x7C00, b);
        EXPECT_EQ(Changed(b), c.expected) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    }
}

TEST(DrawLineInBitmap, FarAwayEndPointsOnlyTouchPixelsInside) {
    auto b = Bitmap(8, 8);
    // The span of 2000000000 on each axis still fits a 32-bit int. The slope is exactly 1, so the
    // line crosses the bitmap from (0, 0) to (7, 7).
    DrawLineInBitmap(-1000000000, -1000000000, 1000000000, 1000000000, 0x7C00, b);
    Points diagonal;
    for (int i = 0; i < 8; ++i) diagonal.insert({i, i});
    EXPECT_EQ(Changed(b), diagonal);

    b = Bitmap(8, 8);
    DrawLineInBitmap(-70000, 3, 70000, 3, 0x7C00, b);
    DrawLineInBitmap(100, -5, 100, 50, 0x7C00, b);  // right of the bitmap
    DrawLineInBitmap(-20, -20, -3, 40, 0x7C00, b);  // left of it
    EXPECT_EQ(Changed(b), Rect(0, 3, 7, 3));
}

TEST(BitmapPrimitives, BlendedLineMixesWithWhiteAndRestoreCopiesTheSource) {
    auto b = Bitmap(4, 3);
    b[2 + 0] = 0x7FFF;
    DrawBlendedLineInBitmap(0, 0, 3, 0, b);
    // Each 5-bit channel is halved before the two are added: white gives 15 + 15 = 30, not 31,
    // hence 0x7BDE, and black gives 0 + 15, hence 0x3DEF.
    EXPECT_EQ(b[2 + 0], 0x7BDE);
    EXPECT_EQ(b[2 + 1], 0x3DEF);
    EXPECT_EQ(b[2 + 4], 0); // the next row is untouched

    std::vector<std::uint16_t> source = Bitmap(4, 3);
    // Each source pixel gets its own value, 102 upwards, so a copy from the wrong place would
    // show.
    for (std::size_t i = 2; i < source.size(); ++i) source[i] = static_cast<std::uint16_t>(100 + i);
    // Column 1 of rows 0 to 2 is at pixel indexes 1, 5 and 9 in a bitmap 4 wide; its neighbour at
    // index 2 must keep the blended value.
    RestoreLineInBitmap(1, 0, 1, 2, b, source);
    EXPECT_EQ(b[2 + 1], source[2 + 1]);
    EXPECT_EQ(b[2 + 5], source[2 + 5]);
    EXPECT_EQ(b[2 + 9], source[2 + 9]);
    EXPECT_EQ(b[2 + 2], 0x3DEF);

    const auto before = b;
    RestoreLineInBitmap(0, 0, 3, 2, b, Bitmap(5, 3, 9)); // a source of another size
    EXPECT_EQ(b, before);
}

} // namespace
