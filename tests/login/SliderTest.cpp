// Sliders, their thumbs and groups of three kept at a constant sum.
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "login/SliderGump.h"
#include "render/Blitters.h"
#include "support/GumpTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

using namespace gumptest;

namespace {

struct Recorder : NotifyTarget {
    std::vector<int> codes;
    void OnNotify(std::int32_t code) override { codes.push_back(code); }
};

SliderGump* slider(int minimum, int maximum, int value, int index = 0) {
    auto* s = new SliderGump();
    s->index = index;
    s->minimum = minimum;
    s->maximum = maximum;
    s->value = value;
    s->PlaceThumb();
    s->AddToParent(nullptr);
    return s;
}

// The value the thumb's place reads as (the group is left out of it).
int readBack(SliderGump* s) {
    const int kept = s->value;
    SliderGroup* group = s->group;
    s->group = nullptr;
    s->OnThumbMoved(s->thumb->x);
    const int read = s->value;
    s->value = kept;
    s->group = group;
    return read;
}

} // namespace

TEST(Slider, SizeAndTrackFromItsArt) {
    Start();
    SliderGump* s = slider(0, 100, 0);
    // Art 213 and 215 are 4 wide, 214 is 32 wide and 12 high; the thumb (216) is 8 x 16.
    EXPECT_STREQ(s->name, "slidergump");
    EXPECT_EQ(s->width, 4 + 3 * 32 + 4);
    EXPECT_EQ(s->height, 12);
    ASSERT_NE(s->thumb, nullptr);
    EXPECT_EQ(s->firstChild, s->thumb);
    EXPECT_STREQ(s->thumb->name, "slidergump");
    EXPECT_EQ(s->thumb->width, 8);
    EXPECT_EQ(s->thumb->height, 16);
    const FrameBitmap* track = s->Frame(0);
    ASSERT_NE(track, nullptr);
    struct Column {
        int x, art, artX;
    };
    for (const Column c : {Column{0, 213, 0}, {3, 213, 3}, {4, 214, 0}, {35, 214, 31}, {36, 214, 0}, {99, 214, 31},
                           {100, 215, 0}, {103, 215, 3}})
        EXPECT_EQ(track->Pixels()[5 * track->width + c.x], GetGumpArtPixel(c.art, c.artX, 5)) << c.x;
    EXPECT_TRUE(s->IsPointInside(50, 5));
    s->visible = 0;
    EXPECT_FALSE(s->IsPointInside(50, 5));
}

TEST(Slider, EveryValueOfBothRangesReadsBackFromItsThumb) {
    Start();
    for (const auto& [lo, hi] : {std::pair{10, 45}, std::pair{0, 50}}) {
        SliderGump* s = slider(lo, hi, lo);
        for (int v = lo; v <= hi; ++v) {
            s->value = v;
            s->PlaceThumb();
            EXPECT_GE(s->thumb->x, 0);
            EXPECT_LE(s->thumb->x, SliderGump::kTrack);
            EXPECT_EQ(readBack(s), v) << lo << ".." << hi;
        }
    }
}

// The thumb stands where its value reads back (value - minimum of the range), not at
// value x 96 / maximum: a press and a one-pixel drag through the mouse then moves the value by one
// step at most, where the other place would jump it (15 to 22 for a statistic).
TEST(Slider, APlacedThumbDraggedOnePixelMovesItsValueOneStepAtMost) {
    Start();
    struct Case {
        int value, left;
    };
    for (const Case c : {Case{15, 14}, Case{30, 55}, Case{20, 28}, Case{10, 0}, Case{45, 96}}) {
        SliderGump* s = slider(10, 45, c.value);
        s->x = 100;
        s->y = 100;
        EXPECT_EQ(s->thumb->x, c.left) << c.value;
        const int px = s->x + s->thumb->x + 2, py = s->y + 2;
        MouseManager::OnMouseMove(px, py);
        MouseManager::OnLButtonDown(px, py);
        ASSERT_EQ(MouseManager::GetCapture(), s->thumb);
        for (const int step : {1, -1}) {
            MouseManager::OnMouseMove(px + step, py);
            MouseManager::Update();
            EXPECT_LE(std::abs(s->value - c.value), 1) << c.value << " dragged by " << step;
        }
        MouseManager::OnLButtonUp(px, py);
        CGumpManager::DeleteGump(s);
        CGumpManager::DrainDeferredDeletes();
    }
}

TEST(Slider, DragIsHeldToTheTrackAndGivesTheEnds) {
    Start();
    SliderGump* s = slider(10, 45, 10);
    SliderThumb* t = s->thumb;
    t->OnLButtonDown(2, 3);
    EXPECT_EQ(MouseManager::GetCapture(), t);
    // A drag far past the end stops at the slider's width less 5, which reads as the maximum.
    t->HandleMouseDrag(2 + 300, 3);
    EXPECT_EQ(t->x, s->width - 5);
    EXPECT_EQ(s->value, 45);
    t->HandleMouseDrag(2 - 40, 50); // the top stays
    EXPECT_EQ(t->x, s->width - 5 - 40);
    EXPECT_EQ(t->y, 0);
    EXPECT_EQ(s->value, 10 + (s->width - 45) * 35 / 96);
    t->HandleMouseDrag(2 - 500, 3);
    EXPECT_EQ(t->x, 0);
    EXPECT_EQ(s->value, 10);
    t->OnLButtonUp(2, 3);
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);
    // Without a press no drag moves it.
    t->HandleMouseDrag(60, 3);
    EXPECT_EQ(t->x, 0);
}

TEST(Slider, WithoutAGroupOnlyItsOwnValueChanges) {
    Start();
    SliderGump* a = slider(0, 50, 20, 1);
    SliderGump* b = slider(0, 50, 30, 2);
    a->OnThumbMoved(96);
    EXPECT_EQ(a->value, 50);
    EXPECT_EQ(b->value, 30);
    a->OnThumbMoved(-10);
    EXPECT_EQ(a->value, 0);
}

namespace {

struct Balance {
    int lo, hi, total, fillTarget;
    std::array<int, 3> before;
    int moved;   // list position of the moved slider
    int movedTo; // its new value
    std::array<int, 3> after;
};

const Balance kBalances[] = {
    // The statistics: the first falls from 44 to 10 and each other receives 17.
    {10, 45, 65, 65, {44, 11, 10}, 0, 10, {10, 28, 27}},
    // The skills: the half that would lift the slider already at 50 goes to the other one.
    {0, 50, 100, 100, {50, 0, 50}, 2, 0, {50, 50, 0}},
    // An odd difference: the second other slider gives the larger part.
    {0, 50, 100, 100, {30, 30, 40}, 0, 35, {35, 28, 37}},
    {0, 50, 100, 100, {30, 30, 40}, 1, 25, {32, 25, 43}},
    // Shortfalls at the lower limit move to the other slider.
    {10, 45, 65, 65, {10, 45, 10}, 0, 45, {45, 10, 10}},
    {10, 45, 65, 65, {10, 10, 45}, 0, 45, {45, 10, 10}},
    // The fill tops up the first other slider that has room for the whole rest.
    {0, 50, 90, 100, {40, 40, 20}, 2, 20, {45, 35, 20}},
    {0, 50, 90, 100, {20, 50, 30}, 0, 20, {20, 45, 35}},
    // No room for the rest anywhere: nothing is filled.
    {0, 50, 90, 140, {20, 40, 40}, 0, 20, {20, 35, 35}},
};

} // namespace

TEST(SliderGroup, RebalanceKeepsTheSumAndNeverChangesTheMovedSlider) {
    Start();
    for (const Balance& c : kBalances) {
        Recorder owner;
        SliderGroup group(c.total, c.fillTarget, 11, &owner);
        std::array<SliderGump*, 3> s{};
        for (int i = 0; i < 3; ++i) {
            s[i] = slider(c.lo, c.hi, c.before[i], 4 + i);
            group.Add(s[i]);
        }
        s[c.moved]->value = c.movedTo;
        s[c.moved]->PlaceThumb(); // where the drag left it
        group.OnSliderMoved(4 + c.moved);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(s[i]->value, c.after[i]) << "case " << &c - kBalances << " slider " << i;
            EXPECT_EQ(readBack(s[i]), s[i]->value) << "case " << &c - kBalances << " thumb " << i;
        }
        EXPECT_EQ(owner.codes, std::vector<int>{11});
    }
}

TEST(SliderGroup, DraggingAThumbBalancesItsGroupAndTellsTheOwner) {
    Start();
    Recorder owner;
    SliderGroup group(65, 65, 12, &owner);
    std::array<SliderGump*, 3> s{};
    const int start[] = {45, 10, 10};
    for (int i = 0; i < 3; ++i) {
        s[i] = slider(10, 45, start[i], 1 + i);
        group.Add(s[i]);
    }
    SliderThumb* t = s[0]->thumb;
    t->OnLButtonDown(1, 1);
    t->HandleMouseDrag(1 - 500, 1);
    EXPECT_EQ(s[0]->value, 10);
    EXPECT_EQ(s[0]->value + s[1]->value + s[2]->value, 65);
    EXPECT_EQ(s[1]->value, 27);
    EXPECT_EQ(s[2]->value, 28);
    EXPECT_EQ(owner.codes, std::vector<int>{12});
    t->OnLButtonUp(1, 1);

    // A slider deleted before its group leaves it; the others still balance.
    CGumpManager::DeleteGump(s[2]);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(group.sliders.size(), 2u);
    s[1]->value = 45;
    group.OnSliderMoved(2);
    EXPECT_EQ(s[0]->value, 10);
}
