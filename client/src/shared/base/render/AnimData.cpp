/*
 * Fills the animated item art table, one 68-byte record at a time; a patch group has its block and
 * length checked before the first write, so a refused one changes nothing.
 */
#include "render/AnimData.h"

#include "core/QXReport.h"

#include <algorithm>
#include <cstring>

std::array<AnimDataRecord, kAnimDataCount> g_animData;

void ReadAnimDataRecord(const std::uint8_t* p, AnimDataRecord& record) {
    std::memcpy(record.offsets, p, sizeof record.offsets);
    record.currentIndex = p[64];
    record.frameCount = std::min(p[65], kAnimDataMaxFrames);
    record.interval = p[66];
    record.startDelay = p[67];
}

bool PatchAnimDataGroup(int block, std::span<const std::uint8_t> data) {
    if (block < 0 || block >= kAnimDataCount / kAnimDataGroupRecords) {
        QXReport::error("PatchAnimDataGroup: block %d is outside the animation data. ignoring it.\n", block);
        return false;
    }
    // The group needs 4 + 8 x 68 = 548 bytes; anything after them is ignored.
    if (data.size() < kAnimDataGroupHeaderBytes + kAnimDataGroupRecords * kAnimDataRecordBytes) {
        QXReport::error("PatchAnimDataGroup: block %d holds %zu bytes, too few for its group. ignoring it.\n", block,
                        data.size());
        return false;
    }
    const std::uint8_t* p = data.data() + kAnimDataGroupHeaderBytes;
    // Block 2 starts at record 16, and block 2047 ends at 16383.
    for (int i = 0; i < kAnimDataGroupRecords; ++i, p += kAnimDataRecordBytes)
        ReadAnimDataRecord(p, g_animData[block * kAnimDataGroupRecords + i]);
    return true;
}
