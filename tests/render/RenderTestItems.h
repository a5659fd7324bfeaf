#pragma once
// Draw items for the render tests: a fixed world rectangle, a kind, and a log of their draws.
#include "render/DrawItem.h"
#include "render/DrawManager.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"

#include <string>
#include <vector>

namespace rendertest {

struct DrawCall {
    std::string name;
    ScreenRect clip;
};

inline std::vector<DrawCall>& DrawLog() {
    static std::vector<DrawCall> log;
    return log;
}

// A plain entry (key z) or a land tile (key z - 1) whose rectangle is given in world pixels.
class TestItem : public CDrawItem {
public:
    TestItem(std::string name, int x, int y, int z, bool land = false) : name_(std::move(name)), land_(land) {
        location = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)};
        worldRect = {0, 0, 44, 44};
    }
    void DrawClip(const ScreenRect& clip) override { DrawLog().push_back({name_, clip}); }
    void UpdateRect() override { rect = worldRect; }
    void AddToDrawList() override { InsertWithKey(land_ ? location.z - 1 : location.z); }
    bool IsLand() const override { return land_; }
    bool ReleasedOnCull() const override { return releasedOnCull; }
    bool IsHidden() const override { return hidden || CDrawItem::IsHidden(); }
    bool IsFurniture() const override { return furniture; }

    ScreenRect worldRect;
    bool releasedOnCull = true;
    bool hidden = false;
    bool furniture = false;

private:
    std::string name_;
    bool land_;
};

// An item with tile flags, drawn through the item tile data.
class TestObj : public CObj {
public:
    explicit TestObj(std::uint32_t tileFlags) : tileFlags_(tileFlags) {}
    void DrawClip(const ScreenRect& clip) override {
        flagsSeenWhileDrawing = ItemTileData[(graphic + graphicIncrement) & 0x3FFF].flags;
        DrawLog().push_back({"obj", clip});
    }
    void UpdateRect() override { rect = {0, 0, 44, 44}; }
    bool IsItem() const override { return true; }
    bool IsHidden() const override { return hidden || CDrawItem::IsHidden(); }
    std::uint32_t GetTileFlags() const override { return tileFlags_; }

    bool hidden = false;
    std::uint32_t flagsSeenWhileDrawing = 0;

private:
    std::uint32_t tileFlags_;
};

// Names of the items of a cell, back to front.
inline std::vector<std::string> CellNames(int x, int y) {
    std::vector<std::string> names;
    for (CDrawItem* e = DrawMapThingie::table[y & 63][x & 63]; e; e = e->next) {
        DrawLog().clear();
        e->DrawClip({});
        names.push_back(DrawLog().empty() ? "?" : DrawLog().back().name);
    }
    DrawLog().clear();
    return names;
}

} // namespace rendertest
