/*
 * Turns server packets that ask the player for a choice into cursors, gumps and window calls, and
 * sends back target answers. Each handler reads its fields through a PacketReader and changes
 * state only after PacketMalformed has passed them. The three target requests go through
 * beginServerTarget, which stores the cursor id in g_pendingTarget and installs onTargetPicked;
 * the pick or SendTargetCancel then builds the answer from that id and CApp's target flags. Shop,
 * trade, preview and generic gump work goes to replaceable window objects, with the defaults held
 * here.
 */
#include "net/TargetHandlers.h"

#include "core/CApp.h"
#include "core/MemoryManager.h"
#include "core/QXReport.h"
#include "gumps/GumpManager.h"
#include "gumps/HueGumps.h"
#include "gumps/InputControlGump.h"
#include "gumps/PickerGumps.h"
#include "gumps/ServerWindowLimits.h"
#include "gumps/TargetGump.h"
#include "net/ClientSock.h"
#include "net/PacketBuilders.h"
#include "net/PacketManager.h"
#include "net/PacketText.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"

#include <algorithm>

using packettext::NameField;

LastTarget g_lastTarget;
PendingTarget g_pendingTarget;

namespace {

ShopTradeWindows g_defaultShopTrade;
PlacementPreview g_defaultPreview;
GenericGumps g_defaultGenericGumps;
ShopTradeWindows* g_shopTrade = nullptr;
PlacementPreview* g_preview = nullptr;
GenericGumps* g_genericGumps = nullptr;

// A length of 0 or less, or no client socket, drops the packet silently. The length must not
// exceed the span, since first() has that as its precondition.
void send(std::span<std::uint8_t> packet, int length) {
    if (length > 0 && g_pClientSock) g_pClientSock->Send(packet.first(static_cast<std::size_t>(length)));
}

CDynamicObj* objectOf(std::uint32_t serial) {
    // The player is matched before the object manager is asked, and isLive comes before the serial
    // is read so that a stale player pointer is not followed.
    if (pPlayerObject && MemoryManager::isLive(pPlayerObject) && pPlayerObject->serial == serial) return pPlayerObject;
    return CObjectManager::FindObject(serial);
}

CMobile* mobileOf(std::uint32_t serial) {
    CDynamicObj* o = objectOf(serial);
    return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

CContainerObj* containerOf(std::uint32_t serial) {
    CDynamicObj* o = objectOf(serial);
    return o && o->IsContainerLike() ? static_cast<CContainerObj*>(o) : nullptr;
}

// A zero-ended text within the rest of the packet.
std::string zeroEnded(PacketReader& r) {
    // Remaining() is clamped to 0 because a negative count would become a huge size_t.
    return NameField(r.GetPtr(static_cast<std::size_t>(std::max(r.Remaining(), 0))));
}

// The game view, the barks and the containers hand over the object; the game view also the land
// tile or static it picked.
void onTargetPicked(CDynamicObj* object, int, int, int) {
    // With no object the pick comes from CApp::TargetPick(). If that is null too, no answer goes
    // out and the request stays pending.
    SendTargetResponseCallback(object ? object : CApp::TargetPick());
}

// A new request overwrites the id of one still pending, so the next answer carries the newest id.
// The flags are not touched here; HandleTargetRequest sets them after this call.
void beginServerTarget(std::uint8_t type, std::uint32_t cursorId) {
    CApp::BeginTargeting();
    g_pendingTarget = {type, cursorId};
    CApp::SetTargetKind(type);
    CApp::SetTargetCallback(&onTargetPicked);
}

bool shownByTargetGump(const CMobile* mobile) {
    for (const CTargetGump* g : OpenTargetGumps())
        if (g->serial == mobile->serial) return true;
    return false;
}

// Each handler asks this before it creates a window and drops the request on false.
bool mayOpen(const char* name, const char* handler) {
    return ServerWindowLimits::MayOpen(name, ServerWindowLimits::kPerKind, handler);
}

} // namespace

void GenericGumps::Open(int, int, std::string_view, std::span<const std::u16string>, std::uint32_t, std::uint32_t) {
    // Static, so the warning is logged once per run however many gumps the server sends.
    static bool logged = false;
    if (!logged) QXReport::warning("GenericGumps: no server gump window yet. ignored.\n");
    logged = true;
}

// The pointer is looked up at each call, so a newly set object serves the next packet. An object
// that was set must be replaced or reset with null before it is destroyed.
ShopTradeWindows& GetShopTradeWindows() { return g_shopTrade ? *g_shopTrade : g_defaultShopTrade; }
PlacementPreview& GetPlacementPreview() { return g_preview ? *g_preview : g_defaultPreview; }
GenericGumps& GetGenericGumps() { return g_genericGumps ? *g_genericGumps : g_defaultGenericGumps; }
void SetShopTradeWindows(ShopTradeWindows* windows) { g_shopTrade = windows; }
void SetPlacementPreview(PlacementPreview* preview) { g_preview = preview; }
void SetGenericGumps(GenericGumps* gumps) { g_genericGumps = gumps; }

void SendTargetResponseCallback(CDrawItem* picked) {
    // A null or dead pick returns before EndTargeting, so the player can still pick again for the
    // same request.
    if (!picked || !MemoryManager::isLive(picked)) return;
    const auto flags = static_cast<std::uint8_t>(CApp::GetTargetFlags());
    const auto x = static_cast<std::int16_t>(picked->location.x), y = static_cast<std::int16_t>(picked->location.y),
               z = static_cast<std::int16_t>(picked->location.z);
    std::uint8_t response[19];
    int length = 0;
    // Land is sent as kind 1 with serial 0 and graphic 0: a tile at 1000, 2000, 5 gives just those
    // coordinates.
    if (picked->IsLand()) {
        length = BuildTargetResponse(response, 1, g_pendingTarget.cursorId, flags, 0, x, y, z, 0);
        g_lastTarget = {LastTarget::Location, 0, x, y, z, 0};
    } else if (picked->IsItem() && picked->ReleasedOnCull()) {
        // This branch must come before the plain IsItem one: these picks have a serial and are
        // answered as kind 0, while the later branch would send them as a place with serial 0.
        auto* object = static_cast<CDynamicObj*>(picked);
        length = BuildTargetResponse(response, 0, g_pendingTarget.cursorId, flags, object->serial, x, y, z,
                                     object->graphic);
        // Targeting another mobile also opens its target gump, unless one with the same serial is
        // already open.
        if (object->IsMobile() && object != pPlayerObject && !shownByTargetGump(static_cast<CMobile*>(object)))
            OpenTargetGump(static_cast<CMobile*>(object));
        // Only the serial is remembered, not the position, although the response itself carries x,
        // y and z.
        g_lastTarget = {LastTarget::Object, object->serial, 0, 0, 0, 0};
    } else if (picked->IsItem()) {
        const auto* item = static_cast<CObj*>(picked);
        // Kind 1 as for land, but with the static's own graphic, where land sends 0.
        length = BuildTargetResponse(response, 1, g_pendingTarget.cursorId, flags, 0, x, y, z, item->graphic);
        g_lastTarget = {LastTarget::Static, 0, x, y, z, item->graphic};
    } else {
        return; // nothing a target can name
    }
    send(response, length);
    CApp::EndTargeting();
    // The flags were read for the response above and are cleared now, so they do not carry over to
    // a later multi request, which sets none of its own.
    CApp::SetTargetFlags(0);
}

// Coordinates of -1, -1 with serial 0 stand for no pick. g_lastTarget keeps its earlier value.
// Nothing here checks that a request is open, so the caller must know that one is.
void SendTargetCancel() {
    std::uint8_t cancel[19];
    send(cancel, BuildTargetResponse(cancel, 0, g_pendingTarget.cursorId,
                                     static_cast<std::uint8_t>(CApp::GetTargetFlags()), 0, -1, -1, 0, 0));
    CApp::EndTargeting();
    CApp::SetTargetFlags(0);
    CApp::SetTargetCallback(nullptr);
}

void HandleTargetRequest(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint8_t type = r.GetByte();
    const std::uint32_t cursorId = r.GetLong();
    const std::uint8_t flags = r.GetByte();
    if (PacketMalformed(r, "HandleTargetRequest")) return;
    beginServerTarget(type, cursorId);
    CApp::SetTargetFlags(flags);
}

void HandleMultiTarget(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint8_t type = r.GetByte();
    const std::uint32_t cursorId = r.GetLong();
    // The twelve bytes must still be consumed, or the multi and its offsets would be read from the
    // wrong place.
    r.GetPtr(12); // not used
    const int multi = r.GetShort();
    const int dx = r.GetShort(), dy = r.GetShort(), dz = r.GetShort();
    if (PacketMalformed(r, "HandleMultiTarget")) return;
    beginServerTarget(type, cursorId);
    GetPlacementPreview().LoadMulti(multi, dx, dy, dz);
}

void HandleMultiTargetList(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint8_t type = r.GetByte();
    const std::uint32_t cursorId = r.GetLong();
    const int first = r.GetShort(), second = r.GetShort(), third = r.GetShort();
    const std::size_t count = r.GetShort();
    if (PacketMalformed(r, "HandleMultiTargetList")) return;
    // A component is five shorts, 10 bytes, so 3 components need 30 bytes and 29 remaining are
    // refused. The test comes before the vector is sized from the packet's count.
    if (count * 10 > static_cast<std::size_t>(std::max(r.Remaining(), 0))) {
        QXReport::error("HandleMultiTargetList: %zu components do not fit the packet. skipped.\n", count);
        return;
    }
    // The list is flat: component i occupies values i * 5 to i * 5 + 4.
    std::vector<std::int32_t> values(count * 5);
    for (std::int32_t& v : values) v = r.GetShort();
    beginServerTarget(type, cursorId);
    GetPlacementPreview().LoadObjectList(values, first, second, third);
}

void HandleShopPrices(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    const int count = r.GetByte();
    std::vector<std::pair<std::uint32_t, std::string>> entries;
    for (int i = 0; i < count && !r.Malformed(); ++i) {
        // Read in a statement of its own, because C++ does not fix the order in which call
        // arguments are evaluated and the price precedes the name's length.
        const std::uint32_t price = r.GetLong();
        entries.emplace_back(price, NameField(r.GetPtr(r.GetByte())));
    }
    if (PacketMalformed(r, "HandleShopPrices")) return;
    CContainerObj* container = containerOf(serial);
    if (!container) return;
    // The prices are stored before StockPriced, so that the shops redraw with the new ones.
    container->SetShopPrices(entries);
    GetShopTradeWindows().StockPriced(container);
}

void HandleSellList(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    const int count = r.GetShort();
    std::vector<SellEntry> entries;
    // An entry takes 14 bytes plus its name, so a 6-byte name makes 20. The loop ends at the first
    // malformed read, and the check below then discards the whole list.
    for (int i = 0; i < count && !r.Malformed(); ++i) {
        SellEntry e;
        e.serial = r.GetLong();
        e.graphic = r.GetShort();
        e.hue = r.GetShort();
        e.amount = r.GetShort();
        e.price = r.GetShort();
        e.name = NameField(r.GetPtr(r.GetShort()));
        entries.push_back(std::move(e));
    }
    // A zero serial or an empty list opens no window.
    if (PacketMalformed(r, "HandleSellList") || serial == 0 || count == 0) return;
    if (CMobile* vendor = mobileOf(serial)) GetShopTradeWindows().OpenSellList(vendor, entries);
}

void HandleVendorBuyState(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    const int state = r.GetByte();
    if (PacketMalformed(r, "HandleVendorBuyState")) return;
    CMobile* vendor = mobileOf(serial);
    if (!vendor) return;
    if (state == 1) {
        GetShopTradeWindows().EmptyBills(vendor);
    } else if (state == 0) {
        // The shop closing sends no buy request of its own.
        const bool quitting = g_bQuitting;
        // Set only while CloseShops runs, which must therefore finish its deletions before it
        // returns.
        g_bQuitting = true;
        GetShopTradeWindows().CloseShops(vendor);
        // Restores the saved value instead of false, so a client that was already quitting stays
        // so.
        g_bQuitting = quitting;
    }
}

// The action decides what the fields mean. For 0 the serial is the partner and the next two are
// the trade containers; for 1 and 2 the serial is a container, and for 2 the next two are accept
// flags. Other actions do nothing.
void HandleSecureTrade(PacketBytes packet) {
    PacketReader r(packet);
    const int action = r.GetByte();
    const std::uint32_t serial = r.GetLong();
    const std::uint32_t first = r.GetLong();
    const std::uint32_t second = r.GetLong();
    // The name flag may be missing at the end of the packet; the name is read only when the flag
    // is present and not 0.
    const bool named = r.Remaining() > 0 && r.GetByte() != 0;
    const std::string name = named ? zeroEnded(r) : std::string();
    if (PacketMalformed(r, "HandleSecureTrade")) return;
    if (action == 0) {
        CMobile* partner = mobileOf(serial);
        if (!partner) return;
        // A trade from an ignored mobile is answered with action 1, close, for the first
        // container, and no window opens.
        if (CApp::IsIgnored(serial)) {
            std::uint8_t close[17];
            send(close, BuildSecureTrade(close, 1, first, 0, 0));
            return;
        }
        if (!mayOpen("trade gump", "HandleSecureTrade")) return;
        // nullopt keeps "no name sent" apart from a name that is empty.
        GetShopTradeWindows().OpenTrade(partner, first, second,
                                        named ? std::optional<std::string_view>(name) : std::nullopt);
        return;
    }
    CContainerObj* container = containerOf(serial);
    // Closing and accepting need a trade gump that is still alive; a late packet for one already
    // gone is dropped.
    if (!container || !container->openGump || !MemoryManager::isLive(container->openGump)) return;
    if (action == 1) GetShopTradeWindows().CloseTrade(container);
    else if (action == 2) GetShopTradeWindows().SetTradeAccepted(container, first != 0, second != 0);
}

void HandleItemMenu(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    const std::uint16_t menuId = r.GetShort();
    const std::string title = NameField(r.GetPtr(r.GetByte()));
    const int count = r.GetByte();
    std::vector<MenuEntry> entries;
    for (int i = 0; i < count && !r.Malformed(); ++i) {
        MenuEntry e;
        e.graphic = r.GetShort();
        e.hue = r.GetShort();
        e.text = NameField(r.GetPtr(r.GetByte()));
        entries.push_back(std::move(e));
    }
    if (PacketMalformed(r, "HandleItemMenu")) return;
    // The first entry alone chooses the window: a nonzero graphic gives the object picker, while a
    // zero graphic or an empty menu gives the string picker.
    if (!entries.empty() && entries.front().graphic != 0) {
        if (!mayOpen("objpicker gump", "HandleItemMenu")) return;
        (new ObjPickerGump(0, 0, title, serial, menuId, std::move(entries)))->AddToParent(nullptr);
        return;
    }
    if (!mayOpen("stringpicker gump", "HandleItemMenu")) return;
    auto* picker = new StringPickerGump(title, serial, menuId, entries);
    picker->AddToParent(nullptr);
    // Only the string picker becomes modal; the object picker above does not.
    CGumpManager::modalGump = picker;
}

void HandleHuePickerRequest(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    const std::uint16_t echoed = r.GetShort();
    const int graphic = r.GetShort();
    // The malformed test runs first, so a broken packet never reaches the window limit.
    if (PacketMalformed(r, "HandleHuePickerRequest") || !mayOpen("hue gump", "HandleHuePickerRequest")) return;
    (new CHueGump(serial, echoed, graphic))->AddToParent(nullptr);
}

void HandleNameReply(PacketBytes packet) {
    PacketReader r(packet);
    r.GetLong(); // the serial, not used
    if (PacketMalformed(r, "HandleNameReply")) return;
    const std::string name = zeroEnded(r);
    CInputControlGump* field = g_nameQueryField;
    if (!field) return;
    // Cleared before the live check, so one query takes one reply, and a reply for a dead field
    // does not leave a stale pointer behind.
    g_nameQueryField = nullptr;
    if (!MemoryManager::isLive(field)) return;
    field->SetText(name.c_str());
}

void HandleStringQuery(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    const std::uint16_t queryId = r.GetShort();
    const std::string prompt = NameField(r.GetPtr(r.GetShort()));
    const int cancel = r.GetByte();
    const int style = r.GetByte();
    const std::uint32_t limit = r.GetLong();
    r.GetShort(); // a length, not used
    if (PacketMalformed(r, "HandleStringQuery")) return;
    // Runs up to the zero or the end of the packet; the length skipped above does not bound it.
    const std::string description = zeroEnded(r);
    if (!mayOpen("Stringquery gump", "HandleStringQuery")) return;
    (new CStringQueryGump(serial, queryId, prompt, cancel, style, limit, description))->AddToParent(nullptr);
}

void HandleGenericGump(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    const std::uint32_t gumpId = r.GetLong();
    // The cast keeps the sign: 0xFFFFFFFF becomes -1.
    const auto x = static_cast<std::int32_t>(r.GetLong());
    const auto y = static_cast<std::int32_t>(r.GetLong());
    const std::string layout = NameField(r.GetPtr(r.GetShort()));
    const int count = r.GetShort();
    // Each text is a string of its own: ending one in place would overwrite the next one's length.
    std::vector<std::u16string> texts;
    for (int i = 0; i < count && !r.Malformed(); ++i) {
        const std::size_t units = r.GetShort();
        // The count is in 16-bit units, so 5 units take 10 bytes.
        const auto bytes = r.GetPtr(units * 2);
        std::u16string text;
        text.reserve(bytes.size() / 2);
        // Units are joined high byte first: 0x00, 0x41 gives 0x0041, "A". Testing b + 1 keeps an
        // empty span from entering the loop, where size() - 1 would wrap around.
        for (std::size_t b = 0; b + 1 < bytes.size(); b += 2)
            text.push_back(static_cast<char16_t>((bytes[b] << 8) | bytes[b + 1]));
        texts.push_back(std::move(text));
    }
    if (PacketMalformed(r, "HandleGenericGump")) return;
    GetGenericGumps().Open(x, y, layout, texts, serial, gumpId);
}
