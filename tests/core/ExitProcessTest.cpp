// The client program ended by closing its window while world windows are open: the exit list's
// shutdowns delete those windows at the process's end, when C++ has begun destroying its statics.
#include "gumps/Desktop.h"
#include "support/ClientLogin.h"
#include "support/LoginShard.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// A sanitizer's options with its reports written to files beside the client's logs, for the test.
std::pair<std::string, std::string> reportingTo(const char* variable, const std::string& prefix) {
    const char* given = std::getenv(variable);
    std::string options = given ? given : "";
    if (!options.empty()) options += ':';
    return {variable, options + "log_path=" + prefix};
}

// Every sanitizer report the run wrote, whole.
std::string reportsIn(const std::string& folder) {
    std::string all;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().filename().string().starts_with("sanitizer"))
            all += entry.path().string() + ":\n" + qxtest::ReadFile(entry.path().string());
    return all;
}

// The record types of a saved desktop file, in order.
std::vector<int> recordTypes(const std::string& file) {
    std::vector<int> types;
    for (std::size_t pos = 4; pos < file.size();) {
        const auto type = static_cast<std::uint8_t>(file[pos]);
        types.push_back(type);
        pos += 1 + DesktopRecordSize(type);
    }
    return types;
}

// The status requests (0x34) the shard got, as their type and serial, in order.
std::vector<std::pair<int, std::uint32_t>> statusRequests(const std::vector<qxtest::Bytes>& packets) {
    std::vector<std::pair<int, std::uint32_t>> requests;
    for (const qxtest::Bytes& p : packets)
        if (p.size() == 10 && p[0] == 0x34)
            requests.emplace_back(p[5], std::uint32_t{p[6]} << 24 | std::uint32_t{p[7]} << 16 |
                                      std::uint32_t{p[8]} << 8 | p[9]);
    return requests;
}

// In the world: the ground backpack two tiles west, the party (the guard's and the player's party
// bars), the guard as the attack target (its health bar), the journal, the paperdoll (a double click
// on the player) and its status button (the player's status window). Then the window closes. Each
// step waits for the shard's answer and the frame that shows it; a bar waits for the status request
// it sends, so the guard's bars are open when the window closes (their lists went before the exit
// list's shutdowns once).
TEST(ClientExit, ClosingTheWindowWithWorldWindowsOpenEndsTheProcessCleanly) {
    qxtest::LoginShard shard;
    qxtest::ClientRunOptions run = qxtest::ClientRunOn(shard);
    run.stateDir = qxtest::MakeTempDir("exit-client");
    const std::string reports = run.stateDir + "/sanitizer";
    run.env = {reportingTo("ASAN_OPTIONS", reports), reportingTo("UBSAN_OPTIONS", reports)};
    run.script = qxtest::LogInLines();
    for (const std::string& line : qxtest::EnterWorldLines()) run.script.push_back(line);
    for (const char* line :
         {"6500 click 275 208", "6500 click 275 208", "6500 await sent-3c", "6500 frame", "7000 text party",
          "7100 key 13", "7100 await sent-bf-1", "7100 frame", "7800 text /accept", "7900 key 13",
          "7900 await sent-bf-3", "7900 await got-34-3", "7900 frame", "8500 text attack", "8600 key 13",
          "8600 await sent-aa", "8600 await got-34-4", "8600 frame", "9100 text journal", "9200 key 13",
          "9200 await sent-24-2", "9200 frame", "9900 click 319 202", "9900 click 319 202", "9900 await sent-88",
          "9900 frame", "10600 click 575 240", "10600 await got-34-5", "10600 frame", "10900 close"})
        run.script.push_back(line);
    const auto result = qxtest::RunClient(run);
    // The notes counted these: the skills at the entry, the party's bars (the guard's first), the
    // guard's health bar, the player's status window.
    const std::uint32_t player = shard.Script().world.serial, guard = qxtest::kGuardSerial;
    const std::vector<std::pair<int, std::uint32_t>> expected{
        {5, player}, {4, guard}, {4, player}, {4, guard}, {4, player}};
    EXPECT_EQ(statusRequests(shard.Game().ReceivedPackets()), expected);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(reportsIn(run.stateDir), "");
    const std::string log = result.log();
    const auto gumps = log.find("CGumpManager::shutdown(): begin.");
    ASSERT_NE(gumps, std::string::npos) << log;
    EXPECT_NE(log.find("QXReport: stopping...", gumps), std::string::npos);
    // The desktop saved at the close names the windows of the player that were still open.
    const auto saved =
        recordTypes(qxtest::ReadFile(run.installFolder + "/Desktop/player/Test Shard/Hero/desktop.qxs"));
    for (int type : {DSK_PAPERDOLL, DSK_STATUS, DSK_TEXT})
        EXPECT_NE(std::find(saved.begin(), saved.end(), type), saved.end())
            << "record type " << type << " in " << ::testing::PrintToString(saved);
}

} // namespace
