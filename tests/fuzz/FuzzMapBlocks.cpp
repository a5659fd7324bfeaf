// Map, statics index and statics of any bytes, streamed about a player, read cell by cell and
// shown on the radar.
#include "fuzz/FuzzSupport.h"

#include "core/CApp.h"
#include "core/CDHDCache.h"
#include "windows/RadarGump.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qxfuzz::Start();
    return 0;
}

// Input: the player's cell (x, y bytes), the lengths of the map and of the statics index (16 bits
// each, little-endian, cut to what follows), then the map, the index and the statics.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    const int x = data[0] % 64, y = data[1] % 64;
    std::size_t rest = size - 6;
    const std::size_t mapBytes = std::min<std::size_t>(data[2] | data[3] << 8, rest);
    const std::size_t indexBytes = std::min<std::size_t>(data[4] | data[5] << 8, rest - mapBytes);
    const std::uint8_t* at = data + 6;
    qxfuzz::WriteInstallFile("map0.mul", qxfuzz::Input(at, mapBytes));
    qxfuzz::WriteInstallFile("staidx0.mul", qxfuzz::Input(at + mapBytes, indexBytes));
    qxfuzz::WriteInstallFile("statics0.mul", qxfuzz::Input(at + mapBytes + indexBytes, rest - mapBytes - indexBytes));
    CDHDCache::shutdown();
    CDHDCache::startup();
    CDHDCache::Init();

    MapManager::Reset();
    MapManager::SetPlayerPosition(x, y, 0, 0);
    MapManager::MovePlayer(1, 1, 0);
    MapManager::Refresh();
    for (int cy = y - 2; cy <= y + 2; ++cy)
        for (int cx = x - 2; cx <= x + 2; ++cx) {
            MapManager::GetCornerHeights(cx, cy);
            MapManager::GetLandGraphic(cx, cy);
        }
    WorldLoc from{}, to{};
    from.x = static_cast<std::int16_t>(x);
    from.y = static_cast<std::int16_t>(y);
    to.x = static_cast<std::int16_t>(x + 9);
    to.y = static_cast<std::int16_t>(y + 5);
    MapManager::LineTrace(from, to, 0);

    if (!pPlayerObject) pPlayerObject = new CPlayerMobile(0x1000, 400, 0);
    pPlayerObject->location = from;
    delete new CRadarGump(0, 0, CRadarGump::kSmallArt);
    return 0;
}
