#pragma once
// Indexed game data through the hard-disk mapping or the CD cache, with patch records.
#include <cstdint>
#include <string>

// The number of an indexed data file in the data-file table, 0..16.
using DataFileId = int;

struct DataFileInfo {
    std::int32_t fileId;
    // Records one cache miss reads together.
    std::int32_t groupCount;
    // Size of one fixed record, or -1 for files of variable-length items.
    std::int32_t recordSize;
    const char* name;
};

// Entry n of an index file describes item n of its data file (12 bytes, little-endian).
struct IndexRecord {
    std::int32_t offset; // negative: no item
    std::int32_t length;
    std::int32_t extra;
};

// A record of "verdata.mul" (20 bytes after the 4-byte count).
struct VerdataEntry {
    std::int32_t fileId;
    std::int32_t blockId;
    std::int32_t offset;
    std::int32_t length;
    std::int32_t extra;
};

class CDHDCache {
public:
    static constexpr int kDataFiles = 17;
    static constexpr std::int32_t kIndexRecordBytes = 12;
    static const DataFileInfo kDataFileInfo[kDataFiles];

    static void startup();
    static void shutdown();
    // Maps the data files from the install folder or the CD folder and makes the cache file.
    static void Init();

    // Item n of data file d through index file i: the item's bytes with its length and extra
    // word, or null with length 0 when there is none. A pointer into the cache is valid until
    // the next miss, so callers use or copy the item at once.
    static const std::uint8_t* GetCacheItem(DataFileId i, DataFileId d, int n, std::int32_t* length,
                                            std::int32_t* extra);
    // Fixed record n of file f (an index file or the map), or null.
    static const std::uint8_t* GetRecord(DataFileId f, int n);
    // The miss path of GetRecord: reads the record's group from the CD into the cache.
    static const std::uint8_t* CacheIn(DataFileId f, int n);

    // The cache file's allocator; -1 when there is no cache or no block.
    static int GetCacheSpace(DataFileId file, int key, std::int32_t size);
    static int FreeBlock(int block);
    static void TouchBlock(int block);

    // Changes whenever an item pointer handed out before may no longer hold or a lookup may answer
    // otherwise (a miss taking cache space, a freed block, the files mapped or closed, patches
    // read); 0 once the shutdown began. A pointer taken in the current generation may be used again.
    static std::uint32_t Generation();

    // Where the cache file lies; empty before Init or without a cache.
    static const std::string& CacheFilePath();
    static bool IsOnHardDisk(DataFileId f);
};

class CVersionManager {
public:
    static void startup();
};

// Reads the patch records of "verdata.mul" when UseVerData is on.
void LoadVersionFile();

// Raised by the first exit-list entry; from then on no data is served and no song starts.
extern bool shutdownSequenceStarted;
