#include "core/TranslationServer.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/LanguageManager.h"
#include "core/QXReport.h"
#include "fixtures/InstallWriter.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/markers.h"
#include "platform/process.h"
#include "platform/socket.h"
#include "support/LoopbackListener.h"
#include "support/StandInTranslator.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using LTS = LanguageTranslationServer;

// One callback as it arrived, with the strings copied so that a test can compare them after the
// callback has returned.
struct Answer {
    void* userData;
    int value;
    std::u16string prefix, text;
};
std::vector<Answer> g_answers;

void record(void* userData, int value, const char16_t* prefix, const char16_t* text) {
    g_answers.push_back({userData, value, prefix ? prefix : u"<none>", text ? text : u""});
}

// Low byte first whatever the host's own order is: 7 becomes 07 00 00 00.
void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Two bytes for each UTF-16 unit, low byte first, then a zero unit as the end. Leaving the end out
// gives a reply that the link must not take as complete.
void putText(Bytes& b, std::u16string_view text, bool terminated = true) {
    for (char16_t c : text) {
        b.push_back(static_cast<std::uint8_t>(c));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    if (terminated) b.insert(b.end(), {0, 0});
}

// A reply block is a 12-byte head (the id and two zero words) and the text. For "un" that is 12 +
// 4 + 2 = 18 bytes, the size the split test counts with.
Bytes reply(int id, std::u16string_view text, bool terminated = true) {
    Bytes b;
    put32(b, static_cast<std::uint32_t>(id));
    put32(b, 0);
    put32(b, 0);
    putText(b, text, terminated);
    return b;
}

std::string logText() { return qxtest::ReadFile(QXReport::reportFilePath()); }

int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Polls the link until the condition holds or the time is up (by default only a link that never
// answers runs out of it).
bool pump(const std::function<bool()>& done, int ms = 10000) {
    // The limit runs on the standard steady clock, so it still ends the wait in a test that fakes
    // the platform's clock.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is asked before the time, so one that already holds returns true without an
    // update. A condition that is false throughout simply gives the link that many milliseconds of
    // updates.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        LTS::update();
        platform::Sleep(5);
    }
    return true;
}

// The probe listener is gone when this returns, which leaves a port number that nothing listens
// on.
std::uint16_t freePort() {
    qxtest::LoopbackListener probe(platform::kLoopbackAddress);
    return probe.Port();
}

class TranslationLinkTest : public ::testing::Test {
protected:
    // LC_ALL and LC_MESSAGES outrank LANG, so both are removed before LANG is set. The request
    // test counts on the user language "enu" that follows from it.
    void SetUp() override {
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
        ::setenv("LANG", "en_US.UTF-8", 1);
        platform::WSAStartup(0x0101, &wsa_);
        folder_ = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install")).folder;
        std::snprintf(CApp::installPath, sizeof CApp::installPath, "%s", folder_.c_str());
        g_answers.clear();
    }
    // The link is shut down while sockets are still started up, and WSACleanup comes last. Some
    // tests have already called shutdown themselves, so it has to bear a second call.
    void TearDown() override {
        LanguageManager::shutdown();
        LTS::listenerCheck = saved_;
        platform::WSACleanup();
    }

    void start() {
        FileManager::startup();
        LanguageManager::startup();
    }
    // The link to a program found running on the listener's port (the marker held by the test).
    void startOnListener(qxtest::LoopbackListener& program) {
        // Kept in the fixture and not in a local, so the marker still exists after this helper
        // returns. With it present, start-up connects to the port and starts no program of its
        // own.
        marker_ = platform::NamedMarker::Create(LTS::kMarkerName, nullptr);
        ASSERT_TRUE(marker_);
        LTS::enable();
        LTS::setServerPort(program.Port());
        start();
        // The connect completes in the listener's backlog, so the link counts as connected before
        // Accept has taken the connection.
        ASSERT_TRUE(LTS::isConnected());
        ASSERT_TRUE(program.Accept());
    }
    // The copy takes the source's permissions along, so the program can be started as it is. An
    // existing target makes copy_file throw.
    void placeProgram(const std::string& source) {
        std::filesystem::copy_file(source, folder_ + LTS::kProgramName);
    }
    // A freshly written file is not executable, so the owner's rights are set before the link can
    // start it.
    void placeScript(const std::string& body) {
        const std::string path = folder_ + LTS::kProgramName;
        ASSERT_TRUE(qxtest::WriteFile(path, "#!/bin/sh\n" + body + "\n"));
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    // Reads inside pump, because the link may need further updates to send. When time runs out the
    // bytes so far are returned, and the caller's comparison then shows what is missing.
    Bytes readBytes(qxtest::LoopbackListener& program, std::size_t count) {
        Bytes got;
        pump([&] {
            const Bytes more = program.ReadAvailable();
            got.insert(got.end(), more.begin(), more.end());
            return got.size() >= count;
        });
        return got;
    }

    platform::WSADATA wsa_;
    std::string folder_;
    std::unique_ptr<platform::NamedMarker> marker_;
    // Taken when the fixture object is built, before a test body can replace the check.
    LTS::ListenerCheck saved_ = LTS::listenerCheck;
};

TEST_F(TranslationLinkTest, RequestsGoAsBlocksAndRepliesReachTheirCallbacks) {
    qxtest::LoopbackListener program(platform::kLoopbackAddress);
    startOnListener(program);
    EXPECT_TRUE(LTS::isStarted());
    EXPECT_EQ(LTS::startedProcess(), -1) << "a program found running is not ours to end";

    ASSERT_TRUE(LTS::setTargetLanguage("deu"));
    int tag = 0;
    const int id = LTS::translate(u"Guard: ", u"hallo", &record, &tag, 7);
    EXPECT_EQ(id, 1);
    Bytes expected;
    put32(expected, 1);
    // The letter sits in the upper half and the number in the lower, so this word travels as 07 00
    // 75 00.
    put32(expected, ('u' << 16) | 7);   // "deu": its third letter and language number
    put32(expected, ('u' << 16) | 101); // the user's "enu"
    putText(expected, u"hallo");
    // The head's 12 bytes, then five letters and the end at two bytes each. The prefix is not
    // sent.
    ASSERT_EQ(expected.size(), 12u + 12u);
    EXPECT_EQ(readBytes(program, expected.size()), expected);

    // The unknown id goes first on purpose: replies arrive in order, so once the second one is
    // answered the first has been dealt with too.
    ASSERT_TRUE(program.Write(reply(99, u"nobody asked")));
    ASSERT_TRUE(program.Write(reply(id, u"hello")));
    ASSERT_TRUE(pump([] { return !g_answers.empty(); }));
    ASSERT_EQ(g_answers.size(), 1u) << "the unknown id is dropped";
    EXPECT_EQ(g_answers[0].userData, &tag);
    EXPECT_EQ(g_answers[0].value, 7);
    EXPECT_EQ(g_answers[0].prefix, u"Guard: ");
    EXPECT_EQ(g_answers[0].text, u"hello");
    // The callback gets prefix and text apart, while resultOf gives them joined.
    EXPECT_EQ(std::u16string(LTS::resultOf(id)), u"Guard: hello");

    // A packet stays known after its answer. A second reply calls back again and replaces the
    // result, and the log notes it.
    ASSERT_TRUE(program.Write(reply(id, u"hi")));
    ASSERT_TRUE(pump([] { return g_answers.size() == 2; }));
    EXPECT_EQ(std::u16string(LTS::resultOf(id)), u"Guard: hi");
    EXPECT_NE(logText().find("LanguageTranslationServer::Packet::update: Packet already translated!"),
              std::string::npos);
}

TEST_F(TranslationLinkTest, RepliesAreCutFromTheBytesReceivedSoFar) {
    qxtest::LoopbackListener program(platform::kLoopbackAddress);
    startOnListener(program);
    ASSERT_TRUE(LTS::setTargetLanguage("fra"));
    // The replies below name ids 1 to 4, so these requests have to take those numbers in order.
    for (const char16_t* text : {u"one", u"two", u"three", u"four"})
        ASSERT_NE(LTS::translate(nullptr, text, &record, nullptr, 0), -1);

    // Split: a short head, then the rest of the head and a text without its end, then the end.
    const Bytes first = reply(1, u"un");
    // Of the 18 bytes, 7 end inside the head, the next 9 complete it and bring both letters, and
    // the last 2 are the end.
    program.Write(std::span(first).first(7));
    pump([] { return false; }, 50);
    program.Write(std::span(first).subspan(7, first.size() - 9));
    pump([] { return false; }, 50);
    EXPECT_TRUE(g_answers.empty()) << "a short or unterminated reply is not read past";
    program.Write(std::span(first).last(2));
    ASSERT_TRUE(pump([] { return g_answers.size() == 1; }));
    EXPECT_EQ(g_answers[0].text, u"un");
    EXPECT_EQ(g_answers[0].prefix, u"<none>");

    // Merged: three replies in one write, the last one split.
    Bytes merged = reply(2, u"deux");
    const Bytes three = reply(3, u"trois"), four = reply(4, u"quatre");
    merged.insert(merged.end(), three.begin(), three.end());
    // "quatre" makes 26 bytes. Cutting at 15 leaves the head, one letter and half of the next, so
    // the link has to keep an odd count of text bytes until the other 11 come.
    merged.insert(merged.end(), four.begin(), four.begin() + 15);
    program.Write(merged);
    ASSERT_TRUE(pump([] { return g_answers.size() == 3; }));
    program.Write(std::span(four).subspan(15));
    ASSERT_TRUE(pump([] { return g_answers.size() == 4; }));
    EXPECT_EQ(g_answers[1].text, u"deux");
    EXPECT_EQ(g_answers[2].text, u"trois");
    EXPECT_EQ(g_answers[3].text, u"quatre");
}

TEST_F(TranslationLinkTest, AReplyWithoutEndWithin64KBResetsTheConnection) {
    qxtest::LoopbackListener program(platform::kLoopbackAddress);
    startOnListener(program);
    // 40000 letters take 80000 bytes, well past 64 KB, and no end follows. No request is needed,
    // since the reply is never complete enough to be matched.
    program.Write(reply(1, std::u16string(40000, u'x'), false));
    ASSERT_TRUE(pump([] { return !LTS::isConnected(); }));
    EXPECT_TRUE(g_answers.empty());
    // Accept is tried from within pump, because it is update that makes the new connection.
    ASSERT_TRUE(pump([&] { return program.Accept(10); })) << "update connects again";
    ASSERT_TRUE(pump([] { return LTS::isConnected(); }));
    ASSERT_TRUE(LTS::setTargetLanguage("deu"));
    const int id = LTS::translate(nullptr, u"wieder", &record, nullptr, 0);
    ASSERT_NE(id, -1);
    // Takes the whole request before answering: 12 bytes of head, six letters and the end make 26.
    readBytes(program, 26);
    program.Write(reply(id, u"again"));
    ASSERT_TRUE(pump([] { return g_answers.size() == 1; }));
}

TEST_F(TranslationLinkTest, TheStandInIsStartedTranslatesAndIsEndedAtShutdown) {
    placeProgram(QX_TRANSLATOR_EXE);
    LTS::enable();
    LTS::setServerPort(freePort());
    start();
    // Kept now, since the process is still to be looked for after shutdown has ended it.
    const long pid = LTS::startedProcess();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(platform::ProcessExists(pid));
    ASSERT_TRUE(pump([] { return LTS::isConnected(); }));
    EXPECT_TRUE(platform::NamedMarker::Exists(LTS::kMarkerName));

    ASSERT_TRUE(LTS::setTargetLanguage("deu"));
    ASSERT_NE(LTS::translate(u"a guard: ", u"Guten Tag", &record, nullptr, 3), -1);
    ASSERT_TRUE(pump([] { return !g_answers.empty(); }));
    EXPECT_EQ(g_answers[0].text, u"[translated] Guten Tag");
    EXPECT_EQ(g_answers[0].prefix, u"a guard: ");

    LanguageManager::shutdown();
    EXPECT_FALSE(LTS::isInstalled());
    // The process may take a moment to go, so its end is waited for. The marker is looked at only
    // after that.
    EXPECT_TRUE(pump([pid] { return !platform::ProcessExists(pid); }));
    EXPECT_FALSE(platform::NamedMarker::Exists(LTS::kMarkerName));
}

TEST_F(TranslationLinkTest, AProgramThatNeverAcceptsLeavesStartUpQuickAndTextsUntranslated) {
    // With exec the shell becomes the sleep itself, so ending the started process leaves no child
    // behind.
    placeScript("exec sleep 30");
    LTS::enable();
    LTS::setServerPort(freePort());
    // Start-up's waits counted on the headless clock: bounded by the connect time, one step over at most.
    platform::ScopedFakeClock clock;
    clock->advanceOnSleep(true);
    const std::uint32_t before = platform::GetTickCount();
    start();
    EXPECT_LE(platform::GetTickCount() - before, static_cast<std::uint32_t>(LTS::kInstallConnectMs + 20));
    const long pid = LTS::startedProcess();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(LTS::isStarted());
    EXPECT_FALSE(LTS::isConnected());
    ASSERT_TRUE(LTS::setTargetLanguage("deu"));
    EXPECT_EQ(LTS::translate(nullptr, u"text", &record, nullptr, 0), -1);
    // Further updates must not repeat the complaint: it is logged once however often the link is
    // polled.
    for (int i = 0; i < 5; ++i) LTS::update();
    EXPECT_EQ(occurrences(logText(), "does not answer"), 1);

    LTS::shutdown();
    EXPECT_TRUE(pump([pid] { return !platform::ProcessExists(pid); }));
}

TEST_F(TranslationLinkTest, DisabledOrMissingProgramMeansUntranslatedText) {
    // The program is in place here, so the missing enable is the only thing that keeps it from
    // starting.
    placeScript("exec sleep 30");
    start(); // not enabled
    EXPECT_FALSE(LTS::isStarted());
    EXPECT_EQ(LTS::startedProcess(), -1);
    ASSERT_TRUE(LTS::setTargetLanguage("deu"));
    EXPECT_EQ(LTS::translate(nullptr, u"text", &record, nullptr, 0), -1);
    // Shut down in between, so that the second start makes its decision afresh, now enabled but
    // without a program.
    LanguageManager::shutdown();

    std::filesystem::remove(folder_ + LTS::kProgramName);
    LTS::enable();
    start();
    EXPECT_FALSE(LTS::isStarted());
    EXPECT_EQ(LTS::translate(nullptr, u"text", &record, nullptr, 0), -1);
    EXPECT_EQ(occurrences(logText(), "no 'TranServ.exe' in the install folder"), 1);
}

TEST_F(TranslationLinkTest, AListenerOfAnotherUserIsRefused) {
    qxtest::LoopbackListener program(platform::kLoopbackAddress);
    // The real owner query first: the test's own listener belongs to the current user, and a port
    // without a listener gives -1.
    EXPECT_EQ(platform::ListenerOwner(program.Address(), program.Port()), platform::CurrentUser());
    EXPECT_EQ(platform::ListenerOwner(program.Address(), freePort()), -1);

    // The test cannot listen as somebody else, so the check is replaced by one that refuses. This
    // has to happen before start(), where it is asked.
    LTS::listenerCheck = [](std::uint32_t, std::uint16_t) { return false; };
    marker_ = platform::NamedMarker::Create(LTS::kMarkerName, nullptr);
    LTS::enable();
    LTS::setServerPort(program.Port());
    start();
    EXPECT_FALSE(LTS::isConnected());
    EXPECT_FALSE(LTS::isStarted());
    ASSERT_TRUE(LTS::setTargetLanguage("deu"));
    EXPECT_EQ(LTS::translate(nullptr, u"text", &record, nullptr, 0), -1);
    EXPECT_NE(logText().find("belongs to another user"), std::string::npos);
}

// Case does not matter: "ENG" shares its first two letters with "enu". Codes that are too short,
// empty or null are refused as well, and the last accepted one stays the target.
TEST(TranslationLink, TargetLanguagesSharingTheUsersFirstTwoLettersAreRefused) {
    LTS::setUserLanguageCode("enu");
    const struct {
        const char* code;
        bool accepted;
    } cases[] = {{"enu", false}, {"ENG", false}, {"en", false}, {"", false}, {nullptr, false},
                 {"deu", true},  {"fra", true},  {"esp", true}};
    for (const auto& c : cases) EXPECT_EQ(LTS::setTargetLanguage(c.code), c.accepted) << (c.code ? c.code : "null");
    EXPECT_STREQ(LTS::targetLanguage(), "esp");
}

// INT_MAX itself is still handed out without a box. The next call restarts at 1 instead of
// overflowing and shows the box, and counting goes on from there.
TEST(TranslationLink, TheTextIdWrapsToOneWithItsBox) {
    LTS::Packet::setNextId(INT_MAX);
    EXPECT_EQ(LTS::Packet::generateId(), INT_MAX);
    EXPECT_TRUE(platform::headless::MessageBoxes().empty());
    EXPECT_EQ(LTS::Packet::generateId(), 1);
    ASSERT_EQ(platform::headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(platform::headless::MessageBoxes()[0].text, "Warning. Text Id has wrapped. Restarting at id=1.");
    EXPECT_EQ(platform::headless::MessageBoxes()[0].caption, "LanguageTranslationServer::Packet::generateId:");
    EXPECT_EQ(LTS::Packet::generateId(), 2);
}

// Counting exactly one box relies on the headless record being empty when a test begins.
TEST(TranslationLink, ANullUserCodeShowsItsBox) {
    LTS::setUserLanguageCode(nullptr);
    ASSERT_EQ(platform::headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(platform::headless::MessageBoxes()[0].text, "! ul. not setting user language code");
}

TEST(TranslationLink, ConfigurationLinesReachTheSetters) {
    const struct {
        const char* value;
        std::uint32_t address;
        std::uint16_t port;
    } addresses[] = {{"127.0.0.1,4000", 0x7F000001, 4000}, {"10.1.2.3,5000", 0x0A010203, 5000},
                     {"localhost,4000", 0x7F000001, 28888}, {"10.1.2.3", 0x7F000001, 28888},
                     {"300.1.2.3,5000", 0x7F000001, 28888}, {"10.1.2.3,0", 0x7F000001, 28888}};
    for (const auto& a : addresses) {
        ApplyConfigDirective(ConfigKey::TranslationServerIPAddress, a.value, true);
        EXPECT_EQ(LTS::serverAddress(), a.address) << a.value;
        EXPECT_EQ(LTS::serverPort(), a.port) << a.value;
    }
    ApplyConfigDirective(ConfigKey::TranslationServerTranslatorName, "Engine", true);
    // Of the 19 letters 15 are kept. The two settings after it keep only their first letter.
    ApplyConfigDirective(ConfigKey::TranslationServerEngineNFWMarker, "ABCDEFGHIJKLMNOPQRS", true);
    ApplyConfigDirective(ConfigKey::TranslationServerEngineTopicalGlossaries, "yes", true);
    ApplyConfigDirective(ConfigKey::TranslationServerEngineDocumentType, "html", true);
    EXPECT_EQ(LTS::translatorName(), "Engine");
    EXPECT_STREQ(LTS::nfwMarker(), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(LTS::topicalGlossaries(), 'y');
    EXPECT_EQ(LTS::documentType(), 'h');

    // Enabled by its line: a numeric address other than the loopback one is not supported.
    ApplyConfigDirective(ConfigKey::TranslationServer, "on", true);
    ApplyConfigDirective(ConfigKey::TranslationServerIPAddress, "10.1.2.3,5000", true);
    LTS::install();
    // One box in all, so none of the malformed lines above showed one.
    ASSERT_EQ(platform::headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(platform::headless::MessageBoxes()[0].caption, "LanguageTranslationServer::install:");
    EXPECT_FALSE(LTS::isStarted());
    LTS::shutdown();
}

// Requests and replies share one layout, so reply builds both. The first block is whole and the
// second is cut at 13 of its 16 bytes. TranslatorReplies takes the answered block off the front
// and leaves the rest in the buffer.
TEST(TranslationLink, TheStandInAnswersEveryWholeRequest) {
    Bytes pending = reply(5, u"ab");
    const Bytes second = reply(6, u"c");
    pending.insert(pending.end(), second.begin(), second.begin() + 13);
    Bytes expected = reply(5, std::u16string(qxtest::kTranslatedMark) + u"ab");
    EXPECT_EQ(qxtest::TranslatorReplies(pending), expected);
    EXPECT_EQ(pending.size(), 13u) << "the part of the second request waits";
}

} // namespace
