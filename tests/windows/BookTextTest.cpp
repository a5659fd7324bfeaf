// The book's text flow over a fake font of fixed line height and character width: typing, Enter,
// Backspace and Delete across lines and pages, the caret keys at the edges, the bounds of 20
// lines of 79 characters whatever the font, and random keys against a plain model of the text.
#include "windows/BookText.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// ---- The book against a plain model of its text ----------------------------------------------
//
// Random keys and clicks on books of 1 to 40 pages held whole, empty or filled with server pages,
// on fonts of different widths and heights. The model is the text as a plain string and the caret
// as a place in it; each key makes the edit the model expects at that place. After every key the
// book's text, read through its line ends, is the model's, the caret stands at the model's place,
// and every page keeps within its room, 20 lines and 79 characters. An edit the book refuses must
// be one that a book with more pages takes, with text on a page past the last one.
namespace model {

using End = BookLine::End;

std::string_view endText(End e) { return e == End::Enter ? "\n" : e == End::Cut ? "" : " "; }

struct Reading {
    std::string text;
    int caret = -1; // the caret's place in the text
};

Reading Read(const BookText& book, int pages, int caretPage, const BookText::Caret& caret) {
    Reading r;
    for (int page = 1; page <= pages; ++page) {
        const BookPage* p = book.Find(page);
        const int count = p ? p->LineCount() : 0;
        for (int line = 0; line < count; ++line) {
            const BookLine& l = p->lines[static_cast<std::size_t>(line)];
            if (page == caretPage && line == caret.line) r.caret = static_cast<int>(r.text.size()) + caret.column;
            r.text += l.text;
            r.text += endText(l.end);
        }
        if (page == caretPage && caret.line >= count) r.caret = static_cast<int>(r.text.size());
    }
    return r;
}

Reading Read(const BookText& book) { return Read(book, book.PageCount(), book.CaretPage(), book.caret); }

constexpr int kClick = 0x100000;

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
    default: break;
    }
    if (key >= kClick)
        return "<click " + std::string(key & 0x10000 ? "left " : "right ") + std::to_string((key >> 8) & 0xFF) + "," +
               std::to_string(key & 0xFF) + ">";
    return std::string(1, static_cast<char>(key));
}

struct Book {
    unsigned seed;
    int pages, height, width;
    bool served;
};

std::ostream& operator<<(std::ostream& os, const Book& s) {
    return os << "seed " << s.seed << ", " << s.pages << " pages, font " << s.height << " high " << s.width
              << " wide, " << (s.served ? "server pages" : "empty");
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

void Store(BookText& book, const Book& s) {
    if (!s.served) return;
    std::mt19937 random(s.seed * 7 + 1);
    const int room = std::clamp(BookText::kPageHeight / std::max(s.height, 1), 1, 20);
    const int filled = s.pages <= 3 ? s.pages : std::uniform_int_distribution<int>(1, 4)(random);
    for (int n = 0; n < filled; ++n) {
        const int page = s.pages <= 3 ? n + 1 : std::uniform_int_distribution<int>(1, s.pages)(random);
        std::vector<std::string> lines(static_cast<std::size_t>(std::uniform_int_distribution<int>(0, room)(random)));
        for (std::string& line : lines) line = ServerLine(random);
        book.StorePage(page, lines);
    }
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
        else if (r < 95)
            key = navigation[roll(random) % 8];
        else
            key = kClick | (roll(random) % 2) << 16 | (roll(random) * 160 / 100) << 8 | roll(random) * 180 / 100;
    }
    return keys;
}

// The edit a key makes in the model: the text after it and the caret's place, or none for a key
// that only moves the caret.
struct Expected {
    bool edits = false;
    std::string text;
    int caret = 0;
};

Expected Expect(const BookText& book, const Reading& before, int key) {
    using namespace bookkeys;
    const int page = book.CaretPage();
    const BookPage* p = book.Find(page);
    const int count = p ? p->LineCount() : 0;
    const BookText::Caret& c = book.caret;
    const auto line = [&](int pg, int i) -> const BookLine& { return book.Find(pg)->lines[static_cast<std::size_t>(i)]; };
    const bool edits = key == kEnter || key == kBackspace || key == kDelete || (key >= 32 && key <= 255);
    if (!edits) return {};
    Expected e{true, before.text, before.caret};
    const auto k = static_cast<std::size_t>(before.caret);
    // Backspace at the start of a line: a line break goes, a blank stays; the caret goes to the
    // end of the line above.
    const auto join = [&](int at) {
        const BookLine* upper = nullptr;
        if (c.line > 0) {
            upper = &line(page, c.line - 1);
        } else if (page > 1) {
            const BookPage* previous = book.Find(page - 1);
            if (previous && previous->LineCount() > 0) upper = &previous->lines.back();
        }
        if (!upper) return;
        e.caret = at - static_cast<int>(endText(upper->end).size());
        if (upper->end == End::Enter && c.line < count) e.text.erase(static_cast<std::size_t>(e.caret), 1);
    };
    switch (key) {
    case kEnter:
        e.text.insert(k, "\n");
        e.caret = before.caret + (c.line >= count && !book.Fits(c.line + 1) && page == book.PageCount() ? 0 : 1);
        break;
    case kBackspace:
        if (c.column > 0) {
            e.text.erase(k - 1, 1);
            --e.caret;
        } else if (page > 1 || c.line > 0) {
            join(before.caret);
        }
        break;
    case kDelete:
        // Right, then Backspace.
        if (c.line < count && c.column < static_cast<int>(line(page, c.line).text.size())) {
            e.text.erase(k, 1);
        } else if (c.line + 1 < count && book.Fits(c.line + 1) && line(page, c.line).end == End::Enter) {
            e.text.erase(k, 1);
        }
        break;
    default:
        e.text.insert(k, c.line < count ? std::string(1, static_cast<char>(key)) : std::string(1, static_cast<char>(key)) + ' ');
        ++e.caret;
        break;
    }
    return e;
}

// Every page within its room, 20 lines and 79 characters; the caret on a line and column that exist.
std::string Bounds(const BookText& book) {
    for (int page = 1; page <= book.PageCount(); ++page) {
        const BookPage* p = book.Find(page);
        if (!p) continue;
        if (p->LineCount() > BookPage::kLines || book.Overflows(p->LineCount()))
            return "page " + std::to_string(page) + " holds " + std::to_string(p->LineCount()) + " lines";
        for (const BookLine& line : p->lines)
            if (line.text.size() + (line.end == End::Blank) > 79u) return "page " + std::to_string(page) + " has a line past 79";
    }
    const BookText::Caret& c = book.caret;
    const BookPage* p = book.Find(book.CaretPage());
    const int count = p ? p->LineCount() : 0;
    if (book.CaretPage() < 1 || book.CaretPage() > book.PageCount() || c.line > count || !book.Fits(c.line) ||
        c.column < 0 || c.column > (c.line < count ? static_cast<int>(p->lines[static_cast<std::size_t>(c.line)].text.size()) : 0))
        return "the caret stands outside the text";
    return {};
}

std::string Shown(const std::string& s) {
    std::string out;
    for (char ch : s) out += ch == '\n' ? std::string("\\n") : std::string(1, ch);
    return '"' + out + '"';
}

std::string Layout(const BookText& book) {
    std::string out;
    for (int page = 1; page <= book.PageCount(); ++page)
        if (const BookPage* p = book.Find(page); p && p->LineCount() > 0) {
            out += "  page " + std::to_string(page) + ":";
            for (const std::string& sent : p->Sent()) out += " " + Shown(sent);
            out += "\n";
        }
    return out;
}

// The same key in a book with more pages: it must take the edit, with text past the last page.
bool TakenWithMorePages(const FakeFont& font, BookText& book, int key, const std::string& wanted) {
    BookText more(font, book.PageCount() + 40, true);
    FakeTurns turns(more);
    more.Records() = book.Records();
    more.ShowSpread(book.CurrentPage());
    more.caret = book.caret;
    if (key >= kClick) return false;
    more.OnKey(key, turns);
    bool past = false;
    for (int page = book.PageCount() + 1; page <= more.PageCount(); ++page)
        past = past || (more.Find(page) && more.Find(page)->LineCount() > 0);
    return past && Read(more, book.PageCount() + 40, more.CaretPage(), more.caret).text == wanted;
}

void Play(BookText& book, FakeTurns& turns, int key) {
    if (key < kClick) {
        book.OnKey(key, turns);
        return;
    }
    const bool left = key & 0x10000;
    if (left ? book.CurrentPage() >= 1 : book.CurrentPage() + 1 <= book.PageCount())
        book.PlaceCaret(left, (key >> 8) & 0xFF, key & 0xFF);
}

// The book after the first `count` keys, as the server filled it and the keys left it.
std::string LayoutAfter(const Book& s, const std::vector<int>& keys, std::size_t count) {
    FakeFont font(s.height, s.width);
    BookText book(font, s.pages, true);
    FakeTurns turns(book);
    Store(book, s);
    for (std::size_t n = 0; n < count; ++n) Play(book, turns, keys[n]);
    return "the caret on page " + std::to_string(book.CaretPage()) + " at " + std::to_string(book.caret.line) + ":" +
           std::to_string(book.caret.column) + " of\n" + Layout(book);
}

// Runs the keys; the first fault found, or nothing.
std::string Replay(const Book& s, const std::vector<int>& keys) {
    FakeFont font(s.height, s.width);
    BookText book(font, s.pages, true);
    FakeTurns turns(book);
    Store(book, s);
    if (std::string fault = Bounds(book); !fault.empty()) return "the server's pages: " + fault;
    Reading before = Read(book);
    for (std::size_t n = 0; n < keys.size(); ++n) {
        const int key = keys[n];
        const Expected expected = Expect(book, before, key);
        Play(book, turns, key);
        Reading after = Read(book);
        const auto fault = [&](const std::string& what) {
            return "key " + std::to_string(n + 1) + " " + KeyName(key) + " with " + LayoutAfter(s, keys, n) +
                   "gives: " + what + "\n" + Layout(book);
        };
        if (std::string bounds = Bounds(book); !bounds.empty()) return fault(bounds);
        const bool refused = after.text == before.text && after.caret == before.caret;
        if (!expected.edits) {
            if (after.text != before.text) return fault("a key that moves the caret changed the text");
        } else if (refused && (expected.text != before.text || expected.caret != before.caret)) {
            // The book is as it was before the key.
            if (!TakenWithMorePages(font, book, key, expected.text)) return fault("an edit that fits the book was refused");
        } else if (after.text != expected.text) {
            return fault("the text is " + Shown(after.text) + ", the model's " + Shown(expected.text));
        } else if (after.caret != expected.caret) {
            return fault("the caret is at " + std::to_string(after.caret) + ", the model's at " +
                         std::to_string(expected.caret) + " in " + Shown(after.text));
        }
        before = std::move(after);
    }
    return {};
}

} // namespace model

TEST(BookModel, EveryKeyEditsTheTextWhereTheCaretIsAndNowhereElse) {
    using namespace model;
    const std::pair<int, int> fonts[] = {{9, 6}, {30, 12}, {8, 4}, {1, 1}};
    for (unsigned seed = 1; seed <= 2000; ++seed) {
        std::mt19937 random(seed * 31);
        const auto [height, width] = fonts[seed % std::size(fonts)];
        const int pages = seed % 2 ? std::uniform_int_distribution<int>(1, 3)(random)
                                   : std::uniform_int_distribution<int>(1, 40)(random);
        const Book setup{seed, pages, height, width, seed % 3 != 0};
        std::vector<int> keys = Keys(setup);
        std::string fault = Replay(setup, keys);
        if (fault.empty()) continue;
        // The shortest sequence that still fails, one key left out at a time.
        for (std::size_t chunk = keys.size() / 2; chunk >= 1; chunk /= 2) {
            for (std::size_t i = 0; i + chunk <= keys.size();) {
                std::vector<int> fewer = keys;
                fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i),
                            fewer.begin() + static_cast<std::ptrdiff_t>(i + chunk));
                if (std::string f = Replay(setup, fewer); !f.empty()) {
                    keys = std::move(fewer);
                    fault = std::move(f);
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
