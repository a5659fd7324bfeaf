/*
 * Gives composite windows their behaviour as the sum of their children: hit testing, drawing and
 * background saving walk the child list, and a minimized window falls back to its icon, frame 1.
 * Widgets hand mouse input and notifications up the parent chain, with coordinates converted on
 * the way. WindowClick keeps the press state between Press, Tick, Drag and Release, which tells a
 * double click on the icon from a long hold.
 */
#include "comm/TextWindowGump.h"

#include "core/QXReport.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "login/IconSlots.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/Surfaces.h"

#include <algorithm>

namespace {

constexpr const char* kInvalidTail = "either pointer 'pGump' is not valid, or the data it points to is not valid.";

// A rectangle wholly off the screen comes out inverted: at width 800, left 900 and right 950
// become 900 and 800. Callers therefore test for overlap with the clip before using the result.
ScreenRect onScreen(ScreenRect r) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, g_screenWidth);
    r.bottom = std::min(r.bottom, g_screenHeight);
    return r;
}

// A point of gump from's coordinates in gump to's.
void convert(const CGump* from, const CGump* to, int& px, int& py) {
    CGump::GumpToScreenCoords(from, px, py);
    CGump::ScreenToGumpCoords(to, px, py);
}

// Climbs from the gump with the text focus to the root, so the window itself or a descendant at
// any depth counts. Without a focus the answer is false.
bool focusWithin(const CGump* window) {
    for (const CGump* g = CGumpManager::textFocusGump; g; g = g->parent) {
        if (!QX_VALID(g)) return false;
        if (g == window) return true;
    }
    return false;
}

} // namespace

// Validity is checked before the first virtual call. The cast comes last and still gives null for
// a gump that answers a kind test without deriving from this class.
CTextWindowGump* CTextWindowGump::Member(CGump* gump) {
    if (!gump || !QX_VALID(gump)) return nullptr;
    if (!gump->IsTextWindowGump() && !gump->IsGMChatPart()) return nullptr;
    return dynamic_cast<CTextWindowGump*>(gump);
}

// Each level passes itself on as the child, so a receiver sees its own direct child and not the
// widget where the choice began.
void CTextWindowGump::OnItemChosen(const char16_t* text, CGump*) {
    if (CTextWindowGump* up = FamilyParent()) up->OnItemChosen(text, this);
}

void CTextWindowGump::OnTextFocusLost() {
    if (IsTextWindowGump()) OnLoseFocus();
}

// The point is converted in place by way of the screen: a press at 5 in a child placed at x 30
// reaches the parent as 35.
void CTextWindowGump::ForwardPress(int px, int py) {
    if (!parent || !QX_VALID(parent)) return;
    convert(this, parent, px, py);
    parent->OnLButtonDown(px, py);
}

void CTextWindowGump::ForwardRelease(int px, int py) {
    if (!parent || !QX_VALID(parent)) return;
    convert(this, parent, px, py);
    parent->OnLButtonUp(px, py);
}

void CTextWindowGump::ForwardDrag(int px, int py) {
    if (!parent || !QX_VALID(parent)) return;
    convert(this, parent, px, py);
    parent->HandleMouseDrag(px, py);
}

void CTextWindowGump::ForwardRightRelease(int px, int py) {
    if (!parent || !QX_VALID(parent)) return;
    convert(this, parent, px, py);
    parent->OnRButtonUp(px, py);
}

void CTextWindowGump::ForwardTick() {
    if (parent && QX_VALID(parent)) parent->HandleMouseTick();
}

void CTextWindowGump::CloseOnRightRelease() { CGumpManager::DeleteGump(this); }

// The first child is the front one, so the first visible child that contains the point takes it.
// The exclusion covers direct children only, as the nested search gets null.
CGump* CTextWindowGump::WindowGetGumpAt(int px, int py, CGump* excluded) {
    if (!IsPointInside(px, py)) return nullptr;
    if (minimized) return this;
    for (CGump* child = firstChild; child; child = child->nextSibling) {
        if (!QX_VALID(child)) {
            QXReport::error("CTextWindowGump::WindowGetGumpAt: %s returning FALSE.\n", kInvalidTail);
            return nullptr;
        }
        if (!child->visible || child == excluded) continue;
        const int cx = px - child->x, cy = py - child->y;
        if (child->IsPointInside(cx, cy)) return child->GetGumpAt(cx, cy, nullptr);
    }
    return this;
}

// The saved area is the window's own rectangle grown by those of its children, hidden ones
// included; minimized, it is the window's rectangle alone.
void CTextWindowGump::WindowEraseBackground(const ScreenRect& clip) {
    if (!visible) return;
    ScreenRect cover = ScreenRectangle(true);
    if (!minimized) {
        for (CGump* child = firstChild; child; child = child->nextSibling) {
            if (!QX_VALID(child)) {
                QXReport::error("CTextWindowGump::WindowEraseBackground: %s breaking out of loop.\n", kInvalidTail);
                break;
            }
            RectUnion(child->ScreenRectangle(), cover);
        }
    }
    cover = onScreen(cover);
    if (!RectsOverlap(cover, clip)) return;
    ScreenRect overlap;
    RectIntersect(cover, clip, overlap);
    // Past the window limit the kept pixels go back at once and nothing more is recorded.
    if (CGumpManager::QueuedRectCount() < kWindowQueueLimit)
        CGumpManager::SaveRect(overlap);
    else
        CGumpManager::RestoreRect(overlap);
}

void CTextWindowGump::WindowDraw(const ScreenRect& clip) {
    if (!visible) return;
    if (!minimized) {
        // Drawn from last to first, so the first child ends on top, matching the order of the hit
        // test.
        for (CGump* child = lastChild; child; child = child->prevSibling) {
            if (!QX_VALID(child)) {
                QXReport::error("CTextWindowGump::WindowDraw: %s breaking out of loop.\n", kInvalidTail);
                break;
            }
            child->Draw(clip);
        }
        return;
    }
    const FrameBitmap* icon = Frame(1);
    if (!icon || !g_backBuffer) return;
    int sx = 0, sy = 0;
    GumpToScreenCoords(this, sx, sy);
    const ScreenRect r = onScreen({sx, sy, sx + icon->width, sy + icon->height});
    if (!RectsOverlap(r, clip)) return;
    ScreenRect o;
    RectIntersect(r, clip, o);
    for (int row = o.top; row < o.bottom; ++row) {
        // Skips the part of the icon cut off at the left and top: with sx at -10 and o.left at 0,
        // copying starts in column 10.
        const Color16* source = icon->Pixels() + static_cast<std::ptrdiff_t>(row - sy) * icon->width + (o.left - sx);
        std::copy_n(source, o.right - o.left, BackBufferPixel(o.left, row));
    }
}

// An open window has no shape of its own, so a point in a gap between visible children is outside
// it. On the icon, a pixel of value 0 is outside too.
bool CTextWindowGump::WindowIsPointInside(int px, int py) {
    if (minimized) {
        const FrameBitmap* icon = Frame(1);
        if (!icon || px < 0 || py < 0 || px >= icon->width || py >= icon->height) return false;
        return icon->Pixels()[static_cast<std::ptrdiff_t>(py) * icon->width + px] != 0;
    }
    for (CGump* child = firstChild; child; child = child->nextSibling) {
        if (!QX_VALID(child)) break;
        if (child->visible && child->IsPointInside(px - child->x, py - child->y)) return true;
    }
    return false;
}

void WindowClick::Press(CGump* window, int px, int py) {
    window->BringToFront(focusWithin(window));
    window->pressX = px;
    window->pressY = py;
    pressed = true;
    if (!window->minimized) return;
    // A second press while the first is still pending makes a double click; in any other state the
    // press starts a new count.
    if (counter == 1) {
        counter = 2;
    } else {
        counter = 1;
        time = platform::GetTickCount();
    }
}

// With a double-click time of 500, a press at 1000 is still pending at 1500 and lapses at 1501. If
// the button is still down then, moved marks the press as a hold, which Release does not treat as
// a click on the icon.
void WindowClick::Tick(CGump*) {
    if (counter != 1 || platform::GetTickCount() - time <= platform::GetDoubleClickTime()) return;
    counter = 0;
    if (pressed) moved = true;
}

// The press point stays fixed and the window follows the mouse: pressed at 10 and dragged to 14,
// it moves by 4, which brings the pointer back to 10 in its coordinates.
void WindowClick::Drag(CGump* window, int px, int py) {
    if (pressed) window->MoveBy(px - window->pressX, py - window->pressY, true);
}

void WindowClick::Release(CGump* window, int px, int py, const std::function<void(int, int)>& handle) {
    pressed = false;
    if (moved) {
        moved = false;
        counter = 0;
        if (window->minimized) {
            MouseManager::SetCapture(nullptr);
            return;
        }
    }
    // A single click on the icon leaves counter at 1 for the next press to find. After a double
    // click the window is restored first, so the test below sees it open and passes the click on.
    if (counter == 2) {
        counter = 0;
        if (window->minimized) RestoreGump(window);
    }
    if (!window->minimized && handle) handle(px, py);
    MouseManager::SetCapture(nullptr);
}
