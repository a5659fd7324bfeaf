#include "world/SerialIndex.h"

#include "world/Objects.h"
#include "world/SerialHash.h"

#include <algorithm>

namespace {

constexpr int kFirstBits = 8;

} // namespace

SerialIndex::SerialIndex() : buckets_(std::size_t{1} << kFirstBits, nullptr), bits_(kFirstBits), seed_(DrawSerialSeed()) {}

std::size_t SerialIndex::bucketOf(std::uint32_t serial) const {
    return static_cast<std::size_t>(SeededSerialHash(serial, seed_) >> (64 - bits_));
}

void SerialIndex::Reseed(std::uint64_t seed) {
    // Chains run newest first: the objects go in again oldest first, each in front of its chain.
    std::vector<CDynamicObj*> all;
    all.reserve(count_);
    for (CDynamicObj* head : buckets_)
        for (CDynamicObj* o = head; o; o = o->serialLinks.next) all.push_back(o);
    std::sort(all.begin(), all.end(), [](const CDynamicObj* a, const CDynamicObj* b) { return a->age < b->age; });
    seed_ = seed;
    std::fill(buckets_.begin(), buckets_.end(), nullptr);
    for (CDynamicObj* o : all) {
        CDynamicObj*& into = buckets_[bucketOf(o->indexedSerial)];
        o->serialLinks.prev = nullptr;
        o->serialLinks.next = into;
        if (into) into->serialLinks.prev = o;
        into = o;
    }
}

void SerialIndex::Add(CDynamicObj* o) {
    if (o->serialLinks.linked) return;
    if (count_ >= buckets_.size()) Grow();
    o->indexedSerial = o->serial;
    CDynamicObj*& head = buckets_[bucketOf(o->serial)];
    // Each chain runs newest first; a new object goes in front, one whose serial changed among its elders.
    CDynamicObj* newer = nullptr;
    CDynamicObj* older = head;
    while (older && older->age > o->age) {
        newer = older;
        older = older->serialLinks.next;
    }
    o->serialLinks = {older, newer, true};
    if (older) older->serialLinks.prev = o;
    (newer ? newer->serialLinks.next : head) = o;
    ++count_;
}

void SerialIndex::Remove(CDynamicObj* o) {
    ObjLinks<CDynamicObj>& l = o->serialLinks;
    if (!l.linked) return;
    if (l.next) l.next->serialLinks.prev = l.prev;
    (l.prev ? l.prev->serialLinks.next : buckets_[bucketOf(o->indexedSerial)]) = l.next;
    l = {};
    --count_;
}

CDynamicObj* SerialIndex::Newest(std::uint32_t serial) const {
    for (CDynamicObj* o = buckets_[bucketOf(serial)]; o; o = o->serialLinks.next) {
        ++steps_;
        if (o->indexedSerial == serial) return o;
    }
    return nullptr;
}

CDynamicObj* SerialIndex::Older(const CDynamicObj* o) {
    for (CDynamicObj* e = o->serialLinks.next; e; e = e->serialLinks.next)
        if (e->indexedSerial == o->indexedSerial) return e;
    return nullptr;
}

void SerialIndex::Grow() {
    // A chain's hashes share their high bits, so doubling splits each chain in two by the next
    // bit; taking a chain from its oldest end and pushing each object in front keeps every new
    // chain newest first.
    std::vector<CDynamicObj*> old(buckets_.size() * 2, nullptr);
    old.swap(buckets_);
    ++bits_;
    for (CDynamicObj* head : old) {
        CDynamicObj* o = head;
        while (o && o->serialLinks.next) o = o->serialLinks.next;
        while (o) {
            CDynamicObj* newer = o->serialLinks.prev;
            CDynamicObj*& into = buckets_[bucketOf(o->indexedSerial)];
            o->serialLinks.prev = nullptr;
            o->serialLinks.next = into;
            if (into) into->serialLinks.prev = o;
            into = o;
            o = newer;
        }
    }
}
