// The region table from any "regions.mul".
#include "fuzz/FuzzSupport.h"

#include "world/RegionManager.h"

// The input must be on disk before startup() runs; the numbers then looked up are fixed, one of
// them negative, whatever the input holds.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qxfuzz::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qxfuzz::WriteInstallFile("regions.mul", qxfuzz::Input(data, size));
    RegionManager::startup();
    for (int number : {-1, 0, 1, 8191, 8192}) RegionManager::GetRegion(number);
    return 0;
}
