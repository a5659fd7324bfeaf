#include "windows/EditListGump.h"

#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "render/Blitters.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int kKeyEnd = 0xE023, kKeyDelete = 0xE02E;
constexpr int kRowFont = 1, kRowHue = 902, kSelectedHue = 88;
constexpr int kUpArt = 2435, kDownArt = 2437;

CButtonGump* addArrow(CGump* list, int x, int y, int art, ButtonCallback callback) {
    auto* b = new CButtonGump(x, y, list, CButtonGump::Repeat, 0, callback, art, art, 0);
    b->hoverArt = art + 1;
    b->visible = 0;
    b->AddToParent(list);
    return b;
}

} // namespace

CEditListGump::CEditListGump(int gx, int gy, int listArt, int maximumRows)
    : CGump(gx, gy, nullptr, 1, 0, 0), maxRows(maximumRows) {
    name = "edit list gump";
    art = listArt;
    GetGumpArtSize(art, width, height);
    stride = width;
    MakeFrame(0);
    Render();
    scrollUpButton = addArrow(this, width - 14, 8, kUpArt, OnEditListScrollUp);
    scrollDownButton = addArrow(this, width - 14, height - 20, kDownArt, OnEditListScrollDown);
}

CEditListGump::~CEditListGump() {
    // The row fields go with the other children in the base destructor.
    rows.clear();
    selectedRow = nullptr;
    FreeFrames("editlist frame0 pBMP", "editlist framedata");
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

EditListRow* CEditListGump::RowOf(const CGump* field) {
    if (!field) return nullptr;
    for (EditListRow& row : rows)
        if (row.field == field) return &row;
    return nullptr;
}

void CEditListGump::Render() {
    FrameBitmap* bitmap = Frame(0);
    if (!bitmap) return;
    Color16* px = bitmap->Pixels();
    std::fill_n(px, static_cast<std::size_t>(bitmap->width) * bitmap->height, Color16{0});
    DrawGumpArt(BlitSpanCopy, art, 0, 0, px, bitmap->width, bitmap->height);
    if (rowCount > 0)
        DrawGumpArtClipped(BlitSpanCopy, art + 1, ScreenRect{0, 0, width, (rowCount - topIndex) * kRowPitch + 9}, 0, 0,
                           px, bitmap->width, bitmap->height);
}

void CEditListGump::SetHue(CInputControlGump* field, int newHue) {
    if (!field || field->hue == newHue) return;
    field->hue = static_cast<std::uint16_t>(newHue);
    field->Render();
}

void CEditListGump::MoveRows(int first, int dy) {
    const int step = Step();
    int i = 0;
    for (EditListRow& row : rows) {
        if (i++ < first || !row.field) continue;
        row.field->y += dy;
        row.field->visible = Fits(row.field->y, step);
    }
}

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

void CEditListGump::RemoveLine(EditListRow* row) {
    const auto it = std::find_if(rows.begin(), rows.end(), [row](const EditListRow& r) { return &r == row; });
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
    CInputControlGump* field = row->field;
    const bool last = row == &rows.back();
    if (last && field->text[0]) {
        AddLine(newRowMode ? "(new)" : "", 0);
        SetHue(field, kRowHue);
    } else if (field->text[0] || last) {
        SetHue(field, kRowHue);
    } else {
        auto it = std::find_if(rows.begin(), rows.end(), [row](const EditListRow& r) { return &r == row; });
        CInputControlGump* next = it != rows.begin() ? std::prev(it)->field : std::next(it)->field;
        CGumpManager::ReleaseTextFocus();
        CGumpManager::SetTextFocus(next);
        next->OnKey(kKeyEnd);
        next->Render();
        if (next->y <= 7) ScrollUp();
        RemoveLine(row);
    }
    if (parent) parent->OnControlChanged(this);
}

void CEditListGump::OnTabKey() {
    EditListRow* row = RowOf(CGumpManager::textFocusGump);
    if (!row) return;
    auto it = std::find_if(rows.begin(), rows.end(), [row](const EditListRow& r) { return &r == row; });
    if (std::next(it) == rows.end()) return;
    CInputControlGump* next = std::next(it)->field;
    CGumpManager::SetTextFocus(next);
    next->Render();
    if (next->y + kRowHeight > height) ScrollDown();
}

void CEditListGump::OnControlClicked(CGump* control) {
    if (selectedRow && selectedRow->field) SetHue(selectedRow->field, selectedRowHue);
    selectedRow = RowOf(control);
    if (!selectedRow || !selectedRow->field) {
        selectedRow = nullptr;
        return;
    }
    selectedRowHue = selectedRow->field->hue;
    SetHue(selectedRow->field, kSelectedHue);
    CGumpManager::SetTextFocus(this);
}

void CEditListGump::EndEdit() {
    if (selectedRow && selectedRow->field) SetHue(selectedRow->field, selectedRowHue);
    selectedRow = nullptr;
}

void CEditListGump::OnKey(int key) {
    if (!newRowMode || key != kKeyDelete || !selectedRow || selectedRow == &rows.back()) return;
    RemoveLine(selectedRow);
}

void CEditListGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    BlitFrame(Frame(0), clip, true);
    for (CGump* child = lastChild; child && QX_VALID(child); child = child->prevSibling) child->Draw(clip);
}

bool CEditListGump::IsPointInside(int px, int py) {
    const FrameBitmap* bitmap = Frame(0);
    return bitmap && px >= 0 && py >= 0 && px < bitmap->width && py < bitmap->height;
}

void CEditListGump::OnLButtonDown(int px, int py) { PressList(this, mouse, px, py); }

void CEditListGump::OnLButtonUp(int, int) { ReleaseList(mouse); }

void CEditListGump::HandleMouseDrag(int px, int py) { DragList(this, mouse, px, py); }

void CEditListGump::HandleMouseTick() { EndClickCountOnTimeOut(mouse.press); }

void CEditListGump::OnRButtonUp(int, int) {
    if (parent) parent->OnRButtonUp(0, 0);
}

void OnEditListScrollUp(CGump* g) {
    if (g && MemoryManager::isLive(g) && g->IsEditListGump()) static_cast<CEditListGump*>(g)->ScrollUp();
}

void OnEditListScrollDown(CGump* g) {
    if (g && MemoryManager::isLive(g) && g->IsEditListGump()) static_cast<CEditListGump*>(g)->ScrollDown();
}
