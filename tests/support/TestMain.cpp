// Every test process gets its own folders and the headless backend before anything runs.
#include "support/ProcessReset.h"
#include "support/TestEnvironment.h"
#include "support/TestStateReset.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qxtest::PrepareProcess();
    ::testing::InitGoogleTest(&argc, argv);
    qxtest::InstallProcessReset();
    qxtest::ResetStateAfterEachTest();
    return RUN_ALL_TESTS();
}
