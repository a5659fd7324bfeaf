#pragma once
// The world objects.
#include "render/DrawItem.h"

#include <cstdint>

class CObj : public CDrawItem {
public:
    void DrawClip(const ScreenRect&) override {}
    void UpdateRect() override {}

    std::uint16_t graphic = 0;           // masked with 0x3FFF
    std::int8_t graphicIncrement = 0;    // tile data and art use graphic + increment
};

class CDynamicObj : public CObj {
public:
    std::uint32_t serial = 0;
};

class CContainerObj : public CDynamicObj {
public:
    bool IsContainerLike() const override { return true; }
    std::int32_t GetDrawCellOffset() const override { return bigBodyCellOffset; }

    std::int32_t bigBodyCellOffset = 0;
};
class CMobile : public CContainerObj {
public:
    bool IsMobile() const override { return true; }

    std::uint32_t warMode = 0;
};
class CPlayerMobile : public CMobile {
public:
    bool IsPlayer() const override { return true; }
};
