#include "world/DeathLinks.h"

#include <random>

namespace {

constexpr std::size_t kFirstCells = 64;

std::uint64_t drawSeed() {
    std::random_device seed;
    return (std::uint64_t{seed()} << 32) ^ seed();
}

// A bijective mix of the seeded serial: every bit of it moves every bit of the hash.
std::uint64_t seededHash(std::uint32_t serial) {
    static const std::uint64_t seed = drawSeed();
    std::uint64_t h = serial ^ seed;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    return h ^ (h >> 31);
}

} // namespace

// ---------------------------------------------------------------- the map of serials

template <class V> std::size_t SerialMap<V>::home(std::uint32_t serial) const {
    return static_cast<std::size_t>(seededHash(serial)) & (cells_.size() - 1);
}

template <class V> std::size_t SerialMap<V>::cellOf(std::uint32_t serial) const {
    std::size_t i = home(serial);
    while (cells_[i].used && cells_[i].serial != serial) i = (i + 1) & (cells_.size() - 1);
    return i;
}

template <class V> V* SerialMap<V>::Find(std::uint32_t serial) {
    if (count_ == 0) return nullptr;
    Cell& c = cells_[cellOf(serial)];
    return c.used ? &c.value : nullptr;
}

template <class V> V& SerialMap<V>::operator[](std::uint32_t serial) {
    if (2 * (count_ + 1) > cells_.size()) Grow();
    Cell& c = cells_[cellOf(serial)];
    if (!c.used) {
        c = {serial, true, V{}};
        ++count_;
    }
    return c.value;
}

template <class V> void SerialMap<V>::Erase(std::uint32_t serial) {
    if (count_ == 0) return;
    const std::size_t mask = cells_.size() - 1;
    std::size_t gap = cellOf(serial);
    if (!cells_[gap].used) return;
    // Later cells of the run move back into the gap when their probe passes it, so no probe ever
    // stops short of its serial.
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

template <class V> void SerialMap<V>::Clear() {
    cells_.clear();
    count_ = 0;
}

template <class V> void SerialMap<V>::Grow() {
    std::vector<Cell> old(cells_.empty() ? kFirstCells : cells_.size() * 2);
    old.swap(cells_);
    for (const Cell& c : old)
        if (c.used) cells_[cellOf(c.serial)] = c;
}

// ---------------------------------------------------------------- the table

int DeathLinkTable::Add(const DeathLink& link) {
    if (const int* existing = byCorpse_.Find(link.corpseSerial)) return *existing;
    int slot = 0;
    if (free_.empty()) {
        slot = static_cast<int>(slots_.size());
        slots_.emplace_back();
    } else {
        slot = free_.back();
        free_.pop_back();
    }
    Ends& ends = byMobile_[link.mobileSerial];
    slots_[static_cast<std::size_t>(slot)] = {link, ++added_, ends.newest, -1};
    if (ends.newest >= 0) slots_[static_cast<std::size_t>(ends.newest)].newer = slot;
    else ends.oldest = slot;
    ends.newest = slot;
    byCorpse_[link.corpseSerial] = slot;
    return slot;
}

std::uint32_t DeathLinkTable::CorpseOf(std::uint32_t mobileSerial) const {
    const Ends* ends = byMobile_.Find(mobileSerial);
    return ends ? slots_[static_cast<std::size_t>(ends->oldest)].link.corpseSerial : 0;
}

bool DeathLinkTable::Has(std::uint32_t corpseSerial, std::uint32_t mobileSerial) const {
    return (corpseSerial && byCorpse_.Find(corpseSerial)) || (mobileSerial && byMobile_.Find(mobileSerial));
}

std::optional<DeathLink> DeathLinkTable::TakeOldest(std::uint32_t corpseSerial, std::uint32_t mobileSerial) {
    int slot = -1;
    if (const int* own = corpseSerial ? byCorpse_.Find(corpseSerial) : nullptr) slot = *own;
    if (const Ends* ends = mobileSerial ? byMobile_.Find(mobileSerial) : nullptr) {
        const int first = ends->oldest;
        if (slot < 0 || slots_[static_cast<std::size_t>(first)].order < slots_[static_cast<std::size_t>(slot)].order)
            slot = first;
    }
    if (slot < 0) return std::nullopt;
    const DeathLink link = slots_[static_cast<std::size_t>(slot)].link;
    Free(slot);
    return link;
}

void DeathLinkTable::Free(int slot) {
    const Slot& s = slots_[static_cast<std::size_t>(slot)];
    byCorpse_.Erase(s.link.corpseSerial);
    Ends& ends = *byMobile_.Find(s.link.mobileSerial);
    (s.older >= 0 ? slots_[static_cast<std::size_t>(s.older)].newer : ends.oldest) = s.newer;
    (s.newer >= 0 ? slots_[static_cast<std::size_t>(s.newer)].older : ends.newest) = s.older;
    if (ends.oldest < 0) byMobile_.Erase(s.link.mobileSerial);
    free_.push_back(slot);
}

void DeathLinkTable::Clear() {
    slots_.clear();
    free_.clear();
    byCorpse_.Clear();
    byMobile_.Clear();
}
