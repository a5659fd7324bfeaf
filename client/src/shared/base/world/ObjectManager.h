#pragma once
// Every world object: creation from server records, finding by serial, movement and deletion.
#include "core/SharedTypes.h"
#include "world/DeathLinks.h"
#include "world/LandTiles.h"
#include "world/Mobiles.h"
#include "world/ObjectLists.h"
#include "world/Objects.h"
#include "world/SerialIndex.h"
#include "world/TileData.h"

#include <cstdint>

class CGump;

// The process-wide object lists, owned by the object manager.
struct WorldObjectLists {
    // Every object placed in the world, oldest first.
    ObjList<CObj, &CObj::worldLinks> world;
    // Every server object, newest first.
    ObjList<CDynamicObj, &CDynamicObj::dynamicLinks> dynamic;
    // The same objects by serial.
    SerialIndex bySerial;
    ObjList<CMobile, &CMobile::mobileLinks> mobiles;
    ObjList<CObj, &CObj::lightLinks> light;
    ObjList<CObj, &CObj::animatedLinks> animated;
    ObjList<CObj, &CObj::foliageLinks> foliage;
    ObjList<CObj, &CObj::multiLinks> multiComponents;
    ObjList<CPreviewObj, &CPreviewObj::previewLinks> preview;
    // Corpses to list again before the next frame.
    ObjList<CCorpse, &CCorpse::relistLinks> corpsesToRelist;
    int liveMobiles = 0;
};

extern WorldObjectLists g_objects;

// What a pick-up remembers so that a refused pick-up can rebuild the object where it was.
struct DraggedItem {
    std::uint32_t serial = 0;
    std::uint16_t graphic = 0;
    std::int8_t graphicIncrement = 0;
    std::uint16_t amount = 0;
    std::uint16_t hue = 0;
    std::uint8_t status = 0;
    std::uint32_t tileFlags = 0;
    WorldLoc location;
    // Where it was: worn by a mobile on a layer (1 .. 29), in a container, or neither (the world).
    std::uint32_t mobileSerial = 0;
    int layer = 0;
    std::uint32_t containerSerial = 0;
};

class CObjectManager {
public:
    static void startup();
    static void shutdown();
    static void LoadTileData();

    // The player for the player's serial, else the newest server object with the serial.
    static CDynamicObj* FindObject(ObjectSerial serial);
    // The world object drawn at a play-window point (land skipped), or null.
    static CObj* GetObjAtScreenLoc(int x, int y);
    static void HandleMove(std::uint32_t serial, int graphic, int increment, int amount, int x, int y, int z,
                           int direction, std::uint16_t hue, std::uint8_t flags);
    static void HandleAddToContainer(std::uint32_t serial, int graphic, int increment, int amount, int x, int y,
                                     std::uint32_t containerSerial, std::uint16_t hue);
    static void HandleEquip(std::uint32_t itemSerial, int graphic, int increment, int layer,
                            std::uint32_t mobileSerial, std::uint16_t hue);
    static void HandleDelete(std::uint32_t serial);
    // Pick up; amount 0 takes the whole object, or asks for an amount of a pile.
    static void GetObject(CDynamicObj* object, int amount);
    static void HandlePickupRefused(int reason);
    static void UseObject(CObj* object);
    static void ShowItemLabel(CObj* object);
    // The newest world object at (x, y) whose height range holds z.
    static CObj* GetObjectAt(int x, int y, int z);
    static void DeleteAll();
    static void UpdateMovement();

    static void SaveOverheadTexts(const CObj* object);
    static void RestoreOverheadTexts(CObj* object);
    static void AgeSavedTexts();
    static int SavedTextCount();

    static int AddDeathLink(std::uint32_t corpseSerial, std::uint32_t mobileSerial, int direction, int flag);
    static CDynamicObj* FindDeathLinkedObject(std::uint32_t mobileSerial);
    static bool IsDeathLinked(std::uint32_t corpseSerial, std::uint32_t mobileSerial);
    static void RemoveDeathLink(std::uint32_t corpseSerial, std::uint32_t mobileSerial, bool keep);

    // Makes a server item of the class its graphic asks for.
    static CDynamicObj* NewItemForGraphic(std::uint32_t serial, int graphic, int increment, bool gumpItems);

    static DraggedItem pickUp;
    // Set by a pick-up until the drop or the refusal.
    static bool holding;
    // Set while a container's contents packet is applied.
    static bool contentsLoading;
    static std::uint32_t lastUsedSerial;
};

// Removes and releases every land tile of the 64 x 64 draw cells (a season change).
void DropCellObjectsForSeason();

// Pooled objects: statics (in the season's art) and multi components (as the multi data gives
// them), plain server items.
CObj* NewStaticObj(int graphic);
CObj* NewMultiComponentObj(int graphic);
CDynamicObj* NewDynamicObj(std::uint32_t serial, int graphic, int increment);

// Live and allocated objects of the four pools.
struct PoolCounts {
    std::size_t live = 0, allocated = 0;
};
PoolCounts StaticPoolCounts();
PoolCounts DynamicPoolCounts();
PoolCounts LandPoolCounts();
PoolCounts StretchedLandPoolCounts();
