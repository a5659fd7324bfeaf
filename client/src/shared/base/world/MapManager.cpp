#include "world/MapManager.h"

#include "core/QXReport.h"
#include "render/DirtyRect.h"
#include "world/ObjectManager.h"

#include <algorithm>
#include <cstdlib>

WorldLoc MapManager::position;
int MapManager::mapNumber = -1;
MapArea MapManager::area;

void MapManager::startup() {
    QXReport::message("MapManager::startup: begin.\n");
    position = {};
    mapNumber = -1;
}

void MapManager::Reset() { mapNumber = -1; }

void MapManager::SetPlayerPosition(int x, int y, int z, int map) {
    DirtyRect_All();
    if (x != -1) position = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)};
    mapNumber = map;
}

void MapManager::MovePlayer(int dx, int dy, int z) {
    int x = position.x + dx, y = position.y + dy;
    if (position.x < 5120) {
        x = (x % 5120 + 5120) % 5120;
        y = (y % 4096 + 4096) % 4096;
    }
    position = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)};
}

int MapManager::LineTrace(const WorldLoc& from, const WorldLoc& to, std::uint32_t flags) {
    const int dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    const int n = std::max(std::abs(dx), std::abs(dy));
    if (n == 0) return 1;
    // 16.16 fixed point over the cells strictly between the ends.
    const std::int64_t sx = static_cast<std::int64_t>(dx) * 65536 / n, sy = static_cast<std::int64_t>(dy) * 65536 / n,
                       sz = static_cast<std::int64_t>(dz) * 65536 / n;
    std::int64_t x = static_cast<std::int64_t>(from.x) << 16, y = static_cast<std::int64_t>(from.y) << 16,
                 z = static_cast<std::int64_t>(from.z) << 16;
    for (int i = 1; i < n; ++i) {
        x += sx, y += sy, z += sz;
        const CObj* o = CObjectManager::GetObjectAt(static_cast<int>(x >> 16), static_cast<int>(y >> 16),
                                                    static_cast<int>(z >> 16));
        if (o && (o->GetTileFlags() & flags)) return 0;
    }
    return 1;
}
