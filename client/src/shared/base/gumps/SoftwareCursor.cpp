// The software cursor: drawn on the screen by the timer through a save and a compose bitmap, and
// written into the back buffer around presenting so that presented frames carry it.
#include "gumps/MouseState.h"

#include "core/CDHDCache.h"
#include "core/Config.h"
#include "platform/display.h"
#include "platform/window.h"
#include "render/Surfaces.h"
#include "render/TextRecorder.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace mousestate {
namespace {

struct SavedRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// All of this is used under the surface lock.
std::unique_ptr<Dib16> g_save, g_compose;
// True while g_save holds the screen pixels that lie under the drawn cursor at g_savedRect;
// DrawCursor puts them back before it draws again.
bool g_saved = false;
SavedRect g_savedRect;
// What TrackCursor took out of the back buffer for the frame being presented.
Snapshot g_frameSnapshot;
// True from SaveBackBufferUnderCursor to RestoreBackground, while g_save holds back buffer pixels
// instead.
bool g_frameSaved = false;

// The part of the snapshot's rectangle the bitmaps can hold.
SavedRect rectOf(const Snapshot& s) {
    // An empty rectangle makes overlapsScreen fail and the pixel loops do nothing.
    if (!g_save) return {s.x, s.y, 0, 0};
    // Only the size is clamped, which keeps row and column inside g_save. The position may be
    // negative when the cursor hangs over the left or top edge.
    return {s.x, s.y, std::clamp(s.width, 0, g_save->width), std::clamp(s.height, 0, g_save->height)};
}

// The screen as a blit target: the window, or the full-screen surface (skipped while it is lost).
class Screen {
public:
    // The window counts as open at once; the full-screen surface does so only when its DC was
    // obtained, and the destructor releases only what was obtained.
    Screen() : fullScreen_(IsFullScreenActive()) { open_ = !fullScreen_ || platform::GetFullScreenSurfaceDC(); }
    ~Screen() {
        if (!open_) return;
        if (fullScreen_)
            platform::ReleaseFullScreenSurfaceDC();
        else
            platform::PresentWindow();
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    bool open() const { return open_; }

private:
    bool fullScreen_;
    bool open_;
};

// Copies the cursor's non-zero pixels over the rows of a bitmap of the given pitch.
void drawImageOver(std::uint16_t* pixels, int pitch, const SavedRect& r, const Snapshot& s) {
    const CursorImage* image = ImageOf(s);
    if (!image) return;
    const auto& source = PixelsToDraw(*image);
    // The smaller size bounds both sides, while each side is indexed by its own row length.
    const int w = std::min(r.width, image->width), h = std::min(r.height, image->height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint16_t p = source[static_cast<std::size_t>(y) * image->width + x];
            if (p != 0) pixels[static_cast<std::size_t>(y) * pitch + x] = p;
        }
}

// Calls visit(backBufferIndex, column, row) for each pixel of the rectangle that lies on the screen.
template <typename Visit> void forEachBackBufferPixel(const SavedRect& r, Visit visit) {
    const int w = g_screenWidth, h = g_screenHeight;
    const long long total = static_cast<long long>(w) * h;
    if (!g_backBuffer || total <= 0) return;
    // The back buffer is a ring whose first screen pixel is at this index. With 800 x 600 pixels
    // and a start of 479000, x 300 on row 1 gives 480100, which wraps to 100.
    const long long e = ScreenRingStart();
    for (int row = 0; row < r.height; ++row) {
        const int y = r.y + row;
        // Pixels off the screen are skipped, but column and row still count from the rectangle's
        // corner, so saving and restoring address the same cells of g_save.
        if (y < 0 || y >= h) continue;
        for (int column = 0; column < r.width; ++column) {
            const int x = r.x + column;
            if (x < 0 || x >= w) continue;
            visit(static_cast<std::size_t>((e + static_cast<long long>(y) * w + x) % total), column, row);
        }
    }
}

bool overlapsScreen(const SavedRect& r) {
    // The comparisons are strict: a rectangle 32 wide at x -32 ends at 0 and has no column on the
    // screen.
    return r.width > 0 && r.height > 0 && r.x < g_screenWidth && r.y < g_screenHeight && r.x + r.width > 0 &&
           r.y + r.height > 0;
}

} // namespace

void CreateCursorBitmaps(int width, int height) {
    platform::CriticalSectionLock lock(MouseManager::surfaceLock);
    // The width is rounded up to a multiple of 4, so 33 becomes 36; both sides are at least 4.
    const int w = std::max((width + 3) & ~3, 4), h = std::max(height, 4);
    g_save = CreateDibSection16(w, h, nullptr);
    g_compose = CreateDibSection16(w, h, nullptr);
    // New bitmaps hold no saved pixels. With g_saved left true, the next DrawCursor would blit
    // their contents onto the screen as background.
    g_saved = g_frameSaved = false;
}

void ResetSoftwareCursor() {
    platform::CriticalSectionLock lock(MouseManager::surfaceLock);
    g_save.reset();
    g_compose.reset();
    g_saved = g_frameSaved = false;
}

} // namespace mousestate

using namespace mousestate;

void MouseManager::DrawCursor(bool takeScreenLock) {
    if (shutdownSequenceStarted || !softwareCursor || GetCurrentCursor() == -1) return;
    std::optional<platform::CriticalSectionLock> lock;
    // With false the caller must already hold surfaceLock. TrackCursor passes true while holding
    // it, so the lock has to be one that the same thread can take again.
    if (takeScreenLock) lock.emplace(surfaceLock);
    const Snapshot s = TakeSnapshot();
    if (!cfg::MouseThread || !g_save || !g_compose) return;
    // Lives to the end of the method, so its destructor presents the window or releases the
    // surface after the last blit.
    const Screen screen;
    if (!screen.open()) return;
    // The old background goes back before the new one is read. The two rectangles may overlap, and
    // reading first would save the old cursor's pixels as background.
    if (g_saved) BlitBitmap(g_savedRect.x, g_savedRect.y, g_savedRect.width, g_savedRect.height, *g_save, 0, 0);
    const SavedRect r = rectOf(s);
    platform::ReadFromWindow(r.x, r.y, r.width, r.height, g_save->pixels.data(), g_save->width, g_save->format);
    g_savedRect = r;
    g_saved = true;
    // Background and cursor are merged off screen and reach the screen in one blit. The copy goes
    // row by row because only r.width pixels of each row are in use.
    for (int y = 0; y < r.height; ++y)
        std::copy_n(g_save->pixels.begin() + static_cast<std::ptrdiff_t>(y) * g_save->width, r.width,
                    g_compose->pixels.begin() + static_cast<std::ptrdiff_t>(y) * g_compose->width);
    drawImageOver(g_compose->pixels.data(), g_compose->width, r, s);
    BlitBitmap(r.x, r.y, r.width, r.height, *g_compose, 0, 0);
    cursorChanged = 0;
}

void MouseManager::TrackCursor() {
    platform::CriticalSectionLock lock(surfaceLock);
    // Cleared before the early returns, so that RestoreBackground never writes back pixels saved
    // for an earlier frame.
    g_frameSaved = false;
    if (!softwareCursor) return;
    PublishViewState();
    int x = 0, y = 0, hotX = 0, hotY = 0;
    platform::GetCursorClientPos(&x, &y);
    GetPosition(&hotX, &hotY);
    // A pointer that has moved since the last recorded position is handled first, so that the
    // snapshot for this frame is taken after the move.
    if (x != hotX || y != hotY) {
        OnMouseMove(x, y);
        DrawCursor(true);
    }
    g_frameSnapshot = TakeSnapshot();
    const SavedRect r = rectOf(g_frameSnapshot);
    if (g_frameSnapshot.cursor < 0 || !g_save || !g_backBuffer || !overlapsScreen(r)) return;
    // Saving must come before PutCursorPixels, or the restore would write the cursor itself into
    // the back buffer.
    SaveBackBufferUnderCursor();
    MakeFacetCursors();
    PutCursorPixels();
}

void MouseManager::SaveBackBufferUnderCursor() {
    const SavedRect r = rectOf(g_frameSnapshot);
    forEachBackBufferPixel(r, [&](std::size_t i, int column, int row) {
        g_save->pixels[static_cast<std::size_t>(row) * g_save->width + column] = g_backBuffer[i];
    });
    g_frameSaved = true;
}

void MouseManager::PutCursorPixels() {
    const SavedRect r = rectOf(g_frameSnapshot);
    const CursorImage* image = ImageOf(g_frameSnapshot);
    if (!image) return;
    const auto& source = PixelsToDraw(*image);
    // This lies within the rectangle that was saved, so each pixel changed here can be restored.
    const SavedRect drawn{r.x, r.y, std::min(r.width, image->width), std::min(r.height, image->height)};
    if (TextRecorder::g_on) TextRecorder::Cursor({drawn.x, drawn.y, drawn.x + drawn.width, drawn.y + drawn.height});
    forEachBackBufferPixel(drawn, [&](std::size_t i, int column, int row) {
        const std::uint16_t p = source[static_cast<std::size_t>(row) * image->width + column];
        if (p != 0) g_backBuffer[i] = p;
    });
}

void MouseManager::RestoreBackground() {
    platform::CriticalSectionLock lock(surfaceLock);
    if (g_frameSaved && g_save) {
        // Uses the snapshot the pixels were saved with. The ring's start must not move between the
        // save and this loop, or they would return to other places.
        const SavedRect r = rectOf(g_frameSnapshot);
        forEachBackBufferPixel(r, [&](std::size_t i, int column, int row) {
            g_backBuffer[i] = g_save->pixels[static_cast<std::size_t>(row) * g_save->width + column];
        });
        // The presented frame carries the cursor at r and g_save still holds what lies beneath it,
        // so DrawCursor can now use it to erase that cursor from the screen.
        g_savedRect = r;
        g_saved = true;
    } else {
        // No cursor was written into this frame, so an older saved background must not be drawn
        // over it.
        g_saved = false;
    }
    g_frameSaved = false;
    cursorChanged = 0;
}
