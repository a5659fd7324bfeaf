/*
 * Queues the player's steps, shows them frame by frame and squares them with the server's answers.
 * RequestWalk checks the target through GetNextWalkTile and GetWalkableZ, queues the step in
 * g_walk and sends it; UpdateWalk shows it, and HandleWalkAck or HandleWalkDeny settles it. Queue
 * entries below g_walk.applied are shown and wait for their acknowledgement, those from there on
 * are still to be shown, and an accepted step leaves once it is both shown and acknowledged. The
 * player's location moves when a step has been shown, the map's position when it is acknowledged.
 */
#include "world/Walking.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "core/QXReport.h"
#include "gumps/MouseManager.h"
#include "net/ClientSock.h"
#include "net/PacketBuilders.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "render/DirtyRect.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "world/MapManager.h"
#include "world/MobileCells.h"
#include "world/ObjectManager.h"
#include "world/PathManager.h"
#include "world/WeatherManager.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

WalkState g_walk;

namespace {

constexpr int kNoZ = -128;
constexpr int kMaxCellItems = 256;
constexpr int kDefaultMoves[2] = {4, 2}; // walking, running
constexpr std::uint32_t kAutoRepeat = 0x40000000;

// Land marks entries of land tiles, so the step's start asks no object what it is.
enum : std::uint16_t { Solid = 1, Standable = 2, FromBase = 4, Land = 8 };

// Filled only by HeightList::Add and the end entry: a list's slots past its count are never read,
// so they are left unset rather than cleared for every step checked.
struct HeightEntry {
    std::uint16_t kind;
    int base, top, height;
    const CDrawItem* object;
};

// The things of one cell: at most 256 draw items, the mobiles standing there, and the end entry.
struct HeightList {
    static constexpr int kCapacity = 320;
    HeightEntry entries[kCapacity];
    int count = 0;

    // The last slot stays free for the end entry, which GetWalkableZ writes without a test of its
    // own; things past the 319th are dropped.
    void Add(std::uint16_t kind, int base, int top, int height, const CDrawItem* object) {
        if (count < kCapacity - 1) entries[count++] = {kind, base, top, height, object};
    }
};

// Lowest base first, then lowest height, equal entries in the order they came: an insertion
// sort, as the list holds a few entries and a stable sort's buffer would cost a heap call a check.
void sortByBaseThenHeight(HeightList& list) {
    const auto before = [](const HeightEntry& a, const HeightEntry& b) {
        return a.base != b.base ? a.base < b.base : a.height < b.height;
    };
    for (int i = 1; i < list.count; ++i) {
        const HeightEntry e = list.entries[i];
        int j = i;
        for (; j > 0 && before(e, list.entries[j - 1]); --j) list.entries[j] = list.entries[j - 1];
        list.entries[j] = e;
    }
}

bool isGhostTest() {
    const CPlayerMobile* p = pPlayerObject;
    return p && (p->IsGhost() || p->graphic == 987);
}

// While the player is below x 5120 both axes wrap, so a cell and its wrapped twins are the same
// cell: the draw items beside the seam keep unwrapped coordinates (x 5120 and on, or below 0).
bool sameCell(const WorldLoc& at, int x, int y) {
    if (at.x == x && at.y == y) return true;
    if (MapManager::position.x >= MapManager::kWrapWidth) return false;
    return (at.x - x) % MapManager::kWrapWidth == 0 && (at.y - y) % MapManager::kWorldHeight == 0;
}

bool skippedLand(int graphic) { return graphic == 2 || (graphic >= 430 && graphic <= 437) || graphic == 475; }

int landGraphic(const CDrawItem* land) {
    return land->IsStretchedLand() ? static_cast<const CStretchedLandTile*>(land)->graphic
                                   : static_cast<const CLandTile*>(land)->graphic;
}

bool ghostPasses(const CObj* o, std::uint32_t flags) {
    const int g = o->graphic;
    if (g == 1682 || g == 1781 || g == 1782 || g == 2118 || g == 2163) return true;
    if (flags & TileFlags::GhostPassable) return true;
    return o->IsServerObject() && o->IsMovable();
}

// Solid closes the space to the body, while Standable and FromBase offer a place to stand. The
// bits are separate: a surface that a ghost passes loses Solid alone, so GetWalkableZ no longer
// treats it as an obstacle but can still choose it as ground. An object of kind 0 plays no part.
std::uint16_t objectKind(const CObj* o, bool ghost) {
    const std::uint32_t flags = o->GetTileFlags();
    std::uint16_t kind = (flags & (TileFlags::Impassable | TileFlags::Surface)) ? Solid : 0;
    if (!(flags & TileFlags::Impassable)) {
        if (flags & TileFlags::Surface) kind |= Standable;
        if (flags & TileFlags::HalfHeight) kind |= FromBase;
    }
    if (ghost && ghostPasses(o, flags)) kind &= ~Solid;
    const int g = o->graphic;
    if (o->IsServerObject() && (g == 130 || (g > 14661 && g <= 14692))) kind &= ~Solid;
    return kind;
}

void collectHeights(int x, int y, bool ghost, HeightList& out) {
    int scanned = 0;
    // The table repeats every 64 cells on both axes, so this list can also hold things of other
    // cells, and sameCell picks out the right ones. Entries passed over count toward the limit
    // too.
    for (const CDrawItem* e = DrawMapThingie::table[y & 63][x & 63]; e && scanned < kMaxCellItems;
         e = e->next, ++scanned) {
        // Mobiles count below, from the mobiles filed by cell; here they are passed over first.
        if (e->IsMobile() || e->IsEffect() || e->IsBigMobComponent() || !sameCell(e->location, x, y)) continue;
        if (e->IsLand()) {
            const int g = landGraphic(e);
            if (skippedLand(g)) continue;
            const bool impassable = TileData::Land(g).flags & TileFlags::Impassable;
            const int base = e->GetBaseZ(), top = e->GetTopZ();
            out.Add(impassable ? Solid | Land : Solid | Standable | FromBase | Land, base, top, top - base, e);
        } else if (e->IsItem()) {
            const auto* o = static_cast<const CObj*>(e);
            const std::uint16_t kind = objectKind(o, ghost);
            if (kind) out.Add(kind, o->location.z, o->GetTopZ(), o->GetHeight(), o);
        }
    }
    // Other mobiles block on the main map unless the player has all its stamina.
    const CPlayerMobile* p = pPlayerObject;
    if (ghost || MapManager::mapNumber != 0 || (p && p->stamina == p->maxStamina)) return;
    for (const CMobile* m : MobileCells::Near(x, y)) {
        if (m == p || !m->IsPlaced() || m->IsGhost() || !sameCell(m->location, x, y)) continue;
        out.Add(Solid, m->location.z, m->location.z + 16, 16, m);
    }
}

// The height the step starts from and the highest base it may climb to, from the cell behind.
void startHeights(int x, int y, int z, int d, bool ghost, int* startZ, int* limit) {
    HeightList behind;
    collectHeights(x - kWalkDx[d], y - kWalkDy[d], ghost, behind);
    *startZ = kNoZ;
    *limit = z;
    for (int i = 0; i < behind.count; ++i) {
        const HeightEntry& e = behind.entries[i];
        if ((e.kind & Land) && e.top <= z) {
            // Sloped land counts by its height on the side the step heads for, so walking uphill
            // raises both the start and the climb limit.
            const int side = e.object->GetZAt(d);
            *startZ = std::max(*startZ, side);
            *limit = std::max(*limit, side);
        }
        if ((e.kind & Solid) && e.top <= z) *startZ = std::max(*startZ, e.top);
        // On a stair whose top is at z the whole height may be climbed, and the start drops to the
        // base. A lone stair with base 0, top 5 and height 10 under z 5 gives a limit of 10, or 12
        // with the final 2, and a start of 0. If it is solid, the test above has just raised the
        // start to 5, so this one must come second.
        if ((e.kind & FromBase) && e.top == z) {
            *limit = std::max(*limit, e.base + e.height);
            *startZ = std::min(*startZ, e.base);
        }
    }
    *limit += 2;
}

CPlayerMobile* player() { return pPlayerObject; }

int facingAfterQueue() {
    if (g_walk.count > 0) return g_walk.queue[g_walk.count - 1].direction;
    return player() ? player()->direction & 7 : 0;
}

void advanceSequence() {
    // On the way round 0 is skipped, so 255 is followed by 1; HandleWalkDeny sets 0 for the first
    // step after a denial.
    g_walk.nextSequence = (g_walk.nextSequence + 1) & 0xFF;
    if (g_walk.nextSequence == 0) g_walk.nextSequence = 1;
}

// The caller makes sure that there is a player and a free slot.
WalkStep& queueStep(int direction, int z, bool run) {
    WalkStep& s = g_walk.queue[g_walk.count];
    s = {};
    s.sequence = static_cast<std::uint8_t>(g_walk.nextSequence);
    s.run = run ? 1 : 0;
    // Read before the count goes up, while the last entry of the queue is still the step before
    // this one.
    s.previousDirection = static_cast<std::uint8_t>(facingAfterQueue());
    s.requestTime = platform::GetTickCount();
    s.z = static_cast<std::int8_t>(z);
    s.direction = static_cast<std::uint8_t>(direction & 7);
    // The drop is measured from where the player is shown now: from z 20 a move to z 9 is a fall,
    // one to z 10 is not.
    s.falls = s.IsMove() && z < player()->location.z - 10 ? 1 : 0;
    ++g_walk.count;
    return s;
}

// The steps behind close up, so a reference to this slot names the next step afterwards.
// completeStep therefore works on a copy, and acknowledge is done with its reference before it
// calls this.
void removeStep(int index) {
    for (int i = index + 1; i < g_walk.count; ++i) g_walk.queue[i - 1] = g_walk.queue[i];
    --g_walk.count;
}

void emptyQueue() { g_walk.count = g_walk.applied = 0; }

void sendResync() {
    std::uint8_t packet[8];
    const int n = BuildMoveResync(packet);
    SendWorldPacket({packet, static_cast<std::size_t>(n > 0 ? n : 0)});
    g_walk.resyncSent = true;
}

// Walking waits for the server to set the position; one resync request asks it to.
void blockWalking() {
    if (!g_walk.resyncSent) sendResync();
    g_walk.blocked = true;
    emptyQueue();
}

void unblockWalking() {
    if (g_walk.ignoredAcks > 0)
        QXReport::warning("HandleWalkAck: %d acknowledgements ignored while walking was blocked.\n",
                          g_walk.ignoredAcks);
    g_walk.ignoredAcks = 0;
    g_walk.blocked = false;
    g_walk.resyncSent = false;
}

// An acknowledgement is accepted only when every step before its own in the queue is acknowledged.
// Otherwise walking is blocked and the queue emptied; from then on further acknowledgements find
// no step and are merely counted until unblockWalking reports them.
void acknowledge(int sequence) {
    int found = -1;
    for (int i = 0; i < g_walk.count && found < 0; ++i)
        if (g_walk.queue[i].sequence == sequence) found = i;
    bool inOrder = found >= 0;
    for (int i = 0; inOrder && i < found; ++i) inOrder = g_walk.queue[i].acknowledged != 0;
    if (!inOrder) {
        if (g_walk.blocked) {
            ++g_walk.ignoredAcks;
            return;
        }
        QXReport::warning("HandleWalkAck: acknowledgement %d matches no step in order. walking blocked until the "
                          "server sets the position.\n",
                          sequence);
        blockWalking();
        return;
    }
    WalkStep& s = g_walk.queue[found];
    const auto response = static_cast<std::int32_t>(platform::GetTickCount() - s.requestTime);
    // The newest answer gets half the weight: an average of 100 ms and an answer after 200 ms make
    // 150. Negative times and those of a minute or more are left out.
    if (response >= 0 && response < 60000) g_walk.averageResponseMs = (g_walk.averageResponseMs + response) / 2;
    // The map's position follows the acknowledgements, so it can lag behind the player on screen
    // or run ahead of it.
    if (s.IsMove()) MapManager::MovePlayer(kWalkDx[s.direction], kWalkDy[s.direction], s.z);
    // A step still to be shown is only marked, and completeStep removes it later. One already
    // shown goes now, and applied drops with it because an entry below it is gone.
    if (found >= g_walk.applied) {
        s.acknowledged = 1;
    } else {
        removeStep(found);
        --g_walk.applied;
    }
}

bool runsByMouse() { return !MouseManager::IsNearCenter(); }

void closeContainersAfterStep() {
    GetWorldWindows().CloseWornContainerGump();
    GetWorldWindows().CloseContainersOutOfReach();
}

void stopFollowing() {
    CPlayerMobile* p = player();
    if (!p || !p->following) return;
    p->following = 0;
    p->AddOverheadText("Stopped following.", 0, 3, nullptr, false);
}

bool everyStepShown() { return !g_walk.blocked && g_walk.applied == g_walk.count; }

// Frames the step takes: the body's walk or run value, slower while falling, halved when mounted.
int framesPerTile(const CPlayerMobile* p, const WalkStep& s) {
    const int body = p->graphic < 1000 ? p->graphic : 50;
    const bool mounted = p->layers[25] != nullptr;
    auto frames = [&](const int walk, const int run) {
        if (mounted) return (s.run ? run : walk) / 2;
        // A fall adds two frames for each full 11 of height: a drop of 33 at a walk value of 4
        // takes 4 + 3 x 2 = 10.
        if (g_walk.falling) return walk + (g_walk.fallStart - g_walk.fallTarget) / 11 * 2;
        return s.run ? run : walk;
    };
    const int n = frames(MovesPerTile[body][0], MovesPerTile[body][1]);
    // A table value of 0, or a value of 1 halved by the mount, falls back to the defaults, which
    // stay above zero even when halved. StepOffset divides by this result.
    return n > 0 ? n : frames(kDefaultMoves[0], kDefaultMoves[1]);
}

void ouch(CPlayerMobile* p) {
    p->AddOverheadText("ouch!", CApp::speechHue, CApp::speechFont, nullptr, false);
    const int first = (p->graphic & 1) ? 331 : 340;
    GetWorldSound().PlaySimple(first + Random(5), 0, 0);
}

void completeStep(CPlayerMobile* p) {
    const WalkStep s = g_walk.queue[g_walk.applied];
    // Tested before the fall is cleared below; a drop of 21 passes without a cry, one of 22 does
    // not.
    if (g_walk.falling && g_walk.fallStart - g_walk.fallTarget > 21 && !p->IsGhost()) ouch(p);
    g_walk.falling = false;
    g_walk.framesIntoStep = 0;
    p->running = s.run;
    p->direction = s.direction;
    if (s.IsMove()) {
        p->location.x = static_cast<std::int16_t>(p->location.x + kWalkDx[s.direction]);
        p->location.y = static_cast<std::int16_t>(p->location.y + kWalkDy[s.direction]);
        p->location.z = s.z;
        // Filed again under the new cell, because collectHeights finds mobiles by cell.
        MobileCells::Place(p);
    }
    if (s.acknowledged)
        removeStep(g_walk.applied);
    else
        ++g_walk.applied;
}

void viewFor(const CPlayerMobile* p, int* x, int* y) {
    // One cell along x shifts the view 22 pixels right and 22 down, one along y 22 left and 22
    // down, and each z lifts it by 4.
    const int c = p->location.x - p->location.y + kWorldTileWidth, r = p->location.x + p->location.y;
    *x = 22 * c + 1 + g_walk.stepX - GraphicManager::getGameplayWindowHalfWidth();
    *y = 22 * r - 4 * p->drawZ + 20 + g_walk.stepY - GraphicManager::getGameplayWindowHalfHeight();
}

// The view keeps the player in the middle: the back buffer scrolls by what the view moved.
void followView(const CPlayerMobile* p) {
    int x = 0, y = 0;
    viewFor(p, &x, &y);
    const int dx = g_viewX - x, dy = g_viewY - y;
    if (dx == 0 && dy == 0) return;
    g_viewX = x;
    g_viewY = y;
    WeatherManager::Shift(dx, dy);
    GetWorldWindows().OffsetEffects(dx, dy);
    if (std::abs(dx) < GraphicManager::getGameplayWindowPixelWidth() &&
        std::abs(dy) < GraphicManager::getGameplayWindowHalfHeight())
        DrawManager::ScrollView(dx, dy);
    else
        DirtyRect_All();
    GetWorldWindows().LayoutBarks();
}

// The player leaves the draw list before its place or height changes and goes back when both are
// final. The view moves after UpdateDrawZ, since viewFor reads the draw height.
void showStep(CPlayerMobile* p) {
    const WalkStep s = g_walk.queue[g_walk.applied];
    if (p->animating) p->StopAction();
    GetWorldLight().DirtyLightShape(p);
    const WorldLoc before = p->location;
    if (p->listed) p->RemoveFromDrawList();
    p->lastMoveTime = platform::GetTickCount();
    ++p->frameCounter;
    ++g_walk.framesIntoStep;
    const int n = framesPerTile(p, s);
    g_walk.framesPerTile = n;
    // A turn is complete in its first frame. In a move of four frames the first three only shift
    // the figure away from its old cell, and the fourth changes the location.
    if (g_walk.framesIntoStep >= n || !s.IsMove()) completeStep(p);
    // After completeStep the frame count is 0 again, so the offset vanishes in the same frame as
    // the location changes and the figure does not jump.
    StepOffset(s.direction, g_walk.framesIntoStep, n, &g_walk.stepX, &g_walk.stepY);
    p->UpdateDrawZ();
    followView(p);
    p->AddToDrawList();
    if (before.x != p->location.x || before.y != p->location.y || before.z != p->location.z)
        DrawManager::UpdateRoofCutoff();
}

void setIdle(CPlayerMobile* p, bool idle) {
    if ((p->idle != 0) == idle) return;
    const bool listed = p->listed != 0;
    if (listed) p->RemoveFromDrawList();
    p->idle = idle ? 1 : 0;
    if (idle) p->frameCounter = 3;
    if (listed) p->AddToDrawList();
}

// Where a mobile's draw height is read: a cell, the height there, the side it stands toward and
// how far into the step it is.
struct DrawZReference {
    int x = 0, y = 0, z = 0, side = 0, offset = 0;
};

struct FallShape {
    bool on = false;
    int from = 0, to = 0, done = 0, frames = 0;
};

int fallingZ(const FallShape& f) {
    // The first two frames keep the old height, then the drop is even: from 20 to 0 in 6 frames
    // gives 20, 20, 15, 10, 5. The second test also keeps the divisor above zero.
    if (f.done < 2 || f.frames <= 2) return f.from;
    return f.from + (f.done - 2) * (f.to - f.from) / (f.frames - 2);
}

// On stairs the height follows the side toward which they rise.
int stairZ(std::uint32_t flags, int base, int h, int side, int offset) {
    static constexpr int kRisingToward[4] = {0, 2, 6, 4}; // north, east, west, south
    // The top two flag bits select the rising side. A side within an eighth turn of it leads up,
    // one within an eighth turn of the opposite side leads down, and the two straight across stay
    // at the middle height.
    const int turn = (side - kRisingToward[(flags >> 30) & 3]) & 7;
    const bool up = turn == 7 || turn == 0 || turn == 1;
    const bool down = turn >= 3 && turn <= 5;
    // With base 0 and height 8, a figure on its way up is at 4 in the middle, 6 at offset 1 and 8
    // at offset 2; on its way down it is at 4, 2 and 0.
    if (up && offset == 1) return base + h - h / 4;
    if (up && offset == 2) return base + h;
    if (down && offset == 1) return base + h / 4;
    if (down && offset == 2) return base;
    return base + h / 2;
}

int drawZAt(const DrawZReference& ref, const FallShape& fall) {
    for (const CDrawItem* e = DrawMapThingie::table[ref.y & 63][ref.x & 63]; e; e = e->next) {
        if (e->IsLand() || !e->IsItem() || e->IsMobile() || !sameCell(e->location, ref.x, ref.y)) continue;
        // An item whose top is at the mobile's z is taken as what it stands on, and the first one
        // in the list decides. A stair found this way sets the height even during a fall.
        if (e->GetTopZ() != ref.z) continue;
        const auto* o = static_cast<const CObj*>(e);
        const std::uint32_t flags = o->GetTileFlags();
        if (flags & TileFlags::HalfHeight) return stairZ(flags, o->location.z, o->GetHeight(), ref.side, ref.offset);
        return fall.on ? fallingZ(fall) : ref.z;
    }
    return fall.on ? fallingZ(fall) : ref.z;
}

} // namespace

void StepOffset(int direction, int a, int n, int* x, int* y) {
    // The frame count n must not be 0. Direction 0 at frame 1 of 4 gives 5 right and 5 up, as 22 /
    // 4 is cut to 5; direction 1 at frame 2 of 4 gives 22 right.
    const int half = 22 * a / n, full = 44 * a / n;
    static constexpr int kSigns[8][2] = {{1, -1}, {2, 0}, {1, 1}, {0, 2}, {-1, 1}, {-2, 0}, {-1, -1}, {0, -2}};
    auto part = [&](int sign) { return sign == 2 || sign == -2 ? sign / 2 * full : sign * half; };
    *x = part(kSigns[direction & 7][0]);
    *y = part(kSigns[direction & 7][1]);
}

void ResetWalkState() {
    const std::uint32_t steps = g_walk.gameStep;
    // Comes before the state is wiped, so that the acknowledgements ignored up to now are still
    // reported.
    unblockWalking();
    g_walk = WalkState{};
    g_walk.gameStep = steps;
    if (CPlayerMobile* p = player()) p->running = 0;
}

// Goes up through the solid things of the cell and, where the space below one is at least 16 high,
// looks back for ground within reach; the place nearest the start height wins. Take ground at 0, a
// surface from 20 to 22 above it, a start of 0 and a limit of 2: the gap below 20 yields 0, and
// the top at 22 is beyond the limit. On failure outZ is left alone.
bool GetWalkableZ(int x, int y, int z, int direction, int* outZ) {
    const bool ghost = isGhostTest();
    const int d = direction & 7;
    int startZ = kNoZ, limit = z;
    startHeights(x, y, z, d, ghost, &startZ, &limit);

    HeightList cell;
    collectHeights(x, y, ghost, cell);
    sortByBaseThenHeight(cell);
    // Closes the open space above the topmost thing, which would otherwise not be tested. Ground
    // up to z 112 still has room below it. It is added after the sort and has to stay last.
    cell.entries[cell.count++] = {Solid, 128, 128, 128, nullptr};

    if (z < startZ) z = startZ;
    int floor = startZ, highestTop = kNoZ, bestDistance = 1000000, result = kNoZ;
    for (int i = 0; i < cell.count; ++i) {
        const HeightEntry& e = cell.entries[i];
        if (!(e.kind & Solid)) continue;
        // The floor is never below the start height, so the body must fit under e from there as
        // well: a step down from 20 to ground at 0 finds no room below something at 30, though the
        // ground itself has 30 clear.
        if (e.base - floor > 15 && i > 0) {
            // Something to stand on below e with room for the body under it.
            for (int j = i - 1; j >= 0; --j) {
                const HeightEntry& c = cell.entries[j];
                if (!(c.kind & (Standable | FromBase)) || c.top < highestTop || e.base - c.top <= 15) continue;
                // A half-height thing needs only its base within reach: with limit 2, one with
                // base 0 and top 5 can be stepped on, while a plain surface with its top at 5
                // cannot.
                const bool reachable = ((c.kind & Standable) && c.top <= limit) || ((c.kind & FromBase) && c.base <= limit);
                if (!reachable) continue;
                const int distance = std::abs(c.top - z);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    result = c.top;
                }
            }
        }
        floor = std::max(floor, e.top);
        highestTop = std::max(highestTop, e.top);
    }
    if (result == kNoZ) return false;
    *outZ = result;
    return true;
}

int FacingAfterQueue() { return facingAfterQueue(); }

// Steps below applied are already part of the player's location, so only the later moves are
// added. The result is not wrapped at the map's edge; GetNextWalkTile wraps the cells it derives
// from it.
WorldLoc WalkStartLocation() {
    const CPlayerMobile* p = player();
    if (!p) return {};
    WorldLoc at = p->location;
    for (int i = g_walk.applied; i < g_walk.count; ++i) {
        const WalkStep& s = g_walk.queue[i];
        if (!s.IsMove()) continue;
        at.x = static_cast<std::int16_t>(at.x + kWalkDx[s.direction]);
        at.y = static_cast<std::int16_t>(at.y + kWalkDy[s.direction]);
        at.z = s.z;
    }
    return at;
}

// Answers whether a step is to be queued. A turn counts even when the way is blocked, so the
// player can still face an obstacle, and outZ then keeps the start's height. Without check only a
// turn counts.
bool GetNextWalkTile(int* direction, int* outZ, bool check) {
    if (!player()) return false;
    const int e = *direction & 7;
    const bool turn = e != facingAfterQueue();
    const WorldLoc start = WalkStartLocation();
    *outZ = start.z;
    if (!check) return turn;

    auto walkable = [&](int d, int* z) {
        int x = start.x + kWalkDx[d], y = start.y + kWalkDy[d];
        MapManager::WrapCell(&x, &y);
        return GetWalkableZ(x, y, start.z, d, z);
    };
    int z = 0;
    if (!(e & 1)) {
        if (!walkable(e, &z)) return turn;
        *outZ = z;
        return true;
    }
    // A diagonal step needs the cells on both sides free as well. Otherwise the player slides to a
    // free side, the right one first: for direction 1 that is 2, then 0.
    const int left = (e + 7) & 7, right = (e + 1) & 7;
    int leftZ = 0, rightZ = 0;
    const bool diagonalFree = walkable(e, &z);
    const bool leftFree = walkable(left, &leftZ);
    const bool rightFree = walkable(right, &rightZ);
    if (diagonalFree && leftFree && rightFree) {
        *outZ = z;
    } else if (rightFree) {
        *direction = right;
        *outZ = rightZ;
    } else if (leftFree) {
        *direction = left;
        *outZ = leftZ;
    } else {
        return turn;
    }
    return true;
}

void RequestWalk(int screenDirection, int run, bool check) {
    g_walk.lastRequestStep = g_walk.gameStep;
    CPlayerMobile* p = player();
    if (!p || g_walk.blocked || g_walk.count >= WalkState::kQueueSize || !g_pClientSock) return;
    int direction = WorldDirection(screenDirection), z = 0;
    if (!GetNextWalkTile(&direction, &z, check)) return;
    // A run value of -1 leaves the choice to the mouse pointer; AlwaysRun overrides every value.
    const bool running = cfg::AlwaysRun || (run == -1 ? runsByMouse() : run != 0);
    const WalkStep& s = queueStep(direction, z, running);

    std::uint8_t packet[8];
    // The top bit of the direction byte asks for a run. The walk key is taken only here, so a
    // request refused above uses none up.
    const int n = BuildWalkRequest(packet, static_cast<std::uint8_t>(s.direction | (running ? 0x80 : 0)), s.sequence,
                                   p->TakeWalkKey());
    SendWorldPacket({packet, static_cast<std::size_t>(n > 0 ? n : 0)});
    ++g_walk.pending;
    advanceSequence();
    closeContainersAfterStep();
}

void StopFollowAndWalk(int screenDirection, int run) {
    stopFollowing();
    if (everyStepShown()) RequestWalk(screenDirection, run, true);
}

void WalkInDirection(int screenDirection, std::uint32_t keyFlags) {
    stopFollowing();
    // A held key adds a step only once the screen has caught up, while a fresh press may queue
    // behind steps not yet shown.
    if ((keyFlags & kAutoRepeat) && !everyStepShown()) return;
    const bool ctrl = platform::GetKeyState(platform::VK_CONTROL) < 0;
    RequestWalk(screenDirection, ctrl ? 1 : 0, true);
}

void UpdateWalk() {
    ++g_walk.gameStep;
    CPlayerMobile* p = player();
    if (!p || !p->IsPlaced() || g_deathFadeFrame != 0) return;
    const WalkStep* next = g_walk.applied < g_walk.count ? &g_walk.queue[g_walk.applied] : nullptr;
    // Worked out anew from the next step in each call. The location stays at the step's origin
    // until completeStep, so the start of the fall holds steady while it is drawn.
    g_walk.falling = next && next->falls;
    if (g_walk.falling) {
        g_walk.fallTarget = next->z;
        g_walk.fallStart = p->location.z;
    }
    // Steps shown but not yet acknowledged keep the player from turning idle.
    setIdle(p, g_walk.count == 0);
    // With serverFollow set, a step is shown only after its acknowledgement.
    if (next && (!g_walk.serverFollow || next->acknowledged))
        showStep(p);
    else
        followView(p);
}

void HandleWalkAck(int sequence) {
    // A denial sets this to 0 while answers may still be on their way, so it must not drop below
    // that.
    if (g_walk.pending > 0) --g_walk.pending;
    acknowledge(sequence);
}

// A denial discards every queued step, shown or not, restarts the sequence and lifts a block. The
// player is taken off the draw list before its location changes. Sequence -1 ignores the x, y and
// z passed in and uses the map's own x and y.
void HandleWalkDeny(int sequence, int x, int y, int z) {
    g_walk.pending = 0;
    CPlayerMobile* p = player();
    if (p && p->listed) p->RemoveFromDrawList();
    g_walk.framesIntoStep = 0;
    g_walk.nextSequence = 0;
    g_walk.falling = false;
    g_walk.stepX = g_walk.stepY = 0;
    emptyQueue();
    unblockWalking();
    if (!p) return;
    if (sequence == -1) {
        p->location.x = MapManager::position.x;
        p->location.y = MapManager::position.y;
    } else {
        // The player stands at the server's place before the view follows it; the map streams once a frame.
        p->location = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)};
        MapManager::AskForPlayerPosition(x, y, z, MapManager::mapNumber);
    }
    MobileCells::Place(p);
    if (!p->IsPlaced()) return;
    p->AddToDrawList();
    p->UpdateDrawZ();
    CenterViewOnPlayer();
    DrawManager::UpdateRoofCutoff();
}

void RequestWalkDirection(int direction) {
    g_walk.lastRequestStep = g_walk.gameStep;
    if (g_walk.blocked) return;
    if (g_walk.count >= WalkState::kQueueSize) {
        blockWalking();
        return;
    }
    if (!g_pClientSock || !player()) return;
    int d = direction & 7, z = 0;
    if (!GetNextWalkTile(&d, &z, true)) return;
    // No packet goes out: the step is acknowledged on the spot, which moves the map's position
    // before the step is shown. As acknowledge keeps to the order, an older step still waiting for
    // its answer makes this call block walking and ask for a resync.
    const int sequence = queueStep(d, z, runsByMouse()).sequence;
    advanceSequence();
    acknowledge(sequence);
}

namespace {
// Only one walk-to request in 19 is carried out.
constexpr int kWalkToCountdown = 20;
int g_walkToCountdown = kWalkToCountdown;
// The latest request carried out, waiting for its search.
struct WalkToRequest {
    bool waiting = false;
    int x = 0, y = 0, z = 0;
};
WalkToRequest g_walkTo;
} // namespace

void PathfindTo(int x, int y, int z) {
    // Counting from 20, the first 18 calls leave 19 down to 2 and return; the nineteenth leaves 1
    // and goes on.
    if (--g_walkToCountdown > 1) return;
    g_walkToCountdown = kWalkToCountdown;
    CPlayerMobile* p = player();
    if (!p) return;
    char text[64];
    std::snprintf(text, sizeof text, "%d %d %d", x, y, z);
    p->AddOverheadText(text, 0, 0, nullptr, false);
    g_walkTo = {true, x, y, z};
}

void SearchRequestedPath() {
    if (!g_walkTo.waiting) return;
    // Cleared as it is taken, so a request is dropped rather than kept when there is no player.
    const WalkToRequest r = std::exchange(g_walkTo, {});
    CPlayerMobile* p = player();
    if (!p) return;
    // The search starts from the acknowledged position, while the facing handed to BeginPathWalk
    // includes the queued steps.
    const WorldLoc& from = MapManager::position;
    PathNode* goal = PathManager::FindPath(from.x, from.y, from.z, r.x, r.y, r.z, 500, 1);
    if (!goal) {
        g_pathWalk.active = false;
        return;
    }
    BeginPathWalk(goal, facingAfterQueue());
    char text[64];
    std::snprintf(text, sizeof text, "Pathfinding to %d, %d, %d.", r.x, r.y, r.z);
    p->AddOverheadText(text, 0, 3, nullptr, false);
}

void ForgetWalkToRequests() {
    g_walkToCountdown = kWalkToCountdown;
    g_walkTo = {};
}

void CenterViewOnPlayer() {
    const CPlayerMobile* p = player();
    if (!p) return;
    // Sets the view outright; unlike followView, this does not shift the weather and effects.
    viewFor(p, &g_viewX, &g_viewY);
    DirtyRect_All();
}

void CMobile::UpdateDrawZ() {
    // Here the location is already the step's target. With n 4, a mobile with 3 frames left is
    // read on its previous cell at offset 1; with 2 and 1 left it is read on the new cell, toward
    // the side it came in by, at offsets 2 and 1; with none left it is at the middle.
    const int n = GetMovesPerTile(), k = framesLeft, done = n - k;
    DrawZReference ref{location.x, location.y, location.z, direction & 7, 0};
    if (k > 0 && k > n / 2)
        ref = {previousLoc.x, previousLoc.y, previousLoc.z, direction & 7, done};
    else if (k > 0)
        ref.side = (direction & 7) ^ 4, ref.offset = k;
    drawZ = drawZAt(ref, {falling != 0, location.z + fallHeight, location.z, done, n});
}

void CPlayerMobile::UpdateDrawZ() {
    const int into = g_walk.framesIntoStep;
    DrawZReference ref{location.x, location.y, location.z, direction & 7, into};
    // The player's location is still the step's origin, so from the third frame on the target cell
    // is read ahead, toward the side the player enters by. Climbing from a stair with base 0 to
    // one with base 8, both 8 high, in four frames gives 4, 6, 8, then 10 on the new stair and 12
    // once the step is complete.
    if (into > 2 && g_walk.applied < g_walk.count) {
        const WalkStep& s = g_walk.queue[g_walk.applied];
        ref = {location.x + kWalkDx[s.direction], location.y + kWalkDy[s.direction], s.z, (direction & 7) ^ 4,
               4 - into};
    }
    drawZ = drawZAt(ref, {g_walk.falling, g_walk.fallStart, g_walk.fallTarget, into, g_walk.framesPerTile});
}
