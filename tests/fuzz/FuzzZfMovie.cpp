// A Zf movie: any bytes are read, decoded and presented in the main window through the player,
// without sound; the frame callback ends a long one.
#include "fuzz/FuzzSupport.h"

#include "audio/movie/ZfByteSource.h"
#include "audio/movie/ZfPlayer.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qxfuzz::Start();
    return 0;
}

namespace {
int g_frames = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ZfMemorySource source(std::vector<std::uint8_t>(data, data + size));
    ZfPlayerSettings settings;
    settings.flags = ZF_CALLER_FILE | ZF_FRAME_CALLBACK;
    settings.file = &source;
    g_frames = 0;
    settings.frameCallback = [] { return ++g_frames >= 64 ? 1 : 0; };
    ZfPlayer::Open("", 0, settings);
    return 0;
}
