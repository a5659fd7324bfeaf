/*
 * Draws small made-up pictures through the sprite, gump and rectangle blitters and compares the
 * buffer pixel by pixel with a plain calculation of what should be there. Sprites go to the buffer
 * last passed to SetBlitTarget, while gumps and rectangles take buffer and size as arguments. The
 * span function passed in decides how pixels combine; the blitter decides which pixels it sees.
 * Damaged items are drawn as well, and the last test composes one frame in both pixel formats.
 */
#include "core/Config.h"
#include "render/Blitters.h"
#include "render/HueManager.h"

#include "fixtures/ArtWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Must not occur in a picture, or a drawn pixel would look untouched. Picture stays below 0x0900
// for the heights used here, up to 8 rows.
constexpr Color16 kSentinel = 0x0BAD;

// A destination buffer with a sentinel around everything drawn.
struct Canvas {
    int width, height;
    std::vector<Color16> pixels;
    Canvas(int w, int h, Color16 fill = kSentinel) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    Color16& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // The target is shared by all sprite drawing and points into this canvas, so call this before
    // drawing and again when switching canvases.
    void target() { SetBlitTarget(pixels.data(), width); }
};

// A 12 x 6 picture with gaps, runs of several lengths, an empty row and pixels on every edge.
std::vector<Color16> Picture(int w, int h) {
    // Zero marks a gap, and a set pixel encodes its own place: column 3 of row 1 is 0x204, row + 1
    // in the high byte and column + 1 in the low one. A shifted pixel therefore shows up as a
    // wrong value. Row 0 has its gaps at columns 3 and 8, row 1 at 1, 6 and 11, so runs start and
    // end differently from row to row.
    std::vector<Color16> p(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (y != 2 && (x + 2 * y) % 5 != 3) p[y * w + x] = static_cast<Color16>(0x100 * (y + 1) + x + 1);
    return p;
}

TEST(RleSprite, RunsAdvanceFromThePreviousRunAndEmptyRowsDrawNothing) {
    // Row 0 is {0, 0} alone; row 1 has 5 pixels from column 2, then offset 3: the next run starts at 10.
    const qxfix::Bytes art = qxfix::MakeStaticArt(
        12, {{}, {{2, {1, 2, 3, 4, 5}}, {3, {6, 7}}}, {{0, {8}}, {0, {9}}, {9, {10}}}});
    EXPECT_EQ(GetRleSpriteSize(art).width, 12);
    EXPECT_EQ(GetRleSpriteSize(art).height, 3);
    Canvas canvas(14, 5);
    canvas.target();
    BlitRleSprite(BlitSpanCopyWords, art, 1, 1);

    const std::vector<int> row1 = {0, 0, 1, 2, 3, 4, 5, 0, 0, 0, 6, 7};
    // Two runs with offset 0 lie side by side at columns 0 and 1; the third starts at 2 + 9 = 11,
    // the last column.
    const std::vector<int> row2 = {8, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10};
    for (int x = 0; x < 14; ++x) {
        EXPECT_EQ(canvas.at(x, 0), kSentinel);
        EXPECT_EQ(canvas.at(x, 1), kSentinel) << "the empty row";
        // The sprite is drawn at column 1, so c runs from -1 to 12 and also tries the column just
        // outside each edge, where a lookup must give 0.
        const int c = x - 1;
        const Color16 none = kSentinel;
        EXPECT_EQ(canvas.at(x, 2), c >= 0 && c < 12 && row1[c] ? row1[c] : none) << x;
        EXPECT_EQ(canvas.at(x, 3), c >= 0 && c < 12 && row2[c] ? row2[c] : none) << x;
        EXPECT_EQ(GetRleSpritePixel(art, c, 1), c >= 0 && c < 12 ? row1[c] : 0) << c;
    }
}

TEST(RleSprite, ClippedAgreesWithUnclippedInsideEveryClip) {
    const int w = 12, h = 6, x0 = 7, y0 = 5;
    const std::vector<Color16> picture = Picture(w, h);
    const qxfix::Bytes art = qxfix::MakeStaticArtFromPixels(w, h, picture);
    // The unclipped drawing is the reference. Its gaps still hold the sentinel, so comparing
    // against it also checks that clipping doesn't fill them.
    Canvas whole(30, 20);
    whole.target();
    BlitRleSprite(BlitSpanCopy, art, x0, y0);

    const ScreenRect clips[] = {
        {x0, y0, x0 + w, y0 + h},                 // exactly the sprite
        {0, 0, 30, 20},                           // all of it
        {x0 + 3, y0 + 1, x0 + 9, y0 + 4},         // inside, cutting runs at both ends
        {x0 + 4, y0 + 4, x0 + 5, y0 + 5},         // one pixel
        {x0 - 5, y0 - 5, x0 + 2, y0 + 2},         // over the top-left corner
        {x0 + 11, y0 + 5, 30, 20},                // over the bottom-right corner
        {x0 + w, y0, 30, 20},                     // just right of it
        {0, 0, x0, y0 + h},                       // just left of it
        {x0 + 5, y0 + 3, x0 + 5, y0 + 6},         // empty
    };
    for (const ScreenRect& clip : clips) {
        Canvas part(30, 20);
        part.target();
        BlitRleSpriteClipped(BlitSpanCopy, art, clip, x0, y0);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                // Right and bottom are exclusive, so a clip with left equal to right contains
                // nothing.
                const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                ASSERT_EQ(part.at(x, y), inside ? whole.at(x, y) : kSentinel)
                    << "clip " << clip.left << "," << clip.top << "," << clip.right << "," << clip.bottom << " at "
                    << x << "," << y;
            }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(GetRleSpritePixel(art, x, y), picture[y * w + x]) << x << "," << y;
}

TEST(RleSprite, MalformedItemsStayInsideTheirRectangleAndTheirBytes) {
    const int w = 6, h = 3;
    struct Case {
        const char* name;
        qxfix::Bytes art;
    };
    std::vector<Case> cases;
    cases.push_back({"run past the width", qxfix::MakeStaticArt(w, {{{4, {1, 2, 3, 4, 5}}}, {{7, {1}}}, {}})});
    // The first pixel would land at column 65535 and the second at 65536 + 65535 = 131071, both
    // far outside a width of 6.
    cases.push_back({"offsets past the width", qxfix::MakeStaticArt(w, {{{0xFFFF, {1}}, {0xFFFF, {2}}}, {}, {}})});
    qxfix::Bytes truncated = qxfix::MakeStaticArt(w, {{{0, {1, 2, 3, 4, 5, 6}}}, {}, {}});
    truncated.resize(truncated.size() - 14); // the last two runs' words and part of the first run's pixels
    cases.push_back({"pixels cut by the item's end", truncated});
    qxfix::Bytes badRow = qxfix::MakeStaticArt(w, {{{0, {1}}}, {{0, {2}}}, {{0, {3}}}});
    // Bytes 10 and 11 are row 1's entry in the row table, which starts at byte 8 with two bytes a
    // row.
    badRow[10] = 0xFF, badRow[11] = 0x7F; // row 1 starts far past the end
    cases.push_back({"row start past the end", badRow});
    qxfix::Bytes tall = qxfix::MakeStaticArt(w, {{{0, {1}}}});
    // Byte 6 is the low byte of the height; 200 rows would need 400 bytes of table.
    tall[6] = 200; // 200 rows claimed, the row table does not fit
    cases.push_back({"row table past the end", tall});
    cases.push_back({"shorter than a header", qxfix::Bytes{1, 2, 3, 4, 5}});

    for (const Case& c : cases) {
        Canvas canvas(w + 4, h + 4);
        canvas.target();
        const ScreenRect all{0, 0, w + 4, h + 4};
        // Both the plain and the clipped path draw each damaged item onto the same canvas. What
        // lands inside the rectangle is left open here; only the border is checked.
        BlitRleSprite(BlitSpanCopyWords, c.art, 2, 2);
        BlitRleSpriteClipped(BlitSpanCopyWords, c.art, all, 2, 2);
        for (int y = 0; y < h + 4; ++y)
            for (int x = 0; x < w + 4; ++x)
                if (x < 2 || x >= 2 + w || y < 2 || y >= 2 + h) {
                    ASSERT_EQ(canvas.at(x, y), kSentinel) << c.name;
                }
        // The results are dropped: the calls make the lookup walk row 0 of each damaged item, from
        // two columns before it to one past its end.
        for (int x = -2; x < w + 2; ++x) GetRleSpritePixel(c.art, x, 0);
    }
    Canvas canvas(w + 4, h + 4);
    canvas.target();
    BlitRleSprite(BlitSpanCopyWords, cases[0].art, 2, 2);
    EXPECT_EQ(canvas.at(2 + 4, 2), 1);
    EXPECT_EQ(canvas.at(2 + 5, 2), 2); // the run is cut at the sprite's last column
    // An item whose row table doesn't fit reports width 0 rather than the width it claims.
    EXPECT_EQ(GetRleSpriteSize(tall).width, 0);
}

TEST(RleSprite, ItemAtAnOddAddressDrawsTheSame) {
    const std::vector<Color16> picture = Picture(12, 6);
    const qxfix::Bytes art = qxfix::MakeStaticArtFromPixels(12, 6, picture);
    std::vector<std::uint8_t> shifted(art.size() + 1);
    // Copying to index 1 puts the 16-bit words of the item at odd addresses, so the blitter can't
    // rely on aligned reads.
    std::memcpy(shifted.data() + 1, art.data(), art.size());
    Canvas a(12, 6), b(12, 6);
    a.target();
    BlitRleSprite(BlitSpanCopy, art, 0, 0);
    b.target();
    BlitRleSprite(BlitSpanCopy, ArtItem(shifted.data() + 1, art.size()), 0, 0);
    EXPECT_EQ(a.pixels, b.pixels);
}

// The size comes from the caller, not from the item's bytes, so a test can pair an item with a
// size its runs don't match.
GumpArt MakeGump(const qxfix::Bytes& item, int width, int height) { return {item, width, height}; }

TEST(GumpArt, NegativeXWiderThanTheBuffer) {
    const int w = 700, h = 3;
    std::vector<Color16> picture(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) picture[y * w + x] = static_cast<Color16>(x + 1 + 0x1000 * y);
    const qxfix::Bytes item = qxfix::MakeGumpArtFromPixels(w, h, picture);
    Canvas canvas(640, 5);
    // With x at -10 the art is cut on both sides: columns 10 to 649 of 700 are shown, and screen
    // column 0 holds picture column 10. No picture value is 0, so BlitSpanCopy skips nothing.
    DrawGumpArt(BlitSpanCopy, MakeGump(item, w, h), -10, 1, canvas.pixels.data(), 640, 5);
    for (int x = 0; x < 640; ++x) {
        EXPECT_EQ(canvas.at(x, 0), kSentinel);
        for (int y = 0; y < h; ++y) ASSERT_EQ(canvas.at(x, 1 + y), picture[y * w + x + 10]) << x << "," << y;
        EXPECT_EQ(canvas.at(x, 4), kSentinel);
    }
}

TEST(GumpArt, RowsWiderThanAThousandPixels) {
    const int w = 1500;
    // The runs add up to 1500 columns. Drawn at 50, they start at 50, 1050 and 1549, and 1550 is
    // the first column past the art.
    const qxfix::Bytes item = qxfix::MakeGumpArt({{{1000, 0x11}, {499, 0x22}, {1, 0x33}}});
    Canvas canvas(1600, 1);
    DrawGumpArt(BlitSpanCopy, MakeGump(item, w, 1), 50, 0, canvas.pixels.data(), 1600, 1);
    EXPECT_EQ(canvas.at(49, 0), kSentinel);
    EXPECT_EQ(canvas.at(50, 0), 0x11);
    EXPECT_EQ(canvas.at(1050, 0), 0x22);
    EXPECT_EQ(canvas.at(1549, 0), 0x33);
    EXPECT_EQ(canvas.at(1550, 0), kSentinel);
}

TEST(GumpArt, ClipsToTheRectangleAndTheBuffer) {
    const int w = 9, h = 7;
    const std::vector<Color16> picture = Picture(w, h);
    const qxfix::Bytes item = qxfix::MakeGumpArtFromPixels(w, h, picture);
    const GumpArt art = MakeGump(item, w, h);
    // The art is 9 x 7 on a 20 x 12 buffer. At (3, 2) it covers columns 3 to 11 and rows 2 to 8,
    // so the last four clips each touch one side without overlapping it. The clip from -5 to 30 is
    // larger than the buffer, which must then set the limit.
    const struct {
        ScreenRect clip;
        int x, y;
    } cases[] = {
        {{0, 0, 20, 12}, 3, 2},    {{5, 4, 9, 7}, 3, 2},   {{0, 0, 20, 12}, -4, -3}, {{0, 0, 20, 12}, 15, 8},
        {{-5, -5, 30, 30}, 14, 9}, {{4, 3, 6, 4}, 3, 2},   {{12, 0, 20, 12}, 3, 2},  {{0, 9, 20, 12}, 3, 2},
        {{0, 0, 3, 12}, 3, 2},     {{0, 0, 20, 2}, 3, 2},
    };
    for (const auto& c : cases) {
        Canvas canvas(20, 12);
        DrawGumpArtClipped(BlitSpanCopy, art, c.clip, c.x, c.y, canvas.pixels.data(), 20, 12);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x) {
                const int ax = x - c.x, ay = y - c.y;
                const bool inClip = x >= c.clip.left && x < c.clip.right && y >= c.clip.top && y < c.clip.bottom;
                const bool onArt = ax >= 0 && ax < w && ay >= 0 && ay < h;
                const Color16 expected = inClip && onArt && picture[ay * w + ax] ? picture[ay * w + ax] : kSentinel;
                ASSERT_EQ(canvas.at(x, y), expected) << "case at " << c.x << "," << c.y << " pixel " << x << "," << y;
            }
        // When the clip is the whole buffer, the unclipped call has to give the same picture.
        if (c.clip.left == 0 && c.clip.right == 20 && c.clip.top == 0 && c.clip.bottom == 12) {
            Canvas plain(20, 12);
            DrawGumpArt(BlitSpanCopy, art, c.x, c.y, plain.pixels.data(), 20, 12);
            EXPECT_EQ(plain.pixels, canvas.pixels);
        }
    }
}

TEST(GumpArt, PixelLookup) {
    // The run of length 0 takes up no column, so 0x0999 must never be returned. The others cover
    // columns 0 to 2, 3 to 4 and 5 to 8.
    const qxfix::Bytes item = qxfix::MakeGumpArt({{{3, 0x0111}, {0, 0x0999}, {2, 0}, {4, 0x7C00}}});
    const GumpArt art = MakeGump(item, 9, 1);
    const struct {
        int x, y;
        Color16 expected;
    } cases[] = {{0, 0, 0x0111}, {2, 0, 0x0111}, {3, 0, 0}, {5, 0, 0x7C00}, {8, 0, 0x7C00},
                 {9, 0, 0},      {-1, 0, 0},     {0, 1, 0},  {0, -1, 0}};
    for (const auto& c : cases) EXPECT_EQ(GetGumpArtPixel(art, c.x, c.y), c.expected) << c.x << "," << c.y;
    // The same art now answers in 565: the item keeps its 555 words and the lookup widens them,
    // red 31 going from 0x7C00 to 0xF800.
    cfg::use565 = true;
    EXPECT_EQ(GetGumpArtPixel(art, 5, 0), 0xF800);
    EXPECT_EQ(GetGumpArtPixel(art, 0, 0), Widen555To565(0x0111));
}

TEST(GumpArt, MalformedItemsStayInsideTheirRectangleAndTheirBytes) {
    const int w = 5, h = 3;
    struct Case {
        const char* name;
        qxfix::Bytes item;
        // The expected first row. Columns that no run reaches keep the sentinel.
        std::vector<Color16> row0;
    };
    std::vector<Case> cases;
    // Four pixels of 1 leave room for one of the nine pixels of 2. Row 1 asks for 70000 & 0xFFFF =
    // 4464 pixels in a width of 5.
    cases.push_back({"runs longer than the width", qxfix::MakeGumpArt({{{4, 1}, {9, 2}}, {{70000 & 0xFFFF, 3}}, {}}),
                     {1, 1, 1, 1, 2}});
    cases.push_back({"runs short of the width", qxfix::MakeGumpArt({{{2, 1}}, {}, {}}), {1, 1, kSentinel, kSentinel, kSentinel}});
    qxfix::Bytes badRow = qxfix::MakeGumpArt({{{5, 1}}, {{5, 2}}, {{5, 3}}});
    // Gump row entries are four bytes each, so these bytes make row 1's entry 0x3FFFFFFF.
    badRow[4] = 0xFF, badRow[5] = 0xFF, badRow[6] = 0xFF, badRow[7] = 0x3F; // row 1 far past the end
    cases.push_back({"row start past the end", badRow, {1, 1, 1, 1, 1}});
    qxfix::Bytes cut = qxfix::MakeGumpArt({{{5, 1}}, {{5, 2}}, {{1, 3}, {1, 4}, {3, 5}}});
    // Only the last run of row 2 is damaged, so row 0 must still be drawn whole.
    cut.resize(cut.size() - 2);
    cases.push_back({"last run cut by the end", cut, {1, 1, 1, 1, 1}});
    // Three rows need a table of 12 bytes and the item has 4, so nothing at all may be drawn.
    cases.push_back({"row table past the end", qxfix::Bytes{0, 0, 0, 0}, std::vector<Color16>(5, kSentinel)});

    for (const Case& c : cases) {
        Canvas canvas(w + 2, h + 2);
        const GumpArt art = MakeGump(c.item, w, h);
        DrawGumpArt(BlitSpanCopy, art, 1, 1, canvas.pixels.data(), w + 2, h + 2);
        for (int y = 0; y < h + 2; ++y)
            for (int x = 0; x < w + 2; ++x)
                if (x == 0 || x == w + 1 || y == 0 || y == h + 1) {
                    ASSERT_EQ(canvas.at(x, y), kSentinel) << c.name;
                }
        for (int x = 0; x < w; ++x) EXPECT_EQ(canvas.at(1 + x, 1), c.row0[x]) << c.name << " column " << x;
        // Looks up one row and one column beyond each edge as well; only the reading matters, not
        // the result.
        for (int y = -1; y <= h; ++y)
            for (int x = -1; x <= w; ++x) GetGumpArtPixel(art, x, y);
    }
}

TEST(BlitRect, CutAtTheEdgesAndClipped) {
    std::vector<Color16> source(4 * 3);
    // Values 1 to 12 number the source in row order, so pixel (sx, sy) is sy * 4 + sx + 1 and none
    // is 0.
    for (int i = 0; i < 12; ++i) source[i] = static_cast<Color16>(i + 1);
    const struct {
        ScreenRect clip;
        int x, y;
    } cases[] = {
        {{0, 0, 6, 5}, 0, 0}, {{0, 0, 6, 5}, 3, 3}, {{0, 0, 6, 5}, -2, -1}, {{2, 1, 4, 3}, 1, 0},
        {{0, 0, 6, 5}, 6, 0}, {{-9, -9, 99, 99}, 4, 4}, {{3, 0, 3, 5}, 1, 1},
    };
    for (const auto& c : cases) {
        Canvas canvas(6, 5);
        BlitRectClipped(BlitSpanCopyWords, source.data(), c.clip, 4, 3, c.x, c.y, canvas.pixels.data(), 6, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const int sx = x - c.x, sy = y - c.y;
                const bool in = x >= c.clip.left && x < c.clip.right && y >= c.clip.top && y < c.clip.bottom &&
                                sx >= 0 && sx < 4 && sy >= 0 && sy < 3;
                ASSERT_EQ(canvas.at(x, y), in ? source[sy * 4 + sx] : kSentinel) << c.x << "," << c.y << " " << x << "," << y;
            }
    }
    Canvas canvas(6, 5);
    BlitRect(BlitSpanCopyWords, source.data(), 4, 3, 3, 3, canvas.pixels.data(), 6, 5);
    // Screen (5, 4) is source (2, 1), which is 1 * 4 + 2 + 1 = 7. Column 2 lies just left of the
    // rectangle.
    EXPECT_EQ(canvas.at(5, 4), 7);
    EXPECT_EQ(canvas.at(2, 4), kSentinel);
}

// One frame of gump drawing: art copied, art drawn translucent and hued over it, and a frame
// bitmap made from art copied, blended and halved over the result.
std::vector<Color16> ComposeFrame() {
    const int w = 24, h = 16;
    std::vector<Color16> background(static_cast<std::size_t>(w) * h);
    // The product wraps at 32 bits and its top 15 bits become the colour, so i = 1 gives 0x4F1B.
    // The pattern is scattered over all channels but identical on each call, which comparing two
    // frames depends on.
    for (int i = 0; i < w * h; ++i) background[i] = static_cast<Color16>((i * 2654435761u) >> 17) & 0x7FFF;
    const qxfix::Bytes backgroundItem = qxfix::MakeGumpArtFromPixels(w, h, background);
    const std::vector<Color16> picture = Picture(10, 8);
    const qxfix::Bytes item = qxfix::MakeGumpArtFromPixels(10, 8, picture);
    const GumpArt art = MakeGump(item, 10, 8);

    std::vector<Color16> frame(static_cast<std::size_t>(w) * h, 0);
    DrawGumpArt(BlitSpanCopyWords, MakeGump(backgroundItem, w, h), 0, 0, frame.data(), w, h);
    DrawGumpArt(BlitSpanCopy, art, 2, 2, frame.data(), w, h);
    DrawGumpArt(BlitSpanTranslucentKeyed, art, 6, 5, frame.data(), w, h);
    // The span reads the current hue, so the caller must have filled record 4 before composing.
    SetCurrentHue(4);
    DrawGumpArt(BlitSpanHueTranslucentKeyed, art, 12, 1, frame.data(), w, h);
    DrawGumpArtClipped(BlitSpanHalfBlend, art, ScreenRect{0, 0, 20, 12}, 15, 8, frame.data(), w, h);

    // The bitmap starts as zeros, so the art's gaps stay 0 and the frame shows through them in the
    // keyed draws below. Its pixels are already in the frame's format when BlitRect reads them,
    // unlike the art's own words.
    std::vector<Color16> bitmap(10 * 8, 0);
    DrawGumpArt(BlitSpanCopy, art, 0, 0, bitmap.data(), 10, 8);
    BlitRect(BlitSpanCopy, bitmap.data(), 10, 8, 14, 0, frame.data(), w, h);
    BlitRectClipped(BlitSpanTranslucentKeyed, bitmap.data(), ScreenRect{0, 0, 24, 14}, 10, 8, 1, 7, frame.data(), w, h);
    // Rows 9 to 16 are asked for and the frame ends at row 15, so the buffer edge cuts the last
    // one.
    BlitRect(BlitSpanHalfBlend, bitmap.data(), 10, 8, 9, 9, frame.data(), w, h);
    BlitRect(BlitSpanHueKeyed, bitmap.data(), 10, 8, 0, 0, frame.data(), w, h);
    return frame;
}

TEST(PixelFormat, BlendedFramesAgreeIn555And565) {
    // Green rises while red falls: those are the channels that sit differently in 565, so a hue
    // that isn't widened correctly changes the frame.
    for (int c = 0; c < 32; ++c) HueManager::Records()[4].colors[c] = Rgb5(31 - c, c, 7);
    // Drawing reads the format flag, so it is set before each call; everything else is the same
    // for both frames.
    cfg::use565 = false;
    const std::vector<Color16> frame555 = ComposeFrame();
    cfg::use565 = true;
    const std::vector<Color16> frame565 = ComposeFrame();
    ASSERT_EQ(frame555.size(), frame565.size());
    int differing = 0;
    for (std::size_t i = 0; i < frame555.size(); ++i) {
        // 565 has six green bits, and the lowest must stay clear for the blends to match 555.
        // Green 31 is 62 when widened; half of that is 31, with the bit set, where 555 gives 15
        // and so 30. Narrowing to five bits can't show the difference, so it is checked here.
        EXPECT_EQ(frame565[i] & 0x20, 0) << "low green bit at " << i;
        differing += Narrow565To555(frame565[i]) != frame555[i];
    }
    EXPECT_EQ(differing, 0);
}

} // namespace
