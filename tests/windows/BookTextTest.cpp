// The book's text flow over a fake font of fixed line height and letter and blank widths: typing,
// Enter, Backspace and Delete across lines and pages, the caret keys at the edges, the bounds of 20
// lines of 79 characters whatever the font, and random keys, clicks and reopenings against a model
// of the book of its own.
#include "windows/BookText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace bookkeys;

// Every letter `width` pixels wide and the blank `blank`; the wrap point as the font manager finds it.
class FakeFont : public BookMetrics {
public:
    FakeFont(int height, int width, int blank = -1) : height_(height), width_(width), blank_(blank < 0 ? width : blank) {}
    int Of(char c) const { return c == ' ' ? blank_ : width_; }
    int LineHeight() const override { return height_; }
    int WrapPoint(std::string_view text, int width) const override {
        measured += static_cast<long>(text.size());
        int sum = 0, candidate = -1;
        for (int j = 0; j < static_cast<int>(text.size()); ++j) {
            if (text[static_cast<std::size_t>(j)] == ' ' && j > 1) candidate = j - 1;
            sum += Of(text[static_cast<std::size_t>(j)]);
            if (sum > width) return j == 0 ? -1 : candidate >= 0 ? candidate : j - 1;
        }
        return -1;
    }
    int CharsThatFit(std::string_view text, int width) const override {
        int n = 0;
        for (int sum = 0; n < static_cast<int>(text.size()); ++n) {
            sum += Of(text[static_cast<std::size_t>(n)]);
            if (sum >= width) break;
        }
        return n;
    }
    int Width(std::string_view text) const override {
        int sum = 0;
        for (char c : text) sum += Of(c);
        return sum;
    }
    bool CanType(int c) const override { return c >= 32 && c < 127; }

    // The characters the wrap has looked at: the flow's work.
    mutable long measured = 0;

private:
    int height_, width_, blank_;
};

// Turns as the window does: two pages on when the right page is not the last, two back off the
// title spread.
struct FakeTurns : BookTurns {
    explicit FakeTurns(BookText& t) : text(t) {}
    void TurnForward() override {
        if (text.CurrentPage() + 1 >= text.PageCount()) return;
        text.ShowSpread(text.CurrentPage() + 2);
        ++forward;
    }
    void TurnBack() override {
        if (text.CurrentPage() == 0) return;
        text.ShowSpread(text.CurrentPage() - 2);
        ++back;
    }
    BookText& text;
    int forward = 0, back = 0;
};

using Pages = std::map<int, std::vector<std::string>>;

std::vector<std::string> numbered(int n, int from = 0) {
    std::vector<std::string> lines;
    for (int i = from; i < from + n; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

// 26 characters: a full line at 6 pixels a character in 156.
const std::string kFull = "abcdefghij klmnopqrst uvwx";

std::vector<std::string> fullPage(const std::string& last) {
    std::vector<std::string> lines(18, "x");
    lines.push_back(last);
    return lines;
}

struct Case {
    const char* name;
    int pageCount;
    int current;
    Pages pages;
    BookText::Caret caret;
    std::vector<int> keys;
    Pages expected;
    BookText::Caret expectedCaret;
    int expectedCurrent;
    int forward = 0, back = 0;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<int> typed(const std::string& s) { return {s.begin(), s.end()}; }

// A page: one line of 79 characters, then 18 short ones (19 lines fill a page at 9 pixels a line).
std::vector<std::string> wideFirstLine() {
    std::vector<std::string> lines(19, "x");
    lines[0] = std::string(79, 'a');
    return lines;
}

std::vector<std::string> withLine(std::vector<std::string> lines, std::size_t i, const std::string& s) {
    lines[i] = s;
    return lines;
}

const std::vector<Case> kCases = {
    {"TypingAtTheEndOfAFullLineMovesTheLastWord", 2, 0, {{1, {kFull}}}, {false, 0, 26}, typed("y"),
     {{1, {"abcdefghij klmnopqrst ", "uvwxy"}}}, {false, 1, 5}, 0},
    {"AWrapNeverRunsALineOfItsOwnIntoTheNext", 2, 0, {{1, {kFull, "next"}}}, {false, 0, 26}, typed("yz"),
     {{1, {"abcdefghij klmnopqrst ", "uvwxyz", "next"}}}, {false, 1, 6}, 0},
    {"AWrapRunsALineThatEndsWithABlankOnIntoTheNext", 2, 0, {{1, {"abcdefghij klmnopqrst ", "uvwx"}}},
     {false, 0, 10}, typed("yyyyyy"), {{1, {"abcdefghijyyyyyy ", "klmnopqrst uvwx"}}}, {false, 0, 16}, 0},
    {"AWrapRunsOnThroughTheNextLinesKeepingEveryWord", 2, 0,
     {{1, {"abcdefghij klmnopqrst ", "uvwx abcdefghij ", "klmnopqrst"}}}, {false, 0, 0}, typed("yyyyyy"),
     {{1, {"yyyyyyabcdefghij ", "klmnopqrst uvwx abcdefghij ", "klmnopqrst"}}}, {false, 0, 6}, 0},
    {"ALetterAfterALinesLastBlankStartsAWordOfItsOwn", 2, 0, {{1, {"cobbled322 ", "next"}}}, {false, 0, 0},
     {kEnd, 'X'}, {{1, {"cobbled322 X", "next"}}}, {false, 0, 12}, 0},
    {"AWordAfterAFullLinesLastBlankWrapsAsALineOfItsOwn", 2, 0, {{1, {"abcdefghij klmnopqrst ", "kk"}}},
     {false, 0, 22}, typed("uvwxy"), {{1, {"abcdefghij klmnopqrst ", "uvwxy", "kk"}}}, {false, 1, 5}, 0},
    {"AWordMovedOverTheTurnStaysALineOfItsOwn", 3, 0, {{1, fullPage(kFull)}, {2, {"next"}}}, {false, 18, 26},
     typed("y"), {{1, fullPage("abcdefghij klmnopqrst ")}, {2, {"uvwxy", "next"}}}, {true, 0, 5}, 2, 1},
    {"OnAFullRightPageTheWordAndTheCaretGoOverTheTurn", 3, 0, {{1, fullPage(kFull)}}, {false, 18, 26}, typed("y"),
     {{1, fullPage("abcdefghij klmnopqrst ")}, {2, {"uvwxy"}}}, {true, 0, 5}, 2, 1},
    {"OnAFullLeftPageTheWordGoesToTheRightPage", 3, 2, {{2, fullPage(kFull)}}, {true, 18, 26}, typed("y"),
     {{2, fullPage("abcdefghij klmnopqrst ")}, {3, {"uvwxy"}}}, {false, 0, 5}, 2},
    {"OnAFullLastPageALetterThatDoesNotFitIsRefused", 1, 0, {{1, fullPage(kFull)}}, {false, 18, 26}, typed("y"),
     {{1, fullPage(kFull)}}, {false, 18, 26}, 0},
    {"OnAFullLastPageABlankNoLetterCouldFollowIsRefused", 1, 0, {{1, fullPage("abcdefghij klmnopqrst uvw")}},
     {false, 18, 25}, typed(" y "), {{1, fullPage("abcdefghij klmnopqrst uvwy")}}, {false, 18, 26}, 0},
    {"EnterSplitsTheLineAndPushesTheLastLineOn", 2, 0, {{1, numbered(19)}}, {false, 5, 2}, {kEnter},
     {{1, [] {
           auto l = numbered(18);
           l[5] = "li";
           l.insert(l.begin() + 6, "ne 5");
           return l;
       }()},
      {2, {"line 18"}}},
     {false, 6, 0}, 0},
    {"EnterOnTheLastLineThatFitsTurnsWithTheCaret", 3, 0, {{1, numbered(19)}}, {false, 18, 6}, {kEnter},
     {{1, withLine(numbered(19), 18, "line 1")}, {2, {"8"}}}, {true, 0, 0}, 2, 1},
    {"EnterAfterALinesLastBlankKeepsTheBlank", 1, 0, {{1, {"aa bb ", "kk"}}}, {false, 0, 0}, {kEnd, kEnter},
     {{1, {"aa bb ", "", "kk"}}}, {false, 1, 0}, 0},
    {"BackspaceTakesAwayTheLineBreakAndNothingElse", 1, 0, {{1, {"abc", "def"}}}, {false, 1, 0}, {kBackspace},
     {{1, {"abcdef"}}}, {false, 0, 3}, 0},
    {"AJoinAfterALinesLastBlankKeepsTheBlank", 1, 0, {{1, {"abc ", "def", "ghi", " jkl"}}}, {false, 1, 0},
     {kBackspace, kDown, kHome, kBackspace, kDown, kHome, kBackspace}, {{1, {"abc defghi jkl"}}}, {false, 0, 10}, 0},
    {"AJoinThatNoLongerFitsIsWrappedAgain", 1, 0, {{1, {"abcdefghij klmnopqrst", "uvwx yz"}}}, {false, 1, 0},
     {kBackspace}, {{1, {"abcdefghij klmnopqrstuvwx ", "yz"}}}, {false, 0, 21}, 0},
    {"BackspaceJoinsTheRightPageToTheLeftOne", 3, 2, {{2, {"abc"}}, {3, {"def"}}}, {false, 0, 0}, {kBackspace},
     {{2, {"abcdef"}}, {3, {}}}, {true, 0, 3}, 2},
    {"BackspaceOnTheLeftPageTurnsBack", 3, 2, {{1, {"x"}}, {2, {"yz"}}}, {true, 0, 0}, {kBackspace},
     {{1, {"xyz"}}, {2, {}}}, {false, 0, 1}, 0, 0, 1},
    {"BackspaceAtTheStartOfPageOneDoesNothing", 1, 0, {{1, {"abc"}}}, {false, 0, 0}, {kBackspace}, {{1, {"abc"}}},
     {false, 0, 0}, 0},
    {"BackspaceOnAFullPagePullsUpTheNextPagesFirstLine", 2, 0, {{1, numbered(19)}, {2, {"next"}}}, {false, 5, 0},
     {kBackspace},
     {{1, [] {
           auto l = numbered(19);
           l[4] = "line 4line 5";
           l.erase(l.begin() + 5);
           l.push_back("next");
           return l;
       }()},
      {2, {}}},
     {false, 4, 6}, 0},
    {"BackspaceOfALinesLastBlankLeavesALineOfItsOwn", 1, 0, {{1, {"aa jj ", "kk"}}}, {false, 0, 6},
     {kBackspace, kDown, kHome, 'x'}, {{1, {"aa jj", "xkk"}}}, {false, 1, 1}, 0},
    {"AJoinGivesBackAWordTheWrapCutInside", 1, 0, {}, {false, 0, 0},
     [] {
         auto keys = typed("abcdefghijklmnopqrstuvwxyzABCD");
         keys.insert(keys.end(), {kHome, kBackspace});
         return keys;
     }(),
     {{1, {"abcdefghijklmnopqrstuvwxyz", "ABCD"}}}, {false, 0, 26}, 0},
    {"EnterThenBackspaceGivesTheLineBack", 1, 0, {{1, {"abcdef"}}}, {false, 0, 3}, {kEnter, kBackspace},
     {{1, {"abcdef"}}}, {false, 0, 3}, 0},
    {"AWordWrappedAtALineEndedByEnterKeepsALineOfItsOwn", 1, 0, {{1, {kFull + "next"}}}, {false, 0, 26},
     {kEnter, kUp, kEnd, 'y'}, {{1, {"abcdefghij klmnopqrst ", "uvwxy", "next"}}}, {false, 1, 5}, 0},
    {"ALineWiderThanThePageIsCutIntoLinesOfItsOwnAndTheNextLineStays", 2, 0,
     {{1, {std::string(79, 'a'), std::string(79, 'b')}}}, {false, 0, 79}, typed("y"),
     {{1, {std::string(26, 'a'), std::string(26, 'a'), std::string(26, 'a'), "ay", std::string(79, 'b')}}},
     {false, 3, 2}, 0},
    {"TheLinesAFullPageCannotHoldGoOnToThePageWithRoom", 3, 0, {{1, wideFirstLine()}, {2, {"two"}}, {3, {"three"}}},
     {false, 0, 79}, typed("y"),
     {{1, [] {
           std::vector<std::string> l(15, "x");
           l.insert(l.begin(), {std::string(26, 'a'), std::string(26, 'a'), std::string(26, 'a'), "ay"});
           return l;
       }()},
      {2, {"x", "x", "x", "two"}},
      {3, {"three"}}},
     {false, 3, 2}, 0},
    {"BackspaceDeletesTheCharacterBeforeTheCaret", 1, 0, {{1, {"abc"}}}, {false, 0, 2}, {kBackspace}, {{1, {"ac"}}},
     {false, 0, 1}, 0},
    {"DeleteJoinsTheNextLine", 1, 0, {{1, {"abc", "def"}}}, {false, 0, 3}, {kDelete}, {{1, {"abcdef"}}},
     {false, 0, 3}, 0},
    {"DeleteAtTheEndOfTheTextChangesNothing", 1, 0, {{1, {"abc"}}}, {false, 0, 3}, {kDelete}, {{1, {"abc"}}},
     {false, 0, 3}, 0},
    {"LeftAtTheLineStartGoesToTheEndOfTheLineAbove", 1, 0, {{1, {"abc ", "de"}}}, {false, 1, 0}, {kLeft},
     {{1, {"abc ", "de"}}}, {false, 0, 4}, 0},
    {"RightAtTheLineEndGoesToTheNextLineThenStops", 1, 0, {{1, {"abc"}}}, {false, 0, 3}, {kRight, kRight, kRight},
     {{1, {"abc"}}}, {false, 1, 0}, 0},
    {"RightStepsOverALinesLastBlank", 1, 0, {{1, {"ab ", "cd"}}}, {false, 0, 2}, {kRight, kRight},
     {{1, {"ab ", "cd"}}}, {false, 1, 0}, 0},
    {"UpClampsTheColumn", 1, 0, {{1, {"ab", "abcdef"}}}, {false, 1, 5}, {kUp}, {}, {false, 0, 2}, 0},
    {"UpFromTheRightPageGoesToTheLeftPagesEnd", 3, 2, {{2, {"a", "b"}}, {3, {"c"}}}, {false, 0, 1}, {kUp}, {},
     {true, 2, 0}, 2},
    {"UpOnTheLeftPagesFirstLineStays", 3, 2, {{2, {"a"}}}, {true, 0, 1}, {kUp}, {}, {true, 0, 1}, 2},
    {"DownFromTheLeftPagesEndGoesRight", 3, 2, {{2, {"a"}}, {3, {"bc"}}}, {true, 1, 0}, {kDown}, {}, {false, 0, 0}, 2},
    {"DownOnTheLastPageStays", 2, 2, {{2, {"a"}}}, {true, 1, 0}, {kDown}, {}, {true, 1, 0}, 2},
    {"HomeAndEnd", 1, 0, {{1, {"abcd "}}}, {false, 0, 2}, {kHome, kEnd}, {}, {false, 0, 5}, 0},
    {"PageUpOnTheLeftPageTurnsBack", 3, 2, {{1, {"a", "b", "c"}}, {2, {"d"}}}, {true, 0, 0}, {kPageUp}, {},
     {false, 0, 0}, 0, 0, 1},
    {"PageUpGoesToTheFirstLineThenToTheLeftPage", 3, 2, {{2, {"a"}}, {3, {"b", "cd"}}}, {false, 1, 2},
     {kPageUp, kPageUp}, {}, {true, 0, 1}, 2},
    {"PageDownGoesToTheLastLine", 1, 0, {{1, {"a", "b", "cde"}}}, {false, 0, 1}, {kPageDown}, {}, {false, 2, 1}, 0},
    {"PageDownOnTheRightPagesLastLineTurns", 5, 2, {{3, {"a", "b"}}, {4, {"x"}}}, {false, 1, 0}, {kPageDown}, {},
     {true, 0, 0}, 4, 1},
};

class BookFlow : public ::testing::TestWithParam<Case> {};

TEST_P(BookFlow, Keys) {
    const Case& c = GetParam();
    FakeFont font(9, 6);
    BookText text(font, c.pageCount, true);
    text.ShowSpread(c.current);
    for (const auto& [page, lines] : c.pages) text.StorePage(page, lines);
    text.caret = c.caret;
    FakeTurns turns(text);
    for (int key : c.keys) text.OnKey(key, turns);
    for (const auto& [page, lines] : c.expected) {
        const BookPage* p = text.Find(page);
        EXPECT_EQ(p ? p->Sent() : std::vector<std::string>{}, lines) << "page " << page;
    }
    EXPECT_EQ(text.caret.left, c.expectedCaret.left);
    EXPECT_EQ(text.caret.line, c.expectedCaret.line);
    EXPECT_EQ(text.caret.column, c.expectedCaret.column);
    EXPECT_EQ(text.CurrentPage(), c.expectedCurrent);
    EXPECT_EQ(turns.forward, c.forward);
    EXPECT_EQ(turns.back, c.back);
}

INSTANTIATE_TEST_SUITE_P(Table, BookFlow, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(BookFlowSteps, EditsMarkOnlyThePagesTheyChangeAndHomeAndEndAskNoRedrawWhenStill) {
    FakeFont font(9, 6);
    BookText text(font, 4, true);
    FakeTurns turns(text);
    text.StorePage(1, std::vector<std::string>{"abc"});
    text.StorePage(3, std::vector<std::string>{"def"});
    text.caret = {false, 0, 0};
    EXPECT_FALSE(text.OnKey(kHome, turns));
    EXPECT_TRUE(text.OnKey('x', turns));
    EXPECT_TRUE(text.Find(1)->changed);
    EXPECT_FALSE(text.Find(3)->changed);
    EXPECT_EQ(text.Find(2), nullptr) << "no record is made for a page nobody touched";
    text.caret.column = 4;
    EXPECT_FALSE(text.OnKey(kEnd, turns));
    EXPECT_FALSE(text.OnKey(0x7F, turns)) << "a character the font cannot draw";
}

TEST(BookFlowSteps, ABookLoadedByPageHoldsOnlyTheSpreadInViewAndTakesNoKeys) {
    FakeFont font(9, 6);
    BookText text(font, 6, false);
    FakeTurns turns(text);
    EXPECT_FALSE(text.StorePage(0, std::vector<std::string>{"zero"}));
    EXPECT_TRUE(text.StorePage(1, std::vector<std::string>{"one"}));
    EXPECT_FALSE(text.StorePage(2, std::vector<std::string>{"two"}));
    text.ShowSpread(2);
    EXPECT_EQ(text.RightPage()->LineCount(), 0) << "the records wait for the pages to come";
    EXPECT_TRUE(text.StorePage(3, std::vector<std::string>{"three"}));
    EXPECT_FALSE(text.StorePage(4, std::vector<std::string>{"four"}));
    EXPECT_EQ(text.RightPage()->lines[0].text, "three");
    text.caret = {false, 0, 0};
    EXPECT_FALSE(text.OnKey('x', turns));
}

TEST(BookFlowSteps, StoredPagesKeepTwentyLinesOf79Characters) {
    FakeFont font(1, 1);
    BookText text(font, 65535, true);
    std::vector<std::string> lines(25, std::string(100, 'q'));
    EXPECT_TRUE(text.StorePage(65535, lines));
    EXPECT_FALSE(text.StorePage(65536, lines));
    ASSERT_EQ(text.Find(65535)->LineCount(), 20);
    EXPECT_EQ(text.Find(65535)->lines[19].text.size(), 79u);
    EXPECT_EQ(text.Records().size(), 1u) << "a header of 65,535 pages makes no record until one is stored";
}

// A server's book of full pages whose 20 lines of 79 characters are each wider than the page. One
// letter on page 1 cuts that line into lines of the page's width; the lines the pages can no longer
// hold go on to the page that has room. Nothing is lost, no other line is measured, and the work of
// the wrap is the same whatever the number of full pages; a page after the room is not touched.
TEST(BookFlowSteps, OneKeyInABookOfWideServerLinesCostsOnlyThePagesItChanges) {
    const auto serverLine = [](int page, int line) {
        std::string s;
        while (s.size() < 79) s += "page " + std::to_string(page) + " line " + std::to_string(line) + " ";
        return s.substr(0, 79);
    };
    const auto allText = [](const BookText& text) {
        std::string s;
        for (int page = 1; page <= text.PageCount(); ++page)
            if (const BookPage* p = text.Find(page))
                for (const std::string& line : p->Sent()) s += line;
        return s;
    };
    long measuredForOne = -1;
    for (int full : {1, 40}) {
        FakeFont font(9, 6);
        BookText text(font, full + 2, true);
        FakeTurns turns(text);
        for (int page = 1; page <= full; ++page) {
            std::vector<std::string> lines;
            for (int line = 0; line < BookPage::kLines; ++line) lines.push_back(serverLine(page, line));
            text.StorePage(page, lines);
        }
        text.StorePage(full + 2, std::vector<std::string>{"after the room"});
        text.caret = {false, 0, 0};
        std::string expected = allText(text);
        expected.insert(0, "y");
        font.measured = 0;
        ASSERT_TRUE(text.OnKey('y', turns));

        EXPECT_EQ(allText(text), expected) << full << " full pages";
        const std::vector<std::string> first = text.Find(1)->Sent();
        for (int line = 0; line < 4; ++line) {
            std::string shown = first[static_cast<std::size_t>(line)];
            if (shown.ends_with(' ')) shown.pop_back(); // the blank the wrap broke at may overhang
            EXPECT_LE(font.Width(shown), BookText::kLineWidth) << line;
        }
        EXPECT_EQ(first[4], serverLine(1, 1)) << "the next server line is as it came";
        for (int page = 1; page <= full + 1; ++page) EXPECT_TRUE(text.Find(page)->changed) << page;
        EXPECT_EQ(text.Find(full + 1)->LineCount(), 3) << "the page with room took the three lines";
        EXPECT_FALSE(text.Find(full + 2)->changed);
        if (measuredForOne < 0) measuredForOne = font.measured;
        EXPECT_EQ(font.measured, measuredForOne) << full << " full pages";
    }
    EXPECT_LT(measuredForOne, 1000);
}

// Random keys on a narrow font (the 79 characters and 20 lines bind before the pixels), a wide one
// and one without a line height, in an empty book and in one of server lines of 79 characters: no
// page passes 20 lines, no line 79 characters, and the caret stays on a line and column that exist.
TEST(BookFlowSteps, RandomKeysKeepTheBoundsOnAnyFont) {
    const int keys[] = {'a', 'b', ' ', 'w', 'W', ' ', kEnter, kBackspace, kDelete, kLeft, kRight, kUp,
                        kDown, kHome, kEnd, kPageUp, kPageDown, 'z', 'y', ' '};
    for (const auto& [height, width] : {std::pair{1, 1}, std::pair{30, 12}, std::pair{0, 6}}) {
        for (const bool served : {false, true}) {
            FakeFont font(height, width);
            const int pages = served ? 5 : 3;
            BookText text(font, pages, true);
            FakeTurns turns(text);
            const std::string wide = std::string(40, 'q') + " " + std::string(38, 'r');
            for (int page = 1; served && page < pages; ++page)
                text.StorePage(page, std::vector<std::string>(BookPage::kLines, wide));
            std::mt19937 random(height * 100 + width + (served ? 1 : 0));
            std::uniform_int_distribution<std::size_t> pick(0, std::size(keys) - 1);
            for (int n = 0; n < 20000; ++n) {
                // Typing runs long, so that the flow fills the pages.
                const int key = n % 4 == 0 ? keys[pick(random)] : 'a' + static_cast<int>(pick(random) % 3);
                text.OnKey(key, turns);
                for (auto& [page, record] : text.Records()) {
                    ASSERT_LE(record.LineCount(), BookPage::kLines) << "page " << page << " after key " << n;
                    for (const BookLine& line : record.lines) ASSERT_LE(line.text.size(), 79u) << "key " << n;
                }
                ASSERT_GE(text.CaretPage(), 1);
                ASSERT_LE(text.CaretPage(), pages);
                const BookPage* p = text.Find(text.CaretPage());
                const int count = p ? p->LineCount() : 0;
                ASSERT_LE(text.caret.line, count);
                ASSERT_LT(text.caret.line, BookPage::kLines);
                const auto line = static_cast<std::size_t>(text.caret.line);
                const int length = text.caret.line < count ? static_cast<int>(p->lines[line].text.size()) : 0;
                ASSERT_LE(text.caret.column, length);
            }
        }
    }
}


// ---- The book against a model of its own ------------------------------------------------------
//
// Random keys, clicks and closings on books of 1 to 40 pages held whole, empty or filled with server
// pages, on fonts of different sizes. The model keeps its own pages of lines, caret and spread, and
// lays out its text by the window's rules, written here on their own: the wrap point by the font's
// widths; the tail of a line that runs on in front of the next line, of a line of its own (or next
// to a line wider than the page) on a line of its own; a line added past a page's room pushing the
// page's last line on; a join that appends the lower line; an edit refused when text would pass the
// last page, and a blank no letter could follow. After every key the book's lines, their ends and
// the caret are the model's, every page keeps within its room, 20 lines and 79 characters, and the
// model's whole text (letters, blanks and line breaks) changed as the key says and nowhere else.
// Closing sends the changed pages to a server that hands them back when the book opens again: in
// the same session the text stays as it was and the book lays it out as one never closed; in a new
// session the lines are read by their text, in the model as in the book.
namespace model {

using End = BookLine::End;
// Not keys: a click, a close and reopen in the same session, one in a new session.
constexpr int kClick = 0x100000, kReopen = 0x200000, kNewSession = 0x300000;

struct Line {
    std::string text;
    bool ownLine = true; // else it runs on into the next line
    bool operator==(const Line&) const = default;
};
using Page = std::vector<Line>;

// A server line: one that ends with a blank runs on.
Line Served(const std::string& s) {
    Line line{s.substr(0, 79), true};
    line.ownLine = line.text.empty() || line.text.back() != ' ';
    return line;
}

struct Font {
    int height, width, blank;
    int Of(char c) const { return c == ' ' ? blank : width; }
};

class Model {
public:
    Model(Font f, int pageCount) : font(f), count(pageCount), pages(static_cast<std::size_t>(pageCount) + 1) {}

    Font font;
    int count;
    std::vector<Page> pages; // [1 .. count]
    int current = 0;
    int cPage = 1, cLine = 0, cColumn = 0;
    bool refused = false; // the last key's edit was refused
    bool lost = false;    // the edit would put text past the last page

    bool Fits(int line) const {
        return line == 0 || (line > 0 && line < 20 && (line + 1) * font.height <= BookText::kPageHeight);
    }
    int Lines(int page) const { return static_cast<int>(pages[static_cast<std::size_t>(page)].size()); }
    Line& At(int page, int line) { return pages[static_cast<std::size_t>(page)][static_cast<std::size_t>(line)]; }
    const Line& At(int page, int line) const {
        return pages[static_cast<std::size_t>(page)][static_cast<std::size_t>(line)];
    }
    int Length(int page, int line) const { return line < Lines(page) ? static_cast<int>(At(page, line).text.size()) : 0; }

    // The cut of a line: after the last character before the last blank that fits 156 pixels (or
    // 79 characters), and after the blank there; its length when it fits.
    int Cut(const std::string& s) const {
        const auto wrapAt = [&](int limit, bool byWidth) {
            int sum = 0, candidate = -1;
            for (int j = 0; j < static_cast<int>(s.size()); ++j) {
                if (s[static_cast<std::size_t>(j)] == ' ' && j > 1) candidate = j - 1;
                sum += byWidth ? font.Of(s[static_cast<std::size_t>(j)]) : 1;
                if (sum > limit) return j == 0 && byWidth ? -1 : candidate >= 0 ? candidate : j - 1;
            }
            return -1;
        };
        int wrap = wrapAt(BookText::kLineWidth, true);
        if (s.size() > 79) {
            const int limit = wrapAt(79, false);
            wrap = wrap < 0 ? limit : std::min(wrap, limit);
        }
        if (wrap < 0) return static_cast<int>(s.size());
        int cut = wrap + 1;
        if (cut < static_cast<int>(s.size()) && s[static_cast<std::size_t>(cut)] == ' ') ++cut;
        return std::min(cut, 79);
    }
    bool FitsWidth(const std::string& s) const { return Cut(s) >= static_cast<int>(s.size()); }

    // The text: each line, then a line break after a line of its own.
    std::string Text(int* caretAt = nullptr) const {
        std::string t;
        for (int page = 1; page <= count; ++page) {
            const Page& p = pages[static_cast<std::size_t>(page)];
            for (int line = 0; line < static_cast<int>(p.size()); ++line) {
                if (caretAt && page == cPage && line == cLine) *caretAt = static_cast<int>(t.size()) + cColumn;
                t += p[static_cast<std::size_t>(line)].text;
                if (p[static_cast<std::size_t>(line)].ownLine) t += '\n';
            }
            if (caretAt && page == cPage && cLine >= static_cast<int>(p.size())) *caretAt = static_cast<int>(t.size());
        }
        return t;
    }

    // The room rule: a page of n lines holds them when line n - 1 fits.
    bool Holds(int page) const { return Lines(page) == 0 || Fits(Lines(page) - 1); }

    void Erase(int page, int at) {
        auto& p = pages[static_cast<std::size_t>(page)];
        p.erase(p.begin() + at);
        if (cPage == page && cLine > at) --cLine;
    }
    // A line added past a page's room sends the page's last line to the front of the next page,
    // which may pass its room in turn. Past the last page the line would be lost. Returns where
    // the added line is.
    std::pair<int, int> Add(const int page, const int at, Line line) {
        auto& p = pages[static_cast<std::size_t>(page)];
        p.insert(p.begin() + at, std::move(line));
        if (cPage == page && cLine >= at) ++cLine;
        for (int full = page; !Holds(full); ++full) {
            if (full == count) {
                lost = true;
                break;
            }
            auto& from = pages[static_cast<std::size_t>(full)];
            auto& next = pages[static_cast<std::size_t>(full) + 1];
            next.insert(next.begin(), from.back());
            from.pop_back();
            if (cPage == full + 1) {
                ++cLine;
            } else if (cPage == full && cLine == Lines(full)) {
                cPage = full + 1;
                cLine = 0;
            }
        }
        return at < Lines(page) ? std::pair{page, at} : std::pair{page + 1, 0};
    }
    // The wrap rule: a line wider than the page (or past 79 characters) is cut, and its tail goes on
    // to the line after it: the next line of the page, or line 0 of the next page when the line is
    // the last of a page without room for one more. The tail of a line that ran on joins the front
    // of that line when both fit the width; a tail of a line of its own, or one next to a line wider
    // than the page, is a line of its own there. The caret past the cut goes with the tail. Returns
    // where the tail begins, page 0 when the line fits or the tail has no page to go to.
    std::pair<int, int> Wrap(int page, int line) {
        if (line >= Lines(page)) return {0, 0};
        const int cut = Cut(At(page, line).text);
        if (cut >= Length(page, line)) return {0, 0};
        int toPage = page, toLine = line + 1;
        if (toLine == Lines(page) && !Fits(toLine)) {
            if (page == count) {
                lost = true;
                return {0, 0};
            }
            toPage = page + 1;
            toLine = 0;
        }
        const bool follows = cPage == page && cLine == line && cColumn >= cut;
        const int column = cColumn - cut;
        Line tail{At(page, line).text.substr(static_cast<std::size_t>(cut)), At(page, line).ownLine};
        At(page, line).text.resize(static_cast<std::size_t>(cut));
        At(page, line).ownLine = false;
        std::pair<int, int> at{toPage, toLine};
        if (!tail.ownLine && toLine < Lines(toPage) && FitsWidth(tail.text) && FitsWidth(At(toPage, toLine).text)) {
            At(toPage, toLine).text.insert(0, tail.text);
            if (cPage == toPage && cLine == toLine) cColumn += static_cast<int>(tail.text.size());
        } else {
            at = Add(toPage, toLine, std::move(tail));
        }
        if (follows) {
            cPage = at.first;
            cLine = at.second;
            cColumn = column;
        }
        return at;
    }
    void WrapOn(int page, int line) {
        for (std::pair<int, int> at{page, line}; at.first != 0; at = Wrap(at.first, at.second)) {
        }
    }
    // A line removed; a full page takes up the next page's first line, whose place goes in turn.
    void Remove(int page, int line) {
        for (;;) {
            const bool full = !Fits(Lines(page));
            Erase(page, line);
            if (!full || page == count || Lines(page + 1) == 0) return;
            pages[static_cast<std::size_t>(page)].push_back(At(page + 1, 0));
            if (cPage == page + 1 && cLine == 0) {
                cPage = page;
                cLine = Lines(page) - 1;
            }
            ++page;
            line = 0;
        }
    }

    void Letter(char c) {
        if (cLine >= Lines(cPage)) pages[static_cast<std::size_t>(cPage)].push_back({});
        Line& line = At(cPage, cLine);
        if (!line.ownLine && !line.text.empty() && line.text.back() == ' ' &&
            cColumn == static_cast<int>(line.text.size()))
            line.ownLine = true;
        line.text.insert(static_cast<std::size_t>(cColumn), 1, c);
        ++cColumn;
        WrapOn(cPage, cLine);
    }
    // Enter splits the caret's line: the text after the caret goes on a line of its own below, and
    // the caret with it; on the line after the last it adds an empty line of its own. When the
    // caret's new line is past the page's room it goes to line 0 of the next page, or stays on the
    // last page's last line.
    void Enter() {
        const int page = cPage, line = cLine;
        const auto column = static_cast<std::size_t>(cColumn);
        cColumn = 0;
        if (line >= Lines(page)) {
            Add(page, line, {});
        } else {
            Line rest{At(page, line).text.substr(column), At(page, line).ownLine};
            At(page, line).text.resize(column);
            At(page, line).ownLine = true;
            std::tie(cPage, cLine) = Add(page, line + 1, std::move(rest));
        }
        if (cPage == page && !Fits(cLine) && cLine >= Lines(page)) {
            if (page < count) {
                cPage = page + 1;
                cLine = 0;
            } else {
                cLine = line;
            }
        }
    }
    void Join(int upperPage, int lowerPage, int lowerLine) {
        const bool lower = lowerLine < Lines(lowerPage);
        if (upperPage != lowerPage && Lines(upperPage) == 0) {
            cPage = upperPage;
            cLine = cColumn = 0;
            if (lower) {
                pages[static_cast<std::size_t>(upperPage)].push_back(At(lowerPage, 0));
                Remove(lowerPage, 0);
            }
            return;
        }
        const int upperLine = upperPage == lowerPage ? lowerLine - 1 : Lines(upperPage) - 1;
        const int former = Length(upperPage, upperLine);
        cPage = upperPage;
        cLine = upperLine;
        cColumn = former;
        if (!lower) return;
        const Line below = At(lowerPage, lowerLine);
        Line& upper = At(upperPage, upperLine);
        upper.text += below.text;
        upper.ownLine = below.ownLine;
        const int cut = Cut(upper.text);
        if (cut >= static_cast<int>(upper.text.size())) {
            Remove(lowerPage, lowerLine);
            return;
        }
        At(lowerPage, lowerLine) = {upper.text.substr(static_cast<std::size_t>(cut)), upper.ownLine};
        upper.text.resize(static_cast<std::size_t>(cut));
        upper.ownLine = false;
        if (former > cut) {
            cPage = lowerPage;
            cLine = lowerLine;
            cColumn = former - cut;
        }
        WrapOn(lowerPage, lowerLine);
    }
    void DropEmptyRunOn(int page) {
        Page& p = pages[static_cast<std::size_t>(page)];
        if (p.size() == 1 && p[0].text.empty() && !p[0].ownLine) {
            p.clear();
            if (cPage == page) cLine = 0;
        }
    }
    // False when there was nothing to delete.
    bool Backspace() {
        const int page = cPage;
        if (cColumn > 0) {
            Line& line = At(page, cLine);
            const bool endedWithBlank = !line.text.empty() && line.text.back() == ' ';
            line.text.erase(static_cast<std::size_t>(cColumn) - 1, 1);
            if (!line.ownLine && endedWithBlank && (line.text.empty() || line.text.back() != ' ')) line.ownLine = true;
            --cColumn;
        } else if (cLine > 0) {
            Join(page, page, cLine);
        } else if (page > 1) {
            Join(page - 1, page, 0);
            DropEmptyRunOn(page - 1);
        } else {
            return false;
        }
        DropEmptyRunOn(page);
        return true;
    }
    bool Right() {
        if (cColumn < Length(cPage, cLine)) {
            ++cColumn;
            return true;
        }
        if (cLine < Lines(cPage) && Fits(cLine + 1)) {
            ++cLine;
            cColumn = 0;
            return true;
        }
        return false;
    }
    // Runs an edit; one that would push text past the last page leaves the model as it was.
    template <class F>
    bool Try(F edit) {
        // An edit changes no page before the one above the caret's.
        const auto first = static_cast<std::ptrdiff_t>(std::max(cPage - 1, 1));
        const std::vector<Page> saved(pages.begin() + first, pages.end());
        const int page = cPage, line = cLine, column = cColumn;
        lost = false;
        if (edit() && !lost) return true;
        std::copy(saved.begin(), saved.end(), pages.begin() + first);
        cPage = page;
        cLine = line;
        cColumn = column;
        refused = true;
        return false;
    }

    void Show() {
        while (cPage > current + 1 && current + 1 < count) current += 2;
        while (cPage < current && current > 0) current -= 2;
        bool left = cPage == current;
        if (current == 0) left = false;
        else if (current + 1 > count) left = true;
        cPage = left ? current : current + 1;
        cLine = std::clamp(cLine, 0, Lines(cPage));
        while (cLine > 0 && !Fits(cLine)) --cLine;
        cColumn = std::clamp(cColumn, 0, Length(cPage, cLine));
    }

    // One key; the text it is expected to leave, worked out on the text before it.
    void Key(int key) {
        using namespace bookkeys;
        refused = false;
        const int page = cPage, count0 = Lines(page);
        const bool left = cPage == current;
        switch (key) {
        case kEnter: Try([&] { Enter(); return true; }); break;
        case kBackspace: Try([&] { return Backspace(); }); break;
        case kDelete: {
            const int line = cLine, column = cColumn;
            if (Right() && !Try([&] { return Backspace(); })) {
                cLine = line;
                cColumn = column;
            }
            break;
        }
        case kHome: cColumn = 0; break;
        case kEnd: cColumn = Length(page, cLine); break;
        case kLeft:
            if (cColumn > 0) {
                --cColumn;
            } else if (cLine > 0) {
                --cLine;
                cColumn = Length(page, cLine);
            }
            break;
        case kRight: Right(); break;
        case kUp:
            if (cLine > 0) {
                --cLine;
            } else if (!left && current > 0) {
                cPage = current;
                cLine = Fits(Lines(current)) ? Lines(current) : std::max(Lines(current) - 1, 0);
            }
            cColumn = std::min(cColumn, Length(cPage, cLine));
            break;
        case kDown:
            if (cLine < count0 && Fits(cLine + 1)) {
                ++cLine;
            } else if (left && current < count) {
                cPage = current + 1;
                cLine = 0;
            } else {
                break;
            }
            cColumn = std::min(cColumn, Length(cPage, cLine));
            break;
        case kPageUp:
            if (cLine > 0) cLine = 0;
            else if (current > 0) cPage = left ? current - 1 : current;
            cColumn = std::min(cColumn, Length(cPage, cLine));
            break;
        case kPageDown: {
            const int last = std::max(count0 - 1, 0);
            if (cLine < last) cLine = last;
            else if (left && current < count) cPage = current + 1;
            else if (!left && current + 1 < count) cPage = current + 2;
            cLine = std::min(cLine, std::max(Lines(cPage) - 1, 0));
            cColumn = std::min(cColumn, Length(cPage, cLine));
            break;
        }
        default: {
            const char c = static_cast<char>(key);
            if (c == ' ' && cColumn == Length(page, cLine)) {
                Model trial = *this;
                if (!trial.Try([&] {
                        trial.Letter(' ');
                        trial.Letter('a');
                        return true;
                    })) {
                    refused = true;
                    break;
                }
            }
            Try([&] { Letter(c); return true; });
            break;
        }
        }
        Show();
    }
    void Click(bool leftPage, int x, int y) {
        cPage = leftPage ? current : current + 1;
        const int lines = Lines(cPage);
        cLine = std::clamp(y / font.height, 0, lines);
        if (lines == 1 && At(cPage, 0).text.empty()) cLine = 0;
        if (cLine > 0 && !Fits(cLine)) --cLine;
        cColumn = 0;
        if (cLine < lines)
            for (int sum = 0; cColumn < Length(cPage, cLine); ++cColumn) {
                sum += font.Of(At(cPage, cLine).text[static_cast<std::size_t>(cColumn)]);
                if (sum >= x) break;
            }
        Show();
    }
};

bool Edits(int key) { return key < kClick && (key <= 0xE000 || key == bookkeys::kDelete); }

// The model's text after a key that edits, from its text and caret before it and the key alone.
std::string EditedText(const Model& m, const std::string& before, int at, int key) {
    using namespace bookkeys;
    std::string t = before;
    const auto k = static_cast<std::size_t>(at);
    const int page = m.cPage, line = m.cLine, lines = m.Lines(page);
    const bool onLine = line < lines;
    const Line* l = onLine ? &m.At(page, line) : nullptr;
    const bool atEnd = onLine && m.cColumn == static_cast<int>(l->text.size());
    const bool endsWithBlank = onLine && !l->text.empty() && l->text.back() == ' ';
    // The line above the caret's start, whose end a join takes away.
    const auto breakAbove = [&]() -> bool {
        if (!onLine) return false;
        if (line > 0) return m.At(page, line - 1).ownLine;
        if (page > 1 && m.Lines(page - 1) > 0) return m.pages[static_cast<std::size_t>(page) - 1].back().ownLine;
        return false;
    };
    switch (key) {
    case kEnter: t.insert(k, "\n"); break;
    case kBackspace:
        if (m.cColumn > 0) {
            const bool lastBlank = !l->ownLine && atEnd && endsWithBlank &&
                                   (l->text.size() < 2 || l->text[l->text.size() - 2] != ' ');
            t.erase(k - 1, 1);
            if (lastBlank) t.insert(k - 1, "\n");
        } else if (breakAbove()) {
            t.erase(k - 1, 1);
        }
        break;
    case kDelete:
        if (onLine && !atEnd) {
            const bool lastBlank = !l->ownLine && m.cColumn + 1 == static_cast<int>(l->text.size()) && endsWithBlank &&
                                   (l->text.size() < 2 || l->text[l->text.size() - 2] != ' ');
            t.erase(k, 1);
            if (lastBlank) t.insert(k, "\n");
        } else if (onLine && l->ownLine && line + 1 < lines && m.Fits(line + 1)) {
            t.erase(k, 1);
        }
        break;
    default: {
        const char c = static_cast<char>(key);
        const bool ownLine = !onLine || (!l->ownLine && atEnd && endsWithBlank);
        t.insert(k, ownLine ? std::string{c, '\n'} : std::string(1, c));
        break;
    }
    }
    return t;
}

std::string KeyName(int key) {
    using namespace bookkeys;
    switch (key) {
    case kEnter: return "<Enter>";
    case kBackspace: return "<Bs>";
    case kDelete: return "<Del>";
    case kHome: return "<Home>";
    case kEnd: return "<End>";
    case kLeft: return "<Left>";
    case kRight: return "<Right>";
    case kUp: return "<Up>";
    case kDown: return "<Down>";
    case kPageUp: return "<PgUp>";
    case kPageDown: return "<PgDn>";
    case kReopen: return "<reopen>";
    case kNewSession: return "<new session>";
    default: break;
    }
    if (key >= kClick)
        return "<click " + std::string(key & 0x10000 ? "left " : "right ") + std::to_string((key >> 8) & 0xFF) + "," +
               std::to_string(key & 0xFF) + ">";
    return std::string(1, static_cast<char>(key));
}

struct Book {
    unsigned seed;
    int pages, height, width, blank;
    bool served;
};

std::ostream& operator<<(std::ostream& os, const Book& s) {
    return os << "seed " << s.seed << ", " << s.pages << " pages, font " << s.height << " high, letters " << s.width
              << " wide, blank " << s.blank << ", " << (s.served ? "server pages" : "empty");
}

// Words of a few letters, now and then one wider than the page, a doubled blank, a blank at
// either end or an empty line.
std::string ServerLine(std::mt19937& random) {
    std::uniform_int_distribution<int> roll(0, 99);
    if (roll(random) < 5) return {};
    std::string line;
    const auto limit = static_cast<std::size_t>(std::uniform_int_distribution<int>(1, 79)(random));
    if (roll(random) < 10) line += ' ';
    while (line.size() < limit) {
        const int size = roll(random) < 8 ? std::uniform_int_distribution<int>(20, 79)(random)
                                          : std::uniform_int_distribution<int>(1, 7)(random);
        for (int i = 0; i < size; ++i) line += static_cast<char>('k' + roll(random) % 8);
        line += roll(random) < 10 ? "  " : " ";
    }
    line.resize(limit);
    return line;
}

using Server = std::map<int, std::vector<std::string>>;

Server ServerPages(const Book& s) {
    Server server;
    if (!s.served) return server;
    std::mt19937 random(s.seed * 7 + 1);
    const int room = std::clamp(BookText::kPageHeight / std::max(s.height, 1), 1, 20);
    const int filled = s.pages <= 3 ? s.pages : std::uniform_int_distribution<int>(1, 4)(random);
    for (int n = 0; n < filled; ++n) {
        const int page = s.pages <= 3 ? n + 1 : std::uniform_int_distribution<int>(1, s.pages)(random);
        std::vector<std::string> lines(static_cast<std::size_t>(std::uniform_int_distribution<int>(0, room)(random)));
        for (std::string& line : lines) line = ServerLine(random);
        server[page] = lines;
    }
    return server;
}

std::vector<int> Keys(const Book& s) {
    using namespace bookkeys;
    std::mt19937 random(s.seed);
    std::uniform_int_distribution<int> roll(0, 99);
    const int navigation[] = {kHome, kEnd, kLeft, kRight, kUp, kDown, kPageUp, kPageDown};
    std::vector<int> keys(static_cast<std::size_t>(std::uniform_int_distribution<int>(20, 120)(random)));
    for (int& key : keys) {
        const int r = roll(random);
        if (r < 45)
            key = "aabcdeXY"[roll(random) % 8];
        else if (r < 60)
            key = ' ';
        else if (r < 66)
            key = kEnter;
        else if (r < 75)
            key = kBackspace;
        else if (r < 79)
            key = kDelete;
        else if (r < 93)
            key = navigation[roll(random) % 8];
        else if (r < 97)
            key = kClick | (roll(random) % 2) << 16 | (roll(random) * 160 / 100) << 8 | roll(random) * 180 / 100;
        else
            key = r < 99 ? kReopen : kNewSession;
    }
    return keys;
}

std::string Shown(const std::string& s) {
    std::string out;
    for (char ch : s) out += ch == '\n' ? std::string("\\n") : std::string(1, ch);
    return '"' + out + '"';
}

// The lines of each page that has some, a line of its own marked with a bar.
std::string Layout(const std::vector<Page>& pages) {
    std::string out;
    for (std::size_t page = 1; page < pages.size(); ++page)
        if (!pages[page].empty()) {
            out += "  page " + std::to_string(page) + ":";
            for (const Line& line : pages[page]) out += " " + Shown(line.text) + (line.ownLine ? "|" : "");
            out += "\n";
        }
    return out;
}

std::vector<Page> PagesOf(const BookText& book) {
    std::vector<Page> pages(static_cast<std::size_t>(book.PageCount()) + 1);
    for (int page = 1; page <= book.PageCount(); ++page)
        if (const BookPage* p = book.Find(page))
            for (const BookLine& line : p->lines) pages[static_cast<std::size_t>(page)].push_back({line.text, line.end == End::Break});
    return pages;
}

// Every page within its room, 20 lines and 79 characters.
std::string Bounds(const BookText& book) {
    for (int page = 1; page <= book.PageCount(); ++page) {
        const BookPage* p = book.Find(page);
        if (!p) continue;
        if (p->LineCount() > BookPage::kLines || book.Overflows(p->LineCount()))
            return "page " + std::to_string(page) + " holds " + std::to_string(p->LineCount()) + " lines";
        for (const BookLine& line : p->lines)
            if (line.text.size() > 79u) return "page " + std::to_string(page) + " has a line past 79";
    }
    return {};
}

// A book and its model side by side, with the server that keeps what the book sends and the line
// ends the session keeps; beside them the same book played without its closings, which the book
// matches while every reopening stayed in the session.
struct Run {
    explicit Run(const Book& s)
        : setup(s), font(s.height, s.width, s.blank), server(ServerPages(s)), book(Make()), unclosed(Make()),
          m({s.height, s.width, s.blank}, s.pages) {
        Open(*book.text);
        Open(*unclosed.text);
        for (const auto& [page, lines] : server) {
            Page& p = m.pages[static_cast<std::size_t>(page)];
            for (const std::string& line : lines) p.push_back(Served(line));
        }
    }
    struct Played {
        std::unique_ptr<BookText> text;
        std::unique_ptr<FakeTurns> turns;
    };
    Played Make() {
        Played p{std::make_unique<BookText>(font, setup.pages, true), nullptr};
        p.turns = std::make_unique<FakeTurns>(*p.text);
        return p;
    }
    void Open(BookText& text) {
        for (const auto& [page, lines] : server) {
            text.StorePage(page, lines, ends.Known(0, page));
            ends.Keep(0, page, text.Find(page)->lines);
        }
    }
    // The book closes and sends its changed pages; it opens again at the same place. In a new
    // session the model reads the lines by their text, as the book does.
    void Reopen(bool newSession) {
        for (auto& [page, record] : book.text->Records())
            if (record.changed) {
                server[page] = record.Sent();
                ends.Keep(0, page, record.lines);
            }
        if (newSession) {
            ends.Forget();
            sameSession = false;
            for (Page& page : m.pages)
                for (Line& line : page) line = Served(line.text);
        }
        const BookText::Caret caret = book.text->caret;
        const int current = book.text->CurrentPage();
        book = Make();
        Open(*book.text);
        book.text->ShowSpread(current);
        book.text->caret = caret;
        book.text->ClampCaret();
        m.Show();
    }
    static void Press(Played& p, int key) {
        if (key >= kClick) {
            const bool left = key & 0x10000;
            if (left ? p.text->CurrentPage() >= 1 : p.text->CurrentPage() + 1 <= p.text->PageCount())
                p.text->PlaceCaret(left, (key >> 8) & 0xFF, key & 0xFF);
        } else {
            p.text->OnKey(key, *p.turns);
        }
    }
    void Play(int key) {
        if (key == kReopen || key == kNewSession) {
            Reopen(key == kNewSession);
            return;
        }
        Press(book, key);
        Press(unclosed, key);
        if (key < kClick) {
            m.Key(key);
        } else {
            const bool left = key & 0x10000;
            if (left ? m.current >= 1 : m.current + 1 <= m.count) m.Click(left, (key >> 8) & 0xFF, key & 0xFF);
        }
    }
    std::string Caret() const {
        return "the caret on page " + std::to_string(book.text->CaretPage()) + " at " +
               std::to_string(book.text->caret.line) + ":" + std::to_string(book.text->caret.column);
    }

    Book setup;
    FakeFont font;
    Server server;
    BookLineEnds ends;
    Played book, unclosed;
    bool sameSession = true;
    Model m;
};

bool SameLines(const BookText& book, const Model& m) {
    for (int page = 1; page <= m.count; ++page) {
        const BookPage* p = book.Find(page);
        const Page& expected = m.pages[static_cast<std::size_t>(page)];
        if ((p ? p->lines.size() : 0u) != expected.size()) return false;
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (p->lines[i].text != expected[i].text || (p->lines[i].end == End::Break) != expected[i].ownLine)
                return false;
    }
    return true;
}

// The book and the model after the first `count` keys.
std::string After(const Book& s, const std::vector<int>& keys, std::size_t count) {
    Run run(s);
    for (std::size_t n = 0; n < count; ++n) run.Play(keys[n]);
    return run.Caret() + " of\n" + Layout(PagesOf(*run.book.text)) + "the model's " + std::to_string(run.m.cPage) + " at " +
           std::to_string(run.m.cLine) + ":" + std::to_string(run.m.cColumn) + " of\n" + Layout(run.m.pages);
}

// The same lines with the same ends on every page, and the caret at the same place.
bool SameBook(const BookText& a, const BookText& b) {
    for (int page = 1; page <= a.PageCount(); ++page) {
        const BookPage *p = a.Find(page), *q = b.Find(page);
        if ((p ? p->LineCount() : 0) != (q ? q->LineCount() : 0) || (p && q && p->lines != q->lines)) return false;
    }
    return a.CurrentPage() == b.CurrentPage() && a.CaretPage() == b.CaretPage() && a.caret.line == b.caret.line &&
           a.caret.column == b.caret.column;
}

// Runs the keys; the first fault found, or nothing.
std::string Replay(const Book& s, const std::vector<int>& keys) {
    Run run(s);
    for (std::size_t n = 0; n < keys.size(); ++n) {
        const int key = keys[n];
        int at = 0;
        const std::string textBefore = run.m.Text(&at);
        // The text a key leaves, from the text before it and the key alone; a reopening keeps it
        // within the session and reads the lines sent by their text in a new one.
        std::string expected = textBefore;
        if (Edits(key)) expected = EditedText(run.m, textBefore, at, key);
        if (key == kNewSession) {
            Model read = run.m;
            for (Page& page : read.pages)
                for (Line& line : page) line = Served(line.text);
            expected = read.Text();
        }
        run.Play(key);
        const auto fault = [&](const std::string& what) {
            return "key " + std::to_string(n + 1) + " " + KeyName(key) + " with " + After(s, keys, n) + "gives: " + what +
                   "\n" + After(s, keys, n + 1);
        };
        const BookText& book = *run.book.text;
        if (std::string bounds = Bounds(book); !bounds.empty()) return fault(bounds);
        if (!SameLines(book, run.m)) return fault("lines other than the model's");
        if (book.CurrentPage() != run.m.current || book.CaretPage() != run.m.cPage || book.caret.line != run.m.cLine ||
            book.caret.column != run.m.cColumn)
            return fault("the caret or the spread elsewhere than the model's");
        if (const std::string t = run.m.Text(); t != (run.m.refused && Edits(key) ? textBefore : expected))
            return fault("the text " + Shown(t) + " where the key gives " +
                         Shown(run.m.refused && Edits(key) ? textBefore : expected));
        if (run.sameSession && !SameBook(book, *run.unclosed.text))
            return fault("pages other than those of the book never closed:\n" + Layout(PagesOf(*run.unclosed.text)));
    }
    return {};
}

} // namespace model

TEST(BookModel, EveryKeyEditsTheTextWhereTheCaretIsAndNowhereElse) {
    using namespace model;
    struct FontSize {
        int height, width, blank;
    };
    const FontSize fonts[] = {{9, 6, 4}, {30, 12, 12}, {8, 4, 6}, {1, 1, 1}, {9, 6, 6}};
    for (unsigned seed = 1; seed <= 2000; ++seed) {
        std::mt19937 random(seed * 31);
        const FontSize f = fonts[seed % std::size(fonts)];
        const int pages = seed % 2 ? std::uniform_int_distribution<int>(1, 3)(random)
                                   : std::uniform_int_distribution<int>(1, 40)(random);
        const Book setup{seed, pages, f.height, f.width, f.blank, seed % 3 != 0};
        std::vector<int> keys = Keys(setup);
        std::string fault = Replay(setup, keys);
        if (fault.empty()) continue;
        // The shortest sequence that still fails, keys left out a run at a time.
        for (std::size_t chunk = keys.size() / 2; chunk >= 1; chunk /= 2) {
            for (std::size_t i = 0; i + chunk <= keys.size();) {
                std::vector<int> fewer = keys;
                fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i),
                            fewer.begin() + static_cast<std::ptrdiff_t>(i + chunk));
                if (std::string f2 = Replay(setup, fewer); !f2.empty()) {
                    keys = std::move(fewer);
                    fault = std::move(f2);
                } else {
                    ++i;
                }
            }
        }
        std::string typed;
        for (int key : keys) typed += KeyName(key);
        FAIL() << setup << "\nkeys: " << typed << "\n" << fault;
    }
}

} // namespace
