/*
 * Hands out blocks of a caller-supplied byte area and keeps the bookkeeping inside that area as
 * little-endian numbers. Each block header is on one of three doubly linked lists: Used, most
 * recent first; Free, by address; or Spare, for headers that describe no space. GetCacheSpace cuts
 * a block from Free, evicting from the tail of Used until one fits, and FreeBlock merges the space
 * back and turns surplus headers over to Spare. The lookup from file and key lives in ordinary
 * memory, so format builds both together before other calls.
 */
#include "core/CacheFile.h"

#include "core/ByteOrder.h"
#include "core/QXReport.h"
#include "core/Utilities.h"

// With 1 megabyte there are 4000 headers, so the data area starts at 24 + 4000 * 24 = 96024 and
// holds 903976 bytes.
CCacheFile::CCacheFile(std::span<std::uint8_t> area, int megabytes)
    : area_(area), headerCount_(megabytes * kHeadersPerMegabyte) {
    format();
}

// The Key field of block 2 lies at 24 + 2 * 24 + 5 * 4 = 92. The index is not checked here, so
// callers pass a valid one.
std::int32_t CCacheFile::get(int block, Field f) const {
    return ReadLE32(area_.data() + kFileHeaderBytes + block * kBlockHeaderBytes + f * 4);
}

void CCacheFile::set(int block, Field f, std::int32_t v) {
    WriteLE32(area_.data() + kFileHeaderBytes + block * kBlockHeaderBytes + f * 4, v);
}

// Each list has 8 bytes at the start of the area: Free has its head at 8 and its tail at 12.
std::int32_t CCacheFile::head(List l) const { return ReadLE32(area_.data() + l * 8); }
std::int32_t CCacheFile::tail(List l) const { return ReadLE32(area_.data() + l * 8 + 4); }
void CCacheFile::setHead(List l, std::int32_t b) { WriteLE32(area_.data() + l * 8, b); }
void CCacheFile::setTail(List l, std::int32_t b) { WriteLE32(area_.data() + l * 8 + 4, b); }

// The block must be on list l: nothing checks it, and an end block would overwrite the head or
// tail of the wrong list.
void CCacheFile::unlink(List l, int b) {
    const std::int32_t prev = get(b, Prev), next = get(b, Next);
    if (prev >= 0) set(prev, Next, next);
    else setHead(l, next);
    if (next >= 0) set(next, Prev, prev);
    else setTail(l, prev);
    set(b, Prev, -1);
    set(b, Next, -1);
}

void CCacheFile::pushFront(List l, int b) {
    const std::int32_t first = head(l);
    set(b, Prev, -1);
    set(b, Next, first);
    if (first >= 0) set(first, Prev, b);
    else setTail(l, b);
    setHead(l, b);
}

void CCacheFile::insertAfter(List l, int after, int b) {
    if (after < 0) {
        pushFront(l, b);
        return;
    }
    const std::int32_t next = get(after, Next);
    set(b, Prev, after);
    set(b, Next, next);
    set(after, Next, b);
    if (next >= 0) set(next, Prev, b);
    else setTail(l, b);
}

// The caller has already taken the block off its list and set FileId and Key to -1; pushFront
// overwrites the old links.
void CCacheFile::toSpare(int b) {
    set(b, Size, 0);
    set(b, Offset, 0);
    pushFront(Spare, b);
}

void CCacheFile::format() {
    QXReport::output("1.\n");
    for (List l : {Used, Free, Spare}) {
        setHead(l, -1);
        setTail(l, -1);
    }
    QXReport::output("2.\n");
    // Header 0 covers the whole data area.
    set(0, Size, DataAreaSize());
    set(0, FileId, -1);
    set(0, Offset, DataAreaOffset());
    set(0, Next, -1);
    set(0, Prev, -1);
    set(0, Key, -1);
    setHead(Free, 0);
    setTail(Free, 0);
    for (int i = 3; i <= 11; ++i) QXReport::output("%d.\n", i);
    QXReport::output("12. numBlockHeaders=%d\n", headerCount_);
    // The rest describe no space, in index order.
    for (int b = 1; b < headerCount_; ++b) {
        set(b, Size, 0);
        set(b, FileId, -1);
        set(b, Offset, 0);
        set(b, Prev, b - 1 >= 1 ? b - 1 : -1);
        set(b, Next, b + 1 < headerCount_ ? b + 1 : -1);
        set(b, Key, -1);
    }
    if (headerCount_ > 1) {
        setHead(Spare, 1);
        setTail(Spare, headerCount_ - 1);
    }
    QXReport::output("13.\n");

    // One node per block header, so each used block can have its entry.
    nodes_.assign(static_cast<std::size_t>(headerCount_), Node{-1, -1, -1, -1, -1});
    for (int n = 0; n < headerCount_; ++n) nodes_[n].next = n + 1 < headerCount_ ? n + 1 : -1;
    freeNodes_ = headerCount_ > 0 ? 0 : -1;
    QXReport::output("14.\n");
    buckets_.assign(static_cast<std::size_t>(kFiles) * kBucketsPerFile, -1);
    QXReport::output("15.\n");
}

// C++ keeps the sign in a remainder, so key -1 gives -1 and is moved to bucket 4095 of its file.
int CCacheFile::bucketOf(int file, int key) {
    const int k = key % kBucketsPerFile;
    return file * kBucketsPerFile + (k < 0 ? k + kBucketsPerFile : k);
}

void CCacheFile::enterNode(int file, int key, int block) {
    if (freeNodes_ < 0) {
        QXReport::warning("CDHDCache::GetCacheSpace: no free lookup node. code would have crashed. continuing.\n");
        return;
    }
    const int n = freeNodes_;
    freeNodes_ = nodes_[n].next;
    const int bucket = bucketOf(file, key);
    nodes_[n] = Node{file, key, block, -1, buckets_[bucket]};
    if (buckets_[bucket] >= 0) nodes_[buckets_[bucket]].prev = n;
    buckets_[bucket] = n;
}

int CCacheFile::findNode(int file, int key) const {
    // Headers not in use carry file -1, which would index before the bucket table.
    if (file < 0 || file >= kFiles) return -1;
    for (int n = buckets_[bucketOf(file, key)]; n >= 0; n = nodes_[n].next)
        if (nodes_[n].file == file && nodes_[n].key == key) return n;
    return -1;
}

void CCacheFile::removeNode(int n) {
    Node& node = nodes_[n];
    if (node.prev >= 0) nodes_[node.prev].next = node.next;
    else buckets_[bucketOf(node.file, node.key)] = node.next;
    if (node.next >= 0) nodes_[node.next].prev = node.prev;
    node = Node{-1, -1, -1, -1, freeNodes_};
    freeNodes_ = n;
}

int CCacheFile::Find(int file, int key) const {
    const int n = findNode(file, key);
    return n >= 0 ? nodes_[n].block : -1;
}

// Offset counts from the start of the area, not of the data area.
std::uint8_t* CCacheFile::Data(int block) const { return area_.data() + get(block, Offset); }

std::int32_t CCacheFile::BlockSize(int block) const { return get(block, Size); }

int CCacheFile::firstFit(std::int32_t size) const {
    for (std::int32_t b = head(Free); b >= 0; b = get(b, Next))
        if (get(b, Size) >= size) return b;
    return -1;
}

int CCacheFile::evictLeastRecentlyUsed() {
    const std::int32_t last = tail(Used);
    if (last < 0) {
        ShowMessageBox("Cache is entirely filled with versioned data.  Please increase your cache size, or buy an "
                       "updated cd.",
                       "Caching Error", true);
        return -1;
    }
    return FreeBlock(last);
}

int CCacheFile::GetCacheSpace(int file, int key, std::int32_t size) {
    if (file < 0 || file >= kFiles || size <= 0) {
        QXReport::error("CDHDCache::GetCacheSpace: bad request (file %d, size %d). returning 0 instead.\n", file, size);
        return -1;
    }
    // Larger than the whole area: evicting everything would not make room.
    if (size > DataAreaSize()) {
        QXReport::error("CDHDCache::GetCacheSpace: %d bytes do not fit in a cache of %d bytes. returning 0 instead.\n",
                        size, DataAreaSize());
        return -1;
    }
    int b = -1;
    for (;;) {
        b = firstFit(size);
        while (b < 0) {
            const int freed = evictLeastRecentlyUsed();
            if (freed < 0) return -1;
            // Only the block just freed has grown, so the others need no second look.
            if (get(freed, Size) >= size) b = freed;
        }
        // Cutting needs a spare header.
        if (get(b, Size) > size && head(Spare) < 0) {
            // Eviction may merge b into a neighbour and retire its header, so the search starts
            // again.
            if (evictLeastRecentlyUsed() < 0) return -1;
            continue;
        }
        break;
    }
    int used = b;
    if (get(b, Size) == size) {
        unlink(Free, b);
    } else {
        // The new block comes off the high end, so the remaining free block keeps its offset and
        // its place in the address order. Cutting 1000 bytes from 903976 at 96024 puts the block
        // at 999000 and leaves 902976.
        used = head(Spare);
        unlink(Spare, used);
        set(used, Size, size);
        set(used, Offset, get(b, Offset) + get(b, Size) - size);
        set(b, Size, get(b, Size) - size);
    }
    pushFront(Used, used);
    set(used, FileId, file);
    set(used, Key, key);
    enterNode(file, key, used);
    return used;
}

int CCacheFile::usedNode(int block) const {
    if (block < 0 || block >= headerCount_) return -1;
    // The node must name this very block, since a second block for the same key would find the
    // newer node.
    const int node = findNode(get(block, FileId), get(block, Key));
    return node >= 0 && nodes_[node].block == block ? node : -1;
}

int CCacheFile::FreeBlock(int block) {
    const int node = usedNode(block);
    if (node < 0) {
        QXReport::warning("CDHDCache::FreeBlock: block %d is not in use. code would have crashed. continuing.\n", block);
        return -1;
    }
    removeNode(node);
    unlink(Used, block);
    set(block, FileId, -1);
    set(block, Key, -1);

    const std::int32_t offset = get(block, Offset), size = get(block, Size);
    // Finds the free neighbours on both sides of the block; putting it between them keeps the list
    // in address order, which the merge tests depend on.
    std::int32_t before = -1, after = head(Free);
    while (after >= 0 && get(after, Offset) < offset) {
        before = after;
        after = get(after, Next);
    }
    if (before >= 0 && get(before, Offset) + get(before, Size) == offset) {
        set(before, Size, get(before, Size) + size);
        toSpare(block);
        // Filling a gap joins three blocks: free 500 bytes at 100000, released 200 at 100500 and
        // free 300 at 100700 become 1000 bytes at 100000.
        if (after >= 0 && get(before, Offset) + get(before, Size) == get(after, Offset)) {
            set(before, Size, get(before, Size) + get(after, Size));
            unlink(Free, after);
            toSpare(after);
        }
        return before;
    }
    if (after >= 0 && offset + size == get(after, Offset)) {
        set(after, Offset, offset);
        set(after, Size, get(after, Size) + size);
        toSpare(block);
        return after;
    }
    insertAfter(Free, before, block);
    return block;
}

void CCacheFile::TouchBlock(int block) {
    if (head(Used) == block || usedNode(block) < 0) return;
    unlink(Used, block);
    pushFront(Used, block);
}
