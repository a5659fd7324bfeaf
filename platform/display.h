#pragma once
// The window's 16-bit image and the full-screen display, in the shape the presenting code expects
// of a device-context blit and of a lockable primary surface.
#include <cstdint>

namespace platform {

enum class PixelFormat { RGB555, RGB565 };

int GetDesktopBitsPerPixel();

// Copies a rectangle of 16-bit pixels into the window's image (any thread).
// srcPitch is in pixels; pixels are in the given format.
void BlitToWindow(int dstX, int dstY, int width, int height, const std::uint16_t* src, int srcPitch, int srcX,
                  int srcY, PixelFormat format);
// Stretches a rectangle of 16-bit pixels (nearest pixel) onto a rectangle of the window's image,
// clipped to it (any thread). srcPitch is in pixels.
void StretchBlitToWindow(int dstX, int dstY, int dstWidth, int dstHeight, const std::uint16_t* src, int srcPitch,
                         int srcWidth, int srcHeight, PixelFormat format);
// One row of srcWidth pixels onto one row of dstWidth pixels.
inline void BlitRowToWindow(int dstX, int dstY, int dstWidth, const std::uint16_t* src, int srcWidth,
                            PixelFormat format) {
    StretchBlitToWindow(dstX, dstY, dstWidth, 1, src, srcWidth, srcWidth, 1, format);
}
// Copies the part of a rectangle of the window's image that lies inside it into dst (pitch in
// pixels), converted to the given format; false when nothing of it lies inside (any thread).
bool ReadFromWindow(int srcX, int srcY, int width, int height, std::uint16_t* dst, int dstPitch, PixelFormat format);
// Shows the window's image. From another thread the main thread shows it at its next pump.
void PresentWindow();
// Called on the main thread once a scripted shot of the window's image is written to the file (the
// headless backend's "shot" line), so that a test's recorder can keep what it knows of that frame
// beside it; null for none.
using ShotHook = void (*)(const char* path);
void SetShotHook(ShotHook hook);

// Exclusive full screen at the given mode; false when the mode is refused. A window manager answers
// later: should it refuse after all, the display is a window again and the main window gets
// WM_DISPLAYCHANGE.
bool EnterFullScreen(int width, int height, int bitsPerPixel);
void LeaveFullScreen();
bool IsFullScreen();
// True when the full-screen surface can flip between two buffers.
bool FullScreenSupportsFlip();
// The pixel format of the display's 16-bit mode.
PixelFormat GetDisplayFormat();

// The full-screen surface as a blit target: while it is held, BlitToWindow draws into it. False when
// not in full screen or the surface was lost (it is restored for the next frame).
bool GetFullScreenSurfaceDC();
// In full screen, brings back the surface when it was lost; true when it had to.
bool RestoreLostFullScreenSurface();
// Shows what was drawn into the surface.
void ReleaseFullScreenSurfaceDC();

struct LockedSurface {
    std::uint16_t* pixels = nullptr;
    int pitchBytes = 0;
    int width = 0, height = 0;
    PixelFormat format = PixelFormat::RGB565;
};
// Locks the full-screen drawing surface; false when not in full screen or the surface was lost.
bool LockFullScreenSurface(LockedSurface* out);
void UnlockFullScreenSurface();
void FlipFullScreen();

} // namespace platform
