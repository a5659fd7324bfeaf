// The client program itself, run on the headless backend with scripted input.
#include "fixtures/InstallWriter.h"
#include "support/ClientProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

// The script holds a single step: close the window at the given number of milliseconds.
qxtest::ClientRunOptions closingAfter(int ms, const qxfix::Install& install) {
    qxtest::ClientRunOptions o;
    o.installFolder = install.folder;
    o.registryFile = install.registryFile;
    o.script = {std::to_string(ms) + " close"};
    return o;
}

// Position of each needle in order; -1 when one is missing or out of order.
bool inOrder(const std::string& text, std::initializer_list<const char*> needles) {
    // Each search begins where the previous match started, so text that appears only earlier in
    // the log does not count. Since the match itself is not skipped, the same needle given twice
    // in a row would be satisfied by one occurrence.
    std::size_t at = 0;
    for (const char* n : needles) {
        at = text.find(n, at);
        if (at == std::string::npos) {
            // Names the needle here, because the caller's EXPECT_TRUE could only report that the
            // result was false.
            ADD_FAILURE() << "missing or out of order: " << n;
            return false;
        }
    }
    return true;
}

} // namespace

TEST(ClientProcess, StartsInOrderAndClosingRunsTheExitListInReverse) {
    const auto install = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"));
    const auto run = qxtest::RunClient(closingAfter(300, install));
    EXPECT_EQ(run.exitCode, 0);
    const std::string log = run.log();
    // The needles before the main loop follow the startup order. Those after it run from
    // LanguageManager back to MemoryManager, the reverse of that order, and the report itself
    // stops last because the others still write to it.
    EXPECT_TRUE(inOrder(log, {"reached winmain!", "MemoryManager::started", "FileManager::startup",
                              "MouseManager::startup", "GraphicManager::startup", "CGumpManager::startup",
                              "CWinApp::startup(): begin.", "CDHDCache::startup", "CApp::readConfig: 'qx.cfg'",
                              "thelightthingie::startup", "LanguageManager::startup",
                              "WinMain: just before main program loop.", "LanguageManager::shutdown",
                              "thelightthingie::shutdown", "CApp::shutdown", "CDHDCache::shutdown",
                              "CGumpManager::shutdown", "GraphicManager::shutdown", "MouseManager::shutdown",
                              "FileManager::shutdown", "MemoryManager::shutdown", "QXReport: stopping..."}));
    EXPECT_TRUE(run.boxes().empty());
}

TEST(ClientProcess, SecondClientIsRefusedAndEndsWithZero) {
    const auto install = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"));
    // The first client stays until the test's note says the second has ended.
    qxtest::ClientRunOptions firstOptions = closingAfter(300, install);
    // Waiting for the note replaces a fixed delay: however slowly the second client starts, the
    // first is still there to be found.
    firstOptions.script = {"300 await second-ended", "300 close"};
    firstOptions.awaitFolder = qxtest::MakeTempDir("first-client-notes");
    // A state folder known to the test lets it read the first client's log while that client is
    // still running.
    firstOptions.stateDir = qxtest::MakeTempDir("first-client");
    const std::string firstState = firstOptions.stateDir;
    // Runs beside the test and yields a future, whose result is collected at the end.
    auto first = qxtest::StartClient(firstOptions);
    // Wait until the first client has its window (or has ended, which fails below).
    while (qxtest::ReadFile(firstState + "/quendaro/QXReport0.log").find("just before main program loop") ==
               std::string::npos &&
           first.wait_for(std::chrono::milliseconds(25)) != std::future_status::ready) {
    }
    const auto second = qxtest::RunClient(closingAfter(300, install));
    // This must follow the end of the second client and come before first.get(); until the note
    // exists the first client does not close, and get() would keep waiting for it.
    qxtest::WriteFile(firstOptions.awaitFolder + "/second-ended", "");
    // Being refused is a normal end, with exit code 0, unlike the two failures tested below.
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_NE(second.boxes().find("|Another copy of QX is already running!"), std::string::npos);
    // The second client reports under instance number 1, so its own log is read here. It must
    // never have reached the main loop.
    EXPECT_EQ(second.log(1).find("just before main program loop"), std::string::npos);
    EXPECT_EQ(first.get().exitCode, 0);
}

TEST(ClientProcess, DesktopBelowSixteenBitsEndsWithOne) {
    const auto install = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"));
    auto options = closingAfter(300, install);
    // Makes the headless backend present an 8-bit desktop, which is too shallow for the client to
    // start on.
    options.env = {{"QX_HEADLESS_BPP", "8"}};
    const auto run = qxtest::RunClient(options);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.boxes().find("Error: Color Mode|ERROR: Quendaro Online requires"), std::string::npos);
}

TEST(ClientProcess, MissingInstallRegistrationIsFatalBeforeTheConfiguration) {
    const auto install = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"));
    auto options = closingAfter(300, install);
    // The install folder itself is complete; only the registry file is missing, so the failure can
    // come from nothing else.
    options.registryFile = qxtest::ScratchDir() + "/no-registry.txt";
    const auto run = qxtest::RunClient(options);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.boxes().find("QXReport::fatal: |Quendaro Online does not appear to be installed correctly"),
              std::string::npos);
    // The order is the point here: the client must stop before it tries to read any configuration.
    EXPECT_EQ(run.log().find("CApp::readConfig"), std::string::npos);
}
