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
#include "support/WorldScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Checks BlitAnimFrame by drawing seeded random frames twice and comparing whole canvases. The
// first test sets it against referenceBlit, a slow loop that decodes the runs and applies the hue
// rules pixel by pixel. The second draws frames that come through GetAnimFrame from the data files
// against the same bytes read directly by ReadAnimFrame. The blitter writes to a global target, so
// SetBlitTarget must name the right canvas before a draw, and the view offsets are set to 0 so
// that anchors are canvas coordinates.
constexpr int kW = 80, kH = 80;

// Takes the low ten bits as a two's complement number from -512 to 511: 0x3FF gives 1023 - 1024 =
// -1. The mask also drops higher bits, so callers may pass a shifted header as it is.
int signed10(std::uint32_t v) {
    const int x = static_cast<int>(v & 0x3FF);
    return x & 0x200 ? x - 0x400 : x;
}

bool grey(Color16 c) { return Red5(c) == Green5(c) && Green5(c) == Blue5(c); }

// Has no bounds check on the runs, so the frame must have been accepted by ReadAnimFrame first.
// The clip must lie inside the kW by kH canvas, because it is the only guard on the canvas index.
void referenceBlit(bool mirrored, std::uint16_t hue, int ax, int ay, const ScreenRect& clip, const AnimFrame& f,
                   std::vector<Color16>& canvas) {
    // Hue numbers count from 1 and records from 0, so hue 5 is record 4. A null record is allowed
    // and draws the pixel unhued further down.
    const HueRecord* record = (hue & 0x3FFF) ? HueManager::Find((hue & 0x3FFF) - 1) : nullptr;
    for (const std::uint8_t* p = f.runs.data(); ReadLE32U(p) != 0x7FFF7FFF;) {
        const std::uint32_t h = ReadLE32U(p);
        // dx is the top ten bits, dy the next ten and the count the low twelve: 0xFFFFE002 is dx
        // -1, dy -2 and two pixels.
        const int dx = signed10(h >> 22), dy = signed10(h >> 12), count = static_cast<int>(h & 0xFFF);
        const int y = ay + dy;
        for (int k = 0; k < count; ++k) {
            // Mirrors about the line between columns ax - 1 and ax: with ax 5 and dx -1 the first
            // pixel goes to column 4 plain and to column 5 mirrored.
            const int x = mirrored ? ax - dx - 1 - k : ax + dx + k;
            if (y < clip.top || y >= clip.bottom || x < clip.left || x >= clip.right) continue;
            const Color16 c = ReadLE16(&f.palette[2 * static_cast<std::size_t>(p[4 + k])]);
            Color16& d = canvas[static_cast<std::size_t>(y * kW + x)];
            if ((hue & 0x3FFF) == 0) {
                d = c;
            } else if (hue & 0x4000) {
                // Shading darkens what the canvas already holds, so overlapping runs shade a pixel
                // twice and the order of runs matters. Red 10 gives level 13, and red above 23 is
                // held at 0.
                d = (hue & 0x8000) && !grey(c) ? c : ShadePixel(d, std::max(0, 23 - Red5(c)));
            } else {
                // The red channel alone picks the ramp entry, even for coloured pixels under a
                // full hue.
                d = !record || ((hue & 0x8000) && !grey(c)) ? c : record->colors[Red5(c)];
            }
        }
        // A run of count 0 still moves on by its four header bytes, so the walk cannot stall.
        p += 4 + count;
    }
}

} // namespace

TEST(AnimFrameReference, EveryHueModeMirroredOrNotMatchesThePlainForm) {
    HueManager::LoadImage(qxfix::MakeHuesFile(qxfix::DefaultHues()));
    g_viewX = g_viewY = 0;
    std::mt19937 rng(32);
    // In order: no hue, full, partial, shading, partial shading, a number past the table in both
    // colouring modes, and mode bits without a number.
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
        // The centre ranges from -5 to 44 and may lie outside the frame, which gives run offsets
        // of both signs.
        frame.centerX = static_cast<int>(rng() % 50) - 5;
        frame.centerY = static_cast<int>(rng() % 50) - 5;
        for (int i = 0; i < frame.width * frame.height; ++i) frame.pixels.push_back(rng() % 4 ? static_cast<int>(rng() % 256) : -1);
        const qxfix::Bytes item = qxfix::MakeAnimItem(palette, {frame});
        AnimFrame f;
        if (!ReadAnimFrame(item, 0, &f)) continue;
        ++read;
        const int ax = static_cast<int>(rng() % 100) - 10, ay = static_cast<int>(rng() % 100) - 10;
        // Odd cases use the whole canvas. Even ones start at 0 to 29 and end at 40 to 79, so the
        // clip is never empty and never leaves the canvas.
        const ScreenRect clip = n % 2 ? ScreenRect{0, 0, kW, kH}
                                      : ScreenRect{static_cast<int>(rng() % 30), static_cast<int>(rng() % 30),
                                                   40 + static_cast<int>(rng() % 40), 40 + static_cast<int>(rng() % 40)};
        for (bool mirrored : {false, true})
            for (std::uint16_t hue : hues) {
                std::vector<Color16> got(kW * kH), expected;
                // As 37 is odd and the canvas has fewer than 0x8000 pixels, no two pixels start
                // with the same colour. A stray write shows up, and the shading modes get varied
                // input.
                for (int i = 0; i < kW * kH; ++i) got[static_cast<std::size_t>(i)] = static_cast<Color16>((i * 37) & 0x7FFF);
                expected = got;
                SetBlitTarget(got.data(), kW);
                BlitAnimFrame(mirrored, hue, ax, ay, clip, f);
                referenceBlit(mirrored, hue, ax, ay, clip, f, expected);
                ASSERT_TRUE(got == expected) << "case " << n << " hue " << std::hex << hue << (mirrored ? " mirrored" : "");
            }
    }
    // Guards against a pass that compared almost nothing, should the reader start to refuse good
    // frames.
    EXPECT_GT(read, 100); // frames without pixels read as none
}

namespace {

// One run relative to the anchor. Nothing here sorts or merges runs, so a test can make
// overlapping, empty and rising ones.
struct RawRun {
    int dx, dy;
    std::vector<std::uint8_t> indices;
};

// An animation item of one frame with the runs as given, in their order.
qxfix::Bytes rawAnimItem(const std::vector<std::uint16_t>& palette, const std::vector<RawRun>& runs) {
    qxfix::Bytes out;
    const auto put = [&out](std::uint32_t v, int bytes) {
        for (int b = 0; b < bytes; ++b) out.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
    };
    for (int i = 0; i < 256; ++i) put(palette[static_cast<std::size_t>(i)], 2);
    put(1, 4);
    put(4 + 4, 4); // the frame follows the count and its offset
    // Centre and size stay 0: the test requires such a frame to be read, and its pixels are placed
    // by the run offsets.
    put(0, 2), put(0, 2), put(0, 2), put(0, 2);
    for (const RawRun& r : runs) {
        // Inverse of the decoding above: dy -3 is stored as 0x3FD. The length is not masked and
        // must stay below 4096; the test uses at most 24.
        put(static_cast<std::uint32_t>(r.indices.size()) | ((static_cast<std::uint32_t>(r.dy) & 0x3FF) << 12) |
                ((static_cast<std::uint32_t>(r.dx) & 0x3FF) << 22),
            4);
        out.insert(out.end(), r.indices.begin(), r.indices.end());
    }
    // Read as a run header this would have dx 511, while the test keeps dx between -25 and 24, so
    // no run can be taken for the end.
    put(0x7FFF7FFF, 4);
    return out;
}

} // namespace

// Unhued frames of the data files are drawn from images made on their first draw: they must draw
// as the same bytes do from outside the cache, mirrored or not, however clipped; so must frames
// whose runs overlap, are empty, or do not go down the rows.
TEST(AnimFrameReference, FramesOfTheDataFilesDrawAsTheSameBytesOutsideThem) {
    HueManager::LoadImage(qxfix::MakeHuesFile(qxfix::DefaultHues()));
    std::mt19937 rng(33);
    constexpr int kFirst = 1000, kCount = 80;
    std::vector<qxfix::Bytes> items;
    for (int n = 0; n < kCount; ++n) {
        std::vector<std::uint16_t> palette(256);
        for (auto& c : palette) c = static_cast<Color16>(rng()); // the high bit too
        std::vector<RawRun> runs;
        const int count = static_cast<int>(rng() % 40);
        // dy starts between -59 and 0 and often stays the same from run to run, so several runs
        // share a row and may overlap.
        for (int r = 0, dy = -static_cast<int>(rng() % 60); r < count; ++r) {
            // Mostly down the rows; every fourth frame now and then goes back up.
            dy += n % 4 == 3 && rng() % 5 == 0 ? -3 : static_cast<int>(rng() % 2);
            RawRun run{static_cast<int>(rng() % 50) - 25, dy, {}};
            const int length = rng() % 9 == 0 ? 0 : 1 + static_cast<int>(rng() % 24);
            for (int k = 0; k < length; ++k) run.indices.push_back(static_cast<std::uint8_t>(rng()));
            runs.push_back(std::move(run));
        }
        // The bytes are kept as well as installed, because the uncached read below needs the same
        // ones.
        items.push_back(rawAnimItem(palette, runs));
    }
    qxfix::InstallOptions options;
    for (int n = 0; n < kCount; ++n) qxfix::SetItem(options.gameData.items[6], kFirst + n, qxfix::IndexedItem::Of(items[static_cast<std::size_t>(n)]));
    qxtest::WorldScene scene(options);
    g_viewX = g_viewY = 0;
    for (int n = 0; n < kCount; ++n) {
        AnimFrame cached, outside;
        ASSERT_TRUE(GetAnimFrame(kFirst + n, 0, &cached)) << n;
        ASSERT_TRUE(ReadAnimFrame(items[static_cast<std::size_t>(n)], 0, &outside)) << n;
        const int ax = static_cast<int>(rng() % 100) - 10, ay = static_cast<int>(rng() % 120);
        const ScreenRect clip = n % 2 ? ScreenRect{0, 0, kW, kH}
                                      : ScreenRect{static_cast<int>(rng() % 30), static_cast<int>(rng() % 30),
                                                   40 + static_cast<int>(rng() % 40), 40 + static_cast<int>(rng() % 40)};
        for (int pass = 0; pass < 2; ++pass) // the first draw makes the image, the second uses it
            for (bool mirrored : {false, true})
                for (std::uint16_t hue : {std::uint16_t{0}, std::uint16_t{5}}) {
                    std::vector<Color16> got(kW * kH), expected;
                    for (int i = 0; i < kW * kH; ++i) got[static_cast<std::size_t>(i)] = static_cast<Color16>((i * 37) & 0x7FFF);
                    expected = got;
                    SetBlitTarget(got.data(), kW);
                    BlitAnimFrame(mirrored, hue, ax, ay, clip, cached);
                    // The target moves to the second canvas between the draws; without this both
                    // frames would land in the first.
                    SetBlitTarget(expected.data(), kW);
                    BlitAnimFrame(mirrored, hue, ax, ay, clip, outside);
                    ASSERT_TRUE(got == expected) << "frame " << n << " hue " << hue << (mirrored ? " mirrored" : "");
                }
    }
}
