/*
 * Plays the server's side of walking: Answer takes the client's packets, passes walk requests to
 * Walk and answers resyncs from the same player record. The test steers and reads that record from
 * its own thread, so each public method takes the mutex.
 */
#include "support/WalkResponder.h"

#include <string>

namespace qxtest {

namespace {

// Steps by direction, clockwise from 0 (y - 1): 2 is x + 1, 4 is y + 1.
constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

} // namespace

Bytes MoveAcceptPacket(std::uint8_t sequence, std::uint8_t notoriety) { return {0x22, sequence, notoriety}; }

Bytes MoveRejectPacket(std::uint8_t sequence, std::uint16_t x, std::uint16_t y, std::uint8_t direction,
                       std::int8_t z) {
    return {0x21,
            sequence,
            static_cast<std::uint8_t>(x >> 8),
            static_cast<std::uint8_t>(x),
            static_cast<std::uint8_t>(y >> 8),
            static_cast<std::uint8_t>(y),
            direction,
            static_cast<std::uint8_t>(z)};
}

WalkResponder::WalkResponder(const MobileRecord& player) : player_(player) {}

// Ends a pending restart, but keeps the rejections, recorded requests and resync count.
void WalkResponder::Place(const MobileRecord& player) {
    std::lock_guard lock(mutex_);
    player_ = player;
    awaitingRestart_ = false;
}

bool WalkResponder::Answer(TestShard& shard, const Bytes& packet) {
    std::lock_guard lock(mutex_);
    if (packet.size() == 7 && packet[0] == 0x02) {
        Walk(shard, packet);
        return true;
    }
    if (packet.size() == 3 && packet[0] == 0x22) {
        ++resyncs_;
        shard.SendPacket(PlayerUpdatePacket(player_));
        return true;
    }
    return false;
}

// Answer already holds the mutex, which isn't recursive, so calling a public method from here
// would deadlock.
void WalkResponder::Walk(TestShard& shard, const Bytes& packet) {
    // Recorded before any decision, so dropped and rejected requests are listed too.
    requests_.push_back(packet);
    // Only the low three bits are the direction: 0x82 gives 2.
    const int direction = packet[1] & 7, sequence = packet[2];
    if (awaitingRestart_ && sequence != 0) return;
    awaitingRestart_ = false;
    // erase returns 1 if the number was listed and removes it, so a rejection works once. Requests
    // dropped above don't use it up.
    if (rejected_.erase(sequence)) {
        awaitingRestart_ = true;
        shard.SendPacket(MoveRejectPacket(static_cast<std::uint8_t>(sequence), player_.x, player_.y,
                                          player_.direction, player_.z));
        return;
    }
    // A request in a new direction only turns the player. Facing 0 at (100, 100), a first request
    // for 2 turns, a second moves to (101, 100).
    if (direction == player_.direction) {
        player_.x = static_cast<std::uint16_t>(player_.x + kDx[direction]);
        player_.y = static_cast<std::uint16_t>(player_.y + kDy[direction]);
    }
    player_.direction = static_cast<std::uint8_t>(direction);
    shard.SendPacket(MoveAcceptPacket(static_cast<std::uint8_t>(sequence), player_.notoriety));
    // A scripted client can wait for the player to stand on a tile.
    shard.NoteWhenSent("at-" + std::to_string(player_.x) + "-" + std::to_string(player_.y));
}

void WalkResponder::Reject(int sequence) {
    std::lock_guard lock(mutex_);
    rejected_.insert(sequence);
}

MobileRecord WalkResponder::Player() const {
    std::lock_guard lock(mutex_);
    return player_;
}

void WalkResponder::SetBody(std::uint16_t body) {
    std::lock_guard lock(mutex_);
    player_.body = body;
}

std::vector<Bytes> WalkResponder::WalkRequests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int WalkResponder::Resyncs() const {
    std::lock_guard lock(mutex_);
    return resyncs_;
}

} // namespace qxtest
