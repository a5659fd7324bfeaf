/*
 * Describes the primary surface and keeps off-screen pixels in ordinary memory behind a lock, lose
 * and restore cycle. Two process-wide flags let a test make the next lock, on whichever surface it
 * comes, report loss or failure, and resetSurfaceState clears both. After Lost, a caller must call
 * Restore, which blanks the pixels, before that surface can be locked again.
 */
#include "platform/surface.h"

#include "platform/headless.h"
#include "platform/internal.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace platform {
namespace {

// Requests of the headless backend's tests, taken by the next lock of any surface.
std::atomic<bool> g_loseNextLock{false};
std::atomic<bool> g_failNextLock{false};

} // namespace

namespace detail {
void resetSurfaceState() {
    g_loseNextLock = false;
    g_failNextLock = false;
}
} // namespace detail

namespace headless {
void LoseOffscreenSurfaceOnce() { g_loseNextLock = true; }
void FailOffscreenLockOnce() { g_failNextLock = true; }
} // namespace headless

PrimarySurfaceDesc GetPrimarySurfaceDesc() {
    PrimarySurfaceDesc d;
    {
        auto& image = detail::windowImage();
        std::lock_guard lock(image.mutex);
        d.width = image.width;
        d.height = image.height;
    }
    // Runs with the image mutex already released; the screen size stands in while the window image
    // has no positive size.
    if (d.width <= 0 || d.height <= 0) detail::backend().screenSize(&d.width, &d.height);
    if (GetDisplayFormat() == PixelFormat::RGB565) {
        d.redMask = 0xF800;
        d.greenMask = 0x07E0;
    } else {
        d.redMask = 0x7C00;
        d.greenMask = 0x03E0;
    }
    d.blueMask = 0x001F;
    return d;
}

OffscreenSurface::OffscreenSurface(int width, int height, PixelFormat format)
    : width_(width), height_(height), format_(format),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0) {}

std::unique_ptr<OffscreenSurface> OffscreenSurface::Create(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    try {
        return std::unique_ptr<OffscreenSurface>(new OffscreenSurface(width, height, GetDisplayFormat()));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

OffscreenSurface::LockResult OffscreenSurface::Lock(std::uint8_t** pixels, int* pitchBytes) {
    // The exchange reads and clears the request in one step, so a single lock consumes it. Loss is
    // tested first: a lost surface returns before a pending failure request is read, and that
    // request stays for a later lock.
    if (g_loseNextLock.exchange(false)) lost_ = true;
    if (lost_) return LockResult::Lost;
    if (g_failNextLock.exchange(false) || locked_) return LockResult::Failed;
    locked_ = true;
    *pixels = reinterpret_cast<std::uint8_t*>(pixels_.data());
    *pitchBytes = width_ * 2;
    return LockResult::Ok;
}

void OffscreenSurface::Unlock() { locked_ = false; }

bool OffscreenSurface::Restore() {
    if (!lost_) return true;
    std::fill(pixels_.begin(), pixels_.end(), 0);
    lost_ = false;
    return true;
}

} // namespace platform
