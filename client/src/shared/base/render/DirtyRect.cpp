/*
 * Collects the play-window areas to redraw and scrolls the view by moving a ring offset instead of
 * copying pixels. DirtyRect clips a rectangle and splits it at the seam; DirtyRect_Internal then
 * cuts away what the list already covers, so stored rectangles do not overlap. A list at its limit
 * is replaced by one entry for the whole window and a flag that makes further calls add nothing
 * until it is cleared. ScrollView shifts the listed rectangles with the view and marks the strips
 * that came into sight.
 */
#include "render/DirtyRect.h"

#include "core/QXReport.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "render/Surfaces.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kNormalLimit = 256;
constexpr int kBulkLimit = 1024;

ScreenRect g_list[kBulkLimit];
int g_count = 0;
bool g_bulk = false;
bool g_fullRedraw = false;
int g_ring = 0, g_ringColumn = 0, g_ringRow = 0;

int playWidth() { return PlayWindowRect().right; }
int playHeight() { return PlayWindowRect().bottom; }
int bufferSize() { return g_screenWidth * g_screenHeight; }

bool outsidePlayWindow(const ScreenRect& r) {
    return r.left >= playWidth() || r.right <= 0 || r.top >= playHeight() || r.bottom <= 0;
}

bool isEmpty(const ScreenRect& r) { return r.right <= r.left || r.bottom <= r.top; }

void clampToPlayWindow(ScreenRect& r) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, playWidth());
    r.bottom = std::min(r.bottom, playHeight());
}

void setRing(int ring) {
    g_ring = ring;
    const int w = g_screenWidth > 0 ? g_screenWidth : 1;
    g_ringColumn = ring % w;
    g_ringRow = ring / w;
}

void fullRedraw() {
    if (g_fullRedraw || g_deathFadeFrame != 0) return;
    // The ring goes to 0 first so that the whole window is one piece without a seam, and the flag
    // is set only after DirtyRect, which ignores calls once it is set.
    setRing(0);
    g_count = 0;
    const ScreenRect all{0, 0, playWidth(), playHeight()};
    DirtyRect(&all);
    g_fullRedraw = true;
    if (g_backBuffer && bufferSize() > 0)
        std::memset(g_backBuffer, 0, static_cast<std::size_t>(bufferSize()) * sizeof *g_backBuffer);
}

// Zeroes the stored pixels of a play-window rectangle for a given ring offset.
void clearPlayRect(ScreenRect r, int ring) {
    clampToPlayWindow(r);
    const int total = bufferSize();
    if (!g_backBuffer || total <= 0 || isEmpty(r)) return;
    const int count = r.right - r.left;
    for (int y = r.top; y < r.bottom; ++y) {
        const int index = (y * g_screenWidth + r.left + ring) % total;
        // A row can run over the buffer's end: with total 307200, index 307100 and count 300, 100
        // pixels are cleared at the end and 200 at the start.
        const int first = std::min(count, total - index);
        std::memset(g_backBuffer + index, 0, static_cast<std::size_t>(first) * sizeof *g_backBuffer);
        if (first < count)
            std::memset(g_backBuffer, 0, static_cast<std::size_t>(count - first) * sizeof *g_backBuffer);
    }
}

// The strips a scroll by (dx, dy) exposes, in play-window pixels.
int exposedStrips(int dx, int dy, ScreenRect strips[2]) {
    const int w = playWidth(), h = playHeight();
    int n = 0;
    if (dx < 0) {
        strips[n++] = {w + dx, 0, w, h};
        // The row strip leaves out the columns of the first strip, so the two do not overlap: in a
        // 640 x 480 window (-44, -22) gives {596, 0, 640, 480} and {0, 458, 596, 480}.
        if (dy < 0) strips[n++] = {0, h + dy, w + dx, h};
        if (dy > 0) strips[n++] = {0, 0, w + dx, dy};
    } else if (dx > 0) {
        strips[n++] = {0, 0, dx, h};
        if (dy > 0) strips[n++] = {dx, 0, w, dy};
        if (dy < 0) strips[n++] = {dx, h + dy, w, h};
    } else if (dy > 0) {
        strips[n++] = {0, 0, w, dy};
    } else if (dy < 0) {
        strips[n++] = {0, h + dy, w, h};
    }
    return n;
}

} // namespace

ScreenRect PlayWindowRect() {
    return {0, 0, std::min(GraphicManager::getGameplayWindowPixelWidth(), g_screenWidth),
            std::min(GraphicManager::getGameplayWindowPixelHeight(), g_screenHeight)};
}

int SplitAtSeam(const ScreenRect& r, ScreenRect pieces[4]) {
    const int w = g_screenWidth;
    // The index y * w + x at which storage wraps to 0; the pixel there is the first one past the
    // seam.
    const int seam = bufferSize() - g_ring;
    const int first = r.top * w + r.left;
    const int last = (r.bottom - 1) * w + r.right - 1;
    if (w <= 0 || isEmpty(r) || !(first < seam && seam <= last)) {
        pieces[0] = r;
        return 1;
    }
    const int sr = seam / w, sc = seam % w;
    // Pieces 0 and 1 lie before the seam, 2 and 3 past it. In a 640 x 480 buffer with ring 63900
    // the seam is at column 100, row 380, and {50, 370, 200, 390} gives {50, 370, 100, 381}, {100,
    // 370, 200, 380}, {100, 380, 200, 390} and {50, 381, 100, 390}.
    if (sc > r.left && sc < r.right) {
        pieces[0] = {r.left, r.top, sc, sr + 1};
        pieces[1] = {sc, r.top, r.right, sr};
        pieces[2] = {sc, sr, r.right, r.bottom};
        pieces[3] = {r.left, sr + 1, sc, r.bottom};
        return 4;
    }
    // The seam column lies left of the rectangle: its seam row is already past the seam.
    const int splitRow = (sc <= r.left && sc < r.right) ? sr : sr + 1;
    pieces[0] = {r.left, r.top, r.right, splitRow};
    pieces[1] = {r.left, splitRow, r.right, r.bottom};
    return 2;
}

void DirtyRect(const ScreenRect* r) {
    if (!r) {
        QXReport::error("DirtyRect: r == 0\n");
        return;
    }
    if (g_fullRedraw || g_deathFadeFrame != 0 || outsidePlayWindow(*r)) return;
    ScreenRect clipped = *r;
    clampToPlayWindow(clipped);
    ScreenRect pieces[4];
    const int n = SplitAtSeam(clipped, pieces);
    for (int i = 0; i < n; ++i) DirtyRect_Internal(&pieces[i]);
}

void DirtyRect_Internal(const ScreenRect* rp) {
    if (!rp) {
        QXReport::error("DirtyRect_Internal: r == 0\n");
        return;
    }
    const ScreenRect r = *rp;
    if (g_fullRedraw || outsidePlayWindow(r) || isEmpty(r)) return;
    // The limit can be met halfway through a split; once fullRedraw has set the flag, the parts
    // still to come stop at the test above.
    if (g_count >= (g_bulk ? kBulkLimit : kNormalLimit)) {
        fullRedraw();
        return;
    }
    for (int i = 0; i < g_count; ++i) {
        const ScreenRect q = g_list[i];
        if (isEmpty(q) || !(r.right > q.left && r.left < q.right && r.bottom > q.top && r.top < q.bottom)) continue;
        // Keep only the parts of r outside q.
        const int top = std::max(r.top, q.top), bottom = std::min(r.bottom, q.bottom);
        ScreenRect part;
        // Each part goes through the whole list again, as another entry may cover it. With r {0,
        // 0, 100, 100} and q {20, 30, 50, 60} the parts are {0, 30, 20, 60}, {50, 30, 100, 60},
        // {0, 0, 100, 30} and {0, 60, 100, 100}; an r inside q adds nothing.
        if (q.left > r.left) {
            part = {r.left, top, q.left, bottom};
            DirtyRect_Internal(&part);
        }
        if (q.right < r.right) {
            part = {q.right, top, r.right, bottom};
            DirtyRect_Internal(&part);
        }
        if (q.top > r.top) {
            part = {r.left, r.top, r.right, q.top};
            DirtyRect_Internal(&part);
        }
        if (q.bottom < r.bottom) {
            part = {r.left, q.bottom, r.right, r.bottom};
            DirtyRect_Internal(&part);
        }
        return;
    }
    g_list[g_count++] = r;
}

void DirtyRect_All() { fullRedraw(); }

void DirtyRect_AllForced() {
    g_fullRedraw = false;
    fullRedraw();
}

std::span<ScreenRect> DirtyRects() { return {g_list, static_cast<std::size_t>(g_count)}; }
void ClearDirtyRects() { g_count = 0; }
bool IsFullRedrawPending() { return g_fullRedraw; }
void ClearFullRedrawPending() { g_fullRedraw = false; }
void SetDirtyBulk(bool on) { g_bulk = on; }

int RingOffset() { return g_ring; }
int RingColumn() { return g_ringColumn; }
int RingRow() { return g_ringRow; }
void ResetRingAndScroll() { setRing(0); }

void DrawManager::ScrollView(int dx, int dy) {
    const int total = bufferSize();
    if (g_fullRedraw || total <= 0) return;
    // A pixel that moves by (dx, dy) keeps its stored index, so the offset takes the opposite
    // step: at width 640, ring 0 and (-44, -22) give 44 + 14080 = 14124.
    int ring = g_ring - dx - dy * g_screenWidth;
    if (ring < 0 || ring > total) ring = (ring % total + total) % total;

    ScreenRect strips[2];
    const int n = exposedStrips(dx, dy, strips);
    for (int i = 0; i < n; ++i) clearPlayRect(strips[i], ring);
    setRing(ring);

    for (int i = 0; i < g_count; ++i) {
        // A shifted entry covers the same stored pixels, so it still lies on one side of the seam.
        // The new strips are added after this loop, or they would be shifted too.
        ScreenRect& e = g_list[i];
        e = {e.left + dx, e.top + dy, e.right + dx, e.bottom + dy};
        clampToPlayWindow(e);
    }
    for (int i = 0; i < n; ++i) DirtyRect(&strips[i]);
}
