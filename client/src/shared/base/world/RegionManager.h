#pragma once
// Regions of the map from "regions.mul": a table of named regions by region number, read once at
// start-up and kept for the client's lifetime.
#include <cstdint>

struct RegionRecord {
    char name[40];
    // The six fields after the region number.
    std::int16_t fields[6];
    char secondName[40];
    // The trailing fields of the newer layouts (zero in the oldest).
    std::int16_t extra[3];
    std::uint8_t flag;
    std::int16_t last;

    void Clear();
};
static_assert(sizeof(RegionRecord) == 102);

class RegionManager {
public:
    static constexpr int kRegionCount = 8192;

    // Empties the table and reads the file.
    static void startup();
    static void readRegionsIntoMemory();
    // The record stored under the number, or null.
    static const RegionRecord* GetRegion(int number);
};
