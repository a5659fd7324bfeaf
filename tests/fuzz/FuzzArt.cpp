// Static art, gump art and land textures of any bytes: measured, read pixel by pixel and drawn clipped.
#include "fuzz/FuzzSupport.h"

#include "render/Blitters.h"
#include "render/LandRaster.h"

#include <vector>

// One item built from the input is taken in turn as a run-length sprite, as gump art and as a land
// texture. The sprite and land calls draw through the shared blit target, while the gump calls are
// handed the same pixels directly.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qxfuzz::Start();
    return 0;
}

// Input: the gump art's width and height bytes, then the item.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Without two bytes, size - 2 would wrap round to a huge length.
    if (size < 2) return 0;
    constexpr int kSide = 96;
    std::vector<Color16> pixels(kSide * kSide);
    const ScreenRect clip{4, 4, kSide - 4, kSide - 4};
    const ArtItem item = qxfuzz::Input(data + 2, size - 2);

    SetBlitTarget(pixels.data(), kSide);
    const SpriteSize sprite = GetRleSpriteSize(item);
    for (int row = 0; row < sprite.height && row < kSide; ++row) {
        // Adding 1 avoids a division by zero at width 0 and lets the column reach one past the
        // last: width 3 gives columns 0 to 3.
        GetRleSpritePixel(item, row % (sprite.width + 1), row);
        int column = 0;
        std::span<const Color16> run;
        GetRleFirstRun(item, row, &column, &run);
    }
    BlitRleSpriteClipped(&BlitSpanCopy, item, clip, -7, 10);
    BlitRleSpriteClipped(&BlitSpanHueKeyed, item, clip, 50, -3);
    // This call takes no clip rectangle, so the sprite must fit the 96 x 96 target from its
    // corner.
    if (sprite.width > 0 && sprite.width <= kSide && sprite.height <= kSide) BlitRleSprite(&BlitSpanCopy, item, 0, 0);

    const GumpArt gump{item, data[0], data[1]};
    DrawGumpArt(&BlitSpanCopy, gump, -10, 20, pixels.data(), kSide, kSide);
    DrawGumpArtClipped(&BlitSpanTranslucent, gump, clip, 30, -5, pixels.data(), kSide, kSide);
    for (int y = 0; y < gump.height; y += 7)
        for (int x = 0; x < gump.width; x += 5) GetGumpArtPixel(gump, x, y);

    for (int code = 0; code < 3; ++code) {
        const LandTexture texture = MakeLandTexture(item, code);
        if (texture.texels.empty()) continue;
        const LandVertex corners[3] = {{10, 10, 0, 0, 0}, {80, 30, 63, 0, 3}, {40, 90, 0, 63, 7}};
        RasterLandTriangle(texture, corners, clip);
    }
    SetBlitTarget(nullptr, 0);
    return 0;
}
