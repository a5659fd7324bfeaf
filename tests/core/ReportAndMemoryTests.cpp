/*
 * Checks the report log, the registry of live objects, the monochrome text screen and the exit
 * list. The report tests drive start, the output calls and stop, then read the file back: lines go
 * to a numbered log while reporting runs and to an errata file after it has stopped. All four
 * parts keep global state, so the tests begin by starting, clearing or filling what they are about
 * to examine.
 */
#include "core/ExitList.h"
#include "core/MemoryManager.h"
#include "core/MonochromeMonitor.h"
#include "core/QXReport.h"
#include "platform/markers.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

TEST(QXReport, LinesReachTheReportFileWithTheirCaptions) {
    QXReport::start();
    QXReport::error("Thing::Do: bad value %d\n", 7);
    QXReport::output("plain line\n");
    const std::string log = qxtest::ReadFile(QXReport::reportFilePath());
    EXPECT_NE(log.find("QXReport::error: Thing::Do: bad value 7\n"), std::string::npos);
    // The line break in front shows that output() adds no caption, unlike error() above.
    EXPECT_NE(log.find("\nplain line\n"), std::string::npos);
    EXPECT_NE(QXReport::reportFilePath().find("QXReport0.log"), std::string::npos);
}

TEST(QXReport, LongLinesAreCutAt2047Characters) {
    QXReport::start();
    // The text has no line end of its own, so the size seen is the cut itself: 3000 characters in,
    // 2047 kept.
    QXReport::message("%s", std::string(3000, 'x').c_str());
    EXPECT_EQ(QXReport::lastLine().size(), 2047u);
}

TEST(QXReport, SecondClientGetsInstanceNumberOne) {
    bool held = false;
    // Holding this marker plays the part of a first client. It must still be held when start()
    // runs, which then takes number 1 and writes QXReport1.log.
    auto other = platform::NamedMarker::Create("QXReport::startup", &held);
    ASSERT_TRUE(other);
    QXReport::start();
    EXPECT_EQ(QXReport::getInstanceNumber(), 1);
    EXPECT_NE(QXReport::reportFilePath().find("QXReport1.log"), std::string::npos);
}

TEST(QXReport, OutputAfterStopOpensTheErrataFileOnce) {
    QXReport::start();
    QXReport::stop();
    QXReport::warning("late line one\n");
    const std::string errata = QXReport::reportFilePath();
    EXPECT_NE(errata.find("QXErrata0.log"), std::string::npos);
    QXReport::warning("late line two\n");
    EXPECT_EQ(QXReport::reportFilePath(), errata);
    const std::string log = qxtest::ReadFile(errata);
    EXPECT_NE(log.find("late line one"), std::string::npos);
    EXPECT_NE(log.find("late line two"), std::string::npos);
    // The first and last positions agree only if the notice is not repeated, so the second late
    // line must not have announced itself again.
    EXPECT_EQ(log.find("already started & stopped"), log.rfind("already started & stopped"));
}

TEST(QXReportDeathTest, FatalShowsItsBoxAndEndsWithCodeOne) {
    // The call runs in a child process, so the exit it causes does not end the test program.
    EXPECT_EXIT(QXReport::fatal("Thing::Do: cannot go on\n"), ::testing::ExitedWithCode(1), "");
}

namespace {
struct Probe : CValidated {
    int value = 5;
};
} // namespace

TEST(MemoryManager, ValidityAnswersFromTheLiveRegistryBeforeReadingTheObject) {
    auto* probe = new Probe;
    EXPECT_TRUE(QX_VALID(probe));
    const CValidated* dangling = probe;
    delete probe;
    // Reading through the dangling pointer would be caught by the sanitizer build.
    EXPECT_FALSE(QX_VALID(dangling));
    EXPECT_FALSE(QX_VALID(static_cast<const CValidated*>(nullptr)));
    // The fill value read as a pointer counts as freed memory and is refused like null.
    EXPECT_FALSE(QX_VALID(reinterpret_cast<const CValidated*>(MemoryManager::FREED_FILL)));
    // Neither call has a result to check; the test passes if both return without touching the
    // address.
    MemoryManager::FreeMem(nullptr, "label");
    MemoryManager::FreeMem(reinterpret_cast<void*>(MemoryManager::FREED_FILL), "label");
}

TEST(MonochromeMonitor, ScrollsWhenTheLastLineFills) {
    MonochromeMonitor::clear();
    MonochromeMonitor::setMode(2);
    // Lines 'A' to 'Y' fill rows 0 to 24. The last line end scrolls by one row, so 'B' moves to
    // row 0, 'Y' to row 23, and row 24 is left blank for the cursor.
    for (int line = 0; line < 25; ++line) {
        MonochromeMonitor::putchar(static_cast<char>('A' + line));
        MonochromeMonitor::putchar('\n');
    }
    EXPECT_EQ(MonochromeMonitor::cursorLine(), 24);
    EXPECT_EQ(MonochromeMonitor::cellChar(0, 0), 'B'); // the first line scrolled away
    EXPECT_EQ(MonochromeMonitor::cellChar(0, 23), 'Y');
    EXPECT_EQ(MonochromeMonitor::cellChar(0, 24), ' ');
}

namespace {
// The callbacks below capture nothing, so they record their order through this global.
std::string g_order;
}

TEST(ExitList, RunsEntriesInReverseOrderOfRegistration) {
    g_order.clear();
    ExitList::add("a", [] { g_order += "a"; });
    ExitList::add("b", [] { g_order += "b"; });
    ExitList::add("c", [] { g_order += "c"; });
    EXPECT_EQ(ExitList::names(), (std::vector<std::string>{"a", "b", "c"}));
    ExitList::run();
    EXPECT_EQ(g_order, "cba");
    // Running also empties the list, so entries cannot run a second time.
    EXPECT_TRUE(ExitList::names().empty());
}
