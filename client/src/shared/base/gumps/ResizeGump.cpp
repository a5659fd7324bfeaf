/*
 * Lays four strips over a window and holds the mouse capture while its new size is chosen. Each
 * drag goes through SetSize, which clamps the size and repaints the strips inside bitmaps made for
 * the largest size. The release passes the final size to the target, if that is still live, and
 * then deletes the frame.
 */
#include "gumps/ResizeGump.h"

#include "core/Config.h"
#include "gumps/DumbGump.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"

#include <algorithm>

namespace {

// Rounds an odd width up: 101 becomes 102, 100 stays.
int even(int w) { return w + (w & 1); }

Color16 white() { return cfg::use565 ? Color16{0xFFFF} : Color16{0x7FFF}; }

} // namespace

CResizeGump::CResizeGump(int gx, int gy, int startWidth, int startHeight, int minW, int minH, int maxW, int maxH,
                         CGump* resized, int resizeFlag)
    : minWidth(even(minW)), minHeight(minH), maxWidth(std::max(even(maxW), even(minW))),
      maxHeight(std::max(maxH, minH)), target(resized), flag(resizeFlag) {
    name = "resize gump";
    x = gx;
    y = gy;
    // Sized for the maximum from the start, so a drag only has to move and repaint the strips.
    width = stride = maxWidth;
    height = maxHeight;
    MakeFrameTable(0);
    // Rounding after the clamp cannot pass the maximum, because maxWidth is itself even.
    currentWidth = even(std::clamp(startWidth, minWidth, maxWidth));
    currentHeight = std::clamp(startHeight, minHeight, maxHeight);
    edges[Top] = new CDumbGump(0, 0, maxWidth, kEdgeThickness, 0, nullptr, -1);
    edges[Right] = new CDumbGump(0, 0, kEdgeThickness, maxHeight, 0, nullptr, -1);
    edges[Bottom] = new CDumbGump(0, 0, maxWidth, kEdgeThickness, 0, nullptr, -1);
    edges[Left] = new CDumbGump(0, 0, kEdgeThickness, maxHeight, 0, nullptr, -1);
    for (CDumbGump* edge : edges) edge->AddToParent(this);
    // The corner follows the mouse from where the resize press was made.
    int mx = 0, my = 0;
    MouseManager::GetPosition(&mx, &my);
    ScreenToGumpCoords(this, mx, my);
    HandleMouseDrag(mx, my);
    MouseManager::SetCapture(this);
}

CResizeGump::~CResizeGump() {
    if (workBuffer) FreeFrameBitmap(workBuffer, "gump background");
}

void CResizeGump::GiveWorkBuffer() {
    // The limits are settled by now: a maximum below its minimum was raised to it.
    if (!workBuffer) workBuffer = AllocFrameBitmap(maxWidth, maxHeight);
}

void CResizeGump::SetSize(int w, int h) {
    currentWidth = even(std::clamp(w, minWidth, maxWidth));
    currentHeight = std::clamp(h, minHeight, maxHeight);
    // Only these two strips move; Top and Left stay at 0.
    edges[Right]->x = currentWidth - kEdgeThickness;
    edges[Bottom]->y = currentHeight - kEdgeThickness;
    for (int i = 0; i < 4; ++i) {
        FrameBitmap* bitmap = edges[static_cast<std::size_t>(i)]->Frame(0);
        if (!bitmap) continue;
        Color16* pixels = bitmap->Pixels();
        // Without this a shrinking size would leave the tail of the earlier, longer line.
        std::fill_n(pixels, static_cast<std::size_t>(bitmap->width) * bitmap->height, Color16{0});
        // Each strip gets a one-pixel line in its first row or column. At width 100 the right
        // strip sits at x 98, and the top line's 99 pixels cover 0 to 98, so the two meet.
        if (i == Top || i == Bottom)
            std::fill_n(pixels, std::min<int>(currentWidth - 1, bitmap->width), white());
        else
            for (int row = 0; row < std::min<int>(currentHeight - 1, bitmap->height); ++row)
                pixels[row * bitmap->width] = white();
    }
}

void CResizeGump::HandleMouseDrag(int px, int py) {
    previousWidth = currentWidth;
    previousHeight = currentHeight;
    SetSize(px, py);
}

void CResizeGump::EraseBackground(const ScreenRect& clip) {
    for (CDumbGump* edge : edges)
        if (edge && QX_VALID(edge)) edge->EraseBackground(clip);
}

void CResizeGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    for (CDumbGump* edge : edges)
        if (edge && QX_VALID(edge)) edge->Draw(clip);
}

void CResizeGump::OnLButtonUp(int, int) {
    MouseManager::SetCapture(nullptr);
    // The window may have closed while its frame was up.
    if (target && MemoryManager::isLive(target)) target->Resize(currentWidth, currentHeight, flag);
    // Comes last, since the Resize call reads this frame's members.
    CGumpManager::DeleteGump(this);
}
