// The skills window over the install's skill names: group arrows, header clicks and the in-place
// rename, dragging skills between groups, deleting and adding groups, scrolling by rows, resizing,
// Show Real, the use and lock buttons, another character's window, the skills packets and the
// saved desktop's place. Last, the client program against the test shard.
#include "core/CApp.h"
#include "fixtures/DesktopFiles.h"
#include "fixtures/SkillFiles.h"
#include "gumps/ButtonGump.h"
#include "gumps/Desktop.h"
#include "gumps/GumpManager.h"
#include "gumps/Macros.h"
#include "gumps/MouseManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/TextManager.h"
#include "gumps/ToggleControlGump.h"
#include "gumps/WaitingGump.h"
#include "login/SkillNames.h"
#include "net/HandlerSeams.h"
#include "net/StatusHandlers.h"
#include "core/ByteOrder.h"
#include "core/Config.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "render/Blitters.h"
#include "support/ClientLogin.h"
#include "support/ClientProcess.h"
#include "support/GumpTestSupport.h"
#include "support/LoginShard.h"
#include "support/ShardSkills.h"
#include "windows/SkillGroups.h"
#include "windows/SkillGump.h"
#include "windows/SkillStateButton.h"
#include "world/Mobiles.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Row = CSkillGump::Row;

constexpr std::uint32_t kPlayer = 0x1234;
// The colour 169, 152, 99 cut to 5 bits a channel: 21, 19 and 12, which pack to 0x566C. This
// matches the frame's pixels only in the 5-5-5 layout, which SetUp selects by turning use565 off.
constexpr Color16 kHighlight = (169 >> 3) << 10 | (152 >> 3) << 5 | (99 >> 3);

// Sent packets in order, emptied in SetUp. Some tests index into it, so an extra packet early in a
// test shifts what they look at.
std::vector<Bytes> g_sent;
void capture(std::span<std::uint8_t> p) { g_sent.emplace_back(p.begin(), p.end()); }

// Turns a place in the name-sorted list into a skill slot. Window rows and draggedSkill count
// places, while groupOf, the values and the packets go by slot, so a test has to convert between
// them.
int slotAt(int position) { return g_skillNames.alphabetical[position]; }

// Drives a real skills window over known groups and values. Most tests call the window's mouse
// methods directly with coordinates inside the window; a few go through MouseManager or the packet
// handlers.
class Skills : public ::testing::Test {
protected:
    void SetUp() override {
        gumptest::Start();
        cfg::use565 = false;
        SetWorldPacketSink(&capture);
        g_sent.clear();
        g_skillGroups = DefaultSkillGroups();
        // Gives each slot its own numbers, with the shown value apart from the base one: slot 3
        // gets value 130, base 1003 and lock state 0.
        for (int s = 0; s < SkillTables::kSkillCount; ++s)
            g_skills.values[s] = {static_cast<std::uint16_t>(100 + 10 * s), static_cast<std::uint16_t>(1000 + s), 0};
        // A request left over from an earlier test would make the next skill list open a window.
        SetOpenOnSkillList(false);
        LoadSkillNames();
        // Tests split the list after as many as eight skills and still need some left over for the
        // last group.
        ASSERT_GE(g_skillNames.count, 10);
    }
    void TearDown() override {
        gumptest::CloseWindowsAndWorld();
        SetWorldPacketSink(nullptr);
    }

    // The window is not deleted by the tests. They close it through the gump manager, in the test
    // itself or in TearDown.
    static CSkillGump* Open() {
        auto* g = new CSkillGump(100, 100);
        g->AddToParent(nullptr);
        return g;
    }
    // Group 0 holds the first `first` skills in name order and is open; group 1 (`second`) is
    // empty and closed; group 2 ("Rest") holds the others, closed.
    static CSkillGump* OpenSplit(int first, const char* second = "Target") {
        // With first = 3 the rows are H0, s0, s1, s2, H1, H2, six in all. The row numbers in the
        // tests below count along this list.
        g_skillGroups.count = 3;
        std::strcpy(g_skillGroups.names[1], second);
        std::strcpy(g_skillGroups.names[2], "Rest");
        for (int p = 0; p < g_skillNames.count; ++p) g_skillGroups.groupOf[slotAt(p)] = p < first ? 0 : 2;
        CSkillGump* g = Open();
        // Groups start out closed, so one click opens group 0.
        ClickArrow(g, 0);
        return g;
    }
    // A point 6 pixels into row k, where k counts from the top of the view and not from the start
    // of the list. After scrolling, the same k means another row.
    static int RowY(const CSkillGump* g, int k) { return g->RowTop(k) + 6; }
    static void Click(CSkillGump* g, int x, int y) {
        g->OnLButtonDown(x, y);
        g->OnLButtonUp(x, y);
    }
    // The offset across the row decides what a click does: 5 pixels in hits the arrow, 30 the
    // name.
    static void ClickArrow(CSkillGump* g, int k) { Click(g, g->listLeft + 5, RowY(g, k)); }
    static void ClickName(CSkillGump* g, int k) { Click(g, g->listLeft + 30, RowY(g, k)); }
    // Presses on visible row `from`, moves past the drag threshold and then to row `to`.
    static void DragRow(CSkillGump* g, int from, int to) {
        // Leaves the button pressed, so that a test can look at the state during the drag. The
        // caller releases it with OnLButtonUp.
        const int x = g->listLeft + 25;
        g->OnLButtonDown(x, RowY(g, from));
        // Six sideways pixels on the same row begin the drag before the pointer leaves the skill
        // it was pressed on.
        g->HandleMouseDrag(x + 6, RowY(g, from));
        g->HandleMouseDrag(x, RowY(g, to));
    }
    // Counts the highlight colour over the full row, both edge columns included. Zero means the
    // row is not lit; the exact number depends on the text drawn over it, so tests only ask
    // whether there is any.
    static int HighlightPixels(CSkillGump* g, int k) {
        const FrameBitmap* f = g->Frame(0);
        int n = 0;
        for (int y = g->RowTop(k); y < g->RowTop(k) + CSkillGump::kRowHeight; ++y)
            for (int x = g->listLeft; x <= g->listRight; ++x) n += f->Pixels()[y * f->width + x] == kHighlight;
        return n;
    }
    // Direct children that are visible. A hidden child is left out, so LockOf gives null for a
    // skill whose button is not shown.
    static std::vector<CGump*> Children(CGump* g) {
        std::vector<CGump*> out;
        for (CGump* c = g->firstChild; c; c = c->nextSibling)
            if (c->visible) out.push_back(c);
        return out;
    }
    static SkillStateButton* LockOf(CSkillGump* g, int slot) {
        for (CGump* c : Children(g))
            if (c->IsSkillStateButton() && static_cast<SkillStateButton*>(c)->skill == slot)
                return static_cast<SkillStateButton*>(c);
        return nullptr;
    }
    // The text of the frontmost message box, or an empty string when none is open. A box left from
    // an earlier step would be found too, so tests close it before going on.
    static std::string WaitingText() {
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling)
            if (g->IsWaitingGump()) return static_cast<CWaitingGump*>(g)->text8;
        return "";
    }
    static std::string NewestLine() {
        const JournalEntry* e = TextManager::Newest();
        return e ? e->text : "";
    }
};

TEST_F(Skills, ArrowsOpenGroupsWithSkillsOnly) {
    g_skillGroups.count = 2;
    std::strcpy(g_skillGroups.names[1], "Empty");
    CSkillGump* g = Open();
    // Two closed groups show just their headers.
    EXPECT_EQ(g->rowCount, 2);
    ClickArrow(g, 1);
    EXPECT_EQ(g->expanded[1], 0) << "a closed empty group's arrow does nothing";
    EXPECT_EQ(g->rowCount, 2);
    ClickArrow(g, 0);
    EXPECT_EQ(g->expanded[0], 1);
    // The default groups put each skill in group 0, so opening it adds a row for every name.
    EXPECT_EQ(g->rowCount, 2 + g_skillNames.count);
    // A Row is a header flag and a number: the group for a header, the place in name order for a
    // skill.
    EXPECT_EQ(g->VisibleRows()[1], (Row{false, 0}));
    ClickArrow(g, 0);
    EXPECT_EQ(g->rowCount, 2);
}

TEST_F(Skills, AHeaderClickHighlightsAndTheNextRenamesInPlace) {
    struct Case {
        const char* typed;
        const char* name;
    };
    // Typing nothing keeps the name, and letters go on at its end. Five backspaces empty the
    // field, and an empty name is refused in favour of the old one.
    for (const Case& c : {Case{"", "Empty"}, Case{"Zq", "EmptyZq"}, Case{"\b\b\b\b\b", "Empty"}}) {
        SCOPED_TRACE(c.typed);
        // The previous pass changed and saved the groups, so each pass begins from the defaults.
        g_skillGroups = DefaultSkillGroups();
        g_skillGroups.count = 2;
        std::strcpy(g_skillGroups.names[1], "Empty");
        CSkillGump* g = Open();
        // The first click only highlights the group and takes the text focus. The second, on the
        // highlighted name, opens the edit field.
        ClickName(g, 1);
        EXPECT_EQ(g->highlightedGroup, 1);
        EXPECT_EQ(CGumpManager::textFocusGump, g);
        EXPECT_GT(HighlightPixels(g, 1), 0);
        ClickName(g, 1);
        ASSERT_TRUE(g->renaming);
        ASSERT_NE(g->renameField, nullptr);
        EXPECT_STREQ(g->renameField->text, "Empty");
        EXPECT_EQ(g->renameField->caret, 5) << "the caret stands at the end";
        EXPECT_EQ(CGumpManager::textFocusGump, g->renameField);
        for (const char* k = c.typed; *k; ++k) g->renameField->OnKey(*k);
        // Key 13 is Enter, which ends the rename.
        g->renameField->OnKey(13);
        // Gumps closed inside a key handler are deleted later. This runs those deletions, after
        // which the window must no longer point to the field.
        CGumpManager::DrainDeferredDeletes();
        EXPECT_FALSE(g->renaming);
        EXPECT_EQ(g->renameField, nullptr);
        EXPECT_EQ(g->highlightedGroup, -1);
        EXPECT_STREQ(g_skillGroups.names[1], c.name);
        // Loading replaces the groups in memory with the file's, so the name still being right
        // shows that the rename was written.
        LoadSkillGroups();
        EXPECT_STREQ(g_skillGroups.names[1], c.name) << "saved with the change";
        CGumpManager::CloseAllGumps();
        CGumpManager::DrainDeferredDeletes();
    }
}

TEST_F(Skills, ADropOnAClosedGroupHighlightsItAndTakesTheRowAway) {
    CSkillGump* g = OpenSplit(3);
    // H0, s0, s1, s2, H1, H2
    ASSERT_EQ(g->rowCount, 6);
    // Row 4 is H1 in the list as it stands before the drag.
    DragRow(g, 1, 4);
    ASSERT_TRUE(g->dragging);
    EXPECT_EQ(g->draggedSkill, 0);
    EXPECT_EQ(g->dropGroup, 1);
    // The dragged skill has left the view: H0, s1, s2, H1, H2.
    EXPECT_EQ(g->VisibleRows()[3], (Row{true, 1}));
    EXPECT_GT(HighlightPixels(g, 3), 0) << "the closed group under the skill is lit";
    // The pointer has not moved, but with s0 gone row 4 is now H2. The skill still goes to group
    // 1, because the drop uses the group found by the last move and not the row under the release.
    g->OnLButtonUp(g->listLeft + 25, RowY(g, 4));
    EXPECT_EQ(g_skillGroups.groupOf[slotAt(0)], 1);
    EXPECT_EQ(g->rowCount, 5);
    EXPECT_EQ(HighlightPixels(g, 3), 0);
    LoadSkillGroups();
    EXPECT_EQ(g_skillGroups.groupOf[slotAt(0)], 1) << "saved";
}

// The mouse as a quick hand moves it: pressed on a skill, 13 pixels down every 60 ms onto a closed
// group's header, released well within the double-click time's second.
TEST_F(Skills, AQuickDragThroughTheMouseMovesTheSkillAndSavesTheGroups) {
    // Time moves only where the test advances it, so the machine's speed cannot stretch the drag
    // past the double-click time.
    platform::ScopedFakeClock clock;
    MouseManager::startup();
    CSkillGump* g = OpenSplit(3); // H0, s0, s1, s2, H1, H2
    // MouseManager takes screen coordinates, so the window's own position is added to the points
    // inside it.
    const int x = g->x + g->listLeft + 25, from = g->y + RowY(g, 1), to = g->y + RowY(g, 4);
    const std::uint32_t start = platform::GetTickCount();
    // The pointer is brought onto the row before the press, so that the window is already the one
    // under the mouse.
    MouseManager::OnMouseMove(x, from);
    MouseManager::Update();
    MouseManager::OnLButtonDown(x, from);
    for (int y = from; y != to;) {
        clock->advance(60);
        // The last step is cut short so that the pointer ends exactly on the target, which is also
        // what ends the loop.
        y = std::min(y + 13, to);
        MouseManager::OnMouseMove(x, y);
        MouseManager::Update();
        if (y == from + 13) {
            EXPECT_TRUE(g->dragging) << "the first move past 4 pixels begins the drag";
        }
    }
    EXPECT_EQ(g->dropGroup, 1);
    clock->advance(60);
    MouseManager::OnLButtonUp(x, to);
    MouseManager::Update();
    // Confirms that the drag was as quick as meant; a slower one would not test a release within
    // the double-click time.
    ASSERT_LT(platform::GetTickCount() - start, platform::GetDoubleClickTime());
    EXPECT_FALSE(g->dragging);
    EXPECT_EQ(g_skillGroups.groupOf[slotAt(0)], 1);
    // Without this reset the check below would pass on the groups still in memory, even if nothing
    // had been saved.
    g_skillGroups = DefaultSkillGroups();
    LoadSkillGroups();
    EXPECT_EQ(g_skillGroups.groupOf[slotAt(0)], 1) << "skillgrp.mul holds the move";
}

TEST_F(Skills, DraggingTheTopRowMovesTheTopToTheNextRow) {
    CSkillGump* g = OpenSplit(3);
    // Scrolls H0 out of view, which makes s0 the top row and shifts the visible row numbers down
    // by one.
    g->SelectNext();
    ASSERT_EQ(g->top, (Row{false, 0}));
    // s0, s1, s2, H1, H2
    DragRow(g, 0, 3);
    ASSERT_EQ(g->dropGroup, 1);
    g->OnLButtonUp(g->listLeft + 25, RowY(g, 3));
    // s0 is now in a closed group and cannot stay the top row. The list is H0, s1, s2, H1, H2, so
    // the new top s1 has index 1.
    EXPECT_EQ(g->top, (Row{false, 1}));
    EXPECT_EQ(g->scrollPosition, 1);
}

TEST_F(Skills, DroppingIntoAnOpenGroupShowsTheSkillThere) {
    CSkillGump* g = OpenSplit(3);
    // An open group's skills have rows of their own, so the moved skill only changes its place in
    // the list.
    ClickArrow(g, 5); // H2 opens
    const int before = g->rowCount;
    DragRow(g, 1, 5);
    EXPECT_EQ(g->dropGroup, 2);
    g->OnLButtonUp(g->listLeft + 25, RowY(g, 5));
    // One row leaves group 0 and one appears in group 2.
    EXPECT_EQ(g->rowCount, before) << "an open group keeps the row in view";
    EXPECT_EQ(g_skillGroups.groupOf[slotAt(0)], 2);
}

TEST_F(Skills, DeletingAndAddingGroups) {
    CSkillGump* g = OpenSplit(3);
    // Group 0 highlighted: it stays.
    ClickName(g, 0);
    // Group 0 takes in the skills of deleted groups, so deleting it is refused with a box and the
    // count stays 3.
    g->OnKey(CSkillGump::kDeleteKey);
    EXPECT_EQ(WaitingText(), "Cannot delete this group.");
    EXPECT_EQ(g_skillGroups.count, 3);
    // Closes the window along with the box, so the next part starts with a fresh window and no old
    // message to find.
    CGumpManager::CloseAllGumps();
    CGumpManager::DrainDeferredDeletes();

    // Group 2 opened, highlighted and deleted: its skills come into the open group 0.
    g = OpenSplit(3);
    ClickArrow(g, 5);
    const int before = g->rowCount;
    ClickName(g, 5);
    ASSERT_EQ(g->highlightedGroup, 2);
    g->OnKey(CSkillGump::kDeleteKey);
    EXPECT_EQ(g_skillGroups.count, 2);
    // Only the header goes. Both groups are open, so the skills keep their rows and just move
    // under group 0.
    EXPECT_EQ(g->rowCount, before - 1);
    EXPECT_EQ(g_skillGroups.groupOf[slotAt(5)], 0);
    EXPECT_EQ(NewestLine(), "Skills moved to Miscellaneous.");
    EXPECT_EQ(g->highlightedGroup, -1);

    // An empty group goes without the message.
    g->highlightedGroup = 1;
    // The last deletion's message would still be the newest line, so a marker is put after it. If
    // the marker stays newest, the second deletion was silent.
    TextManager::AddJournalLine("marker", 0);
    g->OnKey(CSkillGump::kDeleteKey);
    EXPECT_EQ(g_skillGroups.count, 1);
    EXPECT_EQ(NewestLine(), "marker");

    // New groups up to 12, then the box.
    for (int n = 1; n < SkillGroups::kMaxGroups; ++n) OnNewSkillGroup(g);
    EXPECT_EQ(g_skillGroups.count, 12);
    EXPECT_STREQ(g_skillGroups.names[11], "New Group");
    // The new group goes to the end of the list and the window scrolls to its header, which is the
    // last row.
    EXPECT_EQ(g->top, (Row{true, 11}));
    EXPECT_EQ(g->scrollPosition, g->rowCount - 1);
    // The thirteenth group is refused: the count stays and a box opens.
    OnNewSkillGroup(g);
    EXPECT_EQ(g_skillGroups.count, 12);
    EXPECT_EQ(WaitingText(), "Too many skill groups.");
    LoadSkillGroups();
    EXPECT_EQ(g_skillGroups.count, 12);
}

TEST_F(Skills, NextAndPrevWalkOpenClosedAndEmptyGroups) {
    // Group 0 open with s0 and s1, group 1 closed with the rest, group 2 open and empty, group 3
    // open with s2: H0 s0 s1 H1 H2 H3 s2.
    g_skillGroups.count = 4;
    // Places 0 and 1 go to group 0, place 2 to group 3 and the rest to group 1. Group 2 gets none.
    for (int p = 0; p < g_skillNames.count; ++p) g_skillGroups.groupOf[slotAt(p)] = p < 2 ? 0 : p == 2 ? 3 : 1;
    CSkillGump* g = Open();
    // Set directly, because the arrow of a closed empty group does nothing and group 2 could not
    // be opened by a click.
    g->expanded[0] = g->expanded[2] = g->expanded[3] = 1;
    const std::vector<Row> rows = {{true, 0}, {false, 0}, {false, 1}, {true, 1}, {true, 2}, {true, 3}, {false, 2}};
    ASSERT_EQ(g->ListRows(), rows);
    g->top = rows[0];
    // Runs one step past the end: with seven rows the seventh step must stay on index 6.
    for (std::size_t i = 1; i <= rows.size(); ++i) {
        SkillGumpSelectNext(g);
        const std::size_t expected = std::min(i, rows.size() - 1);
        EXPECT_EQ(g->top, rows[expected]) << i;
        EXPECT_EQ(g->scrollPosition, static_cast<int>(expected));
    }
    // Walks back from index 5 to 0, then once more at the top, where the window must stay on row
    // 0.
    for (int i = static_cast<int>(rows.size()) - 2; i >= -1; --i) {
        SkillGumpSelectPrev(g);
        const std::size_t expected = static_cast<std::size_t>(std::max(i, 0));
        EXPECT_EQ(g->top, rows[expected]) << i;
        EXPECT_EQ(g->scrollPosition, static_cast<int>(expected));
    }
}

TEST_F(Skills, TheThumbPicksTheTopRow) {
    CSkillGump* g = OpenSplit(3);
    // The rows are H0, s0, s1, s2, H1, H2, so halfway along the track gives index 3, which is s2.
    g->OnThumbMove(50, 100, g->thumb);
    EXPECT_EQ(g->scrollPosition, 3);
    EXPECT_EQ(g->top, (Row{false, 2}));
    g->OnThumbMove(100, 100, g->thumb);
    EXPECT_EQ(g->top, (Row{true, 2})) << "the last row";
    // A range of 0 leaves nothing to divide by; the window must go to the first row whatever the
    // position says.
    g->OnThumbMove(7, 0, g->thumb);
    EXPECT_EQ(g->top, (Row{true, 0})) << "an empty range";
}

TEST_F(Skills, ResizeKeepsTheWidthAMultipleOfEight) {
    // The width is rounded up: 297 becomes 304, which is 38 times 8, while 296 is already 37 times
    // 8 and stays.
    for (const auto& [asked, made] : {std::pair{297, 304}, std::pair{296, 296}}) {
        CSkillGump* g = Open();
        CGump* down = nullptr;
        // The window is searched for the button by its callback, which is what tells the down
        // arrow from the other buttons.
        for (CGump* c : Children(g))
            if (c->IsButtonGump() && static_cast<CButtonGump*>(c)->callback == &SkillGumpSelectNext) down = c;
        ASSERT_NE(down, nullptr);
        const int downY = down->y, trackEnd = g->thumb->maxY, oldBottom = g->listBottom;
        g->Resize(asked, 340, 0);
        EXPECT_EQ(g->width, made);
        EXPECT_EQ(g->height, 340);
        EXPECT_EQ(g->Frame(0)->width, made);
        // The arrow, the end of the thumb's track and the bottom of the list must all move by the
        // same 40 pixels, or the scroll bar would no longer fit the list.
        EXPECT_EQ(down->y, downY + 40);
        EXPECT_EQ(g->thumb->maxY, trackEnd + 40);
        EXPECT_EQ(g->listBottom, oldBottom + 40);
        CGumpManager::CloseAllGumps();
        CGumpManager::DrainDeferredDeletes();
    }
}

TEST_F(Skills, ShowRealShowsBaseValuesAndTheTotalIsAlwaysOfBaseValues) {
    CSkillGump* g = OpenSplit(3);
    const int slot = slotAt(0);
    // Copies the pixels of the total near the bottom right corner. A copy is needed because the
    // frame is drawn again when Show Real changes.
    auto totalArea = [g] {
        std::vector<Color16> px;
        const FrameBitmap* f = g->Frame(0);
        for (int y = g->height - 50; y < g->height - 25; ++y)
            for (int x = g->width - 112; x < g->width - 60; ++x) px.push_back(f->Pixels()[y * f->width + x]);
        return px;
    };
    auto rowArea = [g] {
        std::vector<Color16> px;
        const FrameBitmap* f = g->Frame(0);
        for (int y = g->RowTop(1); y < g->RowTop(2); ++y)
            for (int x = g->width - 110; x < g->width - 74; ++x) px.push_back(f->Pixels()[y * f->width + x]);
        return px;
    };
    // The hit width follows the shown value: 1 digit more with the base value.
    auto hitRight = [g] {
        // Starts on the name and walks right while the point still hits a skill, which gives the
        // last column that does.
        int right = g->listLeft + 22;
        while (g->HitTest(right + 1, RowY(g, 1)).skill) ++right;
        return right;
    };
    EXPECT_EQ(g->ShownValue(slot), g_skills.values[slot].value);
    const auto total = totalArea();
    const auto row = rowArea();
    // All three are measured before the box is switched, as there is no way to get the old picture
    // afterwards.
    const int right = hitRight();
    // Tells the window about the box directly, as a click on it would.
    g->OnControlChanged(g->showRealBox);
    EXPECT_TRUE(g->showReal);
    EXPECT_EQ(g->ShownValue(slot), g_skills.values[slot].base);
    EXPECT_NE(rowArea(), row);
    EXPECT_EQ(totalArea(), total);
    // For slot 0, for example, the shown text goes from value 100 to base 1000, and the extra
    // digit widens the area that can be hit.
    EXPECT_GT(hitRight(), right);
}

TEST_F(Skills, TheUseButtonSendsTheSkillAndTheLockButtonsCycle) {
    // Eight skills are opened to have a good chance of a usable one, since use buttons stand only
    // beside skills that can be used.
    CSkillGump* g = OpenSplit(8);
    CButtonGump* use = nullptr;
    for (CGump* c : Children(g))
        if (c->IsButtonGump() && static_cast<CButtonGump*>(c)->callback == &OnUseSkillButton)
            use = static_cast<CButtonGump*>(c);
    ASSERT_NE(use, nullptr) << "a usable skill among the first eight";
    const int skill = use->buttonId;
    // Bit 0 of a skill's flags marks it as usable, and only such a skill may have this button.
    EXPECT_TRUE(g_skillNames.flags[skill] & 1);
    use->OnLButtonDown(2, 2);
    use->OnLButtonUp(2, 2);
    const std::string text = std::to_string(skill) + " 0";
    ASSERT_EQ(g_sent.size(), 1u);
    // Four bytes stand before the text and a zero after it. For skill 9 the text is "9 0", 3
    // characters, and the packet is 8 bytes.
    ASSERT_EQ(g_sent[0].size(), text.size() + 5);
    EXPECT_EQ(g_sent[0][0], 0x12);
    EXPECT_EQ(g_sent[0][3], 36);
    EXPECT_EQ(std::string(g_sent[0].begin() + 4, g_sent[0].end()), text + std::string(1, '\0'));
    EXPECT_EQ(LastSkillUsed(), skill);
    EXPECT_EQ(MacroState().lastSkill, skill) << "the macros' LastSkill repeats it";

    const int slot = slotAt(1);
    SkillStateButton* lock = LockOf(g, slot);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->x, g->listRight + 24);
    // Two clicks take the lock from 0 through 1 to 2.
    lock->OnLButtonUp(1, 1);
    lock->OnLButtonUp(1, 1);
    EXPECT_EQ(g_skills.values[slot].lock, 2);
    ASSERT_EQ(g_sent.size(), 3u);
    // Packet 0 is the use request, so the lock packets are 1 and 2. Their numbers happen to equal
    // the states they carry, which is why i serves for both.
    for (int i : {1, 2}) {
        ASSERT_EQ(g_sent[static_cast<std::size_t>(i)].size(), 6u);
        EXPECT_EQ(g_sent[static_cast<std::size_t>(i)][0], 0x3A);
        EXPECT_EQ(g_sent[static_cast<std::size_t>(i)][4], slot);
        EXPECT_EQ(g_sent[static_cast<std::size_t>(i)][5], i);
    }
}

TEST_F(Skills, AnotherCharactersWindowKeepsItsOwnValuesAndChangesNothing) {
    // These numbers and the lock state differ from those SetUp gives the player, so a mix-up of
    // the two tables would show.
    std::vector<SkillValue> values(SkillTables::kSkillCount, SkillValue{777, 888, 1});
    GetSkillsWindow().SeparateListArrived(values);
    // Lookups for the player's window must not find this one, or the player's skill updates would
    // land in it.
    EXPECT_EQ(PlayerSkillGump(), nullptr) << "not the player's window";
    ASSERT_TRUE(CGumpManager::frontGump && CGumpManager::frontGump->IsSkillGump());
    auto* other = static_cast<CSkillGump*>(CGumpManager::frontGump);
    ClickArrow(other, 0);
    const int slot = slotAt(0);
    EXPECT_EQ(other->ShownValue(slot), 777);
    SkillStateButton* lock = LockOf(other, slot);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->normalArt, SkillStateButton::kFallingArt);
    // The lock is read-only here: the click sends nothing and changes neither the player's state
    // nor the window's copy.
    lock->OnLButtonUp(1, 1);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(g_skills.values[slot].lock, 0);
    EXPECT_EQ(other->ownLock[slot], 1);
    other->SetSkillValues(50, 1, 1, 1); // past the table: ignored
}

// The window's paper reaches past its scroll arrows and thumb: on the screen, the columns right of
// them show the window, not what lies behind it.
TEST_F(Skills, TheScrollArrowsAndThumbStandOnItsPaper) {
    MouseManager::startup();
    // A window of one colour fills the screen behind. Where the skills window leaves a gap, that
    // colour shows through.
    gumptest::TopLevel("behind", 0, 0, 640, 480); // every pixel 0x7C00
    std::vector<qxtest::ShardSkill> list;
    for (int s = 0; s < qxtest::kShardSkillCount; ++s) list.push_back(qxtest::StartingSkill(s));
    SetOpenOnSkillList(true);
    HandleSkills(qxtest::SkillListPacket(0, list));
    CSkillGump* g = PlayerSkillGump();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->width, qxfix::kSkillsWidth);
    MouseManager::OnMouseMove(639, 479); // the cursor out of the way
    // Drops earlier frames so that index 0 below is the one drawn by the next call.
    platform::headless::ClearFrames();
    CGumpManager::DrawAllGumps({0, 0, 640, 480}, true);
    const auto& shown = platform::headless::Frames().at(0);
    int arrowWidth = 0, arrowHeight = 0;
    GetGumpArtSize(2084, arrowWidth, arrowHeight);
    // A column just right of the scroll arrows, in screen coordinates, where the paper must still
    // be drawn.
    const int right = g->x + 294 + arrowWidth + 2;
    // Three heights inside the window: the middle of the up arrow, the thumb and the middle of the
    // down arrow, which is measured from the bottom.
    for (int y : {56 + arrowHeight / 2, 72 + 7, g->height - 12 - 66 + arrowHeight / 2})
        EXPECT_NE(shown.at(right, g->y + y), 0x7C00) << y;
}

TEST_F(Skills, TheSkillsPacketsOpenTheWindowOnlyWhenAskedAndKeepItCurrent) {
    std::vector<qxtest::ShardSkill> list;
    for (int s = 0; s < qxtest::kShardSkillCount; ++s) list.push_back(qxtest::StartingSkill(s));
    // A list that nobody asked for updates the values but must not open a window.
    HandleSkills(qxtest::SkillListPacket(0, list));
    EXPECT_EQ(PlayerSkillGump(), nullptr);
    SetOpenOnSkillList(true);
    HandleSkills(qxtest::SkillListPacket(0, list));
    CSkillGump* g = PlayerSkillGump();
    ASSERT_NE(g, nullptr);
    // The request is used up by the list that answers it, so a later list does not open the window
    // again.
    EXPECT_FALSE(GetOpenOnSkillList());
    EXPECT_EQ(g->x, 100);
    EXPECT_EQ(g->ShownValue(3), qxtest::StartingSkill(3).value);
    EXPECT_EQ(g->BaseValue(3), qxtest::StartingSkill(3).base);

    // A threshold of 1 reports the smallest change, so the rise of 2 tenths below is announced at
    // once.
    cfg::SkillReportDiff = 1;
    qxtest::ShardSkill raised = qxtest::StartingSkill(3);
    raised.value = static_cast<std::uint16_t>(raised.value + 2);
    HandleSkills(qxtest::SkillUpdatePacket(3, raised));
    EXPECT_EQ(g->ShownValue(3), raised.value);
    // Values are tenths, so the last digit goes after the point: 502 would read "50.2%".
    EXPECT_EQ(NewestLine(), std::string("Your skill in ") + g_skillNames.names[3] + " has increased by 0.2%.  It is now " +
                                std::to_string(raised.value / 10) + "." + std::to_string(raised.value % 10) + "%.");
    EXPECT_EQ(TextManager::Newest()->hue, 88);

    // Asked again while it is open and minimized: the same window comes back.
    g->minimized = 1;
    SetOpenOnSkillList(true);
    HandleSkills(qxtest::SkillListPacket(0, list));
    EXPECT_EQ(PlayerSkillGump(), g);
    EXPECT_FALSE(g->minimized);
}

TEST_F(Skills, ThePlayersWindowTakesTheSavedPlaceAndSize) {
    // The desktop file is made for this same serial, so the player has to exist before it is
    // restored.
    pPlayerObject = new CPlayerMobile(kPlayer, 400, 0);
    ASSERT_EQ(RestoreDesktop(qxfix::DesktopFile(kPlayer).Skills(40, 50, false, 297, 340).Bytes()), 1);
    std::vector<SkillValue> values(SkillTables::kSkillCount);
    GetSkillsWindow().SeparateListArrived(values);
    // Taking the record also removes it. It proves that the other character's window left it
    // alone, and it is why the desktop is restored once more below.
    EXPECT_EQ(TakeRestoreRecord(DSK_SKILLS).has_value(), true) << "another character's window leaves the record";
    ASSERT_EQ(RestoreDesktop(qxfix::DesktopFile(kPlayer).Skills(40, 50, true, 297, 340).Bytes()), 1);
    GetSkillsWindow().OpenSkillsWindow();
    CSkillGump* g = PlayerSkillGump();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->minimized);
    // The saved 40, 50 is the place of the minimized window. Where it returns to is kept apart in
    // restoreX, here still the 100 it opens with.
    EXPECT_EQ(g->x, 40);
    EXPECT_EQ(g->y, 50);
    EXPECT_EQ(g->restoreX, 100);
    // The saved 297 is rounded up to a multiple of 8, just as when resizing by hand.
    EXPECT_EQ(g->width, 304);
    EXPECT_EQ(g->height, 340);
    // Opening the window used the record up, so it is applied only once.
    EXPECT_FALSE(TakeRestoreRecord(DSK_SKILLS).has_value());
    EXPECT_EQ(GetDesktopWindows().skillsWindow(), g);
}

TEST_F(Skills, ASavedPlaceWhereNothingShowsIsBroughtOntoTheScreen) {
    pPlayerObject = new CPlayerMobile(kPlayer, 400, 0);
    // The x is 9 below the largest 32-bit int, so adding the window's width to it would overflow.
    // The y lies far above the screen.
    ASSERT_EQ(RestoreDesktop(qxfix::DesktopFile(kPlayer).Skills(2147483638, -70000, false, 297, 340).Bytes()), 1);
    GetSkillsWindow().OpenSkillsWindow();
    CSkillGump* g = PlayerSkillGump();
    ASSERT_NE(g, nullptr);
    // Too far right is brought to the right edge with the full width showing, and too far up to
    // the top.
    EXPECT_EQ(g->x, g_screenWidth - g->width);
    EXPECT_EQ(g->y, 0);
    // Minimizing stores the place to return to. Going there and back shows that the corrected
    // place was stored, not the one from the file.
    MinimizeGump(g);
    RestoreGump(g);
    EXPECT_EQ(g->x, g_screenWidth - g->width) << "restored where it was brought";
    EXPECT_EQ(g->y, 0);
}

// The client program: entering the world asks for the skills, and that list opens nothing; the
// paperdoll's skills button asks again and the window opens with the shard's values.
TEST(ClientSkills, ThePaperdollsSkillsButtonOpensTheWindow) {
    // Started before the client, whose run options are made from it. It also keeps the packets it
    // received for the checks at the end.
    qxtest::LoginShard shard;
    const std::uint32_t player = shard.Script().world.serial;
    qxtest::ClientRunOptions run = qxtest::ClientRunOn(shard);
    run.script = qxtest::LogInLines();
    for (const std::string& line : qxtest::EnterWorldLines()) run.script.push_back(line);
    // A double click on the player (both clicks in one step); the paperdoll the shard sends stands
    // at (640 - 260, 0), its skills button at (185, 151); the close waits for the list it asks for.
    for (const std::string& line :
         std::vector<std::string>{"7000 click 319 202", "7000 click 319 202", "7000 await sent-88", "7000 frame",
                                  "8500 click 575 158", "8500 await sent-3a-2", "8500 frame", "9000 close"})
        run.script.push_back(line);
    // Runs the whole client program with the script and returns once it has ended, so the packets
    // and the log are complete when they are read.
    const auto result = qxtest::RunClient(run);
    EXPECT_EQ(result.exitCode, 0);
    int requests = 0;
    // A request for skills is 10 bytes long, with 5 at index 5 and the player's serial, high byte
    // first, from index 6. Testing the size first keeps the reads inside the packet.
    for (const Bytes& p : shard.Game().ReceivedPackets())
        requests += p.size() == 10 && p[0] == 0x34 && p[5] == 5 && ReadBE32(p.data() + 6) == player;
    // One request on entering the world and one from the paperdoll's button.
    EXPECT_EQ(requests, 2) << result.log();
    const std::string log = result.log();
    const auto opened = log.find("CSkillGump::CSkillGump: the skills window opens.");
    ASSERT_NE(opened, std::string::npos) << log;
    // Searching on from just after the first entry finds a second opening, which would mean that
    // the list on entering the world opened a window too.
    EXPECT_EQ(log.find("CSkillGump::CSkillGump", opened + 1), std::string::npos) << "opened once";
}

} // namespace
