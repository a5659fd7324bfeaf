// The client program against the test shard's chat script: "chat" makes the shard ask for a chat
// name (message 1003), the prompt dialog takes a name with Enter, and the shard reads the client's
// 0xB5 with that name byte for byte.
#include "support/ClientLogin.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ClientChat, TheShardsChatNameRequestIsAnsweredThroughThePrompt) {
    qxtest::LoginShard shard;
    qxtest::ClientRunOptions run = qxtest::ClientRunOn(shard);
    run.script = qxtest::LogInLines();
    for (const std::string& line : qxtest::EnterWorldLines()) run.script.push_back(line);
    // The name goes in once the shard's request is there; the close waits until the shard has it.
    for (const char* line : {"7000 text chat", "7100 key 13", "7100 await sent-b2", "7100 frame", "7800 text Wanderer",
                             "7900 key 13", "7900 await got-b5", "8200 close"})
        run.script.push_back(line);
    const auto result = qxtest::RunClient(run);
    EXPECT_EQ(result.exitCode, 0);

    qxtest::Bytes expected(64, 0);
    expected[0] = 0xB5;
    const std::string name = "Wanderer";
    for (std::size_t i = 0; i < name.size(); ++i) expected[3 + 2 * i] = static_cast<std::uint8_t>(name[i]);
    const auto lock = shard.Lock();
    const auto& chat = shard.Script().chatReceived;
    ASSERT_EQ(chat.size(), 1u) << result.log();
    EXPECT_EQ(chat[0], expected);
}

} // namespace
