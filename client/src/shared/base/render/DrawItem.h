#pragma once
// Base of every entry of the draw table: land tiles, statics, items, mobiles, band entries, effects.
#include "core/MemoryManager.h"

#include <cstdint>

struct WorldLoc {
    std::int16_t x = 0, y = 0, z = 0;
};

// Left, top, right, bottom; right and bottom exclusive.
struct ScreenRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ScreenRect&) const = default;
};

class CDrawItem : public CValidated {
public:
    CDrawItem();
    ~CDrawItem() override;
    CDrawItem(const CDrawItem&) = delete;
    CDrawItem& operator=(const CDrawItem&) = delete;

    virtual void Release();
    // Draws into the back buffer clipped to clip (play-window pixels).
    virtual void DrawClip(const ScreenRect& clip) = 0;
    // Recomputes the screen rectangle from location and art.
    virtual void UpdateRect() = 0;
    virtual void AddToDrawList();
    virtual void RemoveFromDrawList();
    virtual bool IsItem() const { return false; }
    virtual bool IsLand() const { return false; }
    virtual bool IsStretchedLand() const { return false; }
    virtual bool IsMobile() const { return false; }
    virtual bool IsPlayer() const { return false; }
    virtual bool ReleasedOnCull() const { return true; }
    // True for items listed with a draw-cell offset (the containers' big-body cell offset).
    virtual bool IsContainerLike() const { return false; }
    virtual bool IsEffect() const { return false; }
    virtual bool IsBigMobComponent() const { return false; }
    virtual bool IsHidden() const { return listed == 0; }
    virtual std::uint32_t GetTileFlags() const { return 0; }
    virtual int GetTopZ() const { return location.z; }
    virtual int GetBaseZ() const { return location.z; }
    virtual int GetZAt(int direction) const {
        (void)direction;
        return location.z;
    }
    virtual void RemoveFromWorld() {}
    // The draw-cell offset n of container-like items: they are listed in (x + n, y - n).
    virtual std::int32_t GetDrawCellOffset() const { return 0; }
    // Furniture: entries a mobile can sit on or stand under (chairs, roofs, surfaces). Each cell
    // keeps its furniture in draw order as well, so a mobile looks for a seat or a cover there
    // and not through everything piled on the tile.
    virtual bool IsFurniture() const { return false; }
    static CDrawItem* FirstFurniture(int x, int y);
    static CDrawItem* LastFurniture(int x, int y);
    CDrawItem* NextFurniture() const { return furnitureNext_; }
    CDrawItem* PrevFurniture() const { return furniturePrev_; }
    // A cell runs back to front in key order, land first among equal keys. A run is the entries
    // of one key and land-ness back to back; from the first entry of one, the first of the next.
    CDrawItem* CellHead() const;
    CDrawItem* NextRun() const { return runLast_ ? runLast_->next : next; }
    // Unlinks from the cell it was linked into; listed, next and previous become 0.
    void UnlinkFromCell(const char* who);

    // Dirties the item's rectangle when listed; 0 when not listed.
    int DirtyOwnRect() const;
    // The rectangle in play-window pixels.
    ScreenRect PlayRect() const;

    ScreenRect rect;            // world pixels
    CDrawItem* next = nullptr;  // nearer the viewer
    CDrawItem* prev = nullptr;
    std::int32_t listed = 0;
    WorldLoc location;
    std::int32_t screenCol = 0;
    std::int32_t screenRow = 0;
    std::int32_t sortKey = 0;

protected:
    // The common insertion: (re)lists the item in its cell with the given key, land before the
    // other entries of its key, everything else after the entries of its key.
    void InsertWithKey(std::int32_t key);
    // Column and row of the location.
    void ComputeScreenCell();
    // Links the item into cell (x, y) (each taken and 63) after every entry whose key is lower
    // or equal; with the land rule a land item goes before the first non-land entry of its key.
    void LinkIntoCell(int x, int y, bool landRule);

private:
    bool SameRun(const CDrawItem& other) const;
    void JoinRuns();
    void LeaveRun();
    void LinkFurniture(bool land);
    void UnlinkFurniture();

    // The table cell (y and 63) * 64 + (x and 63) the item was linked into. Removal uses it, so an
    // item whose location changed while listed still leaves the cell it is in.
    std::int32_t listedCell_ = 0;
    // The first entry of a run knows its last, the last its first.
    CDrawItem* runFirst_ = nullptr;
    CDrawItem* runLast_ = nullptr;
    CDrawItem* furnitureNext_ = nullptr;
    CDrawItem* furniturePrev_ = nullptr;
    // Taken when linked, as a destructor's base no longer answers for the whole object.
    bool landEntry_ = false;
    bool furniture_ = false;
};

// Runs and entries looked at by the cell walks of listing (the tests count them).
extern std::uint64_t g_cellWalkSteps;
