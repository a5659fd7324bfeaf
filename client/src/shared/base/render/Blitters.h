#pragma once
// Static art and gump art drawn into 16-bit pixel buffers one horizontal span at a time, through
// a span function the caller chooses.
#include "core/SharedTypes.h"
#include "render/DrawItem.h"
#include "render/PixelFormat.h"

#include <cstdint>
#include <functional>
#include <span>

// Writes count pixels left to right from 5:5:5 source pixels over 5:5:5 destination pixels.
using BlitSpanFunc = void (*)(Color16* destination, const Color16* source, int count);

// Keyed functions leave the destination where the source pixel is 0; the others write every pixel.
void BlitSpanCopyWords(Color16* d, const Color16* s, int count);
void BlitSpanCopy(Color16* d, const Color16* s, int count);
void BlitSpanHue(Color16* d, const Color16* s, int count);
void BlitSpanHueKeyed(Color16* d, const Color16* s, int count);
void BlitSpanPartialHue(Color16* d, const Color16* s, int count);
void BlitSpanPartialHueKeyed(Color16* d, const Color16* s, int count);
void BlitSpanTranslucent(Color16* d, const Color16* s, int count);
void BlitSpanTranslucentKeyed(Color16* d, const Color16* s, int count);
void BlitSpanFaint(Color16* d, const Color16* s, int count);
void BlitSpanHalfBlend(Color16* d, const Color16* s, int count);
void BlitSpanHueTranslucent(Color16* d, const Color16* s, int count);
void BlitSpanHueTranslucentKeyed(Color16* d, const Color16* s, int count);
void BlitSpanPartialHueTranslucent(Color16* d, const Color16* s, int count);
void BlitSpanPartialHueTranslucentKeyed(Color16* d, const Color16* s, int count);
void BlitSpanCensorBlood(Color16* d, const Color16* s, int count);
void BlitSpanHueByGreen(Color16* d, const Color16* s, int count);
void BlitSpanBlendTable(Color16* d, const Color16* s, int count);
void BlitSpanHueByGreenBlendTable(Color16* d, const Color16* s, int count);
// As BlitSpanPartialHueKeyed with the hue record index given instead of the current hue.
void BlitSpanPartialHueOf(Color16* d, const Color16* s, int count, int hueIndex);

// The hue record (HueId - 1 for art and fonts) that the hue span functions use. An index outside
// the table (a hue number from the server past its 3000 records) makes them draw unhued.
void SetCurrentHue(int index);
bool IsBlendModeNone(int mode);
// Makes the blend table of the mode's low four bits current and returns those bits.
int SelectBlendTable(int mode);

// Static art: an item of the art files as the data cache serves it; empty when missing. Use or
// copy it at once.
using ArtItem = std::span<const std::uint8_t>;

// Static art id (land below 0x4000, items at 0x4000 + graphic) through the data cache (art index
// and data files 3 and 4); empty when missing.
ArtItem GetArtItem(ArtId artId);

struct SpriteSize {
    int width = 0, height = 0;
};
// 0 x 0 when the item is too short for its header and row table.
SpriteSize GetRleSpriteSize(ArtItem sprite);

// The pixels (and row pitch in pixels) BlitRleSprite and BlitRleSpriteClipped draw into. Pixel
// (x, y) is element base + y * pitch + x of pixels: the world pass gives the base of the ring
// piece it draws, which may be negative (the piece past the ring seam).
void SetBlitTarget(Color16* pixels, int pitch, std::ptrdiff_t base = 0);

// The target as set; inline so that drawers asking for a row pointer per run pay no call.
struct BlitTarget {
    Color16* pixels = nullptr;
    int pitch = 0;
    std::ptrdiff_t base = 0;
};
inline BlitTarget g_blitTarget;

// Pixel (x, y) of the blit target, for drawers that write pixels themselves; null without a target.
inline Color16* BlitTargetPixel(int x, int y) {
    if (!g_blitTarget.pixels) return nullptr;
    return g_blitTarget.pixels + (g_blitTarget.base + static_cast<std::ptrdiff_t>(y) * g_blitTarget.pitch + x);
}
// The row pitch of the blit target in pixels.
inline int BlitTargetPitch() { return g_blitTarget.pitch; }
// Top-left at (x, y) of the blit target; the caller guarantees the sprite's rectangle fits.
void BlitRleSprite(BlitSpanFunc span, ArtItem sprite, int x, int y);
// Only the part inside the clip rectangle (right and bottom exclusive).
void BlitRleSpriteClipped(BlitSpanFunc span, ArtItem sprite, const ScreenRect& clip, int x, int y);
// Calls visit(x, y, pixels, count) for the part of every run of a sprite at (x, y) that lies inside
// the clip rectangle (blit-target coordinates), row by row.
void ForEachClippedRleRun(ArtItem sprite, const ScreenRect& clip, int x, int y,
                          const std::function<void(int x, int y, const Color16* pixels, int count)>& visit);
// The pixel at column x of a row; 0 where no run covers it.
Color16 GetRleSpritePixel(ArtItem sprite, int x, int row);
// The first run of a row: its start column and its pixels (valid until the next art call on this
// thread); false when the row has no run.
bool GetRleFirstRun(ArtItem sprite, int row, int* column, std::span<const Color16>* pixels);

// Gump art: runs of (length << 16 | colour) per row; the size comes from the index record.
struct GumpArt {
    std::span<const std::uint8_t> item;
    int width = 0, height = 0;
};
// Empty (0 x 0) when the item is missing.
GumpArt GetGumpArt(GumpArtId gumpArtId);
void GetGumpArtSize(GumpArtId gumpArtId, int& width, int& height);
// One side of the art; 0 when the item is missing.
int GumpArtWidth(int gumpArtId);
int GumpArtHeight(int gumpArtId);
// Draws into a buffer of width x height pixels (width = pitch), clipped to it; widened in place
// to 5:6:5 when use565 is on.
void DrawGumpArt(BlitSpanFunc span, int gumpArtId, int x, int y, Color16* destination, int width, int height);
void DrawGumpArt(BlitSpanFunc span, const GumpArt& art, int x, int y, Color16* destination, int width, int height);
void DrawGumpArtClipped(BlitSpanFunc span, int gumpArtId, const ScreenRect& clip, int x, int y,
                        Color16* destination, int width, int height);
void DrawGumpArtClipped(BlitSpanFunc span, const GumpArt& art, const ScreenRect& clip, int x, int y,
                        Color16* destination, int width, int height);
// The colour at (x, y), widened when use565 is on; 0 when missing or outside.
Color16 GetGumpArtPixel(int gumpArtId, int x, int y);
Color16 GetGumpArtPixel(const GumpArt& art, int x, int y);

// Copies a pixel rectangle to (x, y) of a buffer, cut at the buffer's edges. Source and
// destination hold the screen's format (5:6:5 when use565 is on).
void BlitRect(BlitSpanFunc span, const Color16* source, int sourceWidth, int sourceHeight, int x, int y,
              Color16* destination, int width, int height);
void BlitRectClipped(BlitSpanFunc span, const Color16* source, const ScreenRect& clip, int sourceWidth,
                     int sourceHeight, int x, int y, Color16* destination, int width, int height);
