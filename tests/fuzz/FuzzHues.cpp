// The hue table from any "hues.mul" image, its records and colour strings.
#include "fuzz/FuzzSupport.h"

#include "render/HueManager.h"

#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qxfuzz::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HueManager::LoadImage(qxfuzz::Input(data, size));
    if (size >= HueManager::kRecordBytes)
        HueManager::DecodeRecord(std::span<const std::uint8_t, HueManager::kRecordBytes>(data, HueManager::kRecordBytes));
    ParseColorString(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
