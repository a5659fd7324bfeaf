// The client program in the world against the test shard: typed lines come back over the player,
// the guard answers "hello", "prompt" turns the next line into an answer, and the journal's log
// file keeps every line shown.
#include "support/ClientLogin.h"
#include "support/TestEnvironment.h"

#include "platform/markers.h"
#include "support/LoopbackListener.h"
#include "support/TestShard.h"

#include <gtest/gtest.h>

#include <filesystem>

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
    // The answer goes in once the shard's prompt is there; the close waits for the shard's reply to
    // it (its fourth speech) to be shown.
    for (const char* line : {"7000 text hello there", "7100 key 13", "7800 text prompt", "7900 key 13",
                             "7900 await sent-9a", "7900 frame", "8600 text my answer", "8700 key 13",
                             "8700 await sent-1c-4", "8700 frame", "9000 close"})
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

namespace {

// With the stand-in translator as the install's "TranServ.exe", the guard's answer in another
// language comes back translated and is shown over its head (and journalled); the client ends the
// program it started.
TEST(ClientSpeech, TheGuardsForeignLineIsShownTranslated) {
    qxtest::LoginShard shard;
    qxtest::ClientRunOptions run = qxtest::ClientRunOn(shard);
    const std::string journal = qxtest::MakeTempDir("journal") + "/journal.txt";
    std::filesystem::copy_file(QX_TRANSLATOR_EXE, run.installFolder + "TranServ.exe");
    {
        std::string cfg = qxtest::ReadFile(run.installFolder + "qx.cfg");
        // A port of its own: another translation program may listen on the default one.
        const std::uint16_t port = qxtest::LoopbackListener(0x7F000001).Port();
        cfg += "JournalSaveFile=" + journal + "\r\nTranslationServer=on\r\nUserLanguageCodeString=enu\r\n" +
               "TranslationServerIPAddress=127.0.0.1," + std::to_string(port) + "\r\n";
        ASSERT_TRUE(qxtest::WriteFile(run.installFolder + "qx.cfg", cfg));
    }
    run.script = qxtest::LogInLines();
    for (const std::string& line : qxtest::EnterWorldLines()) run.script.push_back(line);
    // The close waits until the stand-in has translated the guard's line and the client shows it.
    for (const char* line : {"7000 text translate", "7100 key 13", "7300 move 300 200", "7600 move 310 210",
                             "7600 await translated", "7600 frame", "8000 close"})
        run.script.push_back(line);
    const auto result = qxtest::RunClient(run);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(qxtest::ReadFile(journal), "Welcome to Quendaro Online!\n"
                                         "Hero: translate\n"
                                         "[translated] Guten Tag, Reisender.\n")
        << result.log();
    EXPECT_NE(result.log().find("LanguageTranslationServer::connect: connected"), std::string::npos);
    const auto programRuns = [] { return platform::NamedMarker::Exists("Quendaro Online Local Translation Server"); };
    EXPECT_TRUE(qxtest::WaitUntil([&] { return !programRuns(); })) << "the client ends the program it started";
}

} // namespace
