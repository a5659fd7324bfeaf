// The course map's density map from any "mzedurap.rle" image, over a world rectangle from the
// input's first three words (left, top, and right = bottom) onto a 64 x 48 map.
#include "fuzz/FuzzSupport.h"

#include "windows/CourseGump.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qxfuzz::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    const auto word = [&](std::size_t i) { return data[i] | data[i + 1] << 8; };
    const DensityMap map =
        DecodeDensityMap(qxfuzz::Input(data + 6, size - 6), word(0), word(2), word(4), word(4), 64, 48);
    std::uint16_t ramp[32] = {};
    FrameBitmap* frame = AllocFrameBitmap(64 + 44, 48 + 61);
    PaintDensityMap(map, ramp, size % 2 == 0, frame);
    FreeFrameBitmap(frame, "fuzz frame");
    return 0;
}
