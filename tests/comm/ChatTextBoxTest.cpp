// The chat text box: line editing, scrolling, the '$' rule, choosing a line, and its pixels.
#include "comm/ChatTextBox.h"

#include "CommTestSupport.h"
#include "core/TextFunctions.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "render/PixelFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using commtest::SpyWindow;

namespace {

// Exercises the chat text box through its public calls and reads the outcome from its lines, its
// scroll values and the pixels of its frame. Each box hangs in a SpyWindow, which records what the
// box reports to it (submitted lines, chosen lines, scroll changes) and whose accept value decides
// whether a submitted line is followed by a new one. SetRect() comes before the lines are added,
// because wrapping and scrolling depend on the box's size. The expected numbers rest on a row
// height of 18 and the advance below, and the mouse position is set through MouseManager before a
// call that depends on it.
constexpr int kAdvance = 6; // the normal font of the fixture

// Coordinates are relative to the box, and rows lie one after another in the buffer. They are not
// checked, so they must stay within the frame.
Color16 PixelAt(const ChatTextBox& box, int px, int py) {
    const FrameBitmap* bitmap = box.Frame(0);
    return bitmap->Pixels()[py * bitmap->width + px];
}

// An input line of one row in a spy window, the caret at the end of text.
ChatTextBox* InputBox(SpyWindow* window, const std::u16string& text, int width = 400) {
    // Capacity 16 leaves room for the new lines that follow a submitted one.
    auto* box = new ChatTextBox(window, 0, 0, 16, 3, 0);
    box->SetRect(0, 0, width, 18);
    // An empty text still adds a line, and editing needs one: on a box without lines the edit
    // calls do nothing.
    box->AddLine(text.c_str(), 0x7C00, 0, -1, -1, nullptr);
    box->ShowCaret();
    return box;
}

TEST(ChatTextBox, KeySequencesEditTheNewestLine) {
    commtest::Start();
    // The codes above 0xE000 carry the Windows virtual-key code in their low byte, such as 0x24
    // for Home. They lie in Unicode's private use area, so they do not clash with ordinary typed
    // characters.
    constexpr int Back = 8, Tab = 9, End = 0xE023, Home = 0xE024, Left = 0xE025, Up = 0xE026, Right = 0xE027,
                  Down = 0xE028, Del = 0xE02E;
    // Each case starts from "abc" with the caret at 3. For the insertion in the middle, two steps
    // left bring it to 1, X lands there, and the caret ends at 2.
    struct Case {
        const char* what;
        std::vector<int> keys;
        std::u16string text;
        int caret;
    } cases[] = {
        {"typing at the end", {'d', 'e'}, u"abcde", 5},
        {"backspace at the end", {Back}, u"ab", 2},
        {"backspace at 0 changes nothing", {Home, Back}, u"abc", 0},
        {"delete at the end changes nothing", {End, Del}, u"abc", 3},
        {"delete at 0", {Home, Del}, u"bc", 0},
        {"insert in the middle", {Left, Left, 'X'}, u"aXbc", 2},
        {"left stops at 0", {Home, Left, 'X'}, u"Xabc", 1},
        {"right stops at the end", {Right, 'X'}, u"abcX", 4},
        {"up goes to the start", {Up}, u"abc", 0},
        {"down goes to the end", {Home, Down}, u"abc", 3},
        {"tab does nothing", {Tab}, u"abc", 3},
        {"a character the font cannot draw is refused", {0xE9, 0x4E8C}, u"abc", 3},
        {"the ideograph it can draw", {0x4E00}, u"abc\u4E00", 4},
    };
    for (const Case& c : cases) {
        // A fresh window for each case, so no caret or text carries over from the one before.
        auto* window = new SpyWindow();
        window->AddToParent(nullptr);
        ChatTextBox* box = InputBox(window, u"abc");
        for (int key : c.keys) box->OnKey(key);
        EXPECT_EQ(std::u16string(box->GetLastLineText()), c.text) << c.what;
        EXPECT_EQ(box->Caret(), c.caret) << c.what;
        delete window;
    }
}

TEST(ChatTextBox, ATypedLineStopsAt1023CharactersButServerLinesAreKeptWhole) {
    commtest::Start();
    auto* window = new SpyWindow();
    window->AddToParent(nullptr);
    ChatTextBox* box = InputBox(window, std::u16string(1022, u'a'));
    // 1022 characters and this one make 1023, the last that typing can add.
    box->OnKey('b');
    EXPECT_EQ(std::u16string(box->GetLastLineText()).size(), 1023u);
    box->OnKey('c');
    // Home moves the caret to the start. The second 'c' is refused there too, so the limit belongs
    // to the line's length and not to the caret's place.
    box->OnKey(0xE024);
    box->OnKey('c');
    EXPECT_EQ(std::u16string(box->GetLastLineText()), std::u16string(1022, u'a') + u'b');

    const std::u16string longLine(5000, u'x');
    // The limit and the font check apply to typing only: the line has 5001 characters and ends in
    // one that a key press could not enter.
    box->AddLine((longLine + u"\u00E9").c_str(), 0x7FFF, 0, 10, 4990, "ENU");
    EXPECT_EQ(std::u16string(box->GetLastLineText()), longLine + u"\u00E9") << "added lines keep every character";
    EXPECT_STREQ(box->Lines().back().tag, "ENU");
}

TEST(ChatTextBox, EnterSubmitsToTheWindowWhichDecidesOnANewLine) {
    commtest::Start();
    auto* window = new SpyWindow();
    window->AddToParent(nullptr);
    ChatTextBox* box = InputBox(window, u"hi");
    box->OnKey(13);
    ASSERT_EQ(window->entered, std::vector<std::u16string>{u"hi"});
    // The spy accepts by default, so the box opens an empty line below. It takes over the colour
    // of the submitted line, and the caret goes to its start.
    EXPECT_EQ(box->LineCount(), 2);
    EXPECT_EQ(std::u16string(box->GetLastLineText()), u"");
    EXPECT_EQ(box->Lines().back().colour, 0x7C00);
    EXPECT_EQ(box->Caret(), 0);

    // With 0 the window refuses: no line is added and the text stays in place for another try.
    window->accept = 0;
    box->SetLastLineText(u"refused");
    box->OnKey(13);
    EXPECT_EQ(box->LineCount(), 2) << "a refused line stays for the user";
    EXPECT_EQ(std::u16string(box->GetLastLineText()), u"refused");
}

TEST(ChatTextBox, ATrailingDollarSubmitsTheLineAndATrailingBlankDoesNot) {
    commtest::Start();
    auto* window = new SpyWindow();
    window->AddToParent(nullptr);
    ChatTextBox* box = InputBox(window, u"");
    box->SetLastLineText(u"wait ");
    EXPECT_TRUE(window->entered.empty());
    EXPECT_EQ(std::u16string(box->GetLastLineText()), u"wait ");
    // The '$' rule looks at the whole line after the text is joined: "wait " and "now$" give "wait
    // now", and the sign itself is not submitted.
    box->AppendToLastLine(u"now$");
    EXPECT_EQ(window->entered, std::vector<std::u16string>{u"wait now"});
    box->SetLastLineText(u"go$");
    EXPECT_EQ(window->entered, (std::vector<std::u16string>{u"wait now", u"go"}));
    // Two submitted lines and the empty one opened after the second.
    EXPECT_EQ(box->LineCount(), 3);
}

// Content row of the line at the box's top edge: its text.
std::u16string TopLine(const ChatTextBox& box) {
    int top = 0;
    for (const ChatTextLine& line : box.Lines()) {
        // The first line whose lower edge lies below the scroll position is the top one. At
        // position 18 with rows of 18, the first line fails (18 < 18) and the second passes (18 <
        // 36).
        if (box.ScrollPosition() < top + line.height) return line.text;
        top += line.height;
    }
    return u"";
}

TEST(ChatTextBox, ALogFollowsNewLinesOnlyWhileAtTheBottomAndKeepsItsViewWhenLinesDrop) {
    commtest::Start();
    auto* window = new SpyWindow();
    window->AddToParent(nullptr);
    auto* box = new ChatTextBox(window, 0, 0, 5, 7, 0);
    // 36 pixels show two rows, and the capacity of 5 is reached with the fifth line.
    box->SetRect(0, 0, 100, 36);
    for (const char16_t* t : {u"1", u"2", u"3"}) box->AddLine(t, 0x7FFF, 0, -1, -1, nullptr);
    // The range is the height of the content less that of the box, 54 - 36 = 18, which is also the
    // position at the bottom.
    EXPECT_EQ(box->ScrollRange(), 3 * 18 - 36);
    EXPECT_EQ(box->ScrollPosition(), box->ScrollRange());
    ASSERT_FALSE(window->scrolls.empty());
    EXPECT_EQ(window->scrolls.back().boxId, 7);

    box->AddLine(u"4", 0x7FFF, 0, -1, -1, nullptr);
    EXPECT_EQ(box->ScrollPosition(), 36) << "at the bottom the view follows";
    // A step of kind 0 moves up one row: 36, 18, 0. The third step finds the top and stays there.
    box->ScrollStep(0);
    box->ScrollStep(0);
    EXPECT_EQ(box->ScrollPosition(), 0);
    box->ScrollStep(0);
    EXPECT_EQ(box->ScrollPosition(), 0);
    // Kind 1 moves down one row, to 18, which is short of the bottom at 36. That is why the next
    // line does not pull the view along.
    box->ScrollStep(1);
    EXPECT_EQ(TopLine(*box), u"2");
    box->AddLine(u"5", 0x7FFF, 0, -1, -1, nullptr);
    EXPECT_EQ(box->ScrollPosition(), 18) << "scrolled up, the view stays";
    // The sixth line pushes out "1". The 18 pixels lost above are taken off the position, 18 - 18
    // = 0, so "2" stays at the top edge; an unchanged position would show "3" there.
    box->AddLine(u"6", 0x7FFF, 0, -1, -1, nullptr);
    EXPECT_EQ(box->LineCount(), 5);
    EXPECT_EQ(box->Lines().front().text, u"2");
    EXPECT_EQ(TopLine(*box), u"2") << "dropping the oldest line keeps the same lines in view";
    EXPECT_EQ(box->ScrollPosition(), 0);
    EXPECT_EQ(window->scrolls.back().position, 0);
    EXPECT_EQ(window->scrolls.back().range, box->ScrollRange());

    // The two values are a fraction of the range. Five lines give 5 * 18 - 36 = 54, and half of
    // that is 27.
    box->ScrollTo(5, 10);
    EXPECT_EQ(box->ScrollPosition(), box->ScrollRange() / 2);
    // The second value is a divisor, so 0 has to be caught before the division.
    box->ScrollTo(5, 0);
    EXPECT_EQ(box->ScrollPosition(), box->ScrollRange() / 2) << "a range of 0 moves nothing";

    box->RemoveLine(u"6");
    EXPECT_EQ(box->LineCount(), 4);
    // Lines are removed by their text; one that is not found changes nothing.
    box->RemoveLine(u"missing");
    EXPECT_EQ(box->LineCount(), 4);
    box->Clear();
    // With no content the range is 0 - 36 and so negative, while the position reported to the
    // window is 0.
    EXPECT_EQ(box->ScrollRange(), -36);
    EXPECT_EQ(window->scrolls.back().position, 0);
}

// The first row that holds ink in column 2 (the first glyph column), or -1.
int FirstInkRow(const ChatTextBox& box, Color16 background) {
    // Text starts two pixels from the left edge, so column 2 is the first that can hold ink.
    for (int row = 0; row < box.height; ++row)
        if (PixelAt(box, 2, row) != background) return row;
    return -1;
}

TEST(ChatTextBox, RewrapAllPutsTheNewestLineAtTheBottomAndScrollZeroAtTheTop) {
    commtest::Start();
    auto* window = new SpyWindow();
    window->AddToParent(nullptr);
    auto* box = new ChatTextBox(window, 1, 0, 8, 0, 0);
    box->SetRect(0, 0, 100, 54);
    box->AddLine(u"only", 0x7FFF, 0, -1, -1, nullptr);
    box->RewrapAll();
    box->Redraw();
    // One row of 18 in a box of 54 gives 18 - 54 = -36. The negative position pushes the content
    // down, so the line sits at the bottom, and its ink, three rows into the line, begins at 39.
    EXPECT_EQ(box->ScrollPosition(), -36);
    EXPECT_EQ(FirstInkRow(*box, 0), 36 + 3);
    // The next check reads new pixels without a call to Redraw(), so SetScroll() has to bring the
    // picture up to date itself.
    box->SetScroll(0);
    EXPECT_EQ(FirstInkRow(*box, 0), 3);

    // Wrapped at width - 4: 96 pixels hold 16 characters, so 20 take two rows.
    box->AddLine(std::u16string(20, u'w').c_str(), 0x7FFF, 0, -1, -1, nullptr);
    EXPECT_EQ(box->Lines().back().height, 36);
    EXPECT_EQ(box->GetLastLineHeight(), 36);
    // The width is that of the unwrapped line, 20 * 6 + 4 = 124, and may exceed the box's 100.
    EXPECT_EQ(box->GetLastLineWidth(), 20 * kAdvance + 4);
}

TEST(ChatTextBox, CapacityOneKeepsOnlyTheLastLine) {
    commtest::Start();
    auto* window = new SpyWindow();
    window->AddToParent(nullptr);
    auto* caption = new ChatTextBox(window, 0, 0, 1, 0, 0);
    caption->SetRect(0, 0, 100, 18);
    caption->AddLine(u"first", 0x7FFF, 0, -1, -1, nullptr);
    caption->AddLine(u"second", 0x7FFF, 0, -1, -1, nullptr);
    ASSERT_EQ(caption->LineCount(), 1);
    EXPECT_EQ(caption->Lines().front().text, u"second");
    // At this capacity the count would be 1 whether the line was changed or replaced, so the
    // colour is what shows that the new values were taken.
    caption->SetOrAddLine(u"second", 0x001F, 0, -1, -1, "DE");
    EXPECT_EQ(caption->LineCount(), 1);
    EXPECT_EQ(caption->Lines().front().colour, 0x001F);
}

TEST(ChatTextBox, ClickingALineReportsItToTheWindow) {
    commtest::Start();
    auto* window = new SpyWindow();
    window->x = 50;
    window->y = 40;
    window->AddToParent(nullptr);
    auto* list = new ChatTextBox(window, 0, 1, 10, 0, 0);
    list->SetRect(10, 10, 100, 54);
    for (const char16_t* t : {u"alpha", u"beta", u"gamma"}) list->AddLine(t, 0x7FFF, 0, -1, -1, nullptr);
    // The mouse position is in screen coordinates: window, then box, then the place inside it. Row
    // 18 + 4 = 22 falls in the second line, which covers 18 to 35.
    MouseManager::OnMouseMove(50 + 10 + 5, 40 + 10 + 18 + 4); // the second row
    list->OnLButtonUp(5, 22);
    EXPECT_EQ(window->chosen, std::vector<std::u16string>{u"beta"});
    EXPECT_EQ(window->chosenFrom, std::vector<CGump*>{list});

    // The arguments of the release, 0 and 0, would lie on the first line. Nothing is chosen,
    // because the line is found from the mouse position and not from them.
    MouseManager::OnMouseMove(0, 0);
    list->OnLButtonUp(0, 0);
    EXPECT_EQ(window->chosen.size(), 1u) << "outside the box nothing is chosen";
}

TEST(ChatTextBox, CaretAndHighlightPixelsInBothFormats) {
    commtest::Start();
    for (bool wide : {false, true}) {
        cfg::use565 = wide;
        // Colours are handed to the box in 555 form; in 565 mode the frame holds them widened, so
        // the expected values need the same step.
        const auto screen = [wide](Color16 c) { return wide ? Widen555To565(c) : c; };
        // A 555 pixel uses 15 bits. Inverting sets the top bit as well, and the mask takes it off:
        // 0x7C00 becomes 0x03FF.
        const Color16 mask = wide ? 0xFFFF : 0x7FFF;
        auto* window = new SpyWindow();
        window->AddToParent(nullptr);

        ChatTextBox* input = InputBox(window, u"ab");
        input->SetRect(0, 0, 100, 18);
        input->ShowCaret();
        EXPECT_EQ(PixelAt(*input, 0, 0), 0);
        EXPECT_EQ(PixelAt(*input, 2, 3), screen(0x7C00)) << "the text in its colour";
        // "_" after two characters: x = 2 + 12, on the bar's row 15.
        EXPECT_EQ(PixelAt(*input, 2 + 2 * kAdvance, 15), screen(0x7FFF)) << wide;
        EXPECT_EQ(PixelAt(*input, 2 + 2 * kAdvance, 14), 0);
        // Losing the focus both forgets the caret and redraws the line without its bar.
        input->OnLoseFocus();
        EXPECT_EQ(input->Caret(), -1);
        EXPECT_EQ(PixelAt(*input, 2 + 2 * kAdvance, 15), 0);

        auto* list = new ChatTextBox(window, 0, 1, 4, 0, 0x0010);
        list->SetRect(0, 20, 60, 36);
        list->AddLine(u"a", 0x7C00, 0, -1, -1, nullptr);
        list->AddLine(u"b", 0x7C00, 0, -1, -1, nullptr);
        // The list starts at 20, so the mouse is 20 pixels into it, on the second row.
        MouseManager::OnMouseMove(10, 20 + 20);
        list->Redraw();
        EXPECT_EQ(PixelAt(*list, 2, 18 + 3), static_cast<Color16>(~screen(0x7C00) & mask)) << "ink inverted";
        EXPECT_EQ(PixelAt(*list, 20, 18), static_cast<Color16>(~screen(0x0010) & mask)) << "background inverted";
        // The box is 60 wide and the highlight stops two pixels before its right edge: 57 is the
        // last inverted column.
        EXPECT_EQ(PixelAt(*list, 57, 18), static_cast<Color16>(~screen(0x0010) & mask));
        EXPECT_EQ(PixelAt(*list, 58, 18), screen(0x0010)) << "the margin is not inverted";
        EXPECT_EQ(PixelAt(*list, 20, 17), screen(0x0010)) << "the other line is not inverted";
        EXPECT_EQ(PixelAt(*list, 2, 3), screen(0x7C00));
        list->HandleMouseMoveAway();
        // The mouse must leave the box before the redraw, as Redraw() would otherwise highlight
        // the row under it again.
        MouseManager::OnMouseMove(300, 300);
        list->Redraw();
        EXPECT_EQ(PixelAt(*list, 20, 18), screen(0x0010));
        delete window;
    }
}

TEST(ChatTextBox, ABackgroundArtIsTiledAndAMissingOneTurnsBlack) {
    commtest::Start({gumptest::Art(700, 3, 2, {0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006})});
    auto* window = new SpyWindow();
    window->AddToParent(nullptr);
    // A negative background is the negated number of an art, here 700; other values are colours.
    auto* tiled = new ChatTextBox(window, 0, 0, 4, 0, -700);
    tiled->SetRect(0, 0, 8, 5);
    // The tile is 3 wide and 2 high with pixel values 1 to 6 row by row, and it starts at the
    // box's corner. At 4, 1 the value is 1 + 1 + 3 = 5. Neither side of the box is a multiple of
    // the tile, so clipped tiles are covered too.
    for (int py = 0; py < 5; ++py)
        for (int px = 0; px < 8; ++px) EXPECT_EQ(PixelAt(*tiled, px, py), 1 + px % 3 + 3 * (py % 2)) << px << "," << py;

    // -701 names an art that is not there. INT_MIN has no positive counterpart in an int, so plain
    // negation would overflow; it must end in the same black background.
    for (int art : {-701, INT_MIN}) {
        auto* missing = new ChatTextBox(window, 0, 0, 4, 0, art);
        missing->SetRect(0, 0, 8, 5);
        EXPECT_EQ(missing->Background(), 0);
        EXPECT_EQ(PixelAt(*missing, 3, 3), 0);
    }
}

TEST(ChatTextBox, CallsOnAnEmptyBoxDoNothing) {
    commtest::Start();
    auto* window = new SpyWindow();
    window->AddToParent(nullptr);
    auto* box = new ChatTextBox(window, 1, 1, 4, 0, 0);
    box->SetRect(0, 0, 50, 40);
    box->ShowCaret();
    EXPECT_EQ(box->Caret(), -1);
    // The braces turn 'a' into an int, since the elements of such a list must share one type.
    for (int key : {8, 9, 13, 0xE023, 0xE024, 0xE025, 0xE026, 0xE027, 0xE028, 0xE02E, int{'a'}}) box->OnKey(key);
    // Even the trailing '$' submits nothing, as there is no last line to put the text in.
    box->SetLastLineText(u"x$");
    box->AppendToLastLine(u"y");
    box->RewrapLastLine();
    box->RemoveLine(u"x");
    box->Clear();
    box->ScrollStep(1);
    box->ScrollTo(3, 4);
    MouseManager::OnMouseMove(5, 5);
    box->OnLButtonUp(5, 5);
    EXPECT_EQ(box->LineCount(), 0);
    EXPECT_EQ(std::u16string(box->GetLastLineText()), u"");
    EXPECT_EQ(box->GetLastLineHeight(), 0);
    EXPECT_EQ(box->GetLastLineWidth(), 0);
    // The mouse is inside the box here, yet without lines the result holds null, and callers must
    // check for it.
    EXPECT_EQ(box->LineUnderMouse().line, nullptr);
    EXPECT_TRUE(window->entered.empty());
    EXPECT_TRUE(window->chosen.empty());

    // A box squeezed to one pixel still draws its lines clipped.
    box->SetRect(0, 0, 1, 1);
    // Wrapping uses the width less 4, here -3, and must still come to an end with no room for even
    // one character. The range covers the whole line, so the coloured part is clipped as well.
    box->AddLine(std::u16string(3000, u'q').c_str(), 0x7FFF, 0, 0, 2999, nullptr);
    box->ShowCaret();
    box->Redraw();
    EXPECT_EQ(box->LineCount(), 1);
}

TEST(ChatTextBox, TheHelpTextFlagSelectsThePopUpFont) {
    commtest::Start();
    auto* window = new SpyWindow();
    window->AddToParent(nullptr);
    auto* box = new ChatTextBox(window, 0, 0, 4, 0, 0);
    box->SetRect(0, 0, 200, 18);
    box->AddLine(u"abc", 0x7FFF, 0, -1, -1, nullptr);
    EXPECT_EQ(box->GetLastLineWidth(), 3 * kAdvance + 4);
    // An out-of-range font number must not reach the font table. With font 2 a character takes 4
    // pixels, so the width is 3 * 4 + 4 = 16.
    cfg::PopupHelpTextFont = 9; // taken as 2, the small font
    CGumpManager::helpTextDrawing = true;
    EXPECT_EQ(box->GetLastLineWidth(), 3 * 4 + 4);
    // The flag is global and has to be cleared again, or the measurements below would still use
    // the pop-up font.
    CGumpManager::helpTextDrawing = false;
    cfg::ChatFontNumber = 0;
    // Font 2 and space width 3 differ from what the box uses, so the checks below would notice if
    // measuring left its own settings behind. The width of 28 comes from the 8 pixels a character
    // of the box's font 0.
    UnicodeSetFont(2);
    UnicodeSetSpaceWidth(3);
    EXPECT_EQ(box->GetLastLineWidth(), 3 * 8 + 4);
    EXPECT_EQ(UnicodeGetFont(), 2) << "the settings before the box's come back";
    EXPECT_EQ(UnicodeGetSpaceWidth(), 3);
}

} // namespace
