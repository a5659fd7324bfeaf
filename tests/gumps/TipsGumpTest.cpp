// The tips window (lines, thumb, paging, resizing, the "Don't show again" setting), the resize
// frame, and the tips window's button actions.
#include "support/GumpTestSupport.h"
#include "support/WorldPackets.h"

#include "core/Config.h"
#include "fixtures/GameViewArt.h"
#include "gumps/ButtonGump.h"
#include "gumps/DumbGump.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "gumps/ResizeGump.h"
#include "gumps/TipsGump.h"
#include "gumps/ToggleControlGump.h"
#include "login/ButtonCallbacks.h"
#include "net/WindowHandlers.h"
#include "render/Blitters.h"
#include "render/Surfaces.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gumptest;

namespace {

// Text area 38 .. 239 by 68 .. 222: 11 rows of 14; thumb track 72 .. 300 - 12 - 56 - thumb.
std::vector<std::string> Lines(int n) {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

// Calls Start itself, so a test that begins with Open needs no setup of its own. The window
// belongs to the gump tree once added; tests that close it go through DeleteGump or an action of
// the window.
CTipsGump* Open(int n, bool tip = true) {
    Start();
    auto* tips = new CTipsGump(Lines(n), tip);
    tips->AddToParent(nullptr);
    return tips;
}

// The first child of a kind at (x, y).
CGump* ChildAt(CGump* parent, int x, int y) {
    for (CGump* c = parent->firstChild; c; c = c->nextSibling)
        if (c->x == x && c->y == y) return c;
    return nullptr;
}

std::vector<qxtest::Bytes> g_sent;
// Copies the bytes, since the span only refers to memory of the sender.
void Capture(std::span<std::uint8_t> p) { g_sent.emplace_back(p.begin(), p.end()); }

// Reads the setting back from the stored configuration, not from cfg::ShowTips, so a test can tell
// whether closing really wrote it. A missing entry gives "(none)", which matches neither "yes" nor
// "no".
std::string StoredShowTips() {
    char stored[16] = {};
    return getQXCfgDirective(ConfigKey::ShowTips, stored, sizeof stored) ? stored : "(none)";
}

} // namespace

TEST(Tips, TipAndNoticeLayout) {
    CTipsGump* tip = Open(30);
    EXPECT_STREQ(tip->name, "tips gump");
    EXPECT_EQ(tip->x, 320);
    EXPECT_EQ(tip->y, 180);
    EXPECT_EQ(tip->width, qxfix::kJournalWidth);
    EXPECT_EQ(tip->height, 300);
    EXPECT_EQ(tip->minimizedWidth, qxfix::kTipMinimizedWidth);
    EXPECT_EQ(tip->minimizedHeight, qxfix::kTipMinimizedHeight);
    EXPECT_EQ(tip->textRight, 239);
    EXPECT_EQ(tip->textBottom, 222);
    EXPECT_EQ(tip->Rows(), 11);
    const int h = qxfix::kJournalResizeHeight;
    EXPECT_EQ(tip->thumb->x, 256);
    EXPECT_EQ(tip->thumb->minY, 72);
    EXPECT_EQ(tip->thumb->maxY, 300 - h - 56 - tip->thumb->height);
    ASSERT_NE(tip->dontShow, nullptr);
    EXPECT_EQ(tip->dontShow->x, 96);
    EXPECT_EQ(tip->dontShow->y, 300 - h - 27);
    // The box means the opposite of the setting: it is checked when tips are off.
    EXPECT_FALSE(tip->dontShow->checked) << "ShowTips is on";
    auto* next = static_cast<CButtonGump*>(ChildAt(tip, 251, 300 - h - 24));
    auto* previous = static_cast<CButtonGump*>(ChildAt(tip, 35, 300 - h - 24));
    auto* resize = static_cast<CButtonGump*>(ChildAt(tip, 137, 300 - h - 3));
    ASSERT_TRUE(next && previous && resize);
    EXPECT_EQ(next->callback, &TipsNext);
    EXPECT_EQ(previous->callback, &TipsPrevious);
    EXPECT_EQ(resize->callback, &ResizeTextWindow);
    EXPECT_EQ(resize->hoverArt, 2095);

    auto* notice = new CTipsGump(Lines(2), false);
    EXPECT_EQ(notice->x, 20);
    EXPECT_EQ(notice->y, 20);
    EXPECT_EQ(notice->dontShow, nullptr);
    EXPECT_EQ(ChildAt(notice, 251, 300 - h - 24), nullptr) << "a notice has no arrows";
    // Frame(1) is the minimized picture. Notice and tip use different art for it, and one corner
    // pixel is compared with each.
    EXPECT_EQ(notice->Frame(1)->Pixels()[0], GetGumpArtPixel(qxfix::kNoticeMinimizedArt, 0, 0));
    EXPECT_EQ(tip->Frame(1)->Pixels()[0], GetGumpArtPixel(qxfix::kTipMinimizedArt, 0, 0));
    CGumpManager::DeleteGump(notice);
}

TEST(Tips, ThirtyLinesFromTheTopAndFromTheEndOfTheTrack) {
    CTipsGump* tips = Open(30);
    EXPECT_EQ(tips->firstLine, 0) << "lines 0 to 10 in the 11 rows";
    EXPECT_EQ(tips->thumb->y, tips->thumb->minY);
    const int range = tips->thumb->maxY - tips->thumb->minY;
    tips->OnThumbMove(range, range, tips->thumb);
    // The end of the track works out to range * 30 / range = 30, one past the last line, so it is
    // held to 29.
    EXPECT_EQ(tips->firstLine, 29);
    tips->OnThumbMove(range / 2, range, tips->thumb);
    // Whole-number arithmetic from left to right, as the window does it: with a range of 101 this
    // would be 50 * 30 / 101 = 14.
    EXPECT_EQ(tips->firstLine, range / 2 * 30 / range);
    tips->OnThumbMove(1, range, tips->thumb);
    EXPECT_EQ(tips->firstLine, 0);
    tips->OnThumbMove(5, 0, tips->thumb);
    EXPECT_EQ(tips->firstLine, 0) << "no range divides nothing";
}

TEST(Tips, TheTextIsDrawnFromTheFirstShownLine) {
    CTipsGump* tips = Open(30);
    // Fetched once and read again after the thumb has moved, so the test relies on the window
    // drawing the new text into the same bitmap.
    const FrameBitmap* frame = tips->Frame(0);
    // Counts the pixel rows of the text area that hold something other than the two background
    // colours, taken from the corners of the art. The first such pixel settles a row.
    auto inkRows = [&] {
        int rows = 0;
        for (int row = tips->textTop; row <= tips->textBottom; ++row) {
            bool ink = false;
            for (int px = tips->textLeft; px <= tips->textRight && !ink; ++px)
                ink = frame->Pixels()[row * frame->width + px] != GetGumpArtPixel(2081, 0, 0) &&
                      frame->Pixels()[row * frame->width + px] != GetGumpArtPixel(2082, 0, 0);
            rows += ink;
        }
        return rows;
    };
    const int full = inkRows();
    EXPECT_GT(full, 0);
    const int range = tips->thumb->maxY - tips->thumb->minY;
    tips->OnThumbMove(range, range, tips->thumb);
    EXPECT_GT(inkRows(), 0);
    EXPECT_LT(inkRows(), full) << "only line 29 is left";
}

TEST(Tips, ATrackPressPagesOnTheFirstAndEverySecondTick) {
    CTipsGump* tips = Open(30);
    const int trackX = tips->width - 30;
    // first is the line expected after that many more ticks. Ticks 1, 3 and 5 page and those
    // between do nothing: 10, 10, 20, 20, then 29 instead of 30, as that is the last line. Four
    // more ticks change nothing.
    struct Step {
        int ticks;
        int first;
    } steps[] = {{1, 10}, {1, 10}, {1, 20}, {1, 20}, {1, 29}, {4, 29}};
    tips->OnLButtonDown(trackX, tips->textBottom);
    EXPECT_TRUE(tips->pagingHeld);
    for (const Step& s : steps) {
        for (int i = 0; i < s.ticks; ++i) tips->HandleMouseTick();
        EXPECT_EQ(tips->firstLine, s.first);
        EXPECT_LE(tips->thumb->y, tips->thumb->maxY);
    }
    tips->OnLButtonUp(trackX, tips->textBottom);
    EXPECT_FALSE(tips->pagingHeld);

    // Going up: ten lines a page until the thumb would pass the press point, which it then stops at,
    // the line following the thumb.
    const int point = tips->thumb->minY + 20;
    // The thumb aims its top 8 pixels above the press: pressed at minY + 28, it comes to rest at
    // minY + 20.
    tips->OnLButtonDown(trackX, point + 8);
    tips->HandleMouseTick();
    EXPECT_EQ(tips->firstLine, 19);
    tips->HandleMouseTick();
    tips->HandleMouseTick();
    EXPECT_EQ(tips->firstLine, 9);
    EXPECT_GT(tips->thumb->y, point);
    tips->HandleMouseTick();
    tips->HandleMouseTick();
    EXPECT_EQ(tips->thumb->y, point);
    const int range = tips->thumb->maxY - tips->thumb->minY;
    // The last step is shorter than a page, so the line comes from the thumb's place by the rule
    // OnThumbMove uses, not from 9 - 10.
    EXPECT_EQ(tips->firstLine, 20 * 30 / range);
    tips->OnLButtonUp(trackX, point + 8);

    tips->OnLButtonDown(tips->textLeft + 5, tips->textTop + 5);
    EXPECT_FALSE(tips->pagingHeld) << "a press beside the track does not page";
}

TEST(Tips, AWindowWithoutLinesIgnoresTrackPresses) {
    CTipsGump* tips = Open(0);
    tips->OnLButtonDown(tips->width - 30, tips->textBottom);
    EXPECT_FALSE(tips->pagingHeld);
    for (int i = 0; i < 3; ++i) tips->HandleMouseTick();
    // Called directly as well, so that the empty list is tried even though the press was not
    // taken.
    tips->PageTowards(tips->textBottom);
    EXPECT_EQ(tips->firstLine, 0);
    EXPECT_EQ(tips->thumb->y, tips->thumb->minY);
}

TEST(Tips, ResizeMovesTheThumbTheLowerChildrenAndTheTextArea) {
    CTipsGump* tips = Open(30);
    const int range = tips->thumb->maxY - tips->thumb->minY;
    tips->OnThumbMove(range, range, tips->thumb);
    const int h = qxfix::kJournalResizeHeight;
    CGump* minimize = ChildAt(tips, 137, 0);
    CGump* resize = ChildAt(tips, 137, 300 - h - 3);
    ASSERT_TRUE(minimize && resize);
    const int maxY = tips->thumb->maxY;
    tips->Resize(283, 400, 0);
    EXPECT_EQ(tips->width, 288) << "rounded up to eight";
    EXPECT_EQ(tips->height, 400);
    EXPECT_EQ(tips->thumb->maxY, maxY + 100);
    EXPECT_EQ(tips->thumb->x, 256);
    EXPECT_EQ(minimize->y, 0) << "the upper half stays";
    EXPECT_EQ(resize->y, 400 - h - 3);
    EXPECT_EQ(tips->dontShow->y, 400 - h - 27);
    EXPECT_EQ(tips->textBottom, 322);
    // The text area now runs from 68 to 322, and 254 / 14 leaves 18 full rows.
    EXPECT_EQ(tips->Rows(), 18);
    EXPECT_EQ(tips->Frame(0)->height, 400);
    EXPECT_EQ(tips->firstLine, 29);
    EXPECT_EQ(tips->thumb->y, std::min(tips->thumb->minY + 29 * (tips->thumb->maxY - tips->thumb->minY + 1) / 30,
                                       tips->thumb->maxY))
        << "the thumb is placed for the first shown line";
}

TEST(Tips, ClosingATipWritesShowTips) {
    struct Case {
        bool check;
        const char* stored;
    } cases[] = {{false, "yes"}, {true, "no"}};
    // Started once for all cases, because the order matters: the second case leaves ShowTips off,
    // and the window opened after the loop must then show its box checked.
    Start();
    for (const Case& c : cases) {
        auto* tips = new CTipsGump(Lines(3), true);
        tips->AddToParent(nullptr);
        tips->dontShow->checked = c.check;
        CGumpManager::DeleteGump(tips);
        EXPECT_EQ(cfg::ShowTips, !c.check);
        EXPECT_EQ(StoredShowTips(), c.stored);
    }
    auto* tips = new CTipsGump(Lines(3), true);
    EXPECT_TRUE(tips->dontShow->checked) << "checked while ShowTips is off";
    CGumpManager::DeleteGump(tips);
    cfg::ShowTips = false;
    auto* notice = new CTipsGump(Lines(3), false);
    CGumpManager::DeleteGump(notice);
    EXPECT_EQ(StoredShowTips(), "no") << "a notice leaves the setting alone";
}

TEST(Tips, TheStoreHoldsAHundredLinesOfSeventyNine) {
    Start();
    std::vector<std::string> lines = Lines(150);
    lines[0] = std::string(200, 'x');
    // Lives on the stack without a parent and is destroyed at the end of the test; as a notice it
    // leaves ShowTips alone. Of the 150 lines the first hundred are kept, each cut to 79
    // characters.
    CTipsGump tips(lines, false);
    EXPECT_EQ(tips.LineCount(), 100);
    EXPECT_EQ(std::string(tips.Line(0)), std::string(79, 'x'));
    EXPECT_EQ(std::string(tips.Line(99)), "line 99");
}

TEST(Tips, TheTipPacketOpensTheWindow) {
    Start();
    cfg::LastTip = 0;
    const std::string text = "One\rTwo\rThree";
    // A zero byte, the tip number in four bytes and the text length in two. The text has 3 + 1 + 3
    // + 1 + 5 = 13 characters, and each \r in it starts a new line.
    qxtest::Bytes b{0, 0, 0, 0, 5, 0, static_cast<std::uint8_t>(text.size())}; // tip 5
    qxtest::putText(b, text);
    HandleTipWindow(qxtest::Variable(0xA6, b));
    ASSERT_NE(CGumpManager::frontGump, nullptr);
    ASSERT_STREQ(CGumpManager::frontGump->name, "tips gump");
    auto* tips = static_cast<CTipsGump*>(CGumpManager::frontGump);
    EXPECT_TRUE(tips->TipMode());
    ASSERT_EQ(tips->LineCount(), 3);
    EXPECT_STREQ(tips->Line(2), "Three");
}

TEST(TipsButtons, ArrowsAskForTheNextOrPreviousTipAndClose) {
    Start();
    // Outgoing packets go to Capture instead of a socket. The sink is global, so it is taken out
    // again at the end.
    SetWorldPacketSink(&Capture);
    cfg::LastTip = 0x0102;
    for (auto [action, flag] : {std::pair{&TipsNext, 1}, std::pair{&TipsPrevious, 0}}) {
        g_sent.clear();
        auto* tips = new CTipsGump(Lines(3), true);
        tips->AddToParent(nullptr);
        // The action closes the window itself, so tips must not be read through after this call.
        action(tips);
        ASSERT_EQ(g_sent.size(), 1u);
        EXPECT_EQ(g_sent[0], (qxtest::Bytes{0xA7, 0x01, 0x02, static_cast<std::uint8_t>(flag)}));
        EXPECT_FALSE(MemoryManager::isLive(tips));
    }
    SetWorldPacketSink(nullptr);
}

TEST(TipsButtons, TheResizeFrameChangesOnlyTheHeight) {
    Start();
    // The tallest height is 480 - y - 20: 280 at y 180 and 360 at y 100. At y 300 it would be 160,
    // less than the minimum of 220, so both limits become 220.
    struct Case {
        int y;
        int minHeight, maxHeight;
    } cases[] = {{180, 220, 480 - 180 - 20}, {100, 220, 360}, {300, 220, 220}};
    for (const Case& c : cases) {
        auto* tips = new CTipsGump(Lines(3), true);
        tips->AddToParent(nullptr);
        tips->y = c.y;
        ResizeTextWindow(tips);
        ASSERT_STREQ(CGumpManager::frontGump->name, "resize gump");
        auto* frame = static_cast<CResizeGump*>(CGumpManager::frontGump);
        EXPECT_EQ(frame->x, tips->x);
        EXPECT_EQ(frame->y, c.y);
        EXPECT_EQ(frame->minWidth, tips->width);
        EXPECT_EQ(frame->maxWidth, tips->width);
        EXPECT_EQ(frame->minHeight, c.minHeight) << c.y;
        EXPECT_EQ(frame->maxHeight, c.maxHeight) << c.y << ": the minimum wins";
        EXPECT_EQ(frame->flag, 0);
        EXPECT_EQ(MouseManager::GetCapture(), frame);
        // Drags past both limits. The width cannot change, since its minimum and maximum are
        // equal, and the height stops at its maximum. The release at (0, 0) does not count as a
        // size; the one from the drag is used.
        frame->HandleMouseDrag(500, c.maxHeight + 40);
        frame->OnLButtonUp(0, 0);
        EXPECT_EQ(tips->width, 288);
        EXPECT_EQ(tips->height, c.maxHeight);
        CGumpManager::DeleteGump(tips);
    }
}

namespace {

// Stands in for a window and records each Resize call, so a test can check the size, the flag and
// how often it was called.
class Resizable : public TestGump {
public:
    Resizable() : TestGump("resizable", 50, 60, 100, 100) {}
    void Resize(int w, int h, int flag) override { calls.push_back({w, h, flag}); }
    struct Call {
        int w, h, flag;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
};

} // namespace

// The size is first held between the limits and widths are made even upwards: 151 becomes 152, and
// a maximum of 299 becomes 300. The minimum is applied last, so a maximum of 160 under a minimum
// of 220 gives 220. The frames live on the stack and are never released, so the target is not
// resized here.
TEST(ResizeFrame, HeldBetweenItsLimitsWithEvenWidths) {
    Start();
    auto* target = new Resizable;
    target->AddToParent(nullptr);
    struct Case {
        int minW, minH, maxW, maxH;
        int dragX, dragY;
        int width, height;
        const char* what;
    } cases[] = {
        {100, 80, 300, 200, 10, 10, 100, 80, "below the minimum: the minimum"},
        {100, 80, 300, 200, 151, 90, 152, 90, "an odd width: the next even one"},
        {100, 80, 300, 200, 900, 900, 300, 200, "above the maximum: the maximum"},
        {101, 80, 299, 200, 900, 10, 300, 80, "odd limits are made even"},
        {100, 220, 100, 160, 100, 500, 100, 220, "a maximum below the minimum: the minimum"},
    };
    for (const Case& c : cases) {
        CResizeGump frame(50, 60, 100, 100, c.minW, c.minH, c.maxW, c.maxH, target, 3);
        frame.HandleMouseDrag(c.dragX, c.dragY);
        EXPECT_EQ(frame.currentWidth, c.width) << c.what;
        EXPECT_EQ(frame.currentHeight, c.height) << c.what;
        EXPECT_EQ(frame.edges[CResizeGump::Right]->x, c.width - 2) << c.what;
        EXPECT_EQ(frame.edges[CResizeGump::Bottom]->y, c.height - 2) << c.what;
        const FrameBitmap* top = frame.edges[CResizeGump::Top]->Frame(0);
        // For a width of 300 the top line covers columns 0 to 298, which leaves column 299 empty.
        EXPECT_EQ(top->Pixels()[c.width - 2], 0x7FFF) << c.what;
        EXPECT_EQ(top->Pixels()[c.width - 1], 0) << c.what << ": the line is width - 1 long";
        const FrameBitmap* left = frame.edges[CResizeGump::Left]->Frame(0);
        EXPECT_EQ(left->Pixels()[(c.height - 2) * left->width], 0x7FFF) << c.what;
        // The row below the line is read only if the bitmap has one; at full height the index
        // would lie past its end.
        if (c.height < left->height) {
            EXPECT_EQ(left->Pixels()[(c.height - 1) * left->width], 0) << c.what;
        }
        EXPECT_FALSE(frame.IsPointInside(5, 5));
    }
}

TEST(ResizeFrame, ReleaseResizesTheTargetOnceAndGoes) {
    Start();
    auto* target = new Resizable;
    target->AddToParent(nullptr);
    // Must come before the frame is made, which takes its first size from the mouse: 170 - 50 =
    // 120 wide and 150 - 60 = 90 high.
    MouseManager::OnMouseMove(50 + 120, 60 + 90);
    auto* frame = new CResizeGump(50, 60, 100, 100, 60, 60, 200, 200, target, 1);
    frame->AddToParent(nullptr);
    EXPECT_EQ(frame->currentWidth, 120) << "the corner starts at the mouse";
    EXPECT_EQ(frame->currentHeight, 90);
    EXPECT_EQ(MouseManager::GetCapture(), frame);
    frame->HandleMouseDrag(140, 150);
    EXPECT_EQ(frame->previousWidth, 120);
    // Releasing passes the dragged size and the frame's flag to the target once, gives the capture
    // back and deletes the frame.
    frame->OnLButtonUp(140, 150);
    EXPECT_EQ(target->calls, (std::vector<Resizable::Call>{{140, 150, 1}}));
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);
    EXPECT_FALSE(MemoryManager::isLive(frame));

    // A target closed meanwhile is not called.
    auto* orphan = new CResizeGump(50, 60, 100, 100, 60, 60, 200, 200, target, 1);
    orphan->AddToParent(nullptr);
    // The frame still holds a pointer to the target. On release it has to find out that the target
    // is gone before calling Resize, and it must still delete itself.
    CGumpManager::DeleteGump(target);
    orphan->OnLButtonUp(10, 10);
    EXPECT_FALSE(MemoryManager::isLive(orphan));
}
