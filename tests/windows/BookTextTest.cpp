// The book's text flow over a fake font of fixed line height and character width: typing, Enter,
// Backspace and Delete across lines and pages, the caret keys at the edges, and the bounds of 20
// lines of 79 characters whatever the font.
#include "windows/BookText.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace bookkeys;

// Every character `width` pixels wide; the wrap point as the font manager finds it.
class FakeFont : public BookMetrics {
public:
    FakeFont(int height, int width) : height_(height), width_(width) {}
    int LineHeight() const override { return height_; }
    int WrapPoint(std::string_view text, int width) const override {
        measured += static_cast<long>(text.size());
        int sum = 0, candidate = -1;
        for (int j = 0; j < static_cast<int>(text.size()); ++j) {
            if (text[static_cast<std::size_t>(j)] == ' ' && j > 1) candidate = j - 1;
            sum += width_;
            if (sum > width) return j == 0 ? -1 : candidate >= 0 ? candidate : j - 1;
        }
        return -1;
    }
    int CharsThatFit(std::string_view text, int width) const override {
        int n = 0;
        for (int sum = 0; n < static_cast<int>(text.size()); ++n) {
            sum += width_;
            if (sum >= width) break;
        }
        return n;
    }
    int Width(std::string_view text) const override { return static_cast<int>(text.size()) * width_; }
    bool CanType(int c) const override { return c >= 32 && c < 127; }

    // The characters the wrap has looked at: the flow's work.
    mutable long measured = 0;

private:
    int height_, width_;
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
    {"TheMovedWordKeepsABlankBeforeTheNextLinesWord", 2, 0, {{1, {kFull, "next"}}}, {false, 0, 26}, typed("yz"),
     {{1, {"abcdefghij klmnopqrst ", "uvwxyz next"}}}, {false, 1, 6}, 0},
    {"TheMovedWordAddsNoBlankWhereTheNextLineHasOne", 2, 0, {{1, {kFull, " next"}}}, {false, 0, 26}, typed("y"),
     {{1, {"abcdefghij klmnopqrst ", "uvwxy next"}}}, {false, 1, 5}, 0},
    {"AWrapRunsOnThroughTheNextLinesKeepingEveryWord", 2, 0, {{1, {kFull, "abcdefghij klmnopqrst"}}}, {false, 0, 26},
     typed("y"), {{1, {"abcdefghij klmnopqrst ", "uvwxy abcdefghij ", "klmnopqrst"}}}, {false, 1, 5}, 0},
    {"AWordMovedOverTheTurnKeepsABlankBeforeTheNextPagesWord", 3, 0, {{1, fullPage(kFull)}, {2, {"next"}}},
     {false, 18, 26}, typed("y"), {{1, fullPage("abcdefghij klmnopqrst ")}, {2, {"uvwxy next"}}}, {true, 0, 5}, 2, 1},
    {"OnAFullRightPageTheWordAndTheCaretGoOverTheTurn", 3, 0, {{1, fullPage(kFull)}}, {false, 18, 26}, typed("y"),
     {{1, fullPage("abcdefghij klmnopqrst ")}, {2, {"uvwxy"}}}, {true, 0, 5}, 2, 1},
    {"OnAFullLeftPageTheWordGoesToTheRightPage", 3, 2, {{2, fullPage(kFull)}}, {true, 18, 26}, typed("y"),
     {{2, fullPage("abcdefghij klmnopqrst ")}, {3, {"uvwxy"}}}, {false, 0, 5}, 2},
    {"OnAFullLastPageALetterThatDoesNotFitIsRefused", 1, 0, {{1, fullPage(kFull)}}, {false, 18, 26}, typed("y"),
     {{1, fullPage(kFull)}}, {false, 18, 26}, 0},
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
    {"BackspaceJoinsWithinAPageWithABlankBetweenTheWords", 1, 0, {{1, {"abc", "def"}}}, {false, 1, 0}, {kBackspace},
     {{1, {"abc def"}}}, {false, 0, 3}, 0},
    {"BackspaceAddsNoBlankWhereOneIsThere", 1, 0, {{1, {"abc ", "def", "ghi", " jkl"}}}, {false, 1, 0},
     {kBackspace, kDown, kHome, kBackspace, kDown, kHome, kBackspace}, {{1, {"abc def ghi jkl"}}}, {false, 0, 11}, 0},
    {"BackspaceKeepsTheBlankWhereTheWordsMeetWhenTheJoinWraps", 1, 0, {{1, {"abcdefghij klmnopqrst", "uvwx yz"}}},
     {false, 1, 0}, {kBackspace}, {{1, {"abcdefghij klmnopqrst uvwx ", "yz"}}}, {false, 0, 21}, 0},
    {"BackspaceJoinsTheRightPageToTheLeftOne", 3, 2, {{2, {"abc"}}, {3, {"def"}}}, {false, 0, 0}, {kBackspace},
     {{2, {"abc def"}}, {3, {}}}, {true, 0, 3}, 2},
    {"BackspaceOnTheLeftPageTurnsBack", 3, 2, {{1, {"x"}}, {2, {"yz"}}}, {true, 0, 0}, {kBackspace},
     {{1, {"x yz"}}, {2, {}}}, {false, 0, 1}, 0, 0, 1},
    {"BackspaceAtTheStartOfPageOneDoesNothing", 1, 0, {{1, {"abc"}}}, {false, 0, 0}, {kBackspace}, {{1, {"abc"}}},
     {false, 0, 0}, 0},
    {"BackspaceOnAFullPagePullsUpTheNextPagesFirstLine", 2, 0, {{1, numbered(19)}, {2, {"next"}}}, {false, 5, 0},
     {kBackspace},
     {{1, [] {
           auto l = numbered(19);
           l[4] = "line 4 line 5";
           l.erase(l.begin() + 5);
           l.push_back("next");
           return l;
       }()},
      {2, {}}},
     {false, 4, 6}, 0},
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
           l.insert(l.begin(), {std::string(26, 'a'), std::string(26, 'a'), std::string(26, 'a'), "ay x"});
           return l;
       }()},
      {2, {"x", "x", "two"}},
      {3, {"three"}}},
     {false, 3, 2}, 0},
    {"BackspaceDeletesTheCharacterBeforeTheCaret", 1, 0, {{1, {"abc"}}}, {false, 0, 2}, {kBackspace}, {{1, {"ac"}}},
     {false, 0, 1}, 0},
    {"DeleteJoinsTheNextLine", 1, 0, {{1, {"abc", "def"}}}, {false, 0, 3}, {kDelete}, {{1, {"abc def"}}},
     {false, 0, 3}, 0},
    {"DeleteAtTheEndOfTheTextChangesNothing", 1, 0, {{1, {"abc"}}}, {false, 0, 3}, {kDelete}, {{1, {"abc"}}},
     {false, 0, 3}, 0},
    {"LeftAtTheLineStartGoesToTheEndOfTheLineAbove", 1, 0, {{1, {"abc", "de"}}}, {false, 1, 0}, {kLeft},
     {{1, {"abc", "de"}}}, {false, 0, 3}, 0},
    {"RightAtTheLineEndGoesToTheNextLineThenStops", 1, 0, {{1, {"abc"}}}, {false, 0, 3}, {kRight, kRight, kRight},
     {{1, {"abc"}}}, {false, 1, 0}, 0},
    {"UpClampsTheColumn", 1, 0, {{1, {"ab", "abcdef"}}}, {false, 1, 5}, {kUp}, {}, {false, 0, 2}, 0},
    {"UpFromTheRightPageGoesToTheLeftPagesEnd", 3, 2, {{2, {"a", "b"}}, {3, {"c"}}}, {false, 0, 1}, {kUp}, {},
     {true, 2, 0}, 2},
    {"UpOnTheLeftPagesFirstLineStays", 3, 2, {{2, {"a"}}}, {true, 0, 1}, {kUp}, {}, {true, 0, 1}, 2},
    {"DownFromTheLeftPagesEndGoesRight", 3, 2, {{2, {"a"}}, {3, {"bc"}}}, {true, 1, 0}, {kDown}, {}, {false, 0, 0}, 2},
    {"DownOnTheLastPageStays", 2, 2, {{2, {"a"}}}, {true, 1, 0}, {kDown}, {}, {true, 1, 0}, 2},
    {"HomeAndEnd", 1, 0, {{1, {"abcd"}}}, {false, 0, 2}, {kHome, kEnd}, {}, {false, 0, 4}, 0},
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
                    for (const BookLine& line : record.lines) ASSERT_LE(line.Sent().size(), 79u) << "key " << n;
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

} // namespace
