/*
 * Shows mobiles as sitting when they rest on a listed piece of furniture, by bending their
 * ordinary animation frames. IsSittingOnChair finds the chair, SeatedFacing picks a direction it
 * allows, and compose layers the body and worn items into one canvas. Precomputed tables then say
 * which canvas pixel to show at each drawn position, which yields the sunken body and folded legs.
 * Drawing and hit-testing share the single g_seated state, so compose must succeed for a mobile
 * before its pixels, position or chair are read, and the next compose overwrites them.
 */
#include "world/SeatedMobiles.h"

#include "core/CApp.h"
#include "render/AnimFrames.h"
#include "render/Blitters.h"
#include "render/MissileGump.h"
#include "render/DrawManager.h"
#include "render/ObjectPlacement.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/TileData.h"
#include "world/Walking.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>

namespace {

constexpr std::uint8_t N = ChairEntry::North, E = ChairEntry::East, S = ChairEntry::South, W = ChairEntry::West,
                       I = ChairEntry::IdleOnly;

// Ended by graphic 0.
constexpr ChairEntry kChairs[] = {
    {2862, S, 6, 6, 0},           {2863, E, 6, 6, 0},           {2894, E, 0, 0, 0},
    {2895, S, 0, 0, 0},           {2898, E, 0, 0, 0},           {2899, S, 0, 0, 0},
    {2902, E, 4, 4, 0},           {2903, S, 4, 4, 0},           {2906, E, 8, 8, 0},
    {2907, S, 8, 8, 0},           {4632, S, 4, 4, 0},           {4633, E, 4, 4, 0},
    {2896, N, 0, 0, 1},           {2897, W, 0, 0, 1},           {2900, N, 0, 0, 1},
    {2901, W, 0, 0, 1},           {2904, W, 0, 8, 1},           {2905, N, 0, 8, 1},
    {2908, N, 0, 8, 1},           {2909, W, 0, 8, 1},           {4634, N, 0, 8, 3},
    {4635, W, 0, 8, 3},           {2866, S, 0, 0, 0},           {2867, E, 0, 0, 0},
    {5415, E, 0, 0, 0},           {1113, N | S, 2, 2, 0},       {1114, E | W, 2, 2, 0},
    {1115, N | S, 2, 2, 0},       {1116, E | W, 2, 2, 0},       {2860, E | W, 2, 2, 0},
    {2861, N | S, 2, 2, 0},       {15871, N | S, 2, 2, 0},      {15872, E | W, 2, 2, 0},
    {2911, E | W, 3, 14, 0},      {2912, E | W, 3, 14, 0},      {2913, E | W, 3, 14, 0},
    {2914, E | W, 3, 10, 0},      {2915, E | W, 3, 10, 0},      {2916, E | W, 3, 10, 0},
    {2917, N | S, 3, 10, 0},      {2918, N | S, 3, 10, 0},      {2919, N | S, 3, 10, 0},
    {2920, N | S, 3, 10, 0},      {2921, N | S, 3, 10, 0},      {2922, N | S, 3, 10, 0},
    {2961, S, 6, 6, 0},           {2962, S, 6, 6, 0},           {2963, E, 6, 6, 0},
    {2964, E, 6, 6, 0},           {7623, E | W, 3, 10, 0},      {7624, E | W, 3, 10, 0},
    {7625, E | W, 3, 10, 0},      {7626, N | S, 3, 10, 0},      {7627, N | S, 3, 10, 0},
    {7628, N | S, 3, 10, 0},      {7629, E | W, 3, 10, 0},      {7630, E | W, 3, 10, 0},
    {7631, E | W, 3, 10, 0},      {7632, N | S, 3, 10, 0},      {7633, N | S, 3, 10, 0},
    {7634, E | W, 3, 10, 0},      {4604, N | E | S | W, 2, 7, 0}, {2602, N | E | S | W, -4, -4, 0},
    {2603, N | E | S | W, -8, -8, 0}, {3315, E | W | I, 2, 8, 0}, {3316, E | W | I, 2, 8, 0},
    {3318, N | S | I, 2, 8, 0},   {3319, N | S | I, 2, 8, 0},   {6001, N | E | S | W | I, 0, 0, 0},
    {6006, N | E | S | W | I, 0, 0, 0}, {6009, N | E | S | W | I, 0, 0, 0}, {0, 0, 0, 0, 0},
};

constexpr int kCanvasPixels = kSeatCanvasWidth * kSeatCanvasHeight;
// Where the frames' anchor lies in the canvas.
constexpr int kAnchorColumn = 32, kAnchorRow = 80;
constexpr std::uint16_t kGreyHue = 995;
constexpr std::uint16_t kPartialHueBit = 0x8000;

// A shifted column beyond the edge repeats the edge column. Without the clamp, k - 3 at column 0
// would read from the end of the row above.
int clampColumn(int k) { return std::clamp(k, 0, kSeatCanvasWidth - 1); }

// Seated north and west the figure sinks 26 rows and leans 3 columns; east and south it sinks 12
// rows, its thighs fold forward over a band of 16 rows and its lower legs move 8 columns.
int remapIndex(int table, int r, int k) {
    // The result is the canvas index to read for the drawn position (r, k), so the shifts work in
    // reverse: reading 26 rows higher moves the figure down, and reading at k - 3 moves it right.
    const auto at = [](int row, int column) { return row * kSeatCanvasWidth + column; };
    if (table == 0 || table == 3) {
        // The rows above the sunken figure read index 0, the canvas's top-left pixel, and so show
        // nothing as long as no layer covers that corner.
        if (r < 26) return 0;
        return at(r - 26, clampColumn(table == 0 ? k - 3 : k + 3));
    }
    const int lean = table == 1 ? -1 : 1;
    if (r < 56) return r < 12 ? 0 : at(r - 12, k);
    if (r < 72) {
        // The 16 drawn rows of the band span 20 canvas rows, one being skipped after every fourth:
        // b = 3 reads row 47, b = 4 reads row 49 and b = 15 reads row 62, shifted 7 columns. The
        // legs then carry on from r = 72 at row 64 with the full shift of 8.
        const int b = r - 56;
        return at(44 + b + b / 4, clampColumn(k + lean * (b / 2)));
    }
    return at(r - 8, clampColumn(k + lean * 8));
}

// Built once at start-up: north, east, south, west.
struct RemapTables {
    // Indices are stored in 16 bits, so the canvas must not grow beyond 65536 pixels.
    std::array<std::array<std::uint16_t, kCanvasPixels>, 4> at{};
    RemapTables() {
        for (int t = 0; t < 4; ++t)
            for (int r = 0; r < kSeatCanvasHeight; ++r)
                for (int k = 0; k < kSeatCanvasWidth; ++k)
                    at[t][r * kSeatCanvasWidth + k] = static_cast<std::uint16_t>(remapIndex(t, r, k));
    }
};
const RemapTables g_remap;

// The one seated figure being drawn or hit-tested.
struct SeatedState {
    Seat seat;
    int facing = 0;
    std::array<Color16, kCanvasPixels> canvas{};
    // The canvas's top-left in world pixels, lowered by the chair's offset.
    int x = 0, y = 0;
};
SeatedState g_seated;

bool allows(const ChairEntry& chair, int facing) {
    // Diagonal facings are never allowed; the four even ones map to bits 0 to 3, so facing 6 tests
    // bit 3.
    return !(facing & 1) && (chair.facings & (1 << (facing / 2)));
}

bool northOrWest(int facing) { return facing == 0 || facing == 6; }

// The seated frame of an animation body: the standing pose facing east and south, the pose of
// animation 25 facing north and west.
bool seatedFrame(int body, int facing, AnimFrame* frame) {
    // For body 400 the number starts from 35125 facing north or west and from 35020 otherwise,
    // before the direction index is added. The frame is always 0, so the pose stays still.
    const int animation = body * 175 - (northOrWest(facing) ? 34875 : 34980) + AnimDirectionIndex(facing);
    return GetAnimFrame(animation, 0, frame);
}

bool isHumanAnimation(int body) { return body >= 400 && body <= 999; }

void composeLayer(int body, std::uint16_t hue) {
    AnimFrame f;
    if (!seatedFrame(body, g_seated.facing, &f)) return;
    DecodeAnimFrame(IsAnimMirrored(g_seated.facing), hue, g_seated.canvas, kSeatCanvasWidth, kSeatCanvasHeight,
                    kAnchorColumn, kAnchorRow, f);
}

// Calls visit(animation body, item) for the worn items of layers 1 to 24 in the facing's order.
template <typename Visit> void forEachSeatedLayer(const CMobile& m, int facing, Visit visit) {
    // Composing and measuring both go through this walk, so the rectangle takes in the same layers
    // that are drawn.
    const WornItems worn(m);
    for (const int layer : WornLayerOrder(facing)) {
        if (layer < 1 || layer > 24 || IsLayerCovered(layer, m.layers)) continue;
        const CDynamicObj* item = worn.At(layer);
        if (!item) continue;
        const int body = ItemAnimationBody(item->EffectiveGraphic());
        if (isHumanAnimation(body)) visit(body, *item);
    }
}

// Composes the seated figure of a sitting mobile into the canvas; false when it does not sit.
bool compose(const CMobile& m) {
    Seat seat;
    if (!IsSittingOnChair(m, &seat)) return false;
    g_seated.seat = seat;
    g_seated.facing = SeatedFacing(*seat.chair, m.direction & 7);
    g_seated.canvas.fill(0);
    const int mark = GameViewMarkHue(m);
    // Ghosts do not sit, so at this point grey can only mean that the player is a ghost.
    const bool grey = pPlayerObject && pPlayerObject->IsGhost() != m.IsGhost();
    // A mark hue wins over grey, and grey over the own hue. Either one replaces the whole value,
    // including the partial hue bit.
    const auto hueOf = [&](std::uint16_t own) { return static_cast<std::uint16_t>(mark ? mark : grey ? kGreyHue : own); };
    composeLayer(DrawnBody(m), hueOf(m.hue));
    forEachSeatedLayer(m, g_seated.facing, [&](int body, const CDynamicObj& item) {
        const bool partial = item.GetTileFlags() & TileFlags::PartialHue;
        composeLayer(body, hueOf(static_cast<std::uint16_t>(item.hue | (partial ? kPartialHueBit : 0))));
    });
    int ax = 0, ay = 0;
    MobileAnchor(m, &ax, &ay);
    const ChairEntry& c = *seat.chair;
    g_seated.x = ax - kAnchorColumn;
    // A negative offset raises the figure instead, since rows count downward.
    g_seated.y = ay - kAnchorRow + (northOrWest(g_seated.facing) ? c.offsetNorthWest : c.offsetEastSouth);
    return true;
}

Color16 seatedPixel(int r, int k) {
    return g_seated.canvas[g_remap.at[static_cast<std::size_t>(g_seated.facing / 2)][r * kSeatCanvasWidth + k]];
}

// Facing north or west the half of the chair nearest the viewer is drawn over the figure.
void drawChairPart(const ScreenRect& clip) {
    const ChairEntry& c = *g_seated.seat.chair;
    CObj* chair = g_seated.seat.chairObject;
    if (!northOrWest(g_seated.facing) || c.chairPart == 0 || !chair) return;
    const ScreenRect r = chair->PlayRect();
    // With a chair spanning 100 to 144 the middle is 122, so a part of 3 redraws the chair from
    // column 119 rightward when facing north, and up to column 125 when facing west.
    const int middle = (r.left + r.right) / 2;
    ScreenRect part = clip;
    if (g_seated.facing == 0)
        part.left = std::max(part.left, middle - c.chairPart);
    else
        part.right = std::min(part.right, middle + c.chairPart);
    if (part.left < part.right && part.top < part.bottom) chair->DrawClip(part);
}

} // namespace

const ChairEntry* FindChair(int graphic) {
    // Every item listed asks whether it is a chair: the entries in graphic order, searched.
    static constexpr std::size_t kCount = std::size(kChairs) - 1;
    // The order is worked out at compile time and leaves out the closing entry, so graphic 0 finds
    // no chair.
    static constexpr auto byGraphic = [] {
        std::array<const ChairEntry*, kCount> order{};
        for (std::size_t i = 0; i < kCount; ++i) order[i] = &kChairs[i];
        std::sort(order.begin(), order.end(),
                  [](const ChairEntry* a, const ChairEntry* b) { return a->graphic < b->graphic; });
        return order;
    }();
    const auto at = std::lower_bound(byGraphic.begin(), byGraphic.end(), graphic,
                                     [](const ChairEntry* c, int g) { return c->graphic < g; });
    // The search stops at the first graphic not below the one asked for, so an unlisted number
    // must be rejected here: 2865 lands on 2866 and gives null.
    return at != byGraphic.end() && (*at)->graphic == graphic ? *at : nullptr;
}

bool IsSittingOnChair(const CMobile& m, Seat* seat) {
    if (!m.listed || m.graphic < 400 || m.graphic > 999 || m.IsGhost() || m.layers[25]) return false;
    // A mobile in the middle of a step is not seated; the player's progress is kept in g_walk
    // rather than in the mobile.
    if (m.IsPlayer() ? g_walk.framesIntoStep != 0 : m.framesLeft != 0) return false;
    const WorldLoc& at = m.location;
    for (CDrawItem* e = CDrawItem::FirstFurniture(at.x, at.y); e; e = e->NextFurniture()) {
        ++g_cellWalkSteps;
        if (!e->IsItem() || e->IsMobile() || e->location.x != at.x || e->location.y != at.y ||
            std::abs(e->location.z - at.z) > 1)
            continue;
        // The cast relies on the tests above having ruled out mobiles and anything that is not an
        // item.
        auto* o = static_cast<CObj*>(e);
        const ChairEntry* chair = FindChair(o->EffectiveGraphic());
        if (!chair || chair->facings == 0) continue;
        if ((chair->facings & ChairEntry::IdleOnly) && !m.idle) continue;
        // The seat is written only on success; callers that need just the answer may pass null.
        if (seat) *seat = {chair, o};
        return true;
    }
    return false;
}

int SeatedFacing(const ChairEntry& chair, int facing) {
    facing &= 7;
    // The nearest allowed facing wins, and on a tie the positive turn does: facing 1 on a chair
    // that allows 0 and 2 gives 2.
    for (const int turn : {0, 1, -1, 2, -2, 3, -3}) {
        const int d = (facing + turn) & 7;
        if (allows(chair, d)) return d;
    }
    // Only the opposite direction is left untried. A mobile facing 0 on a chair that allows just 4
    // fails all seven turns and gets 4 here, so a chair with at least one compass direction always
    // gets an allowed one.
    return (facing - 4) & 7;
}

int SeatRemap(int facing, int r, int k) {
    if (r < 0 || r >= kSeatCanvasHeight || k < 0 || k >= kSeatCanvasWidth) return 0;
    return g_remap.at[static_cast<std::size_t>((facing & 7) / 2)][r * kSeatCanvasWidth + k];
}

void CMobile::UpdateSittingRect() {
    Seat seat;
    int ax = 0, ay = 0;
    MobileAnchor(*this, &ax, &ay);
    // Starting from the anchor point leaves a small rectangle around it when the mobile is not
    // sitting or no frame is found.
    ScreenRect r{ax, ay, ax, ay};
    if (IsSittingOnChair(*this, &seat)) {
        const int facing = SeatedFacing(*seat.chair, direction & 7);
        const bool mirrored = IsAnimMirrored(facing);
        const auto add = [&](int body) {
            AnimFrame f;
            if (!seatedFrame(body, facing, &f)) return;
            const ScreenRect part = AnimFrameRect(f, mirrored, ax, ay);
            r = {std::min(r.left, part.left), std::min(r.top, part.top), std::max(r.right, part.right),
                 std::max(r.bottom, part.bottom)};
        };
        add(DrawnBody(*this));
        forEachSeatedLayer(*this, facing, [&](int body, const CDynamicObj&) { add(body); });
    }
    // The frames were measured before the remap bends them; the margins exceed its largest shifts
    // of 8 columns and 26 rows.
    rect = {r.left - 16, r.top, r.right + 16, r.bottom + 32};
}

void CMobile::DrawSitting(const ScreenRect& clip) {
    if ((status & StatusHidden) || !compose(*this)) return;
    for (int r = 0; r < kSeatCanvasHeight; ++r) {
        const int y = g_seated.y + r - g_viewY;
        if (y < clip.top || y >= clip.bottom) continue;
        for (int k = 0; k < kSeatCanvasWidth; ++k) {
            const int x = g_seated.x + k - g_viewX;
            if (x < clip.left || x >= clip.right) continue;
            const Color16 p = seatedPixel(r, k);
            // Colour 0 is transparent, so whatever was drawn earlier shows through.
            if (!p) continue;
            if (Color16* out = BlitTargetPixel(x, y)) *out = p;
        }
    }
    // The chair part has to follow the figure it covers, and it uses the seat that compose stored.
    drawChairPart(clip);
    DrawAttachedEffects(*this, clip);
}

// Takes world pixels, unlike DrawSitting, which subtracts the view position to reach the screen.
// The figure is composed afresh for the test, and 0 means a miss, whether the mobile is not
// sitting, the point is off the canvas or the pixel is empty.
Color16 CMobile::HitTestSitting(int x, int y) const {
    if (!compose(*this)) return 0;
    const int k = x - g_seated.x, r = y - g_seated.y;
    if (k < 0 || k >= kSeatCanvasWidth || r < 0 || r >= kSeatCanvasHeight) return 0;
    return seatedPixel(r, k);
}
