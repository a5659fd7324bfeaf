#pragma once
// What the Zf video decoder keeps per movie: the palettized frames of types 1 and 2 with their
// tables, and the fields of the transform frames.
#include "audio/movie/ZfTransform.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// One queued frame as the decoder takes it.
struct ZfFrameRef {
    std::span<const std::uint8_t> data;
    int type = 0; // 1..4
};

struct ZfDecoderState {
    bool initialized = false;
    bool keyFrameSeen = false;    // a type 2 frame needs an accepted key frame first
    int width8 = 0, height8 = 0;  // size of the 8-bit frames, from the last key frame

    std::array<std::array<std::uint8_t, 3>, 256> palette{}; // scaled by the brightness
    std::array<std::uint32_t, 256> pixelTable{};
    std::vector<std::uint8_t> current8, reference8;
    std::vector<std::int32_t> rowTable;   // entry height + dy is dy * width
    std::vector<std::uint32_t> indices;   // one per 4 x 4 block
    std::vector<std::uint8_t> blockTable; // 16 bytes a block
    std::vector<std::int32_t> vectorOffsets;

    int quality = 0;
    bool noMotion = false, alternative = false;
    std::array<std::int32_t, 3> dcPredictors{};
    ZfDequantTable dequant{};

    std::uint32_t warned = 0; // kinds of bad frames already reported for this movie
};
