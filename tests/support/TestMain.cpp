// Every test process gets its own folders and the headless backend before anything runs.
#include "support/ProcessReset.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qxtest::PrepareProcess();
    ::testing::InitGoogleTest(&argc, argv);
    qxtest::InstallProcessReset();
    return RUN_ALL_TESTS();
}
