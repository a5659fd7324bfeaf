// The client program's chat window against the test shard: the chat macro (Alt+C) asks the shard to
// open chat, the chat name goes through the prompt, the shard's 1005 opens the window with its
// conferences and users, a typed line goes out with its command letter and comes back in the message
// box, and the close button leaves chat.
#include "fixtures/MacroFiles.h"
#include "support/ClientLogin.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::u16string LineOf(const qxtest::Bytes& packet) {
    std::u16string line;
    for (std::size_t i = 7; i + 1 < packet.size() && (packet[i] | packet[i + 1]); i += 2)
        line.push_back(static_cast<char16_t>((packet[i] << 8) | packet[i + 1]));
    return line;
}

TEST(ClientChat, TheMacroOpensTheWindowWhoseLinesReachTheShardUntilItIsClosed) {
    qxtest::LoginShard shard;
    qxtest::ClientRunOptions run = qxtest::ClientRunOn(shard);
    std::string folder = run.installFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    qxfix::WriteDemoMacroFiles(folder);
    run.script = qxtest::LogInLines();
    for (const std::string& line : qxtest::EnterWorldLines()) run.script.push_back(line);
    // Alt+C, with Alt held until the client has taken the C; the chat name, once the shard asks for
    // it; a click in the input pane once the window the name opens is there (the eighth chat
    // message), a line; the close button at the top right. The close waits until the shard has the
    // leave.
    for (const char* line : {"7000 keydown 18", "7050 key 67", "7050 frame", "7100 keyup 18", "7100 await sent-b2",
                             "7100 frame", "7800 text Wanderer", "7900 key 13", "7900 await sent-b2-8", "7900 frame",
                             "8600 click 100 420", "8600 frame", "8700 text /JOIN Guild Hall", "8800 key 13",
                             "8900 text hello", "9000 key 13", "9000 frame", "9700 click 628 10", "9700 await got-b3-3",
                             "10000 close"})
        run.script.push_back(line);
    const auto result = qxtest::RunClient(run);
    EXPECT_EQ(result.exitCode, 0);

    const auto lock = shard.Lock();
    const auto& chat = shard.Script().chatReceived;
    ASSERT_EQ(chat.size(), 5u) << result.log();
    EXPECT_EQ(chat[0][0], 0xB5);
    EXPECT_EQ(chat[0][2] | chat[0][3], 0) << "the macro asks without a name";
    EXPECT_EQ(chat[1][0], 0xB5);
    EXPECT_EQ(chat[1][3], 'W');
    for (std::size_t i = 2; i < 5; ++i) EXPECT_EQ(chat[i][0], 0xB3) << i;
    EXPECT_EQ(LineOf(chat[2]), u"bGuild Hall");
    EXPECT_EQ(LineOf(chat[3]), u"ahello");
    EXPECT_EQ(LineOf(chat[4]), u"X") << "closing leaves chat";
}

} // namespace
