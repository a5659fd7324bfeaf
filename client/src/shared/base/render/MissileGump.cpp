/*
 * Runs the short-lived effects of the play window: missiles that fly to a point or home on an
 * object, animations standing at a place or on a mobile, lightning, and explosions. The gump keeps
 * an effect's screen position, frame and lifetime, while its draw item carries the world position
 * it is listed under; an effect on a mobile has no item and is drawn from that mobile's chain.
 * Requests become an EffectStep, which is either recorded into a sequence or turned into a gump by
 * MakeEffect. Update then moves, animates and ends the effect, and an end there hands its sequence
 * on. Live effects share one list by age, whose limit closes the oldest first.
 */
#include "render/MissileGump.h"

#include "core/CApp.h"
#include "gumps/GumpManager.h"
#include "gumps/ServerWindowLimits.h"
#include "net/EffectHandlers.h"
#include "net/HandlerSeams.h"
#include "render/AnimatedArt.h"
#include "render/Blitters.h"
#include "render/DrawManager.h"
#include "render/RotatedSprites.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/TileData.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// The first is for missiles that run out their ticks towards a fixed point, the second for those
// that reach an object.
constexpr int kArrivalExplosion = 14001, kHomingExplosion = 14027;
constexpr int kExplosionSpeed = 10, kArrivalDuration = 13, kHomingDuration = 9;
// These are gump art numbers, 20000 .. 20009, unlike the item art of the other effects.
constexpr int kLightningArt = 20000, kLightningFrames = 10, kLightningTicks = 6;
// Tested on each axis by itself, so the arrival zone is a square around the target point.
constexpr double kArrivalWindow = 24.0;
constexpr int kItemArtBase = 0x4000;

// The effects alive, oldest first.
struct EffectList {
    // Both ends are null exactly when count is 0. The links between effects are in the gumps
    // themselves, as olderEffect and newerEffect.
    CMissileGump* oldest = nullptr;
    CMissileGump* newest = nullptr;
    int count = 0;
};
EffectList g_effects;

// Null for serial 0, for an unknown serial and for an object that is not a mobile. Callers look at
// the serial again to tell "none named" from "not found".
CMobile* findMobile(std::uint32_t serial) {
    CDynamicObj* o = serial ? CObjectManager::FindObject(serial) : nullptr;
    return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

SpriteSize staticArtSize(int graphic) { return GetRleSpriteSize(GetArtItem(graphic + kItemArtBase)); }

// The centre of the object's screen rectangle in play-window pixels; off the draw table its tile's point.
void objectCentre(const CDynamicObj& o, double* x, double* y) {
    if (!o.listed) {
        EffectScreenPoint(o.location, false, x, y);
        return;
    }
    *x = o.rect.left + (o.rect.right - o.rect.left) / 2 - g_viewX;
    *y = o.rect.top + (o.rect.bottom - o.rect.top) / 2 - g_viewY;
}

// A hue past what an int holds is past the table too: drawn unhued.
int hueIndex(std::uint32_t hue) { return hue > static_cast<std::uint32_t>(INT_MAX) ? -1 : static_cast<int>(hue); }

// The span of an unrotated effect, with its hue and blend table made current.
BlitSpanFunc effectSpan(std::uint32_t hue, std::uint32_t renderMode) {
    // The low four bits of the render mode choose the blending; the rest are ignored here.
    const int mode = static_cast<int>(renderMode & 0xF);
    const bool blend = !IsBlendModeNone(mode);
    if (blend) SelectBlendTable(mode);
    if (hue == 0) return blend ? BlitSpanBlendTable : BlitSpanCopyWords;
    // Hue and blend table are shared state that the returned span works with, so the blit has to
    // follow before another effect makes its own current.
    SetCurrentHue(hueIndex(hue));
    return blend ? BlitSpanHueByGreenBlendTable : BlitSpanHueByGreen;
}

// A full turn is 256 steps, and 0 means flying left, the way unrotated art is drawn. On a screen
// whose y grows downwards, left gives 0, up 64, right 128 and down 192.
int directionAngle(double dx, double dy) {
    return (static_cast<int>(std::atan2(dy, dx) * 128.0 / std::numbers::pi) - 128) & 255;
}

EffectStep stepOf(const EffectRequest& e, std::uint32_t hue, std::uint32_t renderMode) {
    EffectStep s;
    s.type = e.type;
    s.graphic = e.graphic;
    // Objects are kept as serials, not pointers: a recorded step may be played after they are
    // gone, and MakeEffect looks them up again.
    s.source = e.ends.source ? e.ends.source->serial : 0;
    s.target = e.ends.target ? e.ends.target->serial : 0;
    s.from = e.ends.from;
    s.to = e.ends.to;
    s.speed = e.speed;
    s.duration = e.duration;
    s.backwards = e.backwards;
    s.pingPong = e.pingPong;
    s.fixedDirection = e.fixedDirection;
    s.explode = e.explode;
    s.hue = hue;
    s.renderMode = renderMode;
    return s;
}

CMissileGump* createOrRecord(const EffectRequest& e, std::uint32_t hue, std::uint32_t renderMode, bool hued) {
    const EffectStep s = stepOf(e, hue, renderMode);
    // Checked before recording, so a refused step enters no sequence.
    const int code = EffectStepCode(s, hued);
    if (code < 0) return nullptr;
    // Null is returned for a recorded step too, so to a caller null does not mean failure.
    if (IsSequencing()) {
        std::uint8_t bytes[sizeof s];
        // The step is stored as raw bytes, so EffectStep must stay trivially copyable and free of
        // pointers.
        std::memcpy(bytes, &s, sizeof s);
        GetEffectMaker().AppendStep(code, bytes);
        return nullptr;
    }
    return MakeEffect(s);
}

// Packets 0x70, 0xC0 and 0x23 and the recording of 0x7B.
class MissileEffectMaker final : public EffectMaker {
public:
    // The leading :: reaches the free function; without it the member would call itself without
    // end.
    void CreateEffect(const EffectRequest& e) override { ::CreateEffect(e); }
    void CreateHuedEffect(const EffectRequest& e, std::uint32_t hue, std::uint32_t renderMode) override {
        ::CreateHuedEffect(e, hue, renderMode);
    }
    void CreateDragEffectLocToLoc(int graphic, const EffectEnds& ends, int speed, bool fixedDirection,
                                  bool explode) override {
        ::CreateDragEffectLocToLoc(graphic, ends, speed, fixedDirection, explode);
    }
    void CreateDragEffectLocToObj(int graphic, const EffectEnds& ends, int speed, bool fixedDirection,
                                  bool explode) override {
        ::CreateDragEffectLocToObj(graphic, ends, speed, fixedDirection, explode);
    }
    void CreateDragEffectObjToLoc(int graphic, const EffectEnds& ends, int speed, bool fixedDirection,
                                  bool explode) override {
        ::CreateDragEffectObjToLoc(graphic, ends, speed, fixedDirection, explode);
    }
    void CreateDragEffectObjToObj(int graphic, const EffectEnds& ends, int speed, bool fixedDirection,
                                  bool explode) override {
        ::CreateDragEffectObjToObj(graphic, ends, speed, fixedDirection, explode);
    }
    // A recording that was begun but not played is destroyed here.
    void BeginSequence() override { recording_ = std::make_unique<CSequence>(); }
    void AppendStep(int code, std::span<const std::uint8_t> data) override {
        if (recording_) recording_->Append(code, data);
    }
    // The move leaves recording_ empty, so steps appended later are dropped until the next
    // BeginSequence.
    void PlaySequence(int repeat) override { CSequence::Play(std::move(recording_), repeat); }

private:
    std::unique_ptr<CSequence> recording_;
};

} // namespace

// One tile east moves the point 22 pixels right and 22 down, and z 10 lifts it by 40. The 43
// pixels put it at the foot of the tile's diamond; lightning goes without them.
void EffectScreenPoint(const WorldLoc& at, bool lightning, double* x, double* y) {
    *x = (at.x - at.y + kWorldTileWidth) * 22.0 - g_viewX;
    *y = (at.x + at.y) * 22.0 - at.z * 4.0 - g_viewY + (lightning ? 0 : 43);
}

// ---------------------------------------------------------------- the draw item

CMissileDrawItem::CMissileDrawItem(CMissileGump* missile) : owner(missile) {}

CMissileDrawItem::~CMissileDrawItem() {
    // Unhooked before the memory goes, so the draw list keeps no entry for a freed item.
    if (listed) RemoveFromDrawList();
    // The item may go before its gump or after it, so the gump is checked for being live before
    // its pointer to this item is cleared.
    if (owner && MemoryManager::isLive(owner) && owner->item == this) owner->item = nullptr;
}

void CMissileDrawItem::SyncLocation() {
    // The doubles keep the fractions and only the copy is cut: in steps of 0.4 from 100.4, x gives
    // tile 100, 100 (100.8) and then 101 (101.2).
    location = {static_cast<std::int16_t>(worldX), static_cast<std::int16_t>(worldY), static_cast<std::int16_t>(worldZ)};
}

void CMissileDrawItem::UpdateRect() {
    int w = 0, h = 0;
    if (owner->randomFrame) {
        GetGumpArtSize(owner->graphic, w, h);
    } else {
        const SpriteSize size = staticArtSize(owner->graphic);
        w = size.width;
        h = size.height;
    }
    // The screen point is the middle of the sprite's bottom edge: 44 x 60 pixels at (300, 200)
    // cover x 278 .. 322 and y 140 .. 200.
    const int left = static_cast<int>(std::floor(owner->screenX)) - w / 2;
    const int top = static_cast<int>(std::floor(owner->screenY)) - h;
    ScreenRect r{left, top, left + w, top + h};
    if (owner->angle != 0) {
        // Rotated about the sprite's own centre; the rotated blit draws the bounds' last row and column too.
        spriteRect_ = {0, 0, w, h};
        RotatedBounds(owner->angle, spriteRect_);
        r = {left + spriteRect_.left, top + spriteRect_.top, left + spriteRect_.right + 1, top + spriteRect_.bottom + 1};
    }
    // Rectangles are stored with the view origin added; code that draws or measures in the play
    // window takes it off again.
    rect = {r.left + g_viewX, r.top + g_viewY, r.right + g_viewX, r.bottom + g_viewY};
}

void CMissileDrawItem::DrawClip(const ScreenRect& clip) {
    if (!owner) return;
    const ScreenRect r = PlayRect();
    // Lightning is drawn as plain gump art; its hue and render mode are not looked at.
    if (owner->randomFrame) {
        const GumpArt art = GetGumpArt(owner->graphic);
        Color16* origin = BlitTargetPixel(0, 0);
        if (art.width <= 0 || !origin) return;
        DrawGumpArtClipped(BlitSpanCopy, art, clip, r.left, r.top, origin, BlitTargetPitch(), clip.bottom);
        return;
    }
    const ArtItem art = GetArtItem(owner->graphic + kItemArtBase);
    if (art.empty()) return;
    // Angle 0 takes the unrotated blit, for fixed effects as well as for missiles flying left.
    if (owner->angle == 0) {
        BlitRleSpriteClipped(effectSpan(owner->hue, owner->renderMode), art, clip, r.left, r.top);
        return;
    }
    // The rotated blits take the hue as an argument, so only the blend table is made current. They
    // also need spriteRect_, which UpdateRect must have filled for the same angle and graphic.
    const int mode = static_cast<int>(owner->renderMode & 0xF);
    const bool blend = !IsBlendModeNone(mode);
    if (blend) SelectBlendTable(mode);
    if (owner->hue != 0) {
        const int hue = hueIndex(owner->hue);
        if (blend)
            BlitRotatedHueBlend(art, spriteRect_, r.left, r.top, owner->angle, clip, hue);
        else
            BlitRotatedHue(art, spriteRect_, r.left, r.top, owner->angle, clip, hue);
    } else if (blend) {
        BlitRotatedBlend(art, spriteRect_, r.left, r.top, owner->angle, clip);
    } else {
        BlitRotatedCopy(art, spriteRect_, r.left, r.top, owner->angle, clip);
    }
}

// ---------------------------------------------------------------- making effects

CMissileGump::CMissileGump(const WorldLoc& from, const WorldLoc& to, const EffectArt& art, const MovingLook& look)
    : kind(Kind::Moving) {
    // No target serial is set, so beginMoving gives this missile a fixed number of ticks and it
    // does not home.
    double sx = 0, sy = 0;
    EffectScreenPoint(from, false, &sx, &sy);
    EffectScreenPoint(to, false, &targetX, &targetY);
    beginMoving(sx, sy, from, to, art, look);
}

CMissileGump::CMissileGump(const WorldLoc& from, CDynamicObj& to, const EffectArt& art, const MovingLook& look)
    : kind(Kind::Moving) {
    double sx = 0, sy = 0;
    EffectScreenPoint(from, false, &sx, &sy);
    objectCentre(to, &targetX, &targetY);
    // Must be set before beginMoving, which chooses homing or a timed flight by it.
    targetSerial = to.serial;
    beginMoving(sx, sy, from, to.location, art, look);
}

CMissileGump::CMissileGump(CDynamicObj& from, const WorldLoc& to, const EffectArt& art, const MovingLook& look)
    : kind(Kind::Moving) {
    double sx = 0, sy = 0;
    // The source gives the starting point alone; the missile does not follow it afterwards.
    objectCentre(from, &sx, &sy);
    EffectScreenPoint(to, false, &targetX, &targetY);
    beginMoving(sx, sy, from.location, to, art, look);
}

CMissileGump::CMissileGump(CDynamicObj& from, CDynamicObj& to, const EffectArt& art, const MovingLook& look)
    : kind(Kind::Moving) {
    double sx = 0, sy = 0;
    objectCentre(from, &sx, &sy);
    objectCentre(to, &targetX, &targetY);
    targetSerial = to.serial;
    beginMoving(sx, sy, from.location, to.location, art, look);
}

CMissileGump::CMissileGump(const WorldLoc& at, const EffectArt& art, const FixedLook& look)
    : kind(Kind::FixedAtLocation) {
    EffectScreenPoint(at, false, &screenX, &screenY);
    tile = at;
    beginFixed(art, look);
    // Frame, screen point and location are settled before the item enters the draw list, since it
    // is listed and measured by them.
    item = new CMissileDrawItem(this);
    item->worldX = at.x;
    item->worldY = at.y;
    item->worldZ = at.z;
    place();
    item->SyncLocation();
    item->AddToDrawList();
}

CMissileGump::CMissileGump(CMobile& on, const EffectArt& art, const FixedLook& look) : kind(Kind::FixedOnObject) {
    tile = on.location;
    // Set before attachTo and relistMobile, which hang the effect on the mobile and have it drawn
    // again. There is no item: DrawAttachedEffects paints this one.
    mobile = &on;
    beginFixed(art, look);
    place();
    attachTo(on);
    relistMobile();
}

// Strikes where the object stands now; the object itself is not kept, so the bolt does not follow
// it.
CMissileGump::CMissileGump(CDynamicObj& on) : kind(Kind::Lightning) { beginLightning(on.location); }

CMissileGump::CMissileGump(const WorldLoc& at) : kind(Kind::Lightning) { beginLightning(at); }

CMissileGump::~CMissileGump() {
    // Does nothing when Close or finish has taken the effect out already; it matters when the gump
    // is destroyed by another way.
    unlist();
    delete item;
    item = nullptr;
    detachFromMobile();
    // A sequence still attached goes with the effect: only an end in its own update continues it.
}

// Appends at the newest end, then closes from the other end while the limit is passed. Close
// lowers the count at once, so the loop ends, and the new effect is the last that could be chosen.
void CMissileGump::enlist() {
    olderEffect = g_effects.newest;
    newerEffect = nullptr;
    (g_effects.newest ? g_effects.newest->newerEffect : g_effects.oldest) = this;
    g_effects.newest = this;
    enlisted_ = true;
    ++g_effects.count;
    while (g_effects.count > ServerWindowLimits::kEffects) g_effects.oldest->Close();
}

void CMissileGump::unlist() {
    // Without this test a second call, with both links null by then, would clear both ends and
    // lose the whole list.
    if (!enlisted_) return;
    (olderEffect ? olderEffect->newerEffect : g_effects.oldest) = newerEffect;
    (newerEffect ? newerEffect->olderEffect : g_effects.newest) = olderEffect;
    olderEffect = newerEffect = nullptr;
    enlisted_ = false;
    --g_effects.count;
}

void CMissileGump::Close() {
    // Taken out here and not left to the destructor: deletion may be queued, and the loops that
    // close the oldest effect need the list to shrink at once.
    unlist();
    CGumpManager::DeleteGump(this);
}

// The head's prevOnMobile points to the last effect, so appending needs no walk. With A and B
// attached, A's prev is B; adding C makes B's next C, C's prev B and A's prev C. The last one's
// next stays null.
void CMissileGump::attachTo(CMobile& on) {
    auto* head = static_cast<CMissileGump*>(on.attachedEffects);
    if (!head) {
        on.attachedEffects = this;
        prevOnMobile = this;
        return;
    }
    CMissileGump* last = head->prevOnMobile;
    last->nextOnMobile = this;
    prevOnMobile = last;
    head->prevOnMobile = this;
}

void CMissileGump::detachFromMobile() {
    // A mobile that is gone takes its chain with it, so nothing is unhooked from it.
    if (!mobile || !MemoryManager::isLive(mobile)) return;
    auto* head = static_cast<CMissileGump*>(mobile->attachedEffects);
    // Taking A out of A, B, C makes B the head, and B inherits A's prevOnMobile, the tail C.
    // Further along the chain the neighbours are joined, and when the tail goes the head is told
    // the new one.
    if (head == this) {
        mobile->attachedEffects = nextOnMobile;
        if (nextOnMobile) nextOnMobile->prevOnMobile = prevOnMobile;
    } else if (head && prevOnMobile) {
        prevOnMobile->nextOnMobile = nextOnMobile;
        (nextOnMobile ? nextOnMobile : head)->prevOnMobile = prevOnMobile;
    }
    nextOnMobile = prevOnMobile = nullptr;
    // Lists the mobile again so that it is drawn without the effect.
    relistMobile();
}

void CMissileGump::beginMoving(double sx, double sy, const WorldLoc& from, const WorldLoc& to, const EffectArt& art,
                               const MovingLook& look) {
    name = "missile gump";
    AddToParent(nullptr);
    enlist();
    screenX = sx;
    screenY = sy;
    tile = to;
    hue = art.hue;
    renderMode = art.renderMode;
    explode = look.explode;
    orient = !look.fixedDirection;
    // Pixels flown per tick by a homing missile: speed 7 gives 20.
    homingStep = (look.speed + 3) * 2;
    item = new CMissileDrawItem(this);
    item->worldX = from.x;
    item->worldY = from.y;
    item->worldZ = from.z;
    // The constructors must have set targetX, targetY and targetSerial by now.
    const double dx = targetX - screenX, dy = targetY - screenY;
    if (targetSerial) {
        aimAt(targetX, targetY);
    } else {
        // Speed 5 covers 20 pixels a tick, so 300 pixels take n = 15 steps. The extra tick in
        // ticksLeft is the one that ends the flight, after the 15 moves have brought it to the
        // target.
        const int n = static_cast<int>(std::sqrt(dx * dx + dy * dy)) / (look.speed * 2 + 10);
        ticksLeft = n + 1;
        // Shorter than one step: no step, drawn at its start, gone after its first tick.
        if (n > 0) {
            stepX = dx / n;
            stepY = dy / n;
            // Divided by the same n, so the world position the missile is sorted by arrives
            // together with the pixels.
            item->stepX = static_cast<double>(to.x - from.x) / n;
            item->stepY = static_cast<double>(to.y - from.y) / n;
            item->stepZ = static_cast<double>(to.z - from.z) / n;
        }
        angle = orient ? directionAngle(dx, dy) : 0;
    }
    // For art without an animation record, a missile of fixed direction keeps a single frame.
    chooseFrames(art.graphic, orient);
    // Art without a record changes its frame on each tick, whatever the speed.
    frameInterval = animatedArt ? frameInterval : 1;
    place();
    item->SyncLocation();
    item->AddToDrawList();
}

void CMissileGump::beginFixed(const EffectArt& art, const FixedLook& look) {
    name = "missile gump";
    AddToParent(nullptr);
    enlist();
    hue = art.hue;
    renderMode = art.renderMode;
    stationary = true;
    // Counted down before the test in Update: a duration of 13 ends on the 13th tick, and 0 or
    // less on the first.
    ticksLeft = look.duration;
    backwards = look.backwards;
    pingPong = look.pingPong;
    chooseFrames(art.graphic, true);
    // Higher speed means fewer ticks per frame: speed 4 gives 7 and speed 10 gives 1, which is
    // also the least. Art with a record keeps the record's own timing.
    if (!animatedArt) frameInterval = std::max(1, 11 - look.speed);
}

void CMissileGump::beginLightning(const WorldLoc& at) {
    name = "missile gump";
    AddToParent(nullptr);
    enlist();
    tile = at;
    EffectScreenPoint(at, true, &screenX, &screenY);
    stationary = true;
    // More than a choice of frames: UpdateRect and DrawClip take this flag as the sign to use gump
    // art.
    randomFrame = true;
    firstGraphic = kLightningArt;
    lastGraphic = kLightningArt + kLightningFrames - 1;
    graphic = firstGraphic + Random(kLightningFrames);
    ticksLeft = kLightningTicks;
    item = new CMissileDrawItem(this);
    item->worldX = at.x;
    item->worldY = at.y;
    item->worldZ = at.z;
    place();
    item->SyncLocation();
    item->AddToDrawList();
}

void CMissileGump::chooseFrames(int art, bool frames) {
    // firstGraphic stays the base number, as the record's offsets are added to it later; graphic
    // is the frame shown.
    firstGraphic = graphic = lastGraphic = art;
    const AnimDataRecord& record = animCrap::Record(art);
    if (record.frameCount != 0) {
        animatedArt = true;
        animFrame = 0;
        graphic = art + record.offsets[0];
        // The start delay holds for the first frame only; stepFrame goes over to the record's
        // interval. At least 1, so a delay of 0 changes frames on each tick.
        frameInterval = std::max<int>(1, record.startDelay);
        return;
    }
    // A quality byte of 0 gives one frame.
    if (frames) lastGraphic = art + std::max<int>(1, TileData::Item(art).quality) - 1;
}

// Sets a step of homingStep pixels along the straight line to the point. With (60, 80) still to go
// and a step of 20, the distance is 100, the scale 0.2 and the step (12, 16).
void CMissileGump::aimAt(double tx, double ty) {
    targetX = tx;
    targetY = ty;
    const double dx = targetX - screenX, dy = targetY - screenY;
    const double distance = std::sqrt(dx * dx + dy * dy);
    if (orient) angle = directionAngle(dx, dy);
    // On the target already: no step (the arrival test ends it).
    const double scale = distance > 0 ? homingStep / distance : 0;
    stepX = dx * scale;
    stepY = dy * scale;
    if (!item) return;
    // The same share of the remaining tiles, from where the item is now, so tile and pixels reach
    // the target together. It reads tile, which must already be the target's.
    item->stepX = (tile.x - item->worldX) * scale;
    item->stepY = (tile.y - item->worldY) * scale;
    item->stepZ = (tile.z - item->worldZ) * scale;
}

// The target moved to another tile: aim at where it stands now. A gone target leaves the last point.
void CMissileGump::homeOnTarget() {
    const CDynamicObj* target = CObjectManager::FindObject(targetSerial);
    if (!target) return;
    const WorldLoc& at = target->location;
    // Compared by tile, so movement inside a tile does not change the course.
    if (at.x == tile.x && at.y == tile.y && at.z == tile.z) return;
    // Has to precede aimAt, which works out the world steps from it.
    tile = at;
    double tx = 0, ty = 0;
    objectCentre(*target, &tx, &ty);
    aimAt(tx, ty);
}

void CMissileGump::stepFrame() {
    // An interval of 3 changes the frame on every third call.
    if (++tickCounter < frameInterval) return;
    tickCounter = 0;
    if (animatedArt) {
        const AnimDataRecord& record = animCrap::Record(firstGraphic);
        // At most 64 offsets of a record are used, even if its count says more.
        const int count = std::min<int>(record.frameCount, 64);
        if (count <= 0) return;
        animFrame = (animFrame + 1) % count;
        graphic = firstGraphic + record.offsets[animFrame];
        frameInterval = std::max<int>(1, record.interval);
        return;
    }
    if (randomFrame) {
        graphic = firstGraphic + Random(lastGraphic - firstGraphic + 1);
        return;
    }
    // A lone frame must stop here: turning round in a ping-pong run would step outside the range.
    if (firstGraphic == lastGraphic) return;
    // Ping-pong over 10 .. 13 shows 10, 11, 12, 13, 12, 11, 10, 11: it turns without repeating the
    // end frame. A plain backwards run goes from 10 to 13.
    if (!backwards) {
        if (++graphic > lastGraphic) {
            graphic = pingPong ? lastGraphic - 1 : firstGraphic;
            backwards = pingPong;
        }
    } else if (--graphic < firstGraphic) {
        graphic = pingPong ? firstGraphic + 1 : lastGraphic;
        backwards = !pingPong;
    }
}

void CMissileGump::place() {
    // Rounded down and not cut towards 0, so the spacing stays even left of and above the window:
    // -0.5 gives -1.
    x = static_cast<int>(std::floor(screenX));
    y = static_cast<int>(std::floor(screenY));
}

void CMissileGump::relistItem() {
    if (!item) return;
    // Removed while location still names the tile it was listed under, and only then moved and
    // listed again.
    item->RemoveFromDrawList();
    item->SyncLocation();
    item->AddToDrawList();
}

void CMissileGump::relistMobile() {
    // A mobile off the draw list stays off it; relisting must not bring it into view.
    if (!mobile || !MemoryManager::isLive(mobile) || !mobile->listed) return;
    mobile->RemoveFromDrawList();
    mobile->AddToDrawList();
}

void CMissileGump::explodeAt(int art, const WorldLoc& at, int duration) {
    // The pointer is not kept: the explosion enters the effect list and ends by its own ticks. It
    // takes over the missile's hue and render mode.
    new CMissileGump(at, EffectArt{art, hue, renderMode}, FixedLook{kExplosionSpeed, duration, false, false});
}

void CMissileGump::finish() {
    // Stops a further Update while the deletion is still queued.
    finished_ = true;
    unlist();
    delete item;
    item = nullptr;
    // Moved into a local first, because the members may be gone after DeleteGump; the last call
    // touches only the local.
    std::unique_ptr<CSequence> next = std::move(sequence);
    CGumpManager::DeleteGump(this); // may free this at once
    CSequence::Continue(std::move(next));
}

void CMissileGump::Offset(int dx, int dy) {
    // Position and target shift together, so the remaining path is the same and the steps need no
    // change. World coordinates are not affected by a scrolled view.
    screenX += dx;
    screenY += dy;
    targetX += dx;
    targetY += dy;
    place();
}

void CMissileGump::Update() {
    // Queued for deletion (closed, or gone with its mobile): nothing more happens.
    if (finished_ || !visible) return;
    // An explosion or a sequence's next effect may end the oldest, which may be this one.
    GumpCallbackScope scope;
    // Without an item only an effect on a mobile can go on; one whose mobile is forgotten ends
    // here.
    if (!item && !(stationary && kind == Kind::FixedOnObject && mobile)) {
        finish();
        return;
    }
    // Kept to see below whether stepFrame changed the picture.
    const int shown = graphic;
    if (kind == Kind::Moving) {
        if (targetSerial) {
            // Comes before the arrival test, so that the distance is measured to where the target
            // stands now.
            homeOnTarget();
            const double dx = targetX - screenX, dy = targetY - screenY;
            if (std::abs(dx) < kArrivalWindow && std::abs(dy) < kArrivalWindow) {
                if (explode) explodeAt(kHomingExplosion, {tile.x, tile.y, static_cast<std::int16_t>(tile.z + 1)},
                                       kHomingDuration);
                finish();
                return;
            }
            // A step never carries the effect past its target point.
            if (homingStep * homingStep >= dx * dx + dy * dy) {
                // With 26 pixels left and a step of 40 the missile is put on the target and
                // arrives on the next tick, where it would otherwise fly past and turn back.
                screenX = targetX;
                screenY = targetY;
                item->worldX = tile.x;
                item->worldY = tile.y;
                item->worldZ = tile.z;
                // The item's steps are added further down; left as they were, they would push it
                // off the tile just set.
                item->stepX = item->stepY = item->stepZ = 0;
            } else {
                screenX += stepX;
                screenY += stepY;
            }
        } else {
            // Tested before the move, so the last tick ends the flight without drawing a step
            // beyond the target.
            if (--ticksLeft <= 0) {
                if (explode) explodeAt(kArrivalExplosion, tile, kArrivalDuration);
                finish();
                return;
            }
            screenX += stepX;
            screenY += stepY;
        }
        place();
    }
    stepFrame();
    if (stationary) {
        if (--ticksLeft <= 0) {
            finish();
            return;
        }
        // A standing effect with the same frame looks the same, so nothing is listed again.
        if (graphic == shown) return;
        if (kind == Kind::FixedOnObject) {
            relistMobile();
            return;
        }
    } else {
        // Moving effects are relisted each tick, as their place changes even when the frame does
        // not.
        item->worldX += item->stepX;
        item->worldY += item->stepY;
        item->worldZ += item->stepZ;
    }
    relistItem();
}

// ---------------------------------------------------------------- creators

CMissileGump* MakeEffect(const EffectStep& s) {
    const EffectArt art{s.graphic, s.hue, s.renderMode};
    CMobile* source = findMobile(s.source);
    // A source that was named but is gone drops the effect, for each type, instead of starting it
    // at the stored location. Type 0 treats its target the same way.
    if (s.source && !source) return nullptr;
    switch (s.type) {
    case 0: {
        CMobile* target = findMobile(s.target);
        if (s.target && !target) return nullptr;
        const MovingLook look{s.speed, s.fixedDirection != 0, s.explode != 0};
        // Objects win over locations: s.from and s.to are used only for an end without a mobile.
        if (source && target) return new CMissileGump(*source, *target, art, look);
        if (source) return new CMissileGump(*source, s.to, art, look);
        if (target) return new CMissileGump(s.from, *target, art, look);
        return new CMissileGump(s.from, s.to, art, look);
    }
    // Lightning and type 3 need a source mobile; type 2 stands at s.from even when a source was
    // given.
    case 1: return source ? new CMissileGump(*source) : nullptr;
    case 2: return new CMissileGump(s.from, art, FixedLook{s.speed, s.duration, s.backwards != 0, s.pingPong != 0});
    case 3:
        return source ? new CMissileGump(*source, art, FixedLook{s.speed, s.duration, s.backwards != 0, s.pingPong != 0})
                      : nullptr;
    default: return nullptr;
    }
}

CMissileGump* CreateEffect(const EffectRequest& effect) { return createOrRecord(effect, 0, 0, false); }

CMissileGump* CreateHuedEffect(const EffectRequest& effect, std::uint32_t hue, std::uint32_t renderMode) {
    return createOrRecord(effect, hue, renderMode, true);
}

CMissileGump* CreateDragEffectLocToLoc(int graphic, const EffectEnds& ends, int speed, bool fixedDirection, bool explode) {
    // Drag effects skip EffectStep and the recording, so they appear at once even while a sequence
    // is being built. Their ends may be objects other than mobiles.
    return new CMissileGump(ends.from, ends.to, EffectArt{graphic}, MovingLook{speed, fixedDirection, explode});
}

CMissileGump* CreateDragEffectLocToObj(int graphic, const EffectEnds& ends, int speed, bool fixedDirection, bool explode) {
    if (!ends.target) return CreateDragEffectLocToLoc(graphic, ends, speed, fixedDirection, explode);
    return new CMissileGump(ends.from, *ends.target, EffectArt{graphic}, MovingLook{speed, fixedDirection, explode});
}

CMissileGump* CreateDragEffectObjToLoc(int graphic, const EffectEnds& ends, int speed, bool fixedDirection, bool explode) {
    if (!ends.source) return CreateDragEffectLocToLoc(graphic, ends, speed, fixedDirection, explode);
    return new CMissileGump(*ends.source, ends.to, EffectArt{graphic}, MovingLook{speed, fixedDirection, explode});
}

CMissileGump* CreateDragEffectObjToObj(int graphic, const EffectEnds& ends, int speed, bool fixedDirection, bool explode) {
    // A missing end falls back to its location step by step: without a source this goes to
    // LocToObj, which goes on to LocToLoc when the target is missing too.
    if (!ends.source) return CreateDragEffectLocToObj(graphic, ends, speed, fixedDirection, explode);
    if (!ends.target) return CreateDragEffectObjToLoc(graphic, ends, speed, fixedDirection, explode);
    return new CMissileGump(*ends.source, *ends.target, EffectArt{graphic}, MovingLook{speed, fixedDirection, explode});
}

// ---------------------------------------------------------------- drawing with mobiles

void DrawStaticArt(int graphic, const ScreenRect& rect, const ScreenRect& clip, std::uint32_t hue,
                   std::uint32_t renderMode) {
    const ArtItem art = GetArtItem(graphic + kItemArtBase);
    if (art.empty()) return;
    BlitRleSpriteClipped(effectSpan(hue, renderMode), art, clip, rect.left - g_viewX, rect.top - g_viewY);
}

void DrawAttachedEffects(const CMobile& mobile, const ScreenRect& clip) {
    // The effect is centred on the middle of the mobile's picture, not on its feet. The view
    // origin is still in these numbers; DrawStaticArt takes it off.
    const int cx = mobile.rect.left + (mobile.rect.right - mobile.rect.left) / 2;
    const int cy = mobile.rect.top + (mobile.rect.bottom - mobile.rect.top) / 2;
    for (auto* e = static_cast<CMissileGump*>(mobile.attachedEffects); e && MemoryManager::isLive(e); e = e->nextOnMobile) {
        const SpriteSize size = staticArtSize(e->graphic);
        const int left = cx - size.width / 2, top = cy - size.height / 2;
        DrawStaticArt(e->graphic, {left, top, left + size.width, top + size.height}, clip, e->hue, e->renderMode);
    }
}

void DeleteAttachedEffects(CMobile& mobile) {
    auto* e = static_cast<CMissileGump*>(mobile.attachedEffects);
    // The chain is cut from the mobile first, so nothing can reach it there while its effects are
    // being closed.
    mobile.attachedEffects = nullptr;
    while (e && MemoryManager::isLive(e)) {
        // Read before the links are cleared and before Close, which may free the effect.
        CMissileGump* next = e->nextOnMobile;
        e->nextOnMobile = e->prevOnMobile = nullptr;
        e->ForgetMobile();
        // Dropped, not continued: the rest of a sequence does not play once its mobile goes. With
        // visible at 0, Update leaves an effect alone that is only queued for deletion.
        e->sequence.reset();
        e->visible = 0;
        e->Close();
        e = next;
    }
}

int LiveEffectCount() { return g_effects.count; }

// Close takes the effect out of the list at once, so oldest moves on each round and the loop ends.
void CloseEveryEffect() {
    while (CMissileGump* e = g_effects.oldest) e->Close();
}

// Called with the pixels the picture moves by, so that effects in flight keep their place over the
// ground.
void OffsetEveryEffect(int dx, int dy) {
    for (CMissileGump* e = g_effects.oldest; e; e = e->newerEffect) e->Offset(dx, dy);
}

EffectMaker& GumpEffectMaker() {
    static auto* maker = new MissileEffectMaker(); // outlives the exit list
    return *maker;
}
