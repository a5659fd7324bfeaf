#pragma once
// Dying mobiles tied to their corpses until the death action ends, found by either serial in a
// step or two however many there are. The hash is seeded at start-up, so no choice of serials
// lines the entries up in one run of cells.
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

// Values by serial in one array of cells (open addressing, linear probing): a lookup reads a cell
// or two side by side. At most half the cells are used.
template <class V>
class SerialMap {
public:
    V* Find(std::uint32_t serial);
    const V* Find(std::uint32_t serial) const { return const_cast<SerialMap*>(this)->Find(serial); }
    // The value of the serial, made with V{} when it had none.
    V& operator[](std::uint32_t serial);
    void Erase(std::uint32_t serial);
    void Clear();
    std::size_t size() const { return count_; }

private:
    struct Cell {
        std::uint32_t serial = 0;
        bool used = false;
        V value{};
    };
    std::size_t home(std::uint32_t serial) const;
    std::size_t cellOf(std::uint32_t serial) const; // the serial's cell, or the free cell its probe ends on
    void Grow();

    std::vector<Cell> cells_;
    std::size_t count_ = 0;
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
