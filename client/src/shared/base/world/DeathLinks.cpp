/*
 * Keeps links between corpses and mobiles in reusable slots, found by either serial. The slots of
 * one mobile form a chain from oldest to newest, joined by slot index, and byMobile_ holds its two
 * ends. Add appends to the chain, and TakeOldest removes through Free, which keeps both maps in
 * step with the slots.
 */
#include "world/DeathLinks.h"

int DeathLinkTable::Add(const DeathLink& link) {
    // A corpse has one link: adding it again returns the old slot and changes nothing, even for
    // another mobile.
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
    // The running number tells the age, since a reused slot 0 can be newer than slot 1.
    slots_[static_cast<std::size_t>(slot)] = {link, ++added_, ends.newest, -1};
    if (ends.newest >= 0) slots_[static_cast<std::size_t>(ends.newest)].newer = slot;
    else ends.oldest = slot;
    ends.newest = slot;
    byCorpse_[link.corpseSerial] = slot;
    return slot;
}

std::uint32_t DeathLinkTable::CorpseOf(std::uint32_t mobileSerial) const {
    const Ends* ends = byMobile_.Find(mobileSerial);
    // An entry in byMobile_ has at least one link, so oldest is a valid slot.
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
        // If the corpse's link is number 7 and the mobile's oldest is 4, number 4 is taken and the
        // corpse's link stays.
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
    // The last link takes the mobile's entry along, or Has would still find it.
    if (ends.oldest < 0) byMobile_.Erase(s.link.mobileSerial);
    free_.push_back(slot);
}

void DeathLinkTable::Clear() {
    slots_.clear();
    free_.clear();
    byCorpse_.Clear();
    byMobile_.Clear();
}
