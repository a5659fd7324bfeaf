#pragma once
// Answers the course map as a game server does: a map item lies a tile west and two south of the
// start; its use (0x06) opens the map (0x90, art 5021, a world rectangle about the start) and sends
// its pins (0x56 operation 1 each). Every edit request (operation 6) is granted (operation 7 with
// 1); the player's edits are applied to the shard's pins, so a reopened map shows them. Every 0x56
// of the client is recorded.
#include "support/TestShard.h"
#include "support/WorldPackets.h"

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace qxtest {

inline constexpr std::uint32_t kCourseMapSerial = 0x40000113;

Bytes CourseMapPacket(std::uint32_t serial, std::uint16_t art, std::uint16_t x1, std::uint16_t y1, std::uint16_t x2,
                      std::uint16_t y2, std::uint16_t width, std::uint16_t height);                  // 0x90
Bytes CourseEditPacket(std::uint32_t serial, std::uint8_t op, std::uint8_t index, std::uint16_t x,
                       std::uint16_t y);                                                            // 0x56

class CourseResponder {
public:
    // Places the map item near the start with its first pins (map-area pixels).
    void Enter(TestShard& shard, int startX, int startY, int startZ);
    // Opens the map for the player (its use, or the word "course").
    void Open(TestShard& shard);
    // Answers 0x06 on the map and 0x56; false for any other packet. Runs on the shard's thread.
    bool Answer(TestShard& shard, const Bytes& packet);

    std::vector<Bytes> Received() const;

private:
    void Edit(std::uint8_t op, std::uint8_t index, std::uint16_t x, std::uint16_t y);

    mutable std::mutex mutex_;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> pins_;
    std::vector<Bytes> received_;
};

} // namespace qxtest
