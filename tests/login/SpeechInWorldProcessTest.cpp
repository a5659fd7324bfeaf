// The client program in the world against the test shard: typed lines come back over the player,
// the guard answers "hello", "prompt" turns the next line into an answer, and the journal's log
// file keeps every line shown.
#include "support/ClientLogin.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ClientSpeech, TypedLinesComeBackAndTheJournalLogKeepsThem) {
    qxtest::LoginShard shard;
    qxtest::ClientRunOptions run = qxtest::ClientRunOn(shard);
    const std::string journal = qxtest::MakeTempDir("journal") + "/journal.txt";
    {
        std::string cfg = qxtest::ReadFile(run.installFolder + "qx.cfg");
        cfg += "JournalSaveFile=" + journal + "\r\n";
        ASSERT_TRUE(qxtest::WriteFile(run.installFolder + "qx.cfg", cfg));
    }
    run.script = qxtest::LogInLines();
    for (const std::string& line : qxtest::EnterWorldLines()) run.script.push_back(line);
    for (const char* line : {"7000 text hello there", "7100 key 13", "7800 text prompt", "7900 key 13",
                             "8600 text my answer", "8700 key 13", "9600 close"})
        run.script.push_back(line);
    const auto result = qxtest::RunClient(run);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(qxtest::ReadFile(journal), "Welcome to Quendaro Online!\n"
                                         "Hero: hello there\n"
                                         "a guard: Well met, traveller.\n"
                                         "Hero: prompt\n"
                                         "[System]: Your answer: my answer\n")
        << result.log();
    bool spoken = false;
    for (const auto& p : shard.Game().ReceivedPackets())
        spoken = spoken || (p[0] == 0x03 && std::string(reinterpret_cast<const char*>(p.data() + 8)) == "my answer");
    EXPECT_FALSE(spoken) << "the answer went as the prompt's, not as speech";
}

} // namespace
