#pragma once
// Land tiles of map cells: flat ones, and stretched ones whose four corner heights differ.
#include "render/DrawItem.h"
#include "render/LandRaster.h"

#include <cstdint>

// An item of the data cache kept by a tile from frame to frame, looked up again when the id or
// the cache's generation changed (CDHDCache::Generation).
struct KeptDataItem {
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    std::int32_t extra = 0;
    int id = -1;
    std::uint32_t generation = 0;

    bool Holds(int itemId) const;
};

class CLandTile : public CDrawItem {
public:
    CLandTile(int graphic, const WorldLoc& location);

    void SetTile(int graphic, const WorldLoc& location);
    void Release() override;
    void DrawClip(const ScreenRect& clip) override;
    void UpdateRect() override;
    void AddToDrawList() override;
    bool IsLand() const override { return true; }
    bool IsHidden() const override;

    std::uint16_t graphic = 0;
    KeptDataItem keptArt;
};

// Corners are numbered top 0 (x, y), right 1 (x + 1, y), bottom 2 (x + 1, y + 1), left 3 (x, y + 1).
class CStretchedLandTile : public CDrawItem {
public:
    CStretchedLandTile(int graphic, const WorldLoc& location, const std::int8_t corners[4]);

    // Stores the tile and works out its split, its corner shades and its triangles' highest corners.
    void SetTile(int graphic, const WorldLoc& location, const std::int8_t corners[4]);
    void Release() override;
    void DrawClip(const ScreenRect& clip) override;
    void UpdateRect() override;
    void AddToDrawList() override;
    bool IsLand() const override { return true; }
    bool IsStretchedLand() const override { return true; }
    bool IsHidden() const override;
    // The average of the corner pair on the split diagonal.
    int GetTopZ() const override;
    // The lowest corner.
    int GetBaseZ() const override;
    // An odd direction gives one corner, an even one the average of the two on that side.
    int GetZAt(int direction) const override;

    std::uint16_t graphic = 0;
    std::int8_t corners[4] = {};
    std::int32_t diagonal = 0; // 0: split along corners 0-2, 1: along 1-3
    // Shade levels of the corners, 0 (brightest) to 15, from the slope of the cells about them.
    std::uint8_t cornerLight[4] = {};
    // The near corner so high that the quad folds over: not drawn.
    bool backFacing = false;
    std::uint8_t triangles[2][3] = {};
    std::uint8_t highestCorner[2] = {};
    KeptDataItem keptTexture;
    // The triangles as last drawn, copied while nothing they depend on changes.
    LandPicture picture;
};

// |z1 - z3| >= |z0 - z2|: the tile is split along the top-bottom diagonal.
bool IsDiagonalSplitFlipped(const std::int8_t corners[4]);

CLandTile* NewLandTile(int graphic, const WorldLoc& location);
CStretchedLandTile* NewStretchedLandTile(int graphic, const WorldLoc& location, const std::int8_t corners[4]);
