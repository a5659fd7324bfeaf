// Indexed game data served from the hard disk, from the CD through the cache, and patched.
#include "core/CApp.h"
#include "core/CDHDCache.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/QXReport.h"
#include "fixtures/ArtWriter.h"
#include "fixtures/InstallWriter.h"
#include "platform/markers.h"
#include "render/AnimData.h"
#include "render/Font.h"
#include "render/HueManager.h"
#include "support/ClientProcess.h"
#include "support/TestEnvironment.h"
#include "world/TileData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

namespace {

using qxfix::Bytes;
using qxfix::IndexedItem;
using qxfix::PatternBytes;
using qxfix::VerdataRecord;

enum class Mode { HardDisk, CD, Mixed };

std::string logText() { return qxtest::ReadFile(QXReport::reportFilePath()); }

struct Started {
    std::string install, cdClient;
};

// Writes the data, starts the file manager and the cache the way start-up does, and loads the
// patch records. CD: every data file in the CD folder; Mixed: the index files on the hard disk.
Started StartCache(Mode mode, const qxfix::GameData& data = qxfix::DefaultGameData(), int cacheMegabytes = 1,
                   const std::function<void(const Started&)>& beforeInit = {}) {
    const std::string root = qxtest::MakeTempDir("data");
    qxfix::InstallOptions options;
    options.gameData = data;
    if (mode != Mode::HardDisk) options.cdFolder = root + "/cd/";
    Started s;
    s.install = qxfix::WriteInstallFolder(root + "/install", options).folder;
    s.cdClient = root + "/cd/client/";
    if (mode == Mode::Mixed)
        for (int f = 1; f < 17; f += 2)
            std::filesystem::copy_file(s.cdClient + qxfix::kDataFileNames[f], s.install + qxfix::kDataFileNames[f]);
    if (mode != Mode::HardDisk && std::filesystem::exists(s.cdClient + "verdata.mul"))
        std::filesystem::rename(s.cdClient + "verdata.mul", s.install + "verdata.mul");
    if (beforeInit) beforeInit(s);

    FileManager::startup();
    std::snprintf(CApp::installPath, sizeof CApp::installPath, "%s", FileManager::getHDPath());
    CApp::hdConfig = mode == Mode::HardDisk ? HDConfig::MaxHD : HDConfig::CD;
    cfg::CacheSize = cacheMegabytes;
    CDHDCache::startup();
    CDHDCache::Init();
    LoadVersionFile();
    return s;
}

// A copy of the item, or nothing; the length must be 0 exactly when there is no item.
std::optional<Bytes> Item(int index, int data, int n, std::int32_t* extra = nullptr) {
    std::int32_t length = -1, x = 0;
    const std::uint8_t* p = CDHDCache::GetCacheItem(index, data, n, &length, &x);
    if (extra) *extra = x;
    if (!p) {
        EXPECT_EQ(length, 0) << "item " << n << " of " << data;
        return std::nullopt;
    }
    return Bytes(p, p + length);
}

std::optional<Bytes> Record(int file, int n, std::size_t size) {
    const std::uint8_t* p = CDHDCache::GetRecord(file, n);
    if (!p) return std::nullopt;
    return Bytes(p, p + size);
}

class ServedItems : public ::testing::TestWithParam<Mode> {};

TEST_P(ServedItems, ItemsAnswerByTheirIndexRecords) {
    StartCache(GetParam());
    struct Case {
        int index, data, item;
        std::optional<Bytes> bytes;
        std::int32_t extra;
    };
    std::vector<Case> cases;
    for (int d = 2; d <= 14; d += 2) {
        cases.push_back({d - 1, d, 0, PatternBytes(d, 0, 16), 0});
        cases.push_back({d - 1, d, 1, PatternBytes(d, 1, 40), 0x00200010});
        cases.push_back({d - 1, d, 2, std::nullopt, 0});       // offset -1
        cases.push_back({d - 1, d, 3, PatternBytes(d, 3, 8), 3});
        for (int corrupt : {4, 5, 6}) cases.push_back({d - 1, d, corrupt, std::nullopt, 0});
        for (int outside : {7, 4095, 4096, -1, 1 << 30}) cases.push_back({d - 1, d, outside, std::nullopt, 0});
        cases.push_back({d - 1, d, 200, PatternBytes(100 + d, 200, 24), 200}); // patch record
    }
    const Bytes skill0{1, 'S', 'k', 'i', 'l', 'l', ' ', '0', '0', 0};
    cases.push_back({15, 16, 0, skill0, 0});
    cases.push_back({15, 16, 49, std::nullopt, 0});
    cases.push_back({15, 16, 50, std::nullopt, 0});
    cases.push_back({15, 16, 51, std::nullopt, 0});
    cases.push_back({2, 4, 0, std::nullopt, 0}); // a data file is no index
    cases.push_back({3, 17, 0, std::nullopt, 0});

    for (int pass = 0; pass < 2; ++pass) { // the second pass hits the cache
        for (const Case& c : cases) {
            std::int32_t extra = -1;
            const auto got = Item(c.index, c.data, c.item, &extra);
            EXPECT_EQ(got, c.bytes) << "item " << c.item << " of file " << c.data << " pass " << pass;
            if (c.bytes) {
                EXPECT_EQ(extra, c.extra) << "item " << c.item << " of file " << c.data;
            }
        }
        for (int block = 0; block < 8; ++block)
            EXPECT_EQ(Record(0, block, 196), qxfix::MapBlock(static_cast<std::uint16_t>(3 + block), 0, block));
        EXPECT_FALSE(CDHDCache::GetRecord(0, 8)) << "past the map's end";
        EXPECT_FALSE(CDHDCache::GetRecord(0, -1));
        EXPECT_FALSE(CDHDCache::GetRecord(4, 0)) << "variable-length items have no fixed records";
        EXPECT_EQ(Record(0, 200, 196), qxfix::MapBlock(0x44, 5, 200));
    }
    EXPECT_EQ(CDHDCache::IsOnHardDisk(4), GetParam() == Mode::HardDisk);
    EXPECT_EQ(CDHDCache::IsOnHardDisk(3), GetParam() != Mode::CD);
}

TEST_P(ServedItems, EmptyFilesAreEmptyNotBroken) {
    qxfix::GameData data = qxfix::DefaultGameData();
    data.items[14].clear(); // zero-length "multi.idx" and "multi.mul"
    data.map.clear();
    StartCache(GetParam(), data);
    EXPECT_FALSE(Item(13, 14, 0));
    EXPECT_FALSE(CDHDCache::GetRecord(0, 0));
    EXPECT_EQ(Item(3, 4, 0), PatternBytes(4, 0, 16));
}

TEST_P(ServedItems, DataFileNamesMatchInAnyLetterCase) {
    StartCache(GetParam(), qxfix::DefaultGameData(), 1, [](const Started& s) {
        const std::string folder = GetParam() == Mode::HardDisk ? s.install : s.cdClient;
        std::filesystem::rename(folder + "art.mul", folder + "ART.MUL");
    });
    EXPECT_EQ(Item(3, 4, 1), PatternBytes(4, 1, 40));
}

INSTANTIATE_TEST_SUITE_P(Modes, ServedItems, ::testing::Values(Mode::HardDisk, Mode::CD, Mode::Mixed),
                         [](const auto& info) {
                             return std::string(info.param == Mode::HardDisk ? "HardDisk"
                                                : info.param == Mode::CD     ? "CD"
                                                                             : "Mixed");
                         });

TEST(DataCache, ABigItemMayEvictTheIndexGroupItWasFoundThrough) {
    // A cache of 903,976 data bytes: the 49,152-byte index group and the first item leave too
    // little room for the second, so serving it evicts the index group its record came from.
    qxfix::GameData data = qxfix::DefaultGameData();
    data.items[4] = {IndexedItem::Of(PatternBytes(4, 0, 100), 1), IndexedItem::Of(PatternBytes(4, 1, 880000), 2),
                     IndexedItem::Of(PatternBytes(4, 2, 950000), 3)};
    StartCache(Mode::CD, data);

    std::int32_t extra = 0;
    EXPECT_EQ(Item(3, 4, 0), PatternBytes(4, 0, 100));
    EXPECT_EQ(Item(3, 4, 1, &extra), PatternBytes(4, 1, 880000));
    EXPECT_EQ(extra, 2);
    EXPECT_FALSE(Item(3, 4, 2)) << "larger than the whole cache";
    EXPECT_NE(logText().find("do not fit in a cache of 903976 bytes"), std::string::npos);
    EXPECT_EQ(Item(3, 4, 0), PatternBytes(4, 0, 100)) << "the cache goes on serving";
}

TEST(DataCache, WithoutACacheCdItemsAnswerNoData) {
    StartCache(Mode::CD, qxfix::DefaultGameData(), 0);
    EXPECT_TRUE(CDHDCache::CacheFilePath().empty());
    EXPECT_FALSE(Item(3, 4, 0));
    EXPECT_NE(logText().find("CDHDCache::GetCacheItem(2): code would have crashed. returning 0 instead."),
              std::string::npos);
}

TEST(DataCache, CacheFileIsNamedByInstanceAndRemovedAtShutdown) {
    StartCache(Mode::CD);
    const std::string path = CDHDCache::CacheFilePath();
    EXPECT_EQ(std::filesystem::path(path).filename(), "cache0.qx");
    EXPECT_EQ(std::filesystem::file_size(path), 1000000u);
    EXPECT_NE(logText().find("CDHDCache::Init(): making a cache of size 1000000 bytes."), std::string::npos);
    CDHDCache::shutdown();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_NE(logText().find("CDHDCache::shutdown: removing cache file '" + path + "'"), std::string::npos);
}

TEST(DataCache, CacheGoesToTheUserCacheFolderWhenTheInstallFolderRefusesIt) {
    StartCache(Mode::CD, qxfix::DefaultGameData(), 1, [](const Started& s) {
        std::filesystem::create_directory(s.install + "cache0.qx"); // no file can be made there
    });
    EXPECT_EQ(CDHDCache::CacheFilePath(), qxtest::ScratchDir() + "/cache/quendaro/cache0.qx");
    EXPECT_EQ(Item(3, 4, 0), PatternBytes(4, 0, 16));
}

TEST(DataCache, SecondInstanceUsesTheSecondCacheFile) {
    bool held = false;
    auto first = platform::NamedMarker::Create("QXReport::startup", &held); // another client's report log
    ASSERT_TRUE(first);
    StartCache(Mode::CD);
    ASSERT_EQ(QXReport::getInstanceNumber(), 1);
    EXPECT_EQ(std::filesystem::path(CDHDCache::CacheFilePath()).filename(), "cache1.qx");
}

TEST(DataCache, FullHardDiskInstallMakesNoCacheFile) {
    const Started s = StartCache(Mode::HardDisk);
    EXPECT_TRUE(CDHDCache::CacheFilePath().empty());
    EXPECT_FALSE(std::filesystem::exists(s.install + "cache0.qx"));
    EXPECT_NE(logText().find("CDHDCache::Init(): CApp::hdConfig == MaxHD."), std::string::npos);
}

TEST(DataCache, NothingIsServedOnceShutdownHasBegun) {
    StartCache(Mode::HardDisk);
    ASSERT_TRUE(Item(3, 4, 0));
    shutdownSequenceStarted = true;
    EXPECT_FALSE(Item(3, 4, 0));
    EXPECT_EQ(QXReport::lastLine(), "CDHDCache::GetCacheItem: 'shutdownSequenceStarted'. program would probably crash "
                                    "if we did not set '*size = 0' and 'return NULL'!");
}

// Patch records at the top of every table, so the default data shadows nothing else.
TEST(Verdata, DefaultRecordsPatchTheTablesInPlace) {
    StartCache(Mode::HardDisk);
    EXPECT_NE(logText().find("LoadVersionFile(): mapping file '"), std::string::npos);
    EXPECT_EQ(LandTileData[16352].flags, 0x40u);
    EXPECT_EQ(LandTileData[16351].flags, 0u);
    EXPECT_STREQ(ItemTileData[16383].name, "patched item");
    EXPECT_EQ(ItemTileData[16383].height, 9);
    EXPECT_EQ(g_animData[16376].frameCount, 4);
    EXPECT_EQ(g_animData[16376].interval, 2);
    EXPECT_EQ(HueManager::Records()[2992].colors[0], 0x1234);
    EXPECT_STREQ(HueManager::Records()[2999].name, "patched hue");
    ASSERT_TRUE(g_fonts[24]);
    EXPECT_EQ(g_fonts[24]->glyphs['A' - 32]->width, 4);
    EXPECT_EQ(g_fonts[24]->partialHue, 0u);
}

TEST(Verdata, LaterRecordsWinLengthZeroHidesAndBadRecordsAreIgnored) {
    qxfix::GameData data = qxfix::DefaultGameData();
    Bytes shortFont(100, 1);
    qxfix::HueFixture longName;
    longName.name = "ABCDEFGHIJKLMNOPQRST"; // 20 characters
    const Bytes hues = qxfix::MakeHuesFile(std::vector<qxfix::HueFixture>(8, longName));
    qxfix::AnimDataRecord anim;
    anim.frameCount = 70;
    anim.interval = 3;
    data.verdata = {
        VerdataRecord::Of(4, 0, {1, 2, 3}, 11),
        VerdataRecord::Of(4, 0, {4, 5, 6, 7}, 22),   // later: wins
        VerdataRecord::Of(4, 1, {}),                  // hides item 1
        VerdataRecord::Of(4, 1024, {9}),              // shares item 0's bucket
        VerdataRecord::Of(4, -3, {9}),
        VerdataRecord::Of(0, 3, qxfix::MapBlock(0x99, 1)),
        VerdataRecord::Of(0, 4, {1, 2}),              // too short for a map block
        VerdataRecord::Of(32, 0, Bytes(hues.begin(), hues.begin() + 4 + 8 * 88)),
        VerdataRecord::Of(31, 1, qxfix::Group(std::vector<qxfix::AnimDataRecord>(8, anim), qxfix::PutAnimData)),
        // Outside their tables or too short: nothing is written.
        VerdataRecord::Of(30, 1024, Bytes(1188, 7)),
        VerdataRecord::Of(30, 0, Bytes(100, 7)),
        VerdataRecord::Of(31, 2048, Bytes(548, 7)),
        VerdataRecord::Of(32, 375, Bytes(708, 7)),
        VerdataRecord::Of(33, 25, shortFont),
        VerdataRecord::Of(33, 1, shortFont),
        VerdataRecord::Of(34, 0, {1}),                // unknown file: ignored
    };
    VerdataRecord outside = VerdataRecord::Of(12, 0, {});
    outside.offset = 1 << 30;
    outside.length = 4;
    data.verdata.push_back(outside);
    VerdataRecord negative = VerdataRecord::Of(12, 1, {1});
    negative.length = -1;
    data.verdata.push_back(negative);

    g_animData[8].lastTick = 1234;
    StartCache(Mode::HardDisk, data);

    std::int32_t extra = 0;
    EXPECT_EQ(Item(3, 4, 0, &extra), (Bytes{4, 5, 6, 7}));
    EXPECT_EQ(extra, 22);
    EXPECT_FALSE(Item(3, 4, 1)) << "hidden although the data file has it";
    EXPECT_EQ(Item(3, 4, 1024), Bytes{9});
    EXPECT_EQ(Item(3, 4, 3), PatternBytes(4, 3, 8));
    EXPECT_EQ(Item(11, 12, 0), PatternBytes(12, 0, 16)) << "a record outside the file patches nothing";
    EXPECT_EQ(Item(11, 12, 1), PatternBytes(12, 1, 40));
    EXPECT_EQ(Record(0, 3, 196), qxfix::MapBlock(0x99, 1));
    EXPECT_FALSE(CDHDCache::GetRecord(0, 4));

    EXPECT_EQ(HueManager::Records()[0].name[19], '\0') << "names are cut to 19 characters";
    EXPECT_EQ(std::string(HueManager::Records()[7].name), "ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(HueManager::Records()[0].colors[0], 0) << "patched colours are kept as given";
    EXPECT_EQ(g_animData[8].frameCount, 64);
    EXPECT_EQ(g_animData[8].interval, 3);
    EXPECT_EQ(g_animData[8].lastTick, 1234u);
    EXPECT_EQ(LandTileData[0].flags, 0u);
    EXPECT_FALSE(g_fonts[1]);
}

TEST(Verdata, OffLeavesTheFilesAsInstalled) {
    qxfix::GameData data = qxfix::DefaultGameData();
    data.verdata.push_back(VerdataRecord::Of(4, 1, {}));
    cfg::UseVerData = false;
    StartCache(Mode::HardDisk, data);
    EXPECT_EQ(Item(3, 4, 1), PatternBytes(4, 1, 40));
    EXPECT_FALSE(Item(3, 4, 200));
    EXPECT_EQ(LandTileData[16352].flags, 0u);
}

TEST(Verdata, ATruncatedFileKeepsItsWholeRecords) {
    qxfix::GameData data = qxfix::DefaultGameData();
    data.verdata = {VerdataRecord::Of(4, 1, {}), VerdataRecord::Of(4, 0, {7}), VerdataRecord::Of(4, 3, {9})};
    StartCache(Mode::HardDisk, data, 1, [](const Started& s) {
        // The count says 3; the file ends inside the third entry, before any payload.
        std::filesystem::resize_file(s.install + "verdata.mul", 4 + 20 * 2 + 10);
    });
    EXPECT_FALSE(Item(3, 4, 1)) << "a whole record needs no payload to hide";
    EXPECT_EQ(Item(3, 4, 0), PatternBytes(4, 0, 16)) << "its payload was cut off";
    EXPECT_EQ(Item(3, 4, 3), PatternBytes(4, 3, 8));
    EXPECT_NE(logText().find("LoadVersionFile(): the file holds 2 of its 3 records."), std::string::npos);
}

TEST(DataCacheClient, StartUpMapsTheDataAndReadsThePatchRecords) {
    struct Case {
        std::vector<std::string> config;
        bool cd;
        std::vector<const char*> lines;
    };
    const std::vector<Case> cases = {
        {{}, false, {"CDHDCache::Init(): CApp::hdConfig == MaxHD."}},
        {{"HdUsage=cd", "CacheSize=1"}, true,
         {"CDHDCache::Init(): making a cache of size 1000000 bytes.", "/cd/client/art.mul', with mode 'rb'"}},
    };
    for (const Case& c : cases) {
        const std::string root = qxtest::MakeTempDir("client");
        qxfix::InstallOptions options;
        options.configLines = c.config;
        if (c.cd) options.cdFolder = root + "/cd/";
        const auto install = qxfix::WriteInstallFolder(root + "/install", options);
        qxtest::ClientRunOptions o;
        o.installFolder = install.folder;
        o.registryFile = install.registryFile;
        o.script = {"300 close"};
        const auto run = qxtest::RunClient(o);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.boxes().empty()) << run.boxes();
        std::vector<const char*> expected{"CDHDCache::startup(): begin.", "CDHDCache::Init(): begin."};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        expected.insert(expected.end(), {"LoadVersionFile(): mapping file '", "CDHDCache::shutdown: shutting down...",
                                         "CDHDCache::shutdown: shut down"});
        const std::string log = run.log();
        std::size_t at = 0;
        for (const char* line : expected) {
            at = log.find(line, at);
            ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line;
        }
        EXPECT_FALSE(std::filesystem::exists(install.folder + "cache0.qx")) << "deleted at exit";
    }
}

TEST(DataCacheDeathTest, AMissingFileEndsTheStartUp) {
    ::setenv("QX_LOG_STDERR", "1", 1);
    const auto removeGumpArt = [](const Started& s) {
        std::filesystem::remove(s.install + "gumpart.mul");
        std::filesystem::remove(s.cdClient + "gumpart.mul");
    };
    EXPECT_EXIT(StartCache(Mode::HardDisk, qxfix::DefaultGameData(), 1, removeGumpArt), ::testing::ExitedWithCode(1),
                "Failed to open 'gumpart.mul' from HD using a maximum install");
    EXPECT_EXIT(StartCache(Mode::CD, qxfix::DefaultGameData(), 1, removeGumpArt), ::testing::ExitedWithCode(1),
                "cannot open file 'gumpart.mul' from either HD or CD");
}

} // namespace
