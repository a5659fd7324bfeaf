// The direct copies of static art and gump art against a plain reference form (each item's
// picture worked out first, then copied through the clip) on seeded random items.
#include "core/Config.h"
#include "fixtures/ArtWriter.h"
#include "fixtures/InstallWriter.h"
#include "fixtures/WorldWriter.h"
#include "render/Blitters.h"
#include "support/WorldScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kW = 96, kH = 72;
constexpr Color16 kBackground = 0x5555;
constexpr Color16 kUnset = 0xFFFF; // no run covers the pixel

struct Picture {
    int width = 0, height = 0;
    std::vector<Color16> pixels; // kUnset where nothing is drawn
};

ScreenRect randomClip(std::mt19937& rng, int n) {
    if (n % 3 == 0) return {0, 0, kW, kH};
    const int l = static_cast<int>(rng() % kW) - 10, t = static_cast<int>(rng() % kH) - 10;
    return {l, t, l + static_cast<int>(rng() % kW), t + static_cast<int>(rng() % kH)};
}

// Draws the picture at (x, y) inside the clip and the canvas; keyed leaves zeros out. Pixels no
// run covers stay as they are, or are written as 0 when uncoveredZero.
std::vector<Color16> reference(const Picture& p, int x, int y, const ScreenRect& clip, bool keyed,
                               bool uncoveredZero = false) {
    std::vector<Color16> out(kW * kH, kBackground);
    for (int r = 0; r < p.height; ++r)
        for (int c = 0; c < p.width; ++c) {
            const int px = x + c, py = y + r;
            if (px < std::max(clip.left, 0) || px >= std::min(clip.right, kW) || py < std::max(clip.top, 0) ||
                py >= std::min(clip.bottom, kH))
                continue;
            Color16 v = p.pixels[static_cast<std::size_t>(r * p.width + c)];
            if (v == kUnset) {
                if (keyed || !uncoveredZero) continue;
                v = 0;
            }
            if (keyed && v == 0) continue;
            out[static_cast<std::size_t>(py * kW + px)] = v;
        }
    return out;
}

// Random static art: runs at random offsets, some holding zeros, some running past the width.
Picture randomStatic(std::mt19937& rng, qxfix::Bytes& item) {
    Picture p;
    p.width = static_cast<int>(rng() % 40);
    p.height = static_cast<int>(rng() % 30);
    if (rng() % 10 == 0) p.width = p.height = 1;
    std::vector<qxfix::ArtRow> rows(static_cast<std::size_t>(p.height));
    p.pixels.assign(static_cast<std::size_t>(p.width * p.height), kUnset);
    for (int r = 0; r < p.height; ++r) {
        int column = 0;
        while (rng() % 4 != 0) {
            qxfix::ArtRun run{static_cast<int>(rng() % 8), {}};
            const int count = 1 + static_cast<int>(rng() % 20);
            for (int k = 0; k < count; ++k) run.pixels.push_back(rng() % 9 == 0 ? 0 : static_cast<std::uint16_t>(1 + rng() % 0x7FFE));
            column += run.xOffset;
            for (int k = 0; k < count && column + k < p.width; ++k)
                p.pixels[static_cast<std::size_t>(r * p.width + column + k)] = run.pixels[static_cast<std::size_t>(k)];
            column += count;
            rows[static_cast<std::size_t>(r)].push_back(std::move(run));
            if (column > p.width + 10) break;
        }
    }
    item = qxfix::MakeStaticArt(p.width, rows);
    return p;
}

// Random gump art: runs of random lengths (some empty) and colours (some 0), rows short or long.
// A row's runs are read on into the next rows' until they cover the width.
Picture randomGump(std::mt19937& rng, qxfix::Bytes& item) {
    Picture p;
    p.width = 1 + static_cast<int>(rng() % 60);
    p.height = 1 + static_cast<int>(rng() % 40);
    std::vector<qxfix::GumpRow> rows(static_cast<std::size_t>(p.height));
    std::vector<std::size_t> firstRun;
    std::vector<qxfix::GumpRun> all;
    for (auto& row : rows) {
        firstRun.push_back(all.size());
        for (int column = 0; column < p.width + 5 && rng() % 12 != 0;) {
            const qxfix::GumpRun run{static_cast<int>(rng() % 25),
                                     static_cast<std::uint16_t>(rng() % 5 == 0 ? 0 : 1 + rng() % 0x7FFE)};
            row.push_back(run);
            all.push_back(run);
            column += run.length;
        }
    }
    p.pixels.assign(static_cast<std::size_t>(p.width * p.height), kUnset);
    for (int r = 0; r < p.height; ++r) {
        int column = 0;
        for (std::size_t i = firstRun[static_cast<std::size_t>(r)]; i < all.size() && column < p.width; ++i)
            for (int k = 0; k < all[i].length && column < p.width; ++k, ++column)
                p.pixels[static_cast<std::size_t>(r * p.width + column)] = all[i].colour;
    }
    item = qxfix::MakeGumpArt(rows);
    return p;
}

// The first pixel where two canvases differ, for the failure message.
std::string firstDifference(const std::vector<Color16>& got, const std::vector<Color16>& expected) {
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != expected[i])
            return "at (" + std::to_string(i % kW) + ", " + std::to_string(i / kW) + "): " + std::to_string(got[i]) +
                   " instead of " + std::to_string(expected[i]);
    return "none";
}

} // namespace

TEST(BlitReference, StaticArtCopiesMatchOnRandomSprites) {
    std::mt19937 rng(9);
    for (int n = 0; n < 600; ++n) {
        qxfix::Bytes item;
        const Picture p = randomStatic(rng, item);
        const int x = static_cast<int>(rng() % (kW + 20)) - 20, y = static_cast<int>(rng() % (kH + 20)) - 20;
        const ScreenRect clip = randomClip(rng, n);
        const ScreenRect inside{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, kW),
                                std::min(clip.bottom, kH)};
        for (bool keyed : {false, true}) {
            std::vector<Color16> canvas(kW * kH, kBackground);
            SetBlitTarget(canvas.data(), kW);
            BlitRleSpriteClipped(keyed ? BlitSpanCopy : BlitSpanCopyWords, item, inside, x, y);
            const auto clipped = reference(p, x, y, inside, keyed);
            ASSERT_TRUE(canvas == clipped) << "clipped case " << n << (keyed ? " keyed " : " ") << firstDifference(canvas, clipped);
            // Where the whole sprite fits, the unclipped blit.
            if (x >= 0 && y >= 0 && x + p.width <= kW && y + p.height <= kH) {
                std::fill(canvas.begin(), canvas.end(), kBackground);
                BlitRleSprite(keyed ? BlitSpanCopy : BlitSpanCopyWords, item, x, y);
                const auto whole = reference(p, x, y, {0, 0, kW, kH}, keyed);
                ASSERT_TRUE(canvas == whole) << "case " << n << (keyed ? " keyed " : " ") << firstDifference(canvas, whole);
            }
        }
    }
}

// Items of the data cache are checked once and whole ones drawn without per-run checks: they must
// draw as the same bytes do from outside the cache, whole, cut short or running past the width.
TEST(BlitReference, StaticArtOfTheDataCacheDrawsAsTheSameBytesOutsideIt) {
    constexpr int kFirst = 0x4000 + 0x100, kCount = 300;
    std::mt19937 rng(11);
    std::vector<qxfix::Bytes> items;
    qxfix::InstallOptions options;
    for (int n = 0; n < kCount; ++n) {
        qxfix::Bytes item;
        randomStatic(rng, item);
        if (n % 4 == 3 && item.size() > 9) item.resize(9 + rng() % (item.size() - 9)); // cut short
        qxfix::SetItem(options.gameData.items[4], kFirst + n, qxfix::IndexedItem::Of(item));
        items.push_back(std::move(item));
    }
    qxtest::WorldScene scene(options);
    const BlitSpanFunc spans[] = {BlitSpanCopyWords, BlitSpanCopy, BlitSpanHalfBlend};
    for (int n = 0; n < kCount; ++n) {
        const ArtItem cached = GetArtItem(kFirst + n);
        ASSERT_EQ(cached.size(), items[static_cast<std::size_t>(n)].size());
        const int x = static_cast<int>(rng() % kW) - 10, y = static_cast<int>(rng() % kH) - 10;
        const ScreenRect clip = randomClip(rng, n);
        const ScreenRect inside{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, kW),
                                std::min(clip.bottom, kH)};
        const SpriteSize size = GetRleSpriteSize(cached);
        const bool fits = x >= 0 && y >= 0 && x + size.width <= kW && y + size.height <= kH;
        for (BlitSpanFunc span : spans) {
            std::vector<Color16> got(kW * kH, kBackground), expected(kW * kH, kBackground);
            const auto draw = [&](std::vector<Color16>& canvas, ArtItem art) {
                SetBlitTarget(canvas.data(), kW);
                BlitRleSpriteClipped(span, art, inside, x, y);
                if (fits) BlitRleSprite(span, art, x, y);
            };
            draw(got, GetArtItem(kFirst + n));
            draw(expected, items[static_cast<std::size_t>(n)]);
            ASSERT_TRUE(got == expected) << "item " << n << " " << firstDifference(got, expected);
        }
    }
}

TEST(BlitReference, GumpArtCopiesMatchOnRandomArt) {
    cfg::use565 = false;
    std::mt19937 rng(10);
    for (int n = 0; n < 600; ++n) {
        qxfix::Bytes item;
        const Picture p = randomGump(rng, item);
        const GumpArt art{item, p.width, p.height};
        const int x = static_cast<int>(rng() % (kW + 20)) - 20, y = static_cast<int>(rng() % (kH + 20)) - 20;
        const ScreenRect clip = randomClip(rng, n);
        for (bool keyed : {false, true}) {
            std::vector<Color16> canvas(kW * kH, kBackground);
            DrawGumpArtClipped(keyed ? BlitSpanCopy : BlitSpanCopyWords, art, clip, x, y, canvas.data(), kW, kH);
            const auto expected = reference(p, x, y, clip, keyed, true);
            ASSERT_TRUE(canvas == expected) << "case " << n << (keyed ? " keyed " : " ") << firstDifference(canvas, expected);
        }
    }
}

// Gump art of the data cache is drawn from an image made on its first draw: it must draw as the
// same bytes do from outside the cache, keyed and whole, however clipped.
TEST(BlitReference, GumpArtOfTheDataCacheDrawsAsTheSameBytesOutsideIt) {
    cfg::use565 = false;
    constexpr int kFirst = 0x3A00, kCount = 200; // past the generated windows' art
    std::mt19937 rng(12);
    std::vector<std::pair<qxfix::Bytes, Picture>> items;
    qxfix::InstallOptions options;
    for (int n = 0; n < kCount; ++n) {
        qxfix::Bytes item;
        Picture p = randomGump(rng, item);
        qxfix::SetItem(options.gameData.items[12], kFirst + n,
                       qxfix::IndexedItem::Of(item, qxfix::GumpArtExtra(p.width, p.height)));
        items.emplace_back(std::move(item), std::move(p));
    }
    qxtest::WorldScene scene(options);
    for (int n = 0; n < kCount; ++n) {
        const auto& [bytes, p] = items[static_cast<std::size_t>(n)];
        const int x = static_cast<int>(rng() % (kW + 20)) - 20, y = static_cast<int>(rng() % (kH + 20)) - 20;
        const ScreenRect clip = randomClip(rng, n);
        for (int pass = 0; pass < 2; ++pass) // the first draw makes the image, the second uses it
            for (bool keyed : {false, true}) {
                std::vector<Color16> got(kW * kH, kBackground), expected(kW * kH, kBackground);
                const BlitSpanFunc span = keyed ? BlitSpanCopy : BlitSpanCopyWords;
                DrawGumpArtClipped(span, GetGumpArt(kFirst + n), clip, x, y, got.data(), kW, kH);
                DrawGumpArtClipped(span, GumpArt{bytes, p.width, p.height}, clip, x, y, expected.data(), kW, kH);
                ASSERT_TRUE(got == expected) << "item " << n << (keyed ? " keyed " : " ") << firstDifference(got, expected);
            }
    }
}

// More images than the budget holds: older ones are dropped and made again, the pixels unchanged.
TEST(BlitReference, ImagesPastTheBudgetAreMadeAgain) {
    cfg::use565 = false;
    constexpr int kFirst = 0x3B00, kCount = 6, kSide = 2048; // 8 MiB an image
    std::vector<qxfix::Bytes> items;
    qxfix::InstallOptions options;
    for (int n = 0; n < kCount; ++n) {
        std::vector<qxfix::GumpRow> rows(kSide);
        for (int r = 0; r < kSide; ++r)
            rows[static_cast<std::size_t>(r)] = {{r % 7 + n, 0}, {kSide - (r % 7 + n), static_cast<std::uint16_t>(0x100 * n + r % 31 + 1)}};
        items.push_back(qxfix::MakeGumpArt(rows));
        qxfix::SetItem(options.gameData.items[12], kFirst + n, qxfix::IndexedItem::Of(items.back(), qxfix::GumpArtExtra(kSide, kSide)));
    }
    qxtest::WorldScene scene(options);
    for (int round = 0; round < 2; ++round)
        for (int n = 0; n < kCount; ++n) {
            const int x = -(n * 300 + round * 17), y = -(n * 200 + round * 5);
            std::vector<Color16> got(kW * kH, kBackground), expected(kW * kH, kBackground);
            DrawGumpArt(BlitSpanCopy, GetGumpArt(kFirst + n), x, y, got.data(), kW, kH);
            DrawGumpArt(BlitSpanCopy, GumpArt{items[static_cast<std::size_t>(n)], kSide, kSide}, x, y, expected.data(), kW, kH);
            ASSERT_TRUE(got == expected) << "item " << n << " round " << round << " " << firstDifference(got, expected);
        }
}

// A static's image keys its transparent pixels with a value none of its pixels has: the high bit's
// half first, else the other half.
TEST(BlitReference, AStaticUsingManyValuesIsDrawnWithAKeyItDoesNotUse) {
    constexpr int kFirst = 0x4000 + 0x200;
    const auto sprite = [](int width, int height, auto value) {
        std::vector<Color16> pixels(static_cast<std::size_t>(width) * height);
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = value(i);
        return qxfix::MakeStaticArtFromPixels(width, height, pixels);
    };
    // Holes (0 is transparent) among values 0x8000 up, and every value of the high half with a
    // row of holes and runs below.
    const std::vector<qxfix::Bytes> items = {
        sprite(40, 30, [](std::size_t i) { return static_cast<Color16>(i % 5 ? 0x8000 + i : 0); }),
        sprite(256, 129, [](std::size_t i) { return static_cast<Color16>(i < 0x8000 ? 0x8000 + i : i % 3 ? i : 0); }),
    };
    qxfix::InstallOptions options;
    for (std::size_t n = 0; n < items.size(); ++n)
        qxfix::SetItem(options.gameData.items[4], kFirst + static_cast<int>(n), qxfix::IndexedItem::Of(items[n]));
    qxtest::WorldScene scene(options);
    for (std::size_t n = 0; n < items.size(); ++n)
        for (const ScreenRect clip : {ScreenRect{0, 0, kW, kH}, ScreenRect{5, 7, 60, 50}})
            for (const int at : {0, -3}) {
                std::vector<Color16> got(kW * kH, kBackground), expected(kW * kH, kBackground);
                SetBlitTarget(got.data(), kW);
                BlitRleSpriteClipped(BlitSpanCopyWords, GetArtItem(kFirst + static_cast<int>(n)), clip, at, at);
                SetBlitTarget(expected.data(), kW);
                BlitRleSpriteClipped(BlitSpanCopyWords, items[n], clip, at, at);
                ASSERT_TRUE(got == expected) << "item " << n << " " << firstDifference(got, expected);
            }
}
