// Showing the movie's frames: the subtitle of the turn drawn into the frame, and the frame put on
// the primary surface (the window's image, or the full-screen surface).
#include "audio/movie/ZfPlayer.h"

#include "LanguageSection.h"
#include "core/QXReport.h"
#include "core/WideString.h"
#include "platform/display.h"
#include "render/DrawItem.h"

#include <algorithm>

namespace {

// DrawSubtitle draws nothing until the section and both callbacks are set. They are bare pointers
// owned elsewhere, so the section must stay alive for as long as it is set here; setting null
// turns subtitles off.
const LanguageSection* g_subtitleSection = nullptr;
ZfSubtitleMeasure g_measure = nullptr;
ZfSubtitleDraw g_draw = nullptr;

// The row handed to the draw callback, counted in pixels of the frame and not of the window.
constexpr int kSubtitleY = 200;
constexpr int kSubtitleWidth = 640, kSubtitleHeight = 470;
constexpr std::uint16_t kSubtitleColour = 0x001F;

// Locks a frame surface, restoring it once when it was lost.
bool lockFrame(platform::OffscreenSurface& surface, std::uint8_t** pixels, int* pitch) {
    using R = platform::OffscreenSurface::LockResult;
    R r = surface.Lock(pixels, pitch);
    // One retry, and only for a lost surface whose restore worked; another failure is returned as
    // it is, and the caller must then leave the surface alone and not unlock it.
    if (r == R::Lost && surface.Restore()) r = surface.Lock(pixels, pitch);
    return r == R::Ok;
}

} // namespace

namespace ZfPlayer {

void SetSubtitleSection(const LanguageSection* section) { g_subtitleSection = section; }
void SetSubtitleMeasureCallback(ZfSubtitleMeasure callback) { g_measure = callback; }
void SetSubtitleDrawCallback(ZfSubtitleDraw callback) { g_draw = callback; }

// Writes the text into the pixels of the current frame surface itself, so it shows only in a
// ZfPresentFrame that comes after this call for the same frame.
void DrawSubtitle(ZfPlayerContext& ctx) {
    ZfPlayerSettings& s = *ctx.settings;
    if (!s.currentSurface) return;
    const CWideString* text = nullptr;
    if (g_subtitleSection) {
        int index = -1;
        text = g_subtitleSection->getStrForFrame(s.turnCounter, &index);
        // A negative index means that no string belongs to this turn, whatever pointer came back.
        if (index < 0) text = nullptr;
    }
    // Tested before the lock, so that no return lies between a successful lock and its Unlock.
    if (!text || !g_measure || !g_draw) return;
    std::uint8_t* pixels = nullptr;
    int pitch = 0;
    if (!lockFrame(*s.currentSurface, &pixels, &pitch)) return;
    int width = 0, height = 0, third = 0;
    g_measure(text->c_str(), width, height, third);
    // Within the picture area, and within the frame when it is smaller.
    const ScreenRect clip{0, 0, std::min(kSubtitleWidth, s.currentSurface->Width()),
                          std::min(kSubtitleHeight, s.currentSurface->Height())};
    // The pitch comes in bytes and is halved for 16-bit pixels. Centring is over 640 columns
    // whatever the surface's width: a text 200 wide starts at (640 - 200) / 2 = 220, and one wider
    // than 640 gets a negative start, which is why the clip goes along.
    g_draw(reinterpret_cast<std::uint16_t*>(pixels), pitch / 2, text->c_str(), (kSubtitleWidth - width) / 2, kSubtitleY,
           kSubtitleColour, clip);
    s.currentSurface->Unlock();
}

} // namespace ZfPlayer

void ZfPresentFrame(ZfPlayerContext& ctx) {
    ZfPlayerSettings& s = *ctx.settings;
    // With caller buffers the frame is not shown from here.
    if ((s.flags & ZF_CALLER_BUFFERS) || !s.currentSurface) return;
    if (s.bitsPerPixel == 8) {
        // The display is never 8-bit here; the entries are kept for the caller all the same.
        for (std::size_t i = 0; i < ctx.video.palette.size(); ++i) {
            // Three colour bytes and a zero make up a four-byte entry, so colour 5 lands at bytes
            // 20 to 23.
            for (std::size_t c = 0; c < 3; ++c) s.paletteEntries[i * 4 + c] = ctx.video.palette[i][c];
            s.paletteEntries[i * 4 + 3] = 0;
        }
        return;
    }
    int srcW = s.width, srcH = s.height;
    int dstW = (s.flags & ZF_DEST_WIDTH) ? s.destWidth : srcW;
    int dstH = (s.flags & ZF_DEST_HEIGHT) ? s.destHeight : srcH;
    // Doubling applies to an explicit destination width as well: a width of 320 with a destination
    // of 400 gives 640 source and 800 destination columns.
    if (s.flags & ZF_DOUBLE_WIDTH) {
        srcW *= 2;
        dstW *= 2;
    }
    const bool interlace = (s.flags & ZF_INTERLACE) != 0;
    const bool lineDouble = (s.flags & ZF_LINE_DOUBLE) != 0;
    // Both row modes spread the picture over twice the rows, so this must precede the centring:
    // 240 rows become 480 and are centred as 480.
    if (interlace || lineDouble) dstH *= 2;
    // Offsets are added to the centred position, not used in its place: 640 columns on a primary
    // of 800 start at 80, and an offset of 10 makes that 90. A picture larger than the primary
    // starts at a negative position.
    int x = (s.flags & ZF_CENTRE_X) ? (ctx.primaryWidth - dstW) >> 1 : 0;
    int y = (s.flags & ZF_CENTRE_Y) ? (ctx.primaryHeight - dstH) >> 1 : 0;
    if (s.flags & ZF_OFFSET_X) x += s.xOffset;
    if (s.flags & ZF_OFFSET_Y) y += s.yOffset;
    if (platform::RestoreLostFullScreenSurface())
        QXReport::message("ZfPresentFrame: the full-screen surface was lost and is restored.\n");

    platform::OffscreenSurface& surface = *s.currentSurface;
    // The movie's size may exceed the surface's; the cut keeps the blits from reading past its
    // rows and columns.
    srcW = std::min(srcW, surface.Width());
    srcH = std::min(srcH, surface.Height());
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) return;
    std::uint8_t* pixels = nullptr;
    int pitch = 0;
    if (!lockFrame(surface, &pixels, &pitch)) return;
    const auto* src = reinterpret_cast<const std::uint16_t*>(pixels);
    const int srcPitch = pitch / 2;
    const platform::PixelFormat format = surface.Format();
    if (interlace || lineDouble) {
        // Source row i / 2 onto row y + i; interlacing leaves the rows between untouched.
        for (int i = 0; i < dstH && i / 2 < srcH; i += 2) {
            const std::uint16_t* row = src + static_cast<std::ptrdiff_t>(i / 2) * srcPitch;
            platform::BlitRowToWindow(x, y + i, dstW, row, srcW, format);
            // When both flags are set interlacing wins, and the second row is not drawn.
            if (lineDouble && !interlace) platform::BlitRowToWindow(x, y + i + 1, dstW, row, srcW, format);
        }
    } else {
        platform::StretchBlitToWindow(x, y, dstW, dstH, src, srcPitch, srcW, srcH, format);
    }
    // The source pointer is not used after this, so the surface is released before the window is
    // presented.
    surface.Unlock();
    platform::PresentWindow();
}
