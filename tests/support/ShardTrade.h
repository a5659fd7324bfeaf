#pragma once
// Answers a secure trade as a game server does: a second player, "Aldric", stands four tiles south
// of the start. A double click on it (0x06) sends the two trade containers into the player (0x25),
// a cloak on Aldric's side, and opens the trade (0x6F action 0 with the name); drops into the
// player's side are taken by the item responder (0x25 into it). An accept (0x6F action 2) is
// answered by an update with both boxes set, then the close (action 1); a cancel (action 1) by the
// close. Every 0x6F of the client is recorded.
#include "support/ShardItems.h"
#include "support/TestShard.h"
#include "support/WorldPackets.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qxtest {

inline constexpr std::uint32_t kTraderSerial = 0x00000BF2;
inline constexpr std::uint32_t kOwnTradeSerial = 0x40000C30, kTraderTradeSerial = 0x40000C31;
inline constexpr std::uint32_t kOfferedCloakSerial = 0x40000C32;
inline constexpr const char* kTraderName = "Aldric";

// 0x6F from the server; a name only for the open.
Bytes SecureTradePacket(std::uint8_t action, std::uint32_t serial, std::uint32_t first, std::uint32_t second,
                        const std::optional<std::string>& name = std::nullopt);

class TradeResponder {
public:
    explicit TradeResponder(ItemResponder& items) : items_(items) {}
    // Places the trader four tiles south of the player's start.
    void Enter(TestShard& shard, std::uint32_t player, int startX, int startY, int startZ);
    // Answers 0x06 on the trader and the client's 0x6F; false for any other packet. Runs on the
    // shard's thread.
    bool Answer(TestShard& shard, const Bytes& packet);
    std::vector<Bytes> Received() const;

private:
    ItemResponder& items_;
    std::uint32_t player_ = 0;
    mutable std::mutex mutex_;
    std::vector<Bytes> received_;
};

} // namespace qxtest
