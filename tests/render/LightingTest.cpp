// Lighting: the darkness rule, light colours and their curves, light ids and shapes from the light
// files (bad entries, bytes and a missing file contained), lights under a floor, the lit frame in
// both pixel formats, the channel tables, and the circle of transparency.
#include "core/CApp.h"
#include "core/Config.h"
#include "fixtures/ArtWriter.h"
#include "fixtures/LightWriter.h"
#include "fixtures/WorldWriter.h"
#include "net/DispatchTable.h"
#include "render/CircleTrans.h"
#include "render/DirtyRect.h"
#include "render/DrawManager.h"
#include "render/Lighting.h"
#include "render/ShadeTable.h"
#include "support/StatusPackets.h"
#include "support/TestEnvironment.h"
#include "support/WorldPackets.h"
#include "support/WorldScene.h"
#include "world/ObjectManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

using namespace qxfix::world;

// The personal level comes off the global one and the result is held to 0..31: 5 - 10 gives 0 and
// 40 gives 31. Dark nights lift what is left after that subtraction, so 13 becomes 24, while 15 -
// 10 stays 5; lifting first would give 24 - 10 = 14. A ghost gets 0 whatever the levels.
TEST(Darkness, TheRuleOverGlobalPersonalDarkNightsAndGhost) {
    struct Case {
        int global, personal;
        bool darkNights, ghost;
        int darkness;
    };
    const Case cases[] = {
        {0, 0, false, false, 0},   {20, 0, false, false, 20}, {20, 0, true, false, 24},  {10, 0, true, false, 10},
        {13, 0, true, false, 24},  {15, 10, true, false, 5},  {5, 10, false, false, 0},  {14, 20, true, false, 0},
        {20, 0, true, true, 0},    {40, 0, false, false, 31}, {31, 6, false, false, 25},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DarknessLevel(c.global, c.personal, c.darkNights, c.ghost), c.darkness)
            << c.global << " " << c.personal << " " << c.darkNights << " " << c.ghost;
}

// A drop is how much darkness a light takes off a channel, not a brightness. With code 30 and s 31
// the drops are 31, 15 and 0, so a night of 20 leaves red at 0, green at 5 and blue at 20.
TEST(LightColor, EachCodeTakesItsCurvesOffTheChannels) {
    struct Case {
        int code, s, red, green, blue;
    };
    // The same s can fall on different parts of a curve: code 1 takes nothing off at 15 but 28 off
    // green at 31, and code 30 still takes 8 off red at 5. Code 666 drops s itself from the three
    // channels, which makes it the uncoloured light.
    const Case cases[] = {
        {30, 31, 31, 15, 0}, {30, 5, 8, 4, 0},   {6, 31, 8, 0, 28},  {6, 20, 0, 0, 6},   {2, 31, 15, 15, 31},
        {1, 31, 0, 28, 0},   {1, 15, 0, 0, 0},   {666, 10, 10, 10, 10}, {62, 8, 1, 1, 1}, {31, 31, 28, 14, 0},
        {40, 7, 7, 0, 0},    {60, 16, 1, 1, 0},  {61, 25, 15, 15, 0},
    };
    for (const Case& c : cases) {
        const DarknessDrop d = LightColorDrop(c.code, c.s);
        EXPECT_EQ(d.red, c.red) << c.code << " s " << c.s;
        EXPECT_EQ(d.green, c.green) << c.code << " s " << c.s;
        EXPECT_EQ(d.blue, c.blue) << c.code << " s " << c.s;
    }
}

TEST(LightColor, TheCodeByGraphicAtTheEdgesOfItsPasses) {
    struct Case {
        int graphic, code;
    };
    // Pairs such as 2580 and 2581, or 3562 and 3563, sit on both sides of a range's end, where the
    // code falls back to 666. Neighbouring ranges can also meet without a gap: 3632 is 62 and 3633
    // already 40. A range moved by one graphic fails here.
    const Case cases[] = {
        {4012, 30},  {4017, 60},  {5703, 61},  {6587, 40},  {7979, 40},  {1, 666},    {2555, 30},  {2580, 30},
        {2581, 666}, {3553, 31},  {3562, 31},  {3563, 666}, {6217, 61},  {6225, 666}, {6234, 61},  {6522, 60},
        {6570, 666}, {6582, 60},  {7885, 1},   {7890, 1},   {7891, 666}, {8148, 2},   {3948, 2},   {3629, 62},
        {3632, 62},  {3633, 40},  {3635, 40},  {3676, 6},   {3690, 6},   {3691, 666}, {4846, 31},  {4941, 31},
        {12394, 31}, {13644, 31}, {14612, 1},  {14633, 1},  {14662, 6},  {14692, 6},  {14693, 666}, {14695, 6},
        {14714, 6},  {14732, 31}, {14751, 31}, {15874, 1},  {15883, 1},  {15911, 31}, {15930, 31}, {15931, 666},
    };
    for (const Case& c : cases) EXPECT_EQ(LightColorCode(c.graphic), c.code) << c.graphic;
}

// g_shadeTable is indexed by darkness first and channel value second; the three channel tables
// take the value first and the darkness second. The entries agree with value * (32 - darkness) /
// 32 rounded down: red 20 at darkness 8 is 20 * 24 / 32 = 15, already shifted to bit 10, so three
// lookups can be combined without more shifting.
TEST(ShadeTables, TheChannelTablesHoldTheShadedValuesInPlace) {
    EXPECT_EQ(g_shadeTable[16][31], 15);
    EXPECT_EQ(g_shadeBlue32[31][0], 31u);
    EXPECT_EQ(g_shadeBlue32[31][16], 15u);
    EXPECT_EQ(g_shadeGreen32[16][16], 8u << 5);
    EXPECT_EQ(g_shadeRed32[31][0], 31u << 10);
    EXPECT_EQ(g_shadeRed32[31][31], 0u);
    EXPECT_EQ(g_shadeRed32[20][8], 15u << 10);
}

// The generated world at night with lights of its own about the start.
class Lit : public ::testing::Test {
protected:
    // The settings are globals that tests of this fixture change, so they are set again before
    // every test; the night test, for one, leaves ColoredLighting off.
    void SetUp() override {
        scene.Enter(kStartX, kStartY, kStartZ);
        thelightthingie::startup();
        cfg::use565 = false;
        cfg::ColoredLighting = true;
        cfg::DarkNights = false;
    }
    void TearDown() override {
        thelightthingie::shutdown();
        cfg::use565 = false;
    }
    // A lantern (server item) of a graphic with its light id in the direction byte.
    CDynamicObj* lantern(std::uint32_t serial, int graphic, int x, int y, int z, int lightId) {
        CObjectManager::HandleMove(kItemSerialBit | serial, graphic, 0, 1, x, y, z, lightId, 0, 0);
        return CObjectManager::FindObject(kItemSerialBit | serial);
    }

    // As a member the scene is built before SetUp and destroyed after TearDown, so its folder is
    // there whenever a test stops the lights, rewrites their files and starts them again.
    qxtest::WorldScene scene;
};

TEST_F(Lit, LightIdsShapesAndTheColouredPassOverride) {
    CDynamicObj* candle = lantern(1, kCandle, kStartX + 1, kStartY + 1, 0, 1);
    LightSource light;
    ASSERT_TRUE(GetLightSource(candle, false, &light));
    EXPECT_EQ(light.id, 1);
    EXPECT_EQ(light.rect.right - light.rect.left, 8);
    // The screen column follows x - y and the row x + y. The row is written with 2 * kStartX
    // because both start coordinates are 24; a start with unequal coordinates would need kStartX +
    // kStartY here.
    const int cx = 22 * (kStartX + 1 - kStartY - 1 + 6144) - g_viewX, cy = 22 * (2 * kStartX + 2) + 43 - g_viewY;
    EXPECT_EQ(light.x, cx);
    EXPECT_EQ(light.rect.top, cy - 4 - 22);
    // Graphics of the second group take light id 2 in the coloured pass only.
    CDynamicObj* lamp = lantern(2, 15874, kStartX - 1, kStartY + 1, 0, 1);
    ASSERT_TRUE(GetLightSource(lamp, false, &light));
    EXPECT_EQ(light.id, 1);
    ASSERT_TRUE(GetLightSource(lamp, true, &light));
    EXPECT_EQ(light.id, 2);
    // Ids above 99, and the entry that leaves "light.mul", give no light.
    EXPECT_FALSE(GetLightSource(lantern(3, kCandle, kStartX, kStartY + 2, 0, 100), false, &light));
    // Id 3 is within the allowed range, so this refusal comes from its shape data and not from the
    // id, as the direct lookup below confirms.
    EXPECT_FALSE(GetLightSource(lantern(4, kCandle, kStartX, kStartY + 3, 0, 3), false, &light));
    LightShape shape;
    EXPECT_FALSE(GetLightShape(3, &shape));
    EXPECT_FALSE(GetLightShape(7, &shape)) << "no index entry";
    // A carried light is placed at its wearer, with the light id of its tile data (word3).
    candle->Equip(pPlayerObject, 2);
    // The direction byte still said 1 when the candle lay on the ground, so an id of 2 shows that
    // wearing it changes where the id is read from.
    ASSERT_TRUE(GetLightSource(candle, false, &light));
    EXPECT_EQ(light.position, pPlayerObject);
    EXPECT_EQ(light.id, 2);
}

TEST_F(Lit, ALanternUnderAFloorGivesNoLight) {
    // At (21, 27); its south-east cell is (22, 28).
    CDynamicObj* candle = lantern(1, kCandle, kStartX - 3, kStartY + 3, 0, 0);
    // With nothing overhead the light counts as open, so the later true can come only from what is
    // added below.
    EXPECT_FALSE(IsLightUnderFloor(candle));
    scene.AddMobile(0x3000, kHumanBody, kStartX - 2, kStartY + 4, 10, 0);
    EXPECT_FALSE(IsLightUnderFloor(candle)) << "a mobile over it does not block";
    CObj* low = NewStaticObj(kFloor);
    low->AddToWorld(kStartX - 2, kStartY + 4, 4);
    EXPECT_FALSE(IsLightUnderFloor(candle)) << "4 above is not above the light";
    CObj* floor = NewStaticObj(kFloor);
    // The light is at z 0 and the lower floor at 4 stays in place, so this piece alone turns the
    // answer: a floor blocks from 5 above the light.
    floor->AddToWorld(kStartX - 2, kStartY + 4, 5);
    EXPECT_TRUE(IsLightUnderFloor(candle));
}

TEST_F(Lit, ANightDarkensTheWorldAndALightBrightensItsShape) {
    scene.Redraw();
    const qxtest::WorldScene& s = scene;
    // The grass just south of the player by day.
    const int gx = qxtest::WorldScene::PlayX(22 * (kStartX - kStartY - 4 + 6144)),
              gy = qxtest::WorldScene::PlayY(22 * (2 * kStartX + 4) + 22);
    // The sampled cell is four south of the start: y + 4 lowers x - y by 4 and raises x + y by 4.
    // It must stay outside the candle's shape, since it is compared again once the candle is lit.
    const Color16 day = s.Pixel(gx, gy);
    SetGlobalLightLevel(20);
    // Draw instead of Redraw: it paints what has been marked, so the night appears here only if
    // the change of level marked the view itself.
    scene.Draw();
    const Color16 night = s.Pixel(gx, gy);
    EXPECT_EQ(night, ShadePixel(day, 20));
    // A candle is a torch: a solid shape of 31 takes all the red darkness off, half the green.
    CDynamicObj* candle = lantern(1, kCandle, kStartX - 2, kStartY + 2, 0, 1);
    LightSource light;
    ASSERT_TRUE(GetLightSource(candle, true, &light));
    const int lx = light.rect.left + 3, ly = light.rect.top + 3;
    scene.Redraw();
    SetGlobalLightLevel(0);
    scene.Redraw();
    // Daylight is sampled again at the candle's own spot, with the candle in place, because its
    // art may cover the ground there.
    const Color16 dayThere = s.Pixel(lx, ly);
    SetGlobalLightLevel(20);
    scene.Redraw();
    // Darkness 20 less the drops 31, 15 and 0 leaves 0, 5 and 20. Red therefore keeps its daylight
    // value, green is shaded at 5 and blue at the full 20.
    EXPECT_EQ(s.Pixel(lx, ly), Rgb5(Red5(dayThere), g_shadeTable[5][Green5(dayThere)], g_shadeTable[20][Blue5(dayThere)]));
    EXPECT_EQ(s.Pixel(gx, gy), night);
    // The mono pass takes the darkness off whole.
    cfg::ColoredLighting = false;
    scene.Redraw();
    // The uncoloured drop is 31 on each channel, more than the night's 20, so the daylight pixel
    // comes back unchanged.
    EXPECT_EQ(s.Pixel(lx, ly), dayThere);
    // A dead player sees no night.
    pPlayerObject->graphic = 402;
    scene.Redraw();
    // The ghost's frame is compared with another ghost frame and not with the earlier day, since a
    // ghost's world may be drawn in other colours.
    const Color16 ghostNight = s.Pixel(gx, gy);
    SetGlobalLightLevel(0);
    scene.Redraw();
    EXPECT_EQ(s.Pixel(gx, gy), ghostNight);
}

TEST_F(Lit, APersonalLightTakesItsLevelOffTheServersNightOnceAndAtOnce) {
    // Packets go through the handler table by their first byte, so the steps cover the real path
    // from packet to frame and not just the level setters.
    const auto dispatch = [](const qxtest::Bytes& packet) {
        const qxtest::Bytes p = qxtest::AsHandled(packet);
        GetPacketHandler(p[0])(p);
    };
    const auto personal = [&](std::uint8_t level) {
        qxtest::Bytes b{0x4E};
        qxtest::put32(b, pPlayerObject->serial);
        qxtest::put8(b, level);
        dispatch(b);
    };
    scene.Redraw();
    const int gx = qxtest::WorldScene::PlayX(22 * (kStartX - kStartY - 4 + 6144)),
              gy = qxtest::WorldScene::PlayY(22 * (2 * kStartX + 4) + 22);
    const Color16 day = scene.Pixel(gx, gy);
    // Each step: its packets, then the next frame as the game draws it (only what was marked).
    struct Step {
        int global, personal; // -1: not sent
        int darkness;
    };
    // The levels carry over from step to step, so the order matters. Personal 8 on night 12 gives
    // 4, and the repeated 12 must still give 4. Personal 31 gives 0, yet personal 0 then brings
    // back 12, which works only if the server's level is kept apart from the reduced one.
    const Step steps[] = {
        {12, -1, 12}, {-1, 8, 4},   {12, -1, 4}, // the same night again changes nothing
        {-1, 31, 0},  {12, -1, 0},  {-1, 0, 12}, {20, -1, 20}, {-1, 5, 15}, {0, -1, 0}, {-1, 0, 0},
    };
    for (const Step& step : steps) {
        if (step.global >= 0) dispatch(qxtest::GlobalLightPacket(static_cast<std::uint8_t>(step.global)));
        if (step.personal >= 0) personal(static_cast<std::uint8_t>(step.personal));
        scene.Draw();
        // Every step is measured against the daylight pixel, so a frame shaded on top of an
        // already shaded one would come out too dark and fail.
        EXPECT_EQ(scene.Pixel(gx, gy), ShadePixel(day, step.darkness))
            << "global " << step.global << " personal " << step.personal;
    }
}

TEST_F(Lit, TheFiveSixFiveFrameIsTheFiveFiveFiveFrameWidenedOnce) {
    SetGlobalLightLevel(18);
    lantern(1, kCandle, kStartX - 1, kStartY + 1, 0, 0);
    lantern(2, 4012, kStartX + 1, kStartY - 1, 0, 2);
    scene.Redraw();
    const platform::headless::Frame narrow = scene.Image();
    cfg::use565 = true;
    scene.Redraw();
    const platform::headless::Frame wide = scene.Image();
    ASSERT_EQ(narrow.pixels.size(), wide.pixels.size());
    int differing = 0;
    // Equality at every pixel means the lighting is worked out in five bits a channel and widened
    // at the end. Shading a six-bit green would round differently in places.
    for (std::size_t i = 0; i < narrow.pixels.size(); ++i) differing += wide.pixels[i] != Widen555To565(narrow.pixels[i]);
    EXPECT_EQ(differing, 0);
}

TEST_F(Lit, BadShapeBytesAreHeldToTheCurves) {
    // The order matters: the lights are stopped before their files are replaced, and the start
    // afterwards makes them read the new ones.
    thelightthingie::shutdown();
    qxfix::LightShapeFixture odd{2, 2, {100, -5, 31, 0}};
    qxfix::WriteLightFiles(scene.folder, qxfix::MakeLightFiles({odd}));
    thelightthingie::startup();
    LightShape shape;
    ASSERT_TRUE(GetLightShape(0, &shape));
    // The bytes run row by row, so At(1, 0) is the second one. They are held to 0..31, the range
    // of s the colour curves are given: 100 becomes 31 and -5 becomes 0.
    EXPECT_EQ(shape.At(0, 0), 31);
    EXPECT_EQ(shape.At(1, 0), 0);
    EXPECT_EQ(shape.At(0, 1), 31);
    EXPECT_EQ(shape.At(5, 5), 0) << "outside the shape";
    SetGlobalLightLevel(25);
    lantern(1, kCandle, kStartX, kStartY + 1, 0, 0);
    scene.Redraw(); // under the sanitizers: nothing read outside the shape
}

TEST_F(Lit, AMissingLightFileLeavesTheLightsDarkButTheNightFalls) {
    thelightthingie::shutdown();
    std::remove((scene.folder + "light.mul").c_str());
    thelightthingie::startup();
    LightShape shape;
    EXPECT_FALSE(GetLightShape(0, &shape));
    CDynamicObj* candle = lantern(1, kCandle, kStartX, kStartY + 1, 0, 1);
    LightSource light;
    EXPECT_FALSE(GetLightSource(candle, true, &light));
    scene.Redraw();
    const Color16 day = scene.Pixel(320, 300);
    SetGlobalLightLevel(20);
    scene.Redraw();
    // The missing file costs the lights but not the darkness pass, so the pixel is shaded by the
    // full 20.
    EXPECT_EQ(scene.Pixel(320, 300), ShadePixel(day, 20));
}

// ---------------------------------------------------------------- circle of transparency

TEST(Circle, RadiusAndForms) {
    // The radius is held to 2..256. The lower bound also keeps r2, the divisor of the blend, away
    // from zero.
    CircleTrans::SetRadius(1);
    EXPECT_EQ(CircleTrans::radius, 2);
    CircleTrans::SetRadius(1000);
    EXPECT_EQ(CircleTrans::radius, 256);
    CircleTrans::SetRadius(64);
    EXPECT_EQ(CircleTrans::r2, 4096);
    // 64 * 64 is 2 to the 12th, so the blend can divide by shifting 12 bits. 2500 is no power of
    // two, and shift 0 marks the radius that needs a real division; the loop below holds both
    // forms to the same result.
    EXPECT_EQ(CircleTrans::shift, 12);
    CircleTrans::SetRadius(50);
    EXPECT_EQ(CircleTrans::r2, 2500);
    EXPECT_EQ(CircleTrans::shift, 0);
    const Color16 s = Rgb5(31, 17, 3), d = Rgb5(2, 9, 30);
    for (const int r : {64, 50}) {
        CircleTrans::SetRadius(r);
        const int r2 = r * r;
        // q is the squared distance from the centre: 0 gives d, r2 gives s. Halfway, red is (31 +
        // 2) / 2 = 16 rounded down. At q 1 with radius 64, blue is (3 + 4095 * 30) / 4096 = 29, so
        // rounding down already shows next to the centre.
        for (const int q : {0, 1, r2 / 3, r2 / 2, r2 - 1, r2}) {
            const auto channel = [&](int a, int b) { return (q * a + (r2 - q) * b) / r2; };
            EXPECT_EQ(CircleTrans::Blend(s, d, q), Rgb5(channel(31, 2), channel(17, 9), channel(3, 30)))
                << "radius " << r << " q " << q;
        }
    }
}

TEST(Circle, TheCentreShowsTheBackgroundAndTheRimTheItem) {
    CircleTrans::SetRadius(64);
    CircleTrans::centerX = 100;
    CircleTrans::centerY = 100;
    CircleTrans::Recompute();
    const Color16 item = Rgb5(31, 0, 0), ground = Rgb5(0, 0, 31);
    std::vector<Color16> row(200, ground), source(200, item);
    // The last two arguments are the screen position of the span's first pixel, so row[x] lies at
    // column x on the circle's middle row. At x 132 the squared distance is 1024, a quarter of
    // 4096, which gives red 7 and blue 23.
    CircleTrans::BlendSpan(&BlitSpanCopyWords, row.data(), source.data(), 200, 0, 100);
    EXPECT_EQ(row[100], ground);
    EXPECT_EQ(row[100 + 64], item);
    EXPECT_EQ(row[100 - 64], item);
    EXPECT_EQ(row[199], item) << "outside: the plain span";
    EXPECT_NE(row[100 + 32], item);
    EXPECT_NE(row[100 + 32], ground);
    // Another span is applied to a copy of the destination first, then blended.
    std::vector<Color16> faint(200, ground);
    CircleTrans::BlendSpan(&BlitSpanTranslucent, faint.data(), source.data(), 200, 0, 100);
    Color16 over = ground;
    BlitSpanTranslucent(&over, &item, 1);
    EXPECT_EQ(faint[199], over);
    // 20 pixels from the centre the squared distance is 400. The blend takes the span's finished
    // result as its source and the untouched ground as its background.
    EXPECT_EQ(faint[100 + 20], CircleTrans::Blend(over, ground, 400));
    // A row beyond the radius goes through the span whole.
    std::vector<Color16> far(10, ground);
    // The row is 65 below the centre, one past the radius, and far[5] is at column 100, its
    // nearest point to the circle.
    CircleTrans::BlendSpan(&BlitSpanCopyWords, far.data(), source.data(), 10, 95, 100 + 65);
    EXPECT_EQ(far[5], item);
}

class CircleWorld : public ::testing::Test {
protected:
    void SetUp() override {
        scene.Enter(kStartX, kStartY, kStartZ);
        cfg::UseCircleTrans = true;
        CircleTrans::SetRadius(64);
        CircleTrans::SetCenter(320, 235);
    }
    // The setting is global and would otherwise fade walls in tests that run later.
    void TearDown() override { cfg::UseCircleTrans = false; }
    qxtest::WorldScene scene;
};

TEST_F(CircleWorld, OnlyStaticsRisingAboveThePlayerInTheBoxFade) {
    CObj* wall = NewStaticObj(kWall); // 20 high
    wall->AddToWorld(kStartX + 1, kStartY + 1, 0);
    EXPECT_TRUE(CircleTrans::IsItemInCircle(*wall));
    CObj* low = NewStaticObj(kWall);
    // The wall is 20 high, so from -15 its top is at 5 and from -14 at 6: a static fades once its
    // top is more than 5 above the player.
    low->AddToWorld(kStartX + 1, kStartY + 1, -15); // top at z + 5
    EXPECT_FALSE(CircleTrans::IsItemInCircle(*low));
    low->RemoveFromWorld();
    low->AddToWorld(kStartX + 1, kStartY + 1, -14);
    EXPECT_TRUE(CircleTrans::IsItemInCircle(*low));
    CObj* far = NewStaticObj(kWall);
    // Eight east and eight north keeps x + y but adds 16 to x - y, which puts the wall 16 * 22 =
    // 352 pixels to the right, well beyond a radius of 64.
    far->AddToWorld(kStartX + 8, kStartY - 8, 0);
    EXPECT_FALSE(CircleTrans::IsItemInCircle(*far));
    CObj* sign = NewStaticObj(6040);
    sign->AddToWorld(kStartX + 1, kStartY + 1, 0);
    EXPECT_FALSE(CircleTrans::IsItemInCircle(*sign));
    // The graphic and the cell are those of the wall that fades, so it is being a server item that
    // keeps this one opaque.
    CObjectManager::HandleMove(kItemSerialBit | 9, kWall, 0, 1, kStartX + 1, kStartY + 1, 0, 0, 0, 0);
    EXPECT_FALSE(CircleTrans::IsItemInCircle(*CObjectManager::FindObject(kItemSerialBit | 9)));
    CMobile* m = scene.AddMobile(0x3000, kHumanBody, kStartX + 1, kStartY + 1, 0, 0);
    EXPECT_FALSE(CircleTrans::IsItemInCircle(*m));
}

TEST_F(CircleWorld, APickOnAFadedWallFindsWhatLiesBehindIt) {
    CObj* wall = NewStaticObj(kWall);
    wall->AddToWorld(kStartX + 1, kStartY + 1, 0);
    scene.Redraw();
    const ScreenRect r = wall->PlayRect();
    const int x = (r.left + r.right) / 2, y = r.top + 10;
    EXPECT_NE(DrawManager::GetDrawItemAtScreenLoc(x, y, 0), wall);
    cfg::UseCircleTrans = false;
    // Nothing is redrawn between the two picks, so the pick reads the setting when it is called.
    EXPECT_EQ(DrawManager::GetDrawItemAtScreenLoc(x, y, 0), wall);
}

TEST_F(CircleWorld, AFadedWallAcrossTheRingSeamBlendsAlike) {
    CObj* wall = NewStaticObj(kWall);
    wall->AddToWorld(kStartX + 1, kStartY + 1, 0);
    scene.Redraw();
    const platform::headless::Frame plain = scene.Image();
    // The seam now runs along the circle's middle row.
    DrawManager::ScrollView(0, 235);
    scene.Redraw();
    const platform::headless::Frame ringed = scene.Image();
    ASSERT_EQ(plain.pixels.size(), ringed.pixels.size());
    int differing = 0;
    for (std::size_t i = 0; i < plain.pixels.size(); ++i) differing += plain.pixels[i] != ringed.pixels[i];
    // Both frames show the same view, so blending that read its background from the wrong side of
    // the seam would show up as differing pixels.
    EXPECT_EQ(differing, 0);
    // And the wall is faded where the circle covers it.
    cfg::UseCircleTrans = false;
    scene.Redraw();
    const platform::headless::Frame opaque = scene.Image();
    const ScreenRect r = wall->PlayRect();
    const std::size_t middle = static_cast<std::size_t>(235) * plain.width + 320;
    // The pixel compared next is the circle's centre, where the background shows through whole.
    // The wall must cover it, or both frames could agree there without any fading.
    EXPECT_TRUE(r.top <= 235 && r.bottom > 235 && r.left <= 320 && r.right > 320);
    EXPECT_NE(opaque.pixels[middle], plain.pixels[middle]);
}

} // namespace
