#pragma once
// An MPEG movie as a multimedia stream, in the shape the intro's player expects: made, initialised,
// given its video and audio streams, opened on a file, then read through one sample whose surface
// receives each frame in the display's 16-bit format. The movie's sound goes to the default output
// by itself. Every step answers a result code, negative on failure. And the primary surface the
// movie is shown on.
#include "platform/display.h"
#include "platform/surface.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

using HRESULT = std::int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT MS_S_ENDOFSTREAM = 0x00040003; // not a failure, but not a frame either
constexpr HRESULT ResultCode(std::uint32_t code) { return static_cast<HRESULT>(code); }
constexpr HRESULT E_FAIL = ResultCode(0x80004005);
constexpr HRESULT E_NOINTERFACE = ResultCode(0x80004002);
constexpr HRESULT E_OUTOFMEMORY = ResultCode(0x8007000E);
constexpr HRESULT E_UNEXPECTED = ResultCode(0x8000FFFF);
constexpr HRESULT MS_E_NOSTREAM = ResultCode(0x80040402);
constexpr HRESULT VFW_E_NOT_FOUND = ResultCode(0x80040216);
constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = ResultCode(0x80040265);
constexpr HRESULT DDERR_INVALIDRECT = ResultCode(0x88760096);
constexpr HRESULT DDERR_NODIRECTDRAWHW = ResultCode(0x887600FF);

struct MovieRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const MovieRect&) const = default;
};

// The display a movie's video converts to.
struct MovieDisplay {
    PixelFormat format = PixelFormat::RGB565;
};

// The window's image, whose client area starts at (0, 0), or the full-screen surface in full screen.
class PrimarySurface {
public:
    // None when the surface is refused.
    static std::unique_ptr<PrimarySurface> Create();
    int Width() const;
    int Height() const;
    // Fills the whole surface and shows it.
    HRESULT ColorFill(std::uint16_t colour);
    // A rectangle of the source onto one of the same size here, clipped to the surface, then shown;
    // DDERR_INVALIDRECT when the source rectangle leaves the source.
    HRESULT Blit(const MovieRect& destination, OffscreenSurface& source, const MovieRect& sourceRect);
    // Where the window's client area starts on the surface.
    static void ClientOrigin(int* x, int* y);
};

class MediaStream {
public:
    // The stream object; none with a negative result when it cannot be made.
    static HRESULT Create(std::unique_ptr<MediaStream>* out);
    ~MediaStream();
    MediaStream(const MediaStream&) = delete;
    MediaStream& operator=(const MediaStream&) = delete;

    HRESULT Initialize();
    HRESULT AddVideoStream(const MovieDisplay& display);
    // The sound plays on the default output (headless: decoded and counted).
    HRESULT AddAudioStream();
    HRESULT OpenFile(const std::string& path);

    // The playing side: the video stream, its drawing interface, one sample with a surface of the
    // stream's making, that surface and its rectangle, and running.
    HRESULT GetVideoStream();
    HRESULT QueryDrawStream();
    HRESULT CreateSample();
    HRESULT GetSampleSurface(OffscreenSurface** surface, MovieRect* rect);
    HRESULT Run();
    // The next frame into the sample, at its presentation time (headless: at once); S_OK for a
    // frame, MS_S_ENDOFSTREAM at the end, negative on failure.
    HRESULT Update();
    // Lets go of the video stream, its drawing interface, the sample and its surface.
    void ReleaseSample();

    // Sample frames of sound decoded so far.
    std::uint64_t AudioFramesDecoded() const;
    int FramesShown() const;

private:
    MediaStream();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// For test fixtures: writes an MPEG movie of the given size and frame count at 25 frames a second,
// each pixel's colour 0xRRGGBB from paint(frame, x, y), with a sine tone (0 Hz for silence) in
// stereo. False when it cannot be written.
struct MovieSpec {
    int width = 320, height = 240, frames = 25;
    int toneHz = 440;
    std::function<std::uint32_t(int frame, int x, int y)> paint;
};
bool EncodeMpegMovie(const std::string& path, const MovieSpec& spec);

} // namespace platform
