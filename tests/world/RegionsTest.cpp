// "regions.mul" in its three layouts read into the region table.
#include "core/FileManager.h"
#include "core/QXReport.h"
#include "fixtures/InstallWriter.h"
#include "fixtures/WeatherFiles.h"
#include "support/TestEnvironment.h"
#include "world/RegionManager.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using qxfix::RegionLayout;

// The log is read from disk at each call, so a check sees what has been written up to then.
std::string logText() { return qxtest::ReadFile(QXReport::reportFilePath()); }

// SetUp prepares an install folder and the file manager but does not start the region manager.
// Each test first puts its "regions.mul" in place, or leaves it out, and then calls startup
// itself.
class Regions : public ::testing::Test {
protected:
    void SetUp() override {
        folder = qxfix::WriteInstallFolder(qxtest::MakeTempDir("regions")).folder;
        FileManager::startup();
    }
    // The file name is appended directly, so folder has to end with a separator. Building the
    // string from the iterators keeps zero bytes, which would end a C string early.
    void Write(const qxfix::Bytes& bytes) const {
        qxtest::WriteFile(folder + "regions.mul", std::string(bytes.begin(), bytes.end()));
    }
    std::string folder;
};

TEST_F(Regions, EachLayoutIsReadIntoTheTableByRegionNumber) {
    // Each case says which optional parts its layout holds; extras is how many of the three extra
    // values are in the file. Parts that a layout lacks must read as empty or 0.
    struct Case {
        RegionLayout layout;
        const char* name;
        bool secondName;
        int extras;
        bool flag, last;
    };
    const Case cases[] = {
        {RegionLayout::Oldest, "oldest", false, 0, false, false},
        {RegionLayout::Face, "0xFACE", true, 2, true, false},
        {RegionLayout::Newest, "newest", true, 3, true, true},
    };
    const auto sample = qxfix::SampleRegions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(qxfix::SampleRegionsFile(c.layout));
        // Startup runs once per layout within the same test, so each round also depends on the
        // table being emptied first.
        RegionManager::startup();
        int stored = 0;
        for (int n = 0; n < RegionManager::kRegionCount; ++n) stored += RegionManager::GetRegion(n) != nullptr;
        // 1, 2 and 7: the later record for 2 replaced the first; 8192 and -1 are skipped, and the
        // short last record (9) ends the read.
        EXPECT_EQ(stored, 3);
        EXPECT_EQ(RegionManager::GetRegion(9), nullptr);
        // 8192 is one past the last region number and must give null.
        EXPECT_EQ(RegionManager::GetRegion(8192), nullptr);
        // Each pair is a region number and the index of its record in the sample. Region 2 is
        // compared with record 3, the later of its two.
        for (const auto& [number, index] : {std::pair{1, 0}, std::pair{2, 3}, std::pair{7, 2}}) {
            const RegionRecord* r = RegionManager::GetRegion(number);
            ASSERT_NE(r, nullptr) << number;
            const qxfix::RegionFixture& want = sample[static_cast<std::size_t>(index)];
            EXPECT_EQ(std::string(r->name), want.name);
            for (int i = 0; i < 6; ++i) EXPECT_EQ(r->fields[i], want.fields[static_cast<std::size_t>(i)]);
            EXPECT_EQ(std::string(r->secondName), c.secondName ? want.secondName : "");
            // For the 0xFACE layout extras is 2, so values 0 and 1 come from the file and value 2
            // must be 0.
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(r->extra[i], i < c.extras ? want.extra[static_cast<std::size_t>(i)] : 0) << i;
            EXPECT_EQ(r->flag, c.flag ? want.flag : 0);
            EXPECT_EQ(r->last, c.last ? want.last : 0);
        }
    }
    // This is checked once over the whole log, so it shows that the line was written in at least
    // one of the three rounds.
    EXPECT_NE(logText().find("QXReport::message: RegionManager::readRegionsIntoMemory: ???.\n"), std::string::npos);
}

TEST_F(Regions, AtMost8192RecordsAreRead) {
    std::vector<qxfix::RegionFixture> records(8193);
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].name = "r";
        // The numbers wrap at 8192, so the 8193rd record, at index 8192, gets number 0 again.
        records[i].number = static_cast<std::int16_t>(i % 8192);
    }
    // Record 8192 would replace region 0's name.
    records.back().name = "past the limit";
    Write(qxfix::MakeRegionsFile(RegionLayout::Newest, records));
    RegionManager::startup();
    // Region 8191 being there shows that the read went up to the limit, and region 0 keeping the
    // name "r" shows that it stopped there.
    ASSERT_NE(RegionManager::GetRegion(8191), nullptr);
    EXPECT_EQ(std::string(RegionManager::GetRegion(0)->name), "r");
}

TEST_F(Regions, AMissingFileLeavesTheTableEmptyWithItsLogLine) {
    // Nothing was written to "regions.mul" in this test, so startup meets a folder without it.
    RegionManager::startup();
    for (int n = 0; n < RegionManager::kRegionCount; ++n) ASSERT_EQ(RegionManager::GetRegion(n), nullptr) << n;
    // The last line is kept without the "QXReport::error: " prefix that the log file carries.
    EXPECT_EQ(QXReport::lastLine(), "RegionManager::readRegionsIntoMemory: cannot open file 'regions.mul'.\n");
    EXPECT_NE(logText().find("QXReport::error: RegionManager::readRegionsIntoMemory: cannot open file"), std::string::npos);
}

TEST_F(Regions, StartingAgainEmptiesTheTableFirst) {
    Write(qxfix::SampleRegionsFile(RegionLayout::Newest));
    RegionManager::startup();
    ASSERT_NE(RegionManager::GetRegion(1), nullptr);
    // The file now exists but holds no records, so region 1 can only disappear if startup clears
    // the table.
    Write({});
    RegionManager::startup();
    for (int n = 0; n < RegionManager::kRegionCount; ++n) ASSERT_EQ(RegionManager::GetRegion(n), nullptr) << n;
}

} // namespace
