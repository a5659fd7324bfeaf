/*
 * Attaches a walk-answering game server to a test shard through its packet hook. The hook and the
 * WalkingShard object share one State, which holds the player, the numbers to reject and what was
 * received. The hook changes it on the shard's thread while the test reads it through the
 * accessors, so both sides lock the State's mutex.
 */
#include "support/WalkingShard.h"

#include <mutex>
#include <set>

namespace qxtest {

namespace {

// Indexed by direction 0 to 7; odd directions are diagonal, so 3 adds 1 to both x and y.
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

// Kept apart from WalkingShard so that the hook can own it too.
struct WalkingShard::State {
    mutable std::mutex mutex;
    MobileRecord player;
    std::set<int> rejected;
    std::vector<Bytes> requests;
    int resyncs = 0;
    // After a rejection the client starts again at sequence 0; requests already on their way are dropped.
    bool awaitingRestart = false;

    // Runs on the shard's thread.
    void answer(TestShard& shard, const Bytes& packet) {
        // Held until the reply is handed over, so a test never sees a half-made step.
        std::lock_guard lock(mutex);
        if (packet.size() == 7 && packet[0] == 0x02) {
            requests.push_back(packet);
            const int direction = packet[1] & 7, sequence = packet[2];
            // Dropped requests get no reply, though they are already recorded; sequence 0 lifts
            // the block.
            if (awaitingRestart && sequence != 0) return;
            awaitingRestart = false;
            // The listed number is removed as it is used, so the same sequence is accepted the
            // next time. The reply carries the unchanged position.
            if (rejected.erase(sequence)) {
                awaitingRestart = true;
                shard.SendPacket(MoveRejectPacket(static_cast<std::uint8_t>(sequence), player.x, player.y,
                                                  player.direction, player.z));
                return;
            }
            // A step needs the facing to match already; otherwise the request is accepted as a
            // turn on the spot.
            if (direction == player.direction) {
                player.x = static_cast<std::uint16_t>(player.x + kDx[direction]);
                player.y = static_cast<std::uint16_t>(player.y + kDy[direction]);
            }
            player.direction = static_cast<std::uint8_t>(direction);
            shard.SendPacket(MoveAcceptPacket(static_cast<std::uint8_t>(sequence), player.notoriety));
        } else if (packet.size() == 3 && packet[0] == 0x22) {
            ++resyncs;
            shard.SendPacket(PlayerUpdatePacket(player));
        }
    }
};

WalkingShard::WalkingShard(TestShard& shard, const MobileRecord& player) : state_(std::make_shared<State>()) {
    state_->player = player;
    // The hook holds its own shared_ptr, so the state stays valid if this object is destroyed
    // before the shard. The player is set before the hook exists, so that needs no lock.
    shard.OnPacket([state = state_](TestShard& s, const Bytes& packet) { state->answer(s, packet); });
}

void WalkingShard::Reject(int sequence) {
    std::lock_guard lock(state_->mutex);
    state_->rejected.insert(sequence);
}

MobileRecord WalkingShard::Player() const {
    std::lock_guard lock(state_->mutex);
    return state_->player;
}

// Returns a copy made under the lock, so the test can go through it while more requests arrive.
std::vector<Bytes> WalkingShard::WalkRequests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

int WalkingShard::Resyncs() const {
    std::lock_guard lock(state_->mutex);
    return state_->resyncs;
}

} // namespace qxtest
