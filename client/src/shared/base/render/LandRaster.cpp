#include "render/LandRaster.h"

#include "core/ByteOrder.h"
#include "render/Blitters.h"
#include "render/GraphicManager.h"
#include "render/ShadeTable.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr int kFixedShift = 12;
constexpr int kFixedOne = 1 << kFixedShift;

const LandSpanTables& spans() {
    static const LandSpanTables tables = [] {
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
    }();
    return tables;
}

template <bool Grey>
void blitLand(int landId, int x, int y, const ScreenRect& clip) {
    const ArtItem art = GraphicManager::GetLandArt(landId);
    if (art.size() < 2 * static_cast<std::size_t>(kLandArtPixels)) return;
    const int x0 = std::max(clip.left - x, 0);
    const int x1 = clip.right < x + 44 ? clip.right - x : 44;
    const int y0 = std::max(clip.top - y, 0);
    const int y1 = clip.bottom < y + 44 ? clip.bottom - y : 43;
    if (x0 >= x1 || y0 >= y1) return;
    const LandSpanTables& t = spans();
    for (int i = y0; i < y1; ++i) {
        const int first = std::max(x0, t.column[i]);
        const int count = std::min(t.column[i] + t.width[i], x1) - first;
        if (count <= 0) continue;
        Color16* out = BlitTargetPixel(x + first, y + i);
        if (!out) return;
        const std::uint8_t* in = art.data() + 2 * (t.start[i] + first - t.column[i]);
        if constexpr (Grey) {
            for (int k = 0; k < count; ++k) out[k] = g_greyTable[ReadLE16(in + 2 * k) & 0x7FFF];
        } else {
            std::memcpy(out, in, 2 * static_cast<std::size_t>(count));
        }
    }
}

// Position and attributes of an edge at one scanline, in 12-bit fixed point.
struct EdgePoint {
    std::int64_t x, u, v, shade;
};

// The edge from a to b (a.y <= b.y) at scanline y; a horizontal edge answers its start.
EdgePoint edgeAt(const LandVertex& a, const LandVertex& b, int y) {
    const EdgePoint start{std::int64_t{a.x} << kFixedShift, std::int64_t{a.u} << kFixedShift,
                          std::int64_t{a.v} << kFixedShift, std::int64_t{a.shade} << kFixedShift};
    const int dy = b.y - a.y;
    if (dy == 0) return start;
    const std::int64_t k = y - a.y;
    const auto slope = [dy](int from, int to) { return (std::int64_t{to - from} << kFixedShift) / dy; };
    return {start.x + slope(a.x, b.x) * k, start.u + slope(a.u, b.u) * k, start.v + slope(a.v, b.v) * k,
            start.shade + slope(a.shade, b.shade) * k};
}

template <bool Grey>
void rasterTriangle(const LandTexture& texture, const LandVertex corners[3], const ScreenRect& clip) {
    if (texture.texels.empty()) return;
    LandVertex v[3] = {corners[0], corners[1], corners[2]};
    std::sort(v, v + 3, [](const LandVertex& a, const LandVertex& b) { return a.y < b.y; });
    const std::int64_t maxTexel = ((std::int64_t{1} << texture.shift) - 1) << kFixedShift;
    const std::uint8_t* texels = texture.texels.data();
    const int top = std::max(v[0].y, clip.top), bottom = std::min(v[2].y, clip.bottom - 1);
    for (int y = top; y <= bottom; ++y) {
        EdgePoint l = edgeAt(v[0], v[2], y);
        EdgePoint r = y < v[1].y ? edgeAt(v[0], v[1], y) : edgeAt(v[1], v[2], y);
        if (r.x < l.x) std::swap(l, r);
        const int xl = static_cast<int>(l.x >> kFixedShift), xr = static_cast<int>(r.x >> kFixedShift);
        const std::int64_t step = kFixedOne / (xr - xl + 1);
        const std::int64_t du = ((r.u - l.u) * step) >> kFixedShift, dv = ((r.v - l.v) * step) >> kFixedShift;
        const std::int64_t ds = ((r.shade - l.shade) * step) >> kFixedShift;
        const int first = std::max(xl, clip.left), last = std::min(xr, clip.right - 1);
        if (first > last) continue;
        const std::int64_t skip = first - xl;
        std::int64_t u = l.u + du * skip, tv = l.v + dv * skip, s = l.shade + ds * skip;
        Color16* out = BlitTargetPixel(first, y);
        if (!out) return;
        for (int x = first; x <= last; ++x, u += du, tv += dv, s += ds) {
            const int tu = static_cast<int>(std::clamp<std::int64_t>(u, 0, maxTexel) >> kFixedShift);
            const int tvv = static_cast<int>(std::clamp<std::int64_t>(tv, 0, maxTexel) >> kFixedShift);
            Color16 texel = ReadLE16(texels + 2 * (static_cast<std::size_t>(tvv << texture.shift) + tu));
            if constexpr (Grey) texel = g_greyTable[texel & 0x7FFF];
            const int level = static_cast<int>(std::clamp<std::int64_t>(s >> kFixedShift, 0, kShadeLevels - 1));
            *out++ = ShadePixel(texel, level);
        }
    }
}

} // namespace

const LandSpanTables& BuildLandSpanTables() { return spans(); }

void BlitLandTile(int landId, int x, int y, const ScreenRect& clip) { blitLand<false>(landId, x, y, clip); }
void BlitLandTileGrey(int landId, int x, int y, const ScreenRect& clip) { blitLand<true>(landId, x, y, clip); }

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
