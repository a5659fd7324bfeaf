// The client program reading and rewriting its configuration.
#include "fixtures/InstallWriter.h"
#include "support/ClientProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

TEST(ConfigProcess, FirstLaunchReadsBothFilesAndRewritesItsFlag) {
    const auto install = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"));
    qxtest::WriteFile(install.folder + "qx.cfg", "Sound=on\r\nClientFirstLaunch=yes\r\nGamePlayWindowSize=800x600\r\n");
    qxtest::ClientRunOptions options;
    options.installFolder = install.folder;
    options.registryFile = install.registryFile;
    options.script = {"300 close"};
    const auto run = qxtest::RunClient(options);
    EXPECT_EQ(run.exitCode, 0);
    const std::string log = run.log();
    EXPECT_NE(log.find("CApp::readConfig: 'qx.cfg'"), std::string::npos);
    EXPECT_NE(log.find("CApp::readConfig: 'login.cfg'"), std::string::npos);
    // Closing the window saves every option after the lines of other keys.
    const std::string saved = qxtest::ReadFile(install.folder + "qx.cfg");
    EXPECT_EQ(saved.rfind("ClientFirstLaunch=no\r\n;------------------------------\r\n", 0), 0u) << saved;
    for (const char* line : {"\nSound=on\r\n", "\nGamePlayWindowSize=800x600\r\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line;
}
