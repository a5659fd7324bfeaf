#pragma once
// Graphical effects: missiles, explosions, flashes and drag animations. Each effect is a gump of the
// top-level list (the gump manager's tick moves and animates it) that draws nothing itself: its
// draw item in the world table draws the art, or, fixed on a mobile, the mobile's drawing does.
#include "gumps/Gump.h"
#include "render/DrawItem.h"
#include "render/Sequence.h"

#include <cstdint>
#include <memory>

class CDynamicObj;
class CMobile;
class CMissileGump;
struct EffectRequest;
struct EffectEnds;
class EffectMaker;

// The art of an effect: a static art graphic (gump art for lightning), hue record and render mode.
struct EffectArt {
    int graphic = 0;
    std::uint32_t hue = 0, renderMode = 0;
};
// What a moving effect uses of the packet's six bytes.
struct MovingLook {
    int speed = 0;
    bool fixedDirection = false, explode = false;
};
// What a fixed effect uses of them.
struct FixedLook {
    int speed = 0, duration = 0;
    bool backwards = false, pingPong = false;
};

class CMissileDrawItem final : public CDrawItem {
public:
    explicit CMissileDrawItem(CMissileGump* owner);
    ~CMissileDrawItem() override;

    void DrawClip(const ScreenRect& clip) override;
    void UpdateRect() override;
    bool IsEffect() const override { return true; }
    std::uint32_t GetTileFlags() const override { return 4; }

    // Tile position is the world position truncated.
    void SyncLocation();

    CMissileGump* owner;
    double worldX = 0, worldY = 0, worldZ = 0;
    double stepX = 0, stepY = 0, stepZ = 0;

private:
    // The rotated bounds in the sprite's own coordinates, kept for the rotated blit.
    ScreenRect spriteRect_;
};

class CMissileGump final : public CGump {
public:
    enum class Kind { Moving, Lightning, FixedAtLocation, FixedOnObject };

    // Moving: location to location, location to object, object to location, object to object.
    CMissileGump(const WorldLoc& from, const WorldLoc& to, const EffectArt& art, const MovingLook& look);
    CMissileGump(const WorldLoc& from, CDynamicObj& to, const EffectArt& art, const MovingLook& look);
    CMissileGump(CDynamicObj& from, const WorldLoc& to, const EffectArt& art, const MovingLook& look);
    CMissileGump(CDynamicObj& from, CDynamicObj& to, const EffectArt& art, const MovingLook& look);
    // Fixed at a location, and fixed on a mobile (drawn with it).
    CMissileGump(const WorldLoc& at, const EffectArt& art, const FixedLook& look);
    CMissileGump(CMobile& on, const EffectArt& art, const FixedLook& look);
    // Lightning on an object (placed at its tile, not following it), and the weather's at a location.
    explicit CMissileGump(CDynamicObj& on);
    explicit CMissileGump(const WorldLoc& at);
    ~CMissileGump() override;

    void EraseBackground(const ScreenRect&) override {}
    void Draw(const ScreenRect&) override {}
    bool IsPointInside(int, int) override { return false; }
    void Update() override;
    bool IsMissileGump() const override { return true; }
    bool IsClosable() const override { return false; }

    // The view scrolled: the effect keeps its place in the world.
    void Offset(int dx, int dy);
    // The mobile it is fixed on is going: forget it without re-listing it.
    void ForgetMobile() { mobile = nullptr; }
    // Leaves the effects alive and is deleted (after the callback that closes it), its sequence with it.
    void Close();

    Kind kind;
    double screenX = 0, screenY = 0;
    double targetX = 0, targetY = 0;
    double stepX = 0, stepY = 0;
    // A moving effect's target tile, a fixed one's own.
    WorldLoc tile;
    // Homing: the target by serial, looked up every tick (0: toward a location).
    std::uint32_t targetSerial = 0;
    // Fixed on a mobile: the mobile, which deletes its effects when it goes.
    CMobile* mobile = nullptr;
    CMissileDrawItem* item = nullptr;
    int angle = 0;
    int ticksLeft = 0, frameInterval = 1, tickCounter = 0, homingStep = 0;
    int firstGraphic = 0, lastGraphic = 0, graphic = 0, animFrame = 0;
    bool animatedArt = false, randomFrame = false, backwards = false, pingPong = false, explode = false,
         orient = false, stationary = false;
    std::uint32_t hue = 0, renderMode = 0;
    // The sequence this effect's end continues.
    std::unique_ptr<CSequence> sequence;
    // The mobile's list; the head's previous is the last, so appending takes one step.
    CMissileGump* nextOnMobile = nullptr;
    CMissileGump* prevOnMobile = nullptr;
    // The effects alive, oldest first (one that is going has left it).
    CMissileGump* olderEffect = nullptr;
    CMissileGump* newerEffect = nullptr;

private:
    void beginMoving(double sx, double sy, const WorldLoc& from, const WorldLoc& to, const EffectArt& art,
                     const MovingLook& look);
    void beginFixed(const EffectArt& art, const FixedLook& look);
    void beginLightning(const WorldLoc& at);
    void chooseFrames(int art, bool frames);
    void aimAt(double tx, double ty);
    void homeOnTarget();
    void stepFrame();
    void relistItem();
    void relistMobile();
    void explodeAt(int art, const WorldLoc& at, int duration);
    // Ends the effect in its own update: the sequence goes on, the gump is deleted.
    void finish();
    void place();
    // Joins the effects alive as the newest, ending the oldest past the limit; leaves them.
    void enlist();
    void unlist();
    void attachTo(CMobile& on);
    void detachFromMobile();
    bool finished_ = false;
    bool enlisted_ = false;
};

// Screen point (play-window pixels) of a tile location for effects; lightning without the + 43.
void EffectScreenPoint(const WorldLoc& at, bool lightning, double* x, double* y);

// The creators of the effect packets. While a sequence records, CreateEffect and CreateHuedEffect
// append their step and make nothing. Each returns the effect made, or null.
CMissileGump* CreateEffect(const EffectRequest& effect);
CMissileGump* CreateHuedEffect(const EffectRequest& effect, std::uint32_t hue, std::uint32_t renderMode);
CMissileGump* CreateDragEffectLocToLoc(int graphic, const EffectEnds& ends, int speed, bool fixedDirection, bool explode);
CMissileGump* CreateDragEffectLocToObj(int graphic, const EffectEnds& ends, int speed, bool fixedDirection, bool explode);
CMissileGump* CreateDragEffectObjToLoc(int graphic, const EffectEnds& ends, int speed, bool fixedDirection, bool explode);
CMissileGump* CreateDragEffectObjToObj(int graphic, const EffectEnds& ends, int speed, bool fixedDirection, bool explode);
// Makes the effect of a recorded (or live) step, objects looked up by serial; null when not made.
CMissileGump* MakeEffect(const EffectStep& step);

// Static art (graphic + 0x4000) unrotated at the world rectangle's top-left less the view offset,
// clipped to clip (play-window pixels), with the effects' hue and blend rule.
void DrawStaticArt(int graphic, const ScreenRect& rect, const ScreenRect& clip, std::uint32_t hue,
                   std::uint32_t renderMode);
// The effects fixed on the mobile, centred on its rectangle; the mobile drawers end with it.
void DrawAttachedEffects(const CMobile& mobile, const ScreenRect& clip);
// The mobile is going: its fixed effects are deleted without touching it again.
void DeleteAttachedEffects(CMobile& mobile);

// The effects alive (not yet ended or going); the gump manager's closing and offsetting walk them.
int LiveEffectCount();
void CloseEveryEffect();
void OffsetEveryEffect(int dx, int dy);

// The effect maker the gump manager installs behind the effect packets.
EffectMaker& GumpEffectMaker();
