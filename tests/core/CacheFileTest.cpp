#include "core/CacheFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace {

constexpr int kN = 1;
constexpr std::int32_t kAreaStart = 24 + 96000 * kN;
constexpr std::int32_t kAreaSize = 904000 * kN - 24;

// Reads the cache file's fields straight from its bytes, as laid out on disk.
struct RawCache {
    const std::vector<std::uint8_t>& bytes;

    std::int32_t at(std::size_t offset) const {
        std::int32_t v;
        std::memcpy(&v, bytes.data() + offset, 4); // the file is little-endian, like the test host
        return v;
    }
    std::int32_t head(int list) const { return at(list * 8); }
    std::int32_t tail(int list) const { return at(list * 8 + 4); }
    std::int32_t field(int header, int f) const { return at(24 + 24 * static_cast<std::size_t>(header) + f * 4); }
    std::int32_t size(int h) const { return field(h, 0); }
    std::int32_t file(int h) const { return field(h, 1); }
    std::int32_t offset(int h) const { return field(h, 2); }
    std::int32_t next(int h) const { return field(h, 3); }
    std::int32_t prev(int h) const { return field(h, 4); }
    std::int32_t key(int h) const { return field(h, 5); }

    // Headers of a list from head to tail, checking the back links on the way.
    std::vector<int> walk(int list) const {
        std::vector<int> out;
        int last = -1;
        for (int h = head(list); h >= 0; h = next(h)) {
            EXPECT_EQ(prev(h), last) << "list " << list << " header " << h;
            out.push_back(h);
            last = h;
            if (out.size() > 4000u * kN) {
                ADD_FAILURE() << "list " << list << " loops";
                break;
            }
        }
        EXPECT_EQ(tail(list), last) << "list " << list;
        return out;
    }
};

enum { Used = 0, Free = 1, Spare = 2 };

void ExpectInvariants(const std::vector<std::uint8_t>& bytes, const CCacheFile& cache) {
    const RawCache raw{bytes};
    std::vector<int> seen(4000 * kN, 0);
    std::vector<std::pair<std::int32_t, std::int32_t>> pieces; // offset, size of used and free blocks
    for (int list : {Used, Free, Spare}) {
        for (int h : raw.walk(list)) {
            ++seen[h];
            if (list != Spare) pieces.emplace_back(raw.offset(h), raw.size(h));
            if (list == Used) {
                EXPECT_EQ(cache.Find(raw.file(h), raw.key(h)), h) << "used block without lookup";
            }
        }
    }
    for (int h = 0; h < 4000 * kN; ++h) ASSERT_EQ(seen[h], 1) << "header " << h << " on " << seen[h] << " lists";

    const auto free = raw.walk(Free);
    for (std::size_t i = 1; i < free.size(); ++i)
        EXPECT_LT(raw.offset(free[i - 1]) + raw.size(free[i - 1]), raw.offset(free[i]))
            << "free list out of order or adjacent at " << i;

    std::sort(pieces.begin(), pieces.end());
    std::int32_t expected = kAreaStart;
    for (const auto& [offset, size] : pieces) {
        EXPECT_EQ(offset, expected) << "gap or overlap";
        EXPECT_GT(size, 0);
        expected = offset + size;
    }
    EXPECT_EQ(expected, kAreaStart + kAreaSize);
}

struct CacheFileTest : ::testing::Test {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(1000000 * kN);
    CCacheFile cache{bytes, kN};
    RawCache raw{bytes};
};

TEST_F(CacheFileTest, FreshCacheIsOneFreeBlockOverTheDataArea) {
    EXPECT_EQ(raw.head(Used), -1);
    EXPECT_EQ(raw.head(Free), 0);
    EXPECT_EQ(raw.size(0), kAreaSize);
    EXPECT_EQ(raw.offset(0), kAreaStart);
    EXPECT_EQ(raw.head(Spare), 1);
    EXPECT_EQ(raw.tail(Spare), 3999);
    const auto spare = raw.walk(Spare);
    EXPECT_TRUE(std::is_sorted(spare.begin(), spare.end()));
    ExpectInvariants(bytes, cache);
}

TEST_F(CacheFileTest, FirstRequestIsCutFromTheEndAndFreeingItRestoresTheArea) {
    const int b = cache.GetCacheSpace(4, 7, 1000);
    ASSERT_GE(b, 0);
    EXPECT_EQ(raw.offset(b), 1000000 - 1000);
    EXPECT_EQ(raw.size(0), 904000 - 24 - 1000);
    EXPECT_EQ(raw.file(b), 4);
    EXPECT_EQ(raw.key(b), 7);
    EXPECT_EQ(cache.Data(b), bytes.data() + 1000000 - 1000);
    ExpectInvariants(bytes, cache);

    EXPECT_EQ(cache.FreeBlock(b), 0);
    EXPECT_EQ(raw.size(0), kAreaSize);
    EXPECT_EQ(raw.head(Used), -1);
    EXPECT_EQ(cache.Find(4, 7), -1);
    ExpectInvariants(bytes, cache);
}

TEST_F(CacheFileTest, FreeingMergesWithTheNeighboursOnEitherSide) {
    // Blocks are cut from the end: a lies highest, d lowest, with the free block below d.
    const int a = cache.GetCacheSpace(2, 1, 100), b = cache.GetCacheSpace(2, 2, 200),
              c = cache.GetCacheSpace(2, 3, 300), d = cache.GetCacheSpace(2, 4, 400);
    ASSERT_TRUE(a >= 0 && b >= 0 && c >= 0 && d >= 0);

    const int lone = cache.FreeBlock(b); // between used a and c: a free piece of its own
    EXPECT_EQ(lone, b);
    EXPECT_EQ(raw.walk(Free).size(), 2u);
    ExpectInvariants(bytes, cache);

    EXPECT_EQ(cache.FreeBlock(a), b); // a lies after b: b grows over it
    EXPECT_EQ(raw.size(b), 300);
    ExpectInvariants(bytes, cache);

    EXPECT_EQ(cache.FreeBlock(c), b); // c ends where b begins: b takes c's offset
    EXPECT_EQ(raw.size(b), 600);
    ExpectInvariants(bytes, cache);
    EXPECT_EQ(cache.FreeBlock(d), 0); // between the big free block and the merged one: all three become one
    EXPECT_EQ(raw.walk(Free), std::vector<int>{0});
    EXPECT_EQ(raw.size(0), kAreaSize);
    ExpectInvariants(bytes, cache);
}

TEST_F(CacheFileTest, FreeingOrTouchingABlockNotInUseChangesNothing) {
    const int b = cache.GetCacheSpace(3, 1, 64);
    const std::vector<std::uint8_t> before = bytes;
    EXPECT_EQ(cache.FreeBlock(0), -1);    // the free block
    EXPECT_EQ(cache.FreeBlock(3999), -1); // a spare header
    EXPECT_EQ(cache.FreeBlock(-1), -1);
    EXPECT_EQ(cache.FreeBlock(4000), -1);
    cache.TouchBlock(0);
    cache.TouchBlock(3999);
    EXPECT_EQ(bytes, before);
    EXPECT_EQ(cache.Find(3, 1), b);
}

TEST_F(CacheFileTest, EvictsLeastRecentlyUsedFirstAndAHitDefersEviction) {
    // Five blocks of a fifth of the area each (the last one slightly smaller) fill the cache.
    const std::int32_t fifth = kAreaSize / 5;
    std::vector<int> blocks;
    for (int k = 0; k < 5; ++k) blocks.push_back(cache.GetCacheSpace(4, k, k < 4 ? fifth : kAreaSize - 4 * fifth));
    ASSERT_EQ(raw.head(Free), -1);
    cache.TouchBlock(blocks[0]); // oldest, but now most recently used
    EXPECT_EQ(raw.head(Used), blocks[0]);

    ASSERT_GE(cache.GetCacheSpace(4, 10, fifth), 0);
    EXPECT_EQ(cache.Find(4, 1), -1) << "the least recently used block goes first";
    for (int k : {0, 2, 3, 4}) EXPECT_GE(cache.Find(4, k), 0) << k;

    ASSERT_GE(cache.GetCacheSpace(4, 11, 2 * fifth), 0); // needs two evictions: 2, then 3 (adjacent, merged)
    EXPECT_EQ(cache.Find(4, 2), -1);
    EXPECT_EQ(cache.Find(4, 3), -1);
    EXPECT_GE(cache.Find(4, 0), 0);
    ExpectInvariants(bytes, cache);
}

TEST_F(CacheFileTest, RequestLargerThanTheAreaIsRefusedWithoutEvicting) {
    const int kept = cache.GetCacheSpace(6, 1, 500);
    EXPECT_EQ(cache.GetCacheSpace(6, 2, kAreaSize + 1), -1);
    EXPECT_EQ(cache.GetCacheSpace(6, 3, 0), -1);
    EXPECT_EQ(cache.GetCacheSpace(6, 4, -5), -1);
    EXPECT_EQ(cache.GetCacheSpace(17, 5, 10), -1);
    EXPECT_EQ(cache.Find(6, 1), kept);
    ASSERT_GE(cache.GetCacheSpace(6, 6, kAreaSize), 0) << "the whole area is still a valid request";
    EXPECT_EQ(cache.Find(6, 1), -1);
    ExpectInvariants(bytes, cache);
}

TEST_F(CacheFileTest, RunningOutOfSpareHeadersEvictsToCut) {
    // 3999 tiny blocks use every spare header; the next cut must evict first. The first eviction's
    // header joins the free list, so only the second (merged into it) gives back a spare header.
    for (int k = 0; k < 3999; ++k) ASSERT_GE(cache.GetCacheSpace(1, k, 8), 0);
    EXPECT_EQ(raw.head(Spare), -1);
    ASSERT_GE(cache.GetCacheSpace(1, 5000, 8), 0);
    EXPECT_EQ(cache.Find(1, 0), -1);
    EXPECT_EQ(cache.Find(1, 1), -1);
    EXPECT_GE(cache.Find(1, 2), 0);
    ExpectInvariants(bytes, cache);
}

TEST_F(CacheFileTest, RandomSequencesKeepEveryInvariant) {
    for (unsigned seed : {1u, 2u, 3u}) {
        std::vector<std::uint8_t> area(1000000 * kN);
        CCacheFile c(area, kN);
        std::mt19937 rng(seed);
        std::map<int, std::pair<int, std::int32_t>> live; // key -> file, size
        int nextKey = 0;
        for (int step = 0; step < 1500; ++step) {
            const int op = static_cast<int>(rng() % 10);
            if (op < 6 || live.empty()) {
                // Mostly small items, sometimes whole index groups, so both eviction and header use occur.
                const std::int32_t size = rng() % 8 == 0 ? 49152 : static_cast<std::int32_t>(1 + rng() % 3000);
                const int file = static_cast<int>(rng() % 17), key = nextKey++;
                const int b = c.GetCacheSpace(file, key, size);
                ASSERT_GE(b, 0);
                live[key] = {file, size};
            } else {
                auto it = live.begin();
                std::advance(it, rng() % live.size());
                const int b = c.Find(it->second.first, it->first);
                if (b < 0) { // evicted meanwhile
                    live.erase(it);
                    continue;
                }
                EXPECT_EQ(c.BlockSize(b), it->second.second);
                if (op < 8) {
                    c.TouchBlock(b);
                } else {
                    ASSERT_GE(c.FreeBlock(b), 0);
                    live.erase(it);
                }
            }
            ExpectInvariants(area, c);
            if (HasFailure()) FAIL() << "seed " << seed << " step " << step;
        }
    }
}

} // namespace
