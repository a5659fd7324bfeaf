#pragma once
// The server's requests for a choice: target cursors, shop lists, secure trade, item and text menus,
// hues, text queries, names and server-defined gumps, and the answers of a pending target.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CContainerObj;
class CDrawItem;
class CMobile;

// What the player targeted last: the target response and the macros read it.
struct LastTarget {
    enum Kind : std::int32_t { None = 0, Object = 1, Location = 2, Static = 3 };
    std::int32_t kind = None;
    std::uint32_t serial = 0;
    std::int16_t x = 0, y = 0, z = 0;
    std::uint16_t graphic = 0;
};
extern LastTarget g_lastTarget;

// The server's pending target request; its flags byte is the one CApp keeps for the game view.
struct PendingTarget {
    std::uint8_t type = 0;
    std::uint32_t cursorId = 0;
};
extern PendingTarget g_pendingTarget;

// One entry of a vendor's sell list (0x9E).
struct SellEntry {
    std::uint32_t serial = 0;
    std::uint16_t graphic = 0, hue = 0, amount = 0, price = 0;
    std::string name;
};

// The shop and trade windows these packets reach; the defaults do nothing.
class ShopTradeWindows {
public:
    virtual ~ShopTradeWindows() = default;
    // Closes the vendor's open shop gump, opens one in sell mode and brings its bill to the front.
    virtual void OpenSellList(CMobile* vendor, std::span<const SellEntry> entries) { (void)vendor, (void)entries; }
    // Every open shop gump of the vendor empties its bill and redraws list and bill.
    virtual void EmptyBills(CMobile* vendor) { (void)vendor; }
    // Every open shop gump of the vendor (with its bill) is deleted.
    virtual void CloseShops(CMobile* vendor) { (void)vendor; }
    // The container's items have new prices: the open shops that show them redraw.
    virtual void StockPriced(CContainerObj* container) { (void)container; }
    // The player's gold (status packet): every open shop gump shows it on its bill.
    virtual void ShopGold(std::uint32_t gold) { (void)gold; }
    // The two values are the serials of the two trade containers.
    virtual void OpenTrade(CMobile* partner, std::uint32_t first, std::uint32_t second,
                           std::optional<std::string_view> name) {
        (void)partner, (void)first, (void)second, (void)name;
    }
    // The trade gump of a container that has an open gump.
    virtual void CloseTrade(CContainerObj* container) { (void)container; }
    virtual void SetTradeAccepted(CContainerObj* container, bool first, bool second) {
        (void)container, (void)first, (void)second;
    }
};

// The multi placement preview; the default loads nothing.
class PlacementPreview {
public:
    virtual ~PlacementPreview() = default;
    virtual void LoadMulti(int multi, int x, int y, int z) { (void)multi, (void)x, (void)y, (void)z; }
    // Five values per component, then the base point.
    virtual void LoadObjectList(std::span<const std::int32_t> values, int first, int second, int third) {
        (void)values, (void)first, (void)second, (void)third;
    }
};

// Server-defined gumps; the default shows none.
class GenericGumps {
public:
    virtual ~GenericGumps() = default;
    virtual void Open(int x, int y, std::string_view layout, std::span<const std::u16string> texts,
                      std::uint32_t serial, std::uint32_t gumpId);
};

// Not owned; null restores the default.
ShopTradeWindows& GetShopTradeWindows();
PlacementPreview& GetPlacementPreview();
GenericGumps& GetGenericGumps();
void SetShopTradeWindows(ShopTradeWindows* windows);
void SetPlacementPreview(PlacementPreview* preview);
void SetGenericGumps(GenericGumps* gumps);

// The target-done callback of a server request: answers with land, a server object or a static,
// and records the last target. Nothing for a null pick.
void SendTargetResponseCallback(CDrawItem* picked);
// Answers a pending target with nothing picked and ends targeting.
void SendTargetCancel();

using PacketBytes = std::span<const std::uint8_t>;

void HandleVendorBuyState(PacketBytes packet);   // 0x3B
void HandleTargetRequest(PacketBytes packet);    // 0x6C
void HandleSecureTrade(PacketBytes packet);      // 0x6F
void HandleShopPrices(PacketBytes packet);       // 0x74
void HandleItemMenu(PacketBytes packet);         // 0x7C
void HandleHuePickerRequest(PacketBytes packet); // 0x95
void HandleNameReply(PacketBytes packet);        // 0x98
void HandleMultiTarget(PacketBytes packet);      // 0x99
void HandleSellList(PacketBytes packet);         // 0x9E
void HandleStringQuery(PacketBytes packet);      // 0xAB
void HandleGenericGump(PacketBytes packet);      // 0xB0
void HandleMultiTargetList(PacketBytes packet);  // 0xB4
