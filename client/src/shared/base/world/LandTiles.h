#pragma once
// Land tiles of map cells: flat ones, and stretched ones whose four corner heights differ.
#include "render/DrawItem.h"

#include <cstdint>

class CLandTile : public CDrawItem {
public:
    CLandTile(int graphic, const WorldLoc& location);

    void Release() override;
    void DrawClip(const ScreenRect& clip) override;
    void UpdateRect() override;
    void AddToDrawList() override;
    bool IsLand() const override { return true; }

    std::uint16_t graphic = 0;
};

class CStretchedLandTile : public CDrawItem {
public:
    // Corners in the order (x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1).
    CStretchedLandTile(int graphic, const WorldLoc& location, const std::int8_t corners[4]);

    void Release() override;
    void DrawClip(const ScreenRect& clip) override;
    void UpdateRect() override;
    void AddToDrawList() override;
    bool IsLand() const override { return true; }
    bool IsStretchedLand() const override { return true; }
    // The average of the corner pair on the split diagonal.
    int GetTopZ() const override;
    // The lowest corner.
    int GetBaseZ() const override;
    // An odd direction gives one corner, an even one the average of the two on that side.
    int GetZAt(int direction) const override;
    int AverageZ() const;

    std::uint16_t graphic = 0;
    std::int8_t corners[4] = {};
    std::int32_t diagonal = 0; // 0: split along corners 0-2, 1: along 1-3
    std::uint8_t cornerLight[4] = {};
};

CLandTile* NewLandTile(int graphic, const WorldLoc& location);
CStretchedLandTile* NewStretchedLandTile(int graphic, const WorldLoc& location, const std::int8_t corners[4]);
