#pragma once
// Where world objects lie on screen and how they are hidden: the roof above the player, the land
// above a player below ground, and the foliage in front of the player.
#include "render/AnimFrames.h"

#include <cstdint>

class CObj;
class CCorpse;
class CDynamicObj;
class CMobile;

// No roof above the player.
constexpr int kNoRoofCutoff = 127;
// The height from which roofs and everything above are hidden, and the roof the last update found.
extern std::int32_t g_roofCutoffZ, g_roofFound;
// Raised only while the roof update re-evaluates the foliage.
extern bool g_foliageRecompute;

// The art an item shows: the censored picture for flesh while CensorFlesh is on; -1 for none.
int DisplayedArt(const CObj& object);
// The item's equipment layer (quality byte of its tile data) is 11 or 16; false for null.
bool IsHairItem(const CObj* object);
// The highlight hue of the mobile's notoriety class; class 0 and classes outside 0 .. 6 give 0.
int GetNotorietyHue(const CMobile* mobile);

// The body a mobile is drawn with: ghosts (402, 403) as the living bodies 400 and 401.
int DrawnBody(const CMobile& mobile);
// The frame a mobile's body, or a worn item's animation body, shows now.
AnimChoice CurrentMobileFrame(const CMobile& mobile, int body, bool forLayer2Item = false);
// The mobile's feet in world pixels, with the offsets of a step in progress.
void MobileAnchor(const CMobile& mobile, int* x, int* y);
// The items a mobile wears: a dying mobile takes a missing one from its corpse, found once.
class WornItems {
public:
    explicit WornItems(const CMobile& mobile);
    // The item worn on a layer (0 .. 29), or null.
    const CDynamicObj* At(int layer) const;

private:
    const CMobile& mobile_;
    const CCorpse* corpse_ = nullptr;
};
// The hue the game view marks a mobile with (its notoriety hue while it is highlighted in war mode
// or while targeting, and while it is the attack target), 0 when unmarked.
int GameViewMarkHue(const CMobile& mobile);
// Bodies drawn without a shadow (and without room for one).
bool HasShadow(int body);
