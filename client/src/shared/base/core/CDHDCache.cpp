/*
 * Hands out pointers to records and items of the game's data files without copying them where it
 * can. Files on the hard disk are read straight from their mappings; files found only on the CD
 * are copied piece by piece into blocks of a temporary cache file. Lookups ask the patch table
 * built from verdata.mul first, so a patch wins over the data file. All of this hangs on one
 * shared state, which startup wipes, so startup must come before Init and LoadVersionFile.
 * Pointers into cache blocks can go stale when space is made, and the generation number changes to
 * tell holders so.
 */
#include "core/CDHDCache.h"

#include "core/ByteOrder.h"
#include "core/CApp.h"
#include "core/CacheFile.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/QXReport.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "render/Font.h"
#include "render/AnimData.h"
#include "render/HueManager.h"
#include "world/TileData.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

// While this is set, GetCacheItem gives no data and Generation gives 0; startup clears it.
bool shutdownSequenceStarted = false;

// Looked up by file id, so the position of a row must equal its id. The numbers after the id are
// the records read into the cache together and the bytes of one record: an index group takes 4096
// x 12 = 49152 bytes. A size of -1 marks a file without fixed records, whose items are found
// through its index file.
const DataFileInfo CDHDCache::kDataFileInfo[kDataFiles] = {
    {0, 1, 196, "map0.mul"},        {1, 4096, 12, "staidx0.mul"}, {2, 1, -1, "statics0.mul"},
    {3, 4096, 12, "artidx.mul"},    {4, 1, -1, "art.mul"},        {5, 4096, 12, "anim.idx"},
    {6, 1, -1, "anim.mul"},         {7, 4096, 12, "soundidx.mul"}, {8, 1, -1, "sound.mul"},
    {9, 4096, 12, "texidx.mul"},    {10, 1, -1, "texmaps.mul"},   {11, 4096, 12, "gumpidx.mul"},
    {12, 1, -1, "gumpart.mul"},     {13, 4096, 12, "multi.idx"},  {14, 1, -1, "multi.mul"},
    {15, 256, 12, "skills.idx"},    {16, 1, -1, "skills.mul"},
};

namespace {

// Each data file has its own run of 1024 buckets, so items of different files never share a chain.
constexpr int kPatchBucketsPerFile = 1024;
constexpr std::size_t kVerdataEntryBytes = 20;
constexpr std::size_t kCachePieceBytes = 64 * 1024;

// A read-only mapping of a whole file; an empty file is present with no bytes.
struct Mapping {
    // Owns the view that bytes points into, so the two must stay together.
    std::unique_ptr<CMMF> mmf;
    std::span<const std::uint8_t> bytes;
    bool mapped = false; // false when the file could not be mapped

    // Compares the length with what is left after the offset, so no sum can overflow. Of 100
    // bytes, offset 90 with length 10 fits and length 11 does not; offset 100 with length 0 fits.
    bool Contains(std::int64_t offset, std::int64_t length) const {
        return offset >= 0 && length >= 0 && offset <= static_cast<std::int64_t>(bytes.size()) &&
               length <= static_cast<std::int64_t>(bytes.size()) - offset;
    }
};

struct DataFile {
    Mapping map;
    // Decides whether callers get pointers into the mapping itself or into a cache block.
    bool onHardDisk = false;
};

struct PatchNode {
    // next is a position in State::patches, or -1 at the end of the chain; positions stay valid
    // when the vector grows.
    std::int32_t item, offset, length, extra, next;
};

struct State {
    bool initialized = false;
    std::string cacheName;
    std::string cachePath;
    std::array<DataFile, CDHDCache::kDataFiles> files;
    // The cache works inside this view, so the view has to outlive it. shutdown keeps to that
    // order.
    std::unique_ptr<CMMF_Wr> cacheMap;
    std::unique_ptr<CCacheFile> cache;
    Mapping verdata;
    std::vector<PatchNode> patches;
    std::vector<std::int32_t> patchBuckets;
};

State g;
// Outside the state, so that starting again never repeats a generation a holder kept.
std::uint32_t g_generation = 1;

// Skips 0 on the wrap, because Generation returns 0 to say that shutdown has begun.
void nextGeneration() {
    if (++g_generation == 0) g_generation = 1;
}

bool validFile(DataFileId f) { return f >= 0 && f < CDHDCache::kDataFiles; }

IndexRecord readIndexRecord(const std::uint8_t* p) { return {ReadLE32(p), ReadLE32(p + 4), ReadLE32(p + 8)}; }

Mapping mapFile(const std::string& path) {
    Mapping m;
    // Settled before the mapping call, since the system refuses to map zero bytes.
    if (platform::FileSize(path) == 0) {
        m.mapped = true;
        return m;
    }
    m.mmf = std::make_unique<CMMF>(path.c_str());
    // When this fails, bytes stays empty and Contains turns down any range that has a length.
    if (const std::uint8_t* view = m.mmf->Open()) {
        m.bytes = {view, static_cast<std::size_t>(m.mmf->size())};
        m.mapped = true;
    }
    return m;
}

// A path that opens for reading, as the system spells it.
bool opensForReading(const std::string& path, std::string* actual) {
    FILE* f = FileManager::openAbsolute(path.c_str(), "rb");
    if (!f) return false;
    *actual = FileManager::actualPath(f);
    // When the system reports no spelling, the path that was just opened serves.
    if (actual->empty()) *actual = path;
    FileManager::close(f);
    return true;
}

// Null also covers patching switched off, a table never built, and a file or item out of range.
// Item 5000 of file 2 lies in bucket 2 x 1024 + 904 = 2952, which item 904 shares, so the item
// number is compared along the chain.
const PatchNode* findPatch(DataFileId f, int item) {
    if (!cfg::UseVerData || g.patchBuckets.empty() || !validFile(f) || item < 0) return nullptr;
    for (std::int32_t n = g.patchBuckets[f * kPatchBucketsPerFile + item % kPatchBucketsPerFile]; n >= 0;
         n = g.patches[n].next)
        if (g.patches[n].item == item) return &g.patches[n];
    return nullptr;
}

// Needs no range check: applyVerdataEntry stores a node only after its range was found inside the
// file.
const std::uint8_t* patchData(const PatchNode& p) { return g.verdata.bytes.data() + p.offset; }

// Writes N x 1,000,000 zero bytes; false when the file cannot be made.
bool writeEmptyCacheFile(const std::string& path, std::int64_t size) {
    FILE* f = FileManager::openAbsolute(path.c_str(), "wb");
    if (!f) return false;
    const std::vector<std::uint8_t> zeros(kCachePieceBytes, 0);
    bool ok = true;
    // 1,000,000 bytes go out as 15 pieces of 65,536 and a last one of 16,960. A short write, as on
    // a full disk, ends the loop and reports failure.
    for (std::int64_t left = size; left > 0 && ok;) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::int64_t>(left, kCachePieceBytes));
        ok = FileManager::write(zeros.data(), 1, piece, f) == piece;
        left -= static_cast<std::int64_t>(piece);
    }
    FileManager::close(f);
    return ok;
}

// Leaves g.cache null when the configured size is below 1 or when the file cannot be made or
// mapped. Files on the hard disk still work then, but items that need a cache block come back as
// null.
void makeCache() {
    int megabytes = cfg::CacheSize;
    if (megabytes < 1) return;
    if (megabytes > CCacheFile::kMaxMegabytes) {
        QXReport::warning("CDHDCache::Init(): a cache of %d megabytes is too large. using %d.\n", megabytes,
                          CCacheFile::kMaxMegabytes);
        megabytes = CCacheFile::kMaxMegabytes;
    }
    const std::int64_t size = megabytes * CCacheFile::kBytesPerMegabyte;
    QXReport::message("CDHDCache::Init(): making a cache of size %d bytes.\n", static_cast<int>(size));
    // The install folder when it is writable, else the user's cache folder.
    g.cachePath = CApp::MakeInstallPath(g.cacheName.c_str());
    if (!writeEmptyCacheFile(g.cachePath, size)) {
        g.cachePath = platform::CacheDir() + "/" + g.cacheName;
        if (!writeEmptyCacheFile(g.cachePath, size)) {
            QXReport::error("CDHDCache::Init(): cannot create cache file '%s'.\n", g.cachePath.c_str());
            // A failed write can leave part of the file behind. The empty path then tells shutdown
            // that there is nothing to remove.
            std::remove(g.cachePath.c_str());
            g.cachePath.clear();
            return;
        }
    }
    QXReport::message("CDHDCache::Init(): creating cache...\n");
    g.cacheMap = std::make_unique<CMMF_Wr>(g.cachePath.c_str(), static_cast<int>(size));
    QXReport::message("CDHDCache::Init(): opening cache...\n");
    std::uint8_t* view = g.cacheMap->Open();
    // The path is kept here, so shutdown still removes the file.
    if (!view) return;
    QXReport::message("CDHDCache::Init(): re-interpreting cache memory...\n");
    QXReport::message("CDHDCache::Init(): copying data into cache memory...\n");
    g.cache = std::make_unique<CCacheFile>(std::span<std::uint8_t>(view, static_cast<std::size_t>(size)), megabytes);
    QXReport::message("CDHDCache::Init(): building cache lookup table...\n");
}

void closeDataFiles() {
    for (DataFile& f : g.files) f = DataFile{};
}

// Checks that all files open before it maps the first. The paths are kept as strings because
// MakeInstallPath reuses its buffer.
void initMaxHD() {
    QXReport::message("CDHDCache::Init(): CApp::hdConfig == MaxHD.\n");
    std::array<std::string, CDHDCache::kDataFiles> paths;
    for (int i = 0; i < CDHDCache::kDataFiles; ++i) {
        const char* name = CDHDCache::kDataFileInfo[i].name;
        if (!opensForReading(CApp::MakeInstallPath(name), &paths[i])) {
            QXReport::error("CDHDCache::Init(): cannot open file '%s'.\n", name);
            QXReport::fatal("Failed to open '%s' from HD using a maximum install. Either this file is not readable, your "
                            "system needs to be rebooted, or the file does not exist and you either need to reinstall "
                            "or switch to a non-maximum install.\n",
                            name);
        }
    }
    for (int i = 0; i < CDHDCache::kDataFiles; ++i) {
        g.files[i].map = mapFile(paths[i]);
        g.files[i].onHardDisk = true;
    }
}

// Maps data file i from the path when it opens.
bool tryToMap(int i, const std::string& path, bool onHardDisk) {
    QXReport::message("CDHDCache::Init(): trying to open '%s', with mode 'rb'\n", path.c_str());
    std::string actual;
    if (!opensForReading(path, &actual)) return false;
    g.files[i].map = mapFile(actual);
    g.files[i].onHardDisk = onHardDisk;
    return true;
}

// The place is chosen file by file, so an index can be on the hard disk while its data file is on
// the CD; GetCacheItem handles such mixed pairs.
void initFromHDOrCD() {
    makeCache();
    const char* cdFolder = FileManager::getCDPath();
    for (int i = 0; i < CDHDCache::kDataFiles; ++i) {
        const char* name = CDHDCache::kDataFileInfo[i].name;
        if (tryToMap(i, CApp::MakeInstallPath(name), true)) continue;
        if (cdFolder && *cdFolder && tryToMap(i, CApp::get_CDpath(name), false)) continue;
        // Lets go of the files mapped so far before the error is reported.
        closeDataFiles();
        QXReport::fatal("CDHDCache::Init(): cannot open file '%s' from either HD or CD. Please insert the Quendaro Online "
                        "CD and try again. If the problems persist, try a re-installation of the game. If that does "
                        "not help, write to support@quendaro.example.\n",
                        name);
    }
}

// Hues are patched in blocks of 8 records, keeping their colours as given.
void patchHues(int block, std::span<const std::uint8_t> data) {
    constexpr int kBlocks = HueManager::kHueCount / HueManager::kHuesPerGroup;
    // The size is checked once for the whole block, so the record reads below stay inside the
    // data.
    if (block < 0 || block >= kBlocks || data.size() < HueManager::kGroupBytes) {
        QXReport::error("LoadVersionFile(): hue block %d (%zu bytes) does not fit the hue table. ignoring it.\n", block,
                        data.size());
        return;
    }
    auto records = HueManager::Records();
    for (int k = 0; k < HueManager::kHuesPerGroup; ++k) {
        HueRecord& hue = records[block * HueManager::kHuesPerGroup + k];
        // The first 4 bytes of a block come before its records and are skipped. Record 2 of block
        // 3 lands in hue 3 x 8 + 2 = 26.
        hue = HueManager::DecodeRecord(data.subspan(4 + k * HueManager::kRecordBytes).first<HueManager::kRecordBytes>());
        // A name can fill its field without a terminator, so one is forced.
        hue.name[sizeof hue.name - 1] = '\0';
    }
}

// Entries for the mapped data files go into the patch table and are looked up on demand, whereas
// ids 30 to 33 are applied to their tables at once. Other ids are ignored.
void applyVerdataEntry(const VerdataEntry& e) {
    // An entry of length 0 carries no data, so its offset is not checked. In the patch table it
    // hides the item.
    if (e.length != 0 && !g.verdata.Contains(e.offset, e.length)) {
        QXReport::error("LoadVersionFile(): record of file %d, id %d lies outside the file (offset %d, length %d). "
                        "ignoring it.\n",
                        e.fileId, e.blockId, e.offset, e.length);
        return;
    }
    const auto data = e.length == 0 ? std::span<const std::uint8_t>{}
                                    : g.verdata.bytes.subspan(static_cast<std::size_t>(e.offset),
                                                              static_cast<std::size_t>(e.length));
    if (validFile(e.fileId)) {
        if (e.blockId < 0) {
            QXReport::error("LoadVersionFile(): record of file %d has item %d. ignoring it.\n", e.fileId, e.blockId);
            return;
        }
        const int bucket = e.fileId * kPatchBucketsPerFile + e.blockId % kPatchBucketsPerFile;
        // The new node goes in front of the chain, so when an item is patched twice, the later
        // entry is found first.
        g.patches.push_back({e.blockId, e.offset, e.length, e.extra, g.patchBuckets[bucket]});
        g.patchBuckets[bucket] = static_cast<std::int32_t>(g.patches.size() - 1);
        return;
    }
    switch (e.fileId) {
    case 30: TileData::ApplyPatch(e.blockId, data); break;
    case 31: PatchAnimDataGroup(e.blockId, data); break;
    case 32: patchHues(e.blockId, data); break;
    case 33: PatchFont(e.blockId, data); break;
    default: break;
    }
}

// The data of a cached block, or the group read into a new one.
const std::uint8_t* cachedRecord(DataFileId f, int n) {
    // Index groups are cached under the number of their first record. Record 5000 with groups of
    // 4096 has key 4096 and lies (5000 - 4096) x 12 = 10848 bytes into the block.
    const DataFileInfo& info = CDHDCache::kDataFileInfo[f];
    const int key = n - n % info.groupCount;
    const int block = g.cache ? g.cache->Find(f, key) : -1;
    if (block < 0) return CDHDCache::CacheIn(f, n);
    g.cache->TouchBlock(block);
    return g.cache->Data(block) + static_cast<std::ptrdiff_t>(n - key) * info.recordSize;
}

// Counts whole records only: 100 bytes of 12-byte records make 8. Callers rule out files with a
// record size of -1 first.
std::int64_t recordCount(DataFileId f) {
    return static_cast<std::int64_t>(g.files[f].map.bytes.size()) / CDHDCache::kDataFileInfo[f].recordSize;
}

const std::uint8_t* noData(std::int32_t* length) {
    if (length) *length = 0;
    return nullptr;
}

} // namespace

// Replacing the state drops the mappings, patches and cache along with it, so nothing loaded
// earlier survives this call.
void CDHDCache::startup() {
    QXReport::message("CDHDCache::startup(): begin.\n");
    shutdownSequenceStarted = false;
    g = State{};
    nextGeneration();
    // Instance 0 gets its own name, so it never shares a cache file in the same folder with a
    // second client.
    g.cacheName = QXReport::getInstanceNumber() == 0 ? "cache0.qx" : "cache1.qx";
}

// Marked as done before the work starts; further calls do nothing until shutdown or startup resets
// the mark.
void CDHDCache::Init() {
    if (g.initialized) return;
    g.initialized = true;
    nextGeneration();
    QXReport::message("CDHDCache::Init(): begin.\n");
    if (CApp::hdConfig == HDConfig::MaxHD) initMaxHD();
    else initFromHDOrCD();
}

const std::string& CDHDCache::CacheFilePath() { return g.cachePath; }

bool CDHDCache::IsOnHardDisk(DataFileId f) { return validFile(f) && g.files[f].onHardDisk; }

// Takes the index file i, the data file d and the item n: the index record gives the offset and
// length of the data. A failure returns null with length 0 but leaves extra alone. A pointer into
// a cache block holds only until that block is reused, so a holder should compare Generation
// before using it again.
const std::uint8_t* CDHDCache::GetCacheItem(DataFileId i, DataFileId d, int n, std::int32_t* length,
                                            std::int32_t* extra) {
    if (shutdownSequenceStarted) {
        QXReport::error("CDHDCache::GetCacheItem: 'shutdownSequenceStarted'. program would probably crash if we did not "
                        "set '*size = 0' and 'return NULL'!");
        return noData(length);
    }
    // Patches are filed under the data file, and a hit bypasses the index altogether.
    if (const PatchNode* p = findPatch(d, n)) {
        if (length) *length = p->length;
        if (extra) *extra = p->extra;
        return p->length == 0 ? nullptr : patchData(*p);
    }
    // Only a file with records of the index size can serve as i.
    if (!validFile(i) || !validFile(d) || kDataFileInfo[i].recordSize != kIndexRecordBytes || n < 0) {
        QXReport::warning("CDHDCache::GetCacheItem: no item %d of files %d/%d. returning 0 instead.\n", n, i, d);
        return noData(length);
    }
    DataFile& index = g.files[i];
    DataFile& data = g.files[d];

    IndexRecord record{};
    if (index.onHardDisk && data.onHardDisk) {
        if (!index.map.mapped) {
            QXReport::warning("CDHDCache::GetCacheItem(1): code would have crashed. returning 0 instead.\n");
            return noData(length);
        }
        if (!index.map.Contains(static_cast<std::int64_t>(n) * kIndexRecordBytes, kIndexRecordBytes)) {
            QXReport::warning("CDHDCache::GetCacheItem: item %d is past the end of '%s'. returning 0 instead.\n", n,
                              kDataFileInfo[i].name);
            return noData(length);
        }
        record = readIndexRecord(index.map.bytes.data() + static_cast<std::ptrdiff_t>(n) * kIndexRecordBytes);
    } else {
        // Copied at once: the miss below may evict the block this record lies in.
        const std::uint8_t* p = GetRecord(i, n);
        if (!p) {
            QXReport::warning("CDHDCache::GetCacheItem(2): code would have crashed. returning 0 instead.\n");
            return noData(length);
        }
        record = readIndexRecord(p);
    }

    // Written before the offset test, so the caller gets it even for an item that has no data.
    if (extra) *extra = record.extra;
    // A negative offset marks an item that does not exist.
    if (record.offset < 0) return noData(length);
    if (!data.map.Contains(record.offset, record.length)) {
        QXReport::error("CDHDCache::GetCacheItem: item %d of '%s' (offset %d, length %d) lies outside the file. "
                        "returning 0 instead.\n",
                        n, kDataFileInfo[d].name, record.offset, record.length);
        return noData(length);
    }
    if (length) *length = record.length;
    // An item of length 0 can come back with a pointer that is not null, so callers should go by
    // the length.
    if (data.onHardDisk || record.length == 0) return data.map.bytes.data() + record.offset;

    // Data files are cached item by item under the item's own number, unlike the groups of index
    // records.
    if (const int hit = g.cache ? g.cache->Find(d, n) : -1; hit >= 0) {
        g.cache->TouchBlock(hit);
        return g.cache->Data(hit);
    }
    const int block = GetCacheSpace(d, n, record.length);
    // A negative block also covers a missing cache, so g.cache can be used below.
    if (block < 0) return noData(length);
    std::memcpy(g.cache->Data(block), data.map.bytes.data() + record.offset, static_cast<std::size_t>(record.length));
    return g.cache->Data(block);
}

// The patch is looked up before the record count is tested, so a patch can supply a record past
// the end of the file.
const std::uint8_t* CDHDCache::GetRecord(DataFileId f, int n) {
    if (!validFile(f) || kDataFileInfo[f].recordSize <= 0 || n < 0) {
        QXReport::warning("CDHDCache::GetRecord: file %d has no fixed record %d. returning 0 instead.\n", f, n);
        return nullptr;
    }
    const std::int32_t size = kDataFileInfo[f].recordSize;
    if (const PatchNode* p = findPatch(f, n)) {
        if (p->length == 0) return nullptr;
        // Callers read a full record, so a shorter patch would let them run on into the bytes
        // after it.
        if (p->length < size) {
            QXReport::error("CDHDCache::GetRecord: patch of record %d of '%s' is %d bytes, too short. returning 0 "
                            "instead.\n",
                            n, kDataFileInfo[f].name, p->length);
            return nullptr;
        }
        return patchData(*p);
    }
    if (n >= recordCount(f)) return nullptr;
    const DataFile& file = g.files[f];
    if (file.onHardDisk) return file.map.bytes.data() + static_cast<std::ptrdiff_t>(n) * size;
    return cachedRecord(f, n);
}

// Reads the whole group that holds record n and returns the address of that record. It does not
// look for a block that already holds the group; cachedRecord does that first.
const std::uint8_t* CDHDCache::CacheIn(DataFileId f, int n) {
    if (!g.cache) {
        QXReport::warning("CDHDCache::CacheIn: code would have crashed. returning 0 instead.\n");
        return nullptr;
    }
    if (!validFile(f) || kDataFileInfo[f].recordSize <= 0 || n < 0 || n >= recordCount(f)) return nullptr;
    const DataFileInfo& info = kDataFileInfo[f];
    const int key = n - n % info.groupCount;
    const std::int32_t bytes = info.groupCount * info.recordSize;
    const int block = GetCacheSpace(f, key, bytes);
    if (block < 0) return nullptr;
    // The group's tail past the end of the file reads as zeros.
    const auto source = g.files[f].map.bytes;
    const std::size_t from = static_cast<std::size_t>(key) * info.recordSize;
    // With 5000 records of 12 bytes, the group at 4096 starts at byte 49152, so 10848 bytes are
    // copied and the other 38304 are cleared.
    const std::size_t present = from < source.size() ? std::min<std::size_t>(bytes, source.size() - from) : 0;
    std::uint8_t* target = g.cache->Data(block);
    if (present) std::memcpy(target, source.data() + from, present);
    std::memset(target + present, 0, static_cast<std::size_t>(bytes) - present);
    return target + static_cast<std::ptrdiff_t>(n - key) * info.recordSize;
}

int CDHDCache::GetCacheSpace(DataFileId file, int key, std::int32_t size) {
    if (!g.cache) {
        QXReport::warning("CDHDCache::GetCacheSpace: code would have crashed. returning 0 instead.\n");
        return -1;
    }
    // Making room can evict a block that someone still points into, so the number changes even if
    // nothing had to go.
    nextGeneration();
    return g.cache->GetCacheSpace(file, key, size);
}

int CDHDCache::FreeBlock(int block) {
    nextGeneration();
    return g.cache ? g.cache->FreeBlock(block) : -1;
}

// The counter is never 0, so a value kept from before shutdown can no longer match.
std::uint32_t CDHDCache::Generation() { return shutdownSequenceStarted ? 0 : g_generation; }

void CDHDCache::TouchBlock(int block) {
    if (g.cache) g.cache->TouchBlock(block);
}

void CDHDCache::shutdown() {
    QXReport::message("CDHDCache::shutdown: shutting down...\n");
    nextGeneration();
    // The cache goes before the view it works in, and the view before the file is deleted below,
    // since a mapped file cannot be removed on Windows.
    g.cache.reset();
    g.cacheMap.reset();
    closeDataFiles();
    // The nodes refer to bytes of verdata, so they are dropped with it.
    g.patches.clear();
    g.patchBuckets.clear();
    g.verdata = Mapping{};
    if (!g.cachePath.empty()) {
        QXReport::message("CDHDCache::shutdown: removing cache file '%s'\n", g.cachePath.c_str());
        std::remove(g.cachePath.c_str());
        g.cachePath.clear();
    }
    g.initialized = false;
    QXReport::message("CDHDCache::shutdown: shut down\n");
}

void CVersionManager::startup() { QXReport::message("CVersionManager::startup: begin.\n"); }

// The file holds a 4-byte count followed by entries of five little-endian 32-bit numbers. Without
// the file, or with patching switched off, the patch table stays as it was.
void LoadVersionFile() {
    QXReport::message("LoadVersionFile(): begin.\n");
    if (!cfg::UseVerData) return;
    FILE* f = FileManager::open("verdata.mul", "rb");
    if (!f) return;
    std::string path = FileManager::actualPath(f);
    FileManager::close(f);
    if (path.empty()) path = CApp::MakeInstallPath("verdata.mul");
    QXReport::message("LoadVersionFile(): mapping file '%s'.\n", path.c_str());
    // Replacing the mapping ends pointers into an earlier one, so the generation moves on.
    nextGeneration();
    g.verdata = mapFile(path);
    const auto bytes = g.verdata.bytes;
    if (bytes.size() < 4) return;
    const std::int32_t count = ReadLE32(bytes.data());
    if (count <= 0) return;
    std::size_t records = static_cast<std::size_t>(count);
    // The count in the file is not taken at its word: 104 bytes hold (104 - 4) / 20 = 5 entries,
    // even if the count says 8.
    if ((bytes.size() - 4) / kVerdataEntryBytes < records) {
        records = (bytes.size() - 4) / kVerdataEntryBytes;
        QXReport::error("LoadVersionFile(): the file holds %zu of its %d records. reading those.\n", records, count);
    }
    // One chain head for each bucket of the 17 files, with -1 for an empty chain. It must be
    // filled before the loop, because applyVerdataEntry writes into it.
    g.patchBuckets.assign(static_cast<std::size_t>(CDHDCache::kDataFiles) * kPatchBucketsPerFile, -1);
    g.patches.clear();
    g.patches.reserve(records);
    for (std::size_t r = 0; r < records; ++r) {
        const std::uint8_t* p = bytes.data() + 4 + r * kVerdataEntryBytes;
        applyVerdataEntry({ReadLE32(p), ReadLE32(p + 4), ReadLE32(p + 8), ReadLE32(p + 12), ReadLE32(p + 16)});
    }
}
