/*
 * Decodes the raw tile data into two global tables and answers lookups from them. LoadImage
 * empties the tables and fills them group by group, the land first and the items behind it;
 * ApplyPatch overwrites a single group in place. Both go through decodeGroup, which steps over the
 * group's header and hands each record to decodeLand or decodeItem.
 */
#include "world/TileData.h"

#include "core/ByteOrder.h"
#include "core/QXReport.h"

#include <cstring>

LandTileRecord LandTileData[kTileDataCount];
ItemTileRecord ItemTileData[kTileDataCount];

namespace {

LandTileRecord decodeLand(const std::uint8_t* p) {
    LandTileRecord r;
    r.flags = ReadLE32U(p);
    r.texture = ReadLE16(p + 4);
    std::memcpy(r.name, p + 6, sizeof r.name);
    return r;
}

ItemTileRecord decodeItem(const std::uint8_t* p) {
    ItemTileRecord r;
    r.flags = ReadLE32U(p);
    r.weight = p[4];
    r.quality = p[5];
    r.value = ReadLE32U(p + 6);
    r.word1 = ReadLE16(p + 10);
    r.word2 = ReadLE16(p + 12);
    r.word3 = ReadLE16(p + 14);
    r.height = p[16];
    std::memcpy(r.name, p + 17, sizeof r.name);
    return r;
}

// Decodes the records of one group (after its header) that lie whole inside the bytes.
template <class Record, class Decode>
int decodeGroup(std::span<const std::uint8_t> bytes, std::size_t recordBytes, Record* out, Decode decode) {
    // A record cut off by the end of the bytes ends the group: with 100 bytes of land, record 2
    // ends at byte 82 and record 3 would need 108, so n stays 3.
    int n = 0;
    for (; n < TileData::kRecordsPerGroup; ++n) {
        const std::size_t at = 4 + n * recordBytes;
        if (at + recordBytes > bytes.size()) break;
        out[n] = decode(bytes.data() + at);
    }
    return n;
}

} // namespace

const LandTileRecord& TileData::Land(int graphic) {
    static const LandTileRecord none{};
    return graphic >= 0 && graphic < kTileDataCount ? LandTileData[graphic] : none;
}

const ItemTileRecord& TileData::Item(int graphic) {
    static const ItemTileRecord none{};
    return graphic >= 0 && graphic < kTileDataCount ? ItemTileData[graphic] : none;
}

void TileData::Clear() {
    for (auto& r : LandTileData) r = LandTileRecord{};
    for (auto& r : ItemTileData) r = ItemTileRecord{};
}

int TileData::LoadImage(std::span<const std::uint8_t> image) {
    // Without this, records of an earlier image would survive where the new one is shorter.
    Clear();
    int loaded = 0;
    // The items start behind all 512 land groups, so an image that ends within the land part
    // yields no items.
    const std::size_t landBytes = kGroups * kLandGroupBytes;
    for (int g = 0; g < kGroups; ++g) {
        const std::size_t at = g * kLandGroupBytes;
        if (at >= image.size()) break;
        loaded += decodeGroup(image.subspan(at), kLandRecordBytes, &LandTileData[g * kRecordsPerGroup], decodeLand);
    }
    for (int g = 0; g < kGroups; ++g) {
        const std::size_t at = landBytes + g * kItemGroupBytes;
        if (at >= image.size()) break;
        loaded += decodeGroup(image.subspan(at), kItemRecordBytes, &ItemTileData[g * kRecordsPerGroup], decodeItem);
    }
    return loaded;
}

bool TileData::ApplyPatch(int block, std::span<const std::uint8_t> data) {
    if (block < 0 || block >= 2 * kGroups) {
        QXReport::error("TileData::ApplyPatch: block %d is outside 0 .. 1023. ignored.\n", block);
        return false;
    }
    const bool land = block < kGroups;
    const std::size_t need = land ? kLandGroupBytes : kItemGroupBytes;
    // A whole group is required up front, so decodeGroup cannot stop halfway and leave old and new
    // records mixed.
    if (data.size() < need) {
        QXReport::error("TileData::ApplyPatch: block %d has %zu bytes of %zu. ignored.\n", block, data.size(), need);
        return false;
    }
    // Item blocks count on from the land blocks: block 700 is item group 188 and replaces items
    // 6016 to 6047.
    if (land)
        decodeGroup(data, kLandRecordBytes, &LandTileData[block * kRecordsPerGroup], decodeLand);
    else
        decodeGroup(data, kItemRecordBytes, &ItemTileData[(block - kGroups) * kRecordsPerGroup], decodeItem);
    return true;
}

bool IsGumpItemGraphic(int graphic) { return (TileData::Item(graphic).flags & TileFlags::OwnGump) != 0; }
bool IsContainerGraphic(int graphic) { return (TileData::Item(graphic).flags & TileFlags::Container) != 0; }
bool IsCoinGraphic(int graphic) { return graphic == 654 || graphic == 3821; }
bool IsScrollGraphic(int graphic) { return (graphic >= 3827 && graphic <= 3833) || (graphic > 7980 && graphic <= 8044); }
