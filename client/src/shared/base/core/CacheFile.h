#pragma once
// The CD data cache: a header, 4000 x N block headers and a data area in one mapped file of
// N x 1,000,000 bytes, with an in-memory lookup from (data file, key) to block. Blocks are cut
// first fit from an address-ordered free list and evicted least recently used.
#include <cstdint>
#include <span>
#include <vector>

class CCacheFile {
public:
    static constexpr std::int64_t kBytesPerMegabyte = 1000000;
    static constexpr std::int32_t kHeadersPerMegabyte = 4000;
    static constexpr std::int32_t kFileHeaderBytes = 24;
    static constexpr std::int32_t kBlockHeaderBytes = 24;
    // Keeps N x 1,000,000 within a signed 32-bit offset.
    static constexpr int kMaxMegabytes = 2000;
    static constexpr int kFiles = 17;
    static constexpr int kBucketsPerFile = 4096;

    // Lays a fresh cache of `megabytes` (1..kMaxMegabytes) over area, which holds exactly
    // megabytes x 1,000,000 bytes and outlives this object.
    CCacheFile(std::span<std::uint8_t> area, int megabytes);

    // A used block of exactly size bytes for (file, key), at the most recently used end and entered
    // in the lookup; -1 when the request cannot be served.
    int GetCacheSpace(int file, int key, std::int32_t size);
    // Releases a used block (its lookup entry too) into the free list, merging it with its free
    // neighbours; the free block that now holds the space, or -1 for a block that is not in use.
    int FreeBlock(int block);
    // Moves a used block to the most recently used end.
    void TouchBlock(int block);
    // The used block of (file, key), or -1.
    int Find(int file, int key) const;

    std::uint8_t* Data(int block) const;
    std::int32_t BlockSize(int block) const;
    int HeaderCount() const { return headerCount_; }
    std::int32_t DataAreaOffset() const { return kFileHeaderBytes + headerCount_ * kBlockHeaderBytes; }
    std::int32_t DataAreaSize() const { return static_cast<std::int32_t>(area_.size()) - DataAreaOffset(); }

private:
    enum Field { Size = 0, FileId = 1, Offset = 2, Next = 3, Prev = 4, Key = 5 };
    enum List { Used = 0, Free = 1, Spare = 2 };

    std::int32_t get(int block, Field f) const;
    void set(int block, Field f, std::int32_t v);
    std::int32_t head(List l) const;
    std::int32_t tail(List l) const;
    void setHead(List l, std::int32_t b);
    void setTail(List l, std::int32_t b);
    void unlink(List l, int b);
    void pushFront(List l, int b);
    void insertAfter(List l, int after, int b);
    void toSpare(int b);

    int firstFit(std::int32_t size) const;
    int evictLeastRecentlyUsed();
    void format();

    // Lookup nodes live in a pool chained through next; indices, -1 = none.
    struct Node {
        std::int32_t file, key, block, prev, next;
    };
    static int bucketOf(int file, int key);
    void enterNode(int file, int key, int block);
    int findNode(int file, int key) const;
    void removeNode(int node);
    // The lookup node of a used block, or -1 when the block is not in use.
    int usedNode(int block) const;

    std::span<std::uint8_t> area_;
    int headerCount_;
    std::vector<Node> nodes_;
    std::int32_t freeNodes_ = -1;
    std::vector<std::int32_t> buckets_;
};
