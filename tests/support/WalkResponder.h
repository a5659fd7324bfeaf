#pragma once
// Answers walk requests as a game server does: it keeps the player's position and facing on flat
// ground, accepts each request (0x22 with the notoriety), rejects the sequence numbers it is told to
// (0x21 with the position it holds) and then drops requests until the client starts again at
// sequence 0, and answers a resync request (0x22) with the player's position (0x20). A test shard's
// packet hook hands it the client's packets.
#include "support/TestShard.h"
#include "support/WorldPackets.h"

#include <mutex>
#include <set>
#include <vector>

namespace qxtest {

Bytes MoveAcceptPacket(std::uint8_t sequence, std::uint8_t notoriety); // 0x22
Bytes MoveRejectPacket(std::uint8_t sequence, std::uint16_t x, std::uint16_t y, std::uint8_t direction,
                       std::int8_t z);                                   // 0x21

class WalkResponder {
public:
    explicit WalkResponder(const MobileRecord& player = {});

    // The player entered the world here.
    void Place(const MobileRecord& player);
    // Answers a walk or resync request; false for any other packet. Runs on the shard's thread.
    bool Answer(TestShard& shard, const Bytes& packet);

    // The next request with this sequence number will be rejected.
    void Reject(int sequence);
    MobileRecord Player() const;
    // The player's body changes where it stands (a ghost's, and back).
    void SetBody(std::uint16_t body);
    // The walk requests received, in order.
    std::vector<Bytes> WalkRequests() const;
    int Resyncs() const;

private:
    void Walk(TestShard& shard, const Bytes& packet);

    mutable std::mutex mutex_;
    MobileRecord player_;
    std::set<int> rejected_;
    // After a rejection the client starts again at sequence 0; requests already on their way are dropped.
    bool awaitingRestart_ = false;
    std::vector<Bytes> requests_;
    int resyncs_ = 0;
};

} // namespace qxtest
