/*
 * Paints gump art and highlights into a FrameBitmap that the caller owns; a null bitmap is
 * ignored. The frame functions go through FramePainter, which looks up the sizes of its pieces
 * once and then places them by those sizes, while the tiled pattern and the bar look up their own.
 * Tiling steps by the size of the art, so sizes of zero are ruled out before a loop starts.
 */
#include "gumps/BackgroundPainters.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "gumps/Gump.h"
#include "render/Blitters.h"

#include <algorithm>
#include <cstdlib>

namespace {

struct Piece {
    int art = 0, w = 0, h = 0;
};

class FramePainter {
public:
    // The array index equals the offset from base, so pieces 9 and 10 are looked up too although
    // Paint does not draw them.
    FramePainter(int fx, int fy, int fw, int fh, int base, FrameBitmap* bitmap)
        : x_(fx), y_(fy), w_(fw), h_(fh), bitmap_(bitmap) {
        for (int i = 0; i < 19; ++i) {
            pieces_[i].art = base + i;
            GetGumpArtSize(base + i, pieces_[i].w, pieces_[i].h);
        }
    }

    // Pieces 0 to 8 lie in reading order, three to a row, with 4 as the centre. The ornaments come
    // last because they lie on top of the edges.
    void Paint(bool plain) {
        const Piece* p = pieces_;
        draw(0, 0, 0);
        // Without a top edge the frame is given up, with just the first corner painted.
        if (p[1].w == 0) return;
        // A piece of width or height 0 is never tiled: stepping by 0 would not end.
        for (int px = p[0].w; p[1].w > 0 && px < w_ - p[2].w; px += p[1].w) draw(1, px, 0, {0, 0, w_ - p[2].w, h_});
        draw(2, w_ - p[2].w, 0);
        // The clip ends where the lower corner begins, so the last tile is cut. With height 100,
        // corners 10 high and tiles 30 high, tiles start at 10, 40 and 70, and the last stops at
        // 90.
        for (int py = p[0].h; p[3].h > 0 && py < h_ - p[6].h; py += p[3].h) draw(3, 0, py, {0, 0, w_, h_ - p[6].h});
        draw(6, 0, h_ - p[6].h);
        for (int py = p[2].h; p[5].h > 0 && py < h_ - p[8].h; py += p[5].h)
            draw(5, w_ - p[5].w, py, {0, 0, w_, h_ - p[8].h});
        draw(8, w_ - p[8].w, h_ - p[8].h);
        for (int px = p[6].w; p[7].w > 0 && px < w_ - p[8].w; px += p[7].w)
            draw(7, px, h_ - p[7].h, {0, 0, w_ - p[8].w, h_});
        // The centre is bounded by the thickness of the four edges, not by the corners.
        const ScreenRect centre{p[3].w, p[1].h, w_ - p[5].w, h_ - p[7].h};
        if (p[4].w > 0 && p[4].h > 0)
            for (int py = centre.top; py < centre.bottom; py += p[4].h)
                for (int px = centre.left; px < centre.right; px += p[4].w) draw(4, px, py, centre);
        if (plain) return;
        ornaments(11, 12, w_, [&](int i, int along) { draw(i, along, 0, {0, 0, w_, h_}, BlitSpanCopyWords); });
        ornaments(17, 18, w_, [&](int i, int along) {
            draw(i, along, h_ - p[i].h, {0, 0, w_, h_}, BlitSpanCopyWords);
        });
        ornaments(13, 14, h_, [&](int i, int along) { draw(i, 0, along, {0, 0, w_, h_}, BlitSpanCopyWords); });
        ornaments(15, 16, h_, [&](int i, int along) {
            draw(i, w_ - p[i].w, along, {0, 0, w_, h_}, BlitSpanCopyWords);
        });
    }

private:
    // Piece i at (px, py) of the frame, clipped to clip (frame coordinates) and the bitmap.
    void draw(int i, int px, int py, ScreenRect clip = {0, 0, 0x7FFF, 0x7FFF}, BlitSpanFunc span = BlitSpanCopy) {
        // The default clip is larger than a frame is expected to be, which leaves the bitmap's own
        // size as the limit.
        clip = {clip.left + x_, clip.top + y_, clip.right + x_, clip.bottom + y_};
        DrawGumpArtClipped(span, pieces_[i].art, clip, x_ + px, y_ + py, bitmap_->Pixels(), bitmap_->width,
                           bitmap_->height);
    }

    // Two ornaments at random places of an edge of length length, never overlapping.
    template <typename Place>
    void ornaments(int a, int b, int length, Place place) {
        // The first index of a pair tells the direction: 11 and 17 run along the top and bottom,
        // 13 and 15 along the sides.
        const bool alongWidth = a == 11 || a == 17;
        const int sa = alongWidth ? pieces_[a].w : pieces_[a].h;
        const int sb = alongWidth ? pieces_[b].w : pieces_[b].h;
        // Short edges stay bare: two ornaments of 40 need a length of at least 161.
        if (pieces_[a].w == 0 || pieces_[b].w == 0 || sa + sb + 80 >= length) return;
        const int posA = Random(length - sa - 20) + 10;
        // The range that the draw below can give: with length 200 and sb 30 it is 10 to 159.
        const int lowestB = 10, highestB = length - sb - 11;
        // Skip the pair when no place of the second keeps clear of the first.
        if (posA - (sa + 10) < lowestB && posA + sa + 10 > highestB) return;
        int posB = 0;
        // The check above leaves at least one place that passes, so drawing again can come to an
        // end.
        do posB = Random(length - sb - 20) + 10;
        while (std::abs(posA - posB) < sa + 10);
        place(a, posA);
        place(b, posB);
    }

    int x_, y_, w_, h_;
    FrameBitmap* bitmap_;
    Piece pieces_[19];
};

} // namespace

void TileArtIntoBitmap(int art, FrameBitmap* bitmap) {
    if (!bitmap) return;
    int w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    // A step of 0 would keep the loops below from ending.
    if (w <= 0 || h <= 0) return;
    for (int y = 0; y < bitmap->height; y += h)
        for (int x = 0; x < bitmap->width; x += w)
            DrawGumpArt(BlitSpanCopy, art, x, y, bitmap->Pixels(), bitmap->width, bitmap->height);
}

void FillBitmapWithFrame(int art, FrameBitmap* bitmap, bool plain) {
    if (bitmap) DrawFrameIntoBitmap(0, 0, bitmap->width, bitmap->height, art, bitmap, plain);
}

void DrawFrameIntoBitmap(int x, int y, int width, int height, int art, FrameBitmap* bitmap, bool plain) {
    if (bitmap) FramePainter(x, y, width, height, art, bitmap).Paint(plain);
}

void FillBitmapWithBar(int art, FrameBitmap* bitmap) {
    if (!bitmap) return;
    int lw = 0, lh = 0, mw = 0, mh = 0, rw = 0, rh = 0;
    GetGumpArtSize(art, lw, lh);
    GetGumpArtSize(art + 1, mw, mh);
    GetGumpArtSize(art + 2, rw, rh);
    if (lw == 0 || mw == 0 || rw == 0) return;
    const int w = bitmap->width, h = bitmap->height;
    Color16* pixels = bitmap->Pixels();
    DrawGumpArt(BlitSpanCopy, art, 0, 0, pixels, w, h);
    // The middle may run under the right end, which is painted last and covers it. With width 100,
    // ends of 10 and a middle of 30, the last tile covers 70 to 99 and the right end then takes 90
    // to 99.
    for (int x = lw; x < w - rw; x += mw) DrawGumpArtClipped(BlitSpanCopy, art + 1, {0, 0, w, h}, x, 0, pixels, w, h);
    DrawGumpArt(BlitSpanCopy, art + 2, w - rw, 0, pixels, w, h);
}

void HighlightBandInBitmap(int x, int y, int width, int art, FrameBitmap* bitmap) {
    if (!bitmap) return;
    const GumpArt left = GetGumpArt(art), right = GetGumpArt(art + 1);
    // Averaged with white in the bitmap's format.
    const Color16 half = cfg::use565 ? 0x7BEF : 0x3DEF;
    // Each pixel is checked against the bitmap here, so the band may hang over any side.
    auto lighten = [&](int px, int py) {
        if (px < 0 || py < 0 || px >= bitmap->width || py >= bitmap->height) return;
        Color16& p = bitmap->Pixels()[py * bitmap->width + px];
        // The mask removes the bit that the shift carries from one channel into the next. In 555,
        // black becomes 0x3DEF and white 0x7BDE.
        p = static_cast<Color16>(((p >> 1) & half) + half);
    };
    // With width 50 and a right cap of 8 this is 41: the plain middle ends at column 40 and the
    // cap takes 41 to 48.
    const int rightStart = width - right.width - 1;
    for (int i = 0; i < left.height; ++i) {
        for (int j = 0; j < left.width; ++j)
            if (GetGumpArtPixel(left, j, i) != 0) lighten(x + j, y + i);
        for (int j = left.width; j < rightStart; ++j) lighten(x + j, y + i);
        for (int j = 0; j < right.width; ++j)
            if (GetGumpArtPixel(right, j, i) != 0) lighten(x + rightStart + j, y + i);
    }
}
