/*
 * Applies server packets about the world to the client's objects, the player, the map and the
 * season. A handler reads its fields in wire order and checks for a short packet before changing
 * anything, except that lists of worn items are applied while they are read. Object changes mostly
 * go through CObjectManager, player steps through the walking functions, and map moves are only
 * asked for, to be streamed later. Mobiles on the draw list are generally taken off before their
 * drawn state changes and put back afterwards.
 */
#include "net/WorldHandlers.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "core/QXReport.h"
#include "net/ClientSock.h"
#include "net/PacketBuilders.h"
#include "net/PacketManager.h"
#include "render/AnimatedArt.h"
#include "render/DirtyRect.h"
#include "render/DrawManager.h"
#include "world/MapManager.h"
#include "world/MobileCells.h"
#include "world/ObjectManager.h"
#include "world/Walking.h"
#include "world/WeatherManager.h"
#include "world/WorldSeams.h"

namespace {

// Serial 4, graphic 2, increment 1, amount 2, x 2, y 2, container 4 and hue 2 make 19. It must
// match what the reader in HandleContainerContents takes for one record.
constexpr std::size_t kContentsRecordBytes = 19;

// Heights and graphic increments come as signed bytes: 0xF6 is -10.
std::int8_t signedByte(std::uint8_t b) { return static_cast<std::int8_t>(b); }

// The IsMobile test makes the cast valid; an item's serial gives null just like an unknown one.
CMobile* findMobile(std::uint32_t serial) {
    CDynamicObj* o = CObjectManager::FindObject(serial);
    return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

// Status flags of the player, with a redraw of its status gumps when they changed.
void storePlayerStatus(std::uint8_t flags) {
    // Callers must have made sure that the player exists; nothing here tests it.
    CPlayerMobile* p = pPlayerObject;
    // Compared before the flags are stored, or it could not see a change.
    const bool changed = p->status != flags;
    const bool wasListed = p->listed != 0;
    // Off the list while the flags change, then back on, but only if it was there before.
    if (wasListed) p->RemoveFromDrawList();
    p->SetStatusFlags(flags);
    if (wasListed) p->AddToDrawList();
    if (changed) GetWorldWindows().StatusChanged(p);
}

// A mobile the server speaks of again is active, placed and on the draw table.
void bringIntoWorld(CMobile* m) {
    // Used for mobiles other than the player. One held by a parent is first taken out, then placed
    // at its own location. HandleMobileMoving calls this before the move and HandleMobileIncoming
    // after it.
    m->active = 1;
    if (m->parent) m->RemoveFromWorld();
    if (!m->IsPlaced())
        m->AddToWorld(m->location.x, m->location.y, m->location.z);
    else if (!m->listed)
        m->AddToDrawList();
}

// The fields of a mobile's record, shared by the moving and incoming packets.
struct MobileFields {
    // Both users unpack this with a structured binding, which goes by position: a field added,
    // removed or reordered here needs the same change in both lists of names.
    std::uint32_t serial;
    int body, x, y, z, direction;
    std::uint16_t hue;
    std::uint8_t status;
    int notoriety;
};

// The reads follow the wire order, 16 bytes in all. It does not test for a short packet; the
// caller must do so before using the result.
MobileFields readMobile(PacketReader& r) {
    MobileFields m{};
    m.serial = r.GetLong();
    m.body = r.GetShort();
    m.x = r.GetShort();
    m.y = r.GetShort();
    m.z = signedByte(r.GetByte());
    m.direction = r.GetByte();
    m.hue = r.GetShort();
    m.status = r.GetByte();
    m.notoriety = r.GetByte();
    return m;
}

} // namespace

void HandleWorldItem(PacketBytes packet) {
    PacketReader r(packet);
    std::uint32_t serial = r.GetLong();
    int graphic = r.GetShort();
    int increment = 0, amount = 1, direction = 0, hue = 0, flags = 0;
    // High bits tell which optional fields follow. Serial bit 31 brings an amount, graphic bit 15
    // an increment, x bit 15 a direction, y bit 15 a hue and y bit 14 flags. An x of 0x85DC
    // therefore means that a direction byte follows and that x is 0x05DC, 1500.
    if (graphic & 0x8000) increment = signedByte(r.GetByte());
    if (serial & 0x80000000u) amount = r.GetShort();
    int x = r.GetShort();
    int y = r.GetShort();
    if (x & 0x8000) direction = r.GetByte();
    const int z = signedByte(r.GetByte());
    if (y & 0x8000) hue = r.GetShort();
    if (y & 0x4000) flags = r.GetByte();
    if (PacketMalformed(r, "HandleWorldItem")) return;
    // The marker bits are removed only now, because the reads above still needed them. y loses two
    // bits, the others one.
    serial &= 0x7FFFFFFF;
    graphic &= 0x7FFF;
    x &= 0x7FFF;
    y &= 0x3FFF;
    // The player is not moved through this packet.
    if (pPlayerObject && serial == pPlayerObject->serial) return;
    CObjectManager::HandleMove(serial, graphic, increment, amount, x, y, z, direction,
                               static_cast<std::uint16_t>(hue), static_cast<std::uint8_t>(flags));
}

void HandleDeleteObject(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    if (PacketMalformed(r, "HandleDeleteObject")) return;
    CObjectManager::HandleDelete(serial);
}

void HandlePlayerUpdate(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    const int body = r.GetShort();
    // One byte is skipped to keep the following fields in step.
    r.GetByte();
    const std::uint16_t hue = r.GetShort();
    const std::uint8_t status = r.GetByte();
    const int x = r.GetShort();
    const int y = r.GetShort();
    const int map = r.GetShort();
    const int direction = r.GetByte();
    const int z = signedByte(r.GetByte());
    if (PacketMalformed(r, "HandlePlayerUpdate")) return;
    CPlayerMobile* p = pPlayerObject;
    // Only the current player is updated; any other serial is dropped.
    if (!p || serial != p->serial) return;

    GetWorldWindows().CloseWornContainerGump();
    // Off the draw list while place, graphic and draw height change; it returns once UpdateDrawZ
    // has run.
    if (p->listed) p->RemoveFromDrawList();
    p->location = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)};
    MobileCells::Place(p);
    // Only 14 bits of the body and 3 of the direction are kept: a direction of 0x83 becomes 3.
    p->graphic = static_cast<std::uint16_t>(body & 0x3FFF);
    p->direction = static_cast<std::uint8_t>(direction & 7);
    p->UpdateDrawZ();
    // The player stands at the new place before the view follows it; the map streams once a frame.
    MapManager::AskForPlayerPosition(x, y, z, map);
    p->AddToDrawList();
    p->hue = NormalizeHue(hue);
    const bool changed = p->status != status;
    p->SetStatusFlags(status);
    // All -1, since this packet rejects no particular step and the place has already been set
    // above.
    HandleWalkDeny(-1, -1, -1, -1);
    WeatherManager::Clear();
    if (changed) GetWorldWindows().StatusChanged(p);
}

void HandleMoveReject(PacketBytes packet) {
    PacketReader r(packet);
    const int sequence = r.GetByte();
    const int x = r.GetShort();
    const int y = r.GetShort();
    const int direction = r.GetByte();
    const int z = signedByte(r.GetByte());
    if (PacketMalformed(r, "HandleMoveReject")) return;
    HandleWalkDeny(sequence, x, y, z);
    // HandleWalkDeny gets no direction, so the facing the server sent is set here.
    if (pPlayerObject) pPlayerObject->direction = static_cast<std::uint8_t>(direction & 7);
}

void HandleMoveAccept(PacketBytes packet) {
    PacketReader r(packet);
    const int sequence = r.GetByte();
    const int notoriety = r.GetByte();
    if (PacketMalformed(r, "HandleMoveAccept")) return;
    if (pPlayerObject) pPlayerObject->SetNotoriety(notoriety);
    HandleWalkAck(sequence);
}

void HandleContainerAddItem(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    const int graphic = r.GetShort();
    const int increment = signedByte(r.GetByte());
    const int amount = r.GetShort();
    const int x = r.GetShort();
    const int y = r.GetShort();
    const std::uint32_t container = r.GetLong();
    const std::uint16_t hue = r.GetShort();
    if (PacketMalformed(r, "HandleContainerAddItem")) return;
    // A single item is not part of a bulk load, so the flag is down before the item is added.
    CObjectManager::contentsLoading = false;
    CObjectManager::HandleAddToContainer(serial, graphic, increment, amount, x, y, container, hue);
}

void HandlePickupRefused(PacketBytes packet) {
    PacketReader r(packet);
    const int reason = r.GetByte();
    if (PacketMalformed(r, "HandlePickupRefused")) return;
    CObjectManager::HandlePickupRefused(reason);
}

// The packet's bytes are not read: refused or accepted, a drop ends the holding.
void HandleDropRefused(PacketBytes) { CObjectManager::holding = false; }

void HandleDropAccepted(PacketBytes) { CObjectManager::holding = false; }

void HandleEquipItem(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t item = r.GetLong();
    const int graphic = r.GetShort();
    const int increment = signedByte(r.GetByte());
    const int layer = r.GetByte();
    const std::uint32_t mobile = r.GetLong();
    const std::uint16_t hue = r.GetShort();
    if (PacketMalformed(r, "HandleEquipItem")) return;
    // A serial without the item bit is refused before it can reach HandleEquip.
    if (!(item & kItemSerialBit)) {
        QXReport::error("HandleEquipItem: 0x%08X is not an item serial. skipped.\n", item);
        return;
    }
    CObjectManager::HandleEquip(item, graphic, increment, layer, mobile, hue);
}

void HandleWalkTo(PacketBytes packet) {
    PacketReader r(packet);
    const int x = r.GetShort();
    const int y = r.GetShort();
    // Here z is a signed 16-bit value, not a byte: 0xFFFB is -5.
    const int z = static_cast<std::int16_t>(r.GetShort());
    if (PacketMalformed(r, "HandleWalkTo")) return;
    PathfindTo(x, y, z);
}

void HandleContainerContents(PacketBytes packet) {
    PacketReader r(packet);
    const int count = r.GetShort();
    if (PacketMalformed(r, "HandleContainerContents")) return;
    // Checked before any record is applied, so a wrong count leaves the container as it was. Three
    // records need 57 bytes.
    if (static_cast<std::size_t>(count) * kContentsRecordBytes > static_cast<std::size_t>(r.Remaining())) {
        QXReport::error("HandleContainerContents: %d records do not fit the packet's %d bytes. skipped.\n", count,
                        r.Remaining());
        return;
    }
    // The container's serial stands only in the records, so an empty list names no container and
    // clears none.
    if (count == 0) return;
    struct Record {
        std::uint32_t serial;
        int graphic, increment, amount, x, y;
        std::uint32_t container;
        std::uint16_t hue;
    };
    auto read = [&r]() {
        Record e{};
        e.serial = r.GetLong();
        e.graphic = r.GetShort();
        e.increment = signedByte(r.GetByte());
        e.amount = r.GetShort();
        e.x = r.GetShort();
        e.y = r.GetShort();
        e.container = r.GetLong();
        e.hue = r.GetShort();
        return e;
    };
    // Tells the object manager that the adds below belong to one load; it must be lowered again
    // before the redraw.
    CObjectManager::contentsLoading = true;
    std::uint32_t lastContainer = 0;
    for (int i = 0; i < count; ++i) {
        const Record e = read();
        // The first record's container loses its window and old contents before the new ones come
        // in. Doing this for a later record would delete items just added.
        if (i == 0) {
            CDynamicObj* c = CObjectManager::FindObject(e.container);
            if (c && c->IsContainerLike()) {
                auto* container = static_cast<CContainerObj*>(c);
                GetWorldWindows().CloseContainerGump(container);
                container->DeleteContents();
            }
        }
        CObjectManager::HandleAddToContainer(e.serial, e.graphic, e.increment, e.amount, e.x, e.y, e.container, e.hue);
        lastContainer = e.container;
    }
    CObjectManager::contentsLoading = false;
    // Looked up afresh after the adds, and redrawn once for the whole load instead of once per
    // item.
    CDynamicObj* c = CObjectManager::FindObject(lastContainer);
    if (c && c->IsContainerLike() && static_cast<CContainerObj*>(c)->openGump)
        GetWorldWindows().RedrawContainerGump(static_cast<CContainerObj*>(c));
}

void HandleAnimation(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    const int action = r.GetShort();
    const int frames = r.GetShort();
    const int repeatCount = r.GetShort();
    const bool backwards = r.GetByte() != 0;
    const bool repeat = r.GetByte() != 0;
    const int delay = r.GetByte();
    if (PacketMalformed(r, "HandleAnimation")) return;
    // The delay is read last but passed third; the argument order differs from the wire order.
    if (CMobile* m = findMobile(serial)) m->PlayAction(action, frames, delay, repeatCount, backwards, repeat);
}

void HandleMapChange(PacketBytes packet) {
    PacketReader r(packet);
    // Three values are read only to reach the map number.
    r.GetShort();
    r.GetShort();
    r.GetShort();
    const int map = r.GetByte();
    // Filled locally first, so a short packet leaves the map's area untouched.
    MapArea area;
    area.left = r.GetShort();
    area.top = r.GetShort();
    area.width = r.GetShort();
    area.height = r.GetShort();
    if (PacketMalformed(r, "HandleMapChange")) return;
    MapManager::area = area;
    // The place stays; what earlier packets asked to stream still waits for the frame.
    MapManager::AskForPlayerPosition(-1, -1, -1, map);
    g_bInWorld = true;
}

void HandleMobileMoving(PacketBytes packet) {
    PacketReader r(packet);
    const auto [serial, body, x, y, z, direction, hue, status, notoriety] = readMobile(r);
    if (PacketMalformed(r, "HandleMobileMoving")) return;
    // An unknown serial is ignored; unlike HandleMobileIncoming, this creates nothing.
    CDynamicObj* o = CObjectManager::FindObject(serial);
    if (!o) return;
    if (o->IsMobile()) static_cast<CMobile*>(o)->SetNotoriety(notoriety);
    // For the player only notoriety and status are taken; the place in this packet is not applied.
    if (o == pPlayerObject) {
        storePlayerStatus(status);
        return;
    }
    if (o->IsMobile()) bringIntoWorld(static_cast<CMobile*>(o));
    CObjectManager::HandleMove(serial, body, 0, 0, x, y, z, direction, hue, status);
}

void HandleMobileIncoming(PacketBytes packet) {
    PacketReader r(packet);
    const auto [serial, body, x, y, z, direction, hue, status, notoriety] = readMobile(r);
    if (PacketMalformed(r, "HandleMobileIncoming")) return;
    if (serial & kItemSerialBit) {
        QXReport::error("HandleMobileIncoming: 0x%08X is not a mobile serial. skipped.\n", serial);
        return;
    }
    // Asked before HandleMove, after which a new mobile would be found as well. The name request
    // at the end depends on it.
    const bool known = CObjectManager::FindObject(serial) != nullptr;
    const bool isPlayer = pPlayerObject && serial == pPlayerObject->serial;
    if (isPlayer)
        storePlayerStatus(status);
    else
        CObjectManager::HandleMove(serial, body, 0, 0, x, y, z, direction, hue, status);

    CMobile* m = findMobile(serial);
    if (m) {
        // Kept off the draw list while notoriety and worn items change; the end of the handler
        // puts it back.
        if (m->listed) m->RemoveFromDrawList();
        m->SetNotoriety(notoriety);
    }
    // The worn items are read to the end even when no mobile takes them.
    for (;;) {
        // A zero serial ends the list, as does running out of bytes.
        const std::uint32_t itemSerial = r.GetLong();
        if (itemSerial == 0 || r.Malformed()) break;
        const int graphicField = r.GetShort();
        const int layer = r.GetByte();
        // Bit 15 of the graphic says that a hue follows; without it the hue is 0 and no bytes are
        // read.
        const std::uint16_t itemHue = (graphicField & 0x8000) ? r.GetShort() : 0;
        if (r.Malformed() || !m) continue;
        const int graphic = graphicField & 0x7FFF;
        // The layer must be below kLayerCount before Equip gets it. The entry has been fully read
        // by now, so skipping it keeps the reader in step.
        if (layer >= kLayerCount || !(itemSerial & kItemSerialBit)) {
            QXReport::error("HandleMobileIncoming: worn item 0x%08X on layer %d of 0x%08X. skipped.\n", itemSerial,
                            layer, serial);
            continue;
        }
        CDynamicObj* item = CObjectManager::FindObject(itemSerial);
        if (item && item->IsMobile()) continue;
        // A known item first leaves wherever it is; an unknown one is created, as a container if
        // its graphic is one.
        if (item) {
            item->active = 1;
            item->RemoveFromWorld();
        } else {
            item = IsContainerGraphic(graphic) ? new CContainerObj(itemSerial, graphic, 0)
                                               : NewDynamicObj(itemSerial, graphic, 0);
        }
        item->hue = NormalizeHue(itemHue);
        item->Equip(m, layer);
    }
    // Only a warning: the items read before the break stay worn.
    if (r.Malformed()) QXReport::warning("HandleMobileIncoming: the worn items of 0x%08X end early.\n", serial);
    if (!m) return;

    // The player returns to the draw list only if it is placed; other mobiles are placed as well
    // when needed.
    if (isPlayer) {
        if (m->IsPlaced()) m->AddToDrawList();
    } else {
        bringIntoWorld(m);
    }
    // A mobile with an open window gets its status asked for anew.
    if (GetWorldWindows().FindGumpByOwner(m)) {
        std::uint8_t request[16];
        const int length = BuildStatusRequest(request, 4, m->serial);
        SendWorldPacket({request, static_cast<std::size_t>(length)});
    }
    // The name is asked for only when the mobile was unknown before this packet, is not hidden,
    // has a graphic and is not the player.
    if (cfg::ShowIncomingNames && !known && !(m->status & CDynamicObj::StatusHidden) && m->graphic != 0 && !isPlayer)
        SendSerialRequest(&BuildSingleClick, m->serial);
}

void HandleCorpseEquipment(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    if (PacketMalformed(r, "HandleCorpseEquipment")) return;
    CDynamicObj* o = CObjectManager::FindObject(serial);
    CCorpse* corpse = o && o->IsCorpse() ? static_cast<CCorpse*>(o) : nullptr;
    // At most 40 pairs, ended early by layer 0. A layer whose serial is cut off is dropped, and
    // without a corpse the pairs are read but not used.
    for (int pair = 0; pair < 40; ++pair) {
        const int layer = r.GetByte();
        if (layer == 0 || r.Malformed()) break;
        const std::uint32_t item = r.GetLong();
        if (r.Malformed()) break;
        if (corpse) corpse->NameWornItem(layer, item);
    }
}

// Accepts the packet and does nothing with it.
void HandleRegionRecord(PacketBytes) {}

void HandleForcedWalk(PacketBytes packet) {
    PacketReader r(packet);
    const int direction = r.GetByte();
    if (PacketMalformed(r, "HandleForcedWalk")) return;
    RequestWalkDirection(direction & 7);
}

void HandleDeathAnimation(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    const std::uint32_t corpse = r.GetLong();
    const std::uint32_t value = r.GetLong();
    if (PacketMalformed(r, "HandleDeathAnimation")) return;
    // The flag handed on is true when the last field is 0.
    if (CMobile* m = findMobile(serial)) m->PlayDeath(corpse, value == 0);
}

void HandleSeasonChange(PacketBytes packet) {
    PacketReader r(packet);
    const int season = r.GetByte();
    const bool fromDesolation = r.GetByte() != 0;
    if (PacketMalformed(r, "HandleSeasonChange")) return;
    // Season 4 holds until a packet carries the second flag; others are ignored while it lasts.
    if (g_season == 4 && !fromDesolation) return;
    if (season == g_season) return;
    // Seasons 0 to 3 are taken as they are and anything above 4 becomes 0, so 7 gives 0. Season 4
    // needs cfg::Desolation.
    if (season <= 3)
        g_season = season;
    else if (season > 4)
        g_season = 0;
    else if (cfg::Desolation)
        g_season = 4;

    ResetRingAndScroll();
    CPlayerMobile* p = pPlayerObject;
    // Remembered before the player is taken out of the world, as it decides whether to put it back
    // below.
    const bool placed = p && p->IsPlaced();
    // The player's personal light ends with the season.
    if (placed) p->RemoveFromWorld();
    if (p) p->personalLight = 0;
    // The statics and the land go (server objects and multi components stay) and come back in the
    // new season's art, once a frame.
    MapManager::AskForSeasonStream();
    ResetWalkState();
    // Back at the same place and on the same map, with the view asked to follow.
    if (placed) {
        p->AddToWorld(p->location.x, p->location.y, p->location.z);
        MapManager::AskForPlayerPosition(p->location.x, p->location.y, p->location.z, MapManager::mapNumber);
    }
    CApp::AskToClearBackBuffer();
    DrawManager::UpdateRoofCutoff();
    DirtyRect_All();
    // The sound belongs to season 4 alone and needs a logged-in player, whose location it uses.
    if (g_season == 4 && g_bLoggedIn && p) GetWorldSound().PlaySoundAt(581, p->location, 1.0f, false, 0, false);
}
