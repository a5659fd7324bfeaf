#pragma once
// A book on the ground near the start: a double click on it (0x06) is answered as a server does,
// with the header (0x93: held whole, writable, four pages) and its pages (0x66). The header and the
// pages the client sends back are recorded and kept, so the book opens again as it was written.
#include "support/TestShard.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace qxtest {

inline constexpr std::uint32_t kBookSerial = 0x40000120; // two tiles south of the start
inline constexpr int kBookPages = 4;

Bytes BookHeaderPacket(std::uint32_t serial, bool holdsAllPages, bool writable, std::uint16_t pages,
                       const std::string& title, const std::string& author); // 0x93
// Pages by number, each with its lines.
Bytes BookPagesPacket(std::uint32_t serial, const std::vector<std::pair<std::uint16_t, std::vector<std::string>>>& pages); // 0x66

class BookResponder {
public:
    void Reset(int startX, int startY, int startZ);
    // Sends the book item.
    void Enter(TestShard& shard);
    // Answers 0x06 on the book and records 0x93 and 0x66; false for any other packet.
    bool Answer(TestShard& shard, const Bytes& packet);

    // The 0x93 and 0x66 the client sent, in order.
    std::vector<Bytes> Received() const;
    std::string Title() const;
    std::vector<std::string> Page(int number) const;

private:
    mutable std::mutex mutex_;
    int x_ = 0, y_ = 0, z_ = 0;
    std::string title_, author_;
    std::array<std::vector<std::string>, kBookPages> pages_;
    std::vector<Bytes> received_;
};

} // namespace qxtest
