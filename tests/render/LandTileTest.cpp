// Land tiles: the flat diamond copied from land art, corner shades from the slope about a tile,
// the diagonal split, and textured triangles read within their texture.
#include "core/CDHDCache.h"
#include "fixtures/WorldWriter.h"
#include "render/Blitters.h"
#include "render/DrawManager.h"
#include "render/LandRaster.h"
#include "render/ShadeTable.h"
#include "support/WorldScene.h"
#include "world/LandTiles.h"
#include "world/MapManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace qxfix::world;

constexpr int kSide = 64;

struct Canvas {
    std::vector<Color16> pixels = std::vector<Color16>(kSide * kSide, 0);
    Canvas() { SetBlitTarget(pixels.data(), kSide); }
    Color16 at(int x, int y) const { return pixels[y * kSide + x]; }
    int drawn() const { return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](Color16 p) { return p; })); }
    int drawnInRow(int y) const {
        return static_cast<int>(std::count_if(pixels.begin() + y * kSide, pixels.begin() + (y + 1) * kSide,
                                              [](Color16 p) { return p; }));
    }
};

// Land art of index-numbered pixels (never 0), so a drawn pixel tells which art pixel it is.
qxfix::Bytes numberedLandArt() {
    int index = 0;
    return qxfix::MakeLandArt([&index](int, int) { return static_cast<std::uint16_t>(++index); });
}

TEST(FlatLand, TheDiamondWrites968PixelsAndDropsTheLowerRowsEdges) {
    qxfix::InstallOptions options;
    qxfix::SetItem(options.gameData.items[4], kGrass, qxfix::IndexedItem::Of(numberedLandArt()));
    qxtest::WorldScene scene(options);
    Canvas canvas;
    BlitLandTile(kGrass, 10, 10, {0, 0, kSide, kSide});
    EXPECT_EQ(canvas.drawn(), 968);
    // Row 0: art pixels 1 and 2 in the middle; row 22: the art row of 44 less its first pixel.
    EXPECT_EQ(canvas.at(10 + 21, 10), 1);
    EXPECT_EQ(canvas.at(10 + 22, 10), 2);
    EXPECT_EQ(canvas.drawnInRow(10 + 22), 42);
    EXPECT_EQ(canvas.at(10 + 1, 10 + 22), 507 + 1); // art pixel 507 (0-based) is numbered 508
    EXPECT_EQ(canvas.drawnInRow(10 + 42), 2);
    EXPECT_EQ(canvas.drawnInRow(10 + 43), 0);

    // A clip of the left half draws exactly half of it, nothing past the clip.
    Canvas half;
    BlitLandTile(kGrass, 10, 10, {0, 0, 10 + 22, kSide});
    EXPECT_EQ(half.drawn(), 484);
    for (int y = 0; y < kSide; ++y) EXPECT_EQ(half.at(10 + 22, y), 0);
}

TEST(FlatLand, ATileKeepsItsArtUntilTheDataCacheChanges) {
    qxfix::InstallOptions options;
    qxfix::SetItem(options.gameData.items[4], kGrass, qxfix::IndexedItem::Of(numberedLandArt()));
    qxtest::WorldScene scene(options);
    CLandTile* tile = NewLandTile(kGrass, {kStartX, kStartY, 0});
    tile->UpdateRect();
    g_viewX = tile->rect.left - 10;
    g_viewY = tile->rect.top - 10;
    const auto draw = [tile] {
        Canvas canvas;
        tile->DrawClip({0, 0, kSide, kSide});
        return canvas.at(10 + 21, 10);
    };
    EXPECT_EQ(draw(), 1);
    EXPECT_TRUE(tile->keptArt.Holds(kGrass));
    EXPECT_FALSE(tile->keptArt.Holds(kDirt));
    CDHDCache::FreeBlock(-1);
    EXPECT_FALSE(tile->keptArt.Holds(kGrass));
    EXPECT_EQ(draw(), 1);

    // The files mapped again with other art: the tile draws what the cache now holds.
    qxfix::GameData data = qxfix::WorldGameData();
    qxfix::SetItem(data.items[4], kGrass, qxfix::IndexedItem::Of(qxfix::MakeLandArt([](int, int) { return std::uint16_t{0x1234}; })));
    CDHDCache::shutdown();
    EXPECT_FALSE(tile->keptArt.Holds(kGrass));
    ASSERT_TRUE(qxfix::WriteGameData(scene.folder, data));
    CDHDCache::startup();
    CDHDCache::Init();
    EXPECT_EQ(draw(), 0x1234);

    shutdownSequenceStarted = true;
    EXPECT_FALSE(tile->keptArt.Holds(kGrass));
    shutdownSequenceStarted = false;
    tile->Release();
}

TEST(FlatLand, ArtTooShortForTheDiamondDrawsNothing) {
    qxtest::WorldScene scene; // land art 3 is an 8-byte item, art 2 is absent and art 0 is 16 bytes
    Canvas canvas;
    BlitLandTile(3, 0, 0, {0, 0, kSide, kSide});
    BlitLandTile(2, 0, 0, {0, 0, kSide, kSide});
    BlitLandTileGrey(3, 0, 0, {0, 0, kSide, kSide});
    EXPECT_EQ(canvas.drawn(), 0);
}

// A map of ramps: flat below y 8, rising east from y 16, falling east from y 32, rising south
// from y 48.
qxfix::MapCell rampCell(int x, int y) {
    std::int8_t z = 0;
    if (y >= 16 && y < 24) z = static_cast<std::int8_t>(4 * x);
    if (y >= 32 && y < 40) z = static_cast<std::int8_t>(4 * (31 - x));
    if (y >= 48) z = static_cast<std::int8_t>(4 * (y - 48));
    return {static_cast<std::uint16_t>(kGrass), z};
}

qxfix::InstallOptions rampWorld() {
    qxfix::InstallOptions options;
    options.gameData.map = qxfix::MakeMap(6 * 512, rampCell);
    return options;
}

CStretchedLandTile* stretchedAt(int x, int y) {
    const std::int8_t* corners = MapManager::GetCornerHeights(x, y);
    return NewStretchedLandTile(kGrass, {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), corners[0]},
                                corners);
}

TEST(StretchedLand, CornerShadesFollowTheSlopeAgainstTheLight) {
    qxtest::WorldScene scene(rampWorld());
    struct Case {
        int x, y, shade;
    } cases[] = {{10, 3, 5}, {10, 20, 0}, {10, 36, 10}, {10, 52, 15}};
    for (const Case& c : cases) {
        const CStretchedLandTile* tile = stretchedAt(c.x, c.y);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(tile->cornerLight[k], c.shade) << c.x << "," << c.y << " corner " << k;
    }
}

TEST(StretchedLand, SplitAndFoldComeFromTheCorners) {
    qxtest::WorldScene scene;
    struct Case {
        std::int8_t z[4];
        bool flipped, backFacing;
        int topZ;
    } cases[] = {
        {{0, 10, 0, 0}, true, false, 0},    // |z1 - z3| >= |z0 - z2|: split along 0-2
        {{0, 0, 10, 0}, false, false, 0},   // split along 1-3
        {{0, 0, 11, 0}, false, true, 0},    // the near corner 11 above the far one folds over
        {{4, 8, 12, 8}, false, false, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDiagonalSplitFlipped(c.z), c.flipped);
        const CStretchedLandTile* tile = NewStretchedLandTile(kGrass, {10, 3, c.z[0]}, c.z);
        EXPECT_EQ(tile->backFacing, c.backFacing);
        EXPECT_EQ(tile->GetTopZ(), c.topZ);
    }
}

// A uniform texture for grass, its item holding `bytes` bytes and the size code `code`.
qxfix::InstallOptions texturedWorld(std::size_t bytes, std::int32_t code) {
    qxfix::InstallOptions options = rampWorld();
    qxfix::Bytes texture = qxfix::MakeTexture(64, [](int, int) { return std::uint16_t{0x7FFF}; });
    texture.resize(bytes, 0xFF);
    qxfix::SetItem(options.gameData.items[10], kGrass, qxfix::IndexedItem::Of(texture, code));
    return options;
}

// Draws a stretched tile of the flat area with its rectangle's corner at play-window (8, 8).
int drawStretched(Canvas& canvas, const ScreenRect& clip) {
    CStretchedLandTile* tile = stretchedAt(10, 3);
    tile->UpdateRect();
    g_viewX = tile->rect.left - 8;
    g_viewY = tile->rect.top - 8;
    tile->DrawClip(clip);
    return canvas.drawn();
}

TEST(StretchedLand, TrianglesShadeTheTextureInsideTheClip) {
    qxtest::WorldScene scene(texturedWorld(8192, 0));
    Canvas canvas;
    EXPECT_GE(drawStretched(canvas, {0, 0, kSide, kSide}), 968);
    const Color16 shaded = ShadePixel(0x7FFF, 5);
    EXPECT_EQ(canvas.at(8 + 22, 8 + 22), shaded);
    for (const Color16 p : canvas.pixels) EXPECT_TRUE(p == 0 || p == shaded);

    Canvas clipped;
    drawStretched(clipped, {8, 8, 8 + 22, 8 + 10});
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            EXPECT_TRUE(!clipped.at(x, y) || (x >= 8 && x < 30 && y >= 8 && y < 18)) << x << "," << y;
    EXPECT_GT(clipped.drawn(), 0);
}

TEST(StretchedLand, ATextureShorterThanItsSizeOrOfUnknownSizeDrawsNothing) {
    for (const auto& [bytes, code] : {std::pair{std::size_t{8190}, 0}, std::pair{std::size_t{8192}, 1},
                                      std::pair{std::size_t{32768}, 2}}) {
        qxtest::WorldScene scene(texturedWorld(bytes, code));
        Canvas canvas;
        EXPECT_EQ(drawStretched(canvas, {0, 0, kSide, kSide}), 0) << bytes << " bytes, size code " << code;
    }
}

TEST(StretchedLand, WithoutATextureOnlyTheFlatTileIsDrawn) {
    qxtest::WorldScene scene; // water has no texture
    const std::int8_t flat[4] = {0, 0, 0, 0};
    CStretchedLandTile* stretched = NewStretchedLandTile(kWater, {10, 3, 0}, flat);
    CLandTile* tile = NewLandTile(kWater, {10, 3, 0});
    stretched->UpdateRect();
    tile->UpdateRect();
    g_viewX = tile->rect.left - 8;
    g_viewY = tile->rect.top - 8;
    Canvas canvas;
    stretched->DrawClip({0, 0, kSide, kSide});
    EXPECT_EQ(canvas.drawn(), 0);
    tile->DrawClip({0, 0, kSide, kSide});
    EXPECT_EQ(canvas.drawn(), 968);
}

TEST(StretchedLand, BelowGroundTrianglesAboveTheCutoffAreHidden) {
    qxtest::WorldScene scene(texturedWorld(8192, 0));
    const std::int8_t z[4] = {0, 0, 10, 10}; // both triangles peak at corner 2 (10)
    CStretchedLandTile* tile = NewStretchedLandTile(kGrass, {10, 3, 5}, z);
    tile->AddToDrawList();
    DrawManager::landZCutoffMode = 1;
    DrawManager::landCutoffZ = 5;
    EXPECT_TRUE(tile->IsHidden());
    Canvas canvas;
    tile->DrawClip({0, 0, kSide, kSide});
    EXPECT_EQ(canvas.drawn(), 0);
    DrawManager::landCutoffZ = 10;
    EXPECT_FALSE(tile->IsHidden());
    DrawManager::landZCutoffMode = 0;
}

// Puts the tile's rectangle corner at play-window (at, at).
void placeAt(CDrawItem* tile, int at) {
    tile->UpdateRect();
    g_viewX = tile->rect.left - at;
    g_viewY = tile->rect.top - at;
}

TEST(StretchedLand, ATileDrawsItsTrianglesAgainWhenTheCutoffOrTheTextureChanges) {
    qxtest::WorldScene scene(texturedWorld(8192, 0));
    const std::int8_t z[4] = {0, 8, 0, 0}; // the triangle of corner 1 peaks at 8, the other at 0
    CStretchedLandTile* tile = NewStretchedLandTile(kGrass, {10, 3, 0}, z);
    placeAt(tile, 8);
    const auto draw = [tile] {
        Canvas canvas;
        tile->DrawClip({0, 0, kSide, kSide});
        return canvas;
    };
    const Canvas whole = draw();
    DrawManager::landZCutoffMode = 1;
    DrawManager::landCutoffZ = 4;
    const Canvas cut = draw();
    DrawManager::landZCutoffMode = 0;
    EXPECT_GT(cut.drawn(), 0);
    EXPECT_LT(cut.drawn(), whole.drawn());
    EXPECT_EQ(draw().pixels, whole.pixels);

    // The files mapped again with another texture: the tile draws what the cache now holds.
    qxfix::GameData data = qxfix::WorldGameData();
    data.map = qxfix::MakeMap(6 * 512, rampCell);
    qxfix::SetItem(data.items[10], kGrass,
                   qxfix::IndexedItem::Of(qxfix::MakeTexture(64, [](int, int) { return std::uint16_t{0x1234}; }), 0));
    CDHDCache::shutdown();
    ASSERT_TRUE(qxfix::WriteGameData(scene.folder, data));
    CDHDCache::startup();
    CDHDCache::Init();
    const Canvas again = draw();
    EXPECT_EQ(again.drawn(), whole.drawn());
    for (const Color16 p : again.pixels) EXPECT_TRUE(p == 0 || (p & 0x7FFF) != (ShadePixel(0x7FFF, 5) & 0x7FFF));
    EXPECT_NE(again.pixels, whole.pixels);
    tile->Release();
}

} // namespace
