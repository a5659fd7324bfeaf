// The modal yes/no question.
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "login/YesNoGump.h"
#include "render/Blitters.h"
#include "support/GumpTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gumptest;

namespace {

// Collects the boxes the yes callback was handed, in the order of the clicks. It is a global
// because record is a plain function with no object to write to, and each test empties it through
// startWithBoxArt so no pointer of an earlier test counts.
std::vector<CGump*> g_answered;
void record(CGump* box) { g_answered.push_back(box); }

// The install's box art is 181 x 110.
void startWithBoxArt() {
    Start();
    g_answered.clear();
}

// Press and release go to the button directly at the same point, so the screen position of the box
// and the hit test play no part.
void click(CGump* button) {
    button->OnLButtonDown(1, 1);
    button->OnLButtonUp(1, 1);
}

// The button child at gump coordinates (x, y).
CGump* buttonAt(CGump* box, int x, int y) {
    // Only direct children are looked at. A wrong position gives null, which the caller has to
    // check before clicking.
    for (CGump* c = box->firstChild; c; c = c->nextSibling)
        if (c->x == x && c->y == y) return c;
    return nullptr;
}

} // namespace

TEST(YesNoGump, CentredModalBoxWhoseButtonsAnswerWithTheBox) {
    startWithBoxArt();
    auto* box = new CYesNoGump("Quit         Quendaro Online?", record, CloseYesNoGump);
    box->AddToParent(nullptr);
    EXPECT_EQ(CGumpManager::modalGump, box);
    EXPECT_EQ(box->width, 181);
    EXPECT_EQ(box->height, 110);
    // The screen is 640 x 480, so its centre is (320, 240). Half of 181 is 90 in whole numbers,
    // which puts the box at x 230, and half of 110 puts it at y 185.
    EXPECT_EQ(box->x, 320 - 90);
    EXPECT_EQ(box->y, 240 - 55);
    EXPECT_STREQ(box->name, "YesNo gump");
    EXPECT_FALSE(box->IsClosable());

    // The text stays inside its rectangle: the art shows unchanged around it.
    const FrameBitmap* frame = box->Frame(0);
    ASSERT_NE(frame, nullptr);
    // Both flags are needed: a box that drew no text at all would pass the outside check alone.
    bool inked = false, outside = false;
    for (int py = 0; py < frame->height; ++py)
        for (int px = 0; px < frame->width; ++px) {
            const bool changed = frame->Pixels()[py * frame->width + px] != GetGumpArtPixel(2070, px, py);
            // The rectangle is half open: columns 33 to 147 and rows 30 to 62 belong to the text.
            const bool inText = px >= 33 && px < 148 && py >= 30 && py < 63;
            inked = inked || (changed && inText);
            outside = outside || (changed && !inText);
        }
    EXPECT_TRUE(inked);
    EXPECT_FALSE(outside);

    // Enter and Escape do nothing; yes reports the box; no deletes it.
    box->OnEnterKey();
    box->OnEscapeKey();
    EXPECT_TRUE(MemoryManager::isLive(box));
    CGump* yes = buttonAt(box, 100, 75);
    CGump* no = buttonAt(box, 37, 75);
    ASSERT_TRUE(yes && no);
    click(yes);
    // Exactly one entry also shows that Enter gave no answer earlier. The box has to survive yes,
    // as its no button is clicked next.
    EXPECT_EQ(g_answered, std::vector<CGump*>{box});
    click(no);
    // Empties the queue of deferred deletes first, so a close that only queued the box counts as
    // well. From here box is an address to compare, not an object to use.
    CGumpManager::DrainDeferredDeletes();
    EXPECT_FALSE(MemoryManager::isLive(box));
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
}

TEST(YesNoGump, DraggingKeepsItOnTheScreen) {
    startWithBoxArt();
    auto* box = new CYesNoGump("Drag me", record, CloseYesNoGump);
    box->AddToParent(nullptr);
    box->OnLButtonDown(10, 10);
    // Unclamped, the box would land at x 230 - 2000 = -1770 and y 185 + 2000 = 2185, so both
    // limits are tested in one move.
    box->HandleMouseDrag(10 - 2000, 10 + 2000);
    // 50 pixels of it stay reachable.
    EXPECT_EQ(box->x, 50 - 181);
    EXPECT_EQ(box->y, 480 - 50);
    box->OnLButtonUp(0, 0);
    box->HandleMouseDrag(500, 500);
    EXPECT_EQ(box->x, 50 - 181) << "no drag after the release";
}

TEST(YesNoGump, ANewerBoxTakesTheModalPlaceAndTheOlderStaysOpen) {
    startWithBoxArt();
    auto* older = new CYesNoGump("First?", record, CloseYesNoGump);
    older->AddToParent(nullptr);
    auto* newer = new CYesNoGump("Second?", record, CloseYesNoGump);
    newer->AddToParent(nullptr);
    EXPECT_EQ(CGumpManager::modalGump, newer);
    // The modal place is not handed back to the older box: it becomes empty, while the older box
    // can still be hit with the mouse.
    CGumpManager::DeleteGump(newer);
    EXPECT_TRUE(MemoryManager::isLive(older));
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
    EXPECT_EQ(CGumpManager::GetGumpAt(older->x + 5, older->y + 5), older);
}
