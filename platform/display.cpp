/*
 * Keeps the window's 16-bit image, which drawing code fills and the backend shows. Blits and reads
 * clip to the image and convert pixel formats under its mutex. PresentWindow() shows it at once on
 * the main thread and otherwise leaves a pending mark. Entering or leaving full screen resizes the
 * image, and a locked surface is direct access to the same pixels, with the mutex held until the
 * unlock.
 */
#include "platform/display.h"

#include "platform/internal.h"
#include "platform/messages.h"
#include "platform/window.h"

#include <algorithm>

namespace platform {
namespace detail {

void WindowImage::resize(int w, int h) {
    std::lock_guard lock(mutex);
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    if (w == width && h == height) return;
    width = w;
    height = h;
    // A real change of size blanks the whole image; the early return above keeps the picture when
    // the size is the same.
    pixels.assign(static_cast<std::size_t>(w) * h, 0);
}

WindowImage& windowImage() {
    static auto* image = new WindowImage; // outlives the exit list
    return *image;
}

namespace {
ShotHook g_shotHook = nullptr;
bool g_fullScreen = false;
bool g_surfaceLocked = false;
} // namespace

void noteFullScreenRefused() {
    if (!g_fullScreen) return;
    g_fullScreen = false;
    int w = 0, h = 0;
    GetClientSize(GetMainWindow(), &w, &h);
    windowImage().resize(w, h);
    // w and h are reused: the image took the client area's size, while the message carries the
    // screen's.
    backend().screenSize(&w, &h);
    postInput(WM_DISPLAYCHANGE, static_cast<WPARAM>(backend().desktopBpp()), MakeLParam(w, h));
}

ShotHook shotHook() { return g_shotHook; }

void resetDisplayState() {
    g_shotHook = nullptr;
    g_fullScreen = false;
    g_surfaceLocked = false;
    auto& image = windowImage();
    std::lock_guard lock(image.mutex);
    // The format is left alone, since backend() sets it when it creates the next backend.
    image.width = image.height = 0;
    image.pixels.clear();
    image.pendingPresent = false;
}

} // namespace detail

namespace {

// RGB565 has one more green bit, so red and green move by one place while blue stays. From 555,
// white 0x7FFF becomes 0xFFDF, because the new lowest green bit is left 0. The way back drops that
// bit and gives 0x7FFF again, so 555 survives a round trip.
std::uint16_t convert(std::uint16_t p, PixelFormat from, PixelFormat to) {
    if (from == to) return p;
    if (from == PixelFormat::RGB555) return static_cast<std::uint16_t>((p & 0x1F) | ((p & 0x7FE0) << 1));
    return static_cast<std::uint16_t>((p & 0x1F) | ((p >> 1) & 0x7FE0));
}

} // namespace

void SetShotHook(ShotHook hook) { detail::g_shotHook = hook; }

int GetDesktopBitsPerPixel() { return detail::backend().desktopBpp(); }

void BlitToWindow(int dstX, int dstY, int width, int height, const std::uint16_t* src, int srcPitch, int srcX,
                  int srcY, PixelFormat format) {
    if (!src || width <= 0 || height <= 0) return;
    auto& image = detail::windowImage();
    std::lock_guard lock(image.mutex);
    // Clip against the image, moving the source with the destination.
    if (dstX < 0) { srcX -= dstX; width += dstX; dstX = 0; }
    // dstY is zeroed last because the other two steps use it: dstY -3, srcY 0 and height 10 become
    // srcY 3, height 7 and dstY 0.
    if (dstY < 0) { srcY -= dstY; height += dstY; dstY = 0; }
    width = std::min(width, image.width - dstX);
    height = std::min(height, image.height - dstY);
    // A source start that is still negative drops the whole blit. The source's far edges are not
    // checked, as its size is not passed; the caller must supply enough rows and columns.
    if (width <= 0 || height <= 0 || srcX < 0 || srcY < 0) return;
    for (int row = 0; row < height; ++row) {
        const std::uint16_t* s = src + static_cast<std::size_t>(srcY + row) * srcPitch + srcX;
        std::uint16_t* d = image.pixels.data() + static_cast<std::size_t>(dstY + row) * image.width + dstX;
        for (int c = 0; c < width; ++c) d[c] = convert(s[c], format, image.format);
    }
}

void StretchBlitToWindow(int dstX, int dstY, int dstWidth, int dstHeight, const std::uint16_t* src, int srcPitch,
                         int srcWidth, int srcHeight, PixelFormat format) {
    if (!src || dstWidth <= 0 || dstHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return;
    auto& image = detail::windowImage();
    std::lock_guard lock(image.mutex);
    const int left = std::max(dstX, 0), top = std::max(dstY, 0);
    const int right = std::min(dstX + dstWidth, image.width), bottom = std::min(dstY + dstHeight, image.height);
    for (int y = top; y < bottom; ++y) {
        // Measured from the unclipped top, so clipping does not shift the picture: with dstY -50,
        // dstHeight 200 and srcHeight 100, window row 0 takes source row 50 * 100 / 200 = 25.
        // Rounding down keeps the result below srcHeight, and the 64-bit product avoids overflow.
        const auto sy = static_cast<std::int64_t>(y - dstY) * srcHeight / dstHeight;
        const std::uint16_t* row = src + sy * srcPitch;
        std::uint16_t* out = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
        for (int x = left; x < right; ++x)
            out[x] = convert(row[static_cast<std::int64_t>(x - dstX) * srcWidth / dstWidth], format, image.format);
    }
}

bool ReadFromWindow(int srcX, int srcY, int width, int height, std::uint16_t* dst, int dstPitch, PixelFormat format) {
    if (!dst || width <= 0 || height <= 0) return false;
    auto& image = detail::windowImage();
    std::lock_guard lock(image.mutex);
    const int left = std::max(srcX, 0), top = std::max(srcY, 0);
    const int right = std::min(srcX + width, image.width), bottom = std::min(srcY + height, image.height);
    if (left >= right || top >= bottom) return false;
    for (int y = top; y < bottom; ++y) {
        const std::uint16_t* s = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
        // Shifted back by srcX so that d is indexed by window x: with srcX 10, d[10] is the first
        // pixel of the row in dst. Pixels of dst that fall outside the window keep their old
        // values.
        std::uint16_t* d = dst + static_cast<std::size_t>(y - srcY) * dstPitch - srcX;
        for (int x = left; x < right; ++x) d[x] = convert(s[x], image.format, format);
    }
    return true;
}

void PresentWindow() {
    auto& image = detail::windowImage();
    std::lock_guard lock(image.mutex);
    if (detail::onMainThread()) {
        // Showing the image now also answers an earlier request from another thread.
        image.pendingPresent = false;
        ++image.mainThreadFrames;
        // Called with the mutex held, so blits from other threads cannot change the picture while
        // it is handed over.
        detail::backend().present(image);
    } else {
        image.pendingPresent = true;
    }
}

bool EnterFullScreen(int width, int height, int bitsPerPixel) {
    if (bitsPerPixel != 16 || width <= 0 || height <= 0) return false;
    // The flag and the image change only after the backend accepts, so a refusal here leaves the
    // window's picture as it was.
    if (!detail::backend().enterFullScreen(width, height)) return false;
    detail::g_fullScreen = true;
    detail::windowImage().resize(width, height);
    return true;
}

void LeaveFullScreen() {
    if (!detail::g_fullScreen) return;
    detail::backend().leaveFullScreen();
    detail::g_fullScreen = false;
    int w = 0, h = 0;
    // Asked after the backend has left full screen, so that the image gets the window's size and
    // not the mode's.
    GetClientSize(GetMainWindow(), &w, &h);
    detail::windowImage().resize(w, h);
}

bool IsFullScreen() { return detail::g_fullScreen; }

bool FullScreenSupportsFlip() { return detail::g_fullScreen && detail::backend().flipSupported(); }

PixelFormat GetDisplayFormat() { return detail::backend().displayFormat(); }

bool GetFullScreenSurfaceDC() { return detail::g_fullScreen && !detail::backend().takeSurfaceLost(); }

bool RestoreLostFullScreenSurface() { return detail::g_fullScreen && detail::backend().takeSurfaceLost(); }

// GetFullScreenSurfaceDC() acquires nothing that must be given back, so the release only presents.
void ReleaseFullScreenSurfaceDC() { PresentWindow(); }

bool LockFullScreenSurface(LockedSurface* out) {
    if (!detail::g_fullScreen || !out || detail::g_surfaceLocked) return false;
    if (detail::backend().takeSurfaceLost()) return false;
    auto& image = detail::windowImage();
    // Locked without a guard because the hold outlasts this call. UnlockFullScreenSurface() must
    // follow on the same thread, and blits from other threads wait until then.
    image.mutex.lock();
    detail::g_surfaceLocked = true;
    out->pixels = image.pixels.data();
    // Two bytes per pixel: a width of 640 gives a pitch of 1280.
    out->pitchBytes = image.width * 2;
    out->width = image.width;
    out->height = image.height;
    out->format = image.format;
    return true;
}

void UnlockFullScreenSurface() {
    if (!detail::g_surfaceLocked) return;
    detail::g_surfaceLocked = false;
    // Released before PresentWindow(), which takes the same mutex.
    detail::windowImage().mutex.unlock();
    PresentWindow();
}

void FlipFullScreen() { detail::backend().flip(); }

} // namespace platform
