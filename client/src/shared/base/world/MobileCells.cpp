/*
 * Keeps a table of 128 by 128 buckets of mobile pointers, and each mobile's cellBucket remembers
 * its bucket, so that moving or removing it searches that one list and a move within the bucket
 * costs nothing.
 */
#include "world/MobileCells.h"

#include "world/Mobiles.h"

#include <algorithm>
#include <array>

namespace {

constexpr int kSide = 128;

std::array<std::vector<CMobile*>, kSide * kSide>& buckets() {
    static auto* table = new std::array<std::vector<CMobile*>, kSide * kSide>(); // outlives static teardown
    return *table;
}

// The masks fold negative coordinates into range too: -1 gives 127. Cell (130, 5) gives 5 * 128 +
// 2 = 642.
int bucketOf(int x, int y) { return (y & (kSide - 1)) * kSide + (x & (kSide - 1)); }

} // namespace

namespace MobileCells {

void Place(CMobile* m) {
    const int bucket = bucketOf(m->location.x, m->location.y);
    if (bucket == m->cellBucket) return;
    Remove(m);
    buckets()[static_cast<std::size_t>(bucket)].push_back(m);
    m->cellBucket = bucket;
}

void Remove(CMobile* m) {
    if (m->cellBucket < 0) return;
    auto& list = buckets()[static_cast<std::size_t>(m->cellBucket)];
    if (auto it = std::find(list.begin(), list.end(), m); it != list.end()) {
        *it = list.back();
        list.pop_back();
    }
    m->cellBucket = -1;
}

const std::vector<CMobile*>& Near(int x, int y) { return buckets()[static_cast<std::size_t>(bucketOf(x, y))]; }

} // namespace MobileCells
