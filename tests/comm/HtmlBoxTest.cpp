// The HTML box: its key table and Shift rule, the single-line and read-only rules, the placeholder,
// clicks reported as a button, links (internal, external through a recorded browser start, refused
// addresses, anchors), scrolling, and the nine-piece border sets.
#include "comm/HtmlBox.h"

#include "CommTestSupport.h"
#include "comm/ChatScrollBar.h"
#include "gumps/GumpManager.h"
#include "net/GMSSock.h"
#include "platform/headless.h"
#include "render/Blitters.h"
#include "platform/messages.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using commtest::SpyWindow;
using gumptest::Art;

namespace {

namespace hl = platform::headless;

// Keys without a character reach OnKey as 0xE000 plus the Windows virtual-key code: Home is 0x24
// and becomes 0xE024. That range is for private use in Unicode, so these values do not collide
// with assigned characters.
constexpr int kHome = 0xE024, kEnd = 0xE023, kLeft = 0xE025, kRight = 0xE027, kUp = 0xE026, kDown = 0xE028,
              kInsert = 0xE02D, kDelete = 0xE02E;

// A parent that records what the box hands up to it: Tab keys, button ids and mouse presses.
class BoxWindow : public SpyWindow {
public:
    BoxWindow() : SpyWindow(nullptr, 400, 300) {}
    void OnTabKey() override { ++tabs; }
    void OnButtonPressed(int id) override { pressedIds.push_back(id); }
    void OnLButtonDown(int px, int py) override { presses.push_back({px, py}); }
    int tabs = 0;
    std::vector<int> pressedIds;
    std::vector<std::pair<int, int>> presses;
};

// An editing box of 200 x 100 at (10, 10) without border or scroll bar, caret at 0.
HTMLBox* Box(BoxWindow* window, const char16_t* text, int flags = 0) {
    auto* box = new HTMLBox(window, 7, flags | HTMLBoxFlags::NoBorder | HTMLBoxFlags::NoScrollBar, 0, true);
    box->SetRect(10, 10, 200, 100);
    box->SetHTML(text, 0x7FFF);
    // Must come before FocusStart, which empties a box that still shows its placeholder and would
    // wipe the text just set.
    box->placeholder = false;
    box->FocusStart();
    return box;
}

// Looks at the first run only, which is enough here because the tests that use it have text in a
// single format.
std::u16string Text(const HTMLBox& box) { return box.document->runs.empty() ? u"" : box.document->runs[0].text; }

// A modifier as the main loop takes it, before the keys that follow.
void Hold(int vk, bool down) {
    // OnKey is called directly and takes no modifiers, so the key state has to be changed through
    // the platform's queue. The queue is emptied at once, so that the change is in force before
    // the next OnKey.
    down ? hl::PushKeyDown(vk) : hl::PushKeyUp(vk);
    gumptest::DispatchWaitingMessages();
}

void Keys(HTMLBox* box, std::initializer_list<int> keys, bool shift = false) {
    if (shift) Hold(platform::VK_SHIFT, true);
    for (int k : keys) box->OnKey(k);
    if (shift) Hold(platform::VK_SHIFT, false);
}

// The anchor is the fixed side of a selection and end the side that moves with Shift. Equal values
// mean a plain caret with nothing selected.
struct Sel {
    int anchor, end;
    bool operator==(const Sel&) const = default;
};
Sel Selection(const HTMLBox& box) { return {box.anchor, box.end}; }

TEST(HTMLBox, ShiftKeysMoveTheEndAndUpOrDownPastTheTextCollapseTheSelection) {
    commtest::Start();
    auto* window = new BoxWindow();
    HTMLBox* box = Box(window, u"abcdef");
    Keys(box, {kRight, kRight, kRight});
    EXPECT_EQ(Selection(*box), (Sel{3, 3}));
    struct Case {
        int key;
        Sel after;
    };
    // Each case goes on from the selection the one before it left. The anchor stays at 3 while the
    // end goes to 0, 6, 5 and 6, and the last Right stops at the end of the text.
    for (const Case c : {Case{kHome, {3, 0}}, Case{kEnd, {3, 6}}, Case{kLeft, {3, 5}}, Case{kRight, {3, 6}},
                         Case{kRight, {3, 6}}}) {
        Keys(box, {c.key}, true);
        EXPECT_EQ(Selection(*box), c.after) << std::hex << c.key;
    }
    Keys(box, {kUp});
    EXPECT_EQ(Selection(*box), (Sel{3, 3})) << "up on the first line collapses to the anchor";
    Keys(box, {kEnd}, true);
    Keys(box, {kDown});
    EXPECT_EQ(Selection(*box), (Sel{3, 3})) << "down on the last line collapses to the anchor";
    // Ctrl with Shift is not Shift: the caret moves.
    Hold(platform::VK_CONTROL, true);
    Keys(box, {kHome}, true);
    Hold(platform::VK_CONTROL, false);
    EXPECT_EQ(Selection(*box), (Sel{0, 0}));

    // The second line starts at 4, after "abc" and the break. Where exactly Down lands depends on
    // the glyph widths, so just this lower bound is checked, while Up must return to 1.
    box->SetHTML(u"abc\ndef", 0x7FFF);
    box->anchor = box->end = 1;
    Keys(box, {kDown}, true);
    EXPECT_EQ(box->anchor, 1);
    EXPECT_GE(box->end, 4) << "the end moves to the next line";
    Keys(box, {kUp}, true);
    EXPECT_EQ(box->end, 1);
}

// Through the window, with Shift released before the client takes the arrows.
TEST(HTMLBox, ShiftArrowsExtendTheSelectionWhenShiftIsUpBeforeTheyAreTaken) {
    commtest::Start();
    HTMLBox* box = Box(new BoxWindow(), u"abcdef");
    // The whole sequence is queued before anything is dispatched. An implementation that looked at
    // the current state of Shift would find it released and move the caret to (2, 2) instead of
    // selecting.
    hl::PushKeyDown(platform::VK_SHIFT);
    for (int i = 0; i < 2; ++i) {
        hl::PushKeyDown(platform::VK_RIGHT);
        hl::PushKeyUp(platform::VK_RIGHT);
    }
    hl::PushKeyUp(platform::VK_SHIFT);
    gumptest::DispatchWaitingMessages();
    EXPECT_EQ(Selection(*box), (Sel{0, 2}));
}

TEST(HTMLBox, BackspaceAndDeleteWithAndWithoutASelection) {
    commtest::Start();
    auto* window = new BoxWindow();
    HTMLBox* box = Box(window, u"abcdef");
    // Backspace with the caret at 3 removes the c before it and leaves the caret at 2; the Delete
    // that follows removes the d after it.
    Keys(box, {kRight, kRight, kRight, 8});
    EXPECT_EQ(Text(*box), u"abdef");
    EXPECT_EQ(Selection(*box), (Sel{2, 2}));
    Keys(box, {kDelete});
    EXPECT_EQ(Text(*box), u"abef");
    Keys(box, {kLeft, kLeft});
    Keys(box, {8});
    EXPECT_EQ(Text(*box), u"abef") << "backspace at 0 changes nothing";
    // Selects "ab" from 0 to 2. Backspace then removes the selection, though at 0 there is no
    // character before the caret to remove.
    Keys(box, {kRight, kRight}, true);
    Keys(box, {8});
    EXPECT_EQ(Text(*box), u"ef");
    Keys(box, {kRight}, true);
    Keys(box, {kDelete});
    EXPECT_EQ(Text(*box), u"f");
    EXPECT_TRUE(HTMLBox::EditCutBuffer.empty()) << "only Shift+Delete cuts";
    // With the caret at the end there is no character for Delete to take.
    Keys(box, {kEnd, kDelete});
    EXPECT_EQ(Text(*box), u"f");
}

TEST(HTMLBox, TabEnterCutPasteAndCharactersWithoutAGlyph) {
    commtest::Start();
    auto* window = new BoxWindow();
    HTMLBox* box = Box(window, u"hello world");
    // Shift with Insert pastes from EditCutBuffer, a static that the boxes share.
    Keys(box, {kInsert}, true);
    EXPECT_EQ(Text(*box), u"hello world") << "nothing cut yet: nothing pasted";
    // Brings the caret to the end at 11, from where five Lefts with Shift select back to 6, which
    // is "world".
    Keys(box, {kRight, kRight, kRight, kRight, kRight, kRight, kRight, kRight, kRight, kRight, kRight, kRight});
    Keys(box, {kLeft, kLeft, kLeft, kLeft, kLeft}, true);
    Keys(box, {kDelete}, true);
    EXPECT_EQ(Text(*box), u"hello ");
    EXPECT_EQ(HTMLBox::EditCutBuffer, u"world");
    Keys(box, {kHome});
    Keys(box, {kInsert}, true);
    EXPECT_EQ(Text(*box), u"worldhello ");
    EXPECT_EQ(Selection(*box), (Sel{5, 5}));

    // Tab goes in as four spaces and Enter as a line break, both at the caret behind the pasted
    // word.
    Keys(box, {9, 13});
    EXPECT_EQ(Text(*box), u"world    \nhello ");
    // With userValue at 1 the box hands Tab to its parent's OnTabKey and leaves the text alone.
    box->userValue = 1;
    Keys(box, {9});
    EXPECT_EQ(window->tabs, 1);
    EXPECT_EQ(Text(*box), u"world    \nhello ");
    Keys(box, {0x4E8C});
    EXPECT_EQ(Text(*box), u"world    \nhello ") << "no glyph in the font: ignored";
}

TEST(HTMLBox, ASingleLineBoxRefusesTheHundredAndSecondCharacterAndIgnoresEnterUpAndDown) {
    commtest::Start();
    auto* window = new BoxWindow();
    HTMLBox* box = Box(window, u"", HTMLBoxFlags::SingleLine);
    // A character is still accepted at a length of 100, which makes 101; the next one is refused.
    for (int i = 0; i < 102; ++i) box->OnKey(u'a');
    EXPECT_EQ(Text(*box).size(), 101u);
    box->anchor = box->end = 4;
    Keys(box, {13, kUp, kDown});
    EXPECT_EQ(Text(*box).size(), 101u);
    EXPECT_EQ(Selection(*box), (Sel{4, 4}));
    HTMLBox::EditCutBuffer = u"12345";
    box->anchor = box->end = 0;
    // Brings the text from 101 down to 100, where input is accepted again. The limit is tested
    // before inserting and not against the result, so the five pasted characters give 105.
    box->DeleteChar();
    Keys(box, {kInsert}, true);
    EXPECT_EQ(Text(*box).size(), 105u) << "a paste may pass the limit once";
    box->OnKey(u'b');
    EXPECT_EQ(Text(*box).size(), 105u);
}

TEST(HTMLBox, ThePlaceholderGoesOnTheFirstClickAndOnFocusStart) {
    commtest::Start();
    auto* window = new BoxWindow();
    auto* box = new HTMLBox(window, 1, HTMLBoxFlags::NoBorder | HTMLBoxFlags::NoScrollBar, 0, true);
    box->SetRect(0, 0, 200, 100);
    box->SetHTML(u"Type here", 0x7FFF);
    // The click lies far from the text's start, yet the caret ends at 0, because clearing the
    // placeholder leaves no text to place it in. The same click gives the box the text focus.
    box->OnLButtonDown(150, 50);
    EXPECT_EQ(Text(*box), u"");
    EXPECT_FALSE(box->placeholder);
    EXPECT_EQ(Selection(*box), (Sel{0, 0}));
    EXPECT_EQ(CGumpManager::textFocusGump, box);
    box->OnKey(u'x');
    box->OnLButtonDown(1, 1);
    EXPECT_EQ(Text(*box), u"x") << "real content stays";

    auto* second = new HTMLBox(window, 2, HTMLBoxFlags::NoBorder | HTMLBoxFlags::NoScrollBar, 0, true);
    second->SetRect(0, 0, 200, 100);
    second->SetHTML(u"Type here", 0x7FFF);
    second->FocusStart();
    EXPECT_EQ(Text(*second), u"");
    EXPECT_EQ(CGumpManager::textFocusGump, second);
}

TEST(HTMLBox, AReadOnlyBoxHasNoCaretAndIgnoresEditingKeysButScrolls) {
    commtest::Start();
    auto* window = new BoxWindow();
    std::u16string tall;
    // Thirty lines are far taller than the box's 100 pixels, so there is something to scroll.
    for (int i = 0; i < 30; ++i) tall += u"line<BR>";
    auto* box = new HTMLBox(window, 1, HTMLBoxFlags::ReadOnly | HTMLBoxFlags::NoBorder, 0, true);
    box->SetRect(0, 0, 200, 100);
    box->SetHTML(tall.c_str(), 0x7FFF);
    // On a read-only box a click sets no caret, and the anchor of -1 stands for that.
    box->OnLButtonDown(20, 20);
    EXPECT_EQ(box->anchor, -1);
    const std::u16string before = Text(*box);
    Keys(box, {u'x', 8, kDelete, 13, 9, kRight});
    EXPECT_EQ(Text(*box), before);
    EXPECT_EQ(box->anchor, -1);
    EXPECT_GT(box->maxScroll, 400);
    // Step 1 scrolls down by 18 and step 0 scrolls up. The second step up starts at 0 and must
    // stay there instead of going negative.
    box->OnScrollBarStep(1, box->scrollBar);
    EXPECT_EQ(box->scroll, 18);
    box->OnScrollBarStep(0, box->scrollBar);
    box->OnScrollBarStep(0, box->scrollBar);
    EXPECT_EQ(box->scroll, 0);
    // Position 50 in a range of 100 maps to half of maxScroll.
    box->OnScrollBarMoved(50, 100, box->scrollBar);
    EXPECT_EQ(box->scroll, box->maxScroll / 2);
    box->OnScrollBarMoved(10, 0, box->scrollBar);
    EXPECT_EQ(box->scroll, box->maxScroll / 2) << "a range of 0 is ignored";
}

TEST(HTMLBox, ClickReportsGiveTheIdToTheParentWhichAlsoGetsThePress) {
    commtest::Start();
    auto* window = new BoxWindow();
    auto* box = new HTMLBox(window, 42, HTMLBoxFlags::ClickReports | HTMLBoxFlags::ReadOnly | HTMLBoxFlags::NoBorder, 0,
                            true);
    box->SetRect(10, 20, 100, 50);
    box->SetHTML(u"row", 0x7FFF);
    box->OnLButtonDown(5, 6);
    EXPECT_EQ(window->pressedIds, std::vector<int>{42});
    EXPECT_EQ(window->rememberedButtonId, 42);
    ASSERT_EQ(window->presses.size(), 1u);
    // The parent gets the press in its own coordinates: the box's position (10, 20) plus the click
    // at (5, 6) gives (15, 26).
    EXPECT_EQ(window->presses[0], std::make_pair(15, 26));
}

class LinkClicks : public testing::Test {
protected:
    void SetUp() override {
        commtest::Start();
        path.emplace("PATH", qxtest::StandInBrowserFolder());
        window = new BoxWindow();
    }
    // Clicks the first link of a read-only box showing page.
    HTMLBox* Click(const std::u16string& page) {
        auto* box = new HTMLBox(window, 1, HTMLBoxFlags::ReadOnly | HTMLBoxFlags::NoBorder, 0, true);
        box->SetRect(0, 0, 300, 100);
        box->SetHTML(page.c_str(), 0x7FFF);
        // Uses at() so that a page whose link was not laid out throws here instead of reading past
        // the end. The click goes one pixel inside the rectangle, and the release alone is enough
        // to follow the link.
        const ScreenRect r = box->document->links.at(0).rects.at(0);
        box->OnLButtonUp(r.left + 1, r.top + 1);
        return box;
    }
    BoxWindow* window = nullptr;
    std::optional<qxtest::ScopedEnvironment> path;
};

TEST_F(LinkClicks, AnInternalLinkAsksTheServiceAndAnExternalOneStartsTheBrowserWithTheAddress) {
    g_pGMSSock = new CGMSSock;
    Click(u"<A INT HREF=\"page7\">help</A>");
    EXPECT_TRUE(hl::StartedPrograms().empty());
    const auto queued = g_pGMSSock->Queued();
    std::u16string sent;
    // Joins each pair of queued bytes into one unit, low byte first.
    for (std::size_t i = 0; i + 1 < queued.size(); i += 2) sent += static_cast<char16_t>(queued[i] | queued[i + 1] << 8);
    // The ending 0 unit is queued too and has to be appended by itself, since building a string
    // from the literal stops before it.
    EXPECT_EQ(sent, std::u16string(u"/g page7\r\n") + u'\0');
    delete g_pGMSSock;
    g_pGMSSock = nullptr;
    Click(u"see <A HREF=\"https://example.invalid/a?b=1\">this</A>");
    ASSERT_EQ(hl::StartedPrograms().size(), 1u);
    // The address is handed over as one separate argument of xdg-open, with its query part
    // unchanged.
    EXPECT_EQ(hl::StartedPrograms()[0], (std::vector<std::string>{"xdg-open", "https://example.invalid/a?b=1"}));
}

TEST_F(LinkClicks, OtherSchemesNonAsciiUnitsAndOptionsOpenNothing) {
    // The low byte of U+012F is 0x2F, a slash, so an address narrowed without a check would turn
    // into a different one. An address starting with a dash could be taken as an option by the
    // started program.
    for (const char16_t* page : {u"<A HREF=\"file:///etc/passwd\">x</A>", u"<A HREF=\"-help\">x</A>",
                                 u"<A HREF=\"http://a.invalid\u012Fb\">x</A>", u"<A HREF=\"http://a b\">x</A>",
                                 u"<A HREF=\"javascript:x\">x</A>"})
        Click(page);
    EXPECT_TRUE(hl::StartedPrograms().empty());
}

TEST_F(LinkClicks, AnAnchorNearTheEndScrollsOnlyToTheMaximum) {
    std::u16string page = u"<A HREF=\"#last\">down</A><BR>";
    for (int i = 0; i < 20; ++i) page += u"line<BR>";
    page += u"<A NAME=\"last\">end</A>";
    HTMLBox* box = Click(page);
    // Makes sure there is really something to scroll, or the comparison below would prove little.
    // The anchor is on the last line, which cannot reach the top of the box, so the scroll stops
    // at the maximum.
    EXPECT_GT(box->maxScroll, 1);
    EXPECT_EQ(box->scroll, box->maxScroll);
    EXPECT_TRUE(hl::StartedPrograms().empty());
}

// Nine pieces of one set, each of its own colour and a size of its own.
std::vector<Art> BorderSet(int first, std::uint16_t colour) {
    std::vector<Art> arts;
    // The pieces run row by row from the top left corner. Columns are 4, 3 and 5 wide, rows 6, 2
    // and 6 high, and piece i has colour + i, so one pixel tells which piece was drawn there.
    const int widths[9] = {4, 3, 5, 4, 3, 5, 4, 3, 5}, heights[9] = {6, 6, 6, 2, 2, 2, 6, 6, 6};
    for (int i = 0; i < 9; ++i) arts.emplace_back(first + i, widths[i], heights[i], std::vector<std::uint16_t>{},
                                                  static_cast<std::uint16_t>(colour + i));
    return arts;
}

TEST(HTMLBox, BordersOfBothSetsAndMissingPiecesSkipped) {
    commtest::Start(BorderSet(3000, 0x1000));
    auto* window = new BoxWindow();
    // The other set is the install's own (the shard list's frame).
    auto* plain = new HTMLBox(window, 1, HTMLBoxFlags::ReadOnly, 0, true);
    plain->SetRect(0, 0, 60, 40);
    EXPECT_EQ(plain->borderArt[0], 3500);
    EXPECT_EQ(plain->borderArt[8], 3508);
    EXPECT_EQ(plain->Frame(0)->Pixels()[0], GetGumpArtPixel(3500, 0, 0));
    struct Case {
        int flags;
        std::uint16_t colour;
    };
    // Either flag alone switches from the set at 3500 to the one at 3000.
    for (const Case c : {Case{HTMLBoxFlags::SingleLine, 0x1000}, Case{HTMLBoxFlags::AltBorder, 0x1000}}) {
        auto* box = new HTMLBox(window, 1, c.flags | HTMLBoxFlags::ReadOnly, 0, true);
        box->SetRect(0, 0, 60, 40);
        // The content begins after the left pieces, 4 wide, and the top pieces, 6 high.
        EXPECT_EQ(box->content.left, 4);
        EXPECT_EQ(box->content.top, 6);
        int barWidth = 0, unused = 0;
        GetGumpArtSize(252, barWidth, unused);
        EXPECT_EQ(box->content.right, 60 - 4 - barWidth);
        // The bar begins 4 pixels right of the content, at 60 - barWidth, so its right side meets
        // the edge of the box.
        EXPECT_EQ(box->scrollBar->x, 60 - 4 - barWidth + 4);
        const FrameBitmap* b = box->Frame(0);
        const auto at = [&](int px, int py) { return b->Pixels()[py * b->width + px]; };
        // The frame ends where the scroll bar begins, not at the box's own right edge, so the
        // right-hand pieces are looked up from here.
        const int right = box->scrollBar->x;
        EXPECT_EQ(at(0, 0), c.colour + 0);
        EXPECT_EQ(at(4, 0), c.colour + 1);
        // The right corner is 5 wide and covers right - 5 to right - 1, so right - 6 is the last
        // column of the top piece.
        EXPECT_EQ(at(right - 6, 5), c.colour + 1) << "the top piece repeats to the corner";
        EXPECT_EQ(at(right - 1, 0), c.colour + 2);
        EXPECT_EQ(at(0, 6), c.colour + 3);
        EXPECT_EQ(at(0, 33), c.colour + 3) << "rows of the lowest side piece down to the bottom band";
        EXPECT_EQ(at(right - 1, 20), c.colour + 5);
        // The bottom band is 6 high in a box of 40, so it covers rows 34 to 39 and row 33 is the
        // last one of the sides.
        EXPECT_EQ(at(0, 34), c.colour + 6);
        EXPECT_EQ(at(5, 39), c.colour + 7);
        EXPECT_EQ(at(right - 1, 39), c.colour + 8);
        CGumpManager::DeleteGump(box);
    }
}

TEST(HTMLBox, MissingBorderArtAndAMissingDocumentDoNothing) {
    commtest::Start();
    auto* window = new BoxWindow();
    auto* box = new HTMLBox(window, 1, 0, 0, true);
    box->SetRect(0, 0, 80, 60);
    // No document exists until SetHTML, so this and the calls below must return without touching
    // one, and none of them may create it.
    box->Redraw();
    box->OnKey(u'x');
    box->OnLButtonDown(10, 10);
    box->OnLButtonUp(10, 10);
    box->InsertText(u"abc");
    box->DeleteSelection(true);
    box->ScrollToCaret();
    EXPECT_EQ(box->document, nullptr);
    box->SetHTML(u"", 0x7FFF);
    box->FocusStart();
    box->OnKey(u'x');
    // With a single letter in the box maxScroll is 1, not 0, which is why the anchor test asks for
    // more than 1.
    EXPECT_EQ(box->maxScroll, 1);
}

} // namespace
