/*
 * Runs the life of creatures and the player: their listing, worn items, actions, footsteps and
 * idle movements. The constructor enters a mobile in the object manager's list and in the cell
 * buckets, and the destructor undoes both after ending its action, effects, trade and worn items.
 * Actions come in through PlayAction, which either records them as a sequence step or hands them
 * to StartAction; that fills the action fields which the footsteps read and joins the
 * action-animation list. The player's class adds the walk keys and a wider redraw when its
 * notoriety changes.
 */
#include "world/Mobiles.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "net/EffectHandlers.h"
#include "net/HandlerSeams.h"
#include "platform/clock.h"
#include "render/GraphicManager.h"
#include "render/MissileGump.h"
#include "world/MobileCells.h"
#include "world/ObjectManager.h"
#include "world/TileData.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <cstring>

namespace {

// Notoriety values of 100 and more are read modulo 100; once one is seen, the targeting warning
// changes its wording for the rest of the run.
bool g_notorietyBelow100 = true;

} // namespace

bool NotorietyWarningFlag() { return g_notorietyBelow100; }
void ForgetNotorietyWarning() { g_notorietyBelow100 = true; }

CMobile::CMobile(std::uint32_t objectSerial, int body, int increment)
    : CContainerObj(objectSerial, body, increment) {
    g_objects.mobiles.PushFront(this);
    MobileCells::Place(this);
    lastMoveTime = platform::GetTickCount();
    ++g_objects.liveMobiles;
}

CMobile::~CMobile() {
    active = 1;
    CDynamicObj::RemoveFromWorld();
    CObjectManager::RemoveDeathLink(0, serial, true);
    animating = 0;
    // Leaving the world ends a sequence waiting on the action; nothing it would play is made.
    actionSequence.reset();
    // Passing true keeps a death action that hands over to its corpse from releasing the mobile,
    // which is already being destroyed.
    StopActionAnim(true);
    DeleteAttachedEffects(*this);
    if (tradeGump) GetWorldWindows().CancelTrade(this, tradeGump);
    tradeGump = nullptr;
    // A player following this mobile stops, so that followedSerial does not go on naming a mobile
    // that has gone.
    if (pPlayerObject && pPlayerObject != this && pPlayerObject->following &&
        pPlayerObject->followedSerial == serial) {
        pPlayerObject->following = 0;
        pPlayerObject->followedSerial = 0;
    }
    for (CDynamicObj*& worn : layers) {
        CDynamicObj* item = worn;
        if (!item) continue;
        item->Release();
        worn = nullptr;
    }
    ReleaseTakenOff();
    g_objects.mobiles.Remove(this);
    MobileCells::Remove(this);
    --g_objects.liveMobiles;
}

// An item has a single pair of taken-off links, and PushBack does nothing while they are in use,
// so the item has to leave an earlier keeper's list before it can join this one.
void CMobile::KeepTakenOff(CDynamicObj* item) {
    item->LeaveTakenOff();
    takenOff.PushBack(item);
    item->takenOffBy = this;
}

// The head is read afresh on each pass because releasing an item changes the list; a saved next
// pointer could go stale.
void CMobile::ReleaseTakenOff() {
    while (CDynamicObj* item = takenOff.head) {
        item->Release();
        // A released item always leaves the list; never loop on one that did not.
        if (takenOff.head == item) takenOff.Remove(item);
    }
}

// Each pair is a body and its art number; a body without a pair gives -1, which callers must treat
// as no art.
int CMobile::GetArt() const {
    static constexpr int kIcons[][2] = {{5, 24861},   {201, 24859}, {212, 24862}, {225, 24866}, {6, 24858},
                                        {204, 24868}, {214, 24857}, {226, 24864}, {200, 24863}, {205, 24869},
                                        {217, 24860}, {228, 24865}, {211, 24856}, {238, 24867}, {291, 24870},
                                        {292, 24871}};
    for (const auto& icon : kIcons)
        if (icon[0] == graphic) return icon[1];
    return -1;
}


void CMobile::SetNotoriety(int value) {
    notoriety = value;
    DirtyOwnRect();
}

// A stored 103 reads as 3 and also clears the warning flag, so this getter has a lasting side
// effect.
int CMobile::GetNotoriety() const {
    if (notoriety >= 100) g_notorietyBelow100 = false;
    return notoriety % 100;
}

// The replaced body is written back to graphic, not just used for the lookup, which keeps the
// table index below 1000. Falling takes precedence over running and lengthens the walk value: a
// fallHeight of 25 gives 25 / 11 = 2, so 4 frames are added.
int CMobile::GetMovesPerTile() {
    if (graphic >= 1000) graphic = 50;
    const int walk = MovesPerTile[graphic][0];
    if (falling) return walk + (fallHeight / 11) * 2;
    return running ? MovesPerTile[graphic][1] : walk;
}

void CMobile::PlayAction(int newAction, int frameCount, int delay, int repeatCount, bool backwards, bool repeat) {
    if (IsSequencing()) {
        ActionStep step;
        step.serial = serial;
        step.action = newAction;
        step.frameCount = frameCount;
        step.delay = delay;
        step.repeatCount = repeatCount;
        step.backwards = backwards;
        step.repeat = repeat;
        std::uint8_t bytes[sizeof step];
        std::memcpy(bytes, &step, sizeof step);
        GetEffectMaker().AppendStep(kActionStep, bytes);
        return;
    }
    StartAction(newAction, frameCount, delay, repeatCount, backwards, repeat);
}

void CMobile::StartAction(int newAction, int frameCount, int delay, int repeatCount, bool backwards, bool repeat) {
    // Counts of 0 play once; with 0 the last frame and repetition would never be met.
    frameCount = std::clamp(frameCount, 1, 0xFFFF);
    // The upper limit is lower than for frames because the repetition fields are signed 16-bit
    // numbers.
    repeatCount = std::clamp(repeatCount, 1, 0x7FFF);
    lastMoveTime = platform::GetTickCount();
    const bool wasListed = listed != 0;
    // A listed mobile is off the draw list while its action fields change and is entered again
    // with the new ones; one that was not listed stays off.
    if (wasListed) RemoveFromDrawList();
    animating = 1;
    action = static_cast<std::uint16_t>(newAction);
    actionFrameCount = static_cast<std::uint16_t>(frameCount);
    actionDelay = static_cast<std::uint16_t>(delay);
    actionSubCounter = 0;
    actionBackwards = backwards ? 1 : 0;
    actionRepeat = repeat ? 1 : 0;
    actionRepeatCount = static_cast<std::int16_t>(repeatCount);
    // A backwards action starts at its far end: 5 frames and 2 repetitions start at frame 4 with
    // index 1, where a forward one starts at 0 and 0.
    actionFrame = static_cast<std::uint16_t>(backwards ? frameCount - 1 : 0);
    actionRepeatsLeft = static_cast<std::int16_t>(backwards ? repeatCount - 1 : 0);
    StartActionAnim();
    if (wasListed) AddToDrawList();
}

// The serial gets its top bit before the link is made, so the link joins the corpse to the changed
// serial. A corpse serial of 0 makes no link, but the action still plays. Every action number
// chosen here is 128 or more and so carries the 0x80 bit that marks a death; body 170, for
// example, plays 136 with 15 frames.
void CMobile::PlayDeath(std::uint32_t corpseSerial, bool flag) {
    SetSerial(serial | 0x80000000u);
    if (corpseSerial != 0) CObjectManager::AddDeathLink(corpseSerial, serial, direction, flag ? 1 : 0);
    int deathAction = 0, frames = 5;
    if (graphic < 150) {
        deathAction = flag ? 130 : 131;
    } else if (graphic < 200) {
        deathAction = 136;
        frames = 15;
    } else if (graphic < 400) {
        deathAction = flag ? 136 : 140;
    } else {
        deathAction = flag ? 149 : 150;
    }
    PlayAction(deathAction, frames, 0, 1, false, false);
}

bool CMobile::StopAction() {
    animating = 0;
    return StopActionAnim(false);
}

void CMobile::PlayFootsteps() {
    if (graphic < 400 || graphic > 999 || IsGhost() || idle || (status & StatusHidden) || !cfg::Footsteps) return;
    int group = 0, frameCount = 10;
    if (layers[25]) {
        group = running ? 24 : 23;
        frameCount = 5;
    } else if (IsPlayer() && layers[1] && (layers[1]->GetTileFlags() & TileFlags::LightSource)) {
        group = running ? 6 : 2;
    } else {
        group = running ? 4 : 0;
    }
    // The walk cycle repeats after frameCount - 1 frames. The second modulo brings a negative
    // counter into range: with a period of 9, -1 becomes 8.
    const int period = frameCount - 1;
    int frame = ((frameCounter % period) + period) % period;
    if (animating) {
        // A running action replaces the walk's group and frame. The mask drops the death bit, so
        // 149 becomes group 21, which has no footstep sound.
        group = action & 0x7F;
        frame = actionFrame;
    }
    int sound = 0;
    if (group <= 7 || group == 23)
        sound = frame == 1 ? 299 : frame == 6 ? 300 : 0;
    else if (group == 24)
        sound = frame == 1 ? 297 : frame == 3 ? 298 : 0;
    if (sound == 0) return;
    if (IsPlayer())
        GetWorldSound().PlaySound(sound, 0, -1000, false, 14, true);
    else
        GetWorldSound().PlaySoundAt(sound, location, 1.0f, false, 14, true);
}

// Idle actions need an unmounted mobile, at most 20 live ones and at least 15001 ticks since
// lastMoveTime. The draw widens with the crowd: 10 live mobiles pass 160 to Random, and a result
// above 1 does nothing. StartAction sets lastMoveTime again, so the wait begins anew after each
// idle action.
void CMobile::ChooseIdleAction() {
    if (layers[25]) return;
    const int live = g_objects.liveMobiles;
    if (live > 20 || platform::GetTickCount() - lastMoveTime < 15001) return;
    const int r = Random(4 * live + 120);
    if (r > 1) return;
    struct Choice {
        int action, frames;
        bool repeat;
    };
    Choice c{};
    // Bodies 21 and 5 are tested first because the range below 150 would otherwise take them.
    if (graphic == 21)
        c = r == 0 ? Choice{18, 5, true} : Choice{17, 5, true};
    else if (graphic == 5)
        c = {17, 5, false};
    else if (graphic < 150)
        c = r == 0 ? Choice{18, 5, false} : Choice{17, 5, false};
    else if (graphic < 200)
        c = r == 0 ? Choice{4, 20, false} : Choice{3, 15, false};
    else if (graphic < 400)
        c = r == 0 ? Choice{10, 3, false} : Choice{9, 5, false};
    else
        c = r == 0 ? Choice{6, 5, false} : Choice{5, 5, true};
    // The mobile's own fidget, never a step of a sequence the server is recording.
    StartAction(c.action, c.frames, 0, 1, false, c.repeat);
}

// Steps are queued from index 0, so with queuedSteps at 2 the destination is steps[1].
WorldLoc CMobile::DestinationLoc() const {
    if (queuedSteps <= 0) return location;
    const MobileStep& s = steps[queuedSteps - 1];
    return {s.x, s.y, s.z};
}

CPlayerMobile::CPlayerMobile(std::uint32_t objectSerial, int body, int increment)
    : CMobile(objectSerial, body, increment) {}

// This runs before the base destructor, which therefore finds pPlayerObject null and skips its
// test for a following player.
CPlayerMobile::~CPlayerMobile() {
    if (pPlayerObject == this) pPlayerObject = nullptr;
}

// The player's own mobile is on this list as well, so its rectangle is redrawn along with the
// others.
void CPlayerMobile::SetNotoriety(int value) {
    notoriety = value;
    for (CMobile* m = g_objects.mobiles.head; m; m = g_objects.mobiles.Next(m)) m->DirtyOwnRect();
}

// Zero marks a free slot, so a key of 0 is never held, and a key that arrives while all five slots
// are full is dropped.
void CPlayerMobile::AddWalkKey(std::uint32_t key) {
    for (std::uint32_t& slot : fastWalkKeys)
        if (slot == 0) {
            slot = key;
            return;
        }
}

void CPlayerMobile::SetWalkKey(std::uint32_t key, int slot) {
    if (slot >= 0 && slot < 5) fastWalkKeys[slot] = key;
}

std::uint32_t CPlayerMobile::TakeWalkKey() {
    for (std::uint32_t& slot : fastWalkKeys)
        if (slot != 0) {
            const std::uint32_t key = slot;
            slot = 0;
            return key;
        }
    return 0;
}

bool IsLayerCovered(int layer, const CDynamicObj* const layers[kLayerCount]) {
    switch (layer) {
    case 3:
    case 4: return layers[24] != nullptr;
    case 11: return layers[22] && layers[22]->graphic == 8270;
    case 13:
    case 19: return layers[22] != nullptr;
    default: return false;
    }
}
