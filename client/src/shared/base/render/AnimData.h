#pragma once
// The animation-data table of animated item art: per item graphic a cycle of graphic offsets, as
// "animdata.mul" gives it, and the patch entry that replaces a group of 8 records in place.
#include <array>
#include <cstdint>
#include <span>

struct AnimDataRecord {
    std::int8_t offsets[64] = {};
    std::uint8_t currentIndex = 0;
    std::uint8_t frameCount = 0;
    std::uint8_t interval = 0;
    std::uint8_t startDelay = 0;
    // The tick at which the cycle last advanced; not part of the file.
    std::uint32_t lastTick = 0;
};

constexpr int kAnimDataCount = 16384;
constexpr int kAnimDataGroupRecords = 8;
constexpr std::size_t kAnimDataRecordBytes = 68;
constexpr std::size_t kAnimDataGroupHeaderBytes = 4;
constexpr std::uint8_t kAnimDataMaxFrames = 64;

extern std::array<AnimDataRecord, kAnimDataCount> g_animData;

// Fills the file fields of a record from its 68 bytes; the frame count is held to the 64 offsets.
void ReadAnimDataRecord(const std::uint8_t* p, AnimDataRecord& record);

// Group block (0..2047) replaces records 8 x block .. + 7 from the group's 4-byte header and 8
// records, keeping each record's last tick. False, with nothing changed, for a block outside the
// table or data too short for the group.
bool PatchAnimDataGroup(int block, std::span<const std::uint8_t> data);
