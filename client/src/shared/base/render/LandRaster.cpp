/*
 * Draws land in two ways: flat tiles as 44-row diamonds copied from art, and sloped ones as
 * textured, shaded triangles. Both clip to a rectangle and have a grey variant chosen at compile
 * time. The triangle code walks two edges down the scanlines and hands each span to a row
 * provider, which is either the blit target or an off-screen box. LandPicture uses the box to
 * rasterise a tile once, keeps the covered pixels as runs and copies those on later draws, until
 * the texture, generation, triangles or grey flag change.
 */
#include "render/LandRaster.h"

#include "core/ByteOrder.h"
#include "render/Blitters.h"
#include "render/GraphicManager.h"
#include "render/ShadeTable.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr int kFixedShift = 12;
constexpr int kFixedOne = 1 << kFixedShift;

constexpr int kDrawnRows = 43; // row 43 is left to the tile below

// Art rows are stored without gaps, 2, 4 .. 44 pixels long and then 44 down to 2. In the lower
// half the first and last stored pixels are skipped: row 22 begins at offset 506, so its start is
// 507, its column 1 and its width 42. Row 43 comes out with width 0.
constexpr LandSpanTables makeSpans() {
    LandSpanTables t{};
    int offset = 0;
    for (int i = 0; i < 44; ++i) {
        const int artRow = i < 22 ? 2 * i + 2 : 44 - 2 * (i - 22);
        t.start[i] = offset + (i < 22 ? 0 : 1);
        t.column[i] = i < 22 ? 21 - i : i - 21;
        t.width[i] = i < 22 ? 2 * i + 2 : 42 - 2 * (i - 22);
        offset += artRow;
    }
    return t;
}

constexpr LandSpanTables kSpans = makeSpans();

const LandSpanTables& spans() { return kSpans; }

// One whole row of the diamond: its width and places are constants, so the copy is inlined.
template <std::size_t Row>
inline void copyDiamondRow(const std::uint8_t* art, Color16* row) {
    constexpr auto count = static_cast<std::size_t>(kSpans.width[Row]);
    std::memcpy(row + kSpans.column[Row], art + 2 * kSpans.start[Row], 2 * count);
}

// The whole diamond, the target row stepped by the pitch.
template <std::size_t... Rows>
void copyDiamond(const std::uint8_t* art, Color16* row, std::ptrdiff_t pitch, std::index_sequence<Rows...>) {
    ((copyDiamondRow<Rows>(art, row), row += pitch), ...);
}

template <bool Grey>
void blitLand(ArtItem art, int x, int y, const ScreenRect& clip) {
    // Art that is too short, including the empty art of a missing tile, draws nothing; the row
    // copies below do no checks of their own.
    if (art.size() < 2 * static_cast<std::size_t>(kLandArtPixels)) return;
    const int x0 = std::max(clip.left - x, 0);
    const int x1 = clip.right < x + 44 ? clip.right - x : 44;
    const int y0 = std::max(clip.top - y, 0);
    // An unclipped tile ends at row 43, not 44, matching the rows that have any width.
    const int y1 = clip.bottom < y + 44 ? clip.bottom - y : kDrawnRows;
    if (x0 >= x1 || y0 >= y1) return;
    Color16* row = BlitTargetPixel(x, y + y0);
    if (!row) return;
    const std::ptrdiff_t pitch = BlitTargetPitch();
    // The usual case of a tile wholly in view takes the unrolled copy with constant row widths.
    if (!Grey && x0 == 0 && x1 == 44 && y0 == 0 && y1 == kDrawnRows) {
        copyDiamond(art.data(), row, pitch, std::make_index_sequence<kDrawnRows>{});
        return;
    }
    const LandSpanTables& t = kSpans;
    for (int i = y0; i < y1; ++i, row += pitch) {
        // Clips one row and shifts the source by the same amount: with x0 = 10, row 15 (column 6,
        // width 32, start 240) draws 28 pixels from art pixel 244.
        const int first = std::max(x0, t.column[i]);
        const int count = std::min(t.column[i] + t.width[i], x1) - first;
        if (count <= 0) continue;
        Color16* out = row + first;
        const std::uint8_t* in = art.data() + 2 * (t.start[i] + first - t.column[i]);
        if constexpr (Grey) {
            // The mask keeps the index within the table's 32768 entries.
            for (int k = 0; k < count; ++k) out[k] = g_greyTable[ReadLE16(in + 2 * k) & 0x7FFF];
        } else {
            std::memcpy(out, in, 2 * static_cast<std::size_t>(count));
        }
    }
}

// Position and attributes of an edge at one scanline, in 12-bit fixed point, and their steps
// from one scanline to the next.
struct EdgePoint {
    std::int64_t x, u, v, shade;
};

struct Edge {
    EdgePoint at, step;

    // The edge from a to b (a.y <= b.y) from scanline y on; a horizontal edge stays at its start.
    Edge(const LandVertex& a, const LandVertex& b, int y) {
        at = {std::int64_t{a.x} << kFixedShift, std::int64_t{a.u} << kFixedShift, std::int64_t{a.v} << kFixedShift,
              std::int64_t{a.shade} << kFixedShift};
        step = {0, 0, 0, 0};
        const int dy = b.y - a.y;
        // Leaves the steps at 0 and avoids dividing by a zero height.
        if (dy == 0) return;
        // An edge going 22 columns over 44 rows gets 22 * 4096 / 44 = 2048, half a pixel a row.
        const auto slope = [dy](int from, int to) { return (std::int64_t{to - from} << kFixedShift) / dy; };
        step = {slope(a.x, b.x), slope(a.u, b.u), slope(a.v, b.v), slope(a.shade, b.shade)};
        // Jumps straight to the first visible scanline, so rows above the clip rectangle cost
        // nothing.
        const std::int64_t k = y - a.y;
        at = {at.x + step.x * k, at.u + step.u * k, at.v + step.v * k, at.shade + step.shade * k};
    }
    void Next() {
        at.x += step.x;
        at.u += step.u;
        at.v += step.v;
        at.shade += step.shade;
    }
};

// kFixedOne / w for the span widths w, so that no scanline divides.
constexpr int kReciprocals = 4096;
// Built on first use. Entry 0 stays 0 and is not needed, as a span is at least one pixel wide.
const std::int64_t* reciprocals() {
    static const auto table = [] {
        static std::int64_t t[kReciprocals + 1] = {};
        for (int w = 1; w <= kReciprocals; ++w) t[w] = kFixedOne / w;
        return t;
    }();
    return table;
}

// The shade table's channels put together in their places: red with green in one look-up, blue
// in another, so a pixel is shaded by two reads.
struct PixelShades {
    std::uint16_t redGreen[kShadeLevels][1024];
    std::uint8_t blue[kShadeLevels][32];
};
// Built from g_shadeTable on the first call and kept, so the shade table must be filled before any
// land triangle is drawn, and later changes to it have no effect here.
const PixelShades& pixelShades() {
    static const auto* table = [] {
        static PixelShades t;
        for (int level = 0; level < kShadeLevels; ++level) {
            // The index is a 5:5:5 pixel shifted right by 5: red in the upper five bits, green in
            // the lower five.
            for (int rg = 0; rg < 1024; ++rg)
                t.redGreen[level][rg] = Rgb5(g_shadeTable[level][rg >> 5], g_shadeTable[level][rg & 31], 0);
            for (int b = 0; b < 32; ++b) t.blue[level][b] = g_shadeTable[level][b];
        }
        return &t;
    }();
    return *table;
}

// Texel, grey table and shade of one pixel.
template <bool Grey>
inline Color16 landPixel(const PixelShades& shades, const std::uint8_t* texels, int shift, int tu, int tv, int level) {
    // The shift is the base-2 logarithm of the texture's side: with shift 6, column 3 of row 2 is
    // texel 2 * 64 + 3 = 131, at byte 262.
    Color16 texel = ReadLE16(texels + 2 * (static_cast<std::size_t>(tv << shift) + tu));
    if constexpr (Grey) texel = g_greyTable[texel & 0x7FFF];
    return static_cast<Color16>(shades.redGreen[level][(texel >> 5) & 1023] | shades.blue[level][texel & 31]);
}

// One span whose texel coordinates and shade are known to stay in range at both ends, and so
// (being linear) everywhere between: plain 32-bit arithmetic, no clamping.
template <bool Grey>
void spanInRange(Color16* out, int count, const std::uint8_t* texels, int shift, std::int32_t u, std::int32_t du,
                 std::int32_t v, std::int32_t dv, std::int32_t s, std::int32_t ds) {
    const PixelShades& shades = pixelShades();
    for (int i = 0; i < count; ++i)
        out[i] = landPixel<Grey>(shades, texels, shift, (u + du * i) >> kFixedShift, (v + dv * i) >> kFixedShift,
                                 (s + ds * i) >> kFixedShift);
}

// Where a triangle's spans go: the blit target.
struct TargetRows {
    Color16* Row(int first, int y) const { return BlitTargetPixel(first, y); }
    // Nothing to record when drawing directly; PictureRows marks its pixels in the same place.
    void Covered(const Color16*, int) const {}
};

template <bool Grey, class Rows>
void rasterTriangle(const LandTexture& texture, const LandVertex corners[3], const ScreenRect& clip, Rows& rows) {
    if (texture.texels.empty()) return;
    LandVertex v[3] = {corners[0], corners[1], corners[2]};
    // Sorted by height, the long edge runs from the top corner to the bottom one, and the two
    // short edges share the other side, meeting at the middle corner.
    std::sort(v, v + 3, [](const LandVertex& a, const LandVertex& b) { return a.y < b.y; });
    const std::int64_t maxTexel = ((std::int64_t{1} << texture.shift) - 1) << kFixedShift;
    const std::int64_t maxShade = std::int64_t{kShadeLevels} << kFixedShift;
    const std::uint8_t* texels = texture.texels.data();
    const std::int64_t* reciprocal = reciprocals();
    // Both rows are inclusive, hence the 1 taken off the exclusive clip bottom.
    const int top = std::max(v[0].y, clip.top), bottom = std::min(v[2].y, clip.bottom - 1);
    if (top > bottom) return;
    Edge longEdge(v[0], v[2], top);
    // When the clip rectangle starts at or below the middle corner, the upper short edge is
    // skipped altogether.
    Edge shortEdge = top < v[1].y ? Edge(v[0], v[1], top) : Edge(v[1], v[2], top);
    for (int y = top; y <= bottom; ++y, longEdge.Next(), shortEdge.Next()) {
        // Restarting exactly at the middle corner drops the rounding gathered along the upper
        // edge. With a flat bottom the new edge is horizontal and stays at that corner, so the
        // last row still spans both lower corners.
        if (y == v[1].y && y != top) shortEdge = Edge(v[1], v[2], y);
        EdgePoint l = longEdge.at, r = shortEdge.at;
        // The middle corner may lie on either side of the long edge, so the ends are ordered for
        // each row.
        if (r.x < l.x) std::swap(l, r);
        const int xl = static_cast<int>(l.x >> kFixedShift), xr = static_cast<int>(r.x >> kFixedShift);
        const std::int64_t width = std::int64_t{xr} - xl + 1;
        // Spans wider than the table get step 0 and keep their left end's texel and shade
        // throughout.
        const std::int64_t step = width <= kReciprocals ? reciprocal[width] : 0;
        // Taken over the unclipped width, so clipping does not shift the texture. For 63 texels
        // across 44 pixels the reciprocal is 93 and du is 63 * 93 = 5859, about 1.43 texels a
        // pixel.
        const std::int64_t du = ((r.u - l.u) * step) >> kFixedShift, dv = ((r.v - l.v) * step) >> kFixedShift;
        const std::int64_t ds = ((r.shade - l.shade) * step) >> kFixedShift;
        const int first = std::max(xl, clip.left), last = std::min(xr, clip.right - 1);
        if (first > last) continue;
        // Moves texture position and shade on to the first visible column.
        const std::int64_t skip = first - xl;
        std::int64_t u = l.u + du * skip, tv = l.v + dv * skip, s = l.shade + ds * skip;
        Color16* out = rows.Row(first, y);
        if (!out) return;
        const int count = last - first + 1;
        rows.Covered(out, count);
        const std::int64_t n = count - 1;
        const auto inRange = [n](std::int64_t from, std::int64_t delta, std::int64_t high) {
            const std::int64_t to = from + delta * n;
            return from >= 0 && from <= high && to >= 0 && to <= high;
        };
        // Testing the two ends suffices because the values change linearly. The shade limit is one
        // below maxShade, so that the shifted level stays under kShadeLevels.
        if (inRange(u, du, maxTexel) && inRange(tv, dv, maxTexel) && inRange(s, ds, maxShade - 1)) {
            // For a single pixel the steps were multiplied by 0 in the test and so never checked;
            // they are passed as 0 rather than narrowed to 32 bits.
            spanInRange<Grey>(out, count, texels, texture.shift, static_cast<std::int32_t>(u),
                              static_cast<std::int32_t>(n ? du : 0), static_cast<std::int32_t>(tv),
                              static_cast<std::int32_t>(n ? dv : 0), static_cast<std::int32_t>(s),
                              static_cast<std::int32_t>(n ? ds : 0));
            continue;
        }
        // Rounding or corner values can carry a span outside the texture or the shade levels; here
        // each pixel is clamped instead.
        for (int x = first; x <= last; ++x, u += du, tv += dv, s += ds) {
            const int tu = static_cast<int>(std::clamp<std::int64_t>(u, 0, maxTexel) >> kFixedShift);
            const int tvv = static_cast<int>(std::clamp<std::int64_t>(tv, 0, maxTexel) >> kFixedShift);
            const int level = static_cast<int>(std::clamp<std::int64_t>(s >> kFixedShift, 0, kShadeLevels - 1));
            *out++ = landPixel<Grey>(pixelShades(), texels, texture.shift, tu, tvv, level);
        }
    }
}

template <bool Grey>
void rasterTriangle(const LandTexture& texture, const LandVertex corners[3], const ScreenRect& clip) {
    TargetRows rows;
    rasterTriangle<Grey>(texture, corners, clip, rows);
}

constexpr std::int64_t kMaxPictureSide = 4096;

// A box of pixels about the triangles' corners, with a mark for each pixel a span reached.
struct PictureRows {
    int left = 0, top = 0, width = 0;
    // A drawn pixel may itself be 0, so coverage needs its own marks.
    std::vector<Color16> pixels;
    std::vector<std::uint8_t> covered;

    // Does no bounds check: the clip rectangle passed along with these rows must be the box
    // itself.
    Color16* Row(int first, int y) {
        return pixels.data() + static_cast<std::ptrdiff_t>(y - top) * width + (first - left);
    }
    void Covered(const Color16* out, int count) {
        std::fill_n(covered.begin() + (out - pixels.data()), count, std::uint8_t{1});
    }
};

} // namespace

// The texels are compared by address and size, not by content, so the caller has to change the
// generation when other texels may occupy the same memory.
bool LandPicture::Holds(const LandTexture& texture, std::uint32_t generation, std::span<const LandTriangle> triangles,
                        bool grey) const {
    return built_ && texels_ == texture.texels.data() && texelBytes_ == texture.texels.size() &&
           shift_ == texture.shift && generation_ == generation && grey_ == grey &&
           std::ranges::equal(triangles_, triangles);
}

void LandPicture::Update(const LandTexture& texture, std::uint32_t generation, std::span<const LandTriangle> triangles,
                         bool grey) {
    if (Holds(texture, generation, triangles, grey)) return;
    Clear();
    texels_ = texture.texels.data();
    texelBytes_ = texture.texels.size();
    shift_ = texture.shift;
    generation_ = generation;
    grey_ = grey;
    triangles_.assign(triangles.begin(), triangles.end());
    // Set before the early returns, so an empty or oversized picture is remembered as having no
    // runs and is not rebuilt at every call.
    built_ = true;
    if (triangles.empty()) return;

    // Spans stay between their corners' columns and rows, so the box holds every pixel drawn.
    int left = triangles[0][0].x, right = left, top = triangles[0][0].y, bottom = top;
    for (const LandTriangle& t : triangles)
        for (const LandVertex& p : t) {
            left = std::min(left, p.x), right = std::max(right, p.x);
            top = std::min(top, p.y), bottom = std::max(bottom, p.y);
        }
    // A tile's corners lie within 47 columns and some 1,100 rows; anything far larger is not a
    // tile and is held as nothing rather than as a huge box.
    const std::int64_t width = std::int64_t{right} - left + 1, height = std::int64_t{bottom} - top + 1;
    if (width > kMaxPictureSide || height > kMaxPictureSide) return;
    PictureRows rows{left, top, static_cast<int>(width), {}, {}};
    const auto area = static_cast<std::size_t>(width * height);
    rows.pixels.assign(area, 0);
    rows.covered.assign(area, 0);
    // The clip rectangle's right and bottom are exclusive, while the corners' columns and rows are
    // drawn, hence the added 1.
    const ScreenRect box{left, top, right + 1, bottom + 1};
    // Triangles go in the order given, so a later one overwrites pixels it shares with an earlier
    // one.
    for (const LandTriangle& t : triangles) {
        if (grey)
            rasterTriangle<true>(texture, t.data(), box, rows);
        else
            rasterTriangle<false>(texture, t.data(), box, rows);
    }
    for (int y = top; y <= bottom; ++y) {
        const std::size_t row = static_cast<std::size_t>(y - top) * static_cast<std::size_t>(rows.width);
        for (int x = 0; x < rows.width;) {
            if (!rows.covered[row + x]) {
                ++x;
                continue;
            }
            int end = x;
            while (end < rows.width && rows.covered[row + end]) ++end;
            // The offset is taken before the run's pixels are appended. With left = -10, covered
            // columns 2 .. 4 become a run at x = -8 with count 3.
            runs_.push_back({y, left + x, end - x, pixels_.size()});
            pixels_.insert(pixels_.end(), rows.pixels.begin() + static_cast<std::ptrdiff_t>(row + x),
                           rows.pixels.begin() + static_cast<std::ptrdiff_t>(row + end));
            x = end;
        }
    }
}

void LandPicture::Clear() {
    // The stored texture fields may stay as they are, since Holds tests built_ first.
    built_ = false;
    triangles_.clear();
    runs_.clear();
    pixels_.clear();
}

void LandPicture::Draw(int x, int y, const ScreenRect& clip) const {
    for (const Run& run : runs_) {
        const int row = y + run.y;
        if (row < clip.top) continue;
        if (row >= clip.bottom) return; // runs go down the rows
        const int from = x + run.x;
        // For x = 100, a run at -8 with count 3 covers columns 92 .. 94; a clip left of 93 copies
        // two pixels, starting one into the run.
        const int first = std::max(from, clip.left), last = std::min(from + run.count, clip.right);
        if (first >= last) continue;
        Color16* out = BlitTargetPixel(first, row);
        if (!out) return;
        std::memcpy(out, pixels_.data() + run.offset + (first - from), 2 * static_cast<std::size_t>(last - first));
    }
}

const LandSpanTables& BuildLandSpanTables() { return spans(); }

void BlitLandTile(int landId, int x, int y, const ScreenRect& clip) {
    blitLand<false>(GraphicManager::GetLandArt(landId), x, y, clip);
}
void BlitLandTileGrey(int landId, int x, int y, const ScreenRect& clip) {
    blitLand<true>(GraphicManager::GetLandArt(landId), x, y, clip);
}
void BlitLandArt(ArtItem art, int x, int y, const ScreenRect& clip) { blitLand<false>(art, x, y, clip); }
void BlitLandArtGrey(ArtItem art, int x, int y, const ScreenRect& clip) { blitLand<true>(art, x, y, clip); }

// Code 0 is a 64 x 64 texture of 8192 bytes, code 1 a 128 x 128 one of 32768. Any other code, or
// too few bytes, gives an empty texture, for which the triangle code draws nothing. The result
// only views the item's bytes, which must outlive it.
LandTexture MakeLandTexture(std::span<const std::uint8_t> item, int sizeCode) {
    if (sizeCode != 0 && sizeCode != 1) return {};
    const int shift = sizeCode == 0 ? 6 : 7;
    const std::size_t bytes = std::size_t{2} << (2 * shift);
    if (item.size() < bytes) return {};
    return {item.first(bytes), shift};
}

void RasterLandTriangle(const LandTexture& texture, const LandVertex corners[3], const ScreenRect& clip) {
    rasterTriangle<false>(texture, corners, clip);
}

void RasterLandTriangleGrey(const LandTexture& texture, const LandVertex corners[3], const ScreenRect& clip) {
    rasterTriangle<true>(texture, corners, clip);
}
