/*
 * Plays a shopkeeper: sends its stock when it is double-clicked, offers to buy when the player
 * says "sell", and adds up the bills that come back. VendorStock and sellable are the price lists,
 * read both when an offer is built and when a bill is totalled, so the two agree. A bill changes
 * neither list. The recorded bills are the responder's one piece of state, and the mutex lets
 * Received copy them while Answer runs on the shard's thread.
 */
#include "support/ShardShop.h"

#include "core/ByteOrder.h"
#include "fixtures/ContainerArt.h"
#include "fixtures/ShopArt.h"
#include "support/ShardItems.h"
#include "support/ShardSpeech.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace qxtest {
namespace {

// The backpack's things the shopkeeper will buy.
std::vector<StockListing> sellable() {
    using namespace qxfix::containers;
    // The values are serial, graphic, amount, hue, price and name; the container keeps its
    // default, which the sell list does not send.
    return {{0x40000102, static_cast<std::uint16_t>(kBottle), 1, kBottleHue, 3, "a bottle"},
            {0x40000103, static_cast<std::uint16_t>(kCloak), 1, kCloakHue, 20, "a cloak"},
            {0x40000104, static_cast<std::uint16_t>(kArrows), 10, 0, 1, "arrows"}};
}

// Gives the price of one piece. An unknown serial costs 0 and so adds nothing to a bill.
std::uint32_t priceOf(std::uint32_t serial, const std::vector<StockListing>& items) {
    for (const StockListing& s : items)
        if (s.serial == serial) return s.price;
    return 0;
}

// The lowered words of a speech packet's text (0x03 from byte 8, 0xAD from byte 12).
std::vector<std::string> spokenWords(const Bytes& p) {
    std::string text;
    if (p[0] == 0x03) {
        for (std::size_t i = 8; i < p.size() && p[i]; ++i) text.push_back(static_cast<char>(p[i]));
    } else {
        // Two bytes per character up to a zero unit; a character above 0xFF becomes '?', so the
        // words around it still split correctly.
        for (std::size_t i = 12; i + 1 < p.size() && (p[i] | p[i + 1]); i += 2)
            text.push_back(p[i] == 0 ? static_cast<char>(p[i + 1]) : '?');
    }
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

} // namespace

std::vector<StockListing> VendorStock() {
    using namespace qxfix::containers;
    return {{0x40000C10, static_cast<std::uint16_t>(kBottle), 20, kBottleHue, 5, "a bottle of ink", kStockSerial},
            {0x40000C11, static_cast<std::uint16_t>(kArrows), 200, 0, 1, "arrows", kStockSerial},
            {0x40000C12, static_cast<std::uint16_t>(kCloak), 3, kCloakHue, 40, "a red cloak", kStockSerial},
            {0x40000C13, static_cast<std::uint16_t>(kBackpack), 5, 0, 12, "a backpack", kStockSerial},
            {0x40000C20, static_cast<std::uint16_t>(kTable), 1, 0, 120, "a table", kOneEachStockSerial}};
}

Bytes ShopPricesPacket(std::uint32_t container, const std::vector<StockListing>& items) {
    Bytes b;
    put32(b, container);
    // The listings of this container are gathered first because their count is written ahead of
    // the records.
    std::vector<const StockListing*> in;
    for (const StockListing& s : items)
        if (s.container == container) in.push_back(&s);
    put8(b, static_cast<std::uint32_t>(in.size()));
    // The records carry no serial. They belong to the goods by position, so their order must be
    // that of the container's contents.
    for (const StockListing* s : in) {
        put32(b, s->price);
        // The length counts the closing zero: "arrows" is sent as 7.
        put8(b, static_cast<std::uint32_t>(s->name.size() + 1));
        for (char c : s->name) put8(b, static_cast<std::uint8_t>(c));
        put8(b, 0);
    }
    return Variable(0x74, b);
}

Bytes SellListPacket(std::uint32_t vendor, const std::vector<StockListing>& items) {
    Bytes b;
    put32(b, vendor);
    put16(b, static_cast<std::uint32_t>(items.size()));
    for (const StockListing& s : items) {
        put32(b, s.serial);
        // The price has 16 bits here against 32 in the buy list, so the price of a thing to sell
        // must stay below 65536.
        for (std::uint32_t v : {std::uint32_t{s.graphic}, std::uint32_t{s.hue}, std::uint32_t{s.amount}, s.price})
            put16(b, v);
        // No closing zero in this packet, so "arrows" is sent as 6.
        put16(b, static_cast<std::uint32_t>(s.name.size()));
        for (char c : s.name) put8(b, static_cast<std::uint8_t>(c));
    }
    return Variable(0x9E, b);
}

Bytes VendorBuyStatePacket(std::uint32_t vendor, std::uint8_t state) {
    Bytes b;
    put32(b, vendor);
    put8(b, state);
    return Variable(0x3B, b);
}

void ShopResponder::Enter(TestShard& shard, int startX, int startY, int startZ) {
    {
        // Bills from an earlier world entry are forgotten; the lock is released before anything is
        // sent.
        std::lock_guard lock(mutex_);
        received_.clear();
    }
    const MobileRecord vendor{kVendorSerial, 400, static_cast<std::uint16_t>(startX - 2),
                              static_cast<std::uint16_t>(startY + 3), static_cast<std::int8_t>(startZ), 6, 0, 0, 1};
    const auto stock = static_cast<std::uint16_t>(qxfix::shop::kStockGraphic);
    shard.SendPacket(MobileIncomingPacket(vendor, {{kStockSerial, stock, 26}, {kOneEachStockSerial, stock, 27}}));
}

// The contents go first, then the prices that refer to them by position, and the window opens
// last, when its goods are known.
void ShopResponder::OpenShop(TestShard& shard) {
    const std::vector<StockListing> stock = VendorStock();
    std::vector<ContainedItem> contents;
    std::uint16_t place = 1; // the stock sorts by x: the listing's order
    for (const StockListing& s : stock) contents.push_back({s.serial, s.graphic, 0, s.amount, place++, 1, s.container, s.hue});
    shard.SendPacket(ContentsPacket(contents));
    shard.SendPacket(ShopPricesPacket(kStockSerial, stock));
    shard.SendPacket(ShopPricesPacket(kOneEachStockSerial, stock));
    shard.SendPacket(OpenContainerPacket(kVendorSerial, 48));
}

bool ShopResponder::Answer(TestShard& shard, const Bytes& p) {
    if (p.empty()) return false;
    if (p[0] == 0x06 && p.size() == 5) {
        if (ReadBE32(p.data() + 1) != kVendorSerial) return false;
        OpenShop(shard);
        return true;
    }
    // The text starts at byte 8 or 12, so a packet that ends there has no words to look at.
    if ((p[0] == 0x03 && p.size() > 8) || (p[0] == 0xAD && p.size() > 12)) {
        const std::vector<std::string> words = spokenWords(p);
        if (std::find(words.begin(), words.end(), "sell") != words.end())
            shard.SendPacket(SellListPacket(kVendorSerial, sellable()));
        return false;
    }
    if ((p[0] != 0x3B && p[0] != 0x9F) || p.size() < 8 || ReadBE32(p.data() + 3) != kVendorSerial) return false;
    // 64 bits wide, since an amount of 16 bits times a price of 32 bits can exceed 32 bits.
    std::uint64_t total = 0;
    if (p[0] == 0x3B) {
        const std::vector<StockListing> stock = VendorStock();
        // Entries of 7 bytes from offset 8, with the serial at +1 and the amount at +5; a cut-off
        // last entry is ignored. Two bottles of ink and a table come to 2 * 5 + 120 = 130.
        for (std::size_t i = 8; i + 7 <= p.size(); i += 7)
            total += std::uint64_t{ReadBE16(p.data() + i + 5)} * priceOf(ReadBE32(p.data() + i + 1), stock);
    } else {
        // Entries of 6 bytes from offset 9: the serial, then the amount at +4. Ten arrows and the
        // cloak come to 10 * 1 + 20 = 30.
        for (std::size_t i = 9; i + 6 <= p.size(); i += 6)
            total += std::uint64_t{ReadBE16(p.data() + i + 4)} * priceOf(ReadBE32(p.data() + i), sellable());
    }
    {
        std::lock_guard lock(mutex_);
        received_.push_back(p);
    }
    shard.SendPacket(VendorBuyStatePacket(kVendorSerial, 0));
    const std::string said = p[0] == 0x3B ? "That comes to " + std::to_string(total) + " gold. My thanks!"
                                          : "Here are " + std::to_string(total) + " gold for thy goods.";
    shard.SendPacket(AsciiSpeechPacket(kVendorSerial, 400, 0, 0x03B2, 3, kVendorName, said));
    return true;
}

std::vector<Bytes> ShopResponder::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

} // namespace qxtest
