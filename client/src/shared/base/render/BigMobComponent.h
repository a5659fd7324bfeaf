#pragma once
// Band entries of tall bodies: the rows of a corpse or mobile below its anchor row are drawn from
// cells nearer the viewer, so that what stands in front of the body's own cell does not cover them.
#include "render/DrawItem.h"

class CContainerObj;

class CBigMobComponent : public CDrawItem {
public:
    // The band covers world-pixel rows bandTop .. bandBottom of the owner, in cell (cellX, cellY).
    CBigMobComponent(int cellX, int cellY, int bandTop, int bandBottom, CContainerObj* owner);
    ~CBigMobComponent() override;

    void Release() override;
    void DrawClip(const ScreenRect& clip) override;
    void UpdateRect() override {}
    bool IsBigMobComponent() const override { return true; }
    bool IsHidden() const override;
    // Lists the entry with the owner's key and dirties its band.
    void List();

    std::int32_t bandTop = 0, bandBottom = 0;
    CContainerObj* owner = nullptr;
    CBigMobComponent* nextComponent = nullptr;
    CBigMobComponent* prevComponent = nullptr;
};

// Raised while a band entry has its owner draw the band.
extern bool g_drawnByBandEntry;
