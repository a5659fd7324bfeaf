#pragma once
// The fuzz targets linked into the replay program, each with its entry points renamed.
#include <cstddef>
#include <cstdint>
#include <vector>

struct FuzzTarget {
    const char* name;
    int (*initialize)(int* argc, char*** argv);
    int (*oneInput)(const std::uint8_t* data, std::size_t size);
};

extern const std::vector<FuzzTarget> kFuzzTargets;
