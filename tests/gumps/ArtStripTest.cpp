// The vertical paper strip: the top piece, the middle pieces in turn down to the bottom piece
// (the last one cut there), narrower pieces centred on the top, and art that cannot tile.
#include "core/Utilities.h"
#include "gumps/Gump.h"
#include "support/GumpTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr Color16 kTop = 0x0111, kMiddleA = 0x0222, kMiddleB = 0x0333, kBottom = 0x0444;
constexpr int kW = 20, kH = 60;

Color16 at(const FrameBitmap* b, int x, int y) { return b->Pixels()[y * b->width + x]; }

TEST(ArtStrip, PiecesRunFromTheTopToTheBottomPieceAboveTheMargin) {
    gumptest::Start({{9000, kW, 10, {}, kTop}, {9001, 10, 6, {}, kMiddleA}, {9002, 10, 6, {}, kMiddleB},
                     {9003, 16, 8, {}, kBottom}});
    FrameBitmap* b = AllocFrameBitmap(kW, kH);
    DrawGumpArtTiledV(9000, 2, b, 2, 4);
    // Top at 2..11; the middles from row 11 on (over the top's last row); the bottom's top at
    // 60 - 8 - 4 - 1 = 47.
    EXPECT_EQ(at(b, 0, 1), 0);
    EXPECT_EQ(at(b, 0, 2), kTop);
    EXPECT_EQ(at(b, 0, 11), kTop) << "outside the narrower middle piece";
    EXPECT_EQ(at(b, 5, 11), kMiddleA);
    EXPECT_EQ(at(b, 4, 12), 0) << "middle pieces are centred";
    EXPECT_EQ(at(b, 14, 16), kMiddleA);
    EXPECT_EQ(at(b, 15, 16), 0);
    EXPECT_EQ(at(b, 5, 17), kMiddleB);
    EXPECT_EQ(at(b, 5, 23), kMiddleA) << "they cycle";
    EXPECT_EQ(at(b, 5, 46), kMiddleB) << "the last one runs up to the bottom piece";
    EXPECT_EQ(at(b, 2, 47), kBottom);
    EXPECT_EQ(at(b, 1, 47), 0);
    EXPECT_EQ(at(b, 17, 54), kBottom);
    EXPECT_EQ(at(b, 5, 55), 0) << "nothing in the margin";
    FreeFrameBitmap(b, "test");
}

TEST(ArtStrip, MissingOrFlatArtNeverLoops) {
    gumptest::Start({{9000, kW, 10, {}, kTop}, {9003, kW, 8, {}, kBottom}, {9010, kW, 10, {}, kTop}});
    FrameBitmap* b = AllocFrameBitmap(kW, kH);
    DrawGumpArtTiledV(9000, 2, b, 0, 0); // the middle pieces are missing
    EXPECT_EQ(at(b, 0, 0), kTop);
    EXPECT_EQ(at(b, 0, 20), 0);
    EXPECT_EQ(at(b, 0, kH - 9), kBottom);
    DrawGumpArtTiledV(9100, 2, b, 0, 0); // no top piece: nothing more
    DrawGumpArtTiledV(9010, 0, b, 0, 0); // no middle pieces at all
    FreeFrameBitmap(b, "test");
}

} // namespace
