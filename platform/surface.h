#pragma once
// Off-screen 16-bit surfaces in the display's pixel format, in the shape the movie decoder expects
// of lockable surfaces that can be lost and restored; and the primary surface's description.
#include "platform/display.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

struct PrimarySurfaceDesc {
    int width = 0, height = 0;
    int bitsPerPixel = 16;
    std::uint32_t redMask = 0, greenMask = 0, blueMask = 0;
};

// The surface the game presents to: its size and channel masks.
PrimarySurfaceDesc GetPrimarySurfaceDesc();

class OffscreenSurface {
public:
    enum class LockResult { Ok, Lost, Failed };

    // None for a size of 0 or less, or when the memory cannot be had.
    static std::unique_ptr<OffscreenSurface> Create(int width, int height);

    // Ok with the pixels and the row pitch in bytes; Lost when the surface was lost (restore it and
    // lock again); Failed otherwise.
    LockResult Lock(std::uint8_t** pixels, int* pitchBytes);
    void Unlock();
    bool IsLost() const { return lost_; }
    // Brings a lost surface back; its content is gone.
    bool Restore();

    int Width() const { return width_; }
    int Height() const { return height_; }
    PixelFormat Format() const { return format_; }

private:
    OffscreenSurface(int width, int height, PixelFormat format);
    int width_, height_;
    PixelFormat format_;
    std::vector<std::uint16_t> pixels_;
    bool lost_ = false;
    bool locked_ = false;
};

} // namespace platform
