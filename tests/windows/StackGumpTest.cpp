// The stack amount window on a pile of the generated install: opening at the mouse, typed digits,
// the slider, OK and the pile going while the window is open.
#include "core/CApp.h"
#include "core/Config.h"
#include "fixtures/ContainerArt.h"
#include "fixtures/TileDataWriter.h"
#include "fixtures/WorldWriter.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "net/ClientSock.h"
#include "render/DrawManager.h"
#include "support/GumpTestSupport.h"
#include "windows/DragGump.h"
#include "windows/StackGump.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"
#include "world/TileData.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace {

using namespace qxfix::containers;
using Bytes = std::vector<std::uint8_t>;

// A global, because the packet sink is a plain function that carries no state of its own. It
// outlives each test, so SetUp empties it.
std::vector<Bytes> g_sent;
// The span only views the sender's bytes, so they are copied to be compared later.
void capture(std::span<std::uint8_t> p) { g_sent.emplace_back(p.begin(), p.end()); }

constexpr std::uint32_t kPile = 0x40000101;

class Stack : public ::testing::Test {
protected:
    void SetUp() override {
        gumptest::Start();
        TileData::LoadImage(qxfix::MakeTileDataFile(qxfix::WorldTileData()));
        SetWorldPacketSink(&capture);
        g_sent.clear();
        pPlayerObject = new CPlayerMobile(0x1000, 400, 0);
        MapManager::position = {100, 100, 0};
        pPlayerObject->AddToWorld(100, 100, 0);
        DrawManager::RecenterTable();
    }
    // The windows go before the objects they are attached to, and the drain carries out the
    // deletes that closing them put off. The holding flag and the sink are global: a test that
    // picked up coins leaves the flag true, and the next test must not inherit either.
    void TearDown() override {
        CGumpManager::CloseAllGumps();
        CGumpManager::DrainDeferredDeletes();
        CObjectManager::DeleteAll();
        CObjectManager::holding = false;
        delete pPlayerObject;
        pPlayerObject = nullptr;
        SetWorldPacketSink(nullptr);
    }

    // A pile of coins beside the player, picked up without an amount: the window opens.
    static StackGump* Open(int amount) {
        CObjectManager::HandleMove(kPile, kCoins, 0, amount, 101, 100, 0, 0, 0, 0);
        CDynamicObj* pile = CObjectManager::FindObject(kPile);
        // The mouse is placed first because the window takes its position from it.
        MouseManager::OnMouseMove(300, 200);
        CObjectManager::GetObject(pile, 0);
        // The window is found through the pile it is attached to. Null means that no window opened
        // or that it is of another kind, so each test asserts on the result before using it.
        CGump* g = pile ? pile->attachedWindow : nullptr;
        return g && g->IsStackGump() ? static_cast<StackGump*>(g) : nullptr;
    }
    static void Type(StackGump* g, const std::string& keys) {
        // 8 is the Backspace code; every other character is sent as its own code.
        for (const char k : keys) g->OnKey(k == '<' ? 8 : k);
    }
};

TEST_F(Stack, OpensAtTheMouseFollowingItWithThePileAsItsMaximum) {
    StackGump* g = Open(500);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g_sent.empty()) << "nothing is picked up before OK";
    // With the mouse at 300, 200 the window's corner lies 50 to the left and 37 above.
    EXPECT_EQ(g->x, 250);
    EXPECT_EQ(g->y, 163);
    // The width is rounded up to a multiple of 8: 97 would give 104, while 96 would stay 96.
    EXPECT_EQ(g->width, (kStackWidth + 7) & ~7);
    EXPECT_EQ(std::string(g->name), "stack gump");
    EXPECT_EQ(g->maximum, 500);
    EXPECT_EQ(g->amount, 500);
    EXPECT_STREQ(g->text, "500");
    EXPECT_EQ(MouseManager::GetCapture(), g);
    EXPECT_EQ(CGumpManager::textFocusGump, g);
    // Pressed at its centre, it follows the mouse until the release.
    EXPECT_EQ(g->moving, 1);
    // The point is 10 right of the centre and 5 above it, so the window moves from 250, 163 to
    // 260, 158.
    g->HandleMouseDrag(g->width / 2 + 10, g->height / 2 - 5);
    EXPECT_EQ(g->x, 260);
    EXPECT_EQ(g->y, 158);
    g->OnLButtonUp(0, 0);
    EXPECT_EQ(g->moving, 0);
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);
}

TEST_F(Stack, TypedDigitsReplaceTheMaximumAndStayWithinIt) {
    struct Case {
        int pile;
        const char* keys; // '<' is Backspace
        const char* text;
        int amount;
    };
    // The first digit replaces the 500 shown at opening, so "7" gives 7 and not 5007. A digit that
    // would take the amount past the pile is dropped and the text stays: in the last case 12345
    // fits in 65000 but 123456 does not, so 6, 7 and 8 are all refused.
    const Case cases[] = {
        {500, "7", "7", 7},      {500, "70", "70", 70}, {500, "700", "70", 70}, // 700 is past the pile
        {500, "3", "3", 3},      {500, "0", "", 0},     {500, "05", "5", 5},    // a leading 0 is refused
        {500, "5<", "", 0},      {500, "x", "500", 500},                         // other keys are ignored
        {65000, "12345678", "12345", 12345},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        StackGump* g = Open(c.pile);
        ASSERT_NE(g, nullptr);
        Type(g, c.keys);
        EXPECT_STREQ(g->text, c.text);
        EXPECT_EQ(g->amount, c.amount);
        // Every case makes its pile under the same serial, so this window and pile are removed
        // before the next one opens.
        CGumpManager::DeleteGump(g);
        CObjectManager::DeleteAll();
    }
}

TEST_F(Stack, OkWithNothingTypedOnlyCloses) {
    StackGump* g = Open(500);
    ASSERT_NE(g, nullptr);
    // The 5 replaces the maximum and Backspace removes it, which leaves an empty text and the
    // amount 0.
    Type(g, "5<");
    // 13 is the Enter key, which acts as OK here.
    g->OnKey(13);
    CGumpManager::DrainDeferredDeletes();
    // Only the address is looked up; after the drain the window must not be read through g.
    EXPECT_FALSE(MemoryManager::isLive(g));
    EXPECT_TRUE(g_sent.empty());
    EXPECT_FALSE(CObjectManager::holding);
    EXPECT_NE(CObjectManager::FindObject(kPile), nullptr) << "the pile stays where it is";
}

TEST_F(Stack, TheSliderRoundsDownAndOkPicksUpThatMany) {
    StackGump* g = Open(9);
    ASSERT_NE(g, nullptr);
    CThumbGump* s = g->slider;
    ASSERT_NE(s, nullptr);
    const int range = s->maxX - s->minX;
    ASSERT_GT(range, 0);
    s->OnLButtonDown(0, 0);
    // The drag is measured from the press at the thumb's corner, so the thumb's present offset is
    // subtracted to land it on range / 2. A thumb at the end of a range of 80 would be dragged by
    // 40 - 80 = -40.
    s->HandleMouseDrag(range / 2 - (s->x - s->minX), 0);
    // Integer division drops the fraction: with a range of 100, 50 * 9 / 100 is 4.5 and gives 4.
    EXPECT_EQ(g->amount, (range / 2) * 9 / range);
    EXPECT_EQ(g->amount, 4);
    EXPECT_STREQ(g->text, "4");
    OnStackOkButton(g);
    CGumpManager::DrainDeferredDeletes();
    ASSERT_EQ(g_sent.size(), 1u);
    // The bytes are the packet id 0x07, the pile's serial 0x40000101 and the amount 4, both with
    // the high byte first.
    EXPECT_EQ(g_sent[0], (Bytes{0x07, 0x40, 0x00, 0x01, 0x01, 0x00, 0x04}));
    // Its memory may already hold the drag window: the window is looked for, not its address.
    bool stackOpen = false;
    for (CGump* t = CGumpManager::frontGump; t; t = t->nextSibling) stackOpen = stackOpen || t->IsStackGump();
    EXPECT_FALSE(stackOpen);
    EXPECT_TRUE(CObjectManager::holding);
    CGump* drag = g_pDragGump;
    ASSERT_NE(drag, nullptr);
    EXPECT_TRUE(drag->IsDragGump());
}

TEST_F(Stack, ATrackNoLongerThanTheThumbGivesAmountZero) {
    StackGump* g = Open(500);
    ASSERT_NE(g, nullptr);
    // The second argument is the range that the amount is divided by, so 0 has to be caught before
    // the division. The window opens with 500, which shows that this call sets the 0.
    g->OnThumbMove(0, 0, g->slider);
    EXPECT_EQ(g->amount, 0);
    // By the plain formula a range of -2 would give 3 * 500 / -2 = -750, so a negative range also
    // has to yield 0.
    g->OnThumbMove(3, -2, g->slider);
    EXPECT_EQ(g->amount, 0);
}

TEST_F(Stack, ThePileGoingClosesItsWindowAndAFocusLossRedrawsWithoutTheCaret) {
    StackGump* g = Open(500);
    ASSERT_NE(g, nullptr);
    // The pixels are copied because the redraw changes the window's own frame. Stride times height
    // covers whole rows, including any padding.
    const std::vector<Color16> withCaret(g->Frame(0)->Pixels(), g->Frame(0)->Pixels() + g->stride * g->height);
    CGumpManager::ReleaseTextFocus();
    const std::vector<Color16> without(g->Frame(0)->Pixels(), g->Frame(0)->Pixels() + g->stride * g->height);
    EXPECT_NE(withCaret, without) << "the caret is gone";

    // The window is closed through the pile's removal alone; nothing here touches the window
    // itself.
    CObjectManager::HandleDelete(kPile);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_FALSE(MemoryManager::isLive(g));
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(Stack, ARightClickClosesWithoutPickingUp) {
    StackGump* g = Open(500);
    ASSERT_NE(g, nullptr);
    g->OnRButtonUp(0, 0);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_FALSE(MemoryManager::isLive(g));
    // Closing this way sends no pick-up packet, even though the full 500 was still selected.
    EXPECT_TRUE(g_sent.empty());
}

} // namespace
