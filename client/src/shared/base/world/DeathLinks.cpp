#include "world/DeathLinks.h"

#include <algorithm>
#include <random>

namespace {

std::uint64_t drawSeed() {
    std::random_device seed;
    return (std::uint64_t{seed()} << 32) ^ seed();
}

} // namespace

std::size_t SeededSerialHash::operator()(std::uint32_t serial) const noexcept {
    static const std::uint64_t seed = drawSeed();
    // A bijective mix of the seeded serial: every bit of it moves every bit of the hash.
    std::uint64_t h = serial ^ seed;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::size_t>(h ^ (h >> 31));
}

int DeathLinkTable::Add(const DeathLink& link) {
    if (const auto it = byCorpse_.find(link.corpseSerial); it != byCorpse_.end()) return it->second;
    int slot = 0;
    if (free_.empty()) {
        slot = static_cast<int>(slots_.size());
        slots_.emplace_back();
    } else {
        slot = free_.back();
        free_.pop_back();
    }
    slots_[static_cast<std::size_t>(slot)] = {link, ++added_};
    byCorpse_.emplace(link.corpseSerial, slot);
    byMobile_[link.mobileSerial].push_back(slot);
    return slot;
}

std::uint32_t DeathLinkTable::CorpseOf(std::uint32_t mobileSerial) const {
    const auto it = byMobile_.find(mobileSerial);
    return it == byMobile_.end() ? 0 : slots_[static_cast<std::size_t>(it->second.front())].link.corpseSerial;
}

bool DeathLinkTable::Has(std::uint32_t corpseSerial, std::uint32_t mobileSerial) const {
    return (corpseSerial && byCorpse_.contains(corpseSerial)) || (mobileSerial && byMobile_.contains(mobileSerial));
}

std::optional<DeathLink> DeathLinkTable::TakeOldest(std::uint32_t corpseSerial, std::uint32_t mobileSerial) {
    int slot = -1;
    if (const auto it = corpseSerial ? byCorpse_.find(corpseSerial) : byCorpse_.end(); it != byCorpse_.end())
        slot = it->second;
    if (const auto it = mobileSerial ? byMobile_.find(mobileSerial) : byMobile_.end(); it != byMobile_.end()) {
        const int first = it->second.front();
        if (slot < 0 || slots_[static_cast<std::size_t>(first)].order < slots_[static_cast<std::size_t>(slot)].order)
            slot = first;
    }
    if (slot < 0) return std::nullopt;
    const DeathLink link = slots_[static_cast<std::size_t>(slot)].link;
    Free(slot);
    return link;
}

void DeathLinkTable::Free(int slot) {
    const DeathLink& link = slots_[static_cast<std::size_t>(slot)].link;
    byCorpse_.erase(link.corpseSerial);
    const auto it = byMobile_.find(link.mobileSerial);
    std::deque<int>& slots = it->second;
    // The oldest goes first as a rule; a corpse's own entry may stand anywhere in its mobile's list.
    if (slots.front() == slot)
        slots.pop_front();
    else
        slots.erase(std::find(slots.begin(), slots.end(), slot));
    if (slots.empty()) byMobile_.erase(it);
    free_.push_back(slot);
}

void DeathLinkTable::Clear() {
    slots_.clear();
    free_.clear();
    byCorpse_.clear();
    byMobile_.clear();
}
