#pragma once
// A spellbook on the ground near the start: a double click on it (0x06) is answered as a server
// does, with the open packet for a spellbook (0x24, gump 0xFFFF) and its contents (0x3C), spells of
// the first two circles. The casts the client sends (0x12 of type 0x27 or 0x56) are recorded.
#include "support/TestShard.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace qxtest {

inline constexpr std::uint32_t kSpellbookSerial = 0x40000300; // east of the book, two tiles south
inline constexpr std::uint16_t kSpellbookGump = 0xFFFF;

class SpellbookResponder {
public:
    // The spells (their SpellIds) the book holds, in the order the contents packet lists them.
    static const std::vector<std::uint16_t>& Spells();

    void Reset(int startX, int startY, int startZ);
    // Sends the spellbook item.
    void Enter(TestShard& shard);
    // Answers 0x06 on the book and records the casts; false for any other packet.
    bool Answer(TestShard& shard, const Bytes& packet);

    // The cast commands the client sent, whole, in order.
    std::vector<Bytes> Casts() const;

private:
    mutable std::mutex mutex_;
    int x_ = 0, y_ = 0, z_ = 0;
    std::vector<Bytes> casts_;
};

} // namespace qxtest
