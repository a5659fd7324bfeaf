// What world object is drawn at a play-window point: the draw table walked front to back, each
// candidate tested against the pixels it would draw.
#include "render/Picking.h"

#include "core/ByteOrder.h"
#include "core/Config.h"
#include "render/Blitters.h"
#include "render/CircleTrans.h"
#include "render/DrawManager.h"
#include "render/ObjectPlacement.h"
#include "world/Mobiles.h"
#include "world/Objects.h"
#include "world/SeatedMobiles.h"

#include <cstdlib>

namespace {

// Finds the draw-table entry under a point of the play window. The point is first shifted by the
// view origin into world pixels; then the visible cells are walked from the front, and cheap tests
// of rectangle and visibility come before the pixel test for the kind of entry: land diamond, item
// sprite, or animation runs for corpses and mobiles. The tests rely on rectangles and anchors that
// match the drawn ones. A separate search returns the land whose centre is nearest to the point,
// without a pixel test.
constexpr std::uint32_t kRunsEnd = 0x7FFF7FFF;

// A 10-bit signed field of a run header.
int signed10(std::uint32_t bits) { return static_cast<int>(bits & 0x3FF) - ((bits & 0x200) ? 0x400 : 0); }

bool hitsLandDiamond(const CDrawItem* e, int X, int Y) {
    // The four limits cut the diamond out of the 44 by 44 box: the centre (22,22) gives sum 44 and
    // difference 0 and hits, while the corner (0,0) gives sum 0 and misses.
    const int dx = X - e->rect.left, dy = Y - e->rect.top;
    return dx + dy > 20 && dx + dy < 66 && dy - dx >= -22 && dy - dx < 23;
}

bool holds(const ScreenRect& r, int X, int Y) { return X >= r.left && X < r.right && Y >= r.top && Y < r.bottom; }

bool hitsItemArt(const CObj* o, int X, int Y) {
    const int g = o->graphic;
    // These graphics cannot be picked, whatever their art.
    if (g == 1 || (g >= 8600 && g <= 8610)) return false;
    const int art = DisplayedArt(*o);
    const ArtItem sprite = art >= 0 ? GetArtItem(art) : ArtItem{};
    // Matches the square that CObj::UpdateRect gives an item without a sprite.
    if (sprite.empty()) return hitsLandDiamond(o, X, Y);
    const int dx = X - o->rect.left, dy = Y - o->rect.top;
    if (GetRleSpritePixel(sprite, dx, dy) != 0) return true;
    // The second copy of a double pile lies 5 pixels right and down, so the point is moved back by
    // 5 to test it.
    return o->IsDoublePile() && GetRleSpritePixel(sprite, dx - 5, dy - 5) != 0;
}

// Calls visit(entry) for the entries of the visible cells, front to back, until it returns true.
template <typename Visit> CDrawItem* frontToBack(Visit visit) {
    const auto order = DrawManager::VisibleCellOrder();
    for (auto cell = order.rbegin(); cell != order.rend(); ++cell) {
        // A cell is packed as column in the low 6 bits and row above them: 130 means column 2, row
        // 2. Both are offsets from the first visible cell and wrap in the 64-cell table.
        const int cx = *cell & 63, cy = *cell >> 6;
        CDrawItem* e = DrawMapThingie::table[(DrawManager::firstRow + cy) & 63][(DrawManager::firstColumn + cx) & 63];
        while (e && e->next) e = e->next;
        // The list is sorted back to front, so the walk starts at its tail and follows prev.
        for (; e; e = e->prev)
            if (visit(e)) return e;
    }
    return nullptr;
}

bool isCandidate(const CDrawItem* e, int X, int Y, int excludeLand) {
    // Band entries are passed over because the body they belong to has an entry of its own to be
    // hit.
    if (!holds(e->rect, X, Y) || e->IsHidden() || e->IsBigMobComponent() || e->IsEffect()) return false;
    if (!e->IsLand()) return true;
    // Land exactly at the cut-off height can still be picked.
    return !excludeLand && !(DrawManager::landZCutoffMode && e->location.z > DrawManager::landCutoffZ);
}

bool hitsFrame(const AnimChoice& choice, bool mirrored, int anchorX, int anchorY, int X, int Y) {
    AnimFrame frame;
    return choice.animation >= 0 && GetAnimFrame(choice.animation, choice.frame, &frame) &&
           HitTestAnimFrame(X, Y, mirrored, anchorX, anchorY, frame.runs);
}

bool hitsCorpse(const CCorpse& corpse, int X, int Y) {
    const int body = corpse.amount;
    if (body >= 1000) return false;
    const WorldLoc& at = corpse.location;
    // The same formula as in CCorpse::UpdateRect; if one changes without the other, the pick no
    // longer lines up with the rectangle.
    const int anchorX = 22 * (at.x - at.y + kWorldTileWidth) + 1, anchorY = 22 * (at.x + at.y) - 4 * at.z + 20;
    return hitsFrame(GetCorpseAnimId(body, corpse.direction), IsAnimMirrored(corpse.direction & 7), anchorX, anchorY,
                     X, Y);
}

// The body's frame, then for human bodies the worn items (the mount first) as they are drawn; a
// hit on any of them is the wearer.
bool hitsMobile(const CMobile& m, int X, int Y) {
    const int body = DrawnBody(m);
    if (body >= 1000) return false;
    // A seated mobile is drawn differently, so the standing frames below do not apply to it.
    if (IsSittingOnChair(m)) return m.HitTestSitting(X, Y) != 0;
    int anchorX = 0, anchorY = 0;
    MobileAnchor(m, &anchorX, &anchorY);
    const int direction = m.direction & 7;
    const bool mirrored = IsAnimMirrored(direction);
    if (hitsFrame(CurrentMobileFrame(m, body), mirrored, anchorX, anchorY, X, Y)) return true;
    if (body < 400) return false;
    const WornItems items(m);
    for (const int layer : WornLayerOrder(direction)) {
        if (layer == 21 || IsLayerCovered(layer, m.layers)) continue;
        const CDynamicObj* worn = items.At(layer);
        if (!worn) continue;
        const int animation = ItemAnimationBody(worn->EffectiveGraphic());
        if (animation < 400 || animation > 999) continue;
        if (hitsFrame(CurrentMobileFrame(m, animation, layer == 2), mirrored, anchorX, anchorY, X, Y)) return true;
    }
    return false;
}

bool hits(CDrawItem* e, int X, int Y) {
    if (e->IsLand()) return hitsLandDiamond(e, X, Y);
    if (!e->IsItem()) return false;
    const auto* o = static_cast<const CObj*>(e);
    // A faded static lets the pick through to what lies behind it.
    if (cfg::UseCircleTrans && CircleTrans::IsItemInCircle(*o)) return false;
    // Corpses and mobiles are sorted out before the art test, which is meant for plain items.
    if (o->IsCorpse()) return hitsCorpse(*static_cast<const CCorpse*>(o), X, Y);
    if (o->IsMobile()) return hitsMobile(*static_cast<const CMobile*>(o), X, Y);
    return hitsItemArt(o, X, Y);
}

} // namespace

bool HitTestAnimFrame(int x, int y, int mirrored, int anchorX, int anchorY, std::span<const std::uint8_t> runs) {
    std::size_t at = 0;
    while (at + 4 <= runs.size()) {
        const std::uint32_t header = ReadLE32U(&runs[at]);
        if (header == kRunsEnd) return false;
        // A header holds the run length in the low 12 bits, then 10 bits each for the row and
        // column offset from the anchor; that many pixel bytes follow.
        const int n = static_cast<int>(header & 0xFFF);
        const int dy = signed10(header >> 12), dx = signed10(header >> 22);
        const int row = anchorY + dy;
        // Runs are ordered by row, so once one lies below the point no later run can hit.
        if (row > y) return false;
        if (row == y) {
            // Mirroring flips the run about the anchor: with anchor 100, dx 5 and n 10 it covers
            // 105 to 114, and mirrored 85 to 94.
            const int left = mirrored ? anchorX - dx - n : anchorX + dx;
            if (x >= left && x < left + n) return true;
        }
        at += 4 + static_cast<std::size_t>(n);
    }
    return false;
}

CDrawItem* DrawManager::GetDrawItemAtScreenLoc(int x, int y, int excludeLand) {
    const int X = x + g_viewX, Y = y + g_viewY;
    return frontToBack([&](CDrawItem* e) { return isCandidate(e, X, Y, excludeLand) && hits(e, X, Y); });
}

CDrawItem* DrawManager::GetLandAtScreenLoc(int x, int y) {
    const int X = x + g_viewX, Y = y + g_viewY;
    CDrawItem* best = nullptr;
    int bestDistance = 9999;
    const auto order = VisibleCellOrder();
    for (auto cell = order.rbegin(); cell != order.rend(); ++cell) {
        const int cx = *cell & 63, cy = *cell >> 6;
        for (CDrawItem* e = DrawMapThingie::table[(firstRow + cy) & 63][(firstColumn + cx) & 63]; e; e = e->next) {
            if (!e->IsLand() || !holds(e->rect, X, Y)) continue;
            const int centreX = (e->rect.left + e->rect.right) / 2, centreY = (e->rect.top + e->rect.bottom) / 2;
            const int distance = std::abs(X - centreX) + std::abs(Y - centreY);
            // Distance is horizontal plus vertical. On a tie the earlier entry stays, which
            // favours the cell nearer the front; if no land rectangle holds the point the result
            // is null.
            if (distance < bestDistance) {
                best = e;
                bestDistance = distance;
            }
        }
    }
    return best;
}
