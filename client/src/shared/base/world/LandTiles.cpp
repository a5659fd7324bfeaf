/*
 * Turns map cells into ground on screen: a flat diamond blitted from land art, or two shaded,
 * textured triangles over four corner heights. SetTile works out what depends on the heights,
 * UpdateRect projects the cell to world pixels, and DrawClip subtracts the view origin, so the
 * rect must be current before drawing. Tiles come from shared pools and go back through Release; a
 * stretched tile also passes its picture to a spare list that the next constructor takes from. Art
 * and textures are borrowed from the data cache and fetched again once its generation moves on.
 */
#include "world/LandTiles.h"

#include "core/CApp.h"
#include "core/CDHDCache.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "render/LandRaster.h"
#include "world/MapManager.h"
#include "world/ObjectManager.h"
#include "world/ObjectPool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Land graphic 2 marks cells that show nothing.
constexpr int kNoDrawLand = 2;

// Allocated once and never destroyed, so a tile released during static destruction still finds its
// pool.
ObjectPool<CLandTile, 128>& landPool() {
    static auto* pool = new ObjectPool<CLandTile, 128>;
    return *pool;
}

ObjectPool<CStretchedLandTile, 128>& stretchedPool() {
    static auto* pool = new ObjectPool<CStretchedLandTile, 128>;
    return *pool;
}

// Pictures of released tiles, their buffers kept for the next tiles, so that drawing new land
// makes no heap calls once warmed up.
std::vector<LandPicture>& sparePictures() {
    static auto* spares = new std::vector<LandPicture>;
    return *spares;
}

// A step in x goes 22 pixels right and down, a step in y 22 left and down, and a unit of z lifts
// by 4. For x 10, y 4, z 5 the row is 14, so the top is 308 - 20 = 288 and the bottom 332.
ScreenRect cellDiamond(const WorldLoc& at, int z) {
    const int c = at.x - at.y + kWorldTileWidth, r = at.x + at.y;
    return {22 * c - 22, 22 * r - 4 * z, 22 * c + 22, 22 * r - 4 * z + 44};
}

bool playerIsGhost() { return pPlayerObject && pPlayerObject->IsGhost(); }

struct Normal {
    std::int64_t x = 0, y = 0, z = 0;
};

// The cell's surface normal from its corner heights.
Normal cellNormal(int x, int y) {
    int cx = x, cy = y;
    MapManager::WrapCell(&cx, &cy);
    // The heights sit in one static array that the next GetCornerHeights call overwrites, so they
    // are used up before another cell is read.
    const std::int8_t* h = MapManager::GetCornerHeights(cx, cy);
    return {88 * (h[3] - h[1]), 88 * (h[0] - h[2]), 968};
}

// A corner's shade: the average normal of the four cells that share it, scaled to length 256,
// against the light direction (100, -30, 23).
int cornerShade(const Normal cells[3][3], int i, int j) {
    Normal sum;
    for (int dj = 0; dj < 2; ++dj)
        for (int di = 0; di < 2; ++di) {
            const Normal& n = cells[j + dj][i + di];
            sum.x += n.x, sum.y += n.y, sum.z += n.z;
        }
    // Exact even for negative sums, as every component is a multiple of 88. z stays 968, so the
    // length below is never zero.
    sum.x >>= 2, sum.y >>= 2, sum.z >>= 2;
    const double length = std::sqrt(static_cast<double>(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z));
    const auto scale = [length](std::int64_t c) { return static_cast<std::int64_t>(c * 256.0 / length); };
    // Level ground gives 23 * 256 / 1000 = 5. With left corners 10 above right ones in all four
    // cells, x is 880 and the result 21, clamped to 15; the opposite slope gives -12, clamped to
    // 0.
    const std::int64_t shade = (100 * scale(sum.x) - 30 * scale(sum.y) + 23 * scale(sum.z)) / 1000;
    return static_cast<int>(std::clamp<std::int64_t>(shade, 0, 15));
}

} // namespace

// Picks the diagonal whose ends differ less; a tie, as on a level tile, counts as flipped. Heights
// 0, 4, 10, 2 compare 2 with 10 and are not flipped.
bool IsDiagonalSplitFlipped(const std::int8_t z[4]) { return std::abs(z[1] - z[3]) >= std::abs(z[0] - z[2]); }

// Only id and generation count, so a failed lookup is also held and not repeated until the
// generation changes. At generation 0 nothing is held and each draw looks the item up again.
bool KeptDataItem::Holds(int itemId) const {
    const std::uint32_t now = CDHDCache::Generation();
    return id == itemId && generation == now && now != 0;
}

// ---------------------------------------------------------------- flat tiles

CLandTile::CLandTile(int landGraphic, const WorldLoc& at) { SetTile(landGraphic, at); }

void CLandTile::SetTile(int landGraphic, const WorldLoc& at) {
    graphic = static_cast<std::uint16_t>(landGraphic & 0x3FFF);
    location = at;
}

void CLandTile::Release() { landPool().Give(this); }
void CLandTile::UpdateRect() { rect = cellDiamond(location, location.z); }
void CLandTile::AddToDrawList() { InsertWithKey(location.z - 1); }

// The cut-off height itself still shows: with a cut-off of 16, land at 16 is drawn and land at 17
// is hidden.
bool CLandTile::IsHidden() const {
    return CDrawItem::IsHidden() || (DrawManager::landZCutoffMode && location.z > DrawManager::landCutoffZ);
}

void CLandTile::DrawClip(const ScreenRect& clip) {
    if (graphic == kNoDrawLand) return;
    if (!keptArt.Holds(graphic)) {
        const ArtItem item = GraphicManager::GetLandArt(graphic);
        keptArt = {item.data(), item.size(), 0, graphic, CDHDCache::Generation()};
    }
    const int x = rect.left - g_viewX, y = rect.top - g_viewY;
    const ArtItem item(keptArt.bytes, keptArt.size);
    if (playerIsGhost())
        BlitLandArtGrey(item, x, y, clip);
    else
        BlitLandArt(item, x, y, clip);
}

// ---------------------------------------------------------------- stretched tiles

CStretchedLandTile::CStretchedLandTile(int landGraphic, const WorldLoc& at, const std::int8_t cornerZ[4]) {
    if (auto& spares = sparePictures(); !spares.empty()) {
        picture = std::move(spares.back());
        spares.pop_back();
    }
    SetTile(landGraphic, at, cornerZ);
}

void CStretchedLandTile::SetTile(int landGraphic, const WorldLoc& at, const std::int8_t z[4]) {
    graphic = static_cast<std::uint16_t>(landGraphic & 0x3FFF);
    location = at;
    std::copy(z, z + 4, corners);
    // The bottom corner lies 44 pixels below the top one on level ground and rises 4 per unit, so
    // at 11 units more the two meet on screen.
    backFacing = z[2] >= z[0] + 11;

    Normal cells[3][3];
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) cells[j][i] = cellNormal(at.x + i - 1, at.y + j - 1);
    // Corner k lies where the cells (i, j) .. (i + 1, j + 1) of the 3 x 3 block meet.
    static constexpr int kCornerCell[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Neighbouring tiles work out a shared corner from the same four cells, so their shades agree
    // along the common edge.
    for (int k = 0; k < 4; ++k)
        cornerLight[k] = static_cast<std::uint8_t>(cornerShade(cells, kCornerCell[k][0], kCornerCell[k][1]));

    const bool flipped = IsDiagonalSplitFlipped(z);
    diagonal = flipped ? 0 : 1;
    static constexpr std::uint8_t kFlipped[2][3] = {{0, 1, 2}, {2, 3, 0}};
    static constexpr std::uint8_t kStraight[2][3] = {{0, 1, 3}, {1, 2, 3}};
    std::copy(&(flipped ? kFlipped : kStraight)[0][0], &(flipped ? kFlipped : kStraight)[0][0] + 6, &triangles[0][0]);
    // Corners 0 and 1 belong to the first triangle and 2 and 3 to the second under either split,
    // so only the third corner is left to compare. Heights 0, 4, 10, 2 give corners 1 and 2.
    int first = z[1] > z[0] ? 1 : 0, second = z[3] > z[2] ? 3 : 2;
    if (flipped) {
        if (z[first] < z[2]) first = 2;
        if (z[second] < z[0]) second = 0;
    } else {
        if (z[first] < z[3]) first = 3;
        if (z[second] < z[1]) second = 1;
    }
    highestCorner[0] = static_cast<std::uint8_t>(first);
    highestCorner[1] = static_cast<std::uint8_t>(second);
}

// The picture has to be moved out before Give, after which the tile belongs to the pool.
void CStretchedLandTile::Release() {
    picture.Clear();
    sparePictures().push_back(std::move(picture));
    stretchedPool().Give(this);
}

void CStretchedLandTile::UpdateRect() {
    const int c = location.x - location.y + kWorldTileWidth, r = location.x + location.y;
    // Any corner can be the topmost: with heights 0, 0, 0, 10 the left one lies at 22 - 40 = -18,
    // above the top corner at 0.
    const int edges[4] = {22 * r - 4 * corners[0], 22 * r - 4 * corners[1] + 22, 22 * r - 4 * corners[2] + 44,
                          22 * r - 4 * corners[3] + 22};
    rect = {22 * c - 22, *std::min_element(edges, edges + 4), 22 * c + 22, *std::max_element(edges, edges + 4)};
}

void CStretchedLandTile::AddToDrawList() { InsertWithKey(GetTopZ() - 1); }

// Hidden only when both triangles reach above the cut-off; if just one does, DrawClip leaves that
// one out.
bool CStretchedLandTile::IsHidden() const {
    if (CDrawItem::IsHidden()) return true;
    if (!DrawManager::landZCutoffMode) return false;
    return corners[highestCorner[0]] > DrawManager::landCutoffZ && corners[highestCorner[1]] > DrawManager::landCutoffZ;
}

void CStretchedLandTile::DrawClip(const ScreenRect& clip) {
    const int texture = TileData::Land(graphic).texture;
    if (backFacing || graphic == kNoDrawLand || texture == 0 || texture >= 4096) return;
    if (!keptTexture.Holds(texture)) {
        std::int32_t length = 0, sizeCode = 0;
        const std::uint8_t* item = CDHDCache::GetCacheItem(9, 10, texture, &length, &sizeCode);
        keptTexture = {item, item && length > 0 ? static_cast<std::size_t>(length) : 0, sizeCode, texture,
                       CDHDCache::Generation()};
    }
    if (!keptTexture.bytes || keptTexture.size == 0) return;
    const LandTexture tex = MakeLandTexture({keptTexture.bytes, keptTexture.size}, keptTexture.extra);
    if (tex.texels.empty()) return;

    // The corners about the tile's origin: the picture's pixels hold wherever the view puts it.
    const int m = (1 << tex.shift) - 1;
    LandVertex v[4] = {{22, -4 * corners[0] - 1, 0, 0, cornerLight[0]},
                       {46, -4 * corners[1] + 22, m, 0, cornerLight[1]},
                       {23, -4 * corners[2] + 45, m, m, cornerLight[2]},
                       {0, -4 * corners[3] + 22, 0, m, cornerLight[3]}};
    const auto shown = [this](int t) {
        return !DrawManager::landZCutoffMode || corners[highestCorner[t]] <= DrawManager::landCutoffZ;
    };
    LandTriangle drawn[2];
    std::size_t count = 0;
    if (shown(0)) drawn[count++] = {v[triangles[0][0]], v[triangles[0][1]], v[triangles[0][2]]};
    // Reached only with a flipped split, where both triangles use corner 0. It moves from 22 to
    // 23, the x of corner 2, for the second triangle alone; moved any sooner, it would shift the
    // first as well.
    if (corners[0] == corners[1] && corners[1] == corners[2] && corners[3] - corners[0] > 20) ++v[0].x;
    if (shown(1)) drawn[count++] = {v[triangles[1][0]], v[triangles[1][1]], v[triangles[1][2]]};
    picture.Update(tex, keptTexture.generation, std::span(drawn, count), playerIsGhost());
    // The vertices already carry the heights, so y starts from the cell's row at height 0;
    // rect.top would count them twice.
    picture.Draw(rect.left - g_viewX, 22 * (location.x + location.y) - g_viewY, clip);
}

int CStretchedLandTile::GetTopZ() const {
    return diagonal == 0 ? (corners[0] + corners[2]) / 2 : (corners[1] + corners[3]) / 2;
}

int CStretchedLandTile::GetBaseZ() const { return *std::min_element(corners, corners + 4); }

// Masking takes any integer, so -1 acts as 7. Direction 3 gives corner 2, 7 wraps round to corner
// 0, and 6 averages corners 3 and 0.
int CStretchedLandTile::GetZAt(int d) const {
    d &= 7;
    if (d & 1) return corners[(d / 2 + 1) % 4];
    return (corners[d / 2] + corners[(d / 2 + 1) % 4]) / 2;
}

CLandTile* NewLandTile(int graphic, const WorldLoc& location) { return landPool().Take(graphic, location); }

CStretchedLandTile* NewStretchedLandTile(int graphic, const WorldLoc& location, const std::int8_t corners[4]) {
    return stretchedPool().Take(graphic, location, corners);
}

PoolCounts LandPoolCounts() { return {landPool().live(), landPool().allocated()}; }
PoolCounts StretchedLandPoolCounts() { return {stretchedPool().live(), stretchedPool().allocated()}; }
