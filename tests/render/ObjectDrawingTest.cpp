// Drawing world objects: a mobile in every direction, worn layers in each direction's order,
// and items hued, highlighted, greyed or not drawn.
#include "core/CApp.h"
#include "fixtures/ArtWriter.h"
#include "fixtures/WorldWriter.h"
#include "gumps/MapGump.h"
#include "render/Blitters.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "render/HueManager.h"
#include "render/ObjectPlacement.h"
#include "support/WorldScene.h"
#include "world/ObjectManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace qxfix::world;

constexpr int kW = 640, kH = 480;
constexpr int kTunic = 0x1500, kCloak = 0x1501, kRobe = 0x1502;
constexpr Color16 kBlue = 0x001F, kRed = 0x7C00;

struct Canvas {
    std::vector<Color16> pixels = std::vector<Color16>(kW * kH, 0);
    Canvas() { SetBlitTarget(pixels.data(), kW); }
    Color16 at(int x, int y) const { return pixels[y * kW + x]; }
};

// A tunic (layer 13) and a cloak (layer 20) covering the figure's body in blue and red, and a robe
// (layer 22) that hides the tunic, as walking frames facing north-east and south-east.
qxfix::InstallOptions dressedWorld() {
    qxfix::InstallOptions options;
    options.gameData.items[2].clear();
    options.tileData.items[kTunic] = {TileFlags::Wearable, 0, 13, 0, 500, 0, 0, 0, "tunic"};
    options.tileData.items[kCloak] = {TileFlags::Wearable, 0, 20, 0, 501, 0, 0, 0, "cloak"};
    options.tileData.items[kRobe] = {TileFlags::Wearable, 0, 22, 0, 0, 0, 0, 0, "robe"};
    const qxfix::AnimFrameFixture cover{12, 0, 24, 60, std::vector<int>(24 * 60, 1)};
    for (const auto& [body, colour] : {std::pair{500, kBlue}, std::pair{501, kRed}}) {
        std::vector<std::uint16_t> palette(256, colour);
        for (const int index : {0, 3})
            qxfix::SetItem(options.gameData.items[6], qxfix::AnimationNumber(body, 0, index),
                           qxfix::IndexedItem::Of(qxfix::MakeAnimItem(palette, {cover})));
    }
    return options;
}

// Draws only the mobile, on black, and returns the canvas with its anchor in play-window pixels.
Canvas drawAlone(CMobile* m, int direction, int* ax, int* ay) {
    m->RemoveFromDrawList();
    m->direction = static_cast<std::uint8_t>(direction);
    m->AddToDrawList();
    Canvas canvas;
    m->DrawClip({0, 0, kW, kH});
    MobileAnchor(*m, ax, ay);
    *ax -= g_viewX;
    *ay -= g_viewY;
    return canvas;
}

TEST(MobileDrawing, EveryDirectionShowsItsViewAndMirroredPairsAgree) {
    qxtest::WorldScene scene;
    scene.Enter(kStartX, kStartY, kStartZ);
    CMobile* m = scene.AddMobile(0x2000, kHumanBody, kStartX - 2, kStartY + 1, 0, 0);
    ASSERT_NE(m, nullptr);
    const Color16 bodies[5] = {Rgb5(31, 0, 0), Rgb5(0, 31, 0), Rgb5(0, 0, 31), Rgb5(31, 31, 0), Rgb5(0, 31, 31)};
    std::vector<Canvas> views;
    int ax = 0, ay = 0;
    for (int d = 0; d < 8; ++d) {
        views.push_back(drawAlone(m, d, &ax, &ay));
        // The body's middle column: frame column 12 drawn at the anchor, or one left when mirrored.
        const int x = IsAnimMirrored(d) ? ax - 1 : ax;
        ASSERT_FALSE(views.empty());
        EXPECT_EQ(views.back().at(x, ay - 40), bodies[AnimDirectionIndex(d)]) << "direction " << d;
        EXPECT_EQ(views.back().at(ax, ay + 1), 0) << "nothing below the feet";
    }
    for (const auto& [mirrored, plain] : {std::pair{0, 6}, std::pair{1, 5}, std::pair{2, 4}})
        for (int y = ay - 60; y < ay; ++y)
            for (int k = -14; k < 14; ++k)
                ASSERT_EQ(views[mirrored].at(ax - 1 - k, y), views[plain].at(ax + k, y))
                    << mirrored << " against " << plain << " at " << k << "," << y - ay;
}

TEST(MobileDrawing, WornLayersFollowTheDirectionsOrderAndCoveredOnesAreSkipped) {
    qxtest::WorldScene scene(dressedWorld());
    scene.Enter(kStartX, kStartY, kStartZ);
    CMobile* m = scene.AddMobile(0x2000, kHumanBody, kStartX - 2, kStartY + 1, 0, 0);
    ASSERT_NE(m, nullptr);
    for (const int graphic : {kTunic, kCloak})
        NewDynamicObj(kItemSerialBit | static_cast<std::uint32_t>(graphic), graphic, 0)
            ->Equip(m, TileData::Item(graphic).quality);
    int ax = 0, ay = 0;
    // North draws the cloak last; south-east draws it first, under the tunic.
    EXPECT_EQ(drawAlone(m, 0, &ax, &ay).at(ax - 1, ay - 30), kRed);
    EXPECT_EQ(drawAlone(m, 3, &ax, &ay).at(ax, ay - 30), kBlue);
    NewDynamicObj(kItemSerialBit | kRobe, kRobe, 0)->Equip(m, 22); // covers the tunic
    EXPECT_EQ(drawAlone(m, 3, &ax, &ay).at(ax, ay - 30), kRed);
}

class ItemDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        scene.Enter(kStartX, kStartY, kStartZ);
        CObjectManager::HandleMove(kItemSerialBit | 7, kCandle, 0, 1, kStartX + 1, kStartY - 1, 0, 0, 0, 0);
        candle = CObjectManager::FindObject(kItemSerialBit | 7);
        ASSERT_NE(candle, nullptr);
    }
    // The candle's top-left art pixel (yellow, red 31) as drawn.
    Color16 drawn() {
        Canvas canvas;
        candle->DrawClip({0, 0, kW, kH});
        const ScreenRect r = candle->PlayRect();
        return canvas.at(r.left, r.top);
    }
    qxtest::WorldScene scene;
    CDynamicObj* candle = nullptr;
};

TEST_F(ItemDrawing, HuesHighlightAndGreyChooseTheColours) {
    const Color16 art = Rgb5(31, 20, 0);
    EXPECT_EQ(drawn(), art);
    candle->hue = 5;
    EXPECT_EQ(drawn(), HueManager::Find(4)->colors[31]);
    candle->hue = 60001;
    EXPECT_EQ(drawn(), 0) << "a hue above 60000 is not drawn";

    candle->hue = 0;
    CMapGump view;
    view.hoveredItem = candle;
    GraphicManager::pMapGump = &view;
    EXPECT_EQ(drawn(), HueManager::Find(53)->colors[31]) << "the item under the mouse";
    GraphicManager::pMapGump = nullptr;

    const Color16 grey = HueManager::Find(994)->colors[31];
    candle->status = CDynamicObj::StatusHidden; // hidden by the server
    EXPECT_EQ(drawn(), grey);
    candle->status = 0;
    pPlayerObject->graphic = 402; // a ghost sees everything grey
    EXPECT_EQ(drawn(), grey);
}

} // namespace
