#pragma once
// Human mobiles standing still on chairs are drawn seated: the body and worn items are composed in
// a small canvas and folded into the seated pose for the chair's facing through a remap table.
#include <cstdint>

class CMobile;
class CObj;

struct ChairEntry {
    enum : std::uint8_t { North = 1, East = 2, South = 4, West = 8, IdleOnly = 0x10 };

    std::uint16_t graphic = 0;
    std::uint8_t facings = 0;
    // Pixels the seated figure is drawn lower, for the east and south facings and for north and west.
    std::int8_t offsetEastSouth = 0, offsetNorthWest = 0;
    // Facing north or west, the chair is drawn again over the figure, this much past its middle.
    std::uint8_t chairPart = 0;
};

// The chair entry of a graphic, or null.
const ChairEntry* FindChair(int graphic);

struct Seat {
    const ChairEntry* chair = nullptr;
    CObj* chairObject = nullptr;
};

// Whether the mobile sits: a listed, living, unmounted human standing still on a chair of its
// cell within 1 z; a chair marked idle-only seats it only while it is idle.
bool IsSittingOnChair(const CMobile& mobile, Seat* seat = nullptr);
// The facing the chair allows nearest the mobile's facing (north, east, south or west).
int SeatedFacing(const ChairEntry& chair, int facing);

// The canvas the seated figure is composed in.
constexpr int kSeatCanvasWidth = 64, kSeatCanvasHeight = 128;
// The canvas pixel (row x 64 + column) that row r, column k of the seated figure shows for a facing.
int SeatRemap(int facing, int r, int k);
