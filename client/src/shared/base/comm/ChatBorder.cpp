/*
 * Builds one strip by taking the art's size, replacing the side along the axis with the requested
 * length, and repeating the art over the gump's own bitmap.
 */
#include "comm/ChatBorder.h"

#include "render/Blitters.h"

#include <algorithm>

namespace {

// Copies at 0, a, 2a, ... while below length; a copy that reaches past length is clipped to the bitmap.
void tile(FrameBitmap& bitmap, int artId, bool vertical) {
    const GumpArt art = GetGumpArt(artId);
    const int step = vertical ? art.height : art.width;
    if (art.width <= 0 || art.height <= 0) return;
    const int length = vertical ? bitmap.height : bitmap.width;
    const ScreenRect all{0, 0, bitmap.width, bitmap.height};
    // With art 30 wide and a bitmap 100 wide, whole copies go at 0, 30 and 60, and the one at 90
    // is clipped. The size check above also keeps step above 0, without which this loop would not
    // end.
    for (int p = 0; p < length; p += step) {
        const int px = vertical ? 0 : p, py = vertical ? p : 0;
        if (p + step <= length)
            DrawGumpArt(BlitSpanCopyWords, art, px, py, bitmap.Pixels(), bitmap.width, bitmap.height);
        else
            DrawGumpArtClipped(BlitSpanCopyWords, art, all, px, py, bitmap.Pixels(), bitmap.width, bitmap.height);
    }
}

} // namespace

ChatBorder::ChatBorder(CGump* parentGump) : CTextWindowGump(0, 0, nullptr, 1, 1, 1) {
    name = "chat border";
    MakeFrame(0);
    AddToParent(parentGump);
}

void ChatBorder::SetGeometry(bool vertical, int artId, int bx, int by, int length) {
    x = bx;
    y = by;
    int w = 0, h = 0;
    GetGumpArtSize(artId, w, h);
    (vertical ? h : w) = length;
    width = std::max(w, 0);
    height = std::max(h, 0);
    stride = width;
    // The frame is asked for once width, height and stride hold the new size.
    FrameBitmap* bitmap = MakeFrame(0);
    if (!bitmap) return;
    if (vertical)
        TileVertical(*bitmap, artId);
    else
        TileHorizontal(*bitmap, artId);
}

void ChatBorder::TileVertical(FrameBitmap& bitmap, int art) { tile(bitmap, art, true); }

void ChatBorder::TileHorizontal(FrameBitmap& bitmap, int art) { tile(bitmap, art, false); }
