/*
 * Draws the label once, in the constructor, and afterwards repaints only the box at the left when
 * the state changes. A left release flips checked, renders and then informs the parent; entering
 * and leaving with the mouse repaint only if hover art is set. Code that changes checked, disabled
 * or the art fields from outside has to call Render itself.
 */
#include "gumps/ToggleControlGump.h"

#include "core/Utilities.h"
#include "gumps/MouseManager.h"
#include "render/Blitters.h"
#include "render/FontManager.h"

#include <algorithm>

CToggleControlGump::CToggleControlGump(int gx, int gy, CGump*, int off, int on, int font, int hue, const char* label,
                                       bool isChecked, int alternateOff, int alternateOn)
    : artOn(on), alternateArtOff(alternateOff), alternateArtOn(alternateOn), checked(isChecked) {
    name = "ToggleControl gump";
    x = gx;
    y = gy;
    art = off;
    int artWidth = 0, artHeight = 0;
    GetGumpArtSize(off, artWidth, artHeight);
    int labelWidth = 0, lineHeight = 0, baseline = 0;
    FontManager::GetStringExtent(font, label ? label : "", labelWidth, lineHeight, baseline);
    // The box, a gap of 4 and the label, rounded up to an even width: 19 + 4 + 100 = 123 gives
    // 124.
    width = (artWidth + labelWidth + 4 + 1) & ~1;
    height = artHeight;
    stride = width;
    MakeFrameTable(1);
    FrameBitmap* bitmap = MakeFrame(0);
    const ScreenRect clip{0, 0, width, height};
    FontManager::DrawString(artWidth + 4, (artHeight - lineHeight) / 2 + baseline + 2, font, hue, label ? label : "",
                            bitmap->Pixels(), bitmap->width, clip);
    Render();
}

CToggleControlGump::~CToggleControlGump() { FreeFrames("ToggleControl frame0 pBMP", "ToggleControl framedata"); }

void CToggleControlGump::Render() {
    FrameBitmap* bitmap = Frame(0);
    if (!bitmap) return;
    int boxWidth = 0, boxHeight = 0;
    GetGumpArtSize(art, boxWidth, boxHeight);
    boxWidth = std::min<int>((boxWidth + 1) & ~1, bitmap->width);
    boxHeight = std::min<int>(boxHeight, bitmap->height);
    // Clears only the box, since the label is not drawn again. Rounding adds at most one column,
    // which still lies inside the gap of 4. The size is that of the off art, so a larger on, hover
    // or alternate art would leave pixels behind.
    for (int row = 0; row < boxHeight; ++row) std::fill_n(bitmap->Pixels() + row * bitmap->width, boxWidth, Color16{0});
    int box = checked ? artOn : art;
    // Hover art, when set, wins over the disabled look. An art number of 0 leaves the box area
    // empty.
    if (hoverArtOff && hover)
        box = checked ? hoverArtOn : hoverArtOff;
    else if (disabled)
        box = checked ? alternateArtOn : alternateArtOff;
    if (box > 0) DrawGumpArt(BlitSpanCopy, box, 0, 0, bitmap->Pixels(), bitmap->width, bitmap->height);
}

void CToggleControlGump::Draw(const ScreenRect& clip) {
    if (visible) BlitFrame(Frame(0), clip, true);
}

bool CToggleControlGump::IsPointInside(int px, int py) {
    const FrameBitmap* bitmap = Frame(0);
    return bitmap && px >= 0 && py >= 0 && px < bitmap->width && py < bitmap->height;
}

void CToggleControlGump::OnLButtonDown(int px, int py) {
    if (parent) parent->BringToFront(false);
    held = 1;
    pressX = px;
    pressY = py;
}

void CToggleControlGump::OnLButtonUp(int, int) {
    held = 0;
    // Released before the early return, so that a disabled or read-only box does not keep the
    // mouse captured.
    MouseManager::SetCapture(nullptr);
    if (disabled || readOnly) return;
    checked = !checked;
    Render();
    // Comes last, so the parent sees the new state already painted and nothing here touches the
    // gump after the parent has reacted.
    if (parent) parent->OnControlChanged(this);
}

void CToggleControlGump::OnRButtonUp(int px, int py) {
    MouseManager::SetCapture(nullptr);
    if (parent) parent->OnRButtonUp(px, py);
}

void CToggleControlGump::HandleMouseMove(int, int) {
    if (!hover) {
        hover = 1;
        // Repaints on entry only, not on each move, and only when there is hover art to show.
        if (hoverArtOff) Render();
    }
    if (!disabled) ResetCursorForType(0);
}

void CToggleControlGump::HandleMouseMoveAway() {
    if (!hover) return;
    hover = 0;
    if (hoverArtOff) Render();
}
