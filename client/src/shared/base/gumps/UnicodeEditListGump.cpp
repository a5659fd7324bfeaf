/*
 * Maintains a scrollable column of editable text rows, each an input control that is both a child
 * gump and an entry in lines. Adding, removing and scrolling shift the fields by kLinePitch and
 * hide those not wholly inside the panel, then refresh the down arrow and the background.
 * lineCount and firstShown drive that layout and must be up to date before either refresh.
 */
#include "gumps/UnicodeEditListGump.h"

#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/UnicodeInputControlGump.h"

#include <algorithm>
#include <iterator>
#include <string>

CUnicodeEditListGump::CUnicodeEditListGump(int gx, int gy, int listArt, int mostLines, int mostCharacters)
    : CEditListPanel(gx, gy, listArt), maximumLines(mostLines), maximumCharacters(std::clamp(mostCharacters, 0, 181)) {
    name = "unicode edit list gump";
    RedrawBackground();
    upButton = AddArrow(width - 14, 8, 2435, UnicodeEditListScrollUp);
    downButton = AddArrow(width - 14, height - 20, 2437, UnicodeEditListScrollDown);
}

CUnicodeEditListGump::~CUnicodeEditListGump() {
    // The line fields go with the other children in the base destructor.
    lines.clear();
    selected = nullptr;
}

void CUnicodeEditListGump::RedrawBackground() {
    RenderPanel(art - 1, lineCount > 0 ? (lineCount - firstShown) * kLinePitch + 13 : 0);
}

UnicodeEditLine* CUnicodeEditListGump::NodeOf(const CGump* field) { return RowOfField(lines, field); }

// Shows the arrow only if the rows from firstShown on run past the panel's bottom and another row
// is left to become the first.
void CUnicodeEditListGump::UpdateDownButton() {
    if (!downButton) return;
    const int rowsBelowTop = lineCount - firstShown;
    downButton->visible = kLineTop + kLinePitch * rowsBelowTop > height && firstShown + 1 < lineCount;
}

// Shifts the rows from index first on and recomputes which are fully visible; earlier rows are
// left alone. Rows without a field still count toward the index.
void CUnicodeEditListGump::MoveLines(int first, int dy) {
    int i = 0;
    for (UnicodeEditLine& line : lines) {
        if (i++ < first || !line.field) continue;
        line.field->y += dy;
        line.field->visible = line.field->y >= kLineTop && line.field->y + kLinePitch <= height;
    }
}

void CUnicodeEditListGump::AddLine(const char16_t* text, int value) {
    if (lineCount >= maximumLines) return;
    // Taken before the count goes up, so the new row lands just below the present last one. With 5
    // lines and firstShown 2 it is row 3 of the panel.
    const int row = lineCount - firstShown;
    ++lineCount;
    auto* field = new CUnicodeInputControlGump(kLineX, kLineTop + kLinePitch * row, this, kLineWidth, kLinePitch,
                                               CUnicodeInputControlGump::Text, maximumCharacters, 1, kRowHue, !newMode,
                                               false, false);
    lines.push_back(UnicodeEditLine{field});
    // The field keeps the address of its entry, so lines must not relocate its elements when it
    // grows or shrinks.
    field->listNode = &lines.back();
    field->visible = field->y >= kLineTop && field->y + kLinePitch <= height;
    field->AddToParent(this);
    field->value = value;
    field->SetText(text);
    UpdateDownButton();
    RedrawBackground();
}

void CUnicodeEditListGump::AddLineAscii(const char* text, int value) {
    std::u16string wide;
    // Goes through unsigned char so that bytes above 127 become U+0080 to U+00FF and are not
    // sign-extended.
    for (const char* p = text ? text : ""; *p; ++p) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    AddLine(wide.c_str(), value);
}

// Takes a row out and closes the gap. The selection, the keyboard focus and the field's back
// pointer are cleared before the gump is deleted, so none of them is left pointing at it. The
// field is read before the erase, after which node is no longer valid.
void CUnicodeEditListGump::RemoveLine(UnicodeEditLine* node) {
    const auto it = Position(lines, node);
    if (it == lines.end()) return;
    if (selected == node) selected = nullptr;
    const int index = static_cast<int>(std::distance(lines.begin(), it));
    CUnicodeInputControlGump* field = it->field;
    lines.erase(it);
    if (field) {
        if (CGumpManager::textFocusGump == field) CGumpManager::textFocusGump = nullptr;
        field->listNode = nullptr;
        CGumpManager::DeleteGump(field);
    }
    // The lines keep the pitch of the layout, whatever the height of the line art.
    MoveLines(index, -kLinePitch);
    --lineCount;
    // The first shown line was the last one: the panel shows the one before it.
    if (firstShown > 0 && firstShown >= lineCount) ScrollUp();
    UpdateDownButton();
    RedrawBackground();
    if (parent) parent->OnControlChanged(this);
}

void CUnicodeEditListGump::ScrollUp() {
    if (firstShown <= 0) return;
    --firstShown;
    MoveLines(0, kLinePitch);
    if (upButton) upButton->visible = firstShown > 0;
    UpdateDownButton();
    RedrawBackground();
}

// Scrolls until the last row stands at the top and no further: with 5 lines firstShown ends at 4.
void CUnicodeEditListGump::ScrollDown() {
    if (firstShown + 1 >= lineCount) return;
    ++firstShown;
    MoveLines(0, -kLinePitch);
    if (upButton) upButton->visible = 1;
    UpdateDownButton();
    RedrawBackground();
}

void CUnicodeEditListGump::OnControlChanged(CGump* control) {
    UnicodeEditLine* node = NodeOf(control);
    // Controls that belong to no row are ignored and not passed on to the parent.
    if (!node || !node->field) return;
    RowChanged(*this, lines, node, newMode ? u"(new)" : u"", kLineTop);
    if (parent) parent->OnControlChanged(this);
}

void CUnicodeEditListGump::OnTabKey() { TabToNextRow(*this, lines, kLinePitch); }

void CUnicodeEditListGump::OnControlClicked(CGump* control) { SelectRow(lines, selected, savedHue, control); }

void CUnicodeEditListGump::OnFocusLost() { Deselect(selected, savedHue); }

void CUnicodeEditListGump::OnKey(int key) {
    // Delete works only in new mode and spares the last row, so this key cannot empty the list.
    // selected is tested before lines.back(), which must not be called on an empty list.
    if (!newMode || key != kKeyDelete || !selected || selected == &lines.back()) return;
    RemoveLine(selected);
}

// A button callback gets a plain gump pointer, so it checks that the gump is still live before
// asking its type, and the type before the cast.
void UnicodeEditListScrollUp(CGump* g) {
    if (g && MemoryManager::isLive(g) && g->IsUnicodeEditListGump()) static_cast<CUnicodeEditListGump*>(g)->ScrollUp();
}

void UnicodeEditListScrollDown(CGump* g) {
    if (g && MemoryManager::isLive(g) && g->IsUnicodeEditListGump()) static_cast<CUnicodeEditListGump*>(g)->ScrollDown();
}
