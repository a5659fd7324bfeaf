/*
 * Keeps a list's background in one frame the size of its panel art. RenderPanel repaints that
 * frame, Draw blits it and then the child gumps, and the mouse handlers hand the same mouse state
 * to the press, drag and release helpers.
 */
#include "gumps/EditListPanel.h"

#include "gumps/ButtonGump.h"
#include "render/Blitters.h"

CEditListPanel::CEditListPanel(int gx, int gy, int panelArt) : CGump(gx, gy, nullptr, 1, 0, 0) {
    art = panelArt;
    // The base is constructed with size 0, so the art's size must be known before the frame is
    // made.
    GetGumpArtSize(art, width, height);
    stride = width;
    MakeFrame(0);
}

CEditListPanel::~CEditListPanel() { FreeFrames("editlist frame0 pBMP", "editlist framedata"); }

CButtonGump* CEditListPanel::AddArrow(int bx, int by, int arrowArt, ButtonCallback callback) {
    auto* b = new CButtonGump(bx, by, this, CButtonGump::Repeat, 0, callback, arrowArt, arrowArt, 0);
    b->hoverArt = arrowArt + 1;
    // Arrows start hidden and stay so until something sets visible.
    b->visible = 0;
    b->AddToParent(this);
    return b;
}

void CEditListPanel::RenderPanel(int rowArt, int rowsHeight) {
    FrameBitmap* bitmap = Frame(0);
    if (!bitmap) return;
    Color16* px = bitmap->Pixels();
    std::fill_n(px, static_cast<std::size_t>(bitmap->width) * bitmap->height, Color16{0});
    DrawGumpArt(BlitSpanCopy, art, 0, 0, px, bitmap->width, bitmap->height);
    // The row art covers only the top rowsHeight pixels; at 0 or less the bare panel art remains.
    if (rowsHeight > 0)
        DrawGumpArtClipped(BlitSpanCopy, rowArt, ScreenRect{0, 0, width, rowsHeight}, 0, 0, px, bitmap->width,
                           bitmap->height);
}

void CEditListPanel::Draw(const ScreenRect& clip) {
    if (!visible) return;
    BlitFrame(Frame(0), clip, true);
    // Walking back from the last child paints the first child on top.
    for (CGump* child = lastChild; child && QX_VALID(child); child = child->prevSibling) child->Draw(clip);
}

bool CEditListPanel::IsPointInside(int px, int py) {
    const FrameBitmap* bitmap = Frame(0);
    return bitmap && px >= 0 && py >= 0 && px < bitmap->width && py < bitmap->height;
}

void CEditListPanel::OnLButtonDown(int px, int py) { PressList(this, mouse, px, py); }

void CEditListPanel::OnLButtonUp(int, int) { ReleaseList(mouse); }

void CEditListPanel::HandleMouseDrag(int px, int py) { DragList(this, mouse, px, py); }

void CEditListPanel::HandleMouseTick() { EndClickCountOnTimeOut(mouse.press); }

void CEditListPanel::OnRButtonUp(int, int) {
    if (parent) parent->OnRButtonUp(0, 0);
}
