// The word and ignore lists, the name rules, the character-slot hues, the speech budget and queue,
// and the war-mode request.
#include "core/ByteOrder.h"
#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "core/Config.h"
#include "core/Names.h"
#include "core/QXReport.h"
#include "fixtures/InstallWriter.h"
#include "gumps/SpeechSending.h"
#include "net/ClientSock.h"
#include "net/NetInfo.h"
#include "platform/clock.h"
#include "support/TestEnvironment.h"
#include "support/TestShard.h"
#include "world/Mobiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using qxtest::Bytes;

// The tests append file names directly to this path, so it must end in a separator.
std::string install() { return qxfix::WriteInstallFolder(qxtest::MakeTempDir("install")).folder; }

// Writes each unit low byte first whatever the machine's own order, so 0x0102 becomes the bytes 02
// 01. The explicit length of 2 keeps zero bytes, which a plain C string append would stop at.
std::string units(std::initializer_list<std::uint16_t> list) {
    std::string out;
    for (std::uint16_t u : list) {
        std::uint8_t b[2];
        WriteLE16(b, u);
        out.append(reinterpret_cast<const char*>(b), 2);
    }
    return out;
}

TEST(WordList, SavedWordsReadBackAndLineEndsAreOneBreak) {
    const std::string folder = install();
    const std::u16string longWord(40, u'w');
    CApp::obsceneWords = {u"darn", longWord};
    // The argument picks the file: 0 writes the words to qxbscene.lst, while 1, used in the ignore
    // list test, writes ignore.lst.
    CApp::SaveIgnoreList(0);
    const std::string saved = qxtest::ReadFile(folder + "qxbscene.lst");
    // "darn" takes 4 units and a line end, the long word 30 and a line end: 5 + 31 = 36 units of
    // two bytes, 72 bytes in all.
    ASSERT_EQ(saved.size(), 2u * (5 + 31)); // each word cut at 30 units, then one line end
    EXPECT_EQ(saved.find("darn"), std::string::npos); // not stored as plain text

    // Emptied first, so that the comparison can only pass on words that came from the file.
    CApp::obsceneWords.clear();
    CApp::LoadLists();
    EXPECT_EQ(CApp::obsceneWords, (std::vector<std::u16string>{u"darn", longWord.substr(0, 30)}));

    // The stored offset, learnt from the saved 'd'; then CR LF, LF CR, a lone CR, an empty line and a
    // last word without a line end.
    const std::uint16_t off = static_cast<std::uint16_t>(ReadLE16(reinterpret_cast<const std::uint8_t*>(saved.data())) - u'd');
    // Applies the learnt offset to one unit. The cast keeps the sum within 16 bits, so it wraps
    // the same way as the subtraction that found the offset.
    auto u = [&](char16_t c) { return static_cast<std::uint16_t>(c + off); };
    // The trailing "x" makes the file an odd number of bytes long. That last half unit must be
    // dropped, leaving "de" as the final word.
    qxtest::WriteFile(folder + "qxbscene.lst", units({u('a'), u('\r'), u('\n'), u('b'), u('\n'), u('\r'), u('c'),
                                                      u('\r'), u('\n'), u('\n'), u('d'), u('e')}) + "x");
    CApp::LoadLists();
    EXPECT_EQ(CApp::obsceneWords, (std::vector<std::u16string>{u"a", u"b", u"c", u"de"}));
}

TEST(IgnoreList, RecordsAreReadBoundedAndSavedBack) {
    const std::string folder = install();
    std::string bytes;
    // A record is 34 bytes: a name of up to 30 bytes padded with zeros, then the serial at offset
    // 30, low byte first.
    auto record = [&](const std::string& name, std::uint32_t serial) {
        std::string r(34, '\0');
        std::memcpy(r.data(), name.data(), std::min<std::size_t>(name.size(), 30));
        WriteLE32(reinterpret_cast<std::uint8_t*>(r.data()) + 30, static_cast<std::int32_t>(serial));
        bytes += r;
    };
    record("Griefer", 0x1234);
    record(std::string(30, 'N'), 0x5678); // no terminator within its 30 bytes
    // These 7 bytes are less than a record, so the list must still hold two entries after loading.
    bytes += "partial";
    qxtest::WriteFile(folder + "ignore.lst", bytes);

    CApp::LoadLists();
    ASSERT_EQ(CApp::ignoreList.size(), 2u);
    EXPECT_STREQ(CApp::ignoreList[0].name, "Griefer");
    // A name that fills its 30 bytes loses the last one to the terminator, so 29 characters
    // remain.
    EXPECT_EQ(std::string(CApp::ignoreList[1].name), std::string(29, 'N'));
    EXPECT_TRUE(CApp::IsIgnored(0x5678));
    EXPECT_FALSE(CApp::IsIgnored(0x9999));

    CApp::SaveIgnoreList(1);
    // Two records of 34 bytes make 68; the partial tail of the file that was read is not written
    // back.
    EXPECT_EQ(qxtest::ReadFile(folder + "ignore.lst").size(), 68u);

    std::string many;
    for (int i = 0; i < 25; ++i) many += std::string(30, 'a') + std::string(4, static_cast<char>(i));
    qxtest::WriteFile(folder + "ignore.lst", many);
    CApp::LoadLists();
    // Loading stops once the list holds kMaxIgnored entries, however many records the file still
    // has.
    EXPECT_EQ(CApp::ignoreList.size(), CApp::kMaxIgnored);
}

TEST(CharacterNames, RefusedAndAccepted) {
    // Two separators may not meet, and digits are refused. Some words are refused at the start of
    // a name but not later, as "Lordly" against "Bob Lord"; others wherever they stand as a whole
    // word, as "Bob Mage" against "Mageborn".
    const struct {
        const char* name;
        bool refused;
    } cases[] = {
        {"Aldric", false},         {"Mary-Jane O'Neil", false}, {"Sir Bob.", false},
        {"", true},                {"1Bob", true},              {" Bob", true},
        {"Bob2", true},            {"Bob@Home", true},          {"Bob  Smith", true},
        {"Bob-'Smith", true},      {"Lordly", true},            {"gmaster", true},
        {"Bob Lord", false},       {"Mageborn", false},         {"Bob Mage", true},
        {"Mage", true},            {"Bob-Healer", true},        {"healer bob", true},
        {"Smithy", false},         {"Smithy Smith", true}, // a later occurrence stands alone
        {"Tinkerer the Tinker", true}, {"Frozenfire", false},   {"Harrowfen", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsUnacceptableName(c.name), c.refused) << c.name;

    for (int c : {' ', '-', '.', '\''}) EXPECT_TRUE(IsNameSeparator(c)) << c;
    for (int c : {'@', ',', '1', 'a'}) EXPECT_FALSE(IsNameSeparator(c)) << c;
    EXPECT_TRUE(IsBadNameChar('@'));
    EXPECT_FALSE(IsBadNameChar('Q'));
}

TEST(CharacterHues, ReadForTheSlotFromTheCharactersOwnFileFirst) {
    const std::string folder = install();
    std::string file;
    // The file is ten units: five speech hues, one for each slot, then five emote hues. Here each
    // value is 100 plus its position.
    for (int i = 0; i < 10; ++i) file += units({static_cast<std::uint16_t>(100 + i)});
    qxtest::WriteFile(folder + "chardata.mul", file);

    CApp::characterSlot = 2;
    CApp::LoadCharData();
    // Slot 2 reads its speech hue from position 2, giving 102, and its emote hue from position 5 +
    // 2, giving 107.
    EXPECT_EQ(CApp::speechHue, 102);
    EXPECT_EQ(CApp::emoteHue, 107);

    // Account, shard and character name together form the path Desktop/acct/Shard/Hero, where the
    // character's own file is looked for before the shared one.
    std::snprintf(CApp::acctID, sizeof CApp::acctID, "acct");
    std::snprintf(ShardName, sizeof ShardName, "Shard");
    std::snprintf(CApp::name, sizeof CApp::name, "Hero");
    std::string own;
    for (int i = 0; i < 10; ++i) own += units({static_cast<std::uint16_t>(200 + i)});
    qxtest::WriteFile(folder + "Desktop/acct/Shard/Hero/chardata.mul", own);
    CApp::LoadCharData();
    EXPECT_EQ(CApp::speechHue, 202);

    CApp::slotEmoteHue[4] = 77;
    CApp::SaveCharData();
    const std::string saved = qxtest::ReadFile(folder + "Desktop/acct/Shard/Hero/chardata.mul");
    ASSERT_EQ(saved.size(), 20u);
    // The emote hue of slot 4 is at position 5 + 4 = 9, which is byte 18 of the 20.
    EXPECT_EQ(ReadLE16(reinterpret_cast<const std::uint8_t*>(saved.data()) + 18), 77);
    // Saving goes to the character's own file and must leave the shared one as it was.
    EXPECT_EQ(qxtest::ReadFile(folder + "chardata.mul"), file);
}

TEST(CharacterHues, MissingOrShortFileKeepsTheDefaults) {
    const std::string folder = install();
    // The empty string stands for a missing file. The other contents are three bytes, far short of
    // the 20 a whole file needs.
    for (const std::string& contents : {std::string(), std::string("\x01\x02\x03", 3)}) {
        if (contents.empty()) std::remove((folder + "chardata.mul").c_str());
        else qxtest::WriteFile(folder + "chardata.mul", contents);
        CApp::speechHue = CApp::emoteHue = 1;
        CApp::LoadCharData();
        // The short file does hold one complete unit, 0x0201 or 513, but it must not reach slot 0:
        // a file is used whole or not at all.
        EXPECT_EQ(CApp::slotSpeechHue[0], 690);
        EXPECT_EQ(CApp::slotEmoteHue[4], 549);
    }
}

// Gives each test a client socket connected to a live shard, under a clock that moves only when
// told to. The clock is declared first, so it is in place before the other members are built, and
// TearDown deletes the socket while the shard still exists.
class WithShard : public ::testing::Test {
protected:
    void SetUp() override {
        cfg::SpamLimit = 30;
        CApp::speechBudget = 0;
        // The decay counts from this tick, so it has to be taken from the fake clock; with a stale
        // base the first update would work from the wrong elapsed time.
        CApp::speechBudgetBase = platform::GetTickCount();
        g_pClientSock = new CClientSock;
        ASSERT_EQ(g_pClientSock->Connect(qxtest::TestShard::Address(), shard.Port()), 1);
    }
    void TearDown() override {
        delete g_pClientSock;
        g_pClientSock = nullptr;
    }
    // The 8-bit speech texts the shard has received.
    std::vector<std::string> spoken() {
        std::vector<std::string> texts;
        // Packets other than 0x03 are passed over. In a speech packet the text starts at byte 8
        // and runs to its terminator.
        for (const Bytes& p : shard.ReceivedPackets())
            if (p[0] == 0x03) texts.emplace_back(reinterpret_cast<const char*>(p.data() + 8));
        return texts;
    }
    // Sent packets are pushed out here, so a test calls this before it waits for the shard to
    // receive them.
    void flush() { g_pClientSock->FlushAll(); }

    platform::ScopedFakeClock clock{5000};
    CNetInfo net;
    qxtest::TestShard shard;
};

TEST_F(WithShard, HeldBackLinesGoOutInOrderOnceTheBudgetDecays) {
    // The budget is 0, below the limit of 30, so the line goes at once although its cost of 46
    // takes the budget past the limit. The two lines after it must then wait.
    SendSpeech("first line that is long enough to spend it all", 46, 0);
    SendSpeech("second", 6, 0);
    SendSpeech("third  with   spaces", 20, 0);
    flush();
    ASSERT_TRUE(qxtest::WaitUntil([&] { return spoken().size() == 1; }));
    // Budget 46 plus the waiting 6 less the limit 30 is 22, under one second's worth of 30, so
    // whole division prints 0. With the 20 of the third line counted too, it would be 42 / 30 = 1.
    EXPECT_NE(QXReport::lastLine().find("[Spam detected, speech queued for 0 seconds]"), std::string::npos)
        << QXReport::lastLine();

    clock->advance(1000); // 46 - 30 = 16: below the limit
    // One update sends both lines: 16 is below 30, so "second" goes and makes it 22, which is
    // still below 30, so the third goes as well.
    CApp::Update(true);
    flush();
    ASSERT_TRUE(qxtest::WaitUntil([&] { return spoken().size() == 3; }));
    EXPECT_EQ(spoken(), (std::vector<std::string>{"first line that is long enough to spend it all", "second",
                                                  "third with spaces"}));
    // The third line costs the 20 characters it was given, not the 17 left once its runs of spaces
    // are reduced.
    EXPECT_EQ(CApp::speechBudget, 16 + 6 + 20);
}

TEST_F(WithShard, DelayCountsTheBudgetAndEveryQueuedText) {
    CApp::speechBudget = 25;
    // The delay is (25 + 40 - 30) / 30, which whole division makes 1.
    CApp::QueueSpeech(std::string(40, 'x').c_str(), 40, 0);
    CApp::ReportSpamDelay();
    EXPECT_NE(QXReport::lastLine().find("queued for 1 seconds"), std::string::npos) << QXReport::lastLine();

    cfg::SpamLimit = 0; // counts as 1: (25 + 40 - 1) / 1
    CApp::ReportSpamDelay();
    EXPECT_NE(QXReport::lastLine().find("queued for 64 seconds"), std::string::npos) << QXReport::lastLine();
}

TEST_F(WithShard, EmotesAreWrappedButCostTheirOwnLength) {
    // Mode 2 puts an asterisk on either side, so seven characters travel but only the five typed
    // ones are charged.
    SendSpeech("waves", 5, 2);
    flush();
    ASSERT_TRUE(qxtest::WaitUntil([&] { return spoken().size() == 1; }));
    EXPECT_EQ(spoken()[0], "*waves*");
    EXPECT_EQ(CApp::speechBudget, 5);
}

TEST_F(WithShard, WarModeRequestsCarryTheFightingStyle) {
    pPlayerObject = new CPlayerMobile(1, 400, 0);
    // The three styles follow the mode byte in every 0x72 packet expected below.
    CApp::fightingStyle[0] = 4, CApp::fightingStyle[1] = 5, CApp::fightingStyle[2] = 6;
    // An argument of -1 asks for the opposite of the current mode, here war. The player's own mode
    // changes only when SetWarMode brings the answer.
    CApp::ToggleWarMode(-1);
    EXPECT_EQ(CApp::warModeRequest, 1);
    pPlayerObject->graphic = 402; // a ghost first leaves the death menu
    CApp::ToggleWarMode(0);
    flush();
    ASSERT_TRUE(qxtest::WaitUntil([&] { return shard.ReceivedPackets().size() == 3; }));
    // The order matters: the 0x2C packet has to come before the second war-mode request, which is
    // made as a ghost.
    EXPECT_EQ(shard.ReceivedPackets(), (std::vector<Bytes>{{0x72, 1, 4, 5, 6}, {0x2C, 0}, {0x72, 0, 4, 5, 6}}));

    CApp::SetWarMode(1); // an answer to an older request leaves this one outstanding
    EXPECT_EQ(CApp::warModeRequest, 0);
    // The answered mode is applied to the player even though it differs from the one last asked
    // for.
    EXPECT_EQ(pPlayerObject->warMode, 1u);
    CApp::SetWarMode(0);
    // An answer equal to the outstanding request settles it, and -1 means that nothing is
    // outstanding.
    EXPECT_EQ(CApp::warModeRequest, -1);
    delete pPlayerObject;
    pPlayerObject = nullptr;
}

} // namespace
