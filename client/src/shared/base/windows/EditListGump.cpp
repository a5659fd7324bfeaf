/*
 * Keeps a list of rows beside the text field gump that shows each one, and scrolls by moving the
 * fields. topIndex counts the rows scrolled off the top, and rowCount must match the list, since
 * the panel height and both arrows are worked out from the two. Adding, removing and scrolling
 * each change the counters, shift or place the fields, set the arrows and then render. Row changes
 * and removals are reported to the parent through OnControlChanged.
 */
#include "windows/EditListGump.h"

#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "render/Blitters.h"

#include <iterator>

namespace {

constexpr int kRowFont = 1;
constexpr int kUpArt = 2435, kDownArt = 2437;

} // namespace

CEditListGump::CEditListGump(int gx, int gy, int listArt, int maximumRows)
    : CEditListPanel(gx, gy, listArt), maxRows(maximumRows) {
    name = "edit list gump";
    Render();
    scrollUpButton = AddArrow(width - 14, 8, kUpArt, OnEditListScrollUp);
    scrollDownButton = AddArrow(width - 14, height - 20, kDownArt, OnEditListScrollDown);
}

CEditListGump::~CEditListGump() {
    // The row fields go with the other children in the base destructor.
    rows.clear();
    selectedRow = nullptr;
}

// The first rows follow the lines of the list art: 3, 20, 38, 55, 73, 88, 105, ...
int CEditListGump::RowY(int position) {
    switch (position) {
    case 2: return 38;
    case 3: return 55;
    case 4: return 73;
    default: return kRowPitch * position + kRowTop;
    }
}

int CEditListGump::Step() { return GumpArtHeight(kStepArt) + 1; }

EditListRow* CEditListGump::RowOf(const CGump* field) { return RowOfField(rows, field); }

void CEditListGump::Render() { RenderPanel(art + 1, rowCount > 0 ? (rowCount - topIndex) * kRowPitch + 9 : 0); }

void CEditListGump::MoveRows(int first, int dy) {
    const int step = Step();
    int i = 0;
    for (EditListRow& row : rows) {
        if (i++ < first || !row.field) continue;
        row.field->y += dy;
        row.field->visible = Fits(row.field->y, step);
    }
}

// At maxRows the call does nothing. The new row's place counts from the top shown row: with five
// rows and topIndex 2 it is position 3, y 55.
void CEditListGump::AddLine(const char* text, int value) {
    if (rowCount >= maxRows) return;
    const int rowY = RowY(rowCount - topIndex);
    ++rowCount;
    if (topIndex + 1 < rowCount) scrollDownButton->visible = 1;
    auto* field = new CInputControlGump(textX, rowY, this, kRowWidth, kRowHeight, CInputControlGump::Text, maxLength,
                                        kRowFont, kRowHue, !newRowMode, false, false);
    field->pickPlayer = newRowMode;
    field->visible = Fits(rowY, kRowHeight);
    field->AddToParent(this);
    field->value = value;
    field->SetText(text ? text : "");
    rows.push_back(EditListRow{field});
    Render();
}

// Entries of a std::list keep their addresses when others go, so selectedRow needs clearing only
// when it is the row removed. The index is taken before the erase; afterwards it names the row
// that followed, where the closing up starts.
void CEditListGump::RemoveLine(EditListRow* row) {
    const auto it = Position(rows, row);
    if (it == rows.end()) return;
    if (selectedRow == row) selectedRow = nullptr;
    const int index = static_cast<int>(std::distance(rows.begin(), it));
    CInputControlGump* field = it->field;
    rows.erase(it);
    if (field) {
        if (CGumpManager::textFocusGump == field) CGumpManager::textFocusGump = nullptr;
        CGumpManager::DeleteGump(field);
    }
    MoveRows(index, -Step());
    --rowCount;
    // The top row was the last one: the panel shows the one before it.
    if (topIndex > 0 && topIndex >= rowCount) ScrollUp();
    // Tested after ScrollUp, which turns this arrow on: from three rows with topIndex 2, removing
    // one gives rowCount 2 and topIndex 1, so it goes off again.
    if (topIndex + 1 >= rowCount) scrollDownButton->visible = 0;
    Render();
    if (parent) parent->OnControlChanged(this);
}

void CEditListGump::ScrollUp() {
    if (topIndex <= 0) return;
    --topIndex;
    MoveRows(0, Step());
    scrollUpButton->visible = topIndex > 0;
    scrollDownButton->visible = 1;
    Render();
}

void CEditListGump::ScrollDown() {
    // Scrolling stops with the last row on top, so one row stays in view.
    if (topIndex + 1 >= rowCount) return;
    ++topIndex;
    MoveRows(0, -Step());
    if (topIndex >= rowCount - 1) scrollDownButton->visible = 0;
    scrollUpButton->visible = 1;
    Render();
}

void CEditListGump::OnControlChanged(CGump* control) {
    EditListRow* row = RowOf(control);
    if (!row || !row->field) return;
    RowChanged(*this, rows, row, newRowMode ? "(new)" : "", 7);
    if (parent) parent->OnControlChanged(this);
}

void CEditListGump::OnTabKey() { TabToNextRow(*this, rows, kRowHeight); }

void CEditListGump::OnControlClicked(CGump* control) { SelectRow(rows, selectedRow, selectedRowHue, control); }

void CEditListGump::EndEdit() { Deselect(selectedRow, selectedRowHue); }

void CEditListGump::OnKey(int key) {
    // The last row is exempt, and testing selectedRow first keeps rows.back() from being called on
    // an empty list.
    if (!newRowMode || key != kKeyDelete || !selectedRow || selectedRow == &rows.back()) return;
    RemoveLine(selectedRow);
}

void OnEditListScrollUp(CGump* g) {
    if (g && MemoryManager::isLive(g) && g->IsEditListGump()) static_cast<CEditListGump*>(g)->ScrollUp();
}

void OnEditListScrollDown(CGump* g) {
    if (g && MemoryManager::isLive(g) && g->IsEditListGump()) static_cast<CEditListGump*>(g)->ScrollDown();
}
