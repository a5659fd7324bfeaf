/*
 * Turns server records into world objects and keeps them current. The record handlers look an
 * object up by serial, then create, update or release it; steps of mobiles are only queued there,
 * and UpdateMovement plays them one frame per call and drops what has gone out of range. A pick-up
 * releases the object at once and keeps a snapshot, from which a refusal builds it again. Overhead
 * texts and death links are stored by serial outside the objects, so they outlive a release. A
 * release can take other objects with it, so the list walks choose their next object before it and
 * check that it is still live.
 */
#include "world/ObjectManager.h"

#include "core/CApp.h"
#include "core/FileManager.h"
#include "core/MemoryManager.h"
#include "core/QXReport.h"
#include "core/Utilities.h"
#include "gumps/Gump.h"
#include "net/ClientSock.h"
#include "net/StatusHandlers.h"
#include "net/PacketBuilders.h"
#include "platform/clock.h"
#include "render/AnimatedArt.h"
#include "render/DrawManager.h"
#include "windows/PartyList.h"
#include "world/MapManager.h"
#include "world/MobileCells.h"
#include "world/Multis.h"
#include "world/PathManager.h"
#include "world/Walking.h"
#include "world/WorldSeams.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <vector>

DraggedItem CObjectManager::pickUp;
bool CObjectManager::holding = false;
bool CObjectManager::contentsLoading = false;
std::uint32_t CObjectManager::lastUsedSerial = 0;

namespace {

// Counted in tiles on each axis around the player's position. UpdateMovement uses the same value
// to release objects and to place or remove multi components.
constexpr int kWorldRange = 18;
constexpr int kFollowPathLimit = 100;

// A copy of one overhead text, keyed by the serial of its object, so that it can be put back when
// an item with that serial is created again.
struct SavedText {
    std::uint32_t serial = 0;
    std::string text;
    std::u16string wide;
    bool unicode = false;
    std::string language;
    std::uint16_t hue = 0, font = 0;
    std::uint8_t age = 0;
    std::uint32_t startTime = 0, lifetime = 0;
};

std::list<SavedText> g_savedTexts;
DeathLinkTable g_deathLinks;
// Keeps the message box of framesPerTile to one showing; without it a body with no frames would
// raise the box on every call.
bool g_movesPerTileWarned = false;

bool isPlayerSerial(std::uint32_t serial) { return pPlayerObject && pPlayerObject->serial == serial; }

bool isPartyMember(std::uint32_t serial) { return g_partyList.IsMember(serial); }

// True when inner lies inside outer at any depth (or is outer).
bool holds(const CObj* outer, const CObj* inner) {
    // Climbs the parent chain from inner. Objects that are not server objects have no parent, so
    // the climb ends there with false.
    for (const CObj* o = inner; o; o = o->IsServerObject() ? static_cast<const CDynamicObj*>(o)->parent : nullptr)
        if (o == outer) return true;
    return false;
}

// Takes the object out of the world without releasing it, so it can still be found by serial.
// UpdateMovement skips it while active is 0; HandleMove and HandleEquip set active again.
void park(CDynamicObj* o) {
    o->RemoveFromWorld();
    o->active = 0;
}

// Seam wrap: objects across the wrap of the world stay beside a player near the seam.
void wrapNearPlayer(int& x, int& y) {
    const WorldLoc& p = MapManager::position;
    // Only the part of the map below x 5120 wraps; a player beyond it sees coordinates unchanged.
    if (p.x >= 5120) return;
    // With the player at x 5, an object at x 5110 becomes -10 and so counts as 15 tiles away, not
    // 5105.
    if (p.x < 18 && x > 5102) x -= 5120;
    else if (p.x > 5101 && x < 19) x += 5120;
    // The same on the y axis with a size of 4096: for a player at y 4090, an object at y 3 becomes
    // 4099.
    if (p.y < 18 && y > 4078) y -= 4096;
    else if (p.y > 4077 && y < 19) y += 4096;
}

// Bodies whose frame counter runs while they stand (flames, water, lights of some creatures).
bool animatesIdle(const CMobile* m) {
    const int body = m->graphic;
    if (body == 13 || body == 15 || body == 16 || body == 574) return true;
    // Bodies from 400 up, other than 574, go on to the test below and animate only while the
    // object on layer 2 is a light source.
    const bool ordinary = body <= 12 || body == 14 || (body >= 17 && body <= 399);
    if (ordinary) return false;
    const CDynamicObj* held = m->layers[2];
    return held && (held->GetTileFlags() & TileFlags::LightSource);
}

// A listed mobile leaves the draw list before its counter changes and is added again after; one
// that was not listed stays off the list.
void advanceIdleFrame(CMobile* m) {
    const bool wasListed = m->listed != 0;
    if (wasListed) m->RemoveFromDrawList();
    ++m->frameCounter;
    if (wasListed) m->AddToDrawList();
}

// Frames per tile of the mobile's step, shown once when a body has none.
int framesPerTile(CMobile* m) {
    // The result is at least 1, so takeStep can subtract 1 from it without making framesLeft
    // negative.
    const int n = m->GetMovesPerTile();
    if (n > 0) return n;
    if (!g_movesPerTileWarned) {
        g_movesPerTileWarned = true;
        ShowMessageBox("MovesPerTile()==0", "UpdateMovement:", false);
    }
    return 1;
}

void setStepOffset(CMobile* m, int n) {
    StepOffset(m->direction, m->framesLeft, n, &m->stepOffsetX, &m->stepOffsetY);
}

// Takes the first queued step of a mobile.
void takeStep(CMobile* m) {
    const MobileStep s = m->steps[0];
    m->direction = s.direction & 0x7F;
    // A drop of more than 21 counts as a fall: from z 40 to z 10 sets fallHeight to 30, while a
    // drop of exactly 21 is an ordinary step.
    m->falling = (m->location.z - s.z) > 21 ? 1 : 0;
    if (m->falling) m->fallHeight = m->location.z - s.z;
    m->running = (s.direction & 0x80) ? 1 : 0;
    m->graphic = static_cast<std::uint16_t>(s.body & 0x3FFF);
    m->previousLoc = m->location;
    const int dx = s.x - m->location.x, dy = s.y - m->location.y;
    m->location = {s.x, s.y, s.z};
    // Comes after the new location is stored, as Place is given only the mobile.
    MobileCells::Place(m);
    m->SetStatusFlags(s.status);
    // Only a move to one of the eight adjoining tiles is spread over frames. A longer jump, or a
    // change of facing, body or flags on the spot, leaves framesLeft at 0 and is complete at once.
    const bool neighbour = std::abs(dx) <= 1 && std::abs(dy) <= 1 && (dx != 0 || dy != 0);
    // With 4 frames per tile framesLeft becomes 3. The next calls of stepMobile make it 2, 1 and
    // 0, and the call that reaches 0 can already take the following step.
    if (neighbour) m->framesLeft = framesPerTile(m) - 1;
    for (int i = 1; i < m->queuedSteps; ++i) m->steps[i - 1] = m->steps[i];
    --m->queuedSteps;
}

// One game step of a mobile other than the player; false when the mobile was released (a death
// action that handed over to its corpse).
bool stepMobile(CMobile* m, std::uint32_t now) {
    bool leftTable = false, moved = false;
    if (m->framesLeft || m->queuedSteps) {
        m->lastMoveTime = now;
        if (m->listed) {
            GetWorldLight().DirtyLightShape(m);
            m->RemoveFromDrawList();
            leftTable = true;
        }
        // A true result means that the mobile is gone, so the function returns without using m
        // again.
        if (m->animating && m->StopAction()) return false;
        ++m->frameCounter;
    } else if (m->idle) {
        if (!m->warMode && !m->animating) m->ChooseIdleAction();
        if (animatesIdle(m)) advanceIdleFrame(m);
    } else if (now - m->lastMoveTime > 2000 || m->graphic == 80 || m->graphic == 81) {
        m->idle = 1;
        m->frameCounter = 3;
        if (m->listed) {
            m->RemoveFromDrawList();
            leftTable = true;
        }
    }
    // Counted down before the queue is looked at, so that a finished step and the start of the
    // next share one call and a walking mobile does not pause between tiles.
    if (m->framesLeft) --m->framesLeft;
    if (m->framesLeft == 0 && m->queuedSteps > 0) {
        takeStep(m);
        moved = true;
    }
    // A standing mobile passes 1, which avoids framesPerTile and its warning for a body that is
    // not moving.
    setStepOffset(m, m->framesLeft ? framesPerTile(m) : 1);
    if (leftTable) {
        // The draw height is brought up to date before the mobile is listed again.
        m->UpdateDrawZ();
        m->AddToDrawList();
        if (moved) GetWorldLight().DirtyLightShape(m);
    }
    // Done last, when the location and step offset are final for this call.
    if (moved) GetWorldWindows().FollowOverheadTexts(m);
    return true;
}

// The player follows the mobile: a path toward where it goes once it is more than 3 tiles away.
// False when there is none.
bool followPath(const CMobile* m) {
    CPlayerMobile* p = pPlayerObject;
    if (!p || m == p || !p->following || p->followedSerial != m->serial || m->IsWithinRange(3)) return true;
    // Aims at where the mobile will end up, not at the tile it is crossing now.
    const WorldLoc to = m->DestinationLoc();
    PathNode* goal =
        PathManager::FindPath(p->location.x, p->location.y, p->location.z, to.x, to.y, to.z, kFollowPathLimit, 1);
    if (!goal) {
        GetWorldWindows().SystemMessage("Can't get there (follow)", 0, 3);
        // An older path walk is stopped too, so the player does not go on toward an outdated goal.
        g_pathWalk.active = false;
        return false;
    }
    BeginPathWalk(goal, FacingAfterQueue());
    return true;
}

void stepPlayer(CPlayerMobile* p) {
    // Applies only while the player stands idle in the world.
    if (!p->IsPlaced() || !p->idle) return;
    if (animatesIdle(p)) advanceIdleFrame(p);
    if (!p->warMode && !p->animating) p->ChooseIdleAction();
    if (p->warMode) p->FaceCombatant();
}

// The next object after o in the dynamic list that lies in no container.
CDynamicObj* nextOutside(CDynamicObj* o) {
    // Releasing an object can take its contents or worn items with it, so a walk that is about to
    // release o has to resume at an object without a parent.
    CDynamicObj* n = g_objects.dynamic.Next(o);
    while (n && n->parent) n = g_objects.dynamic.Next(n);
    return n;
}

} // namespace

void CPlayerMobile::FaceCombatant() {
    // Waits until every requested step has been applied and more than 3 game steps have passed
    // since the last request, so turning does not pile up requests.
    if (g_walk.applied < g_walk.count || g_walk.gameStep - g_walk.lastRequestStep <= 3) return;
    const CDynamicObj* foe = g_combat.faceSerial ? CObjectManager::FindObject(g_combat.faceSerial) : nullptr;
    if (!foe || foe == this || !foe->IsMobile()) return;
    // Reduces the distance to a direction: a foe 5 tiles along x and -2 along y gives the pair 1,
    // -1, which is then looked up in the walk tables.
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    const int sx = sign(foe->location.x - location.x), sy = sign(foe->location.y - location.y);
    // Directions 0 to 6 are tried in the loop; when none fits, 7 is what is left.
    int facing = 7;
    for (int d = 0; d < 7; ++d)
        if (kWalkDx[d] == sx && kWalkDy[d] == sy) {
            facing = d;
            break;
        }
    // A request in another direction than the facing turns the player.
    if (facing != (direction & 7)) RequestWalk((facing + 1) & 7, 0, true);
}

void CObjectManager::startup() {
    QXReport::message("CObjectManager::startup: begin.\n");
    g_pDragGump = nullptr;
    holding = false;
    LoadTileData();
}

// Clears the state kept by serial and the tile data. World objects are not released here;
// DeleteAll does that.
void CObjectManager::shutdown() {
    QXReport::message("CObjectManager::shutdown: begin.\n");
    g_savedTexts.clear();
    g_deathLinks.Clear();
    TileData::Clear();
    // The once-a-run warnings are shown again by a new start-up.
    g_movesPerTileWarned = false;
    ForgetNotorietyWarning();
}

void CObjectManager::LoadTileData() {
    // The old table goes first, so a file that cannot be opened leaves no tile data instead of
    // stale data.
    TileData::Clear();
    FILE* f = FileManager::open("tiledata.mul", "rb");
    if (!f) {
        QXReport::error("CObjectManager::SetItemTileData: cannot open '%s'.\n", "tiledata.mul");
        return;
    }
    std::vector<std::uint8_t> image(TileData::kFileBytes);
    // Cuts the buffer to the bytes really read, so a short file does not pass trailing zeros off
    // as data.
    image.resize(FileManager::read(image.data(), 1, image.size(), f));
    FileManager::close(f);
    TileData::LoadImage(image);
}

CObj* CObjectManager::GetObjAtScreenLoc(int x, int y) {
    CDrawItem* item = DrawManager::GetDrawItemAtScreenLoc(x, y, 1);
    if (!item) return nullptr;
    if (!QX_VALID(item)) {
        QXReport::error("CObjectManager::GetObjAtScreenLoc: either pointer 'pItem' is not valid, or the data it points "
                        "to is not valid. setting 'pItem = 0'.\n");
        return nullptr;
    }
    // Draw items also include land, which is no CObj, so the cast is made only after IsItem.
    return item->IsItem() ? static_cast<CObj*>(item) : nullptr;
}

CDynamicObj* CObjectManager::FindObject(std::uint32_t serial) {
    if (isPlayerSerial(serial)) return pPlayerObject;
    // Several objects can share a serial, for instance while an older mobile still waits on a
    // death link; the newest one wins.
    return g_objects.bySerial.Newest(serial);
}

// The order of the tests decides: a corpse comes before everything else, and a graphic that is
// both a gump item and a container becomes a gump item when gumpItems is set. The new object is
// not placed anywhere yet.
CDynamicObj* CObjectManager::NewItemForGraphic(std::uint32_t serial, int graphic, int increment, bool gumpItems) {
    if (graphic == kCorpseGraphic) return new CCorpse(serial);
    if (gumpItems && IsGumpItemGraphic(graphic)) return new CGumpItemObj(serial, graphic, increment);
    if (IsContainerGraphic(graphic)) return new CContainerObj(serial, graphic, increment);
    return NewDynamicObj(serial, graphic, increment);
}

// Creates or updates one object from a position record. Items are moved at once, while mobiles get
// the record queued as a step for stepMobile. Records for the player are ignored here.
void CObjectManager::HandleMove(std::uint32_t serial, int graphic, int increment, int amount, int x, int y, int z,
                                int direction, std::uint16_t hue, std::uint8_t flags) {
    if (serial == 0) {
        QXReport::error("CObjectManager::HandleMove: a record for serial 0. skipped.\n");
        return;
    }
    if (isPlayerSerial(serial)) return;
    // Has to come before the coordinates are stored or compared, so that the range test at the end
    // measures the short way across the seam.
    wrapNearPlayer(x, y);
    const bool item = (serial & kItemSerialBit) != 0;
    int multiNumber = -1;
    // For items, graphics from 0x4000 up name a multi: 0x4005 gives multi number 5, and the object
    // itself is created with graphic 1.
    if (item && graphic >= 0x4000) {
        multiNumber = graphic - 0x4000;
        graphic = 1;
    }

    CDynamicObj* o = FindObject(serial);
    const bool created = o == nullptr;
    if (o) {
        if (!QX_VALID(o))
            QXReport::warning("CObjectManager::HandleMove: either pointer 'pObj' is not valid, or the data it points "
                              "to is not valid. the program may crash!\n");
        // A parked object comes back through its next record.
        o->active = 1;
        // A plain item leaves its old place before AddToWorld puts it at the new one. One with a
        // component list is left in place for PlaceMulti.
        if (item && !o->componentList) o->RemoveFromWorld();
    } else if (item) {
        o = NewItemForGraphic(serial, graphic, increment, true);
        o->direction = static_cast<std::uint8_t>(direction);
        o->hue = NormalizeHue(hue);
        o->amount = static_cast<std::uint16_t>(amount);
        o->SetStatusFlags(flags);
    } else {
        // A new mobile is placed straight away, since it has no earlier tile to walk from. The
        // queue code below then compares the record with this fresh state.
        auto* m = new CMobile(serial, graphic, increment);
        m->running = (direction & 0x80) ? 1 : 0;
        m->direction = static_cast<std::uint8_t>(direction & 0x7F);
        m->hue = NormalizeHue(hue);
        m->drawZ = z;
        m->AddToWorld(x, y, z);
        m->SetStatusFlags(flags);
        m->idle = 0;
        o = m;
    }

    if (item) {
        // Runs for new and known items alike, so a later record also replaces the amount, hue and
        // flags of an item that exists.
        o->graphicIncrement = static_cast<std::int8_t>(increment);
        o->direction = static_cast<std::uint8_t>(direction);
        o->amount = static_cast<std::uint16_t>(amount);
        o->SetStatusFlags(flags);
        o->hue = NormalizeHue(hue);
        const WorldLoc at{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)};
        if (multiNumber >= 0) {
            MzeduRanager::PlaceMulti(o, at, multiNumber);
        } else {
            o->graphic = static_cast<std::uint16_t>(graphic & 0x3FFF);
            o->AddToWorld(x, y, z);
        }
    } else if (o->IsMobile()) {
        auto* m = static_cast<CMobile*>(o);
        m->lastMoveTime = platform::GetTickCount();
        const int body = graphic & 0x3FFF;
        // With a full queue the mobile has fallen too far behind to walk the steps one by one. It
        // jumps to the newest position and the waiting steps are dropped.
        if (m->queuedSteps >= CMobile::kMaxSteps) {
            const bool wasListed = m->listed != 0;
            if (wasListed) m->RemoveFromDrawList();
            m->location = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)};
            MobileCells::Place(m);
            m->graphic = static_cast<std::uint16_t>(body);
            m->direction = static_cast<std::uint8_t>(direction & 0x7F);
            m->hue = NormalizeHue(hue);
            // Gives the next stepMobile call one frame to count down, so the mobile passes through
            // the moving branch once after the jump.
            m->framesLeft = 1;
            m->queuedSteps = 0;
            m->SetStatusFlags(flags);
            m->idle = 0;
            if (wasListed) m->AddToDrawList();
        } else {
            if (m->idle) {
                // Clearing idle along with this sends the next stepMobile call past the idle
                // branch.
                m->Relist();
                m->idle = 0;
            }
            // The state the mobile will have once its queue is played: its present state if the
            // queue is empty, else the newest queued step.
            MobileStep last{m->location.x, m->location.y, m->location.z, m->graphic,
                            static_cast<std::uint8_t>(m->direction | (m->running ? 0x80 : 0)), m->status};
            if (m->queuedSteps > 0) last = m->steps[m->queuedSteps - 1];
            const MobileStep next{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                  static_cast<std::int16_t>(z), static_cast<std::uint16_t>(body),
                                  static_cast<std::uint8_t>(direction), flags};
            // The direction's low 7 bits and the running bit: the whole byte.
            const bool same = last.x == next.x && last.y == next.y && last.z == next.z && last.body == next.body &&
                              last.direction == next.direction && last.status == next.status;
            // A repeated record adds nothing. A change of only facing, body or flags is queued as
            // well, so it shows after the steps before it. The full-queue branch above keeps the
            // index inside the array.
            if (!same) m->steps[m->queuedSteps++] = next;
        }
    }

    // With no path to a followed mobile the handler ends here, before the range test could release
    // that mobile.
    if (o->IsMobile() && !followPath(static_cast<CMobile*>(o))) return;
    if (created && item) RestoreOverheadTexts(o);
    // Multi components are exempt because UpdateMovement takes them in and out of the world by
    // range without releasing them. After this line o may be gone.
    if (!o->IsWithinRange(kWorldRange) && !o->IsMultiComponent()) o->Release();
}

// Puts an item, or a mobile when the item bit is missing from the serial, into a known container.
// An object that already has the serial is released and built anew, not moved; a record for an
// unknown container is dropped.
void CObjectManager::HandleAddToContainer(std::uint32_t serial, int graphic, int increment, int amount, int x, int y,
                                          std::uint32_t containerSerial, std::uint16_t hue) {
    CDynamicObj* found = isPlayerSerial(containerSerial) ? pPlayerObject : FindObject(containerSerial);
    if (!found || !found->IsContainerLike()) return;
    auto* container = static_cast<CContainerObj*>(found);
    if (serial == 0 || isPlayerSerial(serial)) {
        QXReport::error("CObjectManager::HandleAddToContainer: serial 0x%08X cannot be put into a container. "
                        "skipped.\n",
                        serial);
        return;
    }
    if (CDynamicObj* old = FindObject(serial)) {
        // Releasing the container itself, or what holds it, would leave the record nowhere to go.
        if (holds(old, container)) {
            QXReport::error("CObjectManager::HandleAddToContainer: 0x%08X would contain itself. skipped.\n", serial);
            return;
        }
        old->Release();
    }
    CDynamicObj* o = (serial & kItemSerialBit) ? NewItemForGraphic(serial, graphic, increment, true)
                                               : new CMobile(serial, graphic, increment);
    o->hue = NormalizeHue(hue);
    o->amount = static_cast<std::uint16_t>(amount);
    o->PutInContainer(container, x, y, 0);
}

// Dresses a known mobile. Unlike HandleAddToContainer, it keeps and moves an item that already
// exists.
void CObjectManager::HandleEquip(std::uint32_t itemSerial, int graphic, int increment, int layer,
                                 std::uint32_t mobileSerial, std::uint16_t hue) {
    if (layer < 0 || layer >= kLayerCount) {
        QXReport::error("CObjectManager::HandleEquip: layer %d of 0x%08X is outside 0 .. 29. skipped.\n", layer,
                        itemSerial);
        return;
    }
    CDynamicObj* found = FindObject(mobileSerial);
    if (!found || !found->IsMobile()) return;
    auto* mobile = static_cast<CMobile*>(found);
    const bool onPlayer = mobile == pPlayerObject;
    CDynamicObj* item = FindObject(itemSerial);
    // A mobile cannot be worn, nor can anything that holds the wearer, as the parent chain would
    // then form a loop.
    if (item && (item->IsMobile() || holds(item, mobile))) {
        QXReport::error("CObjectManager::HandleEquip: 0x%08X cannot be worn by 0x%08X. skipped.\n", itemSerial,
                        mobileSerial);
        return;
    }
    if (item) {
        item->active = 1;
        // Detaches the item from its former place before Equip attaches it to the new one.
        item->RemoveFromWorld();
        if (onPlayer) {
            item->graphic = static_cast<std::uint16_t>(graphic & 0x3FFF);
            item->graphicIncrement = static_cast<std::int8_t>(increment);
        }
    } else if (itemSerial != 0) {
        item = IsContainerGraphic(graphic) ? new CContainerObj(itemSerial, graphic, increment)
                                           : NewDynamicObj(itemSerial, graphic, increment);
    } else {
        return;
    }
    item->hue = NormalizeHue(hue);
    // The wearer is off the draw list while its layers change and returns only if it was listed.
    const bool wasListed = mobile->listed != 0;
    if (wasListed) mobile->RemoveFromDrawList();
    item->Equip(mobile, layer);
    if (wasListed) mobile->AddToDrawList();
}

void CObjectManager::HandleDelete(std::uint32_t serial) {
    CDynamicObj* o = FindObject(serial);
    if (!o || o == pPlayerObject) return;
    // A mobile waiting on a death link stays; RemoveDeathLink releases it later unless told to
    // keep it.
    if (o->IsMobile() && IsDeathLinked(0, o->serial)) return;
    if (pPlayerObject && pPlayerObject->layers[0] == o) holding = false;
    // Gumps that target the object are closed while it still exists.
    GetWorldWindows().CloseTargetGumps(serial);
    // Party members are parked, not released, so they can still be found by serial. Their texts
    // stay on the object and need no saving.
    if (isPartyMember(serial)) {
        park(o);
        return;
    }
    // The texts hang on the object, so they are copied before the release.
    SaveOverheadTexts(o);
    o->Release();
}

// Takes an object from the world, a container or a mobile: it records where the object was,
// releases it, tells the server and shows the drag gump. Nothing happens for an object out of
// reach.
void CObjectManager::GetObject(CDynamicObj* o, int amount) {
    if (!o || !MemoryManager::isLive(o) || !o->IsInReach()) return;
    const bool pile = (o->GetTileFlags() & TileFlags::Pile) != 0;
    // Asking for amount 0 of a pile of two or more only opens the stack gump; nothing is picked up
    // or sent yet.
    if (amount == 0 && o->amount >= 2 && pile) {
        if (!GetWorldWindows().OpenStackGump(o))
            QXReport::message("CObjectManager::GetObject: Prevented client crash by testing for return value from "
                              "'(CStackGump*)CGumpManager::OpenGump(pObj, 49, NULL, FALSE);'. It is NULL! Returning "
                              "from function.\n");
        return;
    }
    // Everything needed later is copied now, because o is released before the packet is built.
    DraggedItem r;
    r.serial = o->serial;
    r.graphic = o->graphic;
    r.graphicIncrement = o->graphicIncrement;
    r.amount = o->amount;
    r.hue = NormalizeHue(o->hue);
    r.status = o->status;
    r.tileFlags = o->GetTileFlags();
    r.location = o->location;
    if (CContainerObj* p = o->parent) {
        if (p->IsMobile()) {
            const auto* m = static_cast<const CMobile*>(p);
            // Layer 0 is left out of the search, so an object there is recorded without a mobile
            // or layer.
            for (int l = 1; l < kLayerCount; ++l)
                if (m->layers[l] == o) {
                    r.mobileSerial = m->serial;
                    r.layer = l;
                }
        } else if (p->IsContainerLike()) {
            r.containerSerial = p->serial;
        }
    }
    pickUp = r;
    // Picking 5 from a pile of 20 asks the server for 5 while pickUp.amount stays 20, so a refusal
    // restores the full pile.
    const int taken = amount != 0 ? amount : o->amount;
    o->Release();
    holding = true;
    std::uint8_t packet[16];
    const int length = BuildPickUpItem(packet, r.serial, static_cast<std::uint16_t>(taken));
    SendWorldPacket({packet, static_cast<std::size_t>(length)});
    g_pDragGump = GetWorldWindows().MakeDragGump(pickUp);
}

void CObjectManager::HandlePickupRefused(int reason) {
    const DraggedItem& r = pickUp;
    // Rebuilds only when something is held and no object has the serial; if a server record has
    // already brought it back, a second copy would be wrong.
    if (holding && r.serial != 0 && !FindObject(r.serial)) {
        CDynamicObj* o = NewItemForGraphic(r.serial, r.graphic, r.graphicIncrement, true);
        o->hue = NormalizeHue(r.hue);
        o->amount = r.amount;
        o->SetStatusFlags(r.status);
        CDynamicObj* mobile = r.mobileSerial ? FindObject(r.mobileSerial) : nullptr;
        CDynamicObj* container = r.containerSerial ? FindObject(r.containerSerial) : nullptr;
        if (mobile && mobile->IsMobile()) {
            const bool wasListed = mobile->listed != 0;
            if (wasListed) mobile->RemoveFromDrawList();
            o->Equip(static_cast<CMobile*>(mobile), r.layer);
            if (wasListed) mobile->AddToDrawList();
        } else if (container && container->IsContainerLike()) {
            // For an object that lay in a container, location holds its place inside that
            // container.
            o->PutInContainer(static_cast<CContainerObj*>(container), r.location.x, r.location.y, r.location.z);
        } else {
            o->AddToWorld(r.location.x, r.location.y, r.location.z);
        }
    }
    // The drag gump and the hold flag are cleared for every refusal, even when nothing was
    // rebuilt.
    GetWorldWindows().DeleteGump(g_pDragGump);
    g_pDragGump = nullptr;
    holding = false;
    static constexpr const char* kReasons[] = {"You can not pick that up.", "That is too far away.",
                                               "That is out of sight.",
                                               "That item does not belong to you.  You'll have to steal it.",
                                               "You are already holding an item."};
    // The reason is the index into the table: 1 shows "That is too far away." Other values undo
    // the pick-up without a message.
    if (reason >= 0 && reason <= 4) GetWorldWindows().SystemMessage(kReasons[reason], 0, 3);
}

void CObjectManager::UseObject(CObj* object) {
    if (!object || !MemoryManager::isLive(object) || !object->IsServerObject()) return;
    auto* o = static_cast<CDynamicObj*>(object);
    // Set before the early returns below, so it also covers uses that send nothing to the server.
    lastUsedSerial = o->serial;
    if (o->IsGumpItem()) {
        // An item whose gump is already open only has it raised; the server is not asked again.
        if (CGump* open = GetWorldWindows().FindGumpByOwner(o)) {
            GetWorldWindows().BringToFront(open);
            return;
        }
    }
    const int g = o->graphic;
    int kind = -1;
    if (g == 899 || g == 3831 || g == 3832) kind = 2;
    else if (g == 3827 || g == 3828) kind = 1;
    else if (g == 3829 || g == 3830 || g == 3833) kind = 0;
    // These graphics start a target request with their kind and serial in place of the
    // double-click packet.
    if (kind >= 0) {
        CApp::RequestTarget("scroll", kind, static_cast<int>(o->serial));
        return;
    }
    SendSerialRequest(&BuildDoubleClick, o->serial);
}

void CObjectManager::ShowItemLabel(CObj* o) {
    // Labels are for objects that are not server objects, and one that already shows a text gets
    // no second label.
    if (!o || !MemoryManager::isLive(o) || o->IsServerObject() || o->overheadTexts) return;
    char text[96];
    // A pile of 5 reads "5" followed by the plural name; a single object shows just its name.
    // snprintf cuts the text at 95 characters.
    if ((o->GetTileFlags() & TileFlags::Pile) && o->amount > 1)
        std::snprintf(text, sizeof text, "%d %s", o->amount, GetTileName(o->EffectiveGraphic(), true));
    else
        std::snprintf(text, sizeof text, "%s", GetTileName(o->EffectiveGraphic(), false));
    o->AddOverheadText(text, 995, 3, nullptr, false);
}

CObj* CObjectManager::GetObjectAt(int x, int y, int z) {
    // The world list runs oldest first, so starting at the tail finds the newest match. The range
    // excludes its top: an object at z 10 with height 5 matches 10 to 14, and one of height 0
    // matches nothing.
    for (CObj* o = g_objects.world.tail; o; o = g_objects.world.Prev(o))
        if (o->location.x == x && o->location.y == y && o->location.z <= z && z < o->location.z + o->GetHeight())
            return o;
    return nullptr;
}

// Empties the world but keeps the player object, which is only taken out of the world and stripped
// of its worn items.
void CObjectManager::DeleteAll() {
    if (CPlayerMobile* p = pPlayerObject) {
        if (p->IsPlaced()) p->RemoveFromWorld();
        for (int l = 0; l <= 25; ++l)
            if (CDynamicObj* worn = p->layers[l]) worn->Release();
        p->ReleaseTakenOff();
    }
    for (CObj* o = g_objects.world.head; o;) {
        // Read before the release, which unlinks o. If it is null or no longer live afterwards,
        // the walk starts again at the head, so the loop ends once the list is empty.
        CObj* next = g_objects.world.Next(o);
        if (o == pPlayerObject) {
            o = next;
            continue;
        }
        if (o->IsServerObject()) {
            auto* d = static_cast<CDynamicObj*>(o);
            // Set before the release so that a multi leaves its components alone; the loops here
            // release them one by one.
            if (d->componentList) d->componentList->keepComponents = true;
        }
        o->Release();
        // What a release takes with it is never in the world list; start over should it have been.
        o = next && MemoryManager::isLive(next) ? next : g_objects.world.head;
    }
    // Components out of range are in no world list; they go too, or they would come back unowned.
    while (CObj* component = g_objects.multiComponents.head) component->Release();
}

// Runs one game step: components are placed or removed by range, distant objects are dropped, then
// the player and the other mobiles advance a frame.
void CObjectManager::UpdateMovement() {
    const WorldLoc& p = MapManager::position;
    for (CObj* o = g_objects.multiComponents.head; o; o = g_objects.multiComponents.Next(o)) {
        if (!QX_VALID(o)) {
            QXReport::warning("CObjectManager::UpdateMovement: either pointer 'pMyObj' is not valid, or the data it "
                              "points to is not valid. breaking out of loop.\n");
            break;
        }
        const bool inRange = std::abs(o->location.x - p.x) <= kWorldRange && std::abs(o->location.y - p.y) <= kWorldRange;
        // A component keeps its location while out of the world, so it can be put back when the
        // player returns.
        if (inRange && !o->IsPlaced()) o->AddToWorld(o->location.x, o->location.y, o->location.z);
        else if (!inRange && o->IsPlaced()) o->RemoveFromWorld();
    }

    // Read once, so all mobiles of this step are timed against the same moment.
    const std::uint32_t now = platform::GetTickCount();
    for (CDynamicObj* o = g_objects.dynamic.head; o;) {
        if (!QX_VALID(o)) {
            // A pointer that failed validation is never released; the walk ends.
            QXReport::warning("CObjectManager::UpdateMovement: either pointer 'pObj' is not valid, or the data it "
                              "points to is not valid. breaking out of loop.\n");
            break;
        }
        // Parked objects stay in the dynamic list but neither move nor get tested for range.
        if (!o->active) {
            o = g_objects.dynamic.Next(o);
            continue;
        }
        // Contained and worn objects are skipped here, as they stay or go with what holds them.
        if (!o->parent && o->IsPlaced() && !o->IsWithinRange(kWorldRange)) {
            CDynamicObj* next = nextOutside(o);
            if (isPartyMember(o->serial))
                park(o);
            else
                o->Release();
            // If the release took the successor as well, there is no sure place to go on from; the
            // rest waits for the next call.
            if (next && !MemoryManager::isLive(next)) break;
            o = next;
            continue;
        }
        // Fetched before the step, because a false result from stepMobile means o can no longer be
        // asked for its successor.
        CDynamicObj* next = g_objects.dynamic.Next(o);
        if (o == pPlayerObject) {
            stepPlayer(pPlayerObject);
        } else if (o->IsMobile() && !stepMobile(static_cast<CMobile*>(o), now)) {
            // Its worn items went with it.
            if (next && !MemoryManager::isLive(next)) break;
            o = next;
            continue;
        }
        // Read afresh after a normal step, so changes the step made to the list are taken into
        // account.
        o = g_objects.dynamic.Next(o);
    }
    animCrap::Update();
}

// Stores newest first, following the older links, with age 0. Objects that are not server objects
// have no serial to store under and are skipped.
void CObjectManager::SaveOverheadTexts(const CObj* object) {
    if (!object->IsServerObject()) return;
    const std::uint32_t serial = static_cast<const CDynamicObj*>(object)->serial;
    for (const OverheadText* t = object->overheadTexts; t; t = t->older)
        g_savedTexts.push_back({serial, t->text, t->wide, t->unicode, t->language, t->hue, t->font, 0, t->startTime,
                                t->lifetime});
}

void CObjectManager::RestoreOverheadTexts(CObj* object) {
    if (!object->IsServerObject()) return;
    const std::uint32_t serial = static_cast<const CDynamicObj*>(object)->serial;
    // Runs backward because the texts were saved newest first: the oldest is put back first and
    // the newest ends up last, as before.
    for (auto it = g_savedTexts.end(); it != g_savedTexts.begin();) {
        --it;
        if (it->serial != serial) continue;
        auto* t = new OverheadText;
        t->text = it->text;
        t->wide = it->wide;
        t->unicode = it->unicode;
        std::strncpy(t->language, it->language.c_str(), 3);
        t->hue = it->hue;
        t->font = it->font;
        t->startTime = it->startTime;
        t->lifetime = it->lifetime;
        object->RestoreOverheadText(t);
        t->bark = GetWorldWindows().ShowOverheadText(object, *t, nullptr, false);
        // Written a second time after ShowOverheadText, so the text keeps its first start time and
        // lifetime whatever that call set, and does not run longer for being restored.
        t->startTime = it->startTime;
        t->lifetime = it->lifetime;
        // erase returns the entry after the removed one, and the decrement at the top of the loop
        // then moves to the one before it.
        it = g_savedTexts.erase(it);
    }
}

void CObjectManager::AgeSavedTexts() {
    for (auto it = g_savedTexts.begin(); it != g_savedTexts.end();) {
        // An entry survives four calls, with ages 1 to 4, and goes on the fifth. An item that is
        // created again later than that comes back without its texts.
        if (++it->age > 4)
            it = g_savedTexts.erase(it);
        else
            ++it;
    }
}

int CObjectManager::SavedTextCount() { return static_cast<int>(g_savedTexts.size()); }

int CObjectManager::AddDeathLink(std::uint32_t corpseSerial, std::uint32_t mobileSerial, int direction, int flag) {
    return g_deathLinks.Add(
        {corpseSerial, mobileSerial, static_cast<std::uint8_t>(direction), static_cast<std::uint8_t>(flag)});
}

CDynamicObj* CObjectManager::FindDeathLinkedObject(std::uint32_t mobileSerial) {
    const std::uint32_t corpse = g_deathLinks.CorpseOf(mobileSerial);
    // A corpse serial of 0 means that the mobile has no link.
    return corpse ? FindObject(corpse) : nullptr;
}

bool CObjectManager::IsDeathLinked(std::uint32_t corpseSerial, std::uint32_t mobileSerial) {
    return g_deathLinks.Has(corpseSerial, mobileSerial);
}

// Ends the links that match: each corpse gets its final direction and is listed again, and the
// mobile is released unless keep is set.
void CObjectManager::RemoveDeathLink(std::uint32_t corpseSerial, std::uint32_t mobileSerial, bool keep) {
    // One entry at a time: releasing the mobile removes what is left of its entries with keep.
    while (const std::optional<DeathLink> l = g_deathLinks.TakeOldest(corpseSerial, mobileSerial)) {
        if (CDynamicObj* corpse = FindObject(l->corpseSerial)) {
            // The low three bits are the facing, and 0x80 is added when the flag is 0: direction 3
            // gives 0x83 with flag 0 and 0x03 with flag 1.
            corpse->direction = static_cast<std::uint8_t>((l->direction & 7) | (l->flag == 0 ? 0x80 : 0));
            corpse->Relist();
        }
        if (!keep) {
            // Goes through the index itself because the newest object with the serial need not be
            // a mobile. The walk stops after the release, as m is gone and cannot lead to an older
            // one.
            for (CDynamicObj* m = g_objects.bySerial.Newest(l->mobileSerial); m; m = SerialIndex::Older(m))
                if (m->IsMobile()) {
                    m->Release();
                    break;
                }
        }
    }
}

void DropCellObjectsForSeason() {
    for (auto& row : DrawMapThingie::table)
        for (CDrawItem*& head : row)
            for (CDrawItem* e = head; e;) {
                // Saved first because the release may end e. Only land is dropped; other draw
                // items in the cell stay linked.
                CDrawItem* next = e->next;
                if (e->IsLand()) {
                    e->RemoveFromDrawList();
                    e->Release();
                }
                e = next;
            }
}
