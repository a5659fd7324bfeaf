/*
 * A button and a scroll thumb drawn from gump art, with a helper that shifts a window's children
 * when it is resized. A left press puts a button in its held state, and depending on the kind the
 * press, the repeat ticks or the release reach the parent through Fire. The thumb turns a drag
 * into a position on its track and tells the parent while it moves and again on release. Both
 * release the mouse capture on left release and pass right clicks to the parent. Callbacks and
 * thumb notifications run inside a GumpCallbackScope.
 */
#include "gumps/ButtonGump.h"

#include "core/Utilities.h"
#include "gumps/GumpManager.h"
#include "gumps/LiveGump.h"
#include "gumps/MouseManager.h"
#include "gumps/TextGump.h"
#include "gumps/TextManager.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "render/Surfaces.h"
#include "render/UnicodeFont.h"

#include <algorithm>

namespace {

constexpr int kGreyHueIndex = 960;

Color16* backBufferOrigin() { return g_backBuffer ? g_backBuffer + g_drawBase : nullptr; }

} // namespace

CButtonGump::CButtonGump(int bx, int by, CGump*, int buttonKind, int state, ButtonCallback cb, int buttonArt,
                         int pressed, int form)
    : kind(buttonKind), pressedArt(pressed), minimizedForm(form), callback(cb) {
    name = "Button gump";
    x = bx;
    y = by;
    art = buttonArt;
    GetGumpArtSize(buttonArt != 0 ? buttonArt : pressed, width, height);
    stride = width;
    currentFrame = state;
    MakeFrameTable(2);
}

CButtonGump::CButtonGump(int x0, int y0, int x1, int y1, CGump*, int buttonKind, int state, ButtonCallback cb,
                         int form)
    : kind(buttonKind), minimizedForm(form), callback(cb) {
    name = "Button gump";
    x = x0;
    y = y0;
    // Both edges are included and the width is rounded up to an even number: x0 10 and x1 14 cover
    // 5 columns and give 6, and x1 15 gives 6 as well.
    width = (x1 - x0 + 2) & ~1;
    height = y1 - y0 + 1;
    stride = width;
    art = 0;
    currentFrame = state;
    MakeFrameTable(2);
}

CButtonGump::~CButtonGump() { FreeFrames("ButtonGump frame0 pBMP", "ButtonGump framedata"); }

void CButtonGump::Fire() {
    // The id is stored in the parent before the callback runs, so the callback can read there
    // which button called it.
    if (reportId && parent) parent->rememberedButtonId = buttonId;
    if (callback) callback(parent);
}

void CButtonGump::OnLButtonDown(int, int) {
    GumpCallbackScope scope;
    if (parent) parent->BringToFront(false);
    if (parent) parent->repeatCounter = 0;
    held = 1;
    if (disabled) return;
    if (kind == FireOnRelease) {
        currentFrame = 1;
    } else if (kind == Repeat) {
        currentFrame = 1;
        repeatCountdown = 5;
        Fire();
    }
}

void CButtonGump::OnLButtonUp(int, int) {
    GumpCallbackScope scope;
    held = 0;
    if (parent) parent->repeatCounter = 0;
    MouseManager::SetCapture(nullptr);
    if (disabled) return;
    if (kind == FireOnRelease) {
        currentFrame = 0;
        Fire();
    } else if (kind == Toggle) {
        currentFrame = 1 - currentFrame;
        Fire();
        if (parent) parent->OnControlChanged(this);
    } else {
        currentFrame = 0;
    }
}

void CButtonGump::OnRButtonDown(int px, int py) {
    if (parent) parent->OnRButtonDown(px, py);
}

void CButtonGump::OnRButtonUp(int px, int py) {
    if (parent) parent->OnRButtonUp(px, py);
}

void CButtonGump::HandleMouseMove(int, int) {
    ResetCursorForType(0);
    hover = 1;
}

void CButtonGump::HandleMouseMoveAway() { hover = 0; }

void CButtonGump::HandleMouseTick() {
    if (!held || kind != Repeat) return;
    // The press has already fired once and set the countdown to 5. Five ticks use it up and the
    // sixth fires; nothing here sets it back, so each later tick of the hold fires too.
    if (repeatCountdown > 0) {
        --repeatCountdown;
        return;
    }
    GumpCallbackScope scope;
    Fire();
}

// With the defaults, delay 10 and length 1, the counter passes 10 on call 11 and the flash comes
// on; call 12 is still lit and returns the counter to 0. The cycle is 12 calls, lit for
// flashLength + 1 of them.
void CButtonGump::Update() {
    ++flashCounter;
    flashOn = 0;
    if (flashCounter > flashDelay) {
        flashOn = 1;
        if (flashCounter > flashDelay + flashLength) flashCounter = 0;
    }
}

void CButtonGump::DrawArt(int artId, const ScreenRect& clip, bool greyed) const {
    Color16* origin = backBufferOrigin();
    if (!origin) return;
    int sx = 0, sy = 0;
    GumpToScreenCoords(this, sx, sy);
    if (greyed) SetCurrentHue(kGreyHueIndex);
    DrawGumpArtClipped(greyed ? BlitSpanHueKeyed : BlitSpanCopy, artId, clip, sx, sy, origin, g_screenWidth,
                       g_screenHeight);
}

void CButtonGump::Draw(const ScreenRect& clip) {
    if (!visible || !RectsOverlap(ScreenRectangle(), clip)) return;
    if (ownBitmap) {
        BlitFrame(Frame(currentFrame), clip, true);
        return;
    }
    if (currentFrame == 1) {
        if (pressedArt != 0) DrawArt(pressedArt, clip, disabled != 0);
        return;
    }
    if (hover && hoverArt != 0 && !disabled)
        DrawArt(hoverArt, clip, false);
    else if (art == 0)
        return;
    else if (flashOn && flashArt != 0)
        DrawArt(flashArt, clip, false);
    else
        DrawArt(art, clip, disabled != 0);
}

bool CButtonGump::IsPointInside(int px, int py) {
    if (!visible || px < 0 || py < 0 || px >= width || py >= height) return false;
    // The pixel test reads the normal art even while the pressed or hover art is shown. Without
    // art, or with an own bitmap, the whole rectangle counts, which lets an invisible button be
    // clicked.
    if (!pixelHit || ownBitmap || art == 0) return true;
    return GetGumpArtPixel(art, px, py) != 0;
}

CThumbGump::CThumbGump(int tx, int ty, bool isVertical, int trackEnd, CGump*, int thumbArt) : vertical(isVertical) {
    name = "Thumb gump";
    x = tx;
    y = ty;
    art = thumbArt;
    GetGumpArtSize(thumbArt, width, height);
    stride = width;
    MakeFrameTable(1);
    // The limits are for the thumb's top-left corner, so its size comes off the track's end: start
    // 50, end 200 and height 20 give 50 to 180. The other axis gets two equal limits, which pins
    // it during a drag.
    if (vertical) {
        minX = maxX = tx;
        minY = ty;
        maxY = trackEnd - height;
    } else {
        minY = maxY = ty;
        minX = tx;
        maxX = trackEnd - width;
    }
}

void CThumbGump::SetPosition(int index, int count) {
    if (count < 1) count = 1; // a count of 0 never divides
    if (vertical)
        y = std::min(minY + index * (maxY - minY + 1) / count, maxY);
    else
        x = std::min(minX + index * (maxX - minX + 1) / count, maxX);
}

// Adds up the wrapped heights of the entries before the first visible one, plus the rows hidden of
// that entry, and scales them to the track. With 300 of 600 rows above and 131 places, the thumb
// stands 65 below its start.
void CThumbGump::SetPositionFromLines() {
    if (!parent || !MemoryManager::isLive(parent) || !parent->IsTextGump()) return;
    const auto* journal = static_cast<const CTextGump*>(parent);
    const int textWidth = journal->TextWidth();
    long long above = 0, total = 0;
    bool beforeFirst = true;
    for (const JournalEntry* e = TextManager::Oldest(); e; e = TextManager::Next(e)) {
        if (e == journal->firstVisible) beforeFirst = false;
        int w = 0, h = 0, third = 0;
        if (e->unicode)
            UnicodeCalcInfo(e->wide.c_str(), textWidth, w, h, third);
        else
            FontManager::CalcInfoWrap(0, e->text.empty() ? " " : e->text.c_str(), textWidth, w, h, third, 2);
        total += h;
        if (beforeFirst) above += h;
    }
    // An empty journal leaves the thumb at the start of its track.
    if (total <= 0) {
        y = minY;
        return;
    }
    y = minY + static_cast<int>((maxY - minY + 1) * (above + journal->hiddenRows) / total);
}

void CThumbGump::Draw(const ScreenRect& clip) {
    if (!visible || !g_backBuffer) return;
    int sx = 0, sy = 0;
    GumpToScreenCoords(this, sx, sy);
    const int shown = hover && hoverArt != 0 ? hoverArt : art;
    DrawGumpArtClipped(BlitSpanCopy, shown, clip, sx, sy, backBufferOrigin(), g_screenWidth, g_screenHeight);
}

bool CThumbGump::IsPointInside(int px, int py) { return px >= 0 && py >= 0 && px < width && py < height; }

void CThumbGump::OnLButtonDown(int px, int py) {
    dragging = 1;
    pressX = px;
    pressY = py;
}

void CThumbGump::OnLButtonUp(int, int) {
    GumpCallbackScope scope;
    dragging = 0;
    MouseManager::SetCapture(nullptr);
    if (parent) parent->OnThumbRelease(Position(), Range(), this);
}

void CThumbGump::OnRButtonDown(int px, int py) {
    if (parent) parent->OnRButtonDown(px, py);
}

void CThumbGump::OnRButtonUp(int px, int py) {
    if (parent) parent->OnRButtonUp(px, py);
}

void CThumbGump::HandleMouseMove(int, int) {
    ResetCursorForType(0);
    hover = 1;
}

void CThumbGump::HandleMouseMoveAway() { hover = 0; }

void CThumbGump::HandleMouseDrag(int px, int py) {
    if (!dragging) return;
    GumpCallbackScope scope;
    // A track shorter than the thumb leaves the upper limit below the lower one. std::clamp needs
    // them in order, so the upper is raised to the lower and the thumb stays at its start.
    const int nx = std::clamp(x + (px - pressX), minX, std::max(minX, maxX));
    const int ny = std::clamp(y + (py - pressY), minY, std::max(minY, maxY));
    MoveBy(nx - x, ny - y, true);
    if (parent) parent->OnThumbMove(Position(), Range(), this);
}

void MoveChildrenOnResize(CGump& window, CThumbGump* thumb, int dw, int dh,
                          const std::function<bool(const CGump*)>& leave) {
    // The halves come from the old size and the tests below are strict: in a window 200 wide a
    // child at x 100 stays and one at 150 moves by dw.
    const int halfWidth = window.width / 2, halfHeight = window.height / 2;
    for (CGump* child = window.firstChild; IsLiveGump(child); child = child->nextSibling) {
        if (leave && leave(child)) continue;
        if (child == thumb) {
            thumb->x += dw;
            thumb->minX += dw;
            thumb->maxX += dw;
            thumb->maxY += dh;
            continue;
        }
        if (child->x > halfWidth) child->x += dw;
        if (child->y > halfHeight) child->y += dh;
    }
}
