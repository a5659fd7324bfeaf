/*
 * The two mouse flags choose the art through StateArt, where pressed wins over hovered. Draw blits
 * that art straight to the back buffer, while press and release also refresh the button's own
 * bitmap. Each release ends in a notification to the target, if there is one.
 */
#include "login/SimpleButton.h"

#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "render/Blitters.h"
#include "render/Surfaces.h"

#include <algorithm>

SimpleButton::SimpleButton() {
    name = "Simple button";
    MakeFrameTable(1);
}

SimpleButton::SimpleButton(int normal, int hover, int pressedForm, NotifyTarget* target, std::int32_t value)
    : callback(target), userValue(value), pressedArt(pressedForm), hoverArt(hover), normalArt(normal) {
    name = "Simple button";
    GetGumpArtSize(normalArt, width, height);
    stride = width;
    MakeFrameTable(1);
    FrameBitmap* bitmap = MakeFrame(0);
    DrawGumpArt(BlitSpanCopy, StateArt(), 0, 0, bitmap->Pixels(), bitmap->width, bitmap->height);
}

SimpleButton::~SimpleButton() { FreeFrames("SimpleButton frame0 pBMP", "SimpleButton framedata"); }

void SimpleButton::Redraw() {
    FrameBitmap* bitmap = Frame(0);
    if (!bitmap) return;
    std::fill_n(bitmap->Pixels(), bitmap->width * bitmap->height, Color16{0});
    DrawGumpArt(BlitSpanCopy, StateArt(), 10, 7, bitmap->Pixels(), bitmap->width, bitmap->height);
}

void SimpleButton::Draw(const ScreenRect& clip) {
    if (!visible || !g_backBuffer || !RectsOverlap(ScreenRectangle(), clip)) return;
    int sx = 0, sy = 0;
    GumpToScreenCoords(this, sx, sy);
    // The art is looked up anew at each draw, so a hover change shows without a Redraw.
    DrawGumpArtClipped(BlitSpanCopy, StateArt(), clip, sx, sy, g_backBuffer + g_drawBase, g_screenWidth,
                       g_screenHeight);
}

// The first row and column are outside.
bool SimpleButton::IsPointInside(int px, int py) { return px > 0 && px < width && py > 0 && py < height; }

void SimpleButton::OnLButtonDown(int, int) {
    pressed = 1;
    Redraw();
}

void SimpleButton::OnLButtonUp(int, int) {
    GumpCallbackScope scope;
    pressed = 0;
    MouseManager::SetCapture(nullptr);
    Redraw();
    // The notification comes last, when flag, capture and bitmap are settled, and no member is
    // read after it. The pointer's position is ignored, so a release outside the button reports
    // too.
    if (callback) callback->OnNotify(userValue);
}

void SimpleButton::HandleMouseMove(int, int) { hovered = 1; }

void SimpleButton::HandleMouseMoveAway() { hovered = 0; }
