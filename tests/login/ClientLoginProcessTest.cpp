// The client program logging in with the mouse and the keyboard against the scripted login and game
// server, and playing a character until the window is closed.
#include "platform/socket.h"
#include "support/ClientLogin.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qxtest::Bytes;

TEST(ClientLogin, ThePlayerGoesFromTheMainMenuToTheGameServer) {
    qxtest::LoginShard shard;
    qxtest::ClientRunOptions run = qxtest::ClientRunOn(shard);
    run.script = qxtest::LogInLines();
    // Closes once the game server has the login.
    for (const char* line : {"5000 await got-91", "5500 close"}) run.script.push_back(line);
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

// Closing the window saves the configuration, with the character played, and ends with code 0.
TEST(ClientLogin, PlayingSendsTheSlotAndClosingTheWindowSaves) {
    qxtest::LoginShard shard;
    qxtest::ClientRunOptions run = qxtest::ClientRunOn(shard);
    run.script = qxtest::LogInLines();
    for (const std::string& line : qxtest::EnterWorldLines()) run.script.push_back(line);
    run.script.push_back("8000 close");
    const auto result = qxtest::RunClient(run);
    EXPECT_EQ(result.exitCode, 0);

    std::uint32_t local = 0;
    char host[256];
    if (platform::gethostname(host, sizeof host) == 0) platform::gethostbyname(host, &local);
    Bytes play{0x5D, 0xED, 0xED, 0xED, 0xED, 'H', 'e', 'r', 'o'};
    play.resize(5 + 60 + 4, 0);
    for (int shift = 24; shift >= 0; shift -= 8) play.push_back(static_cast<std::uint8_t>(local >> shift));
    bool played = false;
    for (const Bytes& p : shard.Game().ReceivedPackets(0)) played = played || p == play;
    EXPECT_TRUE(played) << result.log();

    const std::string saved = qxtest::ReadFile(run.installFolder + "qx.cfg");
    for (const char* line : {"\nPlayerName=Hero\r\n", "\nDefaultChar=0\r\n", "\n;------------------------------\r\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << saved;
}

} // namespace
