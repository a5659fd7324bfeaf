// The textured land triangles against a plain reference form (each scanline's edges worked out
// afresh, a division per scanline, every texel and shade clamped) on seeded random triangles, and
// the flat diamond against a pixel-by-pixel form on random places and clips.
#include "core/ByteOrder.h"
#include "fixtures/WorldWriter.h"
#include "render/Blitters.h"
#include "render/GraphicManager.h"
#include "render/LandRaster.h"
#include "render/ShadeTable.h"
#include "support/WorldScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace {

// The canvas size is also the row stride: pixel x, y lies at y * kW + x in both buffers that are
// compared.
constexpr int kW = 160, kH = 120;

// The whole canvas, or for every third case a random part of it.
ScreenRect randomClip(std::mt19937& rng, int n) {
    const int left = static_cast<int>(rng() % kW), top = static_cast<int>(rng() % kH);
    if (n % 3) return {0, 0, kW, kH};
    // Adding 1 to the remaining span lets the right and bottom edges reach the canvas end, and
    // also lets them equal left and top, which makes an empty clip.
    return {left, top, left + static_cast<int>(rng() % (kW - left + 1)), top + static_cast<int>(rng() % (kH - top + 1))};
}

// Edge values in fixed point with 12 fraction bits. They are 64 bits wide so that a slope times a
// row count does not overflow.
struct Point {
    std::int64_t x, u, v, shade;
};

// Gives the edge from a to b at row y. The slope is divided and truncated first and multiplied by
// the rows afterwards, and that order decides the pixels: from x 0 to 10 over 3 rows the slope is
// 40960 / 3 = 13653, so the third row gives 40959 >> 12 = 9, not 10. Multiplying first would give
// 10 and no longer match.
Point referenceEdge(const LandVertex& a, const LandVertex& b, int y) {
    const Point start{std::int64_t{a.x} << 12, std::int64_t{a.u} << 12, std::int64_t{a.v} << 12,
                      std::int64_t{a.shade} << 12};
    const int dy = b.y - a.y;
    // A flat edge has no slope. Returning its start avoids a division by zero.
    if (dy == 0) return start;
    const std::int64_t k = y - a.y;
    const auto slope = [dy](int from, int to) { return (std::int64_t{to - from} << 12) / dy; };
    return {start.x + slope(a.x, b.x) * k, start.u + slope(a.u, b.u) * k, start.v + slope(a.v, b.v) * k,
            start.shade + slope(a.shade, b.shade) * k};
}

template <bool Grey>
void referenceTriangle(const LandTexture& texture, const LandVertex corners[3], const ScreenRect& clip, Color16* pixels) {
    // Sorting works on a copy, because the caller hands the same corners to the real rasteriser
    // and to this one.
    LandVertex v[3] = {corners[0], corners[1], corners[2]};
    std::sort(v, v + 3, [](const LandVertex& a, const LandVertex& b) { return a.y < b.y; });
    // The largest texel coordinate in fixed point: for a shift of 6 it is 63 << 12. Clamping to it
    // keeps every read inside the texture.
    const std::int64_t maxTexel = ((std::int64_t{1} << texture.shift) - 1) << 12;
    // The row of the lowest corner is included, while the clip's bottom is exclusive, hence the -
    // 1.
    for (int y = std::max(v[0].y, clip.top); y <= std::min(v[2].y, clip.bottom - 1); ++y) {
        Point l = referenceEdge(v[0], v[2], y);
        // One side is always the long edge from top to bottom. The other changes at the middle
        // corner, whose own row already belongs to the lower edge.
        Point r = y < v[1].y ? referenceEdge(v[0], v[1], y) : referenceEdge(v[1], v[2], y);
        if (r.x < l.x) std::swap(l, r);
        const int xl = static_cast<int>(l.x >> 12), xr = static_cast<int>(r.x >> 12);
        // The step is a truncated reciprocal of the pixel count. For columns 10 to 19 it is 4096 /
        // 10 = 409, so u, v and shade fall slightly short of the right edge. An exact division
        // would pick other texels.
        const std::int64_t step = 4096 / (std::int64_t{xr} - xl + 1);
        const std::int64_t du = ((r.u - l.u) * step) >> 12, dv = ((r.v - l.v) * step) >> 12;
        const std::int64_t ds = ((r.shade - l.shade) * step) >> 12;
        for (int x = std::max(xl, clip.left); x <= std::min(xr, clip.right - 1); ++x) {
            // Counted from the span's own left end and not from the clip, so a clip that cuts the
            // left side does not shift the texture.
            const std::int64_t k = x - xl;
            const int tu = static_cast<int>(std::clamp<std::int64_t>(l.u + du * k, 0, maxTexel) >> 12);
            const int tv = static_cast<int>(std::clamp<std::int64_t>(l.v + dv * k, 0, maxTexel) >> 12);
            Color16 texel = ReadLE16(texture.texels.data() + 2 * ((static_cast<std::size_t>(tv) << texture.shift) + tu));
            // Texels are random 16-bit words. The mask drops the top bit, so the index stays
            // within the 32768 entries.
            if (Grey) texel = g_greyTable[texel & 0x7FFF];
            const int level = static_cast<int>(std::clamp<std::int64_t>((l.shade + ds * k) >> 12, 0, 31));
            pixels[y * kW + x] = ShadePixel(texel, level);
        }
    }
}

} // namespace

TEST(LandRaster, TrianglesMatchTheReferenceFormOnRandomCases) {
    // Multiplying by the odd number 7 modulo 32768 gives each colour a different grey, so a lookup
    // with the wrong index cannot pass unnoticed.
    for (int c = 1; c < 32768; ++c) g_greyTable[c] = static_cast<std::uint16_t>((c * 7) & 0x7FFF);
    // A fixed seed repeats the same cases on every run, so the case number in a failure message is
    // enough to find it again.
    std::mt19937 rng(2121);
    for (int sizeCode : {0, 1}) {
        const int side = sizeCode ? 128 : 64;
        std::vector<std::uint8_t> item(static_cast<std::size_t>(side * side * 2));
        for (auto& b : item) b = static_cast<std::uint8_t>(rng());
        const LandTexture texture = MakeLandTexture(item, sizeCode);
        ASSERT_FALSE(texture.texels.empty());
        for (int n = 0; n < 400; ++n) {
            // Corners about the canvas and past its edges, texels mostly in range, shades also
            // outside 0 .. 31; some triangles flat, thin or a single point.
            const auto coord = [&](int span) { return static_cast<int>(rng() % (span + 60)) - 30; };
            LandVertex v[3];
            for (LandVertex& p : v) {
                // Texels run from -4 to side + 3 and shades from -6 to 37, so the clamps are
                // exercised at both ends.
                p = {coord(kW), coord(kH), static_cast<int>(rng() % (side + 8)) - 4,
                     static_cast<int>(rng() % (side + 8)) - 4, static_cast<int>(rng() % 44) - 6};
            }
            if (n % 10 == 0) v[1].y = v[0].y;
            if (n % 25 == 0) v[2] = v[1] = v[0];
            // Left is at most 59 and right at least 80, top at most 39 and bottom at least 60, so
            // this clip is never empty.
            const ScreenRect clip = n % 3 ? ScreenRect{0, 0, kW, kH}
                                          : ScreenRect{static_cast<int>(rng() % 60), static_cast<int>(rng() % 40),
                                                       80 + static_cast<int>(rng() % 80), 60 + static_cast<int>(rng() % 60)};
            for (bool grey : {false, true}) {
                // Both canvases start with the same fill colour, so a pixel written outside the
                // triangle or the clip fails the comparison just as a wrong colour does.
                std::vector<Color16> got(kW * kH, 0x7C1F), expected(kW * kH, 0x7C1F);
                SetBlitTarget(got.data(), kW);
                (grey ? RasterLandTriangleGrey : RasterLandTriangle)(texture, v, clip);
                (grey ? referenceTriangle<true> : referenceTriangle<false>)(texture, v, clip, expected.data());
                ASSERT_EQ(got, expected) << "case " << n << " size " << side << (grey ? " grey" : "");
            }
        }
    }
}

namespace {

// The flat diamond pixel by pixel: art rows of 2, 4 .. 44 then 44 .. 2, the lower ones without
// their ends, the last not drawn; only pixels inside the clip.
template <bool Grey>
void referenceFlatTile(ArtItem art, int x, int y, const ScreenRect& clip, Color16* pixels) {
    // Position in the art, counted in pixels, where the current row starts. The rows are packed
    // one after another without padding.
    int offset = 0;
    for (int i = 0; i < 43; ++i) {
        // Row 21 and row 22 both hold 44 pixels. The last row drawn, 42, holds 44 - 2 * 20 = 4,
        // and the row of 2 after it is left out.
        const int artRow = i < 22 ? 2 * i + 2 : 44 - 2 * (i - 22);
        // Lower rows lose one pixel at each end and start one column further in. Row 22 covers
        // columns 1 to 42, and row 42 just columns 21 and 22.
        const int column = i < 22 ? 21 - i : i - 21, skip = i < 22 ? 0 : 1;
        for (int k = 0; k < artRow - 2 * skip; ++k) {
            const int px = x + column + k, py = y + i;
            if (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom) continue;
            Color16 c = ReadLE16(art.data() + 2 * (offset + skip + k));
            if (Grey) c = g_greyTable[c & 0x7FFF];
            pixels[py * kW + px] = c;
        }
        // Advances by the full art row, including the ends that were skipped, or later rows would
        // be read from the wrong place.
        offset += artRow;
    }
}

} // namespace

TEST(LandRaster, FlatTilesMatchTheReferenceFormOnRandomPlacesAndClips) {
    for (int c = 1; c < 32768; ++c) g_greyTable[c] = static_cast<std::uint16_t>((c * 7) & 0x7FFF);
    std::mt19937 rng(2122);
    qxfix::InstallOptions options;
    // The grass art is filled with random colours, so a row read at a wrong offset shows up as
    // wrong pixels.
    qxfix::SetItem(options.gameData.items[4], qxfix::world::kGrass,
                   qxfix::IndexedItem::Of(qxfix::MakeLandArt([&](int, int) { return static_cast<std::uint16_t>(rng()); })));
    qxtest::WorldScene scene(options);
    const ArtItem art = GraphicManager::GetLandArt(qxfix::world::kGrass);
    // The reference form reads two bytes per pixel straight from this item, so its length is
    // checked before any case runs.
    ASSERT_GE(art.size(), 2u * kLandArtPixels);
    for (int n = 0; n < 600; ++n) {
        // Places inside the canvas, about and past its edges; the whole canvas or a part as the clip.
        const int x = static_cast<int>(rng() % (kW + 40)) - 44, y = static_cast<int>(rng() % (kH + 40)) - 44;
        const int left = static_cast<int>(rng() % kW), top = static_cast<int>(rng() % kH);
        const ScreenRect clip = n % 3 ? ScreenRect{0, 0, kW, kH}
                                      : ScreenRect{left, top, left + static_cast<int>(rng() % (kW - left + 1)),
                                                   top + static_cast<int>(rng() % (kH - top + 1))};
        for (bool grey : {false, true}) {
            std::vector<Color16> got(kW * kH, 0x7C1F), expected(kW * kH, 0x7C1F);
            SetBlitTarget(got.data(), kW);
            (grey ? BlitLandTileGrey : BlitLandTile)(qxfix::world::kGrass, x, y, clip);
            (grey ? referenceFlatTile<true> : referenceFlatTile<false>)(art, x, y, clip, expected.data());
            ASSERT_EQ(got, expected) << "case " << n << " at " << x << "," << y << (grey ? " grey" : "");
        }
    }
}

TEST(LandRaster, APictureDrawsAsItsTrianglesDoWhereverMovedAndHoweverClipped) {
    for (int c = 1; c < 32768; ++c) g_greyTable[c] = static_cast<std::uint16_t>((c * 7) & 0x7FFF);
    std::mt19937 rng(2123);
    std::vector<std::uint8_t> item(64 * 64 * 2);
    for (auto& b : item) b = static_cast<std::uint8_t>(rng());
    const LandTexture texture = MakeLandTexture(item, 0);
    for (int n = 0; n < 300; ++n) {
        // Two triangles about the origin sharing an edge (as a tile's do, folded or not), or two
        // unrelated ones; overlapping pixels take the second.
        const auto corner = [&] {
            // Braces evaluate their values from left to right, so the random numbers reach the
            // same fields with any compiler. Texels run from -4 to 67 and shades from -4 to 35,
            // past the valid range at both ends.
            return LandVertex{static_cast<int>(rng() % 48), static_cast<int>(rng() % 90) - 40,
                              static_cast<int>(rng() % 72) - 4, static_cast<int>(rng() % 72) - 4,
                              static_cast<int>(rng() % 40) - 4};
        };
        // The second triangle reuses corners 1 and 2 of the first as the shared edge. Its own
        // corner is free, so it may fall on the same side and overlap.
        LandTriangle first{corner(), corner(), corner()}, second{first[1], corner(), first[2]};
        if (n % 4 == 0) second = {corner(), corner(), corner()};
        const LandTriangle both[2] = {first, second};
        const std::size_t count = n % 7 == 0 ? 1 : 2;
        const int dx = static_cast<int>(rng() % (kW + 40)) - 60, dy = static_cast<int>(rng() % (kH + 80)) - 40;
        const ScreenRect clip = randomClip(rng, n);
        for (bool grey : {false, true}) {
            LandPicture picture;
            // The picture is built about the origin without knowing where it will go. Update fixes
            // the texture, the generation, the triangles and the grey choice, while Draw takes
            // just the offset and the clip.
            picture.Update(texture, 7, std::span(both, count), grey);
            ASSERT_TRUE(picture.Holds(texture, 7, std::span(both, count), grey));
            std::vector<Color16> got(kW * kH, 0x7C1F), expected(kW * kH, 0x7C1F);
            SetBlitTarget(got.data(), kW);
            picture.Draw(dx, dy, clip);
            SetBlitTarget(expected.data(), kW);
            for (std::size_t t = 0; t < count; ++t) {
                LandVertex moved[3] = {both[t][0], both[t][1], both[t][2]};
                // Only the position moves. Texel and shade values stay as they were, so the moved
                // triangles must give the same pixels as the moved picture.
                for (LandVertex& p : moved) p.x += dx, p.y += dy;
                (grey ? RasterLandTriangleGrey : RasterLandTriangle)(texture, moved, clip);
            }
            ASSERT_EQ(got, expected) << "case " << n << " at " << dx << "," << dy << (grey ? " grey" : "");
        }
    }
}

TEST(LandRaster, APictureIsDrawnAgainWhenAnythingItDependsOnDiffers) {
    // The second item is a copy with equal bytes, so Holds can tell the two textures apart only by
    // where their texels lie, not by their contents.
    std::vector<std::uint8_t> item(64 * 64 * 2, 0x11), other(item);
    const LandTexture texture = MakeLandTexture(item, 0), otherTexture = MakeLandTexture(other, 0);
    const LandTriangle triangle{LandVertex{0, 0, 0, 0, 3}, LandVertex{40, 20, 63, 0, 5}, LandVertex{10, 40, 0, 63, 9}};
    LandPicture picture;
    picture.Update(texture, 3, std::span(&triangle, 1), false);
    EXPECT_TRUE(picture.Holds(texture, 3, std::span(&triangle, 1), false));
    // Each variant changes one value of one corner by 1, so Holds has to compare positions and
    // shades exactly.
    LandTriangle moved = triangle;
    moved[1].y += 1;
    LandTriangle shaded = triangle;
    shaded[2].shade = 10;
    EXPECT_FALSE(picture.Holds(texture, 4, std::span(&triangle, 1), false)) << "another generation";
    EXPECT_FALSE(picture.Holds(otherTexture, 3, std::span(&triangle, 1), false)) << "other texels";
    EXPECT_FALSE(picture.Holds(texture, 3, std::span(&triangle, 1), true)) << "grey";
    EXPECT_FALSE(picture.Holds(texture, 3, std::span(&moved, 1), false)) << "a corner moved";
    EXPECT_FALSE(picture.Holds(texture, 3, std::span(&shaded, 1), false)) << "a corner's shade";
    EXPECT_FALSE(picture.Holds(texture, 3, std::span(&triangle, 0), false)) << "fewer triangles";
    // After Clear even the original arguments no longer match, so a caller that asks Holds first
    // will build the picture again.
    picture.Clear();
    EXPECT_FALSE(picture.Holds(texture, 3, std::span(&triangle, 1), false));

    // Nothing held draws nothing; nor do corners too far apart for a tile.
    std::vector<Color16> canvas(kW * kH, 0);
    SetBlitTarget(canvas.data(), kW);
    picture.Draw(0, 0, {0, 0, kW, kH});
    // These corners span about 2000000000 pixels in each direction. Update still remembers them,
    // so Holds is true and the work is not asked for again, yet Draw leaves the canvas untouched.
    const LandTriangle huge{LandVertex{0, 0, 0, 0, 0}, LandVertex{2000000000, 10, 0, 0, 0},
                            LandVertex{5, -2000000000, 0, 0, 0}};
    picture.Update(texture, 3, std::span(&huge, 1), false);
    EXPECT_TRUE(picture.Holds(texture, 3, std::span(&huge, 1), false));
    picture.Draw(0, 0, {0, 0, kW, kH});
    EXPECT_EQ(std::count(canvas.begin(), canvas.end(), Color16{0}), kW * kH);
}
