// Static art and gump art read from the data files through the data cache.
#include "core/CApp.h"
#include "core/CDHDCache.h"
#include "core/FileManager.h"
#include "render/Blitters.h"

#include "fixtures/ArtWriter.h"
#include "fixtures/InstallWriter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr int kArtId = 0x4002, kGumpId = 5;
// Picture gives only 0 or values from 0x0400 to 0x0423 here, so a canvas pixel still holding this
// value was not written.
constexpr Color16 kSentinel = 0x0BAD;

// Pixels 1, 5, 9 and so on are 0, the holes of a keyed copy. The others hold 0x0400 plus their
// index, so a pixel read from the wrong place shows. Widths 7 and 9 are not multiples of 4, so the
// holes shift from row to row.
std::vector<Color16> Picture(int w, int h) {
    std::vector<Color16> p(static_cast<std::size_t>(w) * h);
    for (int i = 0; i < w * h; ++i) p[i] = i % 4 == 1 ? 0 : static_cast<Color16>(0x0400 + i);
    return p;
}

// Art item kArtId and gump art kGumpId in the install's data files; the items before them absent.
void StartData() {
    qxfix::InstallOptions options;
    auto& art = options.gameData.items[4];
    // Absent entries fill 0 to kArtId - 1, so the push_back below lands exactly on index kArtId.
    art.assign(kArtId, qxfix::IndexedItem::Absent());
    art.push_back(qxfix::IndexedItem::Of(qxfix::MakeStaticArtFromPixels(7, 5, Picture(7, 5))));
    auto& gumps = options.gameData.items[12];
    gumps.assign(kGumpId, qxfix::IndexedItem::Absent());
    gumps.push_back(qxfix::IndexedItem::Of(qxfix::MakeGumpArtFromPixels(9, 4, Picture(9, 4)), qxfix::GumpArtExtra(9, 4)));
    qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"), options);
    FileManager::startup();
    // The path comes from FileManager, so its startup has to run first, and the cache is started
    // only once the path and the configuration are set.
    std::snprintf(CApp::installPath, sizeof CApp::installPath, "%s", FileManager::getHDPath());
    CApp::hdConfig = HDConfig::MaxHD;
    CDHDCache::startup();
    CDHDCache::Init();
}

TEST(ArtAccess, StaticArtThroughTheCache) {
    StartData();
    const ArtItem art = GetArtItem(kArtId);
    ASSERT_FALSE(art.empty());
    EXPECT_EQ(GetRleSpriteSize(art).width, 7);
    EXPECT_EQ(GetRleSpriteSize(art).height, 5);
    const std::vector<Color16> picture = Picture(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(GetRleSpritePixel(art, x, y), picture[y * 7 + x]);

    // In turn: an absent entry, the first id past the last item, the largest int and a negative
    // id.
    for (int missing : {kArtId - 1, kArtId + 1, 0x7FFFFFFF, -1}) {
        const ArtItem none = GetArtItem(missing);
        EXPECT_TRUE(none.empty()) << missing;
        std::vector<Color16> canvas(4, kSentinel);
        SetBlitTarget(canvas.data(), 2);
        BlitRleSprite(BlitSpanCopy, none, 0, 0);
        EXPECT_EQ(canvas, std::vector<Color16>(4, kSentinel));
    }
}

TEST(ArtAccess, GumpArtThroughTheCacheTakesItsSizeFromTheIndex) {
    StartData();
    // Starting at -1 shows that the call really writes both values.
    int w = -1, h = -1;
    GetGumpArtSize(kGumpId, w, h);
    EXPECT_EQ(w, 9);
    EXPECT_EQ(h, 4);
    const std::vector<Color16> picture = Picture(9, 4);
    std::vector<Color16> canvas(10 * 5, kSentinel);
    DrawGumpArt(BlitSpanCopy, kGumpId, 1, 1, canvas.data(), 10, 5);
    // The clip is the whole canvas, so this second draw covers the same pixels and must leave the
    // same picture.
    DrawGumpArtClipped(BlitSpanCopy, kGumpId, ScreenRect{0, 0, 10, 5}, 1, 1, canvas.data(), 10, 5);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x) {
            const Color16 p = picture[y * 9 + x];
            // A hole leaves the canvas as it was, while GetGumpArtPixel reports it as 0.
            EXPECT_EQ(canvas[(y + 1) * 10 + x + 1], p ? p : kSentinel);
            EXPECT_EQ(GetGumpArtPixel(kGumpId, x, y), p);
        }

    for (int missing : {kGumpId - 1, kGumpId + 1, -5}) {
        // w and h still hold 9 and 4 from above, so a missing id has to set them to 0 rather than
        // leave them alone.
        GetGumpArtSize(missing, w, h);
        EXPECT_EQ(w, 0) << missing;
        EXPECT_EQ(h, 0) << missing;
        EXPECT_EQ(GetGumpArtPixel(missing, 0, 0), 0);
        std::vector<Color16> untouched(10 * 5, kSentinel);
        // The word copy writes zeros too, so even a blank picture drawn for a missing id would
        // show.
        DrawGumpArt(BlitSpanCopyWords, missing, 0, 0, untouched.data(), 10, 5);
        EXPECT_EQ(untouched, std::vector<Color16>(10 * 5, kSentinel));
    }
}

} // namespace
