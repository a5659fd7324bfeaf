// The client program logging in with the mouse and the keyboard against the scripted login and game
// server.
#include "fixtures/InstallWriter.h"
#include "support/ClientProcess.h"
#include "support/LoginShard.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qxtest::Bytes;

TEST(ClientLogin, ThePlayerGoesFromTheMainMenuToTheGameServer) {
    qxtest::LoginShard shard;
    qxfix::InstallOptions options;
    options.loginServer = "127.0.0.1," + std::to_string(shard.Login().Port());
    const auto install = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"), options);

    qxtest::ClientRunOptions run;
    run.installFolder = install.folder;
    run.registryFile = install.registryFile;
    // A click in the account field, the account, Tab to the password field, the password, a click on
    // the login button; once the shard list is up, the choose button takes the listed shard.
    run.script = {"400 click 340 355", "450 text player", "500 key 9", "550 text secret", "600 click 620 455",
                  "3500 click 170 410", "6000 close"};
    const auto result = qxtest::RunClient(run);
    EXPECT_EQ(result.exitCode, 0);

    Bytes login{0x91, 0x0B, 0xAD, 0xF0, 0x0D};
    for (const std::string& field : {std::string("player"), std::string("secret")}) {
        Bytes b(30, 0);
        std::copy(field.begin(), field.end(), b.begin());
        login.insert(login.end(), b.begin(), b.end());
    }
    ASSERT_FALSE(shard.Game().ReceivedPackets(0).empty()) << result.log();
    EXPECT_EQ(shard.Game().ReceivedPackets(0)[0], login);
    EXPECT_EQ(shard.Login().ReceivedPackets(0)[0][0], 0x80);
}

} // namespace
