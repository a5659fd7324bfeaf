// The client program logging in with the mouse and the keyboard against the scripted login and game
// server.
#include "support/ClientLogin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qxtest::Bytes;

TEST(ClientLogin, ThePlayerGoesFromTheMainMenuToTheGameServer) {
    qxtest::LoginShard shard;
    qxtest::ClientRunOptions run = qxtest::ClientRunOn(shard);
    run.script = qxtest::LogInLines();
    run.script.push_back("6000 close");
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
