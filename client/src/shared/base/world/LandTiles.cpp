#include "world/LandTiles.h"

#include "render/DrawManager.h"
#include "world/ObjectManager.h"
#include "world/ObjectPool.h"

#include <algorithm>

namespace {

ObjectPool<CLandTile, 128>& landPool() {
    static auto* pool = new ObjectPool<CLandTile, 128>;
    return *pool;
}

ObjectPool<CStretchedLandTile, 128>& stretchedPool() {
    static auto* pool = new ObjectPool<CStretchedLandTile, 128>;
    return *pool;
}

ScreenRect cellDiamond(const WorldLoc& at, int z) {
    const int c = at.x - at.y + kWorldTileWidth, r = at.x + at.y;
    return {22 * c - 22, 22 * r - 4 * z, 22 * c + 22, 22 * r - 4 * z + 44};
}

} // namespace

CLandTile::CLandTile(int landGraphic, const WorldLoc& at) : graphic(static_cast<std::uint16_t>(landGraphic & 0x3FFF)) {
    location = at;
}

void CLandTile::Release() { landPool().Give(this); }
void CLandTile::DrawClip(const ScreenRect&) {}
void CLandTile::UpdateRect() { rect = cellDiamond(location, location.z); }
void CLandTile::AddToDrawList() { InsertWithKey(location.z - 1); }

CStretchedLandTile::CStretchedLandTile(int landGraphic, const WorldLoc& at, const std::int8_t cornerZ[4])
    : graphic(static_cast<std::uint16_t>(landGraphic & 0x3FFF)) {
    location = at;
    std::copy(cornerZ, cornerZ + 4, corners);
}

void CStretchedLandTile::Release() { stretchedPool().Give(this); }
void CStretchedLandTile::DrawClip(const ScreenRect&) {}

void CStretchedLandTile::UpdateRect() {
    const int high = *std::max_element(corners, corners + 4), low = *std::min_element(corners, corners + 4);
    ScreenRect r = cellDiamond(location, high);
    r.bottom = cellDiamond(location, low).bottom;
    rect = r;
}

void CStretchedLandTile::AddToDrawList() { InsertWithKey(AverageZ() - 1); }

int CStretchedLandTile::AverageZ() const { return (corners[0] + corners[1] + corners[2] + corners[3]) >> 2; }

int CStretchedLandTile::GetTopZ() const {
    return diagonal == 0 ? (corners[0] + corners[2]) / 2 : (corners[1] + corners[3]) / 2;
}

int CStretchedLandTile::GetBaseZ() const { return *std::min_element(corners, corners + 4); }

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
