// Mobile frames drawn through the hue-applied palette and the mirrored loop, against a plain
// reference form (each pixel's palette colour put through the hue rules) on seeded random frames.
#include "core/ByteOrder.h"
#include "fixtures/ArtWriter.h"
#include "fixtures/WorldWriter.h"
#include "render/AnimFrames.h"
#include "render/Blitters.h"
#include "render/DrawManager.h"
#include "render/HueManager.h"
#include "render/ShadeTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int kW = 80, kH = 80;

int signed10(std::uint32_t v) {
    const int x = static_cast<int>(v & 0x3FF);
    return x & 0x200 ? x - 0x400 : x;
}

bool grey(Color16 c) { return Red5(c) == Green5(c) && Green5(c) == Blue5(c); }

void referenceBlit(bool mirrored, std::uint16_t hue, int ax, int ay, const ScreenRect& clip, const AnimFrame& f,
                   std::vector<Color16>& canvas) {
    const HueRecord* record = (hue & 0x3FFF) ? HueManager::Find((hue & 0x3FFF) - 1) : nullptr;
    for (const std::uint8_t* p = f.runs.data(); ReadLE32U(p) != 0x7FFF7FFF;) {
        const std::uint32_t h = ReadLE32U(p);
        const int dx = signed10(h >> 22), dy = signed10(h >> 12), count = static_cast<int>(h & 0xFFF);
        const int y = ay + dy;
        for (int k = 0; k < count; ++k) {
            const int x = mirrored ? ax - dx - 1 - k : ax + dx + k;
            if (y < clip.top || y >= clip.bottom || x < clip.left || x >= clip.right) continue;
            const Color16 c = ReadLE16(&f.palette[2 * static_cast<std::size_t>(p[4 + k])]);
            Color16& d = canvas[static_cast<std::size_t>(y * kW + x)];
            if ((hue & 0x3FFF) == 0) {
                d = c;
            } else if (hue & 0x4000) {
                d = (hue & 0x8000) && !grey(c) ? c : ShadePixel(d, std::max(0, 23 - Red5(c)));
            } else {
                d = !record || ((hue & 0x8000) && !grey(c)) ? c : record->colors[Red5(c)];
            }
        }
        p += 4 + count;
    }
}

} // namespace

TEST(AnimFrameReference, EveryHueModeMirroredOrNotMatchesThePlainForm) {
    HueManager::LoadImage(qxfix::MakeHuesFile(qxfix::DefaultHues()));
    g_viewX = g_viewY = 0;
    std::mt19937 rng(32);
    const std::uint16_t hues[] = {0, 5, 0x8000 | 5, 0x4000 | 5, 0xC000 | 5, 3500, 0x8000 | 3500, 0xC000};
    int read = 0;
    for (int n = 0; n < 120; ++n) {
        std::vector<std::uint16_t> palette(256);
        // A third of the colours grey, so the partial hues change some pixels and keep others.
        for (auto& c : palette)
            c = rng() % 3 == 0 ? static_cast<Color16>(0x0421 * (rng() % 32)) : static_cast<Color16>(rng() & 0x7FFF);
        qxfix::AnimFrameFixture frame;
        frame.width = static_cast<int>(rng() % 40);
        frame.height = static_cast<int>(rng() % 40);
        if (n % 20 == 0) frame.width = frame.height = 1;
        frame.centerX = static_cast<int>(rng() % 50) - 5;
        frame.centerY = static_cast<int>(rng() % 50) - 5;
        for (int i = 0; i < frame.width * frame.height; ++i) frame.pixels.push_back(rng() % 4 ? static_cast<int>(rng() % 256) : -1);
        const qxfix::Bytes item = qxfix::MakeAnimItem(palette, {frame});
        AnimFrame f;
        if (!ReadAnimFrame(item, 0, &f)) continue;
        ++read;
        const int ax = static_cast<int>(rng() % 100) - 10, ay = static_cast<int>(rng() % 100) - 10;
        const ScreenRect clip = n % 2 ? ScreenRect{0, 0, kW, kH}
                                      : ScreenRect{static_cast<int>(rng() % 30), static_cast<int>(rng() % 30),
                                                   40 + static_cast<int>(rng() % 40), 40 + static_cast<int>(rng() % 40)};
        for (bool mirrored : {false, true})
            for (std::uint16_t hue : hues) {
                std::vector<Color16> got(kW * kH), expected;
                for (int i = 0; i < kW * kH; ++i) got[static_cast<std::size_t>(i)] = static_cast<Color16>((i * 37) & 0x7FFF);
                expected = got;
                SetBlitTarget(got.data(), kW);
                BlitAnimFrame(mirrored, hue, ax, ay, clip, f);
                referenceBlit(mirrored, hue, ax, ay, clip, f, expected);
                ASSERT_TRUE(got == expected) << "case " << n << " hue " << std::hex << hue << (mirrored ? " mirrored" : "");
            }
    }
    EXPECT_GT(read, 100); // frames without pixels read as none
}
