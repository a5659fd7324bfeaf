// Barks: the message area, lifetimes, stacks over an object, right clicks, the half blend of a
// covered bark, the outline, and the speech line's text gump.
#include "support/GumpTestSupport.h"
#include "support/TextFixture.h"

#include "core/Config.h"
#include "gumps/BarkGump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputGump.h"
#include "gumps/MouseManager.h"
#include "gumps/TextManager.h"
#include "net/ClientSock.h"
#include "gumps/TextOutline.h"
#include "platform/clock.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/Surfaces.h"
#include "world/Mobiles.h"
#include "world/Objects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gumptest;
using namespace texttest;

namespace {

// The screen size is set before the back buffer is made, and the play window gets the same size,
// so all three agree.
void UsePlayWindow(int w, int h) {
    g_screenWidth = w;
    g_screenHeight = h;
    CreateBackBuffer();
    GraphicManager::setGameplayWindowPixelWidthAndHeight(w, h);
}

// Tables of cases start again in one process: the back buffer is made anew each time.
void StartBarks() {
    Start();
    StartText();
    UsePlayWindow(640, 480);
}

// An empty journal gives an empty string, so a test can compare the result without a null check.
std::string NewestJournalText() {
    const JournalEntry* e = TextManager::Newest();
    return e ? e->text : "";
}

// A static object whose screen rectangle (world pixels, the view at 0, 0) is given.
CObj* ObjectAt(const ScreenRect& rect) {
    // The caller owns the object and deletes it, which also takes the barks over it away.
    auto* o = new CObj();
    o->rect = rect;
    return o;
}

TEST(Bark, TheMessageAreaStartsAboveTheSpeechLine) {
    struct Case {
        int w, h;
        bool unicode;
        int bottom; // y + height
    };
    // The message area ends 45 pixels above the lower edge of the window: 480 - 45 = 435 and 600 -
    // 45 = 555. For the UTF-16 bark the distance is 48, so 600 - 48 = 552.
    for (const Case c : {Case{640, 480, false, 435}, Case{800, 600, false, 555}, Case{800, 600, true, 552}}) {
        SCOPED_TRACE(c.w);
        StartBarks();
        // StartBarks has just set 640 x 480, so the size of the case has to be applied after it.
        UsePlayWindow(c.w, c.h);
        CBarkGump* bark = c.unicode ? new CUnicodeBarkGump(nullptr, u"HELLO", 0, 3, nullptr, nullptr)
                                    : TextManager::AddSystemMessage(0, 3, "HELLO");
        ASSERT_NE(bark, nullptr);
        EXPECT_EQ(bark->x, 0);
        EXPECT_EQ(bark->y + bark->height, c.bottom);
        EXPECT_EQ(bark->height, c.unicode ? 20 : kLineHeight) << "UTF-16 barks have room for the outline";
        EXPECT_EQ(CBarkGump::MessageAreaNewest(), bark);
        CGumpManager::shutdown();
    }
}

TEST(Bark, AnOlderMessageMovesUpAndTheJournalKeepsBoth) {
    StartBarks();
    CBarkGump* first = TextManager::AddSystemMessage(0, 3, "ONE");
    CBarkGump* second = TextManager::AddSystemMessage(0, 3, Lines(2).c_str());
    // With lines of 15 pixels the newer message of two lines starts at 435 - 30 = 405, and the
    // older one moves up to 405 - 15 = 390.
    EXPECT_EQ(second->y, 435 - 2 * kLineHeight);
    EXPECT_EQ(first->y, second->y - kLineHeight);
    EXPECT_EQ(first->newer, second);
    EXPECT_EQ(TextManager::Count(), 2);
    EXPECT_EQ(NewestJournalText(), Lines(2));
}

TEST(Bark, LifetimeFollowsTheLinesWhenScaled) {
    struct Case {
        bool scaled;
        int lines;
        std::uint32_t lifetime;
    };
    // A line counts 4000 ms when scaled, so three lines last 12000; unscaled, the same three lines
    // last 4000.
    for (const Case c : {Case{true, 3, 12000}, Case{false, 3, 4000}, Case{true, 1, 4000}}) {
        SCOPED_TRACE(c.lines);
        // The fake clock is in place before the bark is made, so its start time comes from it.
        platform::ScopedFakeClock clock(5000);
        StartBarks();
        cfg::ScaleBarkTimes = c.scaled;
        CBarkGump* bark = TextManager::AddSystemMessage(0, 3, Lines(c.lines).c_str());
        EXPECT_EQ(bark->height, c.lines * kLineHeight);
        EXPECT_EQ(bark->lifetime, c.lifetime);
        // The limit itself still counts as alive: a bark made at 5000 with 4000 ms is there at
        // 9000 and gone at 9001.
        clock->advance(c.lifetime);
        CGumpManager::Update();
        EXPECT_TRUE(MemoryManager::isLive(bark));
        clock->advance(1);
        CGumpManager::Update();
        EXPECT_FALSE(MemoryManager::isLive(bark)) << "gone once its lifetime has passed";
        // The journal entry outlives the bark.
        EXPECT_EQ(TextManager::Count(), 1);
        CGumpManager::shutdown();
    }
}

TEST(Bark, AMissingFontShowsAndJournalsNothing) {
    StartBarks();
    // An empty image takes the font away after the normal start, so the message has nothing to be
    // measured with.
    FontManager::LoadFontImage({});
    EXPECT_EQ(TextManager::AddSystemMessage(0, 3, "lost"), nullptr);
    EXPECT_EQ(TextManager::Count(), 0);
    EXPECT_EQ(CGumpManager::frontGump, nullptr);
}

TEST(Bark, AnEmptyTextMeasuresAsOneSpace) {
    StartBarks();
    CBarkGump* bark = TextManager::AddSystemMessage(0, 3, "");
    EXPECT_EQ(bark->width, kLetterWidth);
    EXPECT_EQ(bark->height, kLineHeight);
}

TEST(Bark, AStackNearTheTopRunsDownwardNewestLowest) {
    StartBarks();
    CObj* o = ObjectAt({300, 0, 340, 20}); // anchor (320, 4)
    // At an anchor of y 4 a line of 15 pixels would start above the window, at -11. The stack is
    // therefore laid from 0 downward, at 0, 15 and 30.
    for (const char* t : {"ONE", "TWO", "THREE"}) o->AddOverheadText(t, 0, 3, nullptr, false);
    std::vector<CBarkGump*> stack;
    // The list runs from the newest text to the oldest, so stack[0] is the last one added,
    // "THREE".
    for (OverheadText* t = o->overheadTexts; t; t = t->older) stack.push_back(static_cast<CBarkGump*>(t->bark));
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(stack[2]->y, 0) << "the oldest at the top";
    EXPECT_EQ(stack[1]->y, kLineHeight);
    EXPECT_EQ(stack[0]->y, 2 * kLineHeight) << "the newest lowest";
    EXPECT_EQ(stack[0]->x, 320 - stack[0]->width / 2);
    delete o;
    EXPECT_EQ(CGumpManager::frontGump, nullptr) << "the object's barks go with it";
}

TEST(Bark, AStackTallerThanThePlayWindowDropsItsOldest) {
    StartBarks();
    CObj* o = ObjectAt({300, 466, 340, 470}); // anchor y 470
    std::vector<CGump*> barks;
    // Each bark is 15 lines of 15 pixels, 225 high. Two need 450 and fit in 480; the third brings
    // the total to 675, so the first has to go.
    for (int i = 0; i < 3; ++i) {
        o->AddOverheadText(Lines(15).c_str(), 0, 3, nullptr, false);
        // The head of the list is the text just added, so barks is filled from oldest to newest.
        barks.push_back(o->overheadTexts->bark);
    }
    EXPECT_EQ(barks[2]->height, 15 * kLineHeight);
    EXPECT_FALSE(MemoryManager::isLive(barks[0])) << "three of 225 do not fit in 480";
    EXPECT_TRUE(MemoryManager::isLive(barks[1]));
    ASSERT_EQ(o->OverheadTextCount(), 2) << "the dropped bark took its text along";
    EXPECT_EQ(o->overheadTexts->bark, barks[2]);
    // The newest ends at the anchor: 470 - 225 = 245. The one before it stands directly above, at
    // 470 - 450 = 20.
    EXPECT_EQ(barks[2]->y, 470 - 225) << "the newest stays where it stands";
    EXPECT_EQ(barks[1]->y, 470 - 450);
    // Dropping a bark from the screen does not take its line out of the journal.
    EXPECT_EQ(TextManager::Count(), 3);
    delete o;
}

// A window under the speech that counts the right releases it gets.
struct RightClickCounter : TestGump {
    // Covers the whole play window, so a click that passes over the speech lands here wherever the
    // speech stands.
    RightClickCounter() : TestGump("under", 0, 0, 640, 480) {}
    void OnRButtonUp(int, int) override { ++releases; }
    int releases = 0;
};

TEST(Bark, ARightClickPassesOverSpeechUnlessTheLeftButtonHoldsIt) {
    StartBarks();
    MouseManager::startup();
    auto* under = new RightClickCounter;
    under->AddToParent(nullptr);
    // Only the speech of a mobile or a corpse takes a left press.
    auto* o = new CMobile(0x2000, 400, 0);
    o->rect = {300, 200, 340, 240};
    // Kind and speaker are handed over to the next bark, so they are set before the text is added.
    // The checks below show that they fall back to System and an empty name.
    TextManager::SetBarkKind(TextManager::Speech);
    TextManager::SetSpeakerName("Guard");
    o->AddOverheadText("HALT", 0, 3, nullptr, false);
    auto* bark = static_cast<CBarkGump*>(o->overheadTexts->bark);
    EXPECT_EQ(TextManager::GetBarkKind(), TextManager::System) << "the hand-over is reset";
    EXPECT_STREQ(TextManager::GetSpeakerName(), "");
    const ScreenRect r = bark->ScreenRectangle();
    // Aims at the middle of the bark, where a press surely meets it.
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;

    MouseManager::OnMouseMove(x, y);
    MouseManager::OnRButtonDown(x, y);
    MouseManager::OnRButtonUp(x, y);
    EXPECT_EQ(under->releases, 1) << "the right click reaches what lies under the speech";
    EXPECT_TRUE(MemoryManager::isLive(bark));
    // Clears whatever capture the right click left, so that the left press below starts without
    // one.
    MouseManager::SetCapture(nullptr);

    // Held with the left button, the speech has the capture: the right release removes it.
    MouseManager::OnLButtonDown(x, y);
    ASSERT_EQ(MouseManager::GetCapture(), bark);
    MouseManager::OnRButtonDown(x, y);
    MouseManager::OnRButtonUp(x, y);
    // The removal is queued during the click; draining the queue here is what makes the check for
    // a live bark meaningful.
    CGumpManager::DrainDeferredDeletes();
    EXPECT_FALSE(MemoryManager::isLive(bark));
    EXPECT_EQ(under->releases, 1);
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);
    // Ends the left press after its bark has gone, so the button does not stay down for what
    // follows.
    MouseManager::OnLButtonUp(x, y);
    EXPECT_EQ(o->OverheadTextCount(), 0);
    EXPECT_EQ(NewestJournalText(), "Guard: HALT");
    CGumpManager::DeleteGump(under);
    delete o;
}

TEST(Bark, ClosingAllWindowsInTheWorldTakesTheSpeechAndTheJournalKeepsIt) {
    StartBarks();
    // A global that outlives the test, so it is set back to false at the end.
    g_bInWorld = true;
    CObj* o = ObjectAt({300, 200, 340, 240});
    o->AddOverheadText("over the object", 0, 3, nullptr, false);
    auto* message = new CBarkGump(nullptr, "in the message area", 0, 3, nullptr, 0);
    CGumpManager::CloseAllGumps();
    EXPECT_FALSE(MemoryManager::isLive(message));
    // Compares the pointer value alone, as the message has already been deleted.
    EXPECT_NE(CBarkGump::MessageAreaNewest(), message);
    EXPECT_EQ(o->OverheadTextCount(), 0);
    EXPECT_EQ(TextManager::Count(), 2);
    EXPECT_EQ(NewestJournalText(), "in the message area");
    g_bInWorld = false;
    delete o;
}

TEST(Bark, ACoveredBarkIsBlendedHalfAndHalf) {
    for (const bool use565 : {false, true}) {
        SCOPED_TRACE(use565);
        StartBarks();
        cfg::use565 = use565;
        CBarkGump* back = TextManager::AddSystemMessage(0, 3, "AB");
        CBarkGump* front = TextManager::AddSystemMessage(0, 3, "C");
        // Moving the newer bark one letter to the right puts its C exactly over the B and leaves
        // the A free.
        front->x = back->x + kLetterWidth; // over the B
        front->y = back->y;
        EXPECT_TRUE(IsCovered(back));
        EXPECT_FALSE(IsCovered(front));
        // Black behind the text makes the blended value predictable.
        std::fill_n(g_backBuffer, g_screenWidth * g_screenHeight, Color16{0});
        back->Draw({0, 0, 640, 480});
        const Color16 ink = use565 ? Widen555To565(kInk) : kInk;
        // The pixel lies in the A, which the other bark does not touch: being covered in part
        // blends the whole bark. Half of white over black is 15 of 31 in each channel, 0x3DEF; in
        // 565 green has six bits and gives 31 of 63, hence 0x7BEF.
        EXPECT_EQ(*BackBufferPixel(back->x + 2, back->y + 2), use565 ? 0x7BEF : 0x3DEF);
        CBarkGump::Delete(front);
        EXPECT_FALSE(IsCovered(back));
        back->Draw({0, 0, 640, 480});
        EXPECT_EQ(*BackBufferPixel(back->x + 2, back->y + 2), ink) << "uncovered: copied";
        EXPECT_FALSE(IsCovered(nullptr));
        // Set back for the tests after this one, as the pixel format is a global setting.
        cfg::use565 = false;
        CGumpManager::shutdown();
    }
}

TEST(Bark, OutlineOfATinyGlyph) {
    // A 5 x 5 bitmap with one pixel in the middle, and a glyph touching the edge.
    std::vector<Color16> px(25, 0);
    // Index 12 is row 2, column 2, the middle of the 5 x 5 bitmap.
    px[12] = 0x7FFF;
    OutlineText(px.data(), 5, 5, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            // The ring is the eight neighbours of the middle pixel, diagonals included; the glyph
            // pixel itself keeps its colour.
            const bool ring = x >= 1 && x <= 3 && y >= 1 && y <= 3 && !(x == 2 && y == 2);
            EXPECT_EQ(px[y * 5 + x], ring ? 1 : (x == 2 && y == 2 ? 0x7FFF : 0)) << x << "," << y;
        }
    std::vector<Color16> edge(9, 0);
    edge[0] = 0x7FFF;
    OutlineText(edge.data(), 3, 3, 1);
    // Index 4 is the middle of the 3 x 3 bitmap and touches the corner glyph diagonally. Index 1
    // is a direct neighbour but lies in the top row.
    EXPECT_EQ(edge[4], 1);
    EXPECT_EQ(edge[1], 0) << "the outer rows stay";
}

TEST(InputGump, RendersTextFrameCounterAndGrowsItsBufferOnlyWhenNeeded) {
    platform::ScopedFakeClock clock(1000);
    StartBarks();
    auto* line = new CInputGump("HI", 0, 3, false);
    EXPECT_EQ(CGumpManager::frontGump, line);
    EXPECT_EQ(line->width, 2 * kLetterWidth);
    EXPECT_EQ(line->y, 480 - kLineHeight);
    EXPECT_EQ(line->Frame(0)->Pixels()[0], kInk);
    const std::size_t first = CInputGump::PixelBufferBytes();
    // Two bytes for each of the 20 x 15 pixels, plus 4, make 604.
    EXPECT_GE(first, 2u * 20 * 15 + 4);

    line->Redraw("H", 0, 3);
    EXPECT_EQ(CInputGump::PixelBufferBytes(), first) << "a smaller text keeps the buffer";
    cfg::FrameCounter = true;
    // 50 ms since the last redraw make 1000 / 50 = 20 frames per second. The second redraw below
    // comes with no time passed and shows 0.
    clock->advance(50);
    line->Redraw("HI", 0, 3);
    EXPECT_EQ(line->width, static_cast<int>(std::string(" 20 fps HI").size()) * kLetterWidth);
    EXPECT_GT(CInputGump::PixelBufferBytes(), first) << "grown for the longer text";
    line->Redraw("HI", 0, 3);
    // The number is padded to three places, so both texts have ten characters and the line keeps
    // its width.
    EXPECT_EQ(line->width, static_cast<int>(std::string("  0 fps HI").size()) * kLetterWidth);
    cfg::FrameCounter = false;

    line->RedrawUnicode(u"HI", 0);
    // The two extra rows are the room for the outline, one above and one below the text.
    EXPECT_EQ(line->height, 18 + 2);
    EXPECT_EQ(line->y, 480 - 20);
    const FrameBitmap* f = line->Frame(0);
    int outline = 0;
    // Counts the pixels of value 1, the outline's colour.
    for (int i = 0; i < f->width * f->height; ++i) outline += f->Pixels()[i] == 1;
    EXPECT_GT(outline, 0);
    delete line;
}

} // namespace
