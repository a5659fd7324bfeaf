// Angle tables, the intensity table and rotated static art against golden images.
#include "render/RotatedSprites.h"

#include "fixtures/ArtWriter.h"
#include "render/HueManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace {

// A full turn has 256 steps and 65536 stands for 1.0, so index 64 is a quarter turn. Values are
// cut, not rounded: the sine at 32 is 0.70711 * 65536 = 46340.95, kept as 46340.
TEST(AngleTables, SpotValues) {
    const AngleTables& t = GetAngleTables();
    EXPECT_EQ(t.sine[0], 0);
    EXPECT_EQ(t.cosine[0], 65536);
    EXPECT_EQ(t.sine[64], 65536);
    EXPECT_EQ(t.cosine[64], 0); // computed and truncated toward 0
    EXPECT_EQ(t.sine[32], 46340);
    EXPECT_EQ(t.cosine[128], -65536);
    EXPECT_EQ(t.sine[192], -65536);
    // Half a turn is 128 steps. The sign is kept, so a negative quarter turn is -64 and not 192,
    // and 0.01 radians is about 0.41 of a step and becomes 0.
    EXPECT_EQ(RadiansToAngle256(std::numbers::pi_v<float>), 128);
    EXPECT_EQ(RadiansToAngle256(-std::numbers::pi_v<float> / 2), -64);
    EXPECT_EQ(RadiansToAngle256(0.01f), 0);
}

// Red is halved before the three channels are summed, and the division by 3 drops the remainder:
// (16, 8, 4) gives 8 + 8 + 4 = 20, so 6. Red 3 on its own stays at 0, while red 6 gives 3 / 3 = 1.
TEST(IntensityTable, RedCountsHalf) {
    const auto& t = IntensityTable();
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[Rgb5(31, 31, 31)], 25); // (31 + 15 + 31) / 3
    EXPECT_EQ(t[Rgb5(31, 0, 0)], 5);
    EXPECT_EQ(t[Rgb5(1, 0, 0)], 0);
    EXPECT_EQ(t[Rgb5(3, 0, 0)], 0);
    EXPECT_EQ(t[Rgb5(6, 0, 0)], 1);
    EXPECT_EQ(t[Rgb5(0, 31, 0)], 10);
    EXPECT_EQ(t[Rgb5(16, 8, 4)], 6);
    EXPECT_EQ(t[0x801F], 10); // the top bit is no channel
}

// The corners turn about the centre of the rectangle, which is then replaced by the box around
// them. For {0, 0, 4, 2} the centre is (2, 1) and the corners lie 2 and 1 away; a quarter turn
// swaps these distances, giving x from 2 - 1 to 2 + 1 and y from 1 - 2 to 1 + 2. At 32 the 10 x 10
// square has corners 7.07 from (5, 5), which become 7 on one side and 8 on the other.
TEST(RotatedBounds, ShiftsTheRotatedOffsetOfEachCorner) {
    struct Case {
        int angle;
        ScreenRect in, out;
    };
    const Case cases[] = {
        {0, {0, 0, 4, 2}, {0, 0, 4, 2}},
        {64, {0, 0, 4, 2}, {1, -1, 3, 3}},
        {128, {0, 0, 4, 2}, {0, 0, 4, 2}},
        {32, {0, 0, 10, 10}, {-3, -2, 12, 13}}, // arithmetic shifts floor the negative offsets
        {64, {100, 200, 110, 204}, {103, 197, 107, 207}},
    };
    for (const Case& c : cases) {
        ScreenRect r = c.in;
        RotatedBounds(c.angle, r);
        EXPECT_EQ(r, c.out) << c.angle;
    }
}

// The sprite: "AB.." over "CDEF", 4 x 2.
constexpr Color16 kA = Rgb5(31, 1, 0), kB = Rgb5(0, 31, 2), kC = Rgb5(0, 3, 25), kD = Rgb5(31, 24, 0),
                  kE = Rgb5(4, 12, 30), kF = Rgb5(16, 8, 4);
// Not black, so that an added colour differs from a copied one, and not equal to any expected
// colour, so that untouched pixels can be told apart.
constexpr Color16 kBackground = Rgb5(2, 4, 6);
constexpr int kWidth = 8, kHeight = 7;
constexpr int kHue = 4; // colour c is red c, blue 31 - c

using Image = std::vector<std::string>;
using Colours = std::map<char, Color16>;

// Where each art pixel lands at (1, 1) with the rotated bounds of the sprite's rectangle.
const std::map<int, Image> kGolden = {
    {0, {"........", ".AB.....", ".CDEF...", "........", "........", "........", "........"}},
    {64, {"........", "..CA....", "..DB....", "..E.....", "..F.....", "........", "........"}},
    {128, {"........", "........", "..FEDC..", "....BA..", "........", "........", "........"}},
};

using Routine = std::function<void(ArtItem, const ScreenRect&, int, int, int, const ScreenRect&)>;

// A routine reduced to the shared signature, with the colour each sprite letter must have after it
// has drawn.
struct RoutineCase {
    const char* name;
    Routine draw;
    Colours colours;
};

class RotatedSprite : public ::testing::Test {
protected:
    void SetUp() override {
        art = qxfix::MakeStaticArtFromPixels(4, 2, {kA, kB, 0, 0, kC, kD, kE, kF});
        // Every ramp entry is a different colour, so the result shows which entry a routine
        // picked.
        for (int c = 0; c < 32; ++c) HueManager::Records()[kHue].colors[c] = Rgb5(c, 0, 31 - c);
        SelectBlendTable(2); // add
    }
    // The target points into the buffer local to Draw, so it must not outlive the test.
    void TearDown() override { SetBlitTarget(nullptr, 0); }

    // Draws the sprite on a fresh background and turns the pixels back into letters. The colours
    // passed in must differ from each other, since a pixel is named by its colour alone.
    Image Draw(const Routine& draw, int angle, const ScreenRect& clip, const Colours& colours) {
        std::vector<Color16> pixels(kWidth * kHeight, kBackground);
        SetBlitTarget(pixels.data(), kWidth);
        ScreenRect r{0, 0, 4, 2};
        // The routine takes the bounds already rotated, so they are worked out from the upright
        // rectangle for each draw.
        RotatedBounds(angle, r);
        draw(art, r, 1, 1, angle, clip);
        // A pixel that is neither background nor a listed colour stays '?', which no golden image
        // contains, so a wrong colour fails as surely as a wrong place.
        Image out(kHeight, std::string(kWidth, '?'));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Color16 p = pixels[y * kWidth + x];
                if (p == kBackground) out[y][x] = '.';
                for (const auto& [letter, colour] : colours)
                    if (colour == p) out[y][x] = letter;
            }
        return out;
    }

    std::vector<std::uint8_t> art;
};

const ScreenRect kAll{0, 0, kWidth, kHeight};

TEST_F(RotatedSprite, EachRoutineAtEachAngle) {
    using namespace std::placeholders;
    const Colours plain{{'A', kA}, {'B', kB}, {'C', kC}, {'D', kD}, {'E', kE}, {'F', kF}};
    // The background plus each pixel, channel by channel, capped at 31.
    const Colours blended{{'A', Rgb5(31, 5, 6)},  {'B', Rgb5(2, 31, 8)},  {'C', Rgb5(2, 7, 31)},
                          {'D', Rgb5(31, 28, 6)}, {'E', Rgb5(6, 16, 31)}, {'F', Rgb5(18, 12, 10)}};
    // Ramp entry of the intensity: A 5, B 11, C 9, D 13, E 14, F 6.
    const Colours hued{{'A', Rgb5(5, 0, 26)},  {'B', Rgb5(11, 0, 20)}, {'C', Rgb5(9, 0, 22)},
                       {'D', Rgb5(13, 0, 18)}, {'E', Rgb5(14, 0, 17)}, {'F', Rgb5(6, 0, 25)}};
    // Ramp entry of the green channel, then added to the background.
    const Colours huedBlend{{'A', Rgb5(3, 4, 31)},  {'B', Rgb5(31, 4, 6)},  {'C', Rgb5(5, 4, 31)},
                            {'D', Rgb5(26, 4, 13)}, {'E', Rgb5(14, 4, 25)}, {'F', Rgb5(10, 4, 29)}};
    // The hue routines take one more argument, which is bound here. Hue 3000 has no ramp, and the
    // result must equal that of the routine without a hue.
    const RoutineCase cases[] = {
        {"copy", BlitRotatedCopy, plain},
        {"blend", BlitRotatedBlend, blended},
        {"hue", std::bind(BlitRotatedHue, _1, _2, _3, _4, _5, _6, kHue), hued},
        {"hue blend", std::bind(BlitRotatedHueBlend, _1, _2, _3, _4, _5, _6, kHue), huedBlend},
        {"hue past the table", std::bind(BlitRotatedHue, _1, _2, _3, _4, _5, _6, 3000), plain},
        {"hue blend past the table", std::bind(BlitRotatedHueBlend, _1, _2, _3, _4, _5, _6, 3000), blended},
    };
    for (const RoutineCase& c : cases)
        for (const auto& [angle, golden] : kGolden)
            EXPECT_EQ(Draw(c.draw, angle, kAll, c.colours), golden) << c.name << " at " << angle;
}

// Clipping may only remove pixels, never move them, so the expected image is the golden one with
// everything outside the clip blanked. Right and bottom are exclusive: {2, 2, 3, 3} leaves the
// single pixel (2, 2), which is D at 0 and 64 and F at 128.
TEST_F(RotatedSprite, ClippedAtEachEdge) {
    const Colours plain{{'A', kA}, {'B', kB}, {'C', kC}, {'D', kD}, {'E', kE}, {'F', kF}};
    // Not every clip cuts at every angle: the bottom edge at 4 removes only the F of the quarter
    // turn, the one image that reaches row 4.
    const ScreenRect clips[] = {{3, 0, kWidth, kHeight}, {0, 2, kWidth, kHeight}, {0, 0, 3, kHeight}, {0, 0, kWidth, 4},
                                {2, 2, 3, 3}};
    for (const auto& [angle, golden] : kGolden)
        for (const ScreenRect& clip : clips) {
            Image expected = golden;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) expected[y][x] = '.';
            EXPECT_EQ(Draw(BlitRotatedCopy, angle, clip, plain), expected)
                << angle << " clip " << clip.left << "," << clip.top << "," << clip.right << "," << clip.bottom;
        }
}

} // namespace
