/*
 * Checks that a hardware profile survives being saved and loaded, and that a web address reaches
 * the browser launcher as a single argument, with started programs recorded by the headless
 * backend.
 */
#include "core/HWProfile.h"
#include "core/Utilities.h"
#include "platform/headless.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

TEST(HWProfile, StoredCopyRoundTripsAndAMissingOneAsksForASend) {
    HWProfile stored;
    EXPECT_FALSE(HWProfile::Load(&stored));

    HWProfile p;
    ASSERT_TRUE(HWProfile::Collect(&p));
    EXPECT_LE(p.processorClock, 750);
    EXPECT_GE(p.nProcessors, 1);
    std::strcpy(p.szModemDescrip, "Model with a name");
    ASSERT_TRUE(HWProfile::Save(&p));
    ASSERT_TRUE(HWProfile::Load(&stored));
    EXPECT_TRUE(stored == p);
    // Flipping the lowest bit changes the value whatever it was, so this one field has to break
    // the equality.
    p.totalRAMInMB ^= 1;
    EXPECT_FALSE(stored == p);
}

TEST(WebPages, TheAddressIsOneArgumentAndOptionLikeAddressesAreRefused) {
    // A browser launcher on the path; the headless backend records instead of starting it.
    std::optional<qxtest::ScopedEnvironment> path;
    path.emplace("PATH", qxtest::StandInBrowserFolder());

    EXPECT_GT(LaunchHtmlHandler("http://example.invalid/a b;rm -rf x", ""), 0);
    ASSERT_EQ(platform::headless::StartedPrograms().size(), 1u);
    EXPECT_EQ(platform::headless::StartedPrograms()[0],
              (std::vector<std::string>{"xdg-open", "http://example.invalid/a b;rm -rf x"}));

    // An address that looks like an option gives -1 and starts nothing, while 0 below means that
    // no browser was found.
    EXPECT_EQ(LaunchHtmlHandler("--help", ""), -1);
    EXPECT_EQ(platform::headless::StartedPrograms().size(), 1u);

    path.reset();
    path.emplace("PATH", qxtest::MakeTempDir("empty-bin"));
    EXPECT_EQ(LaunchHtmlHandler("http://example.invalid/", ""), 0); // no browser known
}
