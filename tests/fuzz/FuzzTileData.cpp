// The tile data tables from any "tiledata.mul" image and any group patch.
#include "fuzz/FuzzSupport.h"

#include "world/TileData.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qxfuzz::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TileData::LoadImage(qxfuzz::Input(data, size));
    // The first two bytes, low byte first, also pick the group: 0x08 0x02 gives 520. The modulo
    // keeps it within 0 to 1099, and the bytes after them are the patch.
    if (size >= 2) TileData::ApplyPatch((data[0] | data[1] << 8) % 1100, qxfuzz::Input(data + 2, size - 2));
    for (int graphic : {-1, 0, 1, 0x3FFF, 0x4000, 0xFFFF}) {
        TileData::Land(graphic);
        TileData::Item(graphic);
        IsGumpItemGraphic(graphic);
        IsContainerGraphic(graphic);
    }
    return 0;
}
