#pragma once
// A bulletin board near the start (two tiles west and two north) holding four messages: a post
// with two replies, and a second post by the player's character. A double click on the board is
// answered with the open packet (0x71 sub-command 0) and the board's contents (0x3C); each
// summary request (4) with the message's subject line (1), each read request (3) with the message
// (2). Posts (5) and removals (6) are recorded; a post becomes a new message in the board, and the
// player's own message without replies goes when it is removed.
#include "support/TestShard.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace qxtest {

inline constexpr std::uint32_t kBoardSerial = 0x40000140;
inline constexpr std::uint32_t kBoardPostSerial = 0x40000141, kBoardFirstReplySerial = 0x40000142,
                               kBoardSecondReplySerial = 0x40000143, kBoardOwnPostSerial = 0x40000144;

struct BoardNote {
    std::uint32_t serial = 0, parent = 0;
    std::string poster, subject, time;
    std::vector<std::string> body;
};

Bytes BoardOpenPacket(std::uint32_t board, const std::string& name);         // 0x71 / 0
Bytes BoardSummaryPacket(std::uint32_t board, const BoardNote& note);          // 0x71 / 1
Bytes BoardMessagePacket(std::uint32_t board, const BoardNote& note);          // 0x71 / 2
// The client's requests: 3 read, 4 summary, 6 remove.
Bytes BoardRequestPacket(std::uint8_t subcommand, std::uint32_t board, std::uint32_t message);

class BoardResponder {
public:
    void Reset(int startX, int startY, int startZ, const std::string& playerName);
    void Enter(TestShard& shard);
    // Answers the use of the board and the board requests; false for any other packet.
    bool Answer(TestShard& shard, const Bytes& packet);

    // The posts (5) and removals (6) the client sent, in order.
    std::vector<Bytes> Received() const;

private:
    const BoardNote* find(std::uint32_t serial) const;

    mutable std::mutex mutex_;
    int x_ = 0, y_ = 0, z_ = 0;
    std::string player_;
    std::vector<BoardNote> notes_;
    std::uint32_t nextSerial_ = 0;
    std::vector<Bytes> received_;
};

} // namespace qxtest
