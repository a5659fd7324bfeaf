#include "world/MapManager.h"

#include "core/ByteOrder.h"
#include "core/CApp.h"
#include "core/CDHDCache.h"
#include "core/QXReport.h"
#include "gumps/GumpManager.h"
#include "render/AnimatedArt.h"
#include "render/DirtyRect.h"
#include "render/DrawManager.h"
#include "world/MobileCells.h"
#include "world/ObjectManager.h"
#include "world/Walking.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

WorldLoc MapManager::position;
int MapManager::mapNumber = -1;
MapArea MapManager::area;
std::array<std::int32_t, MapManager::kLoadedBlocks> MapManager::loadedBlocks;
int MapManager::windowBlockX = -9999, MapManager::windowBlockY = -9999;

namespace {

constexpr int kBlockBytes = 196;
constexpr int kStaticRecordBytes = 7;
// The land shown past the band's edges when the player stands in the band.
constexpr int kOutsideBandGraphic = 580;

int wrapInto(int v, int size) { return ((v % size) + size) % size; }

bool insideWorld(int x, int y) {
    return x >= 0 && x < MapManager::kWorldWidth && y >= 0 && y < MapManager::kWorldHeight;
}

struct Cell {
    int graphic = MapManager::kNoCellGraphic;
    int z = 0;
};

// A cell inside the world as the map file holds it; a block the file lacks reads as no cell.
Cell readCell(int x, int y) {
    const std::uint8_t* block = CDHDCache::GetRecord(0, (x >> 3) * MapManager::kBlocksY + (y >> 3));
    if (!block) return {};
    const std::uint8_t* cell = block + 4 + 3 * (((y & 7) << 3) | (x & 7));
    return {ReadLE16(cell), static_cast<std::int8_t>(cell[2])};
}

// The z of a neighbour of a cell at column fromX: in the wrapping part it wraps (and never reads the
// band); the band is joined to nothing, so a neighbour past its edges has none.
bool neighbourZ(int fromX, int x, int y, int* z) {
    if (fromX < MapManager::kWrapWidth) {
        x = wrapInto(x, MapManager::kWrapWidth);
        y = wrapInto(y, MapManager::kWorldHeight);
    } else if (x < MapManager::kWrapWidth || !insideWorld(x, y)) {
        return false;
    }
    *z = readCell(x, y).z;
    return true;
}

bool hasLandTileAt(int x, int y) {
    for (const CDrawItem* e = DrawMapThingie::table[y & 63][x & 63]; e; e = e->next)
        if (e->IsLand() && e->location.x == x && e->location.y == y) return true;
    return false;
}

// A textured graphic is stretched when its corners differ or a cell about it lies at another
// height (its shading then slopes); a cell outside the world keeps the tile flat.
bool needsStretching(int graphic, int x, int y, const std::int8_t corners[4]) {
    const int texture = TileData::Land(graphic).texture;
    if (texture == 0 || texture >= 4096) return false;
    if (corners[1] != corners[0] || corners[2] != corners[0] || corners[3] != corners[0]) return true;
    if (!insideWorld(x, y)) return false;
    for (int j = -1; j <= 2; ++j)
        for (int i = -1; i <= 2; ++i) {
            int z = 0;
            if (!neighbourZ(x, x + i, y + j, &z)) return false;
            if (z != corners[0]) return true;
        }
    return false;
}

// The land tile of cell (x, y) at its unwrapped coordinates, read at the wrapped ones when the
// player it was made for stood in the wrapping part.
void makeLandTile(int x, int y, bool wrapping) {
    int mx = x, my = y;
    if (wrapping) {
        mx = wrapInto(mx, MapManager::kWrapWidth);
        my = wrapInto(my, MapManager::kWorldHeight);
    }
    int graphic = 0;
    std::int8_t corners[4];
    const bool inBand = mx >= MapManager::kWrapWidth && mx < MapManager::kWorldWidth && my >= 0 &&
                        my < MapManager::kWorldHeight;
    if (wrapping || inBand)
        graphic = MapManager::GetLandGraphic(mx, my);
    else
        graphic = kOutsideBandGraphic;
    std::copy_n(MapManager::GetCornerHeights(mx, my), 4, corners);
    const WorldLoc at{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), corners[0]};
    if (needsStretching(graphic, mx, my, corners)) {
        WorldLoc stretchedAt = at;
        stretchedAt.z = static_cast<std::int16_t>((corners[0] + corners[1] + corners[2] + corners[3]) >> 2);
        NewStretchedLandTile(graphic, stretchedAt, corners)->AddToDrawList();
    } else {
        NewLandTile(graphic, at)->AddToDrawList();
    }
}

// Blocks the statics window may load: inside the world, and in the same part of it as the
// player, since the band is not joined to the wrapping part.
bool loadableBlock(int bx, int by) {
    if (by < 0 || by >= MapManager::kBlocksY || bx < 0 || bx >= MapManager::kBlocksX) return false;
    const bool bandBlock = bx >= MapManager::kWrapWidth / 8;
    return bandBlock == (MapManager::position.x >= MapManager::kWrapWidth);
}

bool insideWindow(int bx, int by, int wx, int wy) { return bx >= wx && bx < wx + 6 && by >= wy && by < wy + 6; }

void loadStaticsBlock(int bx, int by) {
    const int number = bx * MapManager::kBlocksY + by;
    std::int32_t length = 0, extra = 0;
    const std::uint8_t* item = CDHDCache::GetCacheItem(1, 2, number, &length, &extra);
    // Placing statics reads art through the cache, which may evict the item: copy it first.
    const std::size_t count = item && length > 0 ? static_cast<std::size_t>(length) / kStaticRecordBytes : 0;
    const std::vector<std::uint8_t> records(item, item + count * kStaticRecordBytes);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* r = &records[i * kStaticRecordBytes];
        const int graphic = ReadLE16(r), x = r[2], y = r[3];
        if (x > 7 || y > 7) continue; // a record outside its block
        CObj* o = NewStaticObj(graphic >= 0x4000 ? 1 : graphic);
        const ItemTileRecord& tile = TileData::Item(o->graphic);
        if (tile.flags & TileFlags::LightSource) o->direction = tile.quality;
        o->hue = ReadLE16(r + 5);
        o->AddToWorld(bx * 8 + x, by * 8 + y, static_cast<std::int8_t>(r[4]));
    }
    for (std::int32_t& entry : MapManager::loadedBlocks)
        if (entry == -1) {
            entry = number;
            return;
        }
}

// At a wrap of the map position every draw item moves with it, so the view stays continuous.
void shiftDrawTable(int dx, int dy) {
    std::vector<CDrawItem*> items;
    for (int cy = 0; cy < 64; ++cy)
        for (int cx = 0; cx < 64; ++cx)
            for (CDrawItem* e = DrawMapThingie::table[cy][cx]; e; e = e->next)
                if (!e->IsBigMobComponent()) items.push_back(e); // their owners make them again
    for (CDrawItem* e : items) {
        e->RemoveFromDrawList();
        e->location.x = static_cast<std::int16_t>(e->location.x + dx);
        e->location.y = static_cast<std::int16_t>(e->location.y + dy);
        if (e->IsMobile()) MobileCells::Place(static_cast<CMobile*>(e));
        e->AddToDrawList();
    }
    g_viewX += 22 * (dx - dy);
    g_viewY += 22 * (dx + dy);
}

void updateLandCutoff() {
    const WorldLoc& p = MapManager::position;
    int landZ = 0;
    for (const CDrawItem* e = DrawMapThingie::table[p.y & 63][p.x & 63]; e; e = e->next)
        if (e->IsLand()) {
            landZ = e->location.z;
            break;
        }
    const int cutoff = p.z + 16;
    if (cutoff < landZ) {
        if (!DrawManager::landZCutoffMode) {
            CApp::ClearGameView();
            DrawManager::landZCutoffMode = 1;
            DrawManager::landCutoffZ = cutoff;
            DirtyRect_All();
        } else if (DrawManager::landCutoffZ != cutoff) {
            DrawManager::landCutoffZ = cutoff;
            DirtyRect_All();
        }
    } else if (DrawManager::landZCutoffMode) {
        DrawManager::landZCutoffMode = 0;
        DirtyRect_All();
    }
}

bool playerPlaced() { return pPlayerObject && pPlayerObject->IsPlaced(); }

bool inWrappingPart(int x) { return x < MapManager::kWrapWidth; }

// What the next stream does, gathered from the places and seasons asked for since the last one:
// the land cells their ranges covered (a cell culled since was asked for another place), each made
// as the first place that asked for it would have made it (the wrapping part and the band read the
// map apart), the blocks of statics inside every window since (the others went and come again),
// and whether a season change drops the statics and the land first.
struct PendingStream {
    // A place asked for, on the table's cull clock.
    struct Place {
        int x = 0, y = 0;
        bool wrapping = false;
        std::uint64_t at = 0;
    };
    struct LandCell {
        std::int16_t x = 0, y = 0;
        std::uint32_t asked = 0; // wanted while it equals the pending stream's generation
        std::uint64_t at = 0;
        bool wrapping = false;
    };
    struct Blocks {
        int left = -(1 << 20), top = -(1 << 20), right = 1 << 20, bottom = 1 << 20; // inclusive
        bool Has(int bx, int by) const { return bx >= left && bx <= right && by >= top && by <= bottom; }
    };
    bool due = false, season = false;
    // A handler placed the player before the stream: the view and the roof cut-off are taken again
    // from what was streamed, and its draw height unless the last place kept the one it was given.
    bool settle = false, drawZ = false;
    Blocks keep;
    std::uint32_t generation = 1;
    // The latest place, not yet written into the cells: while no cell holds anything wanted (the
    // table was wholly culled or the land forgotten since), a place costs no walk of its range.
    bool placeHeld = false;
    Place held;
    // When a cell was last written.
    std::uint64_t writtenAt = 0;
    LandCell land[64][64];
};
PendingStream g_pending;

void forgetWantedLand() {
    ++g_pending.generation;
    g_pending.placeHeld = false;
    g_pending.writtenAt = 0;
}

// Nothing is pending; the land cells are left as they are, no longer wanted.
void forgetPending() {
    g_pending.due = g_pending.season = g_pending.settle = g_pending.drawZ = false;
    g_pending.keep = {};
    forgetWantedLand();
}

// A cell still holds what a place asked of it: it was not culled after.
bool stillWanted(const PendingStream::LandCell& c, int x, int y) {
    return c.asked == g_pending.generation && c.x == x && c.y == y && DrawManager::LastCull(x, y) <= c.at;
}

// The place's range into the cells; a cell an earlier place asked for, not culled since, stays
// that place's.
void writePlace(const PendingStream::Place& p) {
    for (int y = p.y - MapManager::kRange; y <= p.y + MapManager::kRange; ++y)
        for (int x = p.x - MapManager::kRange; x <= p.x + MapManager::kRange; ++x) {
            PendingStream::LandCell& c = g_pending.land[y & 63][x & 63];
            if (stillWanted(c, x, y)) continue;
            c = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), g_pending.generation, p.at, p.wrapping};
        }
    g_pending.writtenAt = DrawManager::CullClock();
}

void writeHeldPlace() {
    if (!std::exchange(g_pending.placeHeld, false)) return;
    writePlace(g_pending.held);
}

// One place of a run: the table follows the player at once (so what arrives next is listed where
// it belongs); the land about it and its statics window are noted for the stream.
void askForPlace() {
    DrawManager::RecenterTable();
    const WorldLoc& p = MapManager::position;
    const int wx = (p.x - MapManager::kRange) >> 3, wy = (p.y - MapManager::kRange) >> 3;
    g_pending.due = true;
    PendingStream::Blocks& keep = g_pending.keep;
    keep = {std::max(keep.left, wx), std::max(keep.top, wy), std::min(keep.right, wx + 5), std::min(keep.bottom, wy + 5)};
    const PendingStream::Place place{p.x, p.y, inWrappingPart(p.x), DrawManager::CullClock()};
    // A held place wholly culled since asks for nothing any more.
    if (g_pending.placeHeld && DrawManager::tableCulledAt > g_pending.held.at) g_pending.placeHeld = false;
    writeHeldPlace();
    if (g_pending.writtenAt < DrawManager::tableCulledAt) g_pending.writtenAt = 0;
    if (g_pending.writtenAt == 0) {
        g_pending.held = place;
        g_pending.placeHeld = true;
        return;
    }
    writePlace(place);
}

void makeWantedLand() {
    writeHeldPlace();
    for (int cy = 0; cy < 64; ++cy)
        for (int cx = 0; cx < 64; ++cx) {
            const PendingStream::LandCell& c = g_pending.land[cy][cx];
            if (stillWanted(c, c.x, c.y) && !hasLandTileAt(c.x, c.y)) makeLandTile(c.x, c.y, c.wrapping);
        }
    forgetWantedLand();
}

// The statics of a season change go, with the land of every cell: they come again in its art.
void dropForSeason() {
    CPlayerMobile* p = pPlayerObject;
    for (CObj* o = g_objects.world.head; o;) {
        CObj* next = g_objects.world.Next(o);
        if (o != p && !o->ReleasedOnCull() && !o->IsMultiComponent()) o->Release();
        o = next;
    }
    DropCellObjectsForSeason();
    MapManager::ForgetStatics();
}

} // namespace

void MapManager::startup() {
    QXReport::message("MapManager::startup: begin.\n");
    position = {};
    mapNumber = -1;
    loadedBlocks.fill(-1);
    windowBlockX = windowBlockY = -9999;
    forgetPending();
}

void MapManager::Reset() {
    ForgetStatics();
    forgetPending();
    mapNumber = -1;
    DrawManager::CullAll();
}

void MapManager::ForgetStatics() {
    loadedBlocks.fill(-1);
    windowBlockX = windowBlockY = -9999;
}

void MapManager::SetPlayerPosition(int x, int y, int z, int map) {
    askForPosition(x, y, z, map, false);
    ApplyStream();
}

void MapManager::AskForPlayerPosition(int x, int y, int z, int map, bool keepDrawZ) {
    askForPosition(x, y, z, map, true);
    if (x != -1 && playerPlaced()) g_pending.drawZ = !keepDrawZ;
}

void MapManager::askForPosition(int x, int y, int z, int map, bool later) {
    DirtyRect_All();
    if (x != -1) position = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)};
    mapNumber = map;
    if (x == -1 || !playerPlaced()) return;
    CenterViewOnPlayer();
    askForPlace();
    g_pending.settle = g_pending.settle || later;
    CGumpManager::CloseAllEffects();
}

void MapManager::AskForSeasonStream() {
    // Whatever the run asked for before goes with the statics and the land.
    g_pending.season = g_pending.settle = g_pending.drawZ = true;
    g_pending.due = false;
    g_pending.keep = {};
    forgetWantedLand();
}

void MapManager::ApplyStream() {
    if (!g_pending.due && !g_pending.season) return;
    if (g_pending.season) dropForSeason();
    if (g_pending.due && playerPlaced()) {
        StreamStatics();
        makeWantedLand();
        // The statics streamed above marked it; it is rebuilt here once.
        MarkRadarChanged();
        RebuildMarkedRadar();
        updateLandCutoff();
    }
    const bool settle = g_pending.settle, drawZ = g_pending.drawZ;
    g_pending.due = g_pending.season = g_pending.settle = g_pending.drawZ = false;
    forgetWantedLand();
    if (!settle || !pPlayerObject) return;
    if (drawZ) pPlayerObject->UpdateDrawZ();
    CenterViewOnPlayer();
    DrawManager::UpdateRoofCutoff();
}

void MapManager::MovePlayer(int dx, int dy, int z) {
    // A wrap moves the table under what the run asked for.
    ApplyStream();
    int x = position.x + dx, y = position.y + dy;
    int shiftX = 0, shiftY = 0;
    if (position.x < kWrapWidth) {
        if (x < 0) shiftX = kWrapWidth;
        else if (x >= kWrapWidth) shiftX = -kWrapWidth;
        if (y < 0) shiftY = kWorldHeight;
        else if (y >= kWorldHeight) shiftY = -kWorldHeight;
    }
    position = {static_cast<std::int16_t>(x + shiftX), static_cast<std::int16_t>(y + shiftY), static_cast<std::int16_t>(z)};
    if (shiftX || shiftY) {
        DirtyRect_All();
        shiftDrawTable(shiftX, shiftY);
    }
    if (playerPlaced()) Refresh();
}

void MapManager::Refresh() {
    askForPlace();
    ApplyStream();
}

void MapManager::StreamStatics() {
    const int wx = (position.x - kRange) >> 3, wy = (position.y - kRange) >> 3;
    // Only blocks inside every window since the last stream kept their statics.
    const PendingStream::Blocks keep = std::exchange(g_pending.keep, {});
    if (keep.Has(wx, wy) && keep.Has(wx + 5, wy + 5) && wx == windowBlockX && wy == windowBlockY) return;
    for (CObj* o = g_objects.world.head; o;) {
        CObj* next = g_objects.world.Next(o);
        const int bx = o->location.x >> 3, by = o->location.y >> 3;
        // Statics moved along by a wrap lie outside the world and stay while in the window.
        const bool otherPart = (bx >= kWrapWidth / 8) != (position.x >= kWrapWidth);
        if (!o->IsServerObject() && !o->IsMultiComponent() &&
            (!insideWindow(bx, by, wx, wy) || !keep.Has(bx, by) || otherPart))
            o->Release();
        o = next;
    }
    // The other part's blocks go with their statics, or coming back would find them loaded.
    for (std::int32_t& entry : loadedBlocks)
        if (entry != -1 && (!insideWindow(entry / kBlocksY, entry % kBlocksY, wx, wy) ||
                            !keep.Has(entry / kBlocksY, entry % kBlocksY) ||
                            !loadableBlock(entry / kBlocksY, entry % kBlocksY)))
            entry = -1;
    for (int bx = wx; bx < wx + 6; ++bx)
        for (int by = wy; by < wy + 6; ++by) {
            const std::int32_t number = bx * kBlocksY + by;
            if (!loadableBlock(bx, by) ||
                std::find(loadedBlocks.begin(), loadedBlocks.end(), number) != loadedBlocks.end())
                continue;
            loadStaticsBlock(bx, by);
        }
    windowBlockX = wx;
    windowBlockY = wy;
}

const std::int8_t* MapManager::GetCornerHeights(int x, int y) {
    static std::int8_t corners[4];
    if (!insideWorld(x, y)) {
        std::fill_n(corners, 4, std::int8_t{0});
        return corners;
    }
    static constexpr int kCorner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        int z = 0;
        neighbourZ(x, x + kCorner[i][0], y + kCorner[i][1], &z);
        corners[i] = static_cast<std::int8_t>(z);
    }
    return corners;
}

int MapManager::GetLandGraphic(int x, int y) {
    if (!insideWorld(x, y)) return kNoCellGraphic;
    return RemapArtIdForSeason(readCell(x, y).graphic);
}

void MapManager::WrapCell(int* x, int* y) {
    if (position.x >= kWrapWidth) return;
    *x = wrapInto(*x, kWrapWidth);
    *y = wrapInto(*y, kWorldHeight);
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

int MapDistance(const WorldLoc& a, int x, int y) {
    const bool aWraps = a.x < MapManager::kWrapWidth, bWraps = x < MapManager::kWrapWidth;
    if (aWraps != bWraps) return 9999;
    int dx = std::abs(a.x - x), dy = std::abs(a.y - y);
    if (aWraps) {
        dx = std::min(dx, MapManager::kWrapWidth - dx);
        dy = std::min(dy, MapManager::kWorldHeight - dy);
    }
    return std::max(dx, dy);
}

int MapDistance(const WorldLoc& a, const WorldLoc& b) { return MapDistance(a, b.x, b.y); }
