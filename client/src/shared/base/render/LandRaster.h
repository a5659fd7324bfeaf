#pragma once
// Land tiles in pixels: the flat diamond copied from land art, and textured, shaded triangles
// of the stretched tiles. Both draw into the blit target (SetBlitTarget).
#include "render/DrawItem.h"
#include "render/PixelFormat.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Land art: 1012 pixels, rows of 2, 4 .. 44 pixels then 44, 42 .. 2, each centred in the diamond.
constexpr int kLandArtPixels = 1012;

// The diamond's rows: the first art pixel drawn (S), its column (X) and the drawn width. The lower
// half drops the first and last pixel of each art row and row 43 is not drawn, so that
// neighbouring tiles meet without overlapping.
struct LandSpanTables {
    int start[44];
    int column[44];
    int width[44];
};
const LandSpanTables& BuildLandSpanTables();

// The flat tile with the diamond box's top-left at play-window (x, y), clipped.
void BlitLandTile(int landId, int x, int y, const ScreenRect& clip);
// The same with every pixel through the grey table.
void BlitLandTileGrey(int landId, int x, int y, const ScreenRect& clip);
// Both from land art already looked up (GraphicManager::GetLandArt).
void BlitLandArt(std::span<const std::uint8_t> art, int x, int y, const ScreenRect& clip);
void BlitLandArtGrey(std::span<const std::uint8_t> art, int x, int y, const ScreenRect& clip);

// A texture item: 64 x 64 (size code 0) or 128 x 128 (size code 1) pixels, row-major.
struct LandTexture {
    std::span<const std::uint8_t> texels;
    int shift = 6; // log2 of the side
};
// The texture of an item and its size code; empty when the code is unknown or the item holds
// fewer bytes than its size says.
LandTexture MakeLandTexture(std::span<const std::uint8_t> item, int sizeCode);

// A triangle corner: play-window pixel, texel coordinates and shade level (0 brightest).
struct LandVertex {
    int x = 0, y = 0, u = 0, v = 0, shade = 0;
    friend bool operator==(const LandVertex&, const LandVertex&) = default;
};
using LandTriangle = std::array<LandVertex, 3>;
void RasterLandTriangle(const LandTexture& texture, const LandVertex corners[3], const ScreenRect& clip);
// The same with the texels through the grey table first.
void RasterLandTriangleGrey(const LandTexture& texture, const LandVertex corners[3], const ScreenRect& clip);

// Triangles drawn once into runs of pixels and copied to the blit target from then on. Their
// pixels depend only on the corners relative to one another, the texels and the shades, so the
// runs hold wherever the triangles are moved by whole pixels and whatever the clip.
class LandPicture {
public:
    // Draws the triangles (a later one over an earlier), unless the picture holds them already
    // from the same texture of the same data cache generation. Corners more than 4,096 pixels
    // apart are not a tile's and draw nothing.
    void Update(const LandTexture& texture, std::uint32_t generation, std::span<const LandTriangle> triangles, bool grey);
    bool Holds(const LandTexture& texture, std::uint32_t generation, std::span<const LandTriangle> triangles,
               bool grey) const;
    // The triangles moved by (x, y), clipped.
    void Draw(int x, int y, const ScreenRect& clip) const;
    void Clear();

private:
    struct Run {
        int y, x, count;
        std::size_t offset;
    };
    bool built_ = false;
    const std::uint8_t* texels_ = nullptr;
    std::size_t texelBytes_ = 0;
    int shift_ = 0;
    std::uint32_t generation_ = 0;
    bool grey_ = false;
    std::vector<LandTriangle> triangles_;
    std::vector<Run> runs_; // row by row, left to right
    std::vector<Color16> pixels_;
};
