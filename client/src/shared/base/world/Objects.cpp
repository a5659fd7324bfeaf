/*
 * Carries world items through their life: made in a pool or on the heap, placed in the world, in a
 * container or on a mobile's layer, then unlinked and released. The world list and a container's
 * contents share the same link field, so AddToWorld, PutInContainer and Equip each take a placed
 * object out through RemoveFromWorld first. What an object is part of shows in notPlaced, parent
 * and location, which the lists in g_objects, the draw list and the windows have to follow.
 * Destructors repeat the removal, so releasing a placed object also unlinks it. Shop prices, worn
 * items of corpses and overhead texts hang on these same entries and exits.
 */
#include "world/Objects.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "core/MemoryManager.h"
#include "core/QXReport.h"
#include "gumps/Gump.h"
#include "platform/clock.h"
#include "render/AnimatedArt.h"
#include "render/DirtyRect.h"
#include "render/DrawManager.h"
#include "windows/PartyList.h"
#include "world/ContentsOrder.h"
#include "world/MapManager.h"
#include "world/MobileCells.h"
#include "world/Mobiles.h"
#include "world/Multis.h"
#include "world/ObjectManager.h"
#include "world/ObjectPool.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

WorldObjectLists g_objects;

namespace {

// The pools never give their blocks back; they live until the process ends.
ObjectPool<CObj, 512>& staticPool() {
    // Held by a pointer that is never deleted, so no destructor frees the blocks at exit while
    // other static objects may still release into them.
    static auto* pool = new ObjectPool<CObj, 512>;
    return *pool;
}

ObjectPool<CDynamicObj, 64>& dynamicPool() {
    static auto* pool = new ObjectPool<CDynamicObj, 64>;
    return *pool;
}

// Graphics that give light even without the LightSource flag; GivesLight accepts either. Both ends
// of each range count: 15883 is in, 15884 is not.
bool isLightGraphic(int graphic) {
    return (graphic >= 15874 && graphic <= 15883) || (graphic >= 14612 && graphic <= 14633);
}

// The player's personal light changed what the darkness is: the play window and the radar again.
void personalLightChanged() {
    GetWorldWindows().RebuildRadar();
    DirtyRect_All();
}

bool isPartyMember(std::uint32_t serial) { return g_partyList.IsMember(serial); }

// Source of CDynamicObj::age. It is raised before use, so the first object gets 1 and no two share
// an age; corpses rely on that to key contents with equal serials.
std::uint64_t g_lastAge = 0;

// Rises with every shop-prices packet; a contained item's price holds while its stamp is not below
// its container's last one.
std::uint64_t g_priceClock = 0;

// An item without a holder, or worn and so not among the contents, keeps its price. Otherwise
// stamps decide: after packet 8 an item stamped 8 holds, one still stamped 7 does not. One put in
// later is stamped with the current clock, 8, and holds until packet 9 reprices this container.
bool pricesHold(const CDynamicObj& item) {
    const CContainerObj* holder = item.parent;
    return !holder || !holder->contents.Contains(&item) || item.priceStamp >= holder->pricesCleared;
}

} // namespace

// The low 14 bits are the index and the top two are carried along, except that index 0 loses bit
// 14. So 0xC000 becomes 0x8000, and 0x8BB8 (index 3000) becomes 0x8001.
std::uint16_t NormalizeHue(std::uint16_t hue) {
    const int index = hue & 0x3FFF;
    if (index == 0) return static_cast<std::uint16_t>(hue & 0x8000);
    if (index >= 3000) return static_cast<std::uint16_t>((hue & 0xC000) | 1);
    return hue;
}

bool IsCensorFleshGraphic(int g) {
    return g == 6941 || g == 6942 || (g >= 7389 && g <= 7408) || (g >= 7583 && g <= 7588) ||
           (g >= 7597 && g <= 7602);
}

bool IsCensorBloodGraphic(int g) {
    // Both ends are inclusive, and the ranges meet the flesh ones without overlapping: 7388 is
    // blood, 7389 to 7408 flesh, 7409 blood again.
    static constexpr int kRanges[][2] = {{3616, 3616}, {3618, 3619}, {4379, 4385}, {4622, 4630}, {4650, 4656},
                                         {4677, 4685}, {4702, 4705}, {4719, 4722}, {4728, 4731}, {7367, 7388},
                                         {7409, 7442}, {7570, 7582}};
    for (const auto& r : kRanges)
        if (g >= r[0] && g <= r[1]) return true;
    return false;
}

const char* GetTileName(int graphic, bool plural) {
    static char buffer[64];
    std::size_t n = 0;
    if (!plural) {
        // n takes the length snprintf returns, 2 for "a ", so the name is written on right after
        // the article; with no article it starts at 0.
        switch (TileData::Item(graphic).flags & TileFlags::ArticleMask) {
        case TileFlags::ArticleA: n = std::snprintf(buffer, sizeof buffer, "a "); break;
        case TileFlags::ArticleAn: n = std::snprintf(buffer, sizeof buffer, "an "); break;
        case TileFlags::ArticleThe: n = std::snprintf(buffer, sizeof buffer, "the "); break;
        default: break;
        }
    }
    const char* name = TileData::Item(graphic).name;
    // Inside %plural/singular% the plural copies the part before the slash, the singular the part after.
    bool inPercent = false, afterSlash = false;
    // Bounded by the field's size too, so a name that fills its field without a terminator still
    // ends there.
    for (std::size_t i = 0; i < sizeof TileData::Item(graphic).name && name[i]; ++i) {
        const char c = name[i];
        if (c == '%') {
            inPercent = !inPercent;
            afterSlash = false;
            continue;
        }
        if (inPercent && c == '/') {
            afterSlash = true;
            continue;
        }
        // With "arrow%s%" there is no slash, so afterSlash stays false: the plural copies the s,
        // the singular skips it and gives "arrow".
        if (inPercent && plural == afterSlash) continue;
        // One byte is held back for the terminator: n stops at 63 and the rest of a longer name is
        // dropped.
        if (n + 1 < sizeof buffer) buffer[n++] = c;
    }
    buffer[n] = '\0';
    return buffer;
}

// ---------------------------------------------------------------- CObj

CObj::CObj() {
    location = {-1, -1, 0};
    if (!QX_VALID(this))
        QXReport::warning("CObj::CObj: either pointer 'this' is not valid, or the data it points to is not valid. "
                          "the program may crash!\n");
}

// A server object was already unplaced by its own destructor, so the removal here serves objects
// such as statics and preview components. Deleting the texts also takes the object out of the
// speakers set, which would otherwise keep a pointer to it.
CObj::~CObj() {
    ForgetGumps();
    if (IsPlaced()) CObj::RemoveFromWorld();
    DeleteOverheadTexts();
    g_objects.multiComponents.Remove(this);
}

// Valid only for objects taken from staticPool; classes made another way override it. The pointer
// is dead after the call.
void CObj::Release() { staticPool().Give(this); }

std::uint32_t CObj::GetTileFlags() const { return TileData::Item(EffectiveGraphic()).flags; }

int CObj::GetHeight() const { return TileData::Item(EffectiveGraphic()).height; }

int CObj::GetTileWord() const { return TileData::Item(EffectiveGraphic()).word3; }

int CObj::GetTopZ() const {
    const int h = GetHeight();
    // The half is an integer division: z 10 with height 5 gives 12 for a half-height tile and 15
    // for any other.
    return location.z + ((GetTileFlags() & TileFlags::HalfHeight) ? h / 2 : h);
}

int CObj::GetArt() const {
    // Coins have three art ids in a row, picked by amount: 1 takes the first, 2 to 5 the second, 6
    // and more the third.
    if (IsCoins()) return graphic + 0x4000 + (amount <= 1 ? 0 : amount <= 5 ? 1 : 2);
    return EffectiveGraphic() + 0x4000;
}

bool CObj::IsCoins() const { return IsCoinGraphic(graphic); }

// Coins are left out because GetArt already shows their amount.
bool CObj::IsDoublePile() const { return (GetTileFlags() & TileFlags::Pile) && !IsCoins() && amount > 1; }

bool CObj::GivesLight() const { return (GetTileFlags() & TileFlags::LightSource) || isLightGraphic(graphic); }

void CObj::JoinLightList() {
    // Entering twice would link the object twice, so a repeated call does nothing.
    if (g_objects.light.Contains(this)) return;
    g_objects.light.PushFront(this);
    GetWorldLight().DirtyLightShape(this);
}

// Callers run this before parent or location changes, so DirtyLightShape still sees the object
// where its light was.
void CObj::LeaveSpecialLists() {
    g_objects.animated.Remove(this);
    if (g_objects.light.Contains(this)) {
        g_objects.light.Remove(this);
        GetWorldLight().DirtyLightShape(this);
    }
    g_objects.foliage.Remove(this);
}

void CObj::AddToWorld(int x, int y, int z) {
    // Placed covers lying in a container or being worn as well. The removal frees worldLinks,
    // which the world list needs next.
    if (IsPlaced()) RemoveFromWorld();
    // IsServerObject asks the virtual ReleasedOnCull, which CDynamicObj overrides to true; the
    // cast rests on that.
    if (IsServerObject()) static_cast<CDynamicObj*>(this)->LeaveTakenOff();
    g_objects.world.PushBack(this);
    location = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)};
    if (IsMobile()) MobileCells::Place(static_cast<CMobile*>(this));
    notPlaced = 0;
    AddToDrawList();
    if (TileData::Item(graphic).flags & TileFlags::Animated) g_objects.animated.PushFront(this);
    if (GetTileFlags() & TileFlags::Foliage) {
        g_objects.foliage.PushFront(this);
        // Bare trees in autumn and winter: in the world and the lists, but not drawn.
        const bool bare = (g_season == 3 || g_season == 4) && !cfg::TreeCanopies;
        // Graphic 1 and graphics 15935 to 16108 stay drawn in those seasons.
        if (bare && graphic != 1 && !(graphic >= 15935 && graphic <= 16108) && listed) RemoveFromDrawList();
    }
    if (GivesLight()) JoinLightList();
    if (IsPlayer()) {
        const auto* player = static_cast<const CDynamicObj*>(this);
        if (player->personalLight != 0) personalLightChanged();
    }
    MarkRadarChanged();
}

void CObj::Relist() {
    // A placed object may be off the draw list on purpose, like a bare tree; relisting must not
    // bring it back.
    if (!listed) return;
    RemoveFromDrawList();
    AddToDrawList();
}

void CObj::RemoveFromWorld() {
    if (listed) RemoveFromDrawList();
    LeaveSpecialLists();
    g_objects.world.Remove(this);
    notPlaced = 1;
    MarkRadarChanged();
}

void CObj::SetStatusFlags(std::uint8_t flags) {
    if (!IsServerObject()) return;
    auto* self = static_cast<CDynamicObj*>(this);
    if (IsMobile()) {
        auto* m = static_cast<CMobile*>(this);
        // Compared with the old status, which is why the new one is stored last. An update that
        // repeats the hidden flag closes nothing again.
        const bool newlyHidden = (flags & CDynamicObj::StatusHidden) && !(self->status & CDynamicObj::StatusHidden);
        if (!IsPlayer() && newlyHidden) GetWorldWindows().CloseGumpsOwnedBy(this);
        // A ghost never enters war mode here, whatever flag arrives.
        m->warMode = (flags & CDynamicObj::StatusWarMode) && !m->IsGhost() ? 1 : 0;
    }
    self->status = flags;
}

// Measures where the object counts as being: a mobile at its destination, a contained or worn item
// at its outermost holder. The player is in range of itself at any distance.
bool CObj::IsWithinRange(int range) const {
    if (IsPlayer()) return true;
    WorldLoc at = location;
    if (IsMobile()) {
        at = static_cast<const CMobile*>(this)->DestinationLoc();
    } else if (IsServerObject()) {
        const auto* self = static_cast<const CDynamicObj*>(this);
        const CObj* outer = self->Outermost();
        at = outer->location;
        // A multi reaches out from its location, so its extent widens the range: 18 with an extent
        // of 5 tests 23 cells.
        if (self->componentList) range += self->componentList->extent;
        if (outer != this && outer->IsMobile()) at = static_cast<const CMobile*>(outer)->DestinationLoc();
    }
    const WorldLoc& p = MapManager::position;
    // The range is a square, not a circle. With the player at 100,100 and range 3, cell 103,97 is
    // inside and 104,100 outside.
    return std::abs(at.x - p.x) <= range && std::abs(at.y - p.y) <= range;
}

bool CObj::IsInReach() const {
    if (!IsWithinRange(3)) return false;
    // A contained item's location is its position inside the container, not a map cell, so the
    // trace has to start from the outermost holder.
    const CObj* from = IsServerObject() ? static_cast<const CDynamicObj*>(this)->Outermost() : this;
    if (!pPlayerObject) return true;
    WorldLoc to = pPlayerObject->location;
    // The trace aims 12 above the z of the player's location.
    to.z = static_cast<std::int16_t>(to.z + 12);
    return MapManager::LineTrace(from->location, to, TileFlags::Impassable) != 0;
}

bool CObj::IsInside(const CContainerObj* container) const {
    if (!IsServerObject()) return false;
    // Climbs through every holder, so nesting counts: an item in a bag in a chest is inside both.
    // An object is not inside itself, and a null container gives false.
    for (const CObj* p = static_cast<const CDynamicObj*>(this)->parent; p;
         p = static_cast<const CDynamicObj*>(p)->parent)
        if (p == container) return true;
    return false;
}

const char* CObj::GetName() const {
    const bool plural = (GetTileFlags() & TileFlags::Pile) && amount > 1;
    return GetTileName(EffectiveGraphic(), plural);
}

OverheadText* CObj::MakeOverheadText(const char* text, std::uint16_t textHue, std::uint16_t font, CGump* inGump,
                                     bool keep) {
    auto* t = new OverheadText;
    t->text = text ? text : "";
    t->hue = textHue;
    t->font = font;
    t->keep = keep;
    return ShowNewText(t, inGump);
}

namespace {

// The objects that hold overhead texts.
std::unordered_set<CObj*>& speakers() {
    static auto* s = new std::unordered_set<CObj*>(); // outlives the exit list
    return *s;
}

} // namespace

// Has to run after each change to overheadTexts, since the set must hold exactly the objects whose
// list is not empty. DeleteEveryOverheadText finds its objects through nothing else. Repeated
// calls are harmless.
void CObj::NoteOverheadTexts() {
    if (overheadTexts)
        speakers().insert(this);
    else
        speakers().erase(this);
}

// From here the object owns the text and deletes it. The bark stored here is what
// RemoveOverheadText later matches.
OverheadText* CObj::ShowNewText(OverheadText* t, CGump* inGump) {
    t->startTime = platform::GetTickCount();
    t->older = overheadTexts;
    overheadTexts = t;
    NoteOverheadTexts();
    t->bark = GetWorldWindows().ShowOverheadText(this, *t, inGump, true);
    return t;
}

// Unlike ShowNewText this keeps the text's startTime and asks for no new bark; the object takes
// over ownership.
void CObj::RestoreOverheadText(OverheadText* t) {
    t->older = overheadTexts;
    overheadTexts = t;
    NoteOverheadTexts();
}

void CObj::DeleteEveryOverheadText() {
    // Starts again from begin() each round, because deleting the texts already erases the object
    // from the set and would invalidate a kept iterator.
    while (!speakers().empty()) {
        CObj* o = *speakers().begin();
        o->DeleteOverheadTexts();
        speakers().erase(o);
    }
}

namespace {

OverheadText* wideText(const char16_t* text, std::uint16_t hue, std::uint16_t font, const char* language) {
    auto* t = new OverheadText;
    t->unicode = true;
    t->wide = text ? text : u"";
    t->hue = hue;
    t->font = font;
    // Copies at most three characters into four zeroed bytes, so the code stays terminated.
    if (language) std::strncpy(t->language, language, 3);
    return t;
}

} // namespace

OverheadText* CObj::AddOverheadTextWide(const char16_t* text, std::uint16_t textHue, std::uint16_t font,
                                        const char* language, CGump* inGump) {
    TrimOverheadTexts();
    return ShowNewText(wideText(text, textHue, font, language), inGump);
}

OverheadText* CObj::SetOverheadTextWide(const char16_t* text, std::uint16_t textHue, std::uint16_t font,
                                        const char* language, CGump* inGump) {
    ClearOverheadTexts();
    return ShowNewText(wideText(text, textHue, font, language), inGump);
}

// Kept texts count towards keepCount even when they may not go. With C, B and a kept A, newest
// first, and keepCount 2, B is deleted. If only kept texts are left, the loop breaks with more
// than keepCount remaining.
void CObj::DeleteOverheadTextsWhere(bool keptToo, int keepCount) {
    while (OverheadTextCount() > keepCount) {
        // The oldest text that may go.
        OverheadText** victim = nullptr;
        // The list runs from newest to oldest, so the last match is the oldest.
        for (OverheadText** p = &overheadTexts; *p; p = &(*p)->older)
            if (keptToo || !(*p)->keep) victim = p;
        if (!victim) break;
        OverheadText* t = *victim;
        *victim = t->older;
        // The text is unlinked before its bark is deleted: should the bark call RemoveOverheadText
        // on its way out, it finds no match and the text is not deleted twice.
        GetWorldWindows().DeleteGump(t->bark);
        delete t;
    }
    NoteOverheadTexts();
}

OverheadText* CObj::AddOverheadText(const char* text, std::uint16_t textHue, std::uint16_t font, CGump* inGump,
                                    bool keep) {
    TrimOverheadTexts();
    return MakeOverheadText(text, textHue, font, inGump, keep);
}

// Replaces the unkept texts only; kept ones stay behind the new one.
OverheadText* CObj::SetOverheadText(const char* text, std::uint16_t textHue, std::uint16_t font, CGump* inGump) {
    ClearOverheadTexts();
    return MakeOverheadText(text, textHue, font, inGump, false);
}

// Leaves two, so the text added next makes three.
void CObj::TrimOverheadTexts() { DeleteOverheadTextsWhere(false, 2); }
void CObj::ClearOverheadTexts() { DeleteOverheadTextsWhere(false, 0); }
void CObj::DeleteOverheadTexts() { DeleteOverheadTextsWhere(true, 0); }

// For a bark that is already going, so unlike DeleteOverheadTextsWhere it deletes the text but not
// the gump.
void CObj::RemoveOverheadText(CGump* bark) {
    for (OverheadText** p = &overheadTexts; *p; p = &(*p)->older) {
        if ((*p)->bark != bark) continue;
        OverheadText* t = *p;
        *p = t->older;
        delete t;
        NoteOverheadTexts();
        return;
    }
}

void CObj::ForgetGumps() {
    while (ownedGumps) *ownedGumps = nullptr;
}

int CObj::OverheadTextCount() const {
    int n = 0;
    for (const OverheadText* t = overheadTexts; t; t = t->older) ++n;
    return n;
}

// ---------------------------------------------------------------- CDynamicObj

CDynamicObj::CDynamicObj(std::uint32_t objectSerial, int objectGraphic, int increment) : serial(objectSerial) {
    graphic = static_cast<std::uint16_t>(objectGraphic & 0x3FFF);
    graphicIncrement = static_cast<std::int8_t>(increment);
    age = ++g_lastAge;
    g_objects.dynamic.PushFront(this);
    g_objects.bySerial.Add(this);
}

CDynamicObj::~CDynamicObj() {
    // Parked objects are out of the world already; every link goes all the same.
    active = 1;
    // Qualified because a destructor no longer dispatches to derived classes. RemoveFromWorld
    // returns at once while active is 0, hence the line before.
    CDynamicObj::RemoveFromWorld();
    ForgetGumps();
    // RemoveFromWorld can return with these links still set, when KeepLinkedGump keeps the gump.
    // Such a gump outlives the object, so the links are dropped without deleting it.
    for (CGump*& g : linkedGump) g = nullptr;
    GetWorldWindows().ObjectDestroyed(this);
    MzeduRanager::FreeComponentList(componentList);
    componentList = nullptr;
    LeaveTakenOff();
    g_objects.dynamic.Remove(this);
    g_objects.bySerial.Remove(this);
}

void CDynamicObj::LeaveTakenOff() {
    if (!takenOffBy) return;
    takenOffBy->takenOff.Remove(this);
    takenOffBy = nullptr;
}

void CDynamicObj::SetSerial(std::uint32_t newSerial) {
    // In a corpse it is found by its serial: it leaves under the old one and comes back under the new.
    CCorpse* corpse = parent && parent->IsCorpse() ? static_cast<CCorpse*>(parent) : nullptr;
    // The entry is erased by its key {serial, ~age}. Done after the change, the erase would look
    // under the new serial and leave the old entry pointing at the item.
    if (corpse) corpse->ContentLeft(*this);
    g_objects.bySerial.Remove(this);
    serial = newSerial;
    g_objects.bySerial.Add(this);
    if (corpse) corpse->ContentEntered(*this);
}

// Serves plain items from dynamicPool; containers and gump items override it with delete, as they
// are not made there.
void CDynamicObj::Release() { dynamicPool().Give(this); }

// A mobile is also a container, so having one as parent is not enough: the layers tell a worn item
// from one among its contents.
bool CDynamicObj::IsWornByParent() const {
    if (!parent || !parent->IsMobile()) return false;
    const auto* m = static_cast<const CMobile*>(parent);
    for (const CDynamicObj* worn : m->layers)
        if (worn == this) return true;
    return false;
}

bool CDynamicObj::IsMovable() const {
    // Weight 90 can still be moved without the flag; 91 needs it.
    return (status & StatusMovable) || TileData::Item(EffectiveGraphic()).weight <= 90;
}

const CObj* CDynamicObj::Outermost() const {
    const CObj* o = this;
    while (static_cast<const CDynamicObj*>(o)->parent) o = static_cast<const CDynamicObj*>(o)->parent;
    return o;
}

// Undoes any of the three placements. The holder is read once at the top because parent is cleared
// midway, while the window calls after that still need it.
void CDynamicObj::RemoveFromWorld() {
    if (!active) return;
    CContainerObj* holder = parent;
    if (holder && holder->IsMobile())
        holder->DirtyOwnRect();
    else if (!holder && listed)
        RemoveFromDrawList();
    // Draw listing is undone even for an unplaced object. The unlinking and window notices below
    // belong to a real placement, so a second call stops here.
    if (notPlaced) return;
    LeaveSpecialLists();
    if (holder) {
        if (holder->IsCorpse()) holder->DirtyOwnRect();
        if (IsWornByParent()) {
            auto* m = static_cast<CMobile*>(holder);
            for (CDynamicObj*& worn : m->layers)
                if (worn == this) worn = nullptr;
            GetWorldWindows().PaperdollsChanged(m);
        } else {
            // Without a holder pricesHold answers true, so a lapsed price has to be wiped before
            // the item leaves, or it would count again outside.
            if (!pricesHold(*this)) {
                price = 0;
                stockName.clear();
            }
            UnlinkFromOrder(*holder, *this);
            holder->contents.Remove(this);
            if (holder->IsCorpse()) static_cast<CCorpse*>(holder)->ContentLeft(*this);
        }
        parent = nullptr;
        if (holder->graphic == 11000) GetWorldWindows().VendorStockChanged(holder, this);
    } else {
        g_objects.world.Remove(this);
    }
    notPlaced = 1;
    // The player leaving (also while it is destroyed) has no map about it to show.
    if (!holder && this != pPlayerObject) MarkRadarChanged();
    if (holder && !holder->IsMobile()) GetWorldWindows().ContainerItemLeft(holder, this);

    CGump*& first = linkedGump[0];
    if (first && MemoryManager::isLive(first)) {
        const bool statusStays = IsPlayer() || isPartyMember(serial);
        // A kept gump ends the method, leaving linkedGump[1] and attachedWindow as they are too.
        if (GetWorldWindows().KeepLinkedGump(this, first, statusStays)) return;
        GetWorldWindows().DeleteGump(first);
    }
    first = nullptr;
    GetWorldWindows().DeleteGump(linkedGump[1]);
    linkedGump[1] = nullptr;
    GetWorldWindows().DeleteGump(attachedWindow);
    attachedWindow = nullptr;
}

void CDynamicObj::PutInContainer(CContainerObj* container, int x, int y, int z) {
    if (!container || container == this) return;
    if (IsPlaced()) RemoveFromWorld();
    // x and y are passed along because location still holds the old place here.
    LinkInOrder(*container, *this, x, y);
    // What it was priced at stays until its new container's next prices.
    priceStamp = g_priceClock;
    parent = container;
    location = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)};
    notPlaced = 0;
    if (container->IsCorpse()) {
        auto* corpse = static_cast<CCorpse*>(container);
        corpse->ContentEntered(*this);
        corpse->MarkForRelist();
    }
    GetWorldWindows().ItemEnteredContainer(container, this);
    if (container->graphic == 11000) GetWorldWindows().VendorStockChanged(container, this);
    LeaveTakenOff();
}

void CDynamicObj::Equip(CMobile* mobile, int wornLayer) {
    if (!mobile || wornLayer < 0 || wornLayer >= kLayerCount) {
        QXReport::error("CObj::Equip: layer %d is outside 0 .. 29. ignored.\n", wornLayer);
        return;
    }
    // If the item was itself on a layer, this empties that layer, so the check below finds either
    // nothing or a different item.
    if (IsPlaced()) RemoveFromWorld();
    LeaveTakenOff();
    // An item already on the layer comes off first, so no item keeps a holder that does not hold it.
    if (CDynamicObj* old = mobile->layers[wornLayer]; old && old != this) {
        old->RemoveFromWorld();
        // The mobile keeps the old item until LeaveTakenOff, which each new placement and the
        // destructor call.
        mobile->KeepTakenOff(old);
    }
    layer = static_cast<std::uint8_t>(wornLayer);
    mobile->layers[wornLayer] = this;
    parent = mobile;
    notPlaced = 0;
    // An item held for dragging neither gives light nor refreshes the paperdoll.
    if (wornLayer == 0) return;
    if (GivesLight()) JoinLightList();
    GetWorldWindows().PaperdollsChanged(mobile);
}

void CDynamicObj::SetPersonalLight(int level) {
    if (!IsPlayer() || level == personalLight) return;
    personalLight = level;
    // While the player is unplaced the level just waits; AddToWorld redraws for it if it is not 0.
    if (IsPlaced()) personalLightChanged();
}

// ---------------------------------------------------------------- containers

CContainerObj::CContainerObj(std::uint32_t objectSerial, int objectGraphic, int increment)
    : CDynamicObj(objectSerial, objectGraphic, increment) {}

CContainerObj::~CContainerObj() {
    active = 1;
    // Takes the container out while its contents are still there. The same call in ~CDynamicObj
    // then finds it unplaced and stops.
    CDynamicObj::RemoveFromWorld();
    ReleaseBandEntries("CContainerObj::~CContainerObj");
    // IsCorpse answers false by now, so items leaving a corpse do not reach ContentLeft, whose map
    // ~CCorpse has already destroyed.
    DeleteContents();
    GetWorldWindows().DeleteGump(openGump);
    openGump = nullptr;
}

void CContainerObj::DeleteContents() {
    DropOrder(*this);
    // Releasing an item runs its destructor, which unlinks it from the head, so head is read
    // afresh each round. A nested container empties itself the same way.
    while (CObj* item = contents.head) {
        item->Release();
        // A contained object always leaves the list as it goes; never loop on one that did not.
        if (contents.head == item) contents.Remove(item);
    }
}

// Raising pricesCleared voids every earlier price without a walk over the items. With contents A,
// B, C and two entries, A and B get the new stamp while C keeps an older one and reads as price 0.
// An empty span withdraws all prices. Objects that are not server objects use up no entry.
void CContainerObj::SetShopPrices(std::span<const std::pair<std::uint32_t, std::string>> entries) {
    pricesCleared = ++g_priceClock;
    auto entry = entries.begin();
    for (CObj* o = contents.head; o && entry != entries.end(); o = decltype(contents)::Next(o)) {
        if (!o->IsServerObject()) continue;
        auto* item = static_cast<CDynamicObj*>(o);
        item->price = entry->first;
        item->stockName = entry->second;
        item->priceStamp = g_priceClock;
        ++entry;
    }
}

std::uint32_t CDynamicObj::ShopPrice() const { return pricesHold(*this) ? price : 0; }

const std::string& CDynamicObj::ShopName() const {
    // Static, because the method returns a reference that must outlive the call.
    static const std::string none;
    return pricesHold(*this) ? stockName : none;
}

CGumpItemObj::CGumpItemObj(std::uint32_t objectSerial, int objectGraphic, int increment)
    : CDynamicObj(objectSerial, objectGraphic, increment) {}

CGumpItemObj::~CGumpItemObj() {
    // The window goes with its item and asks nothing of it on the way.
    if (openMapGump && MemoryManager::isLive(openMapGump) && openMapGump->owner == this) openMapGump->owner = nullptr;
    GetWorldWindows().DeleteGump(openMapGump);
    // Operation 5 frees every pin and ignores the other arguments.
    EditCoursePins(5, 0, 0, 0);
}

const CoursePin* CGumpItemObj::PinAt(int n) const {
    const CoursePin* p = pins;
    for (int i = 0; p && i < n; ++i) p = p->next;
    // A negative n never enters the loop and would yield the first pin, hence the test here. An n
    // at or past the count runs off the end and gives null.
    return n >= 0 ? p : nullptr;
}

// pinCount must equal the length of the list: the range checks look at it alone, and operations 3
// and 4 dereference the link they get.
int CGumpItemObj::EditCoursePins(int operation, int n, std::uint16_t x, std::uint16_t y) {
    // Returns the pointer that leads to pin "at", so the first pin needs no special case: link(0)
    // is the address of pins itself, and link(pinCount) is the null link at the tail.
    auto link = [&](int at) {
        CoursePin** p = &pins;
        for (int i = 0; *p && i < at; ++i) p = &(*p)->next;
        return p;
    };
    switch (operation) {
    case 1: {
        if (pinCount >= kMostPins) break;
        CoursePin** p = link(pinCount);
        *p = new CoursePin{x, y, nullptr};
        ++pinCount;
        break;
    }
    case 2: {
        // An insertion outside the course, or into a full one, changes nothing.
        if (pinCount >= kMostPins || n < 0 || n > pinCount) break;
        CoursePin** p = link(n);
        *p = new CoursePin{x, y, *p};
        ++pinCount;
        break;
    }
    case 3: {
        if (n < 0 || n >= pinCount) return -1;
        CoursePin* pin = *link(n);
        pin->x = x;
        pin->y = y;
        return n;
    }
    case 4: {
        if (n < 0 || n >= pinCount) break;
        CoursePin** p = link(n);
        CoursePin* gone = *p;
        *p = gone->next;
        delete gone;
        --pinCount;
        break;
    }
    case 5:
        while (pins) {
            CoursePin* gone = pins;
            pins = gone->next;
            delete gone;
        }
        pinCount = 0;
        break;
    default: break;
    }
    return pinCount;
}

CCorpse::CCorpse(std::uint32_t objectSerial, int objectGraphic) : CContainerObj(objectSerial, objectGraphic, 0) {}

// A marked corpse must leave the list as it dies, or RelistMarkedCorpses would reach a destroyed
// object.
CCorpse::~CCorpse() { g_objects.corpsesToRelist.Remove(this); }

void CCorpse::MarkForRelist() { g_objects.corpsesToRelist.PushBack(this); }

std::uint32_t CCorpse::WornSerial(int wornLayer) const {
    // Layer 1 is stored at index 0 and layer 26 at 25.
    return wornLayer >= 1 && wornLayer <= 26 ? wornSerials_[wornLayer - 1] : 0;
}

const CDynamicObj* CCorpse::WornItem(int wornLayer) const {
    return wornLayer >= 1 && wornLayer <= 26 ? wornItems_[wornLayer - 1] : nullptr;
}

// The name and the item may come in either order: an item already inside is found here, a later
// one by ContentEntered. Serial 0 clears the layer.
void CCorpse::NameWornItem(int wornLayer, std::uint32_t itemSerial) {
    if (wornLayer < 1 || wornLayer > 26) return;
    wornSerials_[wornLayer - 1] = itemSerial;
    wornItems_[wornLayer - 1] = itemSerial ? newestOf(itemSerial) : nullptr;
}

void CCorpse::ContentEntered(CDynamicObj& item) {
    contentsBySerial_.emplace(std::pair{item.serial, ~item.age}, &item);
    resolveWorn(item.serial);
}

void CCorpse::ContentLeft(CDynamicObj& item) {
    contentsBySerial_.erase({item.serial, ~item.age});
    // Must follow the erase, or the layer would resolve to the leaving item again. An older object
    // of the same serial takes over, else null.
    resolveWorn(item.serial);
}

const CDynamicObj* CCorpse::newestOf(std::uint32_t itemSerial) const {
    // Inverting the age makes the newest sort first: of ages 5 and 9, ~9 is the smaller, so the
    // search from {serial, 0} lands on age 9.
    const auto it = contentsBySerial_.lower_bound({itemSerial, 0});
    return it != contentsBySerial_.end() && it->first.first == itemSerial ? it->second : nullptr;
}

void CCorpse::resolveWorn(std::uint32_t itemSerial) {
    // 0 marks a layer with no name, so an item of serial 0 would otherwise be taken as worn on all
    // of those.
    if (!itemSerial) return;
    const CDynamicObj* newest = newestOf(itemSerial);
    for (int i = 0; i < 26; ++i)
        if (wornSerials_[i] == itemSerial) wornItems_[i] = newest;
}

void RelistMarkedCorpses() {
    while (CCorpse* c = g_objects.corpsesToRelist.head) {
        // Unmarked first, so the loop moves on even past a corpse that is in a container or
        // unplaced and is not relisted.
        g_objects.corpsesToRelist.Remove(c);
        if (!c->parent && c->IsPlaced()) c->Relist();
    }
}

// ---------------------------------------------------------------- the placement preview

// Placed without joining the world list, so no component raises the top of a cell for another.
CPreviewObj::CPreviewObj(int objectGraphic, int x, int y) {
    graphic = static_cast<std::uint16_t>(objectGraphic & 0x3FFF);
    g_objects.preview.PushBack(this);
    location = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                static_cast<std::int16_t>(GetTopZAt(x, y))};
    notPlaced = 0;
    AddToDrawList();
}

// ~CObj runs next, finds the object still placed and takes it off the draw list.
CPreviewObj::~CPreviewObj() { g_objects.preview.Remove(this); }

int GetTopZAt(int x, int y) {
    int top = 0;
    if (!DrawManager::landZCutoffMode) {
        const std::int8_t* corners = MapManager::GetCornerHeights(x, y);
        // Land counts as the mean of two corners, truncated: 4 and 7 give 5. In cutoff mode land
        // is left out and the search starts from 0.
        top = (corners[1] + corners[3]) / 2;
    }
    // Walks the whole world list, so the cost grows with everything loaded. It adds the full
    // height, also for tiles GetTopZ would halve: z 5 with height 20 raises the top to 25.
    for (const CObj* o = g_objects.world.head; o; o = g_objects.world.Next(o))
        if (o->location.x == x && o->location.y == y && !o->IsHidden())
            top = std::max(top, o->location.z + o->GetHeight());
    // Exactly -127 reads as 0, as when both corners are -127 and no visible object raises the
    // cell.
    return top == -127 ? 0 : top;
}

// ---------------------------------------------------------------- pools

CObj* NewMultiComponentObj(int objectGraphic) {
    // The object comes back unplaced, with amount and hue from tile data; AddToWorld places it and
    // Release returns it to the pool.
    CObj* o = staticPool().Take();
    o->graphic = static_cast<std::uint16_t>(objectGraphic & 0x3FFF);
    const ItemTileRecord& tile = TileData::Item(o->graphic);
    o->amount = static_cast<std::uint16_t>(tile.value & 0xFFFF);
    o->hue = tile.word2;
    return o;
}

// Only this path swaps the graphic for the season; multi components keep the one they are given.
CObj* NewStaticObj(int objectGraphic) { return NewMultiComponentObj(RemapStaticForSeason(objectGraphic)); }

// The constructor enters the object in the index of serials at once, though it lies nowhere until
// a placing call.
CDynamicObj* NewDynamicObj(std::uint32_t objectSerial, int objectGraphic, int increment) {
    return dynamicPool().Take(objectSerial, objectGraphic, increment);
}

// Allocated counts whole blocks and never falls: 513 statics alive at once need 1024 slots, and
// the figure stays 1024 after they go.
PoolCounts StaticPoolCounts() { return {staticPool().live(), staticPool().allocated()}; }
PoolCounts DynamicPoolCounts() { return {dynamicPool().live(), dynamicPool().allocated()}; }
