#pragma once
// Values by serial in one array of cells (open addressing, linear probing): a lookup reads a cell
// or two side by side, however many there are. At most half the cells are used. The hash is seeded
// once for the program, so no choice of serials lines the entries up in one run of cells.
#include "world/SerialHash.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The seed of every map's hash, drawn at its first use.
inline std::uint64_t SerialMapSeed() {
    static const std::uint64_t seed = DrawSerialSeed();
    return seed;
}

template <class V>
class SerialMap {
public:
    V* Find(std::uint32_t serial) {
        if (count_ == 0) return nullptr;
        Cell& c = cells_[cellOf(serial)];
        return c.used ? &c.value : nullptr;
    }
    const V* Find(std::uint32_t serial) const { return const_cast<SerialMap*>(this)->Find(serial); }

    // The value of the serial, made with V{} when it had none.
    V& operator[](std::uint32_t serial) {
        if (2 * (count_ + 1) > cells_.size()) Grow();
        Cell& c = cells_[cellOf(serial)];
        if (!c.used) {
            c = {serial, true, V{}};
            ++count_;
        }
        return c.value;
    }

    void Erase(std::uint32_t serial) {
        if (count_ == 0) return;
        const std::size_t mask = cells_.size() - 1;
        std::size_t gap = cellOf(serial);
        if (!cells_[gap].used) return;
        // Later cells of the run move back into the gap when their probe passes it, so no probe
        // ever stops short of its serial.
        for (std::size_t i = (gap + 1) & mask; cells_[i].used; i = (i + 1) & mask) {
            const std::size_t h = home(cells_[i].serial);
            if (((i - h) & mask) >= ((i - gap) & mask)) {
                cells_[gap] = cells_[i];
                gap = i;
            }
        }
        cells_[gap] = Cell{};
        --count_;
    }

    void Clear() {
        cells_.clear();
        count_ = 0;
    }
    std::size_t size() const { return count_; }

private:
    static constexpr std::size_t kFirstCells = 64;

    struct Cell {
        std::uint32_t serial = 0;
        bool used = false;
        V value{};
    };

    std::size_t home(std::uint32_t serial) const {
        return static_cast<std::size_t>(SeededSerialHash(serial, SerialMapSeed())) & (cells_.size() - 1);
    }
    // The serial's cell, or the free cell its probe ends on.
    std::size_t cellOf(std::uint32_t serial) const {
        std::size_t i = home(serial);
        while (cells_[i].used && cells_[i].serial != serial) i = (i + 1) & (cells_.size() - 1);
        return i;
    }
    void Grow() {
        std::vector<Cell> old(cells_.empty() ? kFirstCells : cells_.size() * 2);
        old.swap(cells_);
        for (const Cell& c : old)
            if (c.used) cells_[cellOf(c.serial)] = c;
    }

    std::vector<Cell> cells_;
    std::size_t count_ = 0;
};
