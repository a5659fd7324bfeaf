#pragma once
// Server objects by serial: a hash of intrusive chains through the objects, each chain newest
// first, so finding, entering and removing an object cost the same however many there are. The
// table only grows (like the object pools); its hash mixes in a seed drawn at start-up, so no
// choice of serials lines the objects up in one chain, and spreads any run of serials evenly
// whatever the seed.
#include <cstddef>
#include <cstdint>
#include <vector>

class CDynamicObj;

class SerialIndex {
public:
    SerialIndex();

    // Enters the object under its serial, after the newer objects of that serial.
    void Add(CDynamicObj* o);
    // Takes the object out; nothing when it is not in.
    void Remove(CDynamicObj* o);
    // The newest object entered under the serial, or null.
    CDynamicObj* Newest(std::uint32_t serial) const;
    // The next older object entered under the same serial, or null.
    static CDynamicObj* Older(const CDynamicObj* o);

    // The hash takes this seed from now on; every object is entered again.
    void Reseed(std::uint64_t seed);

    std::size_t size() const { return count_; }
    // Objects looked at by the lookups so far: a lookup costs a step or two whatever the size.
    std::uint64_t steps() const { return steps_; }

private:
    std::size_t bucketOf(std::uint32_t serial) const;
    void Grow();

    std::vector<CDynamicObj*> buckets_;
    std::size_t count_ = 0;
    int bits_ = 0;
    std::uint64_t seed_ = 0;
    mutable std::uint64_t steps_ = 0;
};
