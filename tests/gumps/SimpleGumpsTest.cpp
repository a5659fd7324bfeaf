// The waiting box, the plain picture, buttons and the background painters.
#include "support/GumpTestSupport.h"

#include "core/CApp.h"
#include "core/Utilities.h"
#include "gumps/BackgroundPainters.h"
#include "gumps/ButtonGump.h"
#include "gumps/DumbGump.h"
#include "gumps/GumpManager.h"
#include "gumps/WaitingGump.h"
#include "platform/headless.h"
#include "render/Surfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <string>
#include <vector>

using namespace gumptest;

namespace {

TEST(WaitingGump, IsModalAndEnterClosesItGivingTheFocusBack) {
    Start();
    TestGump* field = TopLevel("field", 0, 0, 640, 480);
    TestGump* waitedFor = TopLevel("waited for", 0, 0, 10, 10);
    // Hidden here by hand, so that the check after closing shows the box itself makes the
    // waited-for gump visible again.
    waitedFor->visible = 0;
    // The box takes the text focus when it opens and must give it back on closing, so there has to
    // be an owner beforehand.
    CGumpManager::SetTextFocus(field);
    CWaitingGump* box = CGumpManager::ShowWaitingGump("Connecting...", waitedFor, false, false);
    EXPECT_EQ(CGumpManager::modalGump, box);
    EXPECT_EQ(CGumpManager::textFocusGump, box);
    // 2 x 30 + 115 by 2 x 30 + 33, centred on 640 x 480 before the login.
    EXPECT_EQ(box->width, 175);
    EXPECT_EQ(box->height, 93);
    // Halves are rounded down: 175 / 2 is 87 and 93 / 2 is 46, which puts the box at (233, 194).
    EXPECT_EQ(box->x, 320 - 87);
    EXPECT_EQ(box->y, 240 - 46);
    EXPECT_EQ(CGumpManager::GetGumpAt(5, 5), nullptr) << "nothing outside the box takes the mouse";
    EXPECT_EQ(CGumpManager::GetGumpAt(box->x + 5, box->y + 5), box);
    ASSERT_NE(box->firstChild, nullptr);
    EXPECT_TRUE(box->firstChild->IsButtonGump());

    Destroyed().clear();
    // 13 is Enter. It goes in through the application, so the test also covers the way from there
    // to the gump with the text focus, which is the box.
    CApp::OnKey(13);
    EXPECT_FALSE(MemoryManager::isLive(box));
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
    EXPECT_EQ(CGumpManager::textFocusGump, field);
    EXPECT_EQ(waitedFor->visible, 1);
    // With the box gone the mouse reaches other windows again. (50, 50) lies outside the small
    // waited-for gump, so the field below takes it.
    EXPECT_EQ(CGumpManager::GetGumpAt(50, 50), field);
}

TEST(WaitingGump, TheButtonClosesItAndAClosedWaitedForGumpIsForgotten) {
    Start();
    TestGump* waitedFor = TopLevel("waited for", 0, 0, 10, 10);
    CWaitingGump* box = CGumpManager::ShowWaitingGump(u"Verifying account", waitedFor, true, false);
    // The overload for 16-bit text sets this flag; the other tests mostly use the 8-bit one.
    EXPECT_EQ(box->unicode, 1);
    CGumpManager::DeleteGump(waitedFor);
    // Closing a box makes its waited-for gump visible, so a pointer left here would have the
    // button's click write to a deleted gump.
    EXPECT_EQ(box->waitedFor, nullptr);
    auto* button = static_cast<CButtonGump*>(box->firstChild);
    button->OnLButtonDown(2, 2);
    button->OnLButtonUp(2, 2);
    EXPECT_FALSE(MemoryManager::isLive(box));
    EXPECT_EQ(CGumpManager::frontGump, nullptr);
}

TEST(WaitingGump, OnlyTheBoxesWaitingForAClosedGumpForgetIt) {
    Start();
    TestGump* first = TopLevel("first", 0, 0, 10, 10);
    TestGump* second = TopLevel("second", 0, 0, 10, 10);
    CWaitingGump* a = CGumpManager::ShowWaitingGump("a", first, false, false);
    CWaitingGump* b = CGumpManager::ShowWaitingGump("b", first, false, false);
    CWaitingGump* c = CGumpManager::ShowWaitingGump("c", second, false, false);
    // b goes before the gump it waits for, so deleting first must reach a without touching the
    // already deleted b.
    CGumpManager::DeleteGump(b);
    CGumpManager::DeleteGump(first);
    EXPECT_EQ(a->waitedFor, nullptr);
    EXPECT_EQ(c->waitedFor, second);
    CGumpManager::DeleteGump(c);
    CGumpManager::DeleteGump(second); // no box is left to tell
    EXPECT_EQ(a->waitedFor, nullptr);
    CGumpManager::DeleteGump(a);
}

TEST(WaitingGump, LargeCatchesEveryPointAndStaysSmallIsDragged) {
    Start();
    CWaitingGump* large = CGumpManager::ShowWaitingGump("Please wait", nullptr, true, false);
    EXPECT_EQ(large->width, 2 * 30 + 268);
    // A large box claims points far outside its own rectangle, so no click can get past it.
    EXPECT_TRUE(large->IsPointInside(-500, 900));
    EXPECT_EQ(CGumpManager::GetGumpAt(1, 1), large);
    const int x = large->x;
    large->OnLButtonDown(10, 10);
    // The same drag moves the small box below by 50 and 20, but the large one stays where it is.
    large->HandleMouseDrag(60, 30);
    EXPECT_EQ(large->x, x);
    CGumpManager::DeleteGump(large);

    CWaitingGump* small = CGumpManager::ShowWaitingGump("Moved", nullptr, false, false);
    EXPECT_FALSE(small->IsPointInside(-1, 5));
    small->OnLButtonDown(10, 10);
    small->HandleMouseDrag(60, 30);
    // The box follows the pointer from (10, 10) to (60, 30), so it moves by 50 and 20 from its
    // centred place at (233, 194).
    EXPECT_EQ(small->x, 320 - 87 + 50);
    EXPECT_EQ(small->y, 240 - 46 + 20);
    small->OnLButtonUp(60, 30);
    // After the release a drag has no press to measure from and must leave the box alone.
    small->HandleMouseDrag(0, 0);
    EXPECT_EQ(small->x, 320 - 87 + 50);
}

TEST(WaitingGump, LongTextsAreCutToTheMessageBuffer) {
    Start();
    const std::string text8(600, 'a');
    CWaitingGump* box = CGumpManager::ShowWaitingGump(text8.c_str(), nullptr, false, false);
    // 600 characters are cut to 511. The limit for 16-bit text is lower, 255 units out of 300.
    EXPECT_EQ(box->text8.size(), 511u);
    CGumpManager::DeleteGump(box);
    const std::u16string text16(300, u'b');
    box = CGumpManager::ShowWaitingGump(text16.c_str(), nullptr, false, false);
    EXPECT_EQ(box->text16.size(), 255u);
    // The text is written over the frame.
    const FrameBitmap* front = box->Frame(0);
    const FrameBitmap* back = box->Frame(1);
    const std::size_t n = static_cast<std::size_t>(front->width) * front->height;
    // Frame 1 holds the box without its message, so a single differing pixel proves that the text
    // went into frame 0.
    EXPECT_FALSE(std::equal(front->Pixels(), front->Pixels() + n, back->Pixels()));
}

TEST(DumbGump, IsDrawnButNeverHit) {
    Start();
    TestGump* below = TopLevel("below", 0, 0, 100, 100);
    std::vector<Color16> pixels(20 * 10, 0x7FFF);
    // Value 0 is transparent, so the window below must show through at this one pixel.
    pixels[0] = 0;
    auto* picture = new CDumbGump(10, 10, 20, 10, 0, pixels.data(), -1);
    picture->AddToParent(nullptr);
    // (15, 15) lies on the picture, yet the hit goes to the window below it.
    EXPECT_EQ(CGumpManager::GetGumpAt(15, 15), below);
    platform::headless::ClearFrames();
    CGumpManager::DrawAllGumps({0, 0, 640, 480}, true);
    const auto& frame = platform::headless::Frames().at(0);
    EXPECT_EQ(frame.at(10, 10), 0x7C00) << "pixel 0 shows what lies below";
    EXPECT_EQ(frame.at(11, 10), 0x7FFF);
    // The blend result 0x76D7 is red 29, green 22 and blue 23 in five-bit channels. Exact quarters
    // would give 31, 23.25 and 23.25, so the check pins the rounding of the blend as well.
    picture->translucent = 1;
    platform::headless::ClearFrames();
    CGumpManager::DrawAllGumps({0, 0, 640, 480}, true);
    // Three quarters white over one quarter red, never 0.
    EXPECT_EQ(platform::headless::Frames().at(0).at(11, 10), 0x76D7);
}

TEST(Buttons, FireRepeatToggleAndDisabledAsTheirKindSays) {
    Start({{40, 20, 10}});
    // Static because a method of a local struct and a lambda without captures cannot use the
    // test's ordinary locals. It outlives one run of the test, hence the clear.
    static std::vector<std::string> calls;
    calls.clear();
    struct Parent : TestGump {
        using TestGump::TestGump;
        void OnControlChanged(CGump*) override { calls.push_back("changed"); }
    };
    auto* parent = new Parent("parent", 0, 0, 200, 200);
    parent->AddToParent(nullptr);
    // Opened after the parent and so in front of it, which makes the later check on frontGump
    // meaningful.
    TestGump* other = TopLevel("other", 0, 0, 10, 10);
    auto make = [&](int kind, int state) {
        auto* b = new CButtonGump(0, 0, parent, kind, state, [](CGump*) { calls.push_back("callback"); }, 40, 41, 0);
        b->AddToParent(parent);
        return b;
    };

    CButtonGump* push = make(CButtonGump::FireOnRelease, 0);
    EXPECT_EQ(push->width, 20);
    push->OnLButtonDown(1, 1);
    EXPECT_EQ(push->currentFrame, 1);
    EXPECT_TRUE(calls.empty());
    // This kind fires on release wherever the pointer is by then, and not on the press.
    push->OnLButtonUp(500, 500); // released away from the button
    EXPECT_EQ(calls, std::vector<std::string>{"callback"});
    EXPECT_EQ(CGumpManager::frontGump, parent) << "pressing a button fronts its window";

    calls.clear();
    CButtonGump* repeat = make(CButtonGump::Repeat, 0);
    repeat->OnLButtonDown(1, 1);
    // Held for ten ticks, the button fires six times in all, so not once per tick. The count also
    // includes the tick after the release, which must add nothing.
    for (int tick = 0; tick < 10; ++tick) repeat->HandleMouseTick();
    repeat->OnLButtonUp(1, 1);
    repeat->HandleMouseTick();
    EXPECT_EQ(calls.size(), 6u);

    calls.clear();
    CButtonGump* toggle = make(CButtonGump::Toggle, 1);
    // With reportId set, a click makes the parent remember buttonId. The callback runs before the
    // parent hears of the change, and each click swaps the frame: 1, 0, 1.
    toggle->reportId = 1;
    toggle->buttonId = 33;
    toggle->OnLButtonDown(1, 1);
    toggle->OnLButtonUp(1, 1);
    EXPECT_EQ(toggle->currentFrame, 0);
    EXPECT_EQ(parent->rememberedButtonId, 33);
    toggle->OnLButtonDown(1, 1);
    toggle->OnLButtonUp(1, 1);
    EXPECT_EQ(toggle->currentFrame, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"callback", "changed", "callback", "changed"}));

    calls.clear();
    // Takes the front away from the parent again, to show that a disabled button still brings its
    // window forward although it neither fires nor changes its frame.
    other->BringToFront(false);
    CButtonGump* disabled = make(CButtonGump::FireOnRelease, 0);
    disabled->disabled = 1;
    disabled->OnLButtonDown(1, 1);
    disabled->OnLButtonUp(1, 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(disabled->currentFrame, 0);
    EXPECT_EQ(CGumpManager::frontGump, parent);

    // A rectangle button: 21 pixels (3 .. 23) become 22, hit anywhere inside.
    CButtonGump area(3, 0, 23, 19, parent, CButtonGump::FireOnRelease, 0, nullptr, 0);
    // Points are relative to the button, so with width 22 column 21 is the last one inside. Row 19
    // is inside as well, for y 0 to 19.
    EXPECT_EQ(area.width, 22);
    EXPECT_TRUE(area.IsPointInside(21, 19));
    EXPECT_FALSE(area.IsPointInside(22, 0));
}

// A 9-piece frame of 10 x 10 pieces whose colour is the piece's offset + 1.
std::vector<Art> FrameArt(int base, bool withTopEdge) {
    std::vector<Art> arts;
    // Piece 1 is the top edge. The colour is the offset plus 1, so that no piece is painted in 0,
    // which stands for an untouched pixel.
    for (int i = 0; i < 9; ++i)
        if (i != 1 || withTopEdge) arts.push_back({base + i, 10, 10, {}, static_cast<std::uint16_t>(i + 1)});
    return arts;
}

// In a 35 x 25 bitmap the right pieces start at x 25 and the bottom ones at y 15, and edges and
// centre are tiled up to there. So (24, 9) is still top edge, (25, 0) is the right corner and (0,
// 15) the lower left one.
TEST(Painters, FrameAndTiles) {
    std::vector<Art> arts = FrameArt(500, true);
    const std::vector<Art> noTop = FrameArt(600, false);
    arts.insert(arts.end(), noTop.begin(), noTop.end());
    arts.push_back({700, 44, 44, {}, 0x0777});
    Start(arts);

    FrameBitmap* bitmap = AllocFrameBitmap(35, 25);
    auto at = [&](int x, int y) { return bitmap->Pixels()[y * bitmap->width + x]; };
    FillBitmapWithFrame(500, bitmap, true);
    struct Case {
        int x, y, piece;
    } cases[] = {{0, 0, 0}, {12, 0, 1}, {24, 9, 1}, {25, 0, 2}, {0, 12, 3}, {0, 15, 6}, {34, 24, 8},
                 {12, 20, 7}, {12, 12, 4}, {25, 12, 5}};
    for (const Case& c : cases) EXPECT_EQ(at(c.x, c.y), c.piece + 1) << c.x << "," << c.y;
    FreeFrameBitmap(bitmap, "test");

    bitmap = AllocFrameBitmap(35, 25);
    FillBitmapWithFrame(600, bitmap, true);
    EXPECT_EQ(at(0, 0), 1);
    // The 10 x 10 corner covers 100 of the 875 pixels, so 775 must remain 0.
    EXPECT_EQ(std::count(bitmap->Pixels(), bitmap->Pixels() + 35 * 25, 0), 35 * 25 - 100)
        << "without its top edge only the corner is drawn";
    FreeFrameBitmap(bitmap, "test");

    bitmap = AllocFrameBitmap(100, 50);
    // Tiles of 44 cover 100 x 50 with three across and two down, the last ones cut at the bitmap's
    // edges.
    TileArtIntoBitmap(700, bitmap);
    EXPECT_EQ(std::count(bitmap->Pixels(), bitmap->Pixels() + 100 * 50, 0x0777), 100 * 50);
    TileArtIntoBitmap(9999, bitmap); // missing art: nothing, and no endless loop
    FreeFrameBitmap(bitmap, "test");
}

TEST(Painters, ArtTiledAcrossStopsAtTheClipsRightEdge) {
    Start({{700, 10, 4, {}, 0x0555}});
    FrameBitmap* bitmap = AllocFrameBitmap(50, 10);
    // Tiles start at x 3, 13, 23 and 33, and the last is cut after two pixels because the clip's
    // right edge, 35, is itself outside. Row 1 lies above the start row 2 and stays empty.
    DrawGumpArtTiledH(3, 2, 700, bitmap, {0, 0, 35, 10});
    for (int x = 0; x < 50; ++x) {
        EXPECT_EQ(bitmap->Pixels()[2 * 50 + x], x >= 3 && x < 35 ? 0x0555 : 0) << x;
        EXPECT_EQ(bitmap->Pixels()[1 * 50 + x], 0) << x;
    }
    DrawGumpArtTiledH(0, 0, 9999, bitmap, {0, 0, 35, 10}); // missing art: nothing, and no endless loop
    FreeFrameBitmap(bitmap, "test");
}

TEST(Painters, OrnamentsNeverOverlapAndNeedRoom) {
    std::vector<Art> arts = FrameArt(500, true);
    arts.push_back({511, 50, 4, {}, 0x0100});
    arts.push_back({512, 60, 4, {}, 0x0200});
    Start(arts);
    // Ornaments need 50 + 60 + 80 = 190 to be less than the width, so 200 gets them and 190 just
    // fails.
    for (int width : {200, 190}) {
        // Their places are random, so one round could miss an overlap by luck.
        for (int round = 0; round < 20; ++round) {
            FrameBitmap* bitmap = AllocFrameBitmap(width, 40);
            FillBitmapWithFrame(500, bitmap, false);
            const Color16* top = bitmap->Pixels();
            const int a = static_cast<int>(std::count(top, top + width, 0x0100));
            const int b = static_cast<int>(std::count(top, top + width, 0x0200));
            if (width == 200) {
                // Where one ornament covered part of the other, one of the two counts would fall
                // below the full width.
                EXPECT_EQ(a, 50) << "the ornaments never overlap";
                EXPECT_EQ(b, 60);
            } else {
                EXPECT_EQ(a + b, 0) << "50 + 60 + 80 is not below 190";
            }
            FreeFrameBitmap(bitmap, "test");
        }
    }
}

// The first Random(n) after seeding gives want: the seed that makes it so.
unsigned SeedGiving(int n, int want) {
    // Seeds are tried from 1 upwards with no end, so want must be a value that Random(n) can give.
    // The search also uses up the first number, so a caller has to seed again with the result.
    for (unsigned seed = 1;; ++seed) {
        std::srand(seed);
        if (Random(n) == want) return seed;
    }
}

// The room rule alone would allow this pair, as 100 + 10 + 80 = 190 is below 200. What stops it is
// the first ornament's place: a distance of 110 from 70 leaves only -40 and below or 180 and
// above, both outside 10 to 179.
TEST(Painters, OrnamentPairIsSkippedWhenTheSecondHasNoClearPlace) {
    std::vector<Art> arts = FrameArt(500, true);
    arts.push_back({511, 100, 4, {}, 0x0100});
    arts.push_back({512, 10, 4, {}, 0x0200});
    Start(arts);
    // A = Random(200 - 100 - 20) + 10 = 70: the second needs 10 .. 179 but must keep 110 from 70.
    const unsigned seed = SeedGiving(80, 60);
    FrameBitmap* bitmap = AllocFrameBitmap(200, 40);
    // Seeds again, because the search has already drawn from the generator; the painter must be
    // the one to get 60, which puts the first ornament at 70.
    std::srand(seed);
    FillBitmapWithFrame(500, bitmap, false); // ends: no endless search for a place
    const Color16* top = bitmap->Pixels();
    // The first ornament would have had a place, but it is left out along with the second.
    EXPECT_EQ(std::count(top, top + 200, 0x0100), 0);
    EXPECT_EQ(std::count(top, top + 200, 0x0200), 0);
    FreeFrameBitmap(bitmap, "test");
}

TEST(Painters, FrameIntoPartOfABitmapAndTheBar) {
    std::vector<Art> arts = FrameArt(500, true);
    arts.push_back({800, 4, 3, {}, 0x0011});
    arts.push_back({801, 5, 3, {}, 0x0022});
    arts.push_back({802, 6, 3, {}, 0x0033});
    Start(arts);
    FrameBitmap* bitmap = AllocFrameBitmap(60, 30);
    const Color16* px = bitmap->Pixels();
    // The frame is 40 wide in a bitmap of 60, so columns 40 to 59 must stay untouched. The corner
    // piece 8 has colour 9 and ends at column 39, row 29.
    DrawFrameIntoBitmap(0, 0, 40, 30, 500, bitmap, true);
    EXPECT_EQ(px[29 * 60 + 39], 9) << "the bottom-right corner ends at the frame's right edge";
    for (int y = 0; y < 30; ++y)
        for (int x = 40; x < 60; ++x) ASSERT_EQ(px[y * 60 + x], 0) << x << "," << y;
    FreeFrameBitmap(bitmap, "test");

    // Left piece, middle tiled and cut before the right piece, right piece at the end.
    bitmap = AllocFrameBitmap(21, 3);
    FillBitmapWithBar(800, bitmap);
    const Color16* row = bitmap->Pixels();
    // The left piece fills 0 to 3 and the right one starts at 21 - 6 = 15. Middle pieces of 5
    // start at 4, 9 and 14, so the third is cut to a single column.
    for (int x = 0; x < 21; ++x) EXPECT_EQ(row[x], x < 4 ? 0x0011 : x < 15 ? 0x0022 : 0x0033) << x;
    FreeFrameBitmap(bitmap, "test");
}

struct ThumbOwner : TestGump {
    using TestGump::TestGump;
    // Keeps each report of the thumb in order, so a test can look at the latest position and
    // range.
    void OnThumbMove(int position, int range, CGump*) override { moves.push_back({position, range}); }
    std::vector<std::pair<int, int>> moves;
};

TEST(Thumb, PositionsAlongItsTrackAndADragStaysOnIt) {
    Start({{900, 10, 20}});
    auto* owner = new ThumbOwner("owner", 0, 0, 100, 300);
    owner->AddToParent(nullptr);
    auto* thumb = new CThumbGump(5, 50, true, 250, owner, 900); // y 50 .. 230
    thumb->AddToParent(owner);
    struct Case {
        int index, count, y;
    } cases[] = {{0, 10, 50}, {5, 10, 50 + 5 * 181 / 10}, {10, 10, 230}, {12, 10, 230}, {3, 0, 230}};
    // The track leaves 230 - 50 = 180 steps. Index 5 of 10 gives 5 * 181 / 10 = 90, so y 140.
    // Index 10 would give 231 and is held at 230, as is 12, and a count of 0 goes to the end
    // without dividing.
    for (const Case& c : cases) {
        thumb->SetPosition(c.index, c.count);
        EXPECT_EQ(thumb->y, c.y) << c.index << " of " << c.count;
    }

    thumb->SetPosition(0, 10);
    thumb->OnLButtonDown(3, 3);
    // The press was at 3, so this asks for 100 pixels above the top. The thumb stays at 50, and
    // the owner is told position 0 of 180, counted from the top of the track.
    thumb->HandleMouseDrag(3, 3 - 100);
    EXPECT_EQ(thumb->y, 50) << "held at the top of its track";
    ASSERT_FALSE(owner->moves.empty());
    EXPECT_EQ(owner->moves.back(), (std::pair<int, int>{0, 180}));
    thumb->HandleMouseDrag(3, 3 + 500);
    EXPECT_EQ(thumb->y, 230);
    EXPECT_EQ(owner->moves.back(), (std::pair<int, int>{180, 180}));
}

} // namespace
