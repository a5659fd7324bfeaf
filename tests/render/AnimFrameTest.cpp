// Animation frames: the animation and frame chosen by body, direction and action, frames read
// within their item, and the frame and shadow blitters with their hue modes.
#include "core/CDHDCache.h"
#include "fixtures/ArtWriter.h"
#include "fixtures/WorldWriter.h"
#include "render/AnimFrames.h"
#include "render/Blitters.h"
#include "render/DrawManager.h"
#include "render/HueManager.h"
#include "render/ShadeTable.h"
#include "support/WorldScene.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/TileData.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Follows an animated body from its state to its pixels in three groups of tests: which animation
// and frame number is chosen for a mobile or corpse, how a frame is read from an item's bytes or
// from the data files, and how frames and shadows are drawn. The reading and drawing tests share
// sampleItem, whose frame 1 is small enough to work out by hand. Tile data, hues, the view offsets
// and the blit target are global, so a test sets those it depends on before it calls the code.
constexpr int kSword = 0x0F00, kHalberd = 0x0F01, kTorch = 0x0F02, kHorse = 0x0F03;

// Replaces the global tile data, so it must run before weapons are equipped: the poses depend on
// what the tile data says of the worn graphics.
void loadWeapons() {
    qxfix::TileDataFixture t;
    t.items[kSword] = {TileFlags::Wearable, 0, 1, 0, 611, 0, 0, 0, "sword"};    // one-handed
    t.items[kHalberd] = {TileFlags::Wearable, 0, 2, 0, 576, 0, 0, 0, "halberd"}; // two-handed
    t.items[kTorch] = {TileFlags::LightSource, 0, 2, 0, 620, 0, 0, 0, "torch"};
    t.items[kHorse] = {0, 0, 25, 0, 200, 0, 0, 0, "horse"};
    TileData::LoadImage(qxfix::MakeTileDataFile(t));
}

// The serial is built from the graphic, so different graphics on one mobile get different serials.
// The layer is passed on as given and need not match the tile data: a case puts the sword on layer
// 2 though its record says 1.
void equip(CMobile& m, int graphic, int layer) {
    NewDynamicObj(kItemSerialBit | static_cast<std::uint32_t>(graphic), graphic, 0)->Equip(&m, layer);
}

// The action of the chosen animation: (animation - first of the body - direction index) / 5.
int actionOf(int body, const AnimChoice& c, int direction) {
    // An action takes five animation numbers in a row, one for a stored view. Sword in hand,
    // direction 5 is 5 above action 0 in the same view, and 5 / 5 is action 1.
    return (c.animation - qxfix::AnimationNumber(body, 0, AnimDirectionIndex(direction))) / 5;
}

// Directions 0, 1 and 2 reuse the views of 6, 5 and 4 (3, 2 and 1) turned over, while 3 and 7 have
// views 0 and 4 to themselves.
TEST(AnimChoice, DirectionsMapToFiveStoredViewsAndThreeMirrors) {
    const int index[8] = {3, 2, 1, 0, 1, 2, 3, 4};
    for (int d = 0; d < 8; ++d) {
        EXPECT_EQ(AnimDirectionIndex(d), index[d]);
        EXPECT_EQ(IsAnimMirrored(d), d <= 2);
    }
    EXPECT_EQ(AnimDirectionIndex(0x81), 2); // the running bit is no direction
}

TEST(AnimChoice, AHumanPoseFollowsItsWeaponsMountAndWarMode) {
    loadWeapons();
    // The action is the expected number within body 400's table. Sword and halberd are both worn
    // on layer 2, yet walking gives 1 for the one and 0 for the other, so the item decides and not
    // the layer it is worn on.
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> worn; // graphic, layer
        bool idle, running, war;
        int action;
    } cases[] = {
        {"walking", {}, false, false, false, 0},
        {"walking armed", {{kSword, 2}}, false, false, false, 1},
        {"walking with a two-handed weapon", {{kHalberd, 2}}, false, false, false, 0},
        {"running unarmed", {}, false, true, false, 2},
        {"running armed", {{kSword, 2}}, false, true, false, 3},
        {"running with a two-handed weapon", {{kHalberd, 2}}, false, true, false, 2},
        {"walking at war", {}, false, false, true, 15},
        {"riding", {{kHorse, 25}}, false, false, false, 23},
        {"riding fast", {{kHorse, 25}}, false, true, false, 24},
        {"standing", {}, true, false, false, 4},
        {"standing mounted", {{kHorse, 25}}, true, false, false, 25},
        {"standing at war", {}, true, false, true, 7},
        {"standing at war, one-handed", {{kSword, 1}}, true, false, true, 8},
    };
    for (const Case& c : cases) {
        // A new mobile for each case, so that items worn in one case do not affect the pose of the
        // next.
        CMobile m(0x10, 400, 0);
        for (const auto& [graphic, layer] : c.worn) equip(m, graphic, layer);
        m.idle = c.idle;
        m.warMode = c.war;
        // The fourth argument, -1, says that no action is being played, so the pose comes from the
        // mobile's own state. With a frame number there, the next argument is the action to show.
        const AnimChoice choice = GetMobileAnimId(400, 5, 0, -1, 0, c.running, m);
        EXPECT_EQ(actionOf(400, choice, 5), c.action) << c.name;
    }
}

TEST(AnimChoice, FramesCycleAndActionsStayInTheirBodysTable) {
    CMobile m(0x10, 400, 0);
    // Walking cycles over m - 1 frames: counter 11 with m = 10 is frame 2.
    EXPECT_EQ(GetMobileAnimId(400, 4, 11, -1, 0, false, m).frame, 2);
    // The mobile stays idle for the rest of this test, and the creature check at the end needs
    // that.
    m.idle = 1;
    EXPECT_EQ(GetMobileAnimId(400, 4, 11, -1, 0, false, m).frame, 0); // a still pose
    // An action shows its own frame; one past the body's table shows action 0, frame 0.
    AnimChoice c = GetMobileAnimId(400, 4, 0, 3, 12, false, m);
    EXPECT_EQ(c.animation, qxfix::AnimationNumber(400, 12, 1));
    EXPECT_EQ(c.frame, 3);
    // Action 40 lies past the table of body 400, and the requested frame 3 is dropped together
    // with it.
    c = GetMobileAnimId(400, 4, 0, 3, 40, false, m);
    EXPECT_EQ(c.animation, qxfix::AnimationNumber(400, 0, 1));
    EXPECT_EQ(c.frame, 0);
    c = GetMobileAnimId(200, 4, 0, 3, 20, false, m); // animals have 13 actions
    EXPECT_EQ(c.animation, qxfix::AnimationNumber(200, 0, 1));
    EXPECT_EQ(c.frame, 0);
    c = GetMobileAnimId(201, 4, 0, 3, 0x80 | 12, false, m); // bit 0x80 marks a death action
    EXPECT_EQ(c.animation, qxfix::AnimationNumber(201, 12, 1));
    // A body without an animation gives -1, which callers must test before they use the number.
    EXPECT_EQ(GetMobileAnimId(1000, 4, 0, -1, 0, false, m).animation, -1);
    // Creatures: body 13 idles through 5 frames of action 8.
    c = GetMobileAnimId(13, 4, 7, -1, 0, false, m);
    EXPECT_EQ(c.animation, qxfix::AnimationNumber(13, 8, 1));
    // Counter 7 over 5 frames leaves frame 2.
    EXPECT_EQ(c.frame, 2);
}

// Bit 0x80 of the direction picks the other death pose where a body has two, as 21 and 22 for body
// 400. The bit does not disturb the view: 4 and 0x84 both give view 1.
TEST(AnimChoice, CorpsesLieInTheirDeathPose) {
    struct Case {
        int body, direction, action, frame;
    } cases[] = {{100, 4, 2, 3}, {100, 0x84, 3, 3}, {160, 0x84, 8, 5}, {250, 4, 8, 5}, {250, 0x84, 12, 5},
                 {400, 4, 21, 5}, {400, 0x84, 22, 5}};
    for (const Case& c : cases) {
        const AnimChoice choice = GetCorpseAnimId(c.body, c.direction);
        EXPECT_EQ(choice.animation, qxfix::AnimationNumber(c.body, c.action, 1)) << c.body << " " << c.direction;
        EXPECT_EQ(choice.frame, c.frame);
    }
    EXPECT_EQ(GetCorpseAnimId(1200, 4).animation, -1);
}

// One frame: a run of a grey and a red pixel on row -2, a run on row -1, centre (1, 0).
qxfix::Bytes sampleItem() {
    // Centre (1, 0), size 3 by 2, and -1 for no pixel, so the rows are "1 2 -" and "- 1 1". This
    // makes a run at dx -1, dy -2 and a run at dx 0, dy -1, two pixels each.
    qxfix::AnimFrameFixture f{1, 0, 3, 2, {1, 2, -1, -1, 1, 1}};
    std::vector<std::uint16_t> palette(256, 0);
    palette[1] = Rgb5(10, 10, 10);
    palette[2] = Rgb5(20, 0, 0);
    // The empty fixture in front takes frame number 0 and has no data, so the drawable frame is
    // number 1.
    return qxfix::MakeAnimItem(palette, {qxfix::AnimFrameFixture{}, f});
}

TEST(AnimFrames, AFrameIsReadOnlyWhenItEndsInsideItsItem) {
    const qxfix::Bytes good = sampleItem();
    AnimFrame f;
    int count = 0;
    ASSERT_TRUE(ReadAnimFrame(good, 1, &f, &count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ((std::vector<int>{f.centerX, f.centerY, f.width, f.height}), (std::vector<int>{1, 0, 3, 2}));
    EXPECT_FALSE(ReadAnimFrame(good, 0, &f)) << "offset 0: no frame";
    EXPECT_FALSE(ReadAnimFrame(good, 2, &f)) << "past the frame count";
    EXPECT_FALSE(ReadAnimFrame(good, -1, &f));

    // Each change works on a fresh copy, so one kind of damage cannot hide another.
    const auto corrupt = [&](auto change) {
        qxfix::Bytes b = good;
        change(b);
        return ReadAnimFrame(b, 1, &f);
    };
    EXPECT_FALSE(corrupt([](qxfix::Bytes& b) { b.resize(b.size() - 1); })) << "no whole end marker";
    // Frame 1's header lies at 512 + 12, its first run header at 532.
    EXPECT_FALSE(corrupt([](qxfix::Bytes& b) { b.resize(532 + 4 + 1); })) << "a run cut short";
    // The frame count lies at 512 and frame 0's offset at 516, so byte 520 is the low byte of
    // frame 1's offset. It goes from 12 to 240, counted from 512, which is beyond the end.
    EXPECT_FALSE(corrupt([](qxfix::Bytes& b) { b[520] = 0xF0; })) << "an offset past the item";
    EXPECT_FALSE(corrupt([](qxfix::Bytes& b) { b.resize(515); })) << "no frame count";
    EXPECT_FALSE(corrupt([](qxfix::Bytes& b) {
        // The count becomes 0xFFFFFF, whose offsets would need some 67 million bytes, while the
        // shortened item has room for two.
        b[512] = b[513] = b[514] = 0xFF; // a count whose offset table lies past the item
        b.resize(524);
    }));
    // The low half of this byte holds the top four bits of the run's count, which goes from 2 to
    // 0xF02, or 3842.
    EXPECT_FALSE(corrupt([](qxfix::Bytes& b) { b[533] |= 0x0F; })) << "a run longer than the item";
}

TEST(AnimFrames, AFrameOfTheDataFilesIsReadAgainWhenTheDataCacheChanges) {
    constexpr int kAnimation = 40;
    qxfix::InstallOptions options;
    qxfix::SetItem(options.gameData.items[6], kAnimation, qxfix::IndexedItem::Of(sampleItem()));
    qxtest::WorldScene scene(options);
    // Gives -1 for a frame that is not found. The count also starts at -1, so the result shows
    // whether the call filled it in.
    const auto widthOf = [](int frame) {
        AnimFrame f;
        int count = -1;
        const bool found = GetAnimFrame(kAnimation, frame, &f, &count);
        return std::vector<int>{found ? f.width : -1, count};
    };
    for (int pass = 0; pass < 2; ++pass) { // read, then kept
        EXPECT_EQ(widthOf(1), (std::vector<int>{3, 2}));
        EXPECT_EQ(widthOf(5), (std::vector<int>{-1, 2})) << "a frame past the count keeps the count";
    }
    // Frames kept from earlier reads must not break once the cache has let its blocks go; the same
    // frame has to come back.
    CDHDCache::FreeBlock(-1);
    EXPECT_EQ(widthOf(1), (std::vector<int>{3, 2}));

    // The files mapped again with another frame: the new frame is drawn, not the kept one.
    qxfix::GameData data = qxfix::WorldGameData();
    qxfix::SetItem(data.items[6], kAnimation,
                   qxfix::IndexedItem::Of(qxfix::MakeAnimItem(std::vector<std::uint16_t>(256, 1),
                                                              {{0, 0, 1, 1, {1}}})));
    // The cache is shut down before the files are replaced and started again afterwards, so the
    // new files are the ones it opens.
    CDHDCache::shutdown();
    ASSERT_TRUE(qxfix::WriteGameData(scene.folder, data));
    CDHDCache::startup();
    CDHDCache::Init();
    EXPECT_EQ(widthOf(0), (std::vector<int>{1, 1}));
    // The old item had a frame 1 and the new one does not, so a kept frame would show here as
    // width 3.
    EXPECT_EQ(widthOf(1), (std::vector<int>{-1, 1}));
}

// Making a canvas points the global blit target at its pixels, so drawing goes to the canvas made
// last and a test must finish with one before it makes the next. A copy would not be the target.
// The accessor checks nothing: both coordinates must be 0 to 15.
struct Canvas {
    std::vector<Color16> pixels = std::vector<Color16>(16 * 16, Rgb5(16, 16, 16));
    Canvas() { SetBlitTarget(pixels.data(), 16); }
    Color16 at(int x, int y) const { return pixels[y * 16 + x]; }
};

TEST(AnimFrames, HueModesColourShadeOrCopyThePixels) {
    HueManager::LoadImage(qxfix::MakeHuesFile(qxfix::DefaultHues()));
    const Color16* ramp = HueManager::Find(4)->colors; // hue 5
    const Color16 grey = Rgb5(10, 10, 10), red = Rgb5(20, 0, 0), background = Rgb5(16, 16, 16);
    // The expected values follow from the red channels 10 and 20: ramp entries 10 and 20 when
    // coloured, levels 23 - 10 = 13 and 23 - 20 = 3 when shaded.
    struct Case {
        std::uint16_t hue;
        Color16 first, second;
    } cases[] = {
        {0, grey, red},
        {0xC000, grey, red},                       // no hue number: the mode bits do nothing
        {5, ramp[10], ramp[20]},
        {0x8000 | 5, ramp[10], red},               // only grey pixels take a partial hue
        {0x4000 | 5, ShadePixel(background, 13), ShadePixel(background, 3)},
        {0xC000 | 5, ShadePixel(background, 13), red},
        {3500, grey, red},                         // past the hue table: unhued
    };
    const qxfix::Bytes item = sampleItem();
    AnimFrame f;
    ASSERT_TRUE(ReadAnimFrame(item, 1, &f));
    g_viewX = g_viewY = 0;
    for (const Case& c : cases) {
        Canvas canvas;
        // With the anchor at (5, 8) the run at dx -1, dy -2 starts at column 4, row 6.
        BlitAnimFrame(false, c.hue, 5, 8, {0, 0, 16, 16}, f);
        EXPECT_EQ(canvas.at(4, 6), c.first) << std::hex << c.hue;
        EXPECT_EQ(canvas.at(5, 6), c.second) << std::hex << c.hue;
    }
}

TEST(AnimFrames, MirroringAndClippingPlaceTheRuns) {
    const qxfix::Bytes item = sampleItem();
    AnimFrame f;
    ASSERT_TRUE(ReadAnimFrame(item, 1, &f));
    g_viewX = g_viewY = 0;
    const Color16 grey = Rgb5(10, 10, 10), red = Rgb5(20, 0, 0);
    Canvas plain;
    BlitAnimFrame(false, 0, 5, 8, {0, 0, 16, 16}, f);
    EXPECT_EQ(plain.at(4, 6), grey); // column anchor + dx = 5 - 1
    EXPECT_EQ(plain.at(5, 6), red);
    Canvas mirrored;
    BlitAnimFrame(true, 0, 5, 8, {0, 0, 16, 16}, f);
    EXPECT_EQ(mirrored.at(5, 6), grey); // anchor - 1 - (column - anchor)
    EXPECT_EQ(mirrored.at(4, 6), red);
    Canvas clipped;
    BlitAnimFrame(false, 0, 5, 8, {5, 7, 16, 16}, f);
    EXPECT_EQ(clipped.at(4, 6), Rgb5(16, 16, 16));
    EXPECT_EQ(clipped.at(5, 6), Rgb5(16, 16, 16)); // row 6 lies above the clip
    // The lower run starts exactly on the corner of the clip, so the left and top edges count as
    // inside.
    EXPECT_EQ(clipped.at(5, 7), grey);
}

TEST(AnimFrames, TheShadowHalvesEveryOtherRowSlantedRight) {
    const qxfix::Bytes item = sampleItem();
    AnimFrame f;
    ASSERT_TRUE(ReadAnimFrame(item, 1, &f));
    g_viewX = g_viewY = 0;
    Canvas canvas;
    BlitAnimShadow(false, 5, 8, {0, 0, 16, 16}, f);
    // The shift moves the low bit of a channel into the top of its neighbour, and the mask clears
    // those bits: 16, 16, 16 becomes 8, 8, 8.
    const Color16 half = static_cast<Color16>((Rgb5(16, 16, 16) >> 1) & 0x3DEF);
    // Row -2 lands on row -1, one column right; row -1 (odd) leaves no shadow.
    EXPECT_EQ(canvas.at(5, 7), half);
    EXPECT_EQ(canvas.at(6, 7), half);
    int halved = 0;
    for (const Color16 p : canvas.pixels) halved += p == half;
    // Counting over the whole canvas shows that the odd row left no shadow elsewhere and that no
    // pixel was halved twice.
    EXPECT_EQ(halved, 2);
}

} // namespace
