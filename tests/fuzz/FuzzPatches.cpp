// Patch records of any "verdata.mul": the tile data, animation data, hue and font patches applied,
// and the patched items of the data files read back through the data cache (multis through the
// placement preview). The same bytes as a whole "animdata.mul".
#include "fuzz/FuzzSupport.h"

#include "core/ByteOrder.h"
#include "core/CDHDCache.h"
#include "render/AnimatedArt.h"

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qxfuzz::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The whole file first, its patches after, as at start-up.
    qxfuzz::WriteInstallFile("animdata.mul", qxfuzz::Input(data, size));
    animCrap::Load();
    qxfuzz::WriteInstallFile("verdata.mul", qxfuzz::Input(data, size));
    LoadVersionFile();
    MultiPreview preview;
    // The items the records name, through their index and data files.
    const std::size_t records = size < 4 ? 0 : std::min<std::size_t>((size - 4) / 20, 32);
    for (std::size_t r = 0; r < records; ++r) {
        const std::uint8_t* p = data + 4 + r * 20;
        const std::int32_t file = static_cast<std::int32_t>(ReadLE32(p));
        const std::int32_t item = static_cast<std::int32_t>(ReadLE32(p + 4));
        std::int32_t length = 0, extra = 0;
        if (file == 0) CDHDCache::GetRecord(0, item);
        if (file == 13) preview.LoadMulti(item, 0, 0, 0);
        if (file > 0 && file < CDHDCache::kDataFiles - 1 && file % 2 == 1) {
            const std::uint8_t* bytes = CDHDCache::GetCacheItem(file, file + 1, item, &length, &extra);
            std::uint32_t sum = 0;
            for (std::int32_t i = 0; bytes && i < length; i += 61) sum += bytes[i];
            (void)sum;
        }
    }
    return 0;
}
