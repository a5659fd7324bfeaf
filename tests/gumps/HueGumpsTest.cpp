// The colour pickers: the swatch grid and the picker window with the dye request's reply.
#include "support/GumpTestSupport.h"

#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/HueGumps.h"
#include "gumps/MouseManager.h"
#include "net/ClientSock.h"
#include "render/HueManager.h"
#include "support/TestShard.h"

#include <gtest/gtest.h>

#include <vector>

using namespace gumptest;

namespace {

// Each entry is an art id with its width and height. The first one gives the picker its width of
// 260, on which the centring check of the dye picker rests.
void StartPickerArt() { Start({{2310, 260, 170}, {2311, 30, 20}, {2312, 30, 20}, {2313, 30, 20}, {2117, 10, 16}}); }

// The picker's selectedHue is one above the record it shows, so hue 2 has the colour of record 1.
// The cells of CHueControl pass their value unchanged.
Color16 Swatch(int recordIndex) { return HueManager::Find(recordIndex)->colors[16]; }

// Pixels are stored row by row, so y rows of the frame's width come before the wanted one. Nothing
// is checked against the edges, so x and y must lie inside the frame.
Color16 PixelOf(const CGump* g, int x, int y) {
    const FrameBitmap* f = g->Frame(0);
    return f->Pixels()[y * f->width + x];
}

// The picker's children, newest first: the thumb, OK, the raise arrow, the lower arrow.
void Click(CGump* child) {
    child->OnLButtonDown(1, 1);
    child->OnLButtonUp(1, 1);
}
// The buttons are found by their place after the thumb, so a child added between them, or another
// order of creation, would make these three helpers return the wrong gump.
CGump* OkButton(CHueGump* picker) { return picker->thumb->nextSibling; }
CGump* RaiseArrow(CHueGump* picker) { return OkButton(picker)->nextSibling; }
CGump* LowerArrow(CHueGump* picker) { return RaiseArrow(picker)->nextSibling; }

// A function with a static list lets the callback below work without capturing anything. The list
// outlives a test, so its user clears it first.
std::vector<int>& Picked() {
    static std::vector<int> picked;
    return picked;
}

TEST(HuePicker, CornersAndShadesPickTheirHue) {
    StartPickerArt();
    auto* picker = new CHueGump(100, 100, 120, false, nullptr, 3);
    picker->AddToParent(nullptr);
    EXPECT_EQ(picker->width, 260);
    // Cells are 8 pixels wide and high from (34, 34), and the hue is row x 100 + column x 5 +
    // shade + 2. For (193, 113) the column is 159 / 8 = 19 and the row 79 / 8 = 9, which gives
    // 1001 in shade 4. (41, 41) is the last pixel of the first cell.
    struct Case {
        int shade, x, y, hue;
    } cases[] = {{0, 34, 34, 2}, {4, 193, 113, 9 * 100 + 19 * 5 + 4 + 2}, {2, 50, 42, 100 + 10 + 4}, {0, 41, 41, 2}};
    // The picker is kept between the cases, so the arrows walk the shade from 0 up to 4, down to 2
    // and back to 0.
    for (const Case& c : cases) {
        while (picker->shade < c.shade) Click(RaiseArrow(picker));
        while (picker->shade > c.shade) Click(LowerArrow(picker));
        picker->OnLButtonDown(c.x, c.y);
        picker->OnLButtonUp(c.x, c.y);
        EXPECT_EQ(picker->selectedHue, c.hue) << c.x << "," << c.y << " shade " << c.shade;
        // The chosen cell is marked; the cells show colour 16 of their hue in this shade.
        const int row = (c.y - 34) / 8, column = (c.x - 34) / 8;
        // The mark sits in the middle of the cell and leaves its corner free, so the corner still
        // shows the swatch.
        EXPECT_EQ(PixelOf(picker, 34 + 8 * column + 4, 34 + 8 * row + 4), 0x7FFF);
        EXPECT_EQ(PixelOf(picker, 34 + 8 * column, 34 + 8 * row), Swatch(row * 100 + column * 5 + c.shade + 1));
    }
    Click(LowerArrow(picker));
    EXPECT_EQ(picker->shade, 0) << "the shade stops at 0";
    EXPECT_EQ(picker->selectedHue, 2);
    // A thumb at the end of its way means the last shade, and the chosen cell keeps its place: 0 +
    // 0 + 4 + 2 = 6.
    picker->OnThumbMove(140, 140, picker->thumb);
    EXPECT_EQ(picker->shade, 4);
    EXPECT_EQ(picker->selectedHue, 6);
    // Dragging over the grid keeps picking; outside it the hue stays.
    picker->OnLButtonDown(34, 34);
    picker->HandleMouseDrag(42, 34);
    EXPECT_EQ(picker->selectedHue, 5 + 4 + 2);
    // Column (250 - 34) / 8 = 27 is past the last one, 19, so this move picks nothing.
    picker->HandleMouseDrag(250, 34);
    EXPECT_EQ(picker->selectedHue, 11);
    // A press on the grid picks a colour and does not drag the window.
    EXPECT_EQ(picker->x, 100);
}

TEST(HuePicker, TheShadeArrowsRedrawAlsoAtTheEndsOfTheRange) {
    StartPickerArt();
    MouseManager::startup();
    auto* picker = new CHueGump(100, 100, 120, false, nullptr, 3);
    picker->AddToParent(nullptr);
    // These clicks go through the mouse manager in screen coordinates. The picker stands at (100,
    // 100), so x 132 and 290 are 32 and 190 inside it, and y 250 is 150.
    struct Case {
        const char* what;
        int x;       // the arrow's middle on the screen
        int shade;   // afterwards
    } cases[] = {{"lower at 0", 132, 0}, {"raise", 290, 1}, {"raise", 290, 2}, {"raise", 290, 3}, {"raise", 290, 4},
                 {"raise at 4", 290, 4}, {"lower", 132, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int hue = picker->selectedHue, shade = picker->shade;
        // A stale preview and a thumb out of place: the arrow puts both right.
        picker->Frame(0)->Pixels()[34 * picker->Frame(0)->width + 34] = 0x1234;
        // The stray place must differ from the one the thumb belongs at, so shade 4 is given the
        // low end and the others a place at 4.
        picker->thumb->SetPosition(c.shade == 4 ? 0 : 4, 4);
        // Read back after the move, so the comparison uses the place the thumb really took.
        const int stray = picker->thumb->x;
        MouseManager::OnLButtonDown(c.x, 250);
        MouseManager::OnLButtonUp(c.x, 250);
        EXPECT_EQ(picker->shade, c.shade);
        // The cell stays the same, so the hue moves by as much as the shade, and by 0 at either
        // end of the range.
        EXPECT_EQ(picker->selectedHue, hue + c.shade - shade);
        EXPECT_EQ(PixelOf(picker, 34, 34), Swatch(c.shade + 1));
        EXPECT_NE(picker->thumb->x, stray) << "the thumb stands at the shade";
    }
    // The capture is dropped before the picker is deleted, so the mouse manager keeps no pointer
    // to it or its children.
    MouseManager::SetCapture(nullptr);
    CGumpManager::DeleteGump(picker);
}

TEST(HuePicker, AColourSettingHearsTheChoiceOrTheCancel) {
    StartPickerArt();
    Picked().clear();
    auto open = [] {
        auto* picker = new CHueGump(100, 100, 120, true, "Sample", 3);
        picker->huePicked = [](int hue) { Picked().push_back(hue); };
        picker->AddToParent(nullptr);
        return picker;
    };
    CHueGump* picker = open();
    picker->OnRButtonUp(5, 5);
    EXPECT_FALSE(MemoryManager::isLive(picker));
    picker = open();
    picker->OnLButtonDown(42, 34);
    Click(OkButton(picker));
    EXPECT_FALSE(MemoryManager::isLive(picker));
    // The right click reports -1 for the cancel. The second picker reports column 1 of row 0 in
    // shade 0: 5 + 2 = 7.
    EXPECT_EQ(Picked(), (std::vector<int>{-1, 7}));
}

TEST(HuePicker, TheDyeReplyGoesOnlyWhenAnsweredAndConnected) {
    StartPickerArt();
    qxtest::TestShard shard;
    g_pClientSock = new CClientSock;
    ASSERT_EQ(g_pClientSock->Connect(qxtest::TestShard::Address(), shard.Port()), 1);

    auto* dye = new CHueGump(0x40001234, 0x0102, 0x0EFF);
    dye->AddToParent(nullptr);
    EXPECT_EQ(dye->x, (640 - 260) / 2);
    // The dye picker opens on the first cell in shade 1: 0 + 0 + 1 + 2 = 3.
    EXPECT_EQ(dye->selectedHue, 3);
    EXPECT_EQ(dye->shade, 1);
    dye->OnRButtonUp(5, 5);
    ASSERT_TRUE(MemoryManager::isLive(dye)) << "a right click leaves the dye picker open";
    dye->OnLButtonDown(50, 42); // row 1, column 2, shade 1
    Click(OkButton(dye));
    EXPECT_FALSE(MemoryManager::isLive(dye));
    // The packet travels through a real socket, so the test polls until the shard has it.
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return !shard.ReceivedPackets().empty(); }));
    // After the packet id come the constructor's first argument in four bytes, its second in two
    // and the hue in two, high byte first. Hue 113 fits in the low byte.
    EXPECT_EQ(shard.ReceivedPackets()[0],
              (qxtest::Bytes{0x95, 0x40, 0x00, 0x12, 0x34, 0x01, 0x02, 0x00, 100 + 10 + 1 + 2}));

    // Closed unanswered, or answered without a connection: nothing is sent.
    (new CHueGump(0x40000001, 1, 0x0EFF))->AddToParent(nullptr);
    CGumpManager::CloseAllGumps();
    EXPECT_EQ(CGumpManager::frontGump, nullptr);
    delete g_pClientSock;
    // Cleared after the delete, so the next picker finds no connection instead of a dangling
    // pointer.
    g_pClientSock = nullptr;
    dye = new CHueGump(0x40000002, 2, 0x0EFF);
    dye->AddToParent(nullptr);
    Click(OkButton(dye));
    EXPECT_FALSE(MemoryManager::isLive(dye));
    EXPECT_EQ(shard.ReceivedPackets().size(), 1u);
}

TEST(HueControl, LayoutsGiveTheirCells) {
    Start();
    CHueControl first(0, 0, 80, 80, 0, nullptr, 0, false);
    // The other columns count up by 1 per row and 8 per column from 1001, but the last one holds
    // 1057 in each row.
    for (int row = 0; row < 8; ++row) EXPECT_EQ(first.CellValue(row, 7), 1057) << row;
    EXPECT_EQ(first.CellValue(1, 2), 1001 + 1 + 16);
    CHueControl other(0, 0, 80, 80, 9, nullptr, 0, false);
    EXPECT_EQ(other.layout, 0);
    CHueControl skin(0, 0, 60, 80, 2, nullptr, 0, false);
    EXPECT_EQ(skin.columns, 6);
    EXPECT_EQ(skin.CellValue(7, 5), 1148);
    CHueControl wide(0, 0, 200, 300, 4, nullptr, 0, false);
    // In this layout the value grows by 5 per column from the row's start: column 2 of row 0 is
    // 201 + 10 = 211.
    const int starts[] = {201, 401, 801, 102, 202, 402, 802, 103, 203};
    for (int row = 0; row < 9; ++row) EXPECT_EQ(wide.CellValue(row, 0), starts[row]) << row;
    EXPECT_EQ(wide.CellValue(2, 19), 801 + 95);
    EXPECT_EQ(wide.CellValue(0, 2), 211);
    CHueControl tiny(0, 0, 5, 5, 3, nullptr, 0, false); // narrower than its 20 columns
    tiny.OnLButtonDown(4, 4);
    EXPECT_EQ(tiny.selectedColumn, 2) << "cells of one pixel after a margin of 2";
}

TEST(HueControl, ClicksAndMovesSelectAndNotify) {
    Start();
    struct Target : TestGump {
        using TestGump::TestGump;
        // The cast holds because the grid below is the only control that reports to this target.
        void OnControlChanged(CGump* control) override { seen.push_back(static_cast<CHueControl*>(control)->selectedHue); }
        std::vector<int> seen;
    };
    // Declared before the grid, so it is destroyed after it and the grid's pointer stays valid.
    Target target("target", 0, 0, 10, 10);
    // 83 x 85 in 8 x 8 cells of 10: margins 1 and 2.
    CHueControl grid(0, 0, 83, 85, 0, &target, 0, false);
    EXPECT_EQ(grid.leftMargin, 1);
    EXPECT_EQ(grid.topMargin, 2);
    EXPECT_EQ(PixelOf(&grid, 1 + 5 - 1, 2 + 5), 0x7FFF) << "the mark of the first cell";
    EXPECT_EQ(PixelOf(&grid, 1 + 15, 2 + 25), Swatch(grid.CellValue(2, 1)));
    // A move alone already selects: (16 - 1) / 10 = column 1 and (27 - 2) / 10 = row 2. It also
    // notifies the target, but the grid stays visible.
    grid.HandleMouseMove(1 + 15, 2 + 25);
    EXPECT_EQ(grid.selectedHue, 1001 + 2 + 8);
    EXPECT_EQ(grid.visible, 1);
    EXPECT_EQ(PixelOf(&grid, 1 + 15 - 1, 2 + 25), 0x7FFF);
    grid.OnLButtonDown(500, -20); // clamped into the grid
    EXPECT_EQ(grid.selectedRow, 0);
    EXPECT_EQ(grid.selectedColumn, 7);
    EXPECT_EQ(grid.visible, 0) << "a click chooses and closes the grid";
    EXPECT_EQ(target.seen, (std::vector<int>{1011, 1057}));
}

} // namespace
