// Screen rectangles, listing and hiding of items, corpses and mobiles, and the roof cut-off.
#include "render/ObjectPlacement.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "core/QXReport.h"
#include "render/BigMobComponent.h"
#include "render/Blitters.h"
#include "render/DirtyRect.h"
#include "render/DrawManager.h"
#include "world/MapManager.h"
#include "world/ObjectManager.h"
#include "world/SeatedMobiles.h"
#include "world/Walking.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

// Works out the world-pixel rectangles of items, corpses and mobiles, files them into the cells of
// the draw table and decides which of them are hidden. Adding a body releases its old entries,
// sets the sort key and then updates the rectangle, which also yields the anchor row and cell
// offset that the cell insertion and the band entries below the feet depend on. UpdateRoofCutoff
// searches above the player and writes the shared roof heights; the IsHidden methods read them
// later, together with the land cut-off and the foliage result cached in the object. One unit of z
// lifts a rectangle by 4 pixels.
std::int32_t g_roofCutoffZ = kNoRoofCutoff, g_roofFound = kNoRoofCutoff;
bool g_foliageRecompute = false;

namespace {

constexpr int kCensoredFleshArt = 24871;
// Band entries never wrap round the 64-cell table onto their owner's cell.
constexpr int kMaxBandEntries = 63;

// One step in x moves 22 pixels right and one step in y 22 pixels left, so the difference gives
// the column; the added constant keeps it from going negative while y exceeds x by no more than
// that width.
int column(const WorldLoc& l) { return l.x - l.y + kWorldTileWidth; }
int row(const WorldLoc& l) { return l.x + l.y; }

bool overlaps(const ScreenRect& a, const ScreenRect& b) {
    // The comparisons are strict, so rectangles that merely share an edge do not overlap.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void unite(ScreenRect& r, const ScreenRect& add) {
    r.left = std::min(r.left, add.left);
    r.top = std::min(r.top, add.top);
    r.right = std::max(r.right, add.right);
    r.bottom = std::max(r.bottom, add.bottom);
}

// The draw-cell offset: cells to the right that a wide body reaches past its own.
int cellOffset(int right, int anchorX) {
    // A body reaching 22 pixels or less past its anchor stays in its own cell; 60 pixels gives 82
    // / 44 = 1 cell and 66 pixels gives 88 / 44 = 2.
    const int reach = right - anchorX + 22;
    return reach > 44 ? reach / 44 : 0;
}

bool isAnimationBody(int body) { return body >= 400 && body <= 999; }

// The frame rectangle of a worn item's animation at the mobile's anchor, or false.
bool wornFrameRect(const CMobile& m, int animationBody, bool layer2, int ax, int ay, ScreenRect* out, int* width) {
    const AnimChoice choice = CurrentMobileFrame(m, animationBody, layer2);
    AnimFrame f;
    // On failure neither output is written, so the caller has to skip the part instead of uniting
    // it.
    if (!GetAnimFrame(choice.animation, choice.frame, &f)) return false;
    *out = AnimFrameRect(f, IsAnimMirrored(m.direction), ax, ay);
    *width = f.width;
    return true;
}

// The rectangle of a standing mobile (world pixels); stores its anchor row, cell offset and
// frame count. withShadow leaves room for the shadow, which slants right.
ScreenRect mobileRect(CMobile& m, bool withShadow) {
    int ax = 0, ay = 0;
    MobileAnchor(m, &ax, &ay);
    // This row leaves out the step offsets that MobileAnchor puts into ay, so the vertical part of
    // a step does not shift the height at which the band entries start.
    m.anchorRow = 22 * row(m.location) - 4 * m.drawZ + 20;
    m.bigBodyCellOffset = 0;
    if (IsSittingOnChair(m)) {
        m.UpdateSittingRect();
        return m.rect;
    }
    // An empty rectangle at the feet is the answer for graphics from 1000 up and for a body whose
    // frame cannot be fetched.
    ScreenRect r{ax, ay, ax, ay};
    if (m.graphic >= 1000) return r;
    const int body = DrawnBody(m);
    const AnimChoice choice = CurrentMobileFrame(m, body);
    AnimFrame f;
    int count = 0;
    const bool found = GetAnimFrame(choice.animation, choice.frame, &f, &count);
    // Stored before the check of found, so a failed lookup does not leave the count of an earlier
    // animation behind.
    m.animFrameCount = count;
    if (!found) return r;
    r = AnimFrameRect(f, IsAnimMirrored(m.direction), ax, ay);
    const int height = f.height + std::max(f.centerY, 0);
    // Taken from the body's frame alone, before the shadow and the worn items widen r; otherwise
    // clothing or a shadow could move the mobile to another draw cell.
    m.bigBodyCellOffset = cellOffset(r.right, ax);
    const bool playerHidden = m.IsPlayer() && ((m.status & CDynamicObj::StatusHidden) || m.IsGhost());
    // The shadow adds half the body's height on the right: a frame 60 high with centerY 10 gives
    // 70, so 35 pixels. A hidden or ghost player gets no such room.
    if (withShadow && HasShadow(body) && !playerHidden) r.right += height / 2;
    if (body < 400) return r;
    const WornItems worn(m);
    for (int layer = 1; layer <= 25; ++layer) {
        if (layer == 21) continue;
        if (m.IsPlayer() && IsLayerCovered(layer, m.layers)) continue;
        const CDynamicObj* item = worn.At(layer);
        if (!item) continue;
        const int animation = ItemAnimationBody(item->EffectiveGraphic());
        // The mount is a creature's body; worn items are drawn from the human bodies.
        if (layer == 25 ? animation >= 1000 : !isAnimationBody(animation)) continue;
        ScreenRect part;
        int width = 0;
        if (!wornFrameRect(m, animation, layer == 2, ax, ay, &part, &width)) continue;
        // The mount's part is widened to one and a half times its frame, so a width of 60 reserves
        // 90 pixels from its left edge. This happens even when withShadow is false.
        if (layer == 25) part.right = part.left + width + width / 2;
        unite(r, part);
    }
    return r;
}

// The cell a mobile is listed in: during a step the cell of the larger x and y of its source and
// target (a mobile's location is already its target, the player's still its source).
void listingCell(const CMobile& m, int* x, int* y) {
    *x = m.location.x;
    *y = m.location.y;
    // Directions run clockwise from 0, which lowers y; 2 raises x, 4 raises y and 6 lowers x. A
    // player stepping in direction 1 from (10,10) to (11,9) is listed at (11,10), a cell that is
    // neither source nor target but takes the larger value of each.
    const int d = m.direction & 7;
    if (m.IsPlayer()) {
        if (!g_walk.framesIntoStep) return;
        if (d == 1 || d == 2 || d == 3) ++*x;
        if (d == 3 || d == 4 || d == 5) ++*y;
        return;
    }
    // Here location is the target, so the source had the larger y in directions 0, 1 and 7 and the
    // larger x in 5, 6 and 7: arriving at (9,9) in direction 7 lists the mobile at its source
    // (10,10).
    if (!m.framesLeft) return;
    if (d == 0 || d == 1 || d == 7) ++*y;
    if (d == 5 || d == 6 || d == 7) ++*x;
}

// Nine groups of tree parts: the parts of one tree hide together.
const std::pair<int, int>* treeRange(int graphic) {
    static constexpr std::pair<int, int> kTrees[] = {{3397, 3404}, {3405, 3411}, {3420, 3426},
                                                      {3427, 3433}, {3443, 3449}, {3450, 3455},
                                                      {3463, 3467}, {3468, 3472}, {4798, 4807}};
    for (const auto& t : kTrees)
        if (graphic >= t.first && graphic <= t.second) return &t;
    return nullptr;
}

bool inFrontOfPlayer(const CObj& o, const CPlayerMobile& p) {
    // A larger x + y lies lower on screen and so nearer the viewer; foliage on the player's own
    // row does not count as in front.
    return overlaps(o.rect, p.rect) && row(o.location) > row(p.location);
}

bool foliageHidesNow(const CObj& o) {
    const CPlayerMobile* p = pPlayerObject;
    if (!p || !p->listed) return false;
    const int graphic = o.EffectiveGraphic();
    const auto* tree = treeRange(graphic);
    // Foliage outside the tree groups is judged by its own rectangle alone.
    if (!tree) return inFrontOfPlayer(o, *p);
    for (const CObj* f = g_objects.foliage.head; f; f = g_objects.foliage.Next(f)) {
        if (!f->listed) continue;
        const int g = f->EffectiveGraphic();
        if (g < tree->first || g > tree->second) continue;
        // Parts belong to one tree when their graphic numbers differ by exactly their map distance
        // and they share a row: 3399 and 3401 must lie 2 apart. This keeps a neighbouring tree of
        // the same group from hiding along.
        if (std::abs(g - graphic) != MapDistance(f->location, o.location)) continue;
        if (inFrontOfPlayer(*f, *p) && row(f->location) == row(o.location)) return true;
    }
    return false;
}

// Land in the same cell, behind the entry, that reaches the land cut-off. Behind an entry that is
// not land lies the land of no higher key, in the land runs from the cell's head.
bool landBehindAtOrAbove(const CDrawItem& e, int z, bool orEqual) {
    // The walk jumps from run to run and ends at the first key above the entry's own, so it relies
    // on the cell being sorted by key. Within a land run it follows next until the following run
    // begins.
    for (const CDrawItem* run = e.CellHead(); run && run->sortKey <= e.sortKey; run = run->NextRun()) {
        ++g_cellWalkSteps;
        if (!run->IsLand()) continue;
        for (const CDrawItem* b = run; b && b != run->NextRun(); b = b->next)
            if (orEqual ? b->location.z >= z : b->location.z > z) return true;
    }
    return false;
}

// An entry that covers a mobile standing under it: a roof or surface at least 20 above.
bool coversMobile(const CDrawItem& e, int z) {
    // For a mobile at z 0, a surface at 20 covers and one at 19 does not. Surfaces that are hidden
    // themselves do not count, so opening a roof also reveals who stands beneath it.
    return e.location.z >= z + 20 && !e.IsMobile() && !e.IsLand() && !e.IsBigMobComponent() && !e.IsHidden() &&
           (e.GetTileFlags() & (TileFlags::Roof | TileFlags::Surface));
}

// The roof joined to the start cell within 6 z units, cell by cell in the order west, east,
// north, south; its lowest z. An explicit stack keeps the depth bounded, and the fill stays
// inside the table's window rather than wrapping round it.
int floodRoof(int x, int y, int z, int lowest) {
    // The static table is shared between calls and must be cleared before each fill; it also means
    // the function cannot be entered twice at once.
    static bool visited[64][64];
    for (auto& r : visited) std::fill(std::begin(r), std::end(r), false);
    const int wx = DrawManager::lastWindowX, wy = DrawManager::lastWindowY;
    const auto roofAt = [&](int cx, int cy, int reference) -> const CDrawItem* {
        if (cx < wx || cx >= wx + 64 || cy < wy || cy >= wy + 64 || visited[cy & 63][cx & 63]) return nullptr;
        // The cell is marked before its entries are examined, so each is tried once, against the
        // height of whichever neighbour reached it first. That bounds the stack to the 4096 cells
        // of the window.
        visited[cy & 63][cx & 63] = true;
        for (const CDrawItem* e = DrawMapThingie::table[cy & 63][cx & 63]; e; e = e->next)
            if (e->IsItem() && !e->IsMobile() && (e->GetTileFlags() & TileFlags::Roof) &&
                std::abs(reference - e->location.z) < 7)
                return e;
        return nullptr;
    };
    struct Frame {
        int x, y, z, next;
    };
    const CDrawItem* start = roofAt(x, y, z);
    if (!start) return lowest;
    lowest = std::min(lowest, static_cast<int>(start->location.z));
    std::vector<Frame> stack{{x, y, start->location.z, 0}};
    static constexpr int kStep[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next == 4) {
            stack.pop_back();
            continue;
        }
        const int nx = f.x + kStep[f.next][0], ny = f.y + kStep[f.next][1];
        // The direction has to advance before the push below: push_back may reallocate the vector
        // and leave f dangling, so f is not touched afterwards.
        ++f.next;
        // The reference is the neighbour's height, not the start's, so a sloping roof at 20, 26
        // and 32 is followed all the way although its ends differ by 12.
        if (const CDrawItem* e = roofAt(nx, ny, f.z)) {
            lowest = std::min(lowest, static_cast<int>(e->location.z));
            stack.push_back({nx, ny, e->location.z, 0});
        }
    }
    return lowest;
}

} // namespace

// ---------------------------------------------------------------- shared helpers

int DisplayedArt(const CObj& o) { return cfg::CensorFlesh && o.IsCensorFlesh() ? kCensoredFleshArt : o.GetArt(); }

bool IsHairItem(const CObj* o) {
    if (!o) return false;
    const int layer = TileData::Item(o->EffectiveGraphic()).quality;
    return layer == 11 || layer == 16;
}

int GetNotorietyHue(const CMobile* m) {
    const std::array<int, 7> hues = {0,
                                     cfg::HighlightColorInnocent,
                                     cfg::HighlightColorFriend,
                                     cfg::HighlightColorCanAttack,
                                     cfg::HighlightColorCriminal,
                                     cfg::HighlightColorEnemy,
                                     cfg::HighlightColorMurderer};
    const int n = m ? m->GetNotoriety() : 0;
    // The range check guards the array index; a null mobile arrives here as class 0 and gets no
    // hue.
    return n >= 0 && n < 7 ? hues[static_cast<std::size_t>(n)] : 0;
}

int DrawnBody(const CMobile& m) { return m.graphic == 402 || m.graphic == 403 ? m.graphic - 2 : m.graphic; }

AnimChoice CurrentMobileFrame(const CMobile& m, int body, bool forLayer2Item) {
    // Body and worn items pass the same counter, action and direction and differ just in body and
    // the layer 2 flag, which keeps clothing in step with its wearer.
    return GetMobileAnimId(body, m.direction, m.frameCounter, m.GetActionFrame(), m.action + m.actionRepeatsLeft,
                           m.running != 0, m, forLayer2Item);
}

void MobileAnchor(const CMobile& m, int* x, int* y) {
    *x = 22 * column(m.location) + 1;
    *y = 22 * row(m.location) - 4 * m.drawZ + 20;
    // The signs differ because the player's location is the source of a step, from which the
    // offset leads forward, while another mobile's is the target, from which it leads back.
    if (m.IsPlayer()) {
        *x += g_walk.stepX;
        *y += g_walk.stepY;
    } else {
        *x -= m.stepOffsetX;
        *y -= m.stepOffsetY;
    }
}

WornItems::WornItems(const CMobile& m) : mobile_(m) {
    // A corpse is looked up just for serials with the top bit set; other mobiles show their own
    // layers alone.
    if (!(m.serial & 0x80000000u)) return;
    const CDynamicObj* corpse = CObjectManager::FindDeathLinkedObject(m.serial);
    if (corpse && corpse->IsCorpse()) corpse_ = static_cast<const CCorpse*>(corpse);
}

const CDynamicObj* WornItems::At(int layer) const {
    if (layer < 0 || layer >= kLayerCount) return nullptr;
    // The mobile's own item wins, and the corpse is asked only for an empty layer.
    if (mobile_.layers[layer] || !corpse_) return mobile_.layers[layer];
    return corpse_->WornItem(layer);
}

bool HasShadow(int body) {
    return body != 21 && body != 52 && body != 95 && body != 150 && body != 151 && body != 221;
}

// ---------------------------------------------------------------- items

void CObj::UpdateRect() {
    const int c = column(location), r = row(location);
    const int art = DisplayedArt(*this);
    const SpriteSize size = art >= 0 ? GetRleSpriteSize(GetArtItem(art)) : SpriteSize{};
    // Art -1 and sprites without a size get a 44 by 44 square, so the object still has an area to
    // redraw and to pick.
    if (size.width <= 0 || size.height <= 0) {
        rect = {22 * c, 22 * r - 4 * location.z, 22 * c + 44, 22 * r - 4 * location.z + 44};
        return;
    }
    // A double pile shows the sprite twice, 5 pixels apart both ways: a sprite of 40 by 30 needs a
    // rectangle of 45 by 35.
    const bool doublePile = IsDoublePile();
    const int width = size.width + (doublePile ? 5 : 0);
    rect.bottom = 22 * r - 4 * location.z + 43;
    rect.top = rect.bottom - size.height - (doublePile ? 5 : 0);
    rect.left = 22 * c - width / 2;
    rect.right = rect.left + width;
}

void CObj::AddToDrawList() {
    if (!active) return;
    // At z 10 a flat background item gets key 9, a plain flat one 10 and one with height 11, so
    // floors are drawn before what stands on them at the same z.
    int key = location.z;
    if (GetTileFlags() & TileFlags::Background) --key;
    if (GetHeight() > 0) ++key;
    InsertWithKey(key);
}

bool CObj::IsHidden() const {
    if (!listed || !pPlayerObject) return true;
    if (DrawManager::landZCutoffMode &&
        (location.z >= DrawManager::landCutoffZ || landBehindAtOrAbove(*this, DrawManager::landCutoffZ, true)))
        return true;
    const std::uint32_t flags = GetTileFlags();
    // Once a roof was found above the player, roof tiles are hidden whatever their height; other
    // objects must reach the cut-off.
    if ((flags & TileFlags::Roof) && g_roofCutoffZ != kNoRoofCutoff) return true;
    if (location.z >= g_roofCutoffZ) return true;
    if (flags & TileFlags::NoDraw) return true;
    if (!(flags & TileFlags::Foliage)) return false;
    // Outside the roof update the cached answer is used, so foliage changes visibility when
    // UpdateRoofCutoff runs and not in the middle of drawing.
    if (g_foliageRecompute) foliageHidden = foliageHidesNow(*this) ? 1 : 0;
    return foliageHidden != 0;
}

bool CObj::IsFurniture() const {
    if (IsMobile()) return false;
    const ChairEntry* chair = FindChair(EffectiveGraphic());
    return (chair && chair->facings != 0) || (GetTileFlags() & (TileFlags::Roof | TileFlags::Surface));
}

void CDynamicObj::GetScreenPos(int* x, int* y) const {
    *x = rect.left + (rect.right - rect.left) / 2;
    *y = rect.top + (rect.bottom - rect.top) / 2;
}

// ---------------------------------------------------------------- tall bodies

void CContainerObj::InsertInDrawCell(int cellX, int cellY) {
    // Must be set before IsHidden is asked below, since an unlisted object counts as hidden and
    // its rectangle would not be marked dirty.
    listed = 1;
    UpdateRect();
    // Read after UpdateRect, which computes it. Adding n to x and taking it from y moves the entry
    // 44 * n pixels right on the same row.
    const int n = bigBodyCellOffset;
    LinkIntoCell(cellX + n, cellY - n, false);
    if (!IsHidden()) DirtyOwnRect();
}

void CContainerObj::AddBandEntries(int cellX, int cellY) {
    const int n = bigBodyCellOffset;
    // Each band is 44 pixels high and sits one cell further down the screen. With anchorRow 1000
    // and bottom 1100 there are three: 1000 to 1044, 1044 to 1088 and 1088 to 1100. A rectangle
    // ending at or above the anchor row gets none.
    for (int g = 1; g <= kMaxBandEntries && anchorRow + 44 * (g - 1) < rect.bottom; ++g) {
        const int top = anchorRow + 44 * (g - 1), bottom = std::min(rect.bottom, anchorRow + 44 * g);
        (new CBigMobComponent(cellX + n + g, cellY - n + g, top, bottom, this))->List();
    }
}

void CContainerObj::ReleaseBandEntries(const char* who) {
    while (CBigMobComponent* c = bigMobComponents) {
        // The head is checked before it is used; from a dead one no further entry can be reached,
        // so the whole list is dropped.
        if (!MemoryManager::isLive(c)) {
            QXReport::warning("%s: bigMobComponents == reinterpret_cast<CBigMobComponent*>(0xdddddddd). code would "
                              "have crashed. continuing...\n",
                              who);
            bigMobComponents = nullptr;
            return;
        }
        c->Release();
        if (bigMobComponents == c) bigMobComponents = c->nextComponent;
    }
}

// ---------------------------------------------------------------- corpses

void CCorpse::UpdateRect() {
    const int ax = 22 * column(location) + 1, ay = 22 * row(location) - 4 * location.z + 20;
    anchorRow = ay;
    bigBodyCellOffset = 0;
    rect = {ax, ay, ax, ay};
    // For a corpse the amount field holds the body it is drawn with.
    const int body = amount;
    const AnimChoice choice = GetCorpseAnimId(body, direction);
    AnimFrame f;
    if (!GetAnimFrame(choice.animation, choice.frame, &f)) return;
    const bool mirrored = IsAnimMirrored(direction);
    rect = AnimFrameRect(f, mirrored, ax, ay);
    bigBodyCellOffset = cellOffset(rect.right, ax);
    if (body < 400) return;
    // Unlike for a mobile the loop ends at 24, leaving out the mount's layer. Worn frames use the
    // corpse animation of the item, with the same direction and anchor as the body.
    for (int layer = 1; layer <= 24; ++layer) {
        if (layer == 21) continue;
        const CDynamicObj* item = WornItem(layer);
        if (!item) continue;
        const int animation = ItemAnimationBody(item->EffectiveGraphic());
        if (!isAnimationBody(animation)) continue;
        const AnimChoice worn = GetCorpseAnimId(animation, direction);
        if (GetAnimFrame(worn.animation, worn.frame, &f)) unite(rect, AnimFrameRect(f, mirrored, ax, ay));
    }
}

void CCorpse::AddToDrawList() {
    if (!active) return;
    RemoveFromDrawList(); // also the band entries of a body the cull unlisted
    ComputeScreenCell();
    sortKey = location.z + 1;
    InsertInDrawCell(location.x, location.y);
    AddBandEntries(location.x, location.y);
}

void CCorpse::RemoveFromDrawList() {
    // Comes before the listed check, because a body that has already been unlisted can still own
    // band entries.
    ReleaseBandEntries("CCorpse::RemoveFromDrawList");
    if (!listed) return;
    // The redraw is requested while the corpse is still linked, as IsHidden reports an unlisted
    // object as hidden.
    if (!IsHidden()) DirtyOwnRect();
    UnlinkFromCell("CCorpse::RemoveFromDrawList");
}

// ---------------------------------------------------------------- mobiles

void CMobile::UpdateRect() { rect = mobileRect(*this, true); }

void CMobile::UpdateBodyTop(ScreenRect* out) {
    // The shadow is left out here, but anchorRow, the cell offset and the frame count are still
    // stored in the mobile; with a null out nothing is computed.
    if (out) *out = mobileRect(*this, false);
}

void CMobile::AddToDrawList() {
    if (!active) return;
    RemoveFromDrawList(); // also the band entries of a body the cull unlisted
    ComputeScreenCell();
    sortKey = location.z + 1;
    int x = 0, y = 0;
    listingCell(*this, &x, &y);
    InsertInDrawCell(x, y);
    // Band entries are for creature bodies below 400; human bodies make do with their single
    // entry, while corpses get bands for any body.
    if (graphic < 400) AddBandEntries(x, y);
    PlayFootsteps();
}

void CMobile::RemoveFromDrawList() {
    ReleaseBandEntries("CMobile::RemoveFromDrawList()");
    if (!listed) return;
    if (!IsHidden()) DirtyOwnRect();
    UnlinkFromCell("CMobile::RemoveFromDrawList()");
}

bool CMobile::IsHidden() const {
    if (!listed) return true;
    // A listed player stays visible under any roof or land.
    if (IsPlayer()) return false;
    if (location.z >= g_roofCutoffZ) return true;
    // Strictly above, unlike for items: land exactly at the cut-off hides an item in its cell but
    // not a mobile.
    if (DrawManager::landZCutoffMode && landBehindAtOrAbove(*this, DrawManager::landCutoffZ, false)) return true;
    static constexpr int kCovering[5][2] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}, {2, 2}};
    // Only furniture covers, and furniture stands at most one above its key: the walk goes from
    // the cell's front down to the keys that can still be 20 above.
    for (const auto& d : kCovering) {
        bool covered = false;
        for (const CDrawItem* e = CDrawItem::LastFurniture(location.x + d[0], location.y + d[1]);
             e && !covered && e->sortKey >= location.z + 19; e = e->PrevFurniture()) {
            ++g_cellWalkSteps;
            covered = coversMobile(*e, location.z);
        }
        // A single open cell among the five is enough to keep the mobile visible.
        if (!covered) return false;
    }
    return true;
}

void CMobile::GetScreenPos(int* x, int* y) const { MobileAnchor(*this, x, y); }

// ---------------------------------------------------------------- the roof above the player

void DrawManager::UpdateRoofCutoff() {
    const int oldCutoff = g_roofCutoffZ, oldFound = g_roofFound;
    // Both start at the no-roof value so that the searches below can lower them to the lowest
    // match.
    g_roofCutoffZ = g_roofFound = kNoRoofCutoff;
    const CPlayerMobile* p = pPlayerObject;
    if (!p || !p->listed) return;
    const int px = p->location.x, py = p->location.y, pz = p->location.z;

    for (const CDrawItem* e = DrawMapThingie::table[py & 63][px & 63]; e; e = e->next) {
        // Entries up to 14 above the player are ignored. For a player at z 0 with floors at 20 and
        // 40, the cut-off becomes 20 in whichever order they come.
        if (e->IsLand() || e->IsMobile() || e->location.z <= pz + 14 || e->location.z >= g_roofCutoffZ) continue;
        const std::uint32_t flags = e->GetTileFlags();
        if (flags & (TileFlags::Foliage | TileFlags::NoRoofCutoff)) continue;
        // Pure roof tiles are left to the second search, which looks one cell diagonally in front
        // of the player, where a roof drawn over the player's body stands.
        if ((flags & TileFlags::Roof) && !(flags & TileFlags::Surface)) continue;
        g_roofCutoffZ = e->location.z;
    }
    g_roofFound = g_roofCutoffZ;

    for (const CDrawItem* e = DrawMapThingie::table[(py + 1) & 63][(px + 1) & 63]; e; e = e->next) {
        if (e->IsLand() || e->IsMobile() || e->location.z <= pz + 14 || e->location.z >= g_roofCutoffZ) continue;
        const std::uint32_t flags = e->GetTileFlags();
        if (!(flags & TileFlags::Roof) || (flags & (TileFlags::Surface | TileFlags::NoRoofCutoff))) continue;
        g_roofCutoffZ = e->location.z;
        // The fill can reach lower eaves than the tile it started from, so the height found may be
        // below the cut-off just set.
        g_roofFound = floodRoof(px + 1, py + 1, e->location.z, g_roofCutoffZ);
    }

    // While raised, IsHidden recalculates and stores the foliage answer; the old one is read
    // first, so only foliage that changed is redrawn.
    g_foliageRecompute = true;
    for (CObj* f = g_objects.foliage.head; f; f = g_objects.foliage.Next(f)) {
        if (!f->listed) continue;
        const bool before = f->foliageHidden != 0;
        if (f->IsHidden() != before) f->DirtyOwnRect();
    }
    g_foliageRecompute = false;

    // Keeps the cut-off at least 16 above the player: with the player at 0, eaves found at 8 cut
    // at 16, and a roof found at 20 cuts at 20.
    g_roofCutoffZ = std::max(g_roofFound, pz + 16);
    // A new height can change the visibility of objects anywhere in view, so the whole view is
    // redrawn.
    if (g_roofCutoffZ != oldCutoff || g_roofFound != oldFound) DirtyRect_All();
}
