/*
 * Keeps a 64 x 64 table of draw-item lists around the player and paints the dirty parts of the
 * play window from it. RecenterTable moves the table with the player and culls the cells that now
 * stand for another place, while DrawWorld clips the dirty rectangles and draws them through
 * DrawCellsInRect in back-to-front cell order. The table is a ring: a world cell sits at its
 * coordinates and 63, and firstColumn and firstRow give the window corner's place in it. Cell
 * reaches are measured once per pass, so entries must stay put until it ends.
 */
#include "render/DrawManager.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "core/QXReport.h"
#include "gumps/GumpManager.h"
#include "gumps/MapGump.h"
#include "gumps/MouseManager.h"
#include "render/AnimatedArt.h"
#include "render/Blitters.h"
#include "render/DirtyRect.h"
#include "render/GraphicManager.h"
#include "render/Lighting.h"
#include "render/Surfaces.h"
#include "windows/PartyList.h"
#include "world/ObjectManager.h"
#include "world/Mobiles.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>

std::int32_t g_viewX = 0, g_viewY = 0;
CDrawItem* DrawMapThingie::table[64][64] = {};
CDrawItem* DrawMapThingie::furnitureHead[64][64] = {};
CDrawItem* DrawMapThingie::furnitureTail[64][64] = {};
// The corner -128 is far enough out that the first RecenterTable takes the CullAll path: a player
// at x 10 gives x = -22, and -22 + 128 = 106 is past the 64-column limit.
std::int32_t DrawManager::lastWindowX = -128, DrawManager::lastWindowY = -128;
std::int32_t DrawManager::firstColumn = 0, DrawManager::firstRow = 0;
std::uint64_t DrawManager::cullClock = 0, DrawManager::tableCulledAt = 0;
std::uint64_t DrawManager::cellCulledAt[64][64];
std::uint64_t DrawManager::occupiedCells[64];
std::int32_t DrawManager::landZCutoffMode = 0, DrawManager::landCutoffZ = 0;

namespace {

constexpr std::uint32_t kFoliage = 0x20000;
constexpr std::uint32_t kTranslucent = 0x8;

std::uint16_t g_visibleCells[DrawManager::kVisibleCells];
int g_visibleCount = 0;

// Built during static initialisation; the order never changes.
const bool g_visibleBuilt = (DrawManager::BuildVisibleCellOrder(), true);

// While one world pass draws its pieces, the rectangle that covers every entry of each visible
// cell (in visible order; nothing moves during the pass), so that a piece skips the cells none of
// whose entries reach it. An empty cell covers nothing.
struct CellReach {
    ScreenRect rect;
    bool any;
};
CellReach g_cellReach[DrawManager::kVisibleCells];
bool g_reachKnown = false;

// The same cells filed by the bands of 64 play-window pixels their reach meets, across and down
// (beyond the first and last band, in those), so that a piece looks only at the cells of its bands.
constexpr int kBandShift = 6, kBands = 32;
// Rounded up to whole words: (1977 + 63) / 64 = 31 words, which hold 1984 bits.
constexpr int kCellWords = (DrawManager::kVisibleCells + 63) / 64;
using CellBits = std::array<std::uint64_t, kCellWords>;
CellBits g_columnBands[kBands], g_rowBands[kBands];

// A coordinate left of or above the window shifts to a negative band and clamps to 0; one from
// 2048 on clamps to 31. Clamping can add candidate cells but not lose one, since both reaches and
// pieces go through it.
int bandOf(std::int32_t playCoordinate) { return std::clamp(playCoordinate >> kBandShift, 0, kBands - 1); }

void fileCell(CellBits* bands, int from, int to, int cell) {
    // The band of the far edge is included because meets counts a touching edge: a reach from 60
    // to 130 is filed in bands 0, 1 and 2.
    for (int b = bandOf(from); b <= bandOf(to); ++b) bands[b][cell >> 6] |= std::uint64_t{1} << (cell & 63);
}

// Filed on the first small piece of a pass: a large one looks at most cells anyway.
bool g_bandsKnown = false;

void fileCells() {
    for (CellBits& band : g_columnBands) band.fill(0);
    for (CellBits& band : g_rowBands) band.fill(0);
    for (int i = 0; i < g_visibleCount; ++i) {
        const CellReach& reach = g_cellReach[i];
        if (!reach.any) continue;
        // Reaches are in world pixels and bands in play-window pixels, so the view position is
        // taken off first.
        fileCell(g_columnBands, reach.rect.left - g_viewX, reach.rect.right - g_viewX, i);
        fileCell(g_rowBands, reach.rect.top - g_viewY, reach.rect.bottom - g_viewY, i);
    }
    g_bandsKnown = true;
}

bool smallPiece(const ScreenRect& r) {
    const ScreenRect play = PlayWindowRect();
    const auto area = [](const ScreenRect& a) {
        return static_cast<std::int64_t>(a.right - a.left) * static_cast<std::int64_t>(a.bottom - a.top);
    };
    // Small means less than a quarter of the play window's area. The products are 64-bit so that
    // the multiplication by 4 has room.
    return 4 * area(r) < area(play);
}

// The cells whose bands the play-window rectangle's bands share, both ways.
CellBits cellsNear(const ScreenRect& r) {
    if (!g_bandsKnown) fileCells();
    CellBits across{}, down{};
    for (int b = bandOf(r.left); b <= bandOf(r.right); ++b)
        for (int w = 0; w < kCellWords; ++w) across[w] |= g_columnBands[b][w];
    for (int b = bandOf(r.top); b <= bandOf(r.bottom); ++b)
        for (int w = 0; w < kCellWords; ++w) down[w] |= g_rowBands[b][w];
    // A cell must share a column band and a row band with the piece. That is coarser than a
    // rectangle test, so the caller still checks each candidate with meets.
    for (int w = 0; w < kCellWords; ++w) across[w] &= down[w];
    return across;
}

CDrawItem* cellList(std::uint16_t cell) {
    // The visible-cell number is relative to the window corner, so the ring start is added and
    // wrapped: with firstColumn 60, relative column 10 is table column 70 & 63 = 6.
    return DrawMapThingie::table[(DrawManager::firstRow + (cell >> 6)) & 63][(DrawManager::firstColumn + (cell & 63)) & 63];
}

void measureCellReach() {
    for (int i = 0; i < g_visibleCount; ++i) {
        CellReach& reach = g_cellReach[i];
        reach.any = false;
        for (const CDrawItem* e = cellList(g_visibleCells[i]); e; e = e->next) {
            if (!reach.any) {
                reach.rect = e->rect;
                reach.any = true;
                continue;
            }
            reach.rect.left = std::min(reach.rect.left, e->rect.left);
            reach.rect.top = std::min(reach.rect.top, e->rect.top);
            reach.rect.right = std::max(reach.rect.right, e->rect.right);
            reach.rect.bottom = std::max(reach.rect.bottom, e->rect.bottom);
        }
    }
    g_reachKnown = true;
    // Bands filed in an earlier pass describe old reaches; the next small piece files them again.
    g_bandsKnown = false;
}

void cullColumn(int x) {
    // The mask also brings negative world columns into the table: -1 & 63 is 63.
    for (int y = 0; y < 64; ++y) DrawManager::CullCell(x & 63, y);
}

void cullRow(int y) {
    for (int x = 0; x < 64; ++x) DrawManager::CullCell(x, y & 63);
}

// The entry meets the world rectangle r; touching an edge counts.
bool meets(const ScreenRect& e, const ScreenRect& r) {
    return !(e.top > r.bottom || e.bottom < r.top || e.left > r.right || e.right < r.left);
}

// Hidden foliage (a tree in front of the player) is drawn translucent.
void drawHiddenFoliage(CDrawItem* item, const ScreenRect& clip) {
    auto* obj = static_cast<CObj*>(item);
    const int graphic = (obj->graphic + obj->graphicIncrement) & 0x3FFF;
    // The flags belong to the tile graphic, not to this one object, so they are put back right
    // after the draw; otherwise each object with the same graphic would turn translucent.
    std::uint32_t& flags = ItemTileData[graphic].flags;
    const std::uint32_t saved = flags;
    flags |= kTranslucent;
    item->DrawClip(clip);
    flags = saved;
}

void placePreview() {
    if (!g_pMultiPreview || !g_pMultiPreview->loaded) return;
    int mx = 0, my = 0;
    MouseManager::GetPosition(&mx, &my);
    CGump* under = CGumpManager::GetGumpAt(mx, my);
    // The preview is placed only while the map gump itself is under the mouse, not another gump
    // lying over it.
    if (!under || under != GraphicManager::pMapGump) return;
    int x = -1, y = -1;
    GetLocationAtScreenPoint(mx, my, &x, &y);
    g_pMultiPreview->Place(x, y);
}

// Draws one dirty entry; it lies wholly on one side of the ring seam.
void drawPiece(const ScreenRect& piece) {
    const int total = g_screenWidth * g_screenHeight;
    const int seam = total - RingOffset();
    // The back buffer is a ring of pixels that starts at RingOffset. With 640 x 480 pixels and an
    // offset of 64000 the seam is at 243200: a piece starting on row 379 gets base 64000, one
    // starting on row 380 gets 64000 - 307200 = -243200 and so lands at buffer index 0.
    g_drawBase = piece.top * g_screenWidth + piece.left < seam ? RingOffset() : RingOffset() - total;
    DrawManager::DrawCellsInRect(piece);
    if (cfg::ColoredLighting)
        thelightthingie::LightRectColored(piece);
    else
        thelightthingie::LightRectMono(piece);
    // Drawing outside the pieces expects no offset from this pass, so the base goes back to zero.
    g_drawBase = 0;
}

} // namespace

void DrawManager::startup() {
    QXReport::message("DrawManager::startup: begin.\n");
    landZCutoffMode = 0;
}

void DrawManager::BuildVisibleCellOrder() {
    g_visibleCount = 0;
    // Cells with the same cx + cy lie on one screen row, so rising sums run from back to front.
    // The limit of 29 on the difference bounds the width: 34 odd sums with 30 cells and 33 even
    // sums with 29 make 1020 + 957 = 1977, exactly kVisibleCells. Changing a bound here means
    // changing that constant too.
    for (int sum = 31; sum <= 97; ++sum)
        for (int cx = 0; cx < 64; ++cx) {
            const int cy = sum - cx;
            if (cy < 0 || cy > 63 || std::abs(cx - cy) > 29) continue;
            g_visibleCells[g_visibleCount++] = static_cast<std::uint16_t>(cy * 64 + cx);
        }
}

std::span<const std::uint16_t> DrawManager::VisibleCellOrder() {
    return {g_visibleCells, static_cast<std::size_t>(g_visibleCount)};
}

void DrawManager::ClearTable() {
    // Only the list heads and tails are forgotten; the entries are neither unlinked nor released
    // here.
    std::memset(DrawMapThingie::table, 0, sizeof DrawMapThingie::table);
    std::memset(DrawMapThingie::furnitureHead, 0, sizeof DrawMapThingie::furnitureHead);
    std::memset(DrawMapThingie::furnitureTail, 0, sizeof DrawMapThingie::furnitureTail);
    firstColumn = firstRow = 0;
    lastWindowX = lastWindowY = -128;
    // One new clock value covers the whole table, because LastCull takes the later of this and the
    // cell's own time.
    tableCulledAt = ++cullClock;
    std::fill(std::begin(occupiedCells), std::end(occupiedCells), 0);
}

void DrawManager::RecenterTable() {
    if (!pPlayerObject) return;
    const int x = pPlayerObject->location.x - 32, y = pPlayerObject->location.y - 32;
    if (x == lastWindowX && y == lastWindowY) return;
    int lastX = lastWindowX, lastY = lastWindowY;
    // While the player's last x was below 5120, the map is treated as wrapping at 5120 x 4096.
    // Going from x 5110 to x 5 moves the corner from 5078 to -27; lastX becomes -42, so dx is 15
    // and not -5105. Both sizes are multiples of 64, so the shifted corner still names the same
    // table column.
    if (lastX + 32 < 5120) {
        if (lastX >= 5056 && x < 0) lastX -= 5120;
        else if (lastX < 0 && x > 5056) lastX += 5120;
        if (lastY >= 4032 && y < 0) lastY -= 4096;
        else if (lastY < 0 && y > 4032) lastY += 4096;
    }
    const int dx = x - lastX, dy = y - lastY;
    // After a step of 64 or more no cell of the old window is left in the new one.
    if (std::abs(dx) >= 64 || std::abs(dy) >= 64) {
        CullAll();
    } else {
        // A column that leaves on one side shares its table column with the one that enters on the
        // other. Moving from corner 100 to 103 culls 100 to 102, which then serve 164 to 166.
        // Moving back culls the same three, since 164 to 166 leave and share their slots.
        if (dx > 0)
            for (int i = lastX; i < x; ++i) cullColumn(i);
        else
            for (int i = x; i < lastX; ++i) cullColumn(i);
        if (dy > 0)
            for (int j = lastY; j < y; ++j) cullRow(j);
        else
            for (int j = y; j < lastY; ++j) cullRow(j);
    }
    lastWindowX = x;
    lastWindowY = y;
    firstColumn = x & 63;
    firstRow = y & 63;
}

void DrawManager::CullAll() {
    // The cells skipped below as empty count as culled too, through this one value.
    tableCulledAt = ++cullClock;
    for (int cy = 0; cy < 64; ++cy)
        for (std::uint64_t bits = std::exchange(occupiedCells[cy], 0); bits; bits &= bits - 1)
            CullCell(std::countr_zero(bits), cy);
}

void DrawManager::CullCell(int cx, int cy) {
    cellCulledAt[cy & 63][cx & 63] = ++cullClock;
    CDrawItem*& head = DrawMapThingie::table[cy & 63][cx & 63];
    CDrawItem* player = nullptr;
    for (CDrawItem* e = head; e;) {
        // Read before the entry is unlinked or released, since its next pointer can't be relied on
        // afterwards.
        CDrawItem* following = e->next;
        if (e->ReleasedOnCull() || e->IsLand()) {
            // Unlink without dirtying: the cell is leaving the window.
            e->UnlinkFromCell("DrawManager::CullCell");
            // The player and party mobiles are unlinked but not released, so their objects outlive
            // the cull; the rest of the culled entries are released.
            if (e->IsPlayer()) {
                player = e;
                DirtyRect_All();
            } else if (!(e->IsMobile() && g_partyList.IsMember(static_cast<CDynamicObj*>(e)->serial))) {
                e->Release();
            }
        }
        e = following;
    }
    // The player goes back into the draw lists only after the walk, so that the loop doesn't run
    // over a list that is being added to.
    if (player) player->AddToDrawList();
    // Entries that aren't released on cull may remain, so the bit is cleared only when the list is
    // really empty.
    if (!head) occupiedCells[cy & 63] &= ~(std::uint64_t{1} << (cx & 63));
}

void DrawManager::DrawCellsInRect(const ScreenRect& rect) {
    SetBlitTarget(g_backBuffer, g_screenWidth, g_drawBase);
    // Entry rectangles are in world pixels; the piece is moved there for the tests, while drawing
    // still clips to the play-window rectangle.
    const ScreenRect world{rect.left + g_viewX, rect.top + g_viewY, rect.right + g_viewX, rect.bottom + g_viewY};
    // With the land cut off, parts of the piece may be covered by no entry; without the black fill
    // they would keep the previous picture.
    if (landZCutoffMode && g_backBuffer)
        for (int y = rect.top; y < rect.bottom; ++y)
            std::fill_n(BackBufferPixel(rect.left, y), rect.right - rect.left, std::uint16_t{0});
    const auto drawCell = [&](int i) {
        for (CDrawItem* e = cellList(g_visibleCells[i]); e; e = e->next) {
            if (!meets(e->rect, world)) continue;
            if (!e->IsHidden())
                e->DrawClip(rect);
            else if (e->IsItem() && (e->GetTileFlags() & kFoliage))
                drawHiddenFoliage(e, rect);
        }
    };
    // Outside a DrawWorld pass there are no measured reaches, so the visible cells are all walked.
    if (!g_reachKnown) {
        for (int i = 0; i < g_visibleCount; ++i) drawCell(i);
        return;
    }
    if (!smallPiece(rect)) {
        for (int i = 0; i < g_visibleCount; ++i)
            if (g_cellReach[i].any && meets(g_cellReach[i].rect, world)) drawCell(i);
        return;
    }
    // Empty cells were not filed, so no test of any is needed here. Taking the lowest bit first
    // keeps the cell numbers rising and with them the back-to-front order.
    const CellBits near = cellsNear(rect);
    for (int w = 0; w < kCellWords; ++w)
        for (std::uint64_t bits = near[w]; bits; bits &= bits - 1) {
            const int i = w * 64 + std::countr_zero(bits);
            if (meets(g_cellReach[i].rect, world)) drawCell(i);
        }
}

CDrawItem* DrawManager::GetTopItemInCell(int x, int y) {
    // Lists run back to front, so the last entry is the front-most; an empty cell gives null.
    CDrawItem* e = DrawMapThingie::table[y & 63][x & 63];
    while (e && e->next) e = e->next;
    return e;
}

void DrawManager::DrawWorld() {
    // What the last packets put into corpses widens them once, here.
    RelistMarkedCorpses();
    placePreview();
    const ScreenRect play = PlayWindowRect();
    // Must come after the corpses and the preview are dealt with, since both can change what the
    // cells hold.
    if (!DirtyRects().empty()) measureCellReach();
    // The entry is a copy, so clipping it to the play window leaves the dirty list as it was.
    for (ScreenRect entry : DirtyRects()) {
        entry.left = std::max(entry.left, 0);
        entry.top = std::max(entry.top, 0);
        entry.right = std::min(entry.right, play.right);
        entry.bottom = std::min(entry.bottom, play.bottom);
        if (entry.right <= entry.left || entry.bottom <= entry.top) continue;
        drawPiece(entry);
    }
    // Entries may move again from here on, so the measured reaches no longer hold.
    g_reachKnown = false;
    ClearDirtyRects();
    ClearFullRedrawPending();
    // The preview stands in the table for the pass only. It is removed after the dirty list is
    // cleared, so that rectangles added by the removal are kept for the next pass.
    if (g_pMultiPreview && g_pMultiPreview->loaded) {
        SetDirtyBulk(true);
        g_pMultiPreview->RemoveObjects();
        SetDirtyBulk(false);
    }
}
