/*
 * Builds tile data files in memory from a few known records and checks what the loader, the group
 * patches and the lookups make of them. An image goes through LoadImage into two global tables,
 * one for land and one for items, and ApplyPatch then overwrites single groups of 32 records
 * there. The tables keep their contents between tests, so each test loads its own image first.
 * Group numbers run through both tables, with land at 0 to 511 and items at 512 to 1023.
 */
#include "world/TileData.h"

#include "fixtures/TileDataWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The first and last records of each table are filled to catch offsets that are wrong at either
// end. Item 33 is the second record of the second item group (32 + 1), and its 20-character name
// fills the field without a terminating zero.
qxfix::TileDataFixture Sample() {
    qxfix::TileDataFixture t;
    t.groupHeader = 0xA5A5A5A5; // headers are skipped, never read as records
    t.land[0] = {0x40, 7, "land zero"};
    t.land[16383] = {0x200, 9, "last land"};
    t.items[0] = {0x800, 12, 3, 0x12345678, 0x1111, 0x2222, 0x3333, 20, "item zero"};
    t.items[33] = {0x200000, 1, 2, 3, 4, 5, 6, 7, std::string(20, 'n')};
    t.items[16383] = {0x80000000u | 0x400, 90, 25, 0, 0, 0, 0, 11, "last item"};
    return t;
}

TEST(TileData, ImageFillsBothTablesPastTheGroupHeaders) {
    const qxfix::Bytes image = qxfix::MakeTileDataFile(Sample());
    ASSERT_EQ(image.size(), TileData::kFileBytes);
    // The result counts the records of both tables together.
    EXPECT_EQ(TileData::LoadImage(image), 2 * kTileDataCount);

    EXPECT_EQ(LandTileData[0].flags, 0x40u);
    EXPECT_EQ(LandTileData[0].texture, 7);
    EXPECT_STREQ(LandTileData[0].name, "land zero");
    EXPECT_EQ(LandTileData[16383].texture, 9);

    // Item graphic 0 is record 0 of item group 512, four bytes after the land groups.
    const ItemTileRecord& zero = ItemTileData[0];
    EXPECT_EQ(zero.flags, 0x800u);
    EXPECT_EQ(zero.weight, 12);
    EXPECT_EQ(zero.quality, 3);
    EXPECT_EQ(zero.value, 0x12345678u);
    EXPECT_EQ(zero.word1, 0x1111);
    EXPECT_EQ(zero.word2, 0x2222);
    EXPECT_EQ(zero.word3, 0x3333);
    EXPECT_EQ(zero.height, 20);
    EXPECT_STREQ(zero.name, "item zero");
    // This name has no terminating zero, so exactly 20 bytes are compared; a string comparison
    // would run on past the field.
    EXPECT_EQ(std::memcmp(ItemTileData[33].name, std::string(20, 'n').data(), 20), 0);
    // Item graphic 16383 is the last record of the file.
    EXPECT_EQ(ItemTileData[16383].flags, 0x80000400u);
    EXPECT_STREQ(ItemTileData[16383].name, "last item");
    EXPECT_EQ(ItemTileData[1].flags, 0u);
}

TEST(TileData, ShortImageLeavesTheRecordsAfterItsEndZero) {
    // The full image goes in first, so that items 33 and 16383 hold values which the short image
    // has to clear.
    TileData::LoadImage(qxfix::MakeTileDataFile(Sample()));
    qxfix::Bytes image = qxfix::MakeTileDataFile(Sample());
    // The land groups, then item group 512's header and one and a half records.
    image.resize(TileData::kGroups * TileData::kLandGroupBytes + 4 + TileData::kItemRecordBytes + 20);
    // All land records and one whole item record count; the half record at the end does not.
    EXPECT_EQ(TileData::LoadImage(image), kTileDataCount + 1);
    EXPECT_EQ(ItemTileData[0].value, 0x12345678u);
    EXPECT_EQ(ItemTileData[33].flags, 0u);
    EXPECT_EQ(ItemTileData[16383].flags, 0u);
    EXPECT_EQ(LandTileData[16383].texture, 9);

    // An empty image reads nothing and still clears what was loaded before.
    EXPECT_EQ(TileData::LoadImage({}), 0);
    EXPECT_EQ(LandTileData[0].flags, 0u);
}

TEST(TileData, PatchReplacesOneGroupInPlace) {
    TileData::LoadImage(qxfix::MakeTileDataFile(Sample()));
    qxfix::TileDataFixture patch;
    // Land record 32 * 5 + 31 = 191 is the last of group 5. Item 32 * 1 + 1 = 33 belongs to item
    // group 1, which is group 512 + 1 = 513 in the file.
    patch.land[32 * 5 + 31] = {0x1234, 1, "patched land"};
    patch.items[32 * 1 + 1] = {0x800000, 0, 0, 0, 0, 0, 0, 4, "patched item"};
    EXPECT_TRUE(TileData::ApplyPatch(5, qxfix::MakeTileDataGroup(patch, 5)));
    EXPECT_TRUE(TileData::ApplyPatch(513, qxfix::MakeTileDataGroup(patch, 513)));

    EXPECT_EQ(LandTileData[191].flags, 0x1234u);
    EXPECT_STREQ(ItemTileData[33].name, "patched item");
    EXPECT_EQ(ItemTileData[32].flags, 0u); // the whole group is replaced
    // Item 0 is in group 512, next to the patched one, and must keep its value.
    EXPECT_EQ(ItemTileData[0].value, 0x12345678u);
}

TEST(TileData, BadPatchesChangeNothing) {
    TileData::LoadImage(qxfix::MakeTileDataFile(Sample()));
    qxfix::TileDataFixture patch;
    patch.items[0] = {0xFFFFFFFF, 0, 0, 0, 0, 0, 0, 0, "x"};
    qxfix::Bytes group = qxfix::MakeTileDataGroup(patch, 512);
    // -1 and 1024 lie just outside the valid groups 0 to 1023. The last try uses a valid number
    // with a group one byte short.
    EXPECT_FALSE(TileData::ApplyPatch(-1, group));
    EXPECT_FALSE(TileData::ApplyPatch(1024, group));
    group.pop_back();
    EXPECT_FALSE(TileData::ApplyPatch(512, group));
    EXPECT_EQ(ItemTileData[0].flags, 0x800u);
}

TEST(TileData, LookupsOutsideTheTablesAnswerEmptyRecords) {
    TileData::LoadImage(qxfix::MakeTileDataFile(Sample()));
    EXPECT_EQ(TileData::Item(0).flags, 0x800u);
    EXPECT_EQ(TileData::Item(-1).flags, 0u);
    EXPECT_EQ(TileData::Item(16384).flags, 0u);
    EXPECT_EQ(TileData::Land(16384).flags, 0u);
    EXPECT_TRUE(IsContainerGraphic(33));
    // 0x4000 + 33 is 16417, past the last graphic 16383. Cut to 14 bits it would become 33 and
    // wrongly count as a container.
    EXPECT_FALSE(IsContainerGraphic(0x4000 + 33));
}

} // namespace
