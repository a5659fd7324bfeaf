#pragma once
// Dying mobiles tied to their corpses until the death action ends, found by either serial in a
// step or two however many there are.
#include "world/SerialMap.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// A dying mobile tied to its corpse until the death action ends.
struct DeathLink {
    std::uint32_t corpseSerial = 0;
    std::uint32_t mobileSerial = 0; // with bit 0x80000000
    std::uint8_t direction = 0;
    std::uint8_t flag = 0;
};

class DeathLinkTable {
public:
    // The slot of the corpse's entry: the one it has, else a new one.
    int Add(const DeathLink& link);
    // The corpse of the mobile's oldest entry, 0 when it has none.
    std::uint32_t CorpseOf(std::uint32_t mobileSerial) const;
    // True when an entry has the corpse serial or the mobile serial (0 matches nothing).
    bool Has(std::uint32_t corpseSerial, std::uint32_t mobileSerial) const;
    // Takes out the oldest entry that has the corpse serial or the mobile serial.
    std::optional<DeathLink> TakeOldest(std::uint32_t corpseSerial, std::uint32_t mobileSerial);
    void Clear();
    std::size_t size() const { return byCorpse_.size(); }

private:
    // An entry, and its neighbours among the entries of its mobile (oldest first; -1 for none).
    struct Slot {
        DeathLink link;
        std::uint64_t order = 0;
        int older = -1, newer = -1;
    };
    // The oldest and the newest entry of a mobile.
    struct Ends {
        int oldest = -1, newest = -1;
    };
    void Free(int slot);

    std::vector<Slot> slots_;
    std::vector<int> free_;
    std::uint64_t added_ = 0;
    SerialMap<int> byCorpse_;
    SerialMap<Ends> byMobile_;
};
