/*
 * Draws a fixed list of rows into its own frame and turns a press into a value for the owner's
 * field. Render repaints the frame when the hover state changes, while Draw just copies it to the
 * screen. A press is remembered by OnLButtonDown and carried out once by ChooseAt, from the next
 * tick or from the release, whichever comes first. Code that fills the entry arrays and count has
 * to call Render afterwards.
 */
#include "gumps/PanelChoiceGump.h"

#include "core/Utilities.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/MouseManager.h"
#include "render/FontManager.h"

#include <algorithm>

namespace {

constexpr int kFont = 9, kHoverHue = 33, kTextHue = 902;

void rowMetrics(int& height, int& baseline) {
    int width = 0;
    FontManager::GetStringExtent(kFont, "Aq", width, height, baseline);
    // Render steps by this height and RowAt divides by it, so zero would mean an endless list or a
    // division by zero.
    if (height <= 0) height = 1;
}

} // namespace

CPanelChoiceGump::CPanelChoiceGump(int gx, int gy, int w, int h, CGump* ownerG, CInputControlGump* field, int panelArt)
    : CGump(gx, gy, nullptr, 1, w, h), ownerGump(ownerG), ownerField(field) {
    name = "CPanelChoiceGump";
    art = panelArt;
    stride = width;
    MakeFrame(0);
    listRect = ScreenRect{0, 0, width, height};
    // count is still 0 here, so this draws no entries.
    Render();
}

CPanelChoiceGump::~CPanelChoiceGump() {
    if (CGumpManager::modalGump == this) CGumpManager::modalGump = nullptr;
    FreeFrames("CPanelChoiceGump frame0 pBMP", "CPanelChoiceGump framedata");
    // The owner may be deleted before the panel, so its liveness is tested before it is told.
    if (ownerGump && ownerField && MemoryManager::isLive(ownerGump)) ownerGump->OnChoiceListClosed();
}

void CPanelChoiceGump::Render() {
    FrameBitmap* bitmap = Frame(0);
    if (!bitmap) return;
    int rowHeight = 0, baseline = 0;
    rowMetrics(rowHeight, baseline);
    const ScreenRect clip{std::max(listRect.left, 0), std::max(listRect.top, 0), std::min(listRect.right, width),
                          std::min(listRect.bottom, height)};
    const int entries = std::clamp(count, 0, kMaxEntries);
    for (int i = std::max(firstShown, 0), top = listRect.top; i < entries && top < listRect.bottom; ++i, top += rowHeight) {
        // While the pointer is over the panel every row takes the hover hue; otherwise an entry
        // hue of 0 stands for the default text hue.
        const int hue = i == hoverRow || pointerOver ? kHoverHue : hues[i] ? hues[i] : kTextHue;
        FontManager::DrawStringBufEllips(listRect.left, top + baseline, kFont, hue, texts[i], bitmap->Pixels(),
                                         bitmap->width, clip);
    }
}

void CPanelChoiceGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    BlitFrame(Frame(0), clip, true);
    for (CGump* child = lastChild; child && QX_VALID(child); child = child->prevSibling) child->Draw(clip);
}

bool CPanelChoiceGump::IsPointInside(int px, int py) { return px >= 0 && py >= 0 && px < width && py < height; }

int CPanelChoiceGump::RowAt(int px, int py) const {
    if (px < listRect.left || px >= listRect.right || py < listRect.top || py >= listRect.bottom) return -1;
    int rowHeight = 0, baseline = 0;
    rowMetrics(rowHeight, baseline);
    // Has to match the layout in Render: with rows 14 high and firstShown 0, a point 30 below the
    // list's top is in row 30 / 14 = 2.
    const int row = std::max(firstShown, 0) + (py - listRect.top) / rowHeight;
    return row < std::min(count, kMaxEntries) ? row : -1;
}

void CPanelChoiceGump::HandleMouseMove(int px, int py) {
    if (!pointerOver) {
        pointerOver = 1;
        Render();
    }
    ResetCursorForType(0);
    const int row = RowAt(px, py);
    if (row == hoverRow) return;
    hoverRow = row;
    Render();
}

void CPanelChoiceGump::HandleMouseMoveAway() {
    if (pointerOver) {
        pointerOver = 0;
        Render();
    }
    if (hoverRow >= 0) {
        hoverRow = -1;
        Render();
    }
}

void CPanelChoiceGump::HandleMouseDrag(int, int) { ResetCursorForType(0); }

void CPanelChoiceGump::OnLButtonDown(int px, int py) {
    pressX = px;
    pressY = py;
    held = 1;
    // Starting at 1 makes the first tick reach 2 and choose. The owner is told now and again after
    // the choice.
    chooseCounter = 1;
    BringToFront(false);
    if (ownerGump) ownerGump->OnControlChanged(this);
}

void CPanelChoiceGump::HandleMouseTick() {
    if (!held) return;
    if (++chooseCounter < 2) return;
    chooseCounter = 0;
    // One choice per press: the panel stays open.
    held = 0;
    ChooseAt(pressX, pressY);
}

// A press released before its choose tick chooses here, as the tick does for a held press.
void CPanelChoiceGump::OnLButtonUp(int, int) {
    // After the tick has chosen, held is already 0, so the release does not choose a second time.
    const bool choiceDue = held && chooseCounter == 1;
    held = 0;
    MouseManager::SetCapture(nullptr);
    if (choiceDue) ChooseAt(pressX, pressY);
}

void CPanelChoiceGump::OnRButtonUp(int, int) {
    MouseManager::SetCapture(nullptr);
    closedWithoutChoice = 1;
}

void CPanelChoiceGump::ChooseAt(int px, int py) {
    const int row = RowAt(px, py);
    // A press below the last entry changes nothing, not even closedWithoutChoice.
    if (row < 0) return;
    closedWithoutChoice = 0;
    if (ownerField && MemoryManager::isLive(ownerField)) {
        ownerField->value = ids[row];
        ownerField->SetText(texts[row]);
        // Value and text are both set before the field's parent is told, so its handler reads the
        // finished choice.
        if (ownerField->parent) ownerField->parent->OnControlChanged(ownerField);
    }
    if (ownerGump) ownerGump->OnControlChanged(this);
}
