/*
 * Builds a picture once, in the constructor, from copied pixels, gump art or both, and afterwards
 * only blits it to the back buffer. While showItemArt is set, Draw takes the item's art instead
 * and leaves the bitmap unused.
 */
#include "gumps/DumbGump.h"

#include "render/Blitters.h"
#include "render/Surfaces.h"
#include "render/TextRecorder.h"

#include <algorithm>

CDumbGump::CDumbGump(int dx, int dy, int w, int h, int item, const Color16* pixels, int gumpArt) : itemArt(item) {
    name = "dumb gump";
    x = dx;
    y = dy;
    // Negative sizes become 0, so the pixel count below cannot wrap to a huge unsigned value.
    width = std::max(w, 0);
    height = std::max(h, 0);
    stride = width;
    MakeFrameTable(1);
    FrameBitmap* frame = MakeFrame(0);
    if (pixels) std::copy_n(pixels, static_cast<std::size_t>(width) * height, frame->Pixels());
    if (pixels && TextRecorder::g_on) TextRecorder::Copied(pixels, width, frame->Pixels(), frame->width, width, height, false);
    if (gumpArt != -1) DrawGumpArt(BlitSpanCopyWords, gumpArt, 0, 0, frame->Pixels(), frame->width, frame->height);
}

CDumbGump::~CDumbGump() { FreeFrames("dumb frame0 pBMP", "dumb framedata"); }

void CDumbGump::Draw(const ScreenRect& clip) {
    if (!visible || !g_backBuffer) return;
    int sx = 0, sy = 0;
    GumpToScreenCoords(this, sx, sy);
    if (showItemArt) {
        // The sprite blitter takes no destination argument, so the target is set first; the bitmap
        // path below passes its own.
        SetBlitTarget(g_backBuffer, g_screenWidth, g_drawBase);
        BlitRleSpriteClipped(BlitSpanCopyWords, GetArtItem(itemArt), clip, sx, sy);
        return;
    }
    const FrameBitmap* frame = Frame(0);
    if (!frame) return;
    BlitRectClipped(translucent ? BlitSpanTranslucentKeyed : BlitSpanCopy, frame->Pixels(), clip, frame->width,
                    frame->height, sx, sy, g_backBuffer + g_drawBase, g_screenWidth, g_screenHeight);
}
