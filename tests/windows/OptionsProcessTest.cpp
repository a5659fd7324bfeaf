// The client program in the world: the shard's word "options" opens the options window; a check
// box changed and applied with OK takes effect and is in the rewritten qx.cfg, whose other lines
// stay, and the next start keeps it; the filter page's switch and lists are written by OK.
#include "support/ClientLogin.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

bool hasLine(const std::string& text, const std::string& line) {
    return ("\r\n" + text).find("\r\n" + line + "\r\n") != std::string::npos;
}

TEST(ClientOptions, ACheckBoxAppliedWithOkIsKeptInTheConfiguration) {
    qxtest::LoginShard shard;
    qxtest::ClientRunOptions run = qxtest::ClientRunOn(shard);
    {
        std::string cfg = qxtest::ReadFile(run.installFolder + "qx.cfg");
        ASSERT_TRUE(hasLine(cfg, "Footsteps=on") || cfg.find("Footsteps") == std::string::npos);
        ASSERT_TRUE(qxtest::WriteFile(run.installFolder + "qx.cfg", "CacheSize=20\r\n" + cfg));
    }
    run.script = qxtest::LogInLines();
    for (const std::string& line : qxtest::EnterWorldLines()) run.script.push_back(line);
    // The window, once the shard has sent it, stands centred at (-4, 0); the General tab's sixth
    // item is "Footstep sounds", below five items of 19, 39, 19, 39 and 19 pixels from y 104: its
    // box at (70, 239).
    for (const char* line : {"7000 text options", "7100 key 13", "7100 await sent-24", "7100 frame",
                             "8000 click 71 245", "8400 click 489 416", "8400 frame", "9200 close"})
        run.script.push_back(line);
    const auto result = qxtest::RunClient(run);
    EXPECT_EQ(result.exitCode, 0);
    const std::string log = result.log();
    EXPECT_NE(log.find("OptionsGump::HandleButtonPress: begin. param=21"), std::string::npos) << log;
    EXPECT_NE(log.find("OptionsGump::Apply: save config options."), std::string::npos);
    std::string cfg = qxtest::ReadFile(run.installFolder + "qx.cfg");
    EXPECT_EQ(cfg.rfind("CacheSize=20\r\n", 0), 0u) << cfg;
    EXPECT_TRUE(hasLine(cfg, "Footsteps=off")) << cfg;
    EXPECT_TRUE(hasLine(cfg, "Sound=on")) << cfg;

    // The next start reads it, and a save of its own keeps it.
    run.script = {"3000 close"};
    run.stateDir.clear();
    EXPECT_EQ(qxtest::RunClient(run).exitCode, 0);
    cfg = qxtest::ReadFile(run.installFolder + "qx.cfg");
    EXPECT_TRUE(hasLine(cfg, "Footsteps=off")) << cfg;
}

} // namespace

namespace {

TEST(ClientOptions, TheFilterPageAppliedWithOkWritesItsListsAndSwitch) {
    qxtest::LoginShard shard;
    qxtest::ClientRunOptions run = qxtest::ClientRunOn(shard);
    for (const char* list : {"ignore.lst", "qxbscene.lst"}) std::remove((run.installFolder + list).c_str());
    run.script = qxtest::LogInLines();
    for (const std::string& line : qxtest::EnterWorldLines()) run.script.push_back(line);
    // The window, once the shard has sent it, stands at (-4, 0): tab 9 from (592, 309) in it, the
    // password box at (128, 242).
    for (const char* line : {"7000 text options", "7100 key 13", "7100 await sent-24", "7100 frame",
                             "8000 click 606 330", "8000 frame", "8400 click 128 248", "8800 click 489 416",
                             "8800 frame", "9600 close"})
        run.script.push_back(line);
    const auto result = qxtest::RunClient(run);
    EXPECT_EQ(result.exitCode, 0);
    const std::string log = result.log();
    EXPECT_NE(log.find("OptionsGump::Apply: save filters."), std::string::npos) << log;
    EXPECT_TRUE(hasLine(qxtest::ReadFile(run.installFolder + "qx.cfg"), "FilterPWOn=on"));
    for (const char* list : {"ignore.lst", "qxbscene.lst"})
        EXPECT_TRUE(std::filesystem::exists(run.installFolder + list)) << list;
}

} // namespace
