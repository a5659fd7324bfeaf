#pragma once
// The test shard answering walk requests as a game server does: it keeps the player's position and
// facing on flat ground, accepts each request (0x22 with the notoriety), rejects the sequence
// numbers it is told to (0x21 with the position it holds) and then drops requests until the client
// starts again at sequence 0, and answers a resync request with the player's position (0x20).
#include "support/TestShard.h"
#include "support/WorldPackets.h"

#include <memory>
#include <vector>

namespace qxtest {

Bytes MoveAcceptPacket(std::uint8_t sequence, std::uint8_t notoriety); // 0x22
Bytes MoveRejectPacket(std::uint8_t sequence, std::uint16_t x, std::uint16_t y, std::uint8_t direction,
                       std::int8_t z);                                   // 0x21

class WalkingShard {
public:
    WalkingShard(TestShard& shard, const MobileRecord& player);

    // The next request with this sequence number will be rejected.
    void Reject(int sequence);
    // The player as the shard holds it.
    MobileRecord Player() const;
    // The walk requests received, in order.
    std::vector<Bytes> WalkRequests() const;
    int Resyncs() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace qxtest
