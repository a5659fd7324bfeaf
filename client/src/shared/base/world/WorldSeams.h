#pragma once
// What the world model asks of the pieces around it that show, light or sound its objects, and of
// the connection. Each is a narrow interface; the defaults do the least (nothing, or delete a window
// the world held), and the subsystems that own the targets install their own.
#include "render/DrawItem.h"

#include <cstdint>
#include <span>

class CGump;
class CObj;
class CDynamicObj;
class CContainerObj;
class CMobile;
struct OverheadText;
struct DraggedItem;

class WorldWindows {
public:
    virtual ~WorldWindows() = default;

    // A server object is being destroyed: every window that still holds it lets go (owner pointers,
    // a container gump's selected item, effect gumps that follow it, the game view's reference).
    virtual void ObjectDestroyed(CDynamicObj* object) { (void)object; }
    // Deletes a window the world model held; the default deletes it when it is live.
    virtual void DeleteGump(CGump* gump);
    // A linked gump of an object leaving the world: a bulletin-board line leaves its board; true keeps
    // the gump open (a status gump when statusStays: the player or a party member).
    virtual bool KeepLinkedGump(CDynamicObj* object, CGump* gump, bool statusStays) {
        (void)object, (void)gump, (void)statusStays;
        return false;
    }
    virtual CGump* FindGumpByOwner(CObj* owner) {
        (void)owner;
        return nullptr;
    }
    virtual void BringToFront(CGump* gump) { (void)gump; }
    // Closes every gump owned by the object (a mobile that becomes hidden).
    virtual void CloseGumpsOwnedBy(CObj* owner) { (void)owner; }
    virtual void PaperdollsChanged(CMobile* mobile) { (void)mobile; }
    virtual void StatusChanged(CMobile* mobile) { (void)mobile; }
    // An item left a container: every container gump of it redraws the area the item's art covered
    // at its x, y (container coordinates). The item is still whole during the call.
    virtual void ContainerItemLeft(CContainerObj* container, CDynamicObj* item) { (void)container, (void)item; }
    // An item was put into a container: its open gump redraws the item's area, a spellbook gump
    // rebuilds its pages, a bulletin board asks for the message's subject line.
    virtual void ItemEnteredContainer(CContainerObj* container, CDynamicObj* item) { (void)container, (void)item; }
    // An item entered or left a vendor's stock (graphic 11000): the vendor's shop gumps that are not
    // in sell mode check their shopping list for it and redraw.
    virtual void VendorStockChanged(CContainerObj* stock, CDynamicObj* item) { (void)stock, (void)item; }
    // The contents packet: close the gump open on the container before it is refilled, and redraw
    // the container gump over its whole area after.
    virtual void CloseContainerGump(CContainerObj* container) { (void)container; }
    virtual void RedrawContainerGump(CContainerObj* container) { (void)container; }
    virtual void CloseWornContainerGump() {}
    // After a walk request: closes every container gump whose container is no longer in reach.
    virtual void CloseContainersOutOfReach() {}
    // Closes target gumps 1, 2 and 3 when they show the object with this serial.
    virtual void CloseTargetGumps(std::uint32_t serial) { (void)serial; }
    virtual void RebuildRadar() {}
    // Cancels the secure trade with a mobile that leaves (sends the cancel, deletes the trade gump).
    virtual void CancelTrade(CMobile* partner, CGump* tradeGump) { (void)partner, (void)tradeGump; }
    // The gump of a picked-up item under the mouse; the amount gump of a pile (false: none opened).
    virtual CGump* MakeDragGump(const DraggedItem& item) {
        (void)item;
        return nullptr;
    }
    virtual bool OpenStackGump(CDynamicObj* pile) {
        (void)pile;
        return false;
    }
    virtual void SystemMessage(const char* text, std::uint16_t hue, std::uint16_t font) {
        (void)text, (void)hue, (void)font;
    }
    // Shows an overhead text over its object (or over inGump for an item in a container) and sets
    // its lifetime; the bark, or null. journal is false for texts that come back after a re-creation.
    virtual CGump* ShowOverheadText(CObj* object, OverheadText& text, CGump* inGump, bool journal) {
        (void)object, (void)text, (void)inGump, (void)journal;
        return nullptr;
    }
    // The object moved: its barks follow it and restack.
    virtual void FollowOverheadTexts(CObj* object) { (void)object; }
    // The view scrolled by (dx, dy) play-window pixels: effect gumps move with the world, and every
    // stack of barks restacks and follows its owner.
    virtual void OffsetEffects(int dx, int dy) { (void)dx, (void)dy; }
    virtual void LayoutBarks() {}
};

class WorldLight {
public:
    virtual ~WorldLight() = default;
    // The light shape of a light-giving object must be redrawn.
    virtual void DirtyLightShape(const CObj* object) { (void)object; }
};

class WorldSound {
public:
    virtual ~WorldSound() = default;
    // Volume and pan from the location relative to the player; scale 1.0 is the full range.
    virtual void PlaySoundAt(int sound, const WorldLoc& at, float scale, bool loop, int variation, bool restart) {
        (void)sound, (void)at, (void)scale, (void)loop, (void)variation, (void)restart;
    }
    // Pan and volume in hundredths of a decibel; variation in percent of the pitch.
    virtual void PlaySound(int sound, int pan, int volume, bool loop, int variation, bool restart) {
        (void)sound, (void)pan, (void)volume, (void)loop, (void)variation, (void)restart;
    }
    // Once, when sound is on (the player's own sounds at pan 0 and volume 0).
    virtual void PlaySimple(int sound, int pan, int volume) { (void)sound, (void)pan, (void)volume; }
    // The looping background sound; 0 and 0xFFFF fade it out.
    virtual void SetAmbient(int sound) { (void)sound; }
};

// The installed services (the defaults when none is installed). Not owned; null restores the default.
WorldWindows& GetWorldWindows();
WorldLight& GetWorldLight();
WorldSound& GetWorldSound();
void SetWorldWindows(WorldWindows* windows);
void SetWorldLight(WorldLight* light);
void SetWorldSound(WorldSound* sound);

// An object entered or left the world. The open radar is rebuilt once for all the changes of a game
// step (RebuildMarkedRadar), not once for each object of a streamed block.
void MarkRadarChanged();
// Rebuilds the open radar when a change marked it since its last rebuild here.
void RebuildMarkedRadar();

// Sends a request on the game connection, or to the installed sink.
using PacketSink = void (*)(std::span<std::uint8_t> packet);
void SendWorldPacket(std::span<std::uint8_t> packet);
void SetWorldPacketSink(PacketSink sink);
// Builds a request that carries only a serial and sends it.
void SendSerialRequest(int (*build)(std::span<std::uint8_t>, std::uint32_t), std::uint32_t serial);
