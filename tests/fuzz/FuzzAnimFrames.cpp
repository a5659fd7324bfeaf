// Animation items of any bytes: every frame read, measured, hit-tested and drawn clipped.
#include "fuzz/FuzzSupport.h"

#include "render/AnimFrames.h"
#include "render/Blitters.h"
#include "render/Picking.h"

#include <vector>

// The first read, of frame 0, supplies the frame count that bounds the loop, and each readable
// frame is then used both unmirrored and mirrored.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qxfuzz::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr int kSide = 64;
    std::vector<Color16> pixels(kSide * kSide);
    SetBlitTarget(pixels.data(), kSide);
    const ScreenRect clip{0, 0, kSide, kSide};
    AnimFrame frame;
    int count = 0;
    ReadAnimFrame(qxfuzz::Input(data, size), 0, &frame, &count);
    // The count comes from the input, so the cap of 64 bounds the work.
    for (int f = 0; f < count && f < 64; ++f) {
        if (!ReadAnimFrame(qxfuzz::Input(data, size), f, &frame)) continue;
        for (bool mirrored : {false, true}) {
            AnimFrameRect(frame, mirrored, 30, 40);
            // The cast keeps the low 16 bits: frame 15 gives 0x1110C, passed as 0x110C.
            BlitAnimFrame(mirrored, static_cast<std::uint16_t>(f * 0x1234), 30, 40, clip, frame);
            BlitAnimShadow(mirrored, 20, 50, clip, frame);
            HitTestAnimFrame(28, 30, mirrored, 30, 40, frame.runs);
        }
    }
    // The target points into pixels, which is freed on return.
    SetBlitTarget(nullptr, 0);
    return 0;
}
