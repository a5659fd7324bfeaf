#pragma once
// Answers trading with a vendor as a game server does: a shopkeeper stands near the start with its
// two stock containers (graphic 11000) worn on layers 26 and 27. A double click on it (0x06) sends
// the stock (0x3C) with its prices and names (0x74) and opens the shop (0x24, gump 48); the word
// "sell" in the player's speech sends a sell list (0x9E) of the backpack's things. A bill the client
// signs (0x3B or 0x9F) is recorded and answered with state 0 (0x3B), which closes the windows, and
// the shopkeeper says what it came to.
#include "support/TestShard.h"
#include "support/WorldPackets.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace qxtest {

inline constexpr std::uint32_t kVendorSerial = 0x00000BF0;
inline constexpr std::uint32_t kStockSerial = 0x40000C00, kOneEachStockSerial = 0x40000C01;
inline constexpr const char* kVendorName = "a shopkeeper";

struct StockListing {
    std::uint32_t serial = 0;
    std::uint16_t graphic = 0, amount = 1, hue = 0;
    std::uint32_t price = 0;
    std::string name;
    std::uint32_t container = kStockSerial;
};

// The stock the shard offers: coins-free goods on layer 26, one table on layer 27.
std::vector<StockListing> VendorStock();
// Server packets of the shop, lengths in network order.
Bytes ShopPricesPacket(std::uint32_t container, const std::vector<StockListing>& items);   // 0x74
Bytes SellListPacket(std::uint32_t vendor, const std::vector<StockListing>& items);         // 0x9E
Bytes VendorBuyStatePacket(std::uint32_t vendor, std::uint8_t state);                       // 0x3B

class ShopResponder {
public:
    // Places the shopkeeper three tiles south and two west of the start, wearing its stock containers.
    void Enter(TestShard& shard, int startX, int startY, int startZ);
    // Answers 0x06 on the shopkeeper, 0x3B and 0x9F. The word "sell" in speech (0x03, 0xAD) sends
    // the sell list and leaves the speech to the next responder (false). Runs on the shard's thread.
    bool Answer(TestShard& shard, const Bytes& packet);
    // The bills the client sent (0x3B, 0x9F), in order.
    std::vector<Bytes> Received() const;

private:
    void OpenShop(TestShard& shard);

    mutable std::mutex mutex_;
    std::vector<Bytes> received_;
};

} // namespace qxtest
