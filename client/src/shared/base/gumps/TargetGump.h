#pragma once
// The small health bar that follows a mobile on the game view: one for the last target (kind 1),
// one for the attack target (kind 2). The open bars are kept in a list.
#include "gumps/Gump.h"

#include <cstdint>
#include <span>

class CMobile;

class CTargetGump : public CGump {
public:
    enum Kind : std::int32_t { LastTargetBar = 1, AttackTargetBar = 2, Reserved = 3 };

    // Draws the bar, joins the list and asks the server for the mobile's status; the opener sets
    // the kind.
    explicit CTargetGump(CMobile* mobile);
    ~CTargetGump() override;

    void Draw(const ScreenRect& clip) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    // Follows the mobile below its screen point, or goes when it has gone.
    void Update() override;
    bool IsTargetGump() const override { return true; }

    // Frame art 4200 in the mobile's notoriety hue, the fill 4201 cut to the hits.
    void DrawBar();
    // The fill's clip right edge (exclusive) for the hits: trunc(34 x ratio) - 1, full when the
    // current value is above the maximum or the maximum is 0.
    static int FillRight(int hits, int maxHits);

    std::int32_t kind = 0;
    std::int32_t maxHits = 1, hits = 1;
    std::uint32_t serial = 0;
    // Looked up again by serial every tick; cleared when the mobile is destroyed.
    CMobile* mobile = nullptr;
};

// Closes the open bar of the kind and makes one for the mobile, linked at top level. The last-target
// bar also becomes the last target (kind object); the attack bar leaves it alone.
CTargetGump* OpenTargetGump(CMobile* mobile);
CTargetGump* OpenAttackTargetGump(CMobile* mobile);
// Deletes the first open bar of the kind.
void CloseTargetGump(int kind);
// The open bars, oldest first.
std::span<CTargetGump* const> OpenTargetGumps();
// Sets the hits of every open bar of the mobile and redraws it.
void SetTargetGumpHits(std::uint32_t serial, int hits, int maxHits);
// The mobile is being destroyed: no bar keeps a pointer to it.
void ForgetTargetMobile(const CObj* object);
