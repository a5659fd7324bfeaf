// The client program in the world: a macro made on the options window's macro page (Alt+H saying
// a line) and applied with OK speaks when its key is pressed, and again after a restart.
#include "fixtures/MacroFiles.h"
#include "support/ClientLogin.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// How often the shard heard the text as speech on its last game connection, in 8-bit or in
// big-endian UTF-16.
int heard(qxtest::LoginShard& shard, const std::string& text) {
    std::string wide;
    for (char c : text) wide.append(1, '\0').append(1, c);
    int n = 0;
    for (const auto& p : shard.Game().ReceivedPackets()) {
        if (p.empty() || (p[0] != 0x03 && p[0] != 0xAD)) continue;
        const std::string bytes(p.begin(), p.end());
        n += bytes.find(text) != std::string::npos || bytes.find(wide) != std::string::npos;
    }
    return n;
}

// Alt+H, as the keyboard gives it; Alt is held until the client has taken the H.
std::vector<std::string> altH(int at) {
    return {std::to_string(at) + " keydown 18", std::to_string(at + 50) + " key 72",
            std::to_string(at + 50) + " frame", std::to_string(at + 100) + " keyup 18"};
}

TEST(ClientMacroPage, AMacroMadeOnTheMacroPageSpeaksAndIsThereAfterARestart) {
    qxtest::LoginShard shard;
    qxtest::ClientRunOptions run = qxtest::ClientRunOn(shard);
    qxfix::WriteTextFile(run.installFolder + "keynames.txt", qxfix::KeyNamesText());
    run.script = qxtest::LogInLines();
    for (const std::string& line : qxtest::EnterWorldLines()) run.script.push_back(line);
    // The window, once the shard has sent it, stands at (-4, 0): tab 4 at (10, 309), "new" at
    // (162, 111), the key field at (143, 163), the Alt box at (258, 158); the first line's action
    // field at (144, 238) opens its list 22 pixels lower, "Say" its first row; the line's text field
    // at (248, 238); OK. Each step that changes what the next one meets waits for its frame.
    for (const char* line : {"7000 text options", "7100 key 13", "7100 await sent-24", "7100 frame",
                             "7800 click 26 329", "7800 frame", "8200 click 163 116", "8200 frame",
                             "8500 click 144 168", "8500 frame", "8700 key 72", "8900 click 258 162",
                             "9200 click 150 243", "9200 frame", "9500 move 150 266", "9800 click 150 266",
                             "9800 frame", "10200 click 254 243", "10200 frame", "10400 text Hello",
                             "10800 click 489 416", "10800 frame"})
        run.script.push_back(line);
    // The close waits until the shard has heard the macro (the second line spoken).
    for (const std::string& line : altH(11500)) run.script.push_back(line);
    for (const char* line : {"11600 await got-03-2", "12000 close"}) run.script.push_back(line);
    const auto result = qxtest::RunClient(run);
    EXPECT_EQ(result.exitCode, 0);
    const std::string log = result.log();
    EXPECT_NE(log.find("OptionsGump::Apply: save macros."), std::string::npos) << log;
    EXPECT_EQ(heard(shard, "Hello"), 1) << log;
    const int connections = shard.Game().Connections();

    // The next start reads the macro again; the login screen remembers the account.
    run.script = qxtest::LogInLines();
    std::erase_if(run.script, [](const std::string& line) { return line.ends_with(" text player"); });
    for (const std::string& line : qxtest::EnterWorldLines()) run.script.push_back(line);
    for (const std::string& line : altH(7500)) run.script.push_back(line);
    for (const char* line : {"7600 await got-03", "8000 close"}) run.script.push_back(line);
    run.stateDir.clear();
    qxtest::RenewShardNotes(shard, run);
    const auto restarted = qxtest::RunClient(run);
    EXPECT_EQ(restarted.exitCode, 0);
    EXPECT_GT(shard.Game().Connections(), connections);
    EXPECT_EQ(heard(shard, "Hello"), 1) << restarted.log();
}

} // namespace
