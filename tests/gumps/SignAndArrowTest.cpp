// The sign (dragged by its opaque pixels, its texts in its text area, closed by a right release) and
// the quest arrow the gump manager keeps.
#include "support/GumpTestSupport.h"

#include "core/CApp.h"
#include "fixtures/SimpleWindowArt.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "gumps/SignGump.h"
#include "net/ClientSock.h"
#include "platform/headless.h"
#include "windows/PointerGump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gumptest;

namespace {

// Each test gets a fresh screen and mouse state. Signs open at (100, 100), so a screen point minus
// 100 is a point on the sign until it is dragged.
class Sign : public ::testing::Test {
protected:
    void SetUp() override {
        Start();
        MouseManager::startup();
        g_bLoggedIn = true;
    }
    // Capture is shared between tests. A test that stops between press and release would otherwise
    // leave it pointing at a gump of its own.
    void TearDown() override { MouseManager::SetCapture(nullptr); }

    static CSignGump* open(std::string_view first, std::string_view second = {}, int art = qxfix::kSignArt) {
        auto* sign = new CSignGump(100, 100, art, first, second, nullptr);
        sign->AddToParent(nullptr);
        return sign;
    }
    // The text's pixels: neither the board's colour nor transparent.
    static std::vector<std::pair<int, int>> textPixels(const CSignGump* sign) {
        // Points are collected row by row relative to the sign's own bitmap, so the lists of two
        // signs can be compared directly, wherever the signs stand.
        std::vector<std::pair<int, int>> out;
        const FrameBitmap* f = sign->Frame(0);
        for (int y = 0; y < f->height; ++y)
            for (int x = 0; x < f->width; ++x) {
                const Color16 p = f->Pixels()[y * f->width + x];
                if (p != 0 && p != qxfix::kSignColour) out.emplace_back(x, y);
            }
        return out;
    }
    static int lowestRow(const std::vector<std::pair<int, int>>& pixels) {
        // Rows count downwards, so the lowest row has the greatest y. No pixels at all gives -1.
        int row = -1;
        for (const auto& [x, y] : pixels) row = std::max(row, y);
        return row;
    }
};

TEST_F(Sign, IsDraggedByItsOpaquePixelsOnly) {
    // Covers the whole screen, so a press that the sign lets through has a known gump to land on.
    TestGump* below = TopLevel("below", 0, 0, 640, 480);
    CSignGump* sign = open("Welcome");
    EXPECT_STREQ(sign->name, "sign gump");
    EXPECT_TRUE(sign->IsSignGump());
    EXPECT_EQ(sign->width, qxfix::kSignWidth);
    EXPECT_EQ(sign->height, qxfix::kSignHeight);

    // A transparent corner lets the press through to what lies below.
    MouseManager::OnLButtonDown(100 + qxfix::kSignWidth - 2, 100 + qxfix::kSignHeight - 2);
    EXPECT_EQ(MouseManager::GetCapture(), below);
    MouseManager::SetCapture(nullptr);

    // Put in front of the sign, so that the next check proves the press itself brought the sign
    // forward.
    TopLevel("aside", 500, 0, 10, 10);
    MouseManager::OnLButtonDown(150, 150);
    ASSERT_EQ(MouseManager::GetCapture(), sign);
    EXPECT_EQ(CGumpManager::frontGump, sign) << "a press fronts the sign";
    MouseManager::OnMouseMove(170, 160);
    // OnMouseMove is followed by Update before the position is read. The pointer went from (150,
    // 150) to (170, 160), so the sign moves by 20 and 10 from (100, 100).
    MouseManager::Update();
    EXPECT_EQ(sign->x, 120);
    EXPECT_EQ(sign->y, 110);
    MouseManager::OnLButtonUp(170, 160);
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);
    MouseManager::OnMouseMove(300, 300);
    MouseManager::Update();
    EXPECT_EQ(sign->x, 120) << "the drag ended with the release";

    MouseManager::OnMouseMove(0, 0); // the cursor out of the way
    // Older frames are dropped so that index 0 is the frame drawn by the next call.
    platform::headless::ClearFrames();
    CGumpManager::DrawAllGumps({0, 0, 640, 480}, true);
    const auto& frame = platform::headless::Frames().at(0);
    // The bottom-left corner is transparent too, and 0x7C00 is the colour of the window below.
    EXPECT_EQ(frame.at(sign->x, sign->y + qxfix::kSignHeight - 1), 0x7C00)
        << "a transparent corner shows what lies below";
    EXPECT_EQ(frame.at(sign->x + 40, sign->y + 60), qxfix::kSignColour);

    // Dragged far off, it stays reachable on the screen.
    MouseManager::OnLButtonDown(sign->x + 30, sign->y + 30);
    MouseManager::OnMouseMove(2000, 2000);
    MouseManager::Update();
    // At least 50 pixels stay on the screen each way: the far drag ends at (590, 430), not near
    // 2000.
    EXPECT_EQ(sign->x, 640 - 50);
    EXPECT_EQ(sign->y, 480 - 50);
    MouseManager::OnLButtonUp(2000, 2000);
}

// The right press captures the sign and the release deletes it at once, with no drain of deferred
// deletes. Afterwards the pointer is dangling and is only handed to isLive.
TEST_F(Sign, ARightReleaseClosesIt) {
    CSignGump* sign = open("Closed at night");
    MouseManager::OnRButtonDown(150, 150);
    ASSERT_EQ(MouseManager::GetCapture(), sign);
    MouseManager::OnRButtonUp(150, 150);
    EXPECT_FALSE(MemoryManager::isLive(sign));
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);
    EXPECT_EQ(CGumpManager::frontGump, nullptr);
}

// Compares the pixels of several signs with those of one sign holding a single text. In the last
// case the length 20 is 15 letters and spaces, the zero and the 4 letters of junk; without it the
// view would end at the zero and nothing past it would be tried.
TEST_F(Sign, TextsLieInTheTextAreaTheSecondBelowTheFirst) {
    ScreenRect area;
    GetContainerItemArea(qxfix::kSignArt, area);
    const auto first = textPixels(open("The Lantern Inn"));
    ASSERT_FALSE(first.empty());
    for (const auto& [x, y] : first) {
        EXPECT_GE(x, area.left);
        EXPECT_GE(y, area.top);
        // area.right itself still counts as inside, hence the + 1.
        EXPECT_LT(x, area.right + 1);
    }
    const auto both = textPixels(open("The Lantern Inn", "Rooms to let"));
    EXPECT_GT(lowestRow(both), lowestRow(first));
    // Adding a second text must not move the first: each of its pixels is found again at the same
    // place.
    for (const auto& p : first) EXPECT_NE(std::find(both.begin(), both.end(), p), both.end());
    // An empty first text leaves the second where a single text stands.
    EXPECT_EQ(textPixels(open("", "The Lantern Inn")), first);
    // Text past a zero that the packet carried within its length is not drawn.
    EXPECT_EQ(textPixels(open(std::string_view("The Lantern Inn\0junk", 20))), first);
}

TEST_F(Sign, LongTextsAreCutAtTheBitmapAndMissingArtMakesAnEmptySign) {
    // 400 times 5 characters, 2000 in all, far more than fits on the sign even once.
    const std::string words = [] {
        std::string s;
        for (int i = 0; i < 400; ++i) s += "word ";
        return s;
    }();
    CSignGump* sign = open(words, words);
    // The scan runs over the bitmap's own width and height, so these limits also show that long
    // text did not make the bitmap larger.
    for (const auto& [x, y] : textPixels(sign)) {
        EXPECT_LT(x, qxfix::kSignWidth);
        EXPECT_LT(y, qxfix::kSignHeight);
    }
    // No art is installed as 9999. The sign is still created, with size 0 by 0, so no point hits
    // it, and drawing it must do no harm.
    CSignGump* empty = open("Lost", "", 9999);
    EXPECT_EQ(empty->width, 0);
    EXPECT_EQ(empty->height, 0);
    EXPECT_FALSE(empty->IsPointInside(0, 0));
    CGumpManager::DrawAllGumps({0, 0, 640, 480}, true);
}

TEST(QuestArrow, OffBeforeOnMakesItHiddenAndItIsNeverClosedByCloseAll) {
    Start();
    // With no arrow yet, even 0 creates one. It takes the target but stays hidden, while still
    // being linked in as the front gump.
    CGumpManager::SetQuestArrow(10, 20, 0);
    CGump* made = CGumpManager::questArrow;
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsPointerGump());
    EXPECT_FALSE(made->IsClosable());
    EXPECT_STREQ(made->name, "pointer gump");
    EXPECT_EQ(made->visible, 0);
    EXPECT_EQ(CGumpManager::frontGump, made);
    EXPECT_EQ(made->width, qxfix::kArrowSize);
    EXPECT_EQ(made->height, qxfix::kArrowSize);
    auto* arrow = static_cast<PointerGump*>(made);
    EXPECT_EQ(arrow->targetX, 10);
    EXPECT_EQ(arrow->artSet, 0);

    CGumpManager::SetQuestArrow(300, 400, 1);
    EXPECT_EQ(CGumpManager::questArrow, made) << "one arrow, kept";
    EXPECT_EQ(arrow->visible, 1);
    EXPECT_EQ(arrow->targetX, 300);
    EXPECT_EQ(arrow->targetY, 400);
    // Turning the arrow off leaves its target alone: 5 and 6 are dropped and 300 stays.
    CGumpManager::SetQuestArrow(5, 6, 0);
    EXPECT_EQ(arrow->visible, 0);
    EXPECT_EQ(arrow->targetX, 300) << "off only hides it";

    // An ordinary window for the three closing calls to remove. The arrow's empty nextSibling
    // later proves that it went while the arrow stayed.
    TopLevel("other", 0, 0, 10, 10);
    CGumpManager::CloseAllGumps();
    CGumpManager::CloseAllClosable();
    CGumpManager::CloseGumpsExcept();
    ASSERT_TRUE(MemoryManager::isLive(arrow));
    EXPECT_EQ(CGumpManager::frontGump, arrow);
    EXPECT_EQ(CGumpManager::frontGump->nextSibling, nullptr);

    // Should it go all the same (shutdown), the next packet makes a new one.
    CGumpManager::DeleteGump(arrow);
    // Deleting the arrow also clears the manager's pointer. Otherwise the next call would write to
    // a dead gump instead of making a new one.
    EXPECT_EQ(CGumpManager::questArrow, nullptr);
    CGumpManager::SetQuestArrow(7, 8, 2);
    ASSERT_NE(CGumpManager::questArrow, nullptr);
    // The third argument serves as on/off switch and art set at once: 2 shows the arrow with set
    // 2.
    EXPECT_EQ(static_cast<PointerGump*>(CGumpManager::questArrow)->artSet, 2);
    EXPECT_EQ(CGumpManager::questArrow->visible, 1);
}

} // namespace
