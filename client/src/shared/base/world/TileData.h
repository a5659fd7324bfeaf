#pragma once
// The tile data of the 16384 land and 16384 item graphics from "tiledata.mul".
#include <cstddef>
#include <cstdint>
#include <span>

// Bits of the 32-bit flag word of a land or item graphic that the client reads; the others are
// carried unchanged.
namespace TileFlags {
constexpr std::uint32_t Background = 0x1;    // sorts one below its z
constexpr std::uint32_t NoRoofCutoff = 0x4;  // never sets the roof cut-off above the player
constexpr std::uint32_t Translucent = 0x8;   // drawn blended
constexpr std::uint32_t Impassable = 0x40;
constexpr std::uint32_t Surface = 0x200;
constexpr std::uint32_t HalfHeight = 0x400;  // stairs and bridges: half the height counts for the top
constexpr std::uint32_t Pile = 0x800;
constexpr std::uint32_t ArticleMask = 0xC000; // 0x4000 "a ", 0x8000 "an ", 0xC000 "the "
constexpr std::uint32_t ArticleA = 0x4000;
constexpr std::uint32_t ArticleAn = 0x8000;
constexpr std::uint32_t ArticleThe = 0xC000;
constexpr std::uint32_t NoDraw = 0x10000;
constexpr std::uint32_t Foliage = 0x20000;
constexpr std::uint32_t PartialHue = 0x40000; // only grey pixels take the hue
constexpr std::uint32_t OwnGump = 0x100000;
constexpr std::uint32_t Container = 0x200000;
constexpr std::uint32_t Wearable = 0x400000;
constexpr std::uint32_t LightSource = 0x800000;
constexpr std::uint32_t Animated = 0x1000000;
constexpr std::uint32_t Roof = 0x10000000;
constexpr std::uint32_t GhostPassable = 0x20000000;
} // namespace TileFlags

struct LandTileRecord {
    std::uint32_t flags = 0;
    std::uint16_t texture = 0;
    char name[20] = {}; // zero-padded, not necessarily terminated
};

struct ItemTileRecord {
    std::uint32_t flags = 0;
    std::uint8_t weight = 0;
    std::uint8_t quality = 0; // wearable layer, light shape of statics, effect frame count
    std::uint32_t value = 0;  // low 16 bits: the amount of a new static
    std::uint16_t word1 = 0;  // animation body of a wearable item
    std::uint16_t word2 = 0;  // hue of a new static
    std::uint16_t word3 = 0;  // light shape while worn or contained
    std::uint8_t height = 0;
    char name[20] = {}; // zero-padded, not necessarily terminated
};

constexpr int kTileDataCount = 16384;

// Indexed by land graphic and by item graphic (objects use graphic plus increment).
extern LandTileRecord LandTileData[kTileDataCount];
extern ItemTileRecord ItemTileData[kTileDataCount];

namespace TileData {

constexpr std::size_t kLandRecordBytes = 26;
constexpr std::size_t kItemRecordBytes = 37;
constexpr int kRecordsPerGroup = 32;
constexpr int kGroups = kTileDataCount / kRecordsPerGroup; // 512 of each kind
constexpr std::size_t kLandGroupBytes = 4 + kRecordsPerGroup * kLandRecordBytes; // 836
constexpr std::size_t kItemGroupBytes = 4 + kRecordsPerGroup * kItemRecordBytes; // 1188
constexpr std::size_t kFileBytes = kGroups * (kLandGroupBytes + kItemGroupBytes);

// The record of a graphic, or an all-zero record for a graphic outside 0 .. 16383.
const LandTileRecord& Land(int graphic);
const ItemTileRecord& Item(int graphic);

// Empties both tables.
void Clear();
// Fills both tables from the bytes of a "tiledata.mul" image; records past the image's end stay
// zero. Returns the number of whole records read (land and item).
int LoadImage(std::span<const std::uint8_t> image);
// Replaces the 32 records of one group in place: blocks 0 .. 511 hold land records, 512 .. 1023
// item records, each group behind its 4-byte header as in "tiledata.mul". A block outside that
// range or a short payload changes nothing and answers false.
bool ApplyPatch(int block, std::span<const std::uint8_t> data);

} // namespace TileData

// The item tile flags of a graphic: its use opens a gump, or it is a container.
bool IsGumpItemGraphic(int graphic);
bool IsContainerGraphic(int graphic);
// Graphics 654 and 3821.
bool IsCoinGraphic(int graphic);
// Graphics 3827 to 3833, and above 7980 up to 8044.
bool IsScrollGraphic(int graphic);
