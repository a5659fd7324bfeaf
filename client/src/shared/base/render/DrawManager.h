#pragma once
// The 64 x 64 cell table of z-sorted draw items, the visible-cell order and the world pass.
#include "render/DrawItem.h"

#include <algorithm>
#include <cstdint>
#include <span>

// World pixels of a map location: column c = x - y + world width, row r = x + y; the diamond of
// (x, y, z) covers columns 22c - 22 .. 22c + 21 and rows 22r - 4z .. 22r - 4z + 43.
constexpr std::int32_t kWorldTileWidth = 6144;
// World-pixel position of the play window's top-left pixel.
extern std::int32_t g_viewX, g_viewY;

class DrawMapThingie {
public:
    // Heads of the cell lists, indexed [y and 63][x and 63] of the world cell; back to front.
    static CDrawItem* table[64][64];
    // Each cell's furniture, back to front.
    static CDrawItem* furnitureHead[64][64];
    static CDrawItem* furnitureTail[64][64];
};

class DrawManager {
public:
    static constexpr int kVisibleCells = 1977;

    static void startup();
    static void BuildVisibleCellOrder();
    static void ClearTable();
    static void RecenterTable();
    static void CullAll();
    static void CullCell(int cx, int cy);
    static void DrawCellsInRect(const ScreenRect& rect);
    static CDrawItem* GetTopItemInCell(int x, int y);
    // The entry drawn at a play-window point, front-most first; with excludeLand land never matches.
    static CDrawItem* GetDrawItemAtScreenLoc(int x, int y, int excludeLand);
    // The land tile under a play-window point whose rectangle centre is nearest.
    static CDrawItem* GetLandAtScreenLoc(int x, int y);
    static void ScrollView(int dx, int dy);
    static void DrawWorld();
    // The roof cut-off above the player and the foliage in front of it, after the player moved.
    static void UpdateRoofCutoff();
    // Steps every mobile's action animation once; run once per drawn frame, before presenting.
    static void UpdateAnimations();

    // Cell numbers cy * 64 + cx relative to the window corner, back to front.
    static std::span<const std::uint16_t> VisibleCellOrder();

    // Window state: the world cell at the corner (-128, -128 when empty) and its table cell.
    static std::int32_t lastWindowX, lastWindowY, firstColumn, firstRow;
    // Culls and clears of the table on one count, which each moves on: when a cell was last culled
    // (what was asked of it before then was asked of another place), and when the whole table was.
    static std::uint64_t CullClock() { return cullClock; }
    static std::uint64_t LastCull(int cx, int cy) { return std::max(cellCulledAt[cy & 63][cx & 63], tableCulledAt); }
    // Cells something was linked into since they were last found empty (a bit per column of each
    // row): a cull of the whole table looks at these only.
    static void NoteOccupied(int cx, int cy) { occupiedCells[cy & 63] |= std::uint64_t{1} << (cx & 63); }
    static std::uint64_t cullClock, tableCulledAt;
    static std::uint64_t cellCulledAt[64][64];
    static std::uint64_t occupiedCells[64];
    // Land z cut-off mode (the player is below the land surface) and its height.
    static std::int32_t landZCutoffMode, landCutoffZ;
};
