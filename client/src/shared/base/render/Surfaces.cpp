/*
 * Owns the 16-bit back buffer and shows it in a window or in full screen. The buffer is a ring, so
 * PresentBackBuffer first finds which element belongs at the screen's top-left, then unrolls from
 * there: as up to four rectangles for the window and the full-screen DC, or as two linear copies
 * into a locked surface. The screen size, the buffer pointer and the full-screen flags are shared
 * state, so a size change needs a new buffer before the next present.
 */
#include "render/Surfaces.h"

#include "core/Config.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "net/ClientSock.h"
#include "render/DirtyRect.h"
#include "render/PixelFormat.h"
#include "render/TextRecorder.h"
#include "platform/messages.h"
#include "platform/sync.h"
#include "platform/window.h"

#include <algorithm>

#include <cstdio>

int g_screenWidth = 640, g_screenHeight = 480;
// Null while there is no buffer or it has no pixels; PresentBackBuffer then shows nothing.
std::uint16_t* g_backBuffer = nullptr;
std::ptrdiff_t g_drawBase = 0;

namespace {

// Owns the pixels g_backBuffer points at, so the two are replaced and cleared together.
std::unique_ptr<Dib16> g_backBufferBitmap;
bool g_fullScreen = false;
bool g_flipping = false;
bool g_surfaceIs565 = false;

// Splits a linear screen index into row and column, since the surface's pitch may exceed the
// screen width. At width 640, index 1000 is row 1, column 360, so the first piece is at most 280
// pixels and later ones start at column 0. The buffer side is read straight on without wrapping;
// the caller splits at the ring's end.
template <typename Convert>
void copyRows(std::uint16_t* surface, const std::uint16_t* buffer, int screenIndex, int bufferIndex, int pitch,
              int count, Convert convert) {
    const int w = g_screenWidth;
    if (w <= 0) return;
    int row = screenIndex / w, column = screenIndex % w;
    while (count > 0) {
        const int n = std::min(count, w - column);
        std::uint16_t* dst = surface + static_cast<std::ptrdiff_t>(row) * pitch + column;
        const std::uint16_t* src = buffer + bufferIndex;
        for (int i = 0; i < n; ++i) dst[i] = convert(src[i]);
        bufferIndex += n;
        count -= n;
        column = 0;
        ++row;
    }
}

// Front end: always 640 x 480. In the world: FullScreenRes, else 640 x 480.
bool setDisplayMode(int* width, int* height) {
    int w = 0, h = 0;
    // The configured mode is tried only when logged in and both numbers parse; a failure at any
    // point falls through to 640 x 480.
    if (g_bLoggedIn && std::sscanf(cfg::FullScreenRes, "%dx%d", &w, &h) == 2 && platform::EnterFullScreen(w, h, 16)) {
        *width = w;
        *height = h;
        return true;
    }
    *width = 640;
    *height = 480;
    return platform::EnterFullScreen(640, 480, 16);
}

// Up to four blits that unroll the ring into the window image (or the full-screen surface).
void blitRing(int d) {
    const int w = g_screenWidth, h = g_screenHeight;
    const auto format = BackBufferFormat();
    auto blit = [&](int dx, int dy, int bw, int bh, int sx, int sy) {
        platform::BlitToWindow(dx, dy, bw, bh, g_backBuffer, w, sx, sy, format);
    };
    if (d == 0) {
        blit(0, 0, w, h, 0, 0);
        return;
    }
    // With 640 x 480 and d 1290, x0 is 10 and y0 is 2. Screen pixel (630, 0) shows element 1920,
    // the start of buffer row 3, which is why the right-hand strips begin one buffer row lower, at
    // y0 + 1, and the bottom right one is a row taller.
    const int x0 = d % w, y0 = d / w;
    blit(0, 0, w - x0, h - y0, x0, y0);
    if (x0 != 0) blit(w - x0, 0, x0, h - y0 - 1, 0, y0 + 1);
    if (y0 != 0) blit(0, h - y0, w - x0, y0, x0, 0);
    if (x0 != 0) blit(w - x0, h - y0 - 1, x0, y0 + 1, 0, 0);
}

void presentLocked(int d) {
    platform::LockedSurface surface;
    if (!platform::LockFullScreenSurface(&surface)) return; // lost or busy: this frame is not shown
    const int total = g_screenWidth * g_screenHeight;
    // A surface smaller than the back buffer would be overrun by the row copy.
    if (surface.width >= g_screenWidth && surface.height >= g_screenHeight && surface.pitchBytes >= 2) {
        const int pitch = surface.pitchBytes / 2;
        // Widening is needed only when the surface is 5:6:5 and the buffer is not; with use565 the
        // buffer already holds widened pixels.
        const auto copy = g_surfaceIs565 && !cfg::use565 ? &CopyToSurface555To565 : &CopyToSurface;
        // The elements from d to the end fill the top of the screen, and the first d elements
        // follow at screen index total - d.
        copy(surface.pixels, g_backBuffer, 0, d, pitch, total - d);
        if (d != 0) copy(surface.pixels, g_backBuffer, total - d, 0, pitch, d);
    }
    platform::UnlockFullScreenSurface();
    if (g_flipping) platform::FlipFullScreen();
}

} // namespace

// The ring offset belongs to the play window's corner, so the window's position is taken off to
// get the screen's corner. The result can be negative, hence the second modulo: offset 0 with the
// play window at (10, 20) on 640 x 480 gives -12810, which becomes 294390.
int ScreenRingStart() {
    const int total = g_screenWidth * g_screenHeight;
    if (total <= 0) return 0;
    const long long d = static_cast<long long>(RingOffset()) - static_cast<long long>(g_gameAreaY) * g_screenWidth -
                        g_gameAreaX;
    return static_cast<int>((d % total + total) % total);
}

platform::PixelFormat BackBufferFormat() {
    return cfg::use565 ? platform::PixelFormat::RGB565 : platform::PixelFormat::RGB555;
}

// Negative sizes count as 0 and give an empty bitmap. The pointer handed out is owned by the
// bitmap and is valid only while it lives and its pixels are not resized.
std::unique_ptr<Dib16> CreateDibSection16(int width, int height, std::uint16_t** pixels) {
    auto dib = std::make_unique<Dib16>();
    dib->width = std::max(width, 0);
    dib->height = std::max(height, 0);
    dib->format = BackBufferFormat();
    dib->pixels.assign(static_cast<std::size_t>(dib->width) * dib->height, 0);
    if (pixels) *pixels = dib->pixels.data();
    return dib;
}

void BlitBitmap(int x, int y, int width, int height, const Dib16& bitmap, int sourceX, int sourceY) {
    platform::BlitToWindow(x, y, width, height, bitmap.pixels.data(), bitmap.width, sourceX, sourceY, bitmap.format);
}

void CreateBackBuffer() {
    DeleteBackBufferBitmap();
    g_backBufferBitmap = CreateDibSection16(g_screenWidth, g_screenHeight, &g_backBuffer);
    // An empty vector's data() need not be null, so the pointer is cleared for the tests that rely
    // on it.
    if (g_backBufferBitmap->pixels.empty()) g_backBuffer = nullptr;
    CGumpManager::EnsureSaveBuffer(static_cast<std::size_t>(g_screenWidth) * g_screenHeight * 2);
    ClearFullRedrawPending();
    // The new buffer holds only zeros, so everything has to be drawn again.
    DirtyRect_All();
}

void DeleteBackBufferBitmap() {
    g_backBufferBitmap.reset();
    g_backBuffer = nullptr; // nothing may draw into or present a freed buffer
}

bool CreatePrimarySurface() {
    int w = 0, h = 0;
    // Fails before any shared state is written, so the old size and flags stay in force.
    if (!setDisplayMode(&w, &h)) return false;
    g_screenWidth = w;
    g_screenHeight = h;
    g_gameAreaX = g_gameAreaY = 0;
    CGumpManager::RebuildDC();
    g_flipping = cfg::PageFlip && platform::FullScreenSupportsFlip();
    // Asked after the mode is set, because the answer belongs to the new mode.
    g_surfaceIs565 = platform::GetDisplayFormat() == platform::PixelFormat::RGB565;
    g_fullScreen = true;
    return true;
}

// Without full screen this only clears the flags. Otherwise they are cleared after WM_SIZE is
// sent, so code run by that send still finds full screen active.
void ReleasePrimarySurface() {
    if (g_fullScreen) {
        platform::LeaveFullScreen();
        // The back buffer follows the window's client size again.
        int w = 0, h = 0;
        const auto window = platform::GetMainWindow();
        platform::GetClientSize(window, &w, &h);
        platform::SendMessage(window, platform::WM_SIZE, platform::SIZE_RESTORED, platform::MakeLParam(w, h));
    }
    g_flipping = false;
    g_fullScreen = false;
}

bool IsFullScreenActive() { return g_fullScreen; }

void CopyToSurface(std::uint16_t* surface, const std::uint16_t* buffer, int screenIndex, int bufferIndex,
                   int pitchPixels, int count) {
    copyRows(surface, buffer, screenIndex, bufferIndex, pitchPixels, count, [](std::uint16_t p) { return p; });
}

void CopyToSurface555To565(std::uint16_t* surface, const std::uint16_t* buffer, int screenIndex, int bufferIndex,
                           int pitchPixels, int count) {
    copyRows(surface, buffer, screenIndex, bufferIndex, pitchPixels, count, Widen555To565);
}

// The lock is held until return, covering the cursor calls as well as the copy. The cursor is
// tracked before the buffer is shown, and its background is restored after every path below, even
// when the surface could not be had and the frame was dropped.
void PresentBackBuffer() {
    platform::CriticalSectionLock lock(MouseManager::surfaceLock);
    MouseManager::TrackCursor();
    if (!g_backBuffer || g_screenWidth <= 0 || g_screenHeight <= 0) return;
    if (TextRecorder::g_on) TextRecorder::Presented();
    const int d = ScreenRingStart();
    if (!g_fullScreen) {
        blitRing(d);
        platform::PresentWindow();
    } else if (cfg::GDIFullScreen) {
        // Without a DC the frame is neither drawn nor flipped.
        if (platform::GetFullScreenSurfaceDC()) {
            blitRing(d);
            platform::ReleaseFullScreenSurfaceDC();
            if (g_flipping) platform::FlipFullScreen();
        }
    } else {
        presentLocked(d);
    }
    MouseManager::RestoreBackground();
}
