// The journal: its 100 lines, the window's view, thumb, arrows, paging and resizing, and the log file.
#include "support/GumpTestSupport.h"
#include "support/TestEnvironment.h"
#include "support/TextFixture.h"

#include "core/Config.h"
#include "fixtures/GameViewArt.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/TextGump.h"
#include "gumps/TextManager.h"
#include "login/ButtonCallbacks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace gumptest;
using namespace texttest;

namespace {

// Text area 38 .. 239 by 68 .. 222 (room 150); thumb track 72 .. 218.
constexpr int kMinY = 72, kMaxY = 300 - qxfix::kJournalResizeHeight - 56 - 14;

// The expectations do not stop a test, so a failed opening still returns null here and the callers
// would dereference it.
CTextGump* OpenJournal() {
    Start();
    StartText();
    CGump* g = CGumpManager::OpenGump(nullptr, CTextGump::kGumpId, nullptr, false);
    EXPECT_NE(g, nullptr);
    EXPECT_TRUE(g && g->IsTextGump());
    return static_cast<CTextGump*>(g);
}

void AddLines(int n, int from = 0) {
    for (int i = from; i < from + n; ++i) TextManager::AddJournalLine(("line " + std::to_string(i)).c_str(), 0);
}

// Walks from the oldest entry. The result is -1 for null, as in an empty journal, and for an entry
// that has left the list.
int IndexOf(const JournalEntry* e) {
    int i = 0;
    for (const JournalEntry* p = TextManager::Oldest(); p; p = TextManager::Next(p), ++i)
        if (p == e) return i;
    return -1;
}

TEST(Journal, TheOpenerMakesOneJournalAndFrontsIt) {
    CTextGump* journal = OpenJournal();
    EXPECT_EQ(journal->width, qxfix::kJournalWidth);
    EXPECT_EQ(journal->height, 300);
    EXPECT_EQ(journal->textRight, 239);
    EXPECT_EQ(journal->textBottom, 222);
    EXPECT_EQ(journal->thumb->minY, kMinY);
    EXPECT_EQ(journal->thumb->maxY, kMaxY);
    // Another window is put in front first, so the second opening has to bring the journal forward
    // and not just return it.
    TestGump* other = TopLevel("other", 0, 0, 10, 10);
    EXPECT_EQ(CGumpManager::frontGump, other);
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, CTextGump::kGumpId, nullptr, false), journal);
    EXPECT_EQ(CGumpManager::frontGump, journal);
}

TEST(Journal, TheHundredAndFirstLineDropsTheOldestUnderAViewAtTheTop) {
    CTextGump* journal = OpenJournal();
    AddLines(100);
    // Position 0 on a track of 218 - 72 = 146 shows the oldest line and also ends the following,
    // so the next line cannot pull the view to the end.
    journal->ScrollFromThumb(0, kMaxY - kMinY);
    EXPECT_FALSE(journal->Following());
    EXPECT_EQ(journal->firstVisible, TextManager::Oldest());
    AddLines(1, 100);
    EXPECT_EQ(TextManager::Count(), 100);
    EXPECT_EQ(TextManager::Oldest()->text, "line 1");
    // The view pointed at the entry that was dropped, so it has to be moved on or it would keep a
    // dangling pointer.
    EXPECT_EQ(journal->firstVisible, TextManager::Oldest()) << "the view moved to the new oldest line";
    EXPECT_EQ(journal->hiddenRows, 0);
}

TEST(Journal, TheFollowToggleHoldsTheViewAndRaisingItJumpsToTheEnd) {
    CTextGump* journal = OpenJournal();
    AddLines(20);
    EXPECT_TRUE(journal->Following());
    EXPECT_EQ(IndexOf(journal->firstVisible), 9);
    JournalScrollUp(journal);
    EXPECT_FALSE(journal->Following()) << "an arrow puts the toggle down";
    // Both the line and its hidden rows are kept for the comparison, since a scroll within one
    // line would change the rows alone.
    const JournalEntry* held = journal->firstVisible;
    const int rows = journal->hiddenRows;
    AddLines(5, 20);
    EXPECT_EQ(journal->firstVisible, held);
    EXPECT_EQ(journal->hiddenRows, rows);
    journal->followToggle->OnLButtonDown(1, 1);
    journal->followToggle->OnLButtonUp(1, 1);
    EXPECT_TRUE(journal->Following());
    EXPECT_EQ(IndexOf(journal->firstVisible), 14) << "at the end again";
}

TEST(Journal, ViewThumbArrowsAndPagingArithmetic) {
    struct Step {
        const char* what;
        int lines;     // journal lines of 15 rows (-1: one line of 14 wrapped rows)
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*act)(CTextGump*);
        int first;     // index, -1 none
        // How many rows of the first visible line lie above the view.
        int hidden;
        int thumbY;    // -1: not checked
    };
    const Step steps[] = {
        {"empty: the end", 0, [](CTextGump* j) { j->ScrollToEnd(); }, -1, 0, kMinY},
        {"empty: arrows", 0, [](CTextGump* j) { JournalScrollDown(j); JournalScrollUp(j); }, -1, 0, kMinY},
        {"empty: paging", 0, [](CTextGump* j) { j->PageTowards(200); }, -1, 0, kMinY},
        {"empty: thumb", 0, [](CTextGump* j) { j->ScrollFromThumb(50, 100); }, -1, 0, -1},
        {"empty: resize", 0, [](CTextGump* j) { j->Resize(288, 400, 0); }, -1, 0, kMinY},
        {"the end of 20", 20, [](CTextGump* j) { j->ScrollToEnd(); }, 9, 14, kMinY + 147 * 149 / 300},
        {"thumb at the top", 20, [](CTextGump* j) { j->ScrollFromThumb(0, 146); }, 0, 0, -1},
        {"thumb at the bottom", 20, [](CTextGump* j) { j->ScrollFromThumb(146, 146); }, 19, 14, -1},
        {"thumb in the middle", 20, [](CTextGump* j) { j->ScrollFromThumb(73, 146); }, 10, 0, -1},
        {"down three times", 20,
         [](CTextGump* j) {
             j->ScrollFromThumb(0, 146);
             for (int i = 0; i < 3; ++i) JournalScrollDown(j);
         },
         1, 3, kMinY + 147 * 18 / 300},
        {"up at the oldest from 3", 20,
         [](CTextGump* j) {
             j->ScrollFromThumb(0, 146);
             // Fewer rows than one arrow step are left above, so the view must stop at 0 and not
             // go below it.
             j->hiddenRows = 3;
             JournalScrollUp(j);
         },
         0, 0, kMinY},
        {"down at the newest", 20,
         [](CTextGump* j) {
             j->ScrollFromThumb(146, 146);
             // A step of 6 from here would reach 18, past the line's last row, so the view stops
             // at 14.
             j->hiddenRows = 12;
             JournalScrollDown(j);
         },
         19, 14, -1},
        {"paging below the thumb", 20,
         [](CTextGump* j) {
             j->ScrollFromThumb(0, 146);
             // Paging compares the press with the thumb, so the thumb is first put where the view
             // is. The press below it then moves the view by the room of 150 rows.
             j->thumb->SetPositionFromLines();
             j->PageTowards(222);
         },
         10, 0, kMinY + 147 * 150 / 300},
        {"paging past the press point", 20,
         [](CTextGump* j) {
             j->ScrollFromThumb(0, 146);
             j->thumb->SetPositionFromLines();
             j->PageTowards(150); // the thumb would pass 142: it stops there and the view follows it
         },
         9, 8, 142},
        {"one tall line at the end", -1, [](CTextGump* j) { j->ScrollToEnd(); }, 0, 14 * 15 - 1 - 150, -1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        CTextGump* journal = OpenJournal();
        if (s.lines > 0) AddLines(s.lines);
        // A single entry higher than the room shows that the view can start inside a line: 14 x 15
        // - 1 - 150 = 59 rows are hidden.
        if (s.lines < 0) TextManager::AddJournalLine(Lines(14).c_str(), 0);
        s.act(journal);
        EXPECT_EQ(IndexOf(journal->firstVisible), s.first);
        EXPECT_EQ(journal->hiddenRows, s.hidden);
        if (s.thumbY >= 0) {
            // The thumb is placed anew from the lines, so this checks the way from view to thumb
            // and not where the action left it.
            journal->thumb->SetPositionFromLines();
            EXPECT_EQ(journal->thumb->y, s.thumbY);
        }
        // The window goes before the lines because it points at one of them. Clearing both also
        // keeps the lines of one step out of the next.
        CGumpManager::shutdown();
        TextManager::shutdown();
    }
}

TEST(Journal, ResizeMovesTheChildren) {
    CTextGump* journal = OpenJournal();
    std::vector<std::pair<int, int>> before;
    // The places are matched by index later, so the resize must leave the order of the children as
    // it is.
    for (CGump* c = journal->firstChild; c; c = c->nextSibling) before.emplace_back(c->x, c->y);
    // The width grows by 8 to 296 and the height by 100, which are the shifts expected of the
    // children below.
    journal->Resize(290, 400, 0);
    EXPECT_EQ(journal->width, 296) << "raised to a multiple of 8";
    EXPECT_EQ(journal->height, 400);
    EXPECT_EQ(journal->textBottom, 322);
    EXPECT_EQ(journal->Frame(0)->height, 400);
    std::size_t i = 0;
    for (CGump* c = journal->firstChild; c; c = c->nextSibling, ++i) {
        const auto [x, y] = before[i];
        if (c == journal->thumb) {
            EXPECT_EQ(c->x, x + 8);
            // The track gets longer at its lower end, so the thumb's limit moves down with the
            // window's bottom.
            EXPECT_EQ(journal->thumb->maxY, kMaxY + 100);
        } else if (c == journal->followToggle) {
            EXPECT_EQ(c->x, x + 8);
            EXPECT_EQ(c->y, y + 100);
        } else {
            // Children right of x 144 follow the right edge and those below y 150 follow the
            // bottom edge. The others keep their place, so a corner piece may move both ways.
            EXPECT_EQ(c->x, x > 144 ? x + 8 : x);
            EXPECT_EQ(c->y, y > 150 ? y + 100 : y);
        }
    }
}

TEST(Journal, ARightReleaseClosesItAndADoubleClickRestoresItMinimized) {
    CTextGump* journal = OpenJournal();
    journal->minimized = 1;
    // Two presses with their releases follow each other at once and count as a double click.
    journal->OnLButtonDown(5, 5);
    journal->OnLButtonUp(5, 5);
    journal->OnLButtonDown(5, 5);
    journal->OnLButtonUp(5, 5);
    EXPECT_EQ(journal->minimized, 0);
    journal->OnRButtonUp(5, 5);
    EXPECT_FALSE(MemoryManager::isLive(journal));
}

// Built from the iterators and not from a C string, so the zero bytes of the UTF-16 log are kept.
std::vector<unsigned char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(JournalLog, WritesExactlyTheLinesBytes) {
    struct Case {
        bool unicode;
        bool wideLine;
        std::u16string text;
        std::vector<unsigned char> bytes;
    };
    // The 8-bit log ends a line with one newline byte and leaves out the accented letter. The
    // unicode log writes each unit low byte first and ends with 0x0A and 0x0D as two units. U+010A
    // has the newline's value as its low byte and must still come out as an ordinary character.
    const Case cases[] = {
        {false, false, u"ab", {'a', 'b', '\n'}},
        {false, true, u"a\u00e9b", {'a', 'b', '\n'}},
        {true, false, u"ab", {0x61, 0, 0x62, 0, 0x0A, 0, 0x0D, 0}},
        {true, true, u"\u010a", {0x0A, 0x01, 0x0A, 0, 0x0D, 0}},
    };
    for (const Case& c : cases) {
        Start();
        StartText();
        const std::string path = qxtest::MakeTempDir("journal") + "/journal.txt";
        std::snprintf(cfg::JournalSaveFile, sizeof cfg::JournalSaveFile, "%s", path.c_str());
        cfg::SaveJournal = true;
        cfg::JournalSaveUnicode = c.unicode;
        if (c.wideLine) {
            TextManager::AddJournalLineWide(c.text.c_str(), 0);
        } else {
            // Each unit is cut to one byte, which loses nothing because the cases that come here
            // hold plain ASCII.
            std::string narrow(c.text.begin(), c.text.end());
            TextManager::AddJournalLine(narrow.c_str(), 0);
        }
        // The log is closed before the file is read, so no output is still waiting to be written.
        TextManager::CloseJournalLog();
        EXPECT_EQ(Bytes(qxtest::ReadFile(path)), c.bytes);
    }
}

TEST(JournalLog, ALogThatCannotBeOpenedLeavesTheJournalGoing) {
    Start();
    StartText();
    // The folder does not exist, so the file cannot be created, while the journal in memory has to
    // take its lines as usual.
    std::snprintf(cfg::JournalSaveFile, sizeof cfg::JournalSaveFile, "%s", "/nonexistent-folder/journal.txt");
    cfg::SaveJournal = true;
    AddLines(3);
    EXPECT_EQ(TextManager::Count(), 3);
    // Closing has to work too when no log file was ever opened.
    TextManager::CloseJournalLog();
}

} // namespace
