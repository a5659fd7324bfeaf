// The test shard program that the run command starts beside the client.
#include "platform/process.h"

#include <gtest/gtest.h>

TEST(TestShardProgram, EndsByItselfOnceTheWatchedProcessIsGone) {
    // No process has this id (it is above the largest the system hands out).
    EXPECT_EQ(platform::RunProgramAndWait({QX_TEST_SHARD_EXE, "--login-port", "0", "--game-port", "0", "--watch",
                                           "2147483000"},
                                          ""),
              0);
    EXPECT_EQ(platform::RunProgramAndWait({QX_TEST_SHARD_EXE, "--watch"}, ""), 2);
    EXPECT_EQ(platform::RunProgramAndWait({QX_TEST_SHARD_EXE, "--login-port", "70000"}, ""), 2);
}
