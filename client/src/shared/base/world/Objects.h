#pragma once
// The world objects that are items: statics, multi components, server items, containers, corpses and
// items that open their own gump. Mobiles are in world/Mobiles.h, land tiles in world/LandTiles.h.
#include "render/DrawItem.h"
#include "world/ObjectLists.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>

class CGump;
class GumpOwner;
class CBigMobComponent;
class CContainerObj;
struct ContentsIndex;
struct OrderNode;
class CMobile;
class CPlayerMobile;
struct MultiComponentList;

// One overhead text of an object, newest first. The world keeps the text; the bark that shows it is
// made and deleted through WorldWindows, and a bark that goes by itself calls
// CObj::RemoveOverheadText.
struct OverheadText {
    std::string text;
    // UTF-16 texts (speech in the unicode packets) with their three-letter language code.
    std::u16string wide;
    bool unicode = false;
    char language[4] = {};
    std::uint16_t hue = 0;
    std::uint16_t font = 0;
    bool keep = false;
    std::uint32_t startTime = 0;
    std::uint32_t lifetime = 0;
    CGump* bark = nullptr;
    OverheadText* older = nullptr;
};

// Equipment layers 0 .. 29; layer 0 is the item in the hand while dragging.
constexpr int kLayerCount = 30;
constexpr std::uint32_t kItemSerialBit = 0x40000000;
constexpr std::uint16_t kCorpseGraphic = 0x2006;

// Hues that reach objects from the server: index 0 keeps only bit 15, 3000 and above become 1.
std::uint16_t NormalizeHue(std::uint16_t hue);
// Graphics hidden by the CensorFlesh and CensorBlood options.
bool IsCensorFleshGraphic(int graphic);
bool IsCensorBloodGraphic(int graphic);
// The tile-data name of an item graphic, with its article when not plural, in one static buffer
// that the next call overwrites. "loa%ves/f%" gives "loaves" or "loaf".
const char* GetTileName(int graphic, bool plural);

// A static object (statics of the map, multi components) and the base of every item.
class CObj : public CDrawItem {
public:
    CObj();
    ~CObj() override;

    // Slots of the draw item.
    void Release() override;
    void DrawClip(const ScreenRect& clip) override;
    void UpdateRect() override;
    void AddToDrawList() override;
    bool IsItem() const override { return true; }
    bool IsFurniture() const override;
    bool ReleasedOnCull() const override { return false; }
    std::uint32_t GetTileFlags() const override;
    int GetTopZ() const override;
    void RemoveFromWorld() override;
    bool IsHidden() const override;

    // Slots of the world objects.
    virtual bool IsCorpse() const { return false; }
    virtual bool IsWornByParent() const { return false; }
    virtual bool IsMovable() const { return false; }
    virtual bool IsGumpItem() const { return false; }
    virtual bool IsSpellbook() const { return false; }
    virtual bool IsMultiComponent() const { return (flagBits & 1) != 0; }
    virtual void SetMultiComponent() { flagBits |= 1; }
    virtual int GetHeight() const;
    virtual int GetTileWord() const;
    // The art id: land below 0x4000, items at 0x4000 + graphic; -1 for none.
    virtual int GetArt() const;
    virtual bool IsDoublePile() const;
    virtual bool IsCoins() const;

    // Graphic plus increment: what tile data and art are looked up by.
    int EffectiveGraphic() const { return graphic + graphicIncrement; }
    bool IsServerObject() const { return ReleasedOnCull(); }
    bool IsPlaced() const { return notPlaced == 0; }
    bool GivesLight() const;

    void AddToWorld(int x, int y, int z);
    // Off and back on the draw table when listed.
    void Relist();
    // Server objects: status flags, war mode of mobiles; hiding a mobile closes its gumps.
    void SetStatusFlags(std::uint8_t flags);
    bool IsWithinRange(int range) const;
    bool IsInReach() const;
    bool IsInside(const CContainerObj* container) const;
    // Plural when the tile flags have the pile bit and the amount is above 1.
    const char* GetName() const;
    bool IsCensorFlesh() const { return IsCensorFleshGraphic(EffectiveGraphic()); }
    bool IsCensorBlood() const { return IsCensorBloodGraphic(EffectiveGraphic()); }

    // Overhead texts: at most three unless kept ones push it higher.
    OverheadText* AddOverheadText(const char* text, std::uint16_t hue, std::uint16_t font, CGump* inGump, bool keep);
    OverheadText* SetOverheadText(const char* text, std::uint16_t hue, std::uint16_t font, CGump* inGump);
    // The UTF-16 forms; language null for none.
    OverheadText* AddOverheadTextWide(const char16_t* text, std::uint16_t hue, std::uint16_t font,
                                      const char* language, CGump* inGump);
    OverheadText* SetOverheadTextWide(const char16_t* text, std::uint16_t hue, std::uint16_t font,
                                      const char* language, CGump* inGump);
    void TrimOverheadTexts();
    void ClearOverheadTexts();
    // Every text, kept or not (destruction).
    void DeleteOverheadTexts();
    // A bark that ends by itself takes its text off the object.
    void RemoveOverheadText(CGump* bark);
    int OverheadTextCount() const;
    // Links a text the object had before (kept while it was away) as its newest.
    void RestoreOverheadText(OverheadText* text);
    // Every text of every object, found through the objects that hold any.
    static void DeleteEveryOverheadText();
    // Every gump that shows the object lets go of it.
    void ForgetGumps();

    std::uint16_t graphic = 0; // masked with 0x3FFF
    std::int8_t graphicIncrement = 0;
    std::uint16_t amount = 0;
    std::uint16_t hue = 0;
    // World list; while the object lies in a container, the container's content list.
    ObjLinks<CObj> worldLinks;
    ObjLinks<CObj> lightLinks;
    ObjLinks<CObj> animatedLinks;
    ObjLinks<CObj> foliageLinks;
    ObjLinks<CObj> multiLinks;
    OverheadText* overheadTexts = nullptr;
    // The gumps whose owner the object is (gumps/GumpOwner.h).
    GumpOwner* ownedGumps = nullptr;
    std::uint8_t notPlaced = 1;
    std::uint8_t direction = 0;
    std::uint8_t active = 1; // 0 while a party member's object is parked out of range
    std::uint8_t flagBits = 0; // bit 0: a multi component
    // Foliage in front of the player: the hidden state of the last roof update.
    mutable std::int32_t foliageHidden = 0;

protected:
    // The static form of RemoveFromWorld's list handling.
    void LeaveSpecialLists();
    void JoinLightList();
    OverheadText* MakeOverheadText(const char* text, std::uint16_t hue, std::uint16_t font, CGump* inGump, bool keep);
    // Links the text as the newest and shows it.
    OverheadText* ShowNewText(OverheadText* text, CGump* inGump);
    void DeleteOverheadTextsWhere(bool keptToo, int keepCount);
    // Enters the object among those holding texts, or takes it out, after its texts changed.
    void NoteOverheadTexts();
};

// A component of the placement preview: drawn translucent at the top of its cell, never in the
// world list, deleted by the preview after each frame.
class CPreviewObj : public CObj {
public:
    CPreviewObj(int graphic, int x, int y);
    ~CPreviewObj() override;

    void Release() override { delete this; }
    void DrawClip(const ScreenRect& clip) override;

    ObjLinks<CPreviewObj> previewLinks;
};

// The highest standing z of a cell: the land's, raised by every visible world object on it.
int GetTopZAt(int x, int y);

// An object the server knows by serial (a plain item) and the base of containers and mobiles.
class CDynamicObj : public CObj {
public:
    CDynamicObj(std::uint32_t serial, int graphic, int increment);
    ~CDynamicObj() override;

    void Release() override;
    bool ReleasedOnCull() const override { return true; }
    void RemoveFromWorld() override;
    bool IsWornByParent() const override;
    bool IsMovable() const override;
    // The object's point on screen (world pixels): the centre of its rectangle.
    virtual void GetScreenPos(int* x, int* y) const;

    void PutInContainer(CContainerObj* container, int x, int y, int z);
    // Layer 0 .. 29; an item already on the layer comes off.
    void Equip(CMobile* mobile, int layer);
    // Only the player's counts: the darkness is the server's global level less it, redrawn at once
    // while the player is placed.
    void SetPersonalLight(int level);
    // A new serial, and with it the object's place in the index of serials.
    void SetSerial(std::uint32_t newSerial);
    // Leaves the mobile that kept it since it was taken off a layer.
    void LeaveTakenOff();

    bool IsMobileSerial() const { return (serial & kItemSerialBit) == 0; }
    // The outermost container or mobile (itself when in the world).
    const CObj* Outermost() const;

    std::uint32_t serial = 0; // bit 0x80000000: a mobile whose death animation runs
    CContainerObj* parent = nullptr; // the container or mobile holding or wearing it
    ObjLinks<CDynamicObj> dynamicLinks; // next older, previous newer
    // The index of serials: its chain (next older, previous newer), the serial it is entered
    // under, and the object's age (the order of making, newer higher).
    ObjLinks<CDynamicObj> serialLinks;
    std::uint32_t indexedSerial = 0;
    std::uint64_t age = 0;
    // An item taken off a layer by another: the mobile that keeps it, and its list there.
    CMobile* takenOffBy = nullptr;
    ObjLinks<CDynamicObj> takenOffLinks;
    CGump* linkedGump[2] = {};
    CGump* attachedWindow = nullptr;
    MultiComponentList* componentList = nullptr;
    std::uint8_t status = 0; // 0x20 movable, 0x40 war mode, 0x80 hidden
    std::uint8_t layer = 0;
    std::int32_t personalLight = 0;
    // A vendor's stock item: the price and name the shop-prices packet gives it, which hold while
    // priceStamp is not older than the last prices of its container (ShopPrice, ShopName).
    std::uint32_t price = 0;
    std::string stockName;
    std::uint64_t priceStamp = 0;
    // Its place in the order of a container that has sorted.
    OrderNode* orderNode = nullptr;

    std::uint32_t ShopPrice() const;
    const std::string& ShopName() const;

    static constexpr std::uint8_t StatusMovable = 0x20;
    static constexpr std::uint8_t StatusWarMode = 0x40;
    static constexpr std::uint8_t StatusHidden = 0x80;
};

// An item whose graphic has the container flag; the base of corpses and mobiles.
class CContainerObj : public CDynamicObj {
public:
    CContainerObj(std::uint32_t serial, int graphic, int increment);
    ~CContainerObj() override;

    void Release() override { delete this; }
    bool IsContainerLike() const override { return true; }
    std::int32_t GetDrawCellOffset() const override { return bigBodyCellOffset; }
    bool IsSpellbook() const override { return graphic == 3834 || graphic == 3643; }

    // Releases every contained object.
    void DeleteContents();
    // The shop prices (price, name) of the contents: given in list order until either runs out;
    // every item without one has none.
    void SetShopPrices(std::span<const std::pair<std::uint32_t, std::string>> entries);
    // Lists a tall body: the rectangle first (its cell offset comes from it), then the cell
    // (cellX + n, cellY - n) after every entry whose key is not above its own.
    void InsertInDrawCell(int cellX, int cellY);
    // Band entries in the cells nearer the viewer for the rows below the anchor row.
    void AddBandEntries(int cellX, int cellY);
    void ReleaseBandEntries(const char* who);

    // Newest first unless the container sorts (vendor stock, graphic 4006, spellbooks).
    ObjList<CObj, &CObj::worldLinks> contents;
    std::unique_ptr<ContentsIndex> contentsIndex;
    // The stamp of its last shop prices: the prices of items older than it no longer hold.
    std::uint64_t pricesCleared = 0;
    CGump* openGump = nullptr;
    std::int32_t bigBodyCellOffset = 0;
    // The anchor row (world pixels, feet or corpse without step offsets); band entries start there.
    std::int32_t anchorRow = 0;
    CBigMobComponent* bigMobComponents = nullptr;
};

// One pin of a course map, in map pixels, linked in course order.
struct CoursePin {
    std::uint16_t x = 0, y = 0;
    CoursePin* next = nullptr;
};

// An item whose use opens its own gump (a map with pins).
class CGumpItemObj : public CDynamicObj {
public:

    CGumpItemObj(std::uint32_t serial, int graphic, int increment);
    ~CGumpItemObj() override;

    void Release() override { delete this; }
    bool IsGumpItem() const override { return true; }

    static constexpr int kMostPins = 50;

    // 1 append, 2 insert at n (0 to the count), 3 set pin n, 4 remove pin n, 5 remove all; the new
    // count, or for 3 the index of the changed pin (-1 when n is no pin). A course keeps to 50 pins
    // and edits outside it change nothing.
    int EditCoursePins(int operation, int n, std::uint16_t x, std::uint16_t y);
    const CoursePin* PinAt(int n) const;

    CoursePin* pins = nullptr;
    int pinCount = 0;
    CGump* openMapGump = nullptr;
};

// A corpse; it remembers the serials of the items it wore on layers 1 to 26.
class CCorpse : public CContainerObj {
public:
    CCorpse(std::uint32_t serial, int graphic = kCorpseGraphic);
    ~CCorpse() override;

    bool IsCorpse() const override { return true; }
    std::uint32_t GetTileFlags() const override { return 0; }
    int GetHeight() const override { return 6; }
    void AddToDrawList() override;
    void RemoveFromDrawList() override;
    void UpdateRect() override;
    void DrawClip(const ScreenRect& clip) override;

    // Marks the corpse to be listed again (its rectangle holds what it wears) once, before the
    // next frame draws it.
    void MarkForRelist();

    // The serial named for a layer (1 .. 26), 0 for none.
    std::uint32_t WornSerial(int layer) const;
    // The item worn on a layer (1 .. 26): the newest object of the layer's serial among the
    // contents, or null.
    const CDynamicObj* WornItem(int layer) const;
    // Names the serial worn on a layer; layers outside 1 .. 26 are skipped.
    void NameWornItem(int layer, std::uint32_t serial);
    // An object came into the contents, or left them (also when it is deleted).
    void ContentEntered(CDynamicObj& item);
    void ContentLeft(CDynamicObj& item);

    ObjLinks<CCorpse> relistLinks;

private:
    const CDynamicObj* newestOf(std::uint32_t serial) const;
    // Every layer naming the serial takes its newest object among the contents again.
    void resolveWorn(std::uint32_t serial);

    std::uint32_t wornSerials_[26] = {};
    // Kept resolved, so no lookup walks the objects that share a serial.
    const CDynamicObj* wornItems_[26] = {};
    // The contents by {serial, ~age}: within a serial the newest comes first.
    std::map<std::pair<std::uint32_t, std::uint64_t>, CDynamicObj*> contentsBySerial_;
};

// Lists every marked corpse again.
void RelistMarkedCorpses();
