// The client program reading and rewriting its configuration.
#include "fixtures/InstallWriter.h"
#include "fixtures/ZfMovieWriter.h"
#include "platform/paths.h"
#include "support/ClientProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

TEST(ConfigProcess, FirstLaunchReadsBothFilesAndRewritesItsFlag) {
    const auto install = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"));
    // The flag stands between two other settings, so the comparison at the end also shows that the
    // rewrite keeps the neighbouring lines, their order and the CR LF endings.
    qxtest::WriteFile(install.folder + "qx.cfg", "Sound=on\r\nClientFirstLaunch=yes\r\nGamePlayWindowSize=800x600\r\n");
    qxtest::ClientRunOptions options;
    options.installFolder = install.folder;
    options.registryFile = install.registryFile;
    // The script closes the window, so the client ends by itself and its exit code can be checked.
    options.script = {"300 close"};
    const auto run = qxtest::RunClient(options);
    EXPECT_EQ(run.exitCode, 0);
    const std::string log = run.log();
    EXPECT_NE(log.find("CApp::readConfig: 'qx.cfg'"), std::string::npos);
    EXPECT_NE(log.find("CApp::readConfig: 'login.cfg'"), std::string::npos);
    // The flag is rewritten in its line; closing the window outside the world saves nothing more.
    EXPECT_EQ(qxtest::ReadFile(install.folder + "qx.cfg"),
              "Sound=on\r\nClientFirstLaunch=no\r\nGamePlayWindowSize=800x600\r\n");
}

TEST(ConfigProcess, ShowIntroAnimAlonePlaysTheIntroAndLeavesTheFirstLaunchFlag) {
    const auto install = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"));
    // The first-launch flag is already off, so ShowIntroAnim is the only one of the two settings
    // that can start the intro.
    qxtest::WriteFile(install.folder + "qx.cfg", "ShowIntroAnim=yes\r\nClientFirstLaunch=no\r\n");
    // A movie whose only frame builds on a key frame it never had: its warning shows it played.
    qxfix::ZfMovieWriter movie;
    movie.video(2, qxfix::ZfVectorFramePayload(1, 0, 0, 1, qxfix::Bytes(6, 0))).end();
    // The music folder has to exist before the movie can be written into it.
    platform::MakeDirectories(install.folder + "music");
    ASSERT_TRUE(movie.writeTo(install.folder + "music/intro.wve"));
    qxtest::ClientRunOptions options;
    options.installFolder = install.folder;
    options.registryFile = install.registryFile;
    options.script = {"300 close"};
    const auto run = qxtest::RunClient(options);
    EXPECT_EQ(run.exitCode, 0);
    const std::string log = run.log();
    // The warning's place in the log gives the order: the intro must have played before the main
    // loop's line was written.
    const auto played = log.find("a vector frame before any key frame is skipped");
    ASSERT_NE(played, std::string::npos);
    EXPECT_LT(played, log.find("WinMain: just before main program loop."));
    // Playing the intro must not turn the flag back on; only this line is looked for, not the
    // whole file.
    EXPECT_NE(qxtest::ReadFile(install.folder + "qx.cfg").find("ClientFirstLaunch=no\r\n"), std::string::npos);
}
