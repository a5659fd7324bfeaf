// Dirty rectangles: subtraction, overflow, the ring seam, scrolling and the world pass.
#include "RenderTestItems.h"

#include "fixtures/ArtWriter.h"
#include "render/Blitters.h"
#include "render/DirtyRect.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "render/Surfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <ostream>
#include <vector>

using namespace rendertest;

namespace {

std::vector<ScreenRect> list() {
    auto span = DirtyRects();
    return {span.begin(), span.end()};
}

long long area(const std::vector<ScreenRect>& rects) {
    long long a = 0;
    for (const auto& r : rects)
        if (r.right > r.left && r.bottom > r.top) a += static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
    return a;
}

// The stored pixels of rect (play-window pixels, ring offset ring) all hold value, and no other
// pixel of the buffer does.
void expectOnlyRectHolds(const ScreenRect& rect, int ring, std::uint16_t value) {
    int count = 0;
    for (int i = 0; i < 640 * 480; ++i) count += g_backBuffer[i] == value;
    EXPECT_EQ(count, (rect.right - rect.left) * (rect.bottom - rect.top));
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            ASSERT_EQ(g_backBuffer[(y * 640 + x + ring) % (640 * 480)], value) << x << "," << y;
}

class Dirty : public ::testing::Test {
protected:
    void SetUp() override {
        g_screenWidth = 640;
        g_screenHeight = 480;
        CreateBackBuffer();
        ClearDirtyRects();
        ClearFullRedrawPending();
    }
    // Moves the ring to r without touching the list.
    static void setRing(int r) {
        ResetRingAndScroll();
        ClearFullRedrawPending();
        DrawManager::ScrollView(-r, 0);
        ClearDirtyRects();
    }
};

TEST_F(Dirty, OverlapsAreSubtractedNeverAddedTwice) {
    const ScreenRect outer{100, 100, 200, 200}, inner{120, 120, 140, 140};
    DirtyRect(&outer);
    DirtyRect(&inner);
    EXPECT_EQ(list(), (std::vector<ScreenRect>{outer}));

    ClearDirtyRects();
    DirtyRect(&inner);
    DirtyRect(&outer);
    const auto rects = list();
    EXPECT_EQ(rects.size(), 5u); // the inner one and four strips around it
    EXPECT_EQ(area(rects), 100 * 100);
    for (std::size_t i = 0; i < rects.size(); ++i)
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
            const auto &a = rects[i], &b = rects[j];
            EXPECT_FALSE(a.right > b.left && a.left < b.right && a.bottom > b.top && a.top < b.bottom);
        }
}

TEST_F(Dirty, ClipsIgnoresOutsideAndLogsNull) {
    const ScreenRect partly{-10, -10, 20, 20}, outside{640, 0, 700, 10};
    DirtyRect(&partly);
    DirtyRect(&outside);
    DirtyRect(nullptr);
    EXPECT_EQ(list(), (std::vector<ScreenRect>{{0, 0, 20, 20}}));
}

TEST_F(Dirty, OverflowBecomesOneFullRedrawThatClearsTheBuffer) {
    g_backBuffer[1234] = 0x7FFF;
    for (int i = 0; i < 256; ++i) {
        const ScreenRect r{(i % 32) * 20, (i / 32) * 20, (i % 32) * 20 + 10, (i / 32) * 20 + 10};
        DirtyRect(&r);
    }
    EXPECT_EQ(list().size(), 256u);
    EXPECT_EQ(g_backBuffer[1234], 0x7FFF);
    const ScreenRect more{0, 400, 10, 410};
    DirtyRect(&more);
    EXPECT_EQ(list(), (std::vector<ScreenRect>{{0, 0, 640, 480}}));
    EXPECT_TRUE(IsFullRedrawPending());
    EXPECT_EQ(g_backBuffer[1234], 0);

    // A second full redraw before the frame does not clear again; nothing is added meanwhile.
    g_backBuffer[1234] = 0x1F;
    DirtyRect_All();
    DirtyRect(&more);
    EXPECT_EQ(g_backBuffer[1234], 0x1F);
    EXPECT_EQ(list().size(), 1u);
    DirtyRect_AllForced();
    EXPECT_EQ(g_backBuffer[1234], 0);
}

TEST_F(Dirty, BulkFlagRaisesTheLimit) {
    SetDirtyBulk(true);
    for (int i = 0; i < 300; ++i) {
        const ScreenRect r{(i % 32) * 20, (i / 32) * 20, (i % 32) * 20 + 10, (i / 32) * 20 + 10};
        DirtyRect(&r);
    }
    EXPECT_EQ(list().size(), 300u);
    EXPECT_FALSE(IsFullRedrawPending());
}

struct SeamCase {
    int ring;
    ScreenRect rect;
    std::vector<ScreenRect> pieces;
};

std::ostream& operator<<(std::ostream& os, const SeamCase& c) {
    return os << "ring " << c.ring << " rect " << c.rect.left << "," << c.rect.top << "," << c.rect.right << ","
              << c.rect.bottom;
}

class Seam : public Dirty, public ::testing::WithParamInterface<SeamCase> {};

TEST_P(Seam, RectanglesAreSplitAtTheRingSeam) {
    setRing(GetParam().ring);
    ASSERT_EQ(RingOffset(), GetParam().ring);
    DirtyRect(&GetParam().rect);
    EXPECT_EQ(list(), GetParam().pieces);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Seam,
    ::testing::Values(
        // No ring: nothing is split.
        SeamCase{0, {620, 470, 640, 480}, {{620, 470, 640, 480}}},
        // Seam at row 479, column 630: three pieces and an empty fourth.
        SeamCase{10, {620, 470, 640, 480}, {{620, 470, 630, 480}, {630, 470, 640, 479}, {630, 479, 640, 480}}},
        // Seam column right of the rectangle: split below the seam row.
        SeamCase{640 * 480 - (100 * 640 + 300), {0, 90, 200, 110}, {{0, 90, 200, 101}, {0, 101, 200, 110}}},
        // Seam column at or left of the rectangle: split at the seam row.
        SeamCase{640 * 480 - (100 * 640 + 300), {300, 90, 400, 110}, {{300, 90, 400, 100}, {300, 100, 400, 110}}}));

TEST_F(Dirty, ScrollExposesStripsAndMovesTheRing) {
    DrawManager::ScrollView(0, 0);
    EXPECT_TRUE(list().empty());
    EXPECT_EQ(RingOffset(), 0);

    const ScreenRect old{100, 100, 150, 150};
    DirtyRect(&old);
    DrawManager::ScrollView(22, 22);
    // The old entry moves with the content; the strips (split at the new seam) cover the left
    // column and the top row.
    const auto rects = list();
    ASSERT_GE(rects.size(), 3u);
    EXPECT_EQ(rects[0], (ScreenRect{122, 122, 172, 172}));
    const std::vector<ScreenRect> strips(rects.begin() + 1, rects.end());
    EXPECT_EQ(area(strips), 22 * 480 + 618 * 22);
    for (const auto& s : strips) EXPECT_TRUE(s.right <= 22 || s.bottom <= 22);
    EXPECT_EQ(RingOffset(), 640 * 480 - 22 - 22 * 640);
    EXPECT_EQ(RingColumn(), RingOffset() % 640);
    EXPECT_EQ(RingRow(), RingOffset() / 640);

    // No scrolling while a full redraw is pending.
    DirtyRect_All();
    const int ring = RingOffset();
    DrawManager::ScrollView(22, 0);
    EXPECT_EQ(RingOffset(), ring);
}

TEST_F(Dirty, ScrollClearsThePixelsTheStripsWillShow) {
    std::fill_n(g_backBuffer, 640 * 480, std::uint16_t{0x7FFF});
    DrawManager::ScrollView(-30, 10);
    const int ring = RingOffset();
    auto shown = [&](int x, int y) { return g_backBuffer[(y * 640 + x + ring) % (640 * 480)]; };
    EXPECT_EQ(shown(639, 240), 0); // right strip
    EXPECT_EQ(shown(100, 5), 0);   // top strip
    EXPECT_EQ(shown(300, 200), 0x7FFF);
    EXPECT_EQ(shown(609, 10), 0x7FFF);
}

// A pixel-writing item: fills its clip through the piece's base in the ring.
class Painter : public TestItem {
public:
    Painter() : TestItem("painter", 0, 0, 0) { worldRect = {-100000, -100000, 100000, 100000}; }
    void DrawClip(const ScreenRect& clip) override {
        TestItem::DrawClip(clip);
        for (int y = clip.top; y < clip.bottom; ++y)
            for (int x = clip.left; x < clip.right; ++x) *BackBufferPixel(x, y) = 0x1234;
    }
};

// Lists the item in the cell that the window's corner at (-32, -32) shows, moves the ring to 5
// (the seam at row 479, column 635) and runs one world pass over a dirty rectangle.
void drawAtRing5(TestItem& item, const ScreenRect& dirty) {
    DrawManager::firstColumn = (0 - 32) & 63;
    DrawManager::firstRow = (0 - 32) & 63;
    item.AddToDrawList();
    ResetRingAndScroll();
    ClearFullRedrawPending();
    DrawManager::ScrollView(-5, 0);
    ClearDirtyRects();
    std::fill_n(g_backBuffer, 640 * 480, std::uint16_t{0});
    DirtyRect(&dirty);
    DrawLog().clear();
    DrawManager::DrawWorld();
}

TEST_F(Dirty, WorldPassRedrawsOnlyDirtyPiecesThroughTheRing) {
    Painter painter;
    const ScreenRect r{600, 470, 640, 480}; // crosses the seam: drawn in pieces, each at its base
    drawAtRing5(painter, r);
    EXPECT_TRUE(DirtyRects().empty());
    EXPECT_EQ(DrawLog().size(), 3u);

    expectOnlyRectHolds(r, 5, 0x1234);

    // The next frame draws nothing: the list was emptied.
    DrawLog().clear();
    DrawManager::DrawWorld();
    EXPECT_TRUE(DrawLog().empty());
}

// Items of every size, some reaching far past the window or lying wholly outside it, in seeded
// cells under a seeded view: a world pass over dirty pieces draws, for each piece, what a scan of
// every visible cell draws, in the same order and with the same clip.
TEST_F(Dirty, AWorldPassDrawsForEachPieceWhatAScanOfEveryCellDraws) {
    std::mt19937 random(21);
    const auto between = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    std::vector<std::unique_ptr<TestItem>> items;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        items.clear();
        DrawManager::firstColumn = between(0, 63);
        DrawManager::firstRow = between(0, 63);
        g_viewX = between(-3000, 3000);
        g_viewY = between(-3000, 3000);
        for (int i = 0; i < 150; ++i) {
            auto item = std::make_unique<TestItem>("item " + std::to_string(i), between(0, 63), between(0, 63), between(-5, 5));
            const int width = between(0, 3) == 0 ? between(0, 5000) : between(0, 120);
            const int height = between(0, 3) == 0 ? between(0, 5000) : between(0, 160);
            const int left = g_viewX + between(-width - 200, 840), top = g_viewY + between(-height - 200, 680);
            item->worldRect = {left, top, left + width, top + height};
            item->AddToDrawList();
            items.push_back(std::move(item));
        }
        ResetRingAndScroll();
        ClearFullRedrawPending();
        ClearDirtyRects();
        for (int piece = between(1, 6); piece > 0; --piece) {
            const int left = between(-50, 660), top = between(-50, 500);
            const ScreenRect dirty{left, top, left + between(1, 300), top + between(1, 200)};
            DirtyRect(&dirty);
        }
        std::vector<DrawCall> expected;
        for (const ScreenRect& piece : list()) {
            const ScreenRect cut{std::max(piece.left, 0), std::max(piece.top, 0), std::min(piece.right, 640),
                                 std::min(piece.bottom, 480)};
            if (cut.right <= cut.left || cut.bottom <= cut.top) continue;
            DrawLog().clear();
            DrawManager::DrawCellsInRect(cut);
            expected.insert(expected.end(), DrawLog().begin(), DrawLog().end());
        }
        DrawLog().clear();
        DrawManager::DrawWorld();
        ASSERT_EQ(DrawLog().size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(DrawLog()[i].name, expected[i].name) << i;
            EXPECT_EQ(DrawLog()[i].clip, expected[i].clip) << i;
        }
        for (auto& item : items) item->RemoveFromDrawList();
    }
}

// Draws a solid sprite through the blitters at its rectangle, clipped.
class SpriteItem : public TestItem {
public:
    SpriteItem() : TestItem("sprite", 0, 0, 0) {
        worldRect = {590, 465, 640, 480};
        art = qxfix::MakeStaticArtFromPixels(50, 15, std::vector<std::uint16_t>(50 * 15, 0x2222));
    }
    void DrawClip(const ScreenRect& clip) override {
        TestItem::DrawClip(clip);
        BlitRleSpriteClipped(BlitSpanCopy, art, clip, rect.left - g_viewX, rect.top - g_viewY);
    }
    qxfix::Bytes art;
};

TEST_F(Dirty, BlittersDrawEachPieceAtItsRingBase) {
    SpriteItem sprite;
    drawAtRing5(sprite, {560, 460, 640, 480});
    expectOnlyRectHolds(sprite.worldRect, 5, 0x2222);
}

TEST_F(Dirty, NothingIsAddedWhileTheDeathFadeRuns) {
    g_deathFadeFrame = 5;
    const ScreenRect r{0, 0, 10, 10};
    DirtyRect(&r);
    DirtyRect_All();
    EXPECT_TRUE(list().empty());
    EXPECT_FALSE(IsFullRedrawPending());
    g_deathFadeFrame = 0;
}

TEST_F(Dirty, PlayWindowLargerThanTheBufferIsCut) {
    GraphicManager::setGameplayWindowPixelWidthAndHeight(800, 600);
    DirtyRect_AllForced();
    EXPECT_EQ(list(), (std::vector<ScreenRect>{{0, 0, 640, 480}}));
}

} // namespace
