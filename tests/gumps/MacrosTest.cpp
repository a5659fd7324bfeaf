// Macros: "keynames.txt" and "macros.txt" read in every line end, the action lines, the file written
// and read again, every action's bytes at the test shard, and the game-step driver.
#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/LineReader.h"
#include "core/WinApp.h"
#include "fixtures/MacroFiles.h"
#include "fixtures/TileDataWriter.h"
#include "fixtures/WorldWriter.h"
#include "gumps/GumpManager.h"
#include "gumps/InputWindow.h"
#include "gumps/Macros.h"
#include "gumps/TextManager.h"
#include "login/SkillNames.h"
#include "net/ClientSock.h"
#include "net/TargetHandlers.h"
#include "platform/keys.h"
#include "platform/headless.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "render/DrawManager.h"
#include "support/GumpTestSupport.h"
#include "support/TestEnvironment.h"
#include "support/TestShard.h"
#include "support/TextFixture.h"
#include "windows/SpellTables.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/TileData.h"
#include "world/Walking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using qxtest::Bytes;
namespace fs = std::filesystem;

// The mobiles have serials below 0x40000000. The corpse, the pack and the sword on the next line
// have that bit set, as item serials do.
constexpr std::uint32_t kHero = 0x1234, kGuard = 0x2001, kFar = 0x2002, kSneak = 0x2003;
constexpr std::uint32_t kCorpse = 0x40000200, kPack = 0x40000100, kSword = 0x40000300;
// The cursor id that Target() puts up and TargetResponse() expects back, so an answer carrying
// another id fails the comparison.
constexpr std::uint32_t kCursor = 0xC0FFEE01;

// Packet numbers go high byte first: 0x1234 becomes 12 34. The casts keep eight bits each, so
// anything above bit 15 of the argument is dropped.
void put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
}

// The length field counts the whole packet: one id byte, two length bytes, one type byte, the text
// and its closing zero, hence size + 5. TextCommand(199, "bow") gives 12 00 08 C7, then b, o, w
// and 00, which is eight bytes.
Bytes TextCommand(int type, const std::string& text) {
    Bytes b{0x12};
    put16(b, static_cast<unsigned>(text.size() + 5));
    b.push_back(static_cast<std::uint8_t>(type));
    for (char c : text) b.push_back(static_cast<std::uint8_t>(c));
    b.push_back(0);
    return b;
}

// Five bytes that are a complete packet for the name, paperdoll and attack requests. The arm test
// also uses them as the start of the longer pick-up and wear packets and appends the rest itself.
Bytes SerialPacket(std::uint8_t id, std::uint32_t serial) {
    Bytes b{id};
    put32(b, serial);
    return b;
}

// Builds 19 bytes: id, kind, cursor id, flag, serial and four 16-bit numbers. The flag 1 matches
// the SetTargetFlags(1) in Target(). The mask wraps a negative height into 16 bits, so -3 goes out
// as FF FD.
Bytes TargetResponse(std::uint8_t kind, std::uint32_t serial, int x, int y, int z, int graphic) {
    Bytes b{0x6C, kind};
    put32(b, kCursor);
    b.push_back(1);
    put32(b, serial);
    for (int v : {x, y, z, graphic}) put16(b, static_cast<unsigned>(v) & 0xFFFF);
    return b;
}

// Actions fill the record from index 0 in list order, so the position in the braces is the index
// RunMacroAction takes. The count grows without a check against the array; callers here pass one
// or two actions.
MacroRecord Macro(std::initializer_list<MacroAction> actions) {
    MacroRecord m;
    for (const MacroAction& a : actions) m.actions[m.actionCount++] = a;
    return m;
}

// File names are appended to this directly, so the path has to end with its separator.
std::string InstallFolder() { return FileManager::getHDPath(); }

void WriteInstallFile(const std::string& name, const std::string& text) {
    qxfix::WriteTextFile(InstallFolder() + name, text);
}

// Equal key, flags and actions, macro by macro.
void ExpectSameMacros(const MacroRecord* a, const MacroRecord* b) {
    // Both lists advance together and the loop stops at the end of the shorter one. The check
    // after it then needs both pointers to be null, so a missing or an extra macro fails too.
    for (; a && b; a = a->next.get(), b = b->next.get()) {
        EXPECT_EQ(a->virtualKey, b->virtualKey);
        EXPECT_EQ(a->keyLParam, b->keyLParam);
        EXPECT_EQ(std::vector<int>({a->ctrl, a->alt, a->shift}), std::vector<int>({b->ctrl, b->alt, b->shift}));
        // The count must match before the loop below indexes both action arrays by it. A fatal
        // assertion returns from this helper but not from the test that called it, and it needs
        // the helper to return void.
        ASSERT_EQ(a->actionCount, b->actionCount);
        for (int i = 0; i < a->actionCount; ++i) {
            EXPECT_EQ(a->actions[i].type, b->actions[i].type);
            EXPECT_EQ(a->actions[i].parameter, b->actions[i].parameter);
            EXPECT_EQ(a->actions[i].text, b->actions[i].text);
        }
    }
    EXPECT_EQ(a == nullptr, b == nullptr);
}

// Follows the owning next pointers from the head; an empty list counts 0.
int MacroCount() {
    int n = 0;
    for (const MacroRecord* m = MacroHead(); m; m = m->next.get()) ++n;
    return n;
}

class MacroFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        gumptest::Start();
        // LoadMacros turns key names into key codes through this file, so it has to be in the
        // folder before a test loads macros. Tests that need another table overwrite or remove it
        // first.
        WriteInstallFile("keynames.txt", qxfix::KeyNamesText());
        // A skill's index in this table is the parameter of UseSkill: "Animal Lore" is 1 and "Item
        // Identification" is 2. Names with a space check that the rest of the line is taken as one
        // name.
        g_skillNames = {};
        g_skillNames.count = 3;
        std::strcpy(g_skillNames.names[0], "Alchemy");
        std::strcpy(g_skillNames.names[1], "Animal Lore");
        std::strcpy(g_skillNames.names[2], "Item Identification");
    }
    void TearDown() override {
        ReplaceMacros(nullptr);
        // These names are static and choose the character's folder. Left set, they would make the
        // next test read the macros of the character saved here instead of the install's file.
        ShardName[0] = CApp::name[0] = CApp::acctID[0] = '\0';
        gumptest::CloseWindowsAndWorld();
    }
};

} // namespace

TEST(MacroLines, CrLfAndLfCrEachEndOneLine) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // A CR and an LF next to each other, in either order, are one end, while two equal characters
    // are two ends. So "a\r\rb" has an empty line in the middle and "a\r\nb" would not. The last
    // line needs no end of its own, an empty file has no line, and a lone "\n" gives one empty
    // line.
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},    {"a\n\rb\n\r", {"a", "b"}}, {"a\nb", {"a", "b"}},
        {"a\r\rb", {"a", "", "b"}},    {"a\n\nb", {"a", "", "b"}}, {"a\r\n\r\nb", {"a", "", "b"}},
        {"", {}},                      {"\n", {""}},
    };
    const std::string path = qxtest::MakeTempDir("lines") + "/lines.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        qxfix::WriteTextFile(path, c.bytes);
        // Binary mode, so that the C library leaves the line ends alone and ReadLine sees the
        // bytes as they were written.
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::vector<std::string> got;
        std::string line;
        while (ReadLine(f, line)) got.push_back(line);
        std::fclose(f);
        EXPECT_EQ(got, c.lines);
    }
}

TEST_F(MacroFilesTest, TheFileReadsTheSameInEveryLineEndAndDropsAMacroOfAnUnknownKey) {
    for (const char* end : {"\r\n", "\n\r", "\n"}) {
        // PrintToString shows the control characters as escapes, which makes a failure message
        // tell the three line ends apart.
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        WriteInstallFile("macros.txt", qxfix::SampleMacrosText(end));
        CApp::LoadMacros();
        // The count is asserted because the lines below dereference MacroAt(0) and MacroAt(1). It
        // also shows that the macro with the unknown key took its action lines away with it.
        ASSERT_EQ(MacroCount(), 2);
        const MacroRecord* f1 = MacroAt(0);
        EXPECT_EQ(f1->virtualKey, platform::VK_F1);
        // The scan code sits from bit 16 up, as in the lParam of a key message. F1 is scan code
        // 59, which gives 0x3B0000. MacroKeyName and the saved file find the key's name from this
        // field.
        EXPECT_EQ(f1->keyLParam, 59u << 16);
        EXPECT_EQ(std::vector<int>({f1->ctrl, f1->alt, f1->shift}), std::vector<int>({0, 0, 0}));
        ASSERT_EQ(f1->actionCount, 2);
        EXPECT_EQ(f1->actions[0].type, MacroSay);
        EXPECT_EQ(f1->actions[0].text, "hi there");
        EXPECT_EQ(f1->actions[1].type, MacroWalk);
        EXPECT_EQ(f1->actions[1].parameter, 1);
        const MacroRecord* num8 = MacroAt(1);
        EXPECT_EQ(num8->virtualKey, platform::VK_UP);
        EXPECT_EQ(std::vector<int>({num8->ctrl, num8->alt, num8->shift}), std::vector<int>({1, 0, 1}));
        ASSERT_EQ(num8->actionCount, 2);
        EXPECT_EQ(num8->actions[0].type, MacroOpen);
        EXPECT_EQ(num8->actions[0].parameter, WindowJournal);
        EXPECT_EQ(num8->actions[1].type, MacroDelay);
        // Delay keeps its number as text, unlike Walk or Open, whose argument becomes a number in
        // the parameter.
        EXPECT_EQ(num8->actions[1].text, "5");
        // The flags are passed as Ctrl, Alt, Shift and must all match. Ctrl with Shift finds the
        // second macro, Ctrl alone gives -1, and the result is an index into the list.
        EXPECT_EQ(FindMacro(platform::VK_UP, true, false, true), 1);
        EXPECT_EQ(FindMacro(platform::VK_UP, true, false, false), -1);
        EXPECT_EQ(FindMacro(platform::VK_F1, false, false, false), 0);
    }
}

// The first macro has more action lines than a record holds. The surplus must be read and dropped
// up to the end of that macro, or the demo macro after it would be lost or misread; the "Hello"
// check at the end proves it was not.
TEST_F(MacroFilesTest, ActionsPastTheTenthAreIgnored) {
    WriteInstallFile("macros.txt", qxfix::OverlongMacroText() + qxfix::DemoMacrosText());
    CApp::LoadMacros();
    ASSERT_EQ(MacroCount(), 2);
    const MacroRecord* m = MacroAt(0);
    ASSERT_EQ(m->actionCount, kMaxMacroActions);
    EXPECT_EQ(m->actions[0].type, MacroNull);
    // Index 9 is the tenth and last action kept.
    EXPECT_EQ(m->actions[9].text, "9");
    EXPECT_EQ(MacroAt(1)->actions[0].text, "Hello");
}

TEST_F(MacroFilesTest, WithoutKeyNamesEveryNameIsEmptyAndNoMacroLoads) {
    fs::remove(InstallFolder() + "keynames.txt");
    WriteInstallFile("macros.txt", qxfix::SampleMacrosText("\n"));
    CApp::LoadMacros();
    EXPECT_EQ(MacroCount(), 0);
    // 31 is the scan code of S in the usual table. With no table, the lookup by code gives an
    // empty string and the lookup by name gives -1.
    EXPECT_EQ(KeyNameOfScanCode(31), "");
    EXPECT_EQ(ScanCodeOfKeyName("S"), -1);
    // Saving then would empty the file.
    CApp::SaveMacros();
    EXPECT_EQ(qxtest::ReadFile(InstallFolder() + "macros.txt"), qxfix::SampleMacrosText("\n"));
}

TEST_F(MacroFilesTest, ActionLinesParseByTheirNames) {
    struct Case {
        const char* line;
        int type, parameter;
        const char* text;
    };
    // The name comes from the spell table, so the test doesn't repeat its spelling. The string
    // must outlive the cases, which keep a pointer into it.
    const std::string spell = std::string("CastSpell ") + SpellDisplayName(4);
    // The action's own name is compared with case, so "say hello" is no action, while "lEfThAnD"
    // is accepted as the left hand. Runs of spaces shrink to one and trailing spaces go. An
    // argument that isn't in the list gives parameter 0, except for Arm/Disarm, where a missing
    // hand means the right one, 2.
    const Case cases[] = {
        {"Say  hello   world ", MacroSay, 0, "hello world"},
        {"Yell", MacroYell, 0, ""},
        {"say hello", MacroNull, 0, ""},
        {"Sya hello", MacroNull, 0, ""},
        {"Walk SW", MacroWalk, 6, ""},
        {"Walk north", MacroWalk, 0, ""},
        {"Open Overview", MacroOpen, WindowOverview, ""},
        {"Close PartyChat", MacroClose, WindowPartyChat, ""},
        {"Maximize Nothing", MacroMaximize, 0, ""},
        {"UseSkill Item Identification", MacroUseSkill, 2, ""},
        {"UseSkill Cooking", MacroUseSkill, 0, ""},
        {spell.c_str(), MacroCastSpell, 4, ""},
        {"Arm/Disarm lEfThAnD", MacroArmDisarm, 1, ""},
        {"Arm/Disarm LeftHand extra", MacroArmDisarm, 1, ""},
        {"Arm/Disarm", MacroArmDisarm, 2, ""},
        {"Arm/Disarm RightHand", MacroArmDisarm, 2, ""},
        {"Delay 20", MacroDelay, 0, "20"},
        {"WresStun ", MacroWrestleStun, 0, ""},
        {"", MacroNull, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        MacroAction a;
        // Starts from a value no case expects, so a parser that leaves the parameter untouched on
        // some path fails, also for an empty or unknown line.
        a.parameter = 99;
        ParseMacroAction(c.line, a);
        EXPECT_EQ(a.type, c.type);
        EXPECT_EQ(a.parameter, c.parameter);
        EXPECT_EQ(a.text, c.text);
    }
    // The way back from number to name: 6 becomes "SW", which the parser above reads as 6 again.
    EXPECT_EQ(FormatMacroAction(MacroWalk, 6, ""), "Walk SW");
    EXPECT_EQ(FormatMacroAction(MacroUseSkill, 1, ""), "UseSkill Animal Lore");
    // Anything written for a hand must be readable, so parameter 0, which names neither hand,
    // comes out as the right hand.
    EXPECT_EQ(FormatMacroAction(MacroArmDisarm, 0, ""), "Arm/Disarm RightHand");
    // An action without an argument ignores its text, but the space after the name stays. The
    // composed files in a later test therefore contain "Bow " with that space.
    EXPECT_EQ(FormatMacroAction(MacroBow, 0, "ignored"), "Bow ");
}

TEST_F(MacroFilesTest, WhatIsSavedLoadsAgainTheSameFromTheCharacterFolder) {
    // Adds a third macro whose lines end in a bare LF after a sample written with CR LF, so one
    // file mixes both. Its actions cover arguments that are stored as numbers and saved as names.
    WriteInstallFile("macros.txt", qxfix::SampleMacrosText("\r\n") + "S 0 1 0\nUseSkill Animal Lore\n" + "CastSpell " +
                                       SpellDisplayName(63) + "\nArm/Disarm LeftHand\nOpen PartyManifest\n########\n");
    CApp::LoadMacros();
    ASSERT_EQ(MacroCount(), 3);
    // The names are set after the first load, so that load still reads the install's file, and
    // before the save, which builds its folder from them.
    std::strcpy(CApp::acctID, "player");
    std::strcpy(ShardName, "Test/Shard");
    std::strcpy(CApp::name, "..");
    // The next LoadMacros replaces the list, so the comparison needs a copy of its own.
    const auto before = CopyMacroList(MacroHead());
    CApp::SaveMacros();
    // The slash in the shard name becomes "_", and a character name of ".." becomes "_" as a
    // whole. Neither can then add a folder level or climb out of the account's folder.
    const std::string saved = InstallFolder() + "Desktop/player/Test_Shard/_/macros.txt";
    const std::string text = qxtest::ReadFile(saved);
    // The first macro as text, up to its closing line of hash signs: the key name, the three flags
    // and one action per line. Lines are saved with a bare LF although the source had CR LF.
    EXPECT_EQ(text.substr(0, text.find("########")), "F1 0 0 0\nSay hi there\nWalk N\n");
    // The install's file no longer matters: the character's copy is read first.
    WriteInstallFile("macros.txt", "");
    CApp::LoadMacros();
    ExpectSameMacros(MacroHead(), before.get());
    // The spell was saved by name and found again by that name, so index 63 has survived the round
    // trip.
    EXPECT_EQ(MacroAt(2)->actions[1].parameter, 63);
}

TEST_F(MacroFilesTest, AKeyTheTableLacksIsSavedUnderThePlatformName) {
    std::string names = qxfix::KeyNamesText();
    // Renames the S entry in place and leaves the rest of the table where it was, since an entry's
    // position gives its scan code. The line ends in the search text keep it from matching an S
    // inside another name; with them it is five characters long.
    WriteInstallFile("keynames.txt", names.replace(names.find("\r\nS\r\n"), 5, "\r\nKeyS\r\n"));
    WriteInstallFile("macros.txt", "KeyS 0 0 1\nBow\n########\n");
    CApp::LoadMacros();
    ASSERT_EQ(MacroCount(), 1);
    EXPECT_EQ(MacroKeyName(31u << 16), "KeyS");
    EXPECT_EQ(MacroKeyName(200u << 16), "");
    // Works on a copy, so the key can be changed without touching the list in use.
    auto copy = CopyMacroList(MacroHead());
    copy->keyLParam = 85u << 16; // no name in the file or the platform
    // A key without any name is written as an empty one: the line then begins with the space
    // before the flags.
    EXPECT_EQ(ComposeMacroFile(copy.get()), " 0 0 1\nBow \n########\n");
    copy->keyLParam = 57u << 16;
    // Four characters of the file are too few to reach entry 57, so the table has no name for the
    // space bar and "Space" has to come from the platform.
    WriteInstallFile("keynames.txt", qxfix::KeyNamesText().substr(0, 4));
    // Writing the file doesn't change the table in memory, and no macros are loaded here that
    // would read it again.
    LoadKeyNames();
    EXPECT_EQ(ComposeMacroFile(copy.get()), "Space 0 0 1\nBow \n########\n");
}

namespace {

// A player in a small world, connected to the test shard.
class MacroActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gumptest::Start();
        texttest::StartText();
        TileData::LoadImage(qxfix::MakeTileDataFile(qxfix::WorldTileData()));
        pPlayerObject = new CPlayerMobile(kHero, 400, 0);
        // The map position, the player's place in the world and the view are set to the same tile.
        // The tests put mobiles near (100, 100) and rely on those being on screen.
        MapManager::position = {100, 100, 0};
        pPlayerObject->AddToWorld(100, 100, 0);
        DrawManager::RecenterTable();
        CenterViewOnPlayer();
        // A fatal failure in SetUp skips the test body but still runs TearDown, which copes with a
        // socket that is null.
        ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
        g_bInWorld = g_bLoggedIn = true;
        // The wait counter and the last target are global and outlive a test. A wait left over
        // from the arm test would refuse the first Arm/Disarm here.
        CApp::macroWaitCounter = 0;
        g_lastTarget = {};
    }
    void TearDown() override {
        ReplaceMacros(nullptr);
        // Clears the driver's progress as well as the list, so no test begins in the middle of
        // another's macro.
        MacroState() = {};
        CApp::EndTargeting();
        gumptest::CloseWindowsAndWorld();
        delete g_pClientSock;
        g_pClientSock = nullptr;
        g_bInWorld = g_bLoggedIn = false;
    }

    // What the shard received since the last call, once a ping sent after it has come.
    std::vector<Bytes> Received() {
        // A new number for each call, so the wait below can't be satisfied by an earlier ping. The
        // connection keeps its order: once this ping has arrived, whatever the client sent before
        // it has arrived too.
        const std::uint8_t marker = ++pings;
        std::uint8_t ping[2] = {0x73, marker};
        g_pClientSock->Send(ping);
        // EXPECT instead of ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(qxtest::PollClientUntil([&] {
            const auto packets = shard.ReceivedPackets();
            return !packets.empty() && packets.back() == Bytes{0x73, marker};
        }));
        std::vector<Bytes> out;
        const auto packets = shard.ReceivedPackets();
        for (std::size_t i = seen; i < packets.size(); ++i)
            if (packets[i][0] != 0x73) out.push_back(packets[i]);
        // Moves past the packets just returned and the ping, so a second call with nothing sent in
        // between gives an empty list.
        seen = packets.size();
        return out;
    }
    // Goes through the object manager's move handler with body 400, so the mobile enters the world
    // the way a server's message would put it there.
    static void Mobile(std::uint32_t serial, int x, int y, std::uint8_t flags = 0) {
        CObjectManager::HandleMove(serial, 400, 0, 0, x, y, 0, 0, 0, flags);
    }
    static void Target() {
        // Puts up a target cursor as a server request would. The id and the flag 1 are the ones
        // TargetResponse() writes into the expected answer.
        g_pendingTarget = {0, kCursor};
        CApp::BeginTargeting();
        CApp::SetTargetFlags(1);
    }
    static const std::string& NewestLine() {
        // The function returns a reference, so an empty journal needs a string that outlives the
        // call.
        static const std::string none;
        const JournalEntry* e = TextManager::Newest();
        return e ? e->text : none;
    }
    static void Install(MacroRecord macro) {
        // The record owns the next one in its list, so it is moved and not copied. It becomes the
        // whole list, which makes it macro 0 for StartMacro.
        auto head = std::make_unique<MacroRecord>(std::move(macro));
        ReplaceMacros(std::move(head));
    }

    qxtest::TestShard shard;
    std::uint8_t pings = 0;
    // How many of the shard's packets Received() has already handed out or skipped.
    std::size_t seen = 0;
};

} // namespace

TEST_F(MacroActionsTest, EachActionSendsItsRequest) {
    // Makes the last spell unknown, so the LastSpell case can get its 4 from the CastSpell case
    // before it and from nowhere else.
    LastCastSpell = -1;
    struct Case {
        MacroAction action;
        std::vector<Bytes> sent;
    };
    // The order matters: LastSkill and LastSpell repeat what the case above them used. Spells go
    // out counted from one, so index 4 is sent as "5", while skill 12 is sent as 12. The paperdoll
    // request sets the top bit of the player's serial: 0x1234 becomes 0x80001234.
    const Case cases[] = {
        {{MacroOpenDoor, 0, ""}, {TextCommand('X', "")}},
        {{MacroUseSkill, 12, ""}, {TextCommand(36, "12 0")}},
        {{MacroLastSkill, 0, ""}, {TextCommand(36, "12 0")}},
        {{MacroCastSpell, 4, ""}, {TextCommand('V', "5")}},
        {{MacroLastSpell, 0, ""}, {TextCommand('V', "5")}},
        {{MacroBow, 0, ""}, {TextCommand(199, "bow")}},
        {{MacroSalute, 0, ""}, {TextCommand(199, "salute")}},
        {{MacroOpen, WindowPaperdoll, ""}, {SerialPacket(0x06, kHero | 0x80000000u)}},
        {{MacroOpen, WindowSpellbook, ""}, {TextCommand(67, "")}},
        {{MacroWrestleDisarm, 0, ""}, {{0xBF, 0x00, 0x05, 0x00, 0x09}}},
        {{MacroWrestleStun, 0, ""}, {{0xBF, 0x00, 0x05, 0x00, 0x0A}}},
        {{MacroNull, 0, ""}, {}},
        {{MacroCommand, 0, ""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(MacroActionName(c.action.type));
        MacroRecord m = Macro({c.action});
        // A result of 1 means the action is done and the driver may go on. Actions that send
        // nothing return it too, or a macro would stay on them.
        EXPECT_EQ(RunMacroAction(&m, 0), 1);
        EXPECT_EQ(Received(), c.sent);
    }
    MacroRecord say = Macro({{MacroSay, 0, "Hello"}});
    RunMacroAction(&say, 0);
    const auto speech = Received();
    ASSERT_EQ(speech.size(), 1u);
    // Speech may leave in the plain or the Unicode packet, so both ids are accepted and the text
    // isn't compared.
    EXPECT_TRUE(speech[0][0] == 0x03 || speech[0][0] == 0xAD);
}

TEST_F(MacroActionsTest, OutsideTheWorldOnlyTheListedActionsAct) {
    g_bInWorld = false;
    // Each of these reports itself done although nothing is sent, so a macro pressed before
    // entering the world runs through instead of hanging.
    for (int type : {MacroSay, MacroOpenDoor, MacroUseSkill, MacroBow, MacroAllNames, MacroOpen}) {
        MacroRecord m = Macro({{type, WindowPaperdoll, "x"}});
        EXPECT_EQ(RunMacroAction(&m, 0), 1);
    }
    EXPECT_TRUE(Received().empty());
    MacroRecord stun = Macro({{MacroWrestleStun, 0, ""}, {MacroAlwaysRun, 0, ""}});
    RunMacroAction(&stun, 0);
    EXPECT_EQ(Received().size(), 1u);
    // The setting is global, so it is remembered here and put back at the end. The check works
    // from either starting value.
    const bool before = cfg::AlwaysRun;
    RunMacroAction(&stun, 1);
    EXPECT_NE(cfg::AlwaysRun, before);
    EXPECT_EQ(NewestLine(), cfg::AlwaysRun ? "Always Run is now on." : "Always Run is now off.");
    cfg::AlwaysRun = before;
}

TEST_F(MacroActionsTest, AllNamesAsksForMobilesAndCorpsesOnScreenOnly) {
    // The guard stands two tiles away and is asked for. The hidden mobile, the one 60 tiles off
    // and, below, the item that is no corpse must be left out.
    Mobile(kGuard, 102, 100);
    Mobile(kSneak, 101, 101, CDynamicObj::StatusHidden);
    Mobile(kFar, 160, 160);
    CObjectManager::HandleMove(kCorpse, kCorpseGraphic, 0, 1, 99, 100, 0, 0, 0, 0);
    CObjectManager::HandleMove(0x40000201, 0x0EED, 0, 1, 101, 99, 0, 0, 0, 0);
    MacroRecord m = Macro({{MacroAllNames, 0, ""}});
    RunMacroAction(&m, 0);
    auto sent = Received();
    // The order of the requests isn't part of the rule, so they are sorted before comparing. The
    // guard's serial, being smaller, comes first.
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (std::vector<Bytes>{SerialPacket(0x09, kGuard), SerialPacket(0x09, kCorpse)}));
}

TEST_F(MacroActionsTest, LastTargetAnswersACursorWithEachKindAndTargetSelfWithThePlayer) {
    MacroRecord m = Macro({{MacroLastTarget, 0, ""}, {MacroTargetSelf, 0, ""}});
    g_lastTarget = {LastTarget::Object, kGuard, 0, 0, 0, 0};
    // A result of 0 means not done yet: the driver tries the same action again on its next step.
    EXPECT_EQ(RunMacroAction(&m, 0), 0); // no cursor up
    struct Case {
        LastTarget target;
        Bytes sent;
    };
    // The fields are kind, serial, x, y, z and graphic. A location and a static both answer with
    // kind 1 and serial 0, and the graphic tells them apart. The guard isn't in the world here, so
    // its answer holds the zeros remembered with it.
    const Case cases[] = {
        {{LastTarget::Object, kGuard, 0, 0, 0, 0}, TargetResponse(0, kGuard, 0, 0, 0, 0)},
        {{LastTarget::Location, 0, 101, 102, 5, 0}, TargetResponse(1, 0, 101, 102, 5, 0)},
        {{LastTarget::Static, 0, 99, 98, -3, 0x0EED}, TargetResponse(1, 0, 99, 98, -3, 0x0EED)},
    };
    for (const Case& c : cases) {
        Target();
        g_lastTarget = c.target;
        EXPECT_EQ(RunMacroAction(&m, 0), 1);
        EXPECT_FALSE(CApp::IsTargeting());
        // Answering must take down the cursor and its flags together, so that the next request
        // doesn't inherit the old flag.
        EXPECT_EQ(CApp::GetTargetFlags(), 0);
        EXPECT_EQ(Received(), std::vector<Bytes>{c.sent});
    }
    Target();
    EXPECT_EQ(RunMacroAction(&m, 1), 1);
    // Unlike the remembered guard, the player is at hand, so the answer carries the real position
    // and the body 400 as the graphic.
    EXPECT_EQ(Received(), std::vector<Bytes>{TargetResponse(0, kHero, 100, 100, 0, 400)});
    EXPECT_FALSE(CApp::IsTargeting());
}

TEST_F(MacroActionsTest, DisarmPutsTheWeaponInTheBackpackAndArmTakesItBack) {
    // Equips the backpack on layer 21 and the sword on layer 1, the right hand. The disarm needs
    // both: the weapon to take off and the container to drop it in.
    CObjectManager::HandleEquip(kPack, 0x0E75, 0, 21, kHero, 0);
    CObjectManager::HandleEquip(kSword, 0x0F5E, 0, 1, kHero, 0);
    MacroRecord m = Macro({{MacroArmDisarm, 2, ""}});
    RunMacroAction(&m, 0);
    // The drop packet: the sword, FFFF FFFF for x and y so that no particular spot is asked for,
    // height 0, and the pack as the container.
    Bytes drop{0x08};
    put32(drop, kSword);
    put32(drop, 0xFFFFFFFF);
    drop.push_back(0);
    put32(drop, kPack);
    Bytes pick = SerialPacket(0x07, kSword);
    put16(pick, 0);
    EXPECT_EQ(Received(), (std::vector<Bytes>{pick, drop}));
    // The shard hasn't answered, so the client still counts the sword as picked up.
    EXPECT_EQ(CObjectManager::pickUp.serial, kSword);

    // The first run started the wait, so an immediate second one is refused with a message and
    // sends nothing.
    RunMacroAction(&m, 0);
    EXPECT_EQ(NewestLine(), "You must wait to perform another action.");
    EXPECT_TRUE(Received().empty());

    // Stands in for the server's answer that the sword now lies in the pack. The wait is then
    // cleared by hand instead of being stepped down.
    CObjectManager::HandleAddToContainer(kSword, 0x0F5E, 0, 1, 40, 40, kPack, 0);
    CApp::macroWaitCounter = 0;
    RunMacroAction(&m, 0);
    // Wearing names the item, the layer and the wearer. The weapon is the one remembered from the
    // disarm, which is why the same action now arms it.
    Bytes wear = SerialPacket(0x13, kSword);
    wear.push_back(1);
    put32(wear, kHero);
    EXPECT_EQ(Received(), (std::vector<Bytes>{pick, wear}));

    CApp::macroWaitCounter = 0;
    MacroRecord left = Macro({{MacroArmDisarm, 1, ""}, {MacroArmDisarm, 0, ""}});
    // The left hand is empty and nothing was disarmed from it, so there is no weapon to take back;
    // the right hand's sword doesn't count.
    RunMacroAction(&left, 0);
    EXPECT_EQ(NewestLine(), "You must first disarm a weapon in order to arm one.");
    CApp::macroWaitCounter = 0;
    RunMacroAction(&left, 1);
    EXPECT_EQ(NewestLine(), "You must select the right or left arm in the macro options.");
    // The counter was 0 before this run, so even an action refused for its missing hand starts the
    // full wait.
    EXPECT_EQ(CApp::macroWaitCounter, kArmCooldownSteps);
}

TEST_F(MacroActionsTest, ASecondPressEndsADelay) {
    Install(Macro({{MacroDelay, 0, "1000"}, {MacroBow, 0, ""}}));
    CApp::StartMacro(0);
    // Twenty steps are far too few for this delay, so the macro must still be waiting and the bow
    // unsent.
    for (int i = 0; i < 20; ++i) CApp::UpdateMacros();
    EXPECT_TRUE(Received().empty());
    EXPECT_TRUE(MacroState().delaying);
    // Starting the same macro while it waits cuts the delay short instead of beginning again. The
    // next step then sends the bow and the macro ends.
    CApp::StartMacro(0);
    CApp::UpdateMacros();
    EXPECT_EQ(Received(), std::vector<Bytes>{TextCommand(199, "bow")});
    EXPECT_FALSE(MacroState().running);
}

TEST_F(MacroActionsTest, LastTargetWithoutACursorStopsAfterTheEleventhFailure) {
    g_lastTarget = {LastTarget::Object, kGuard, 0, 0, 0, 0};
    Install(Macro({{MacroLastTarget, 0, ""}, {MacroBow, 0, ""}}));
    CApp::StartMacro(0);
    // Each step tries LastTarget once and fails for want of a cursor. Ten failures leave the macro
    // running; the eleventh ends it, and the bow after it is never sent.
    for (int i = 0; i < 10; ++i) CApp::UpdateMacros();
    EXPECT_TRUE(MacroState().running);
    CApp::UpdateMacros();
    EXPECT_FALSE(MacroState().running);
    EXPECT_TRUE(Received().empty());

    // Starting again begins a new count of failures: ten more are allowed, and the eleventh try
    // finds the cursor. The step after that sends the bow.
    CApp::StartMacro(0);
    for (int i = 0; i < 10; ++i) CApp::UpdateMacros();
    Target();
    CApp::UpdateMacros();
    CApp::UpdateMacros();
    EXPECT_EQ(Received(), (std::vector<Bytes>{TargetResponse(0, kGuard, 0, 0, 0, 0), TextCommand(199, "bow")}));
    EXPECT_FALSE(MacroState().running);
}

TEST_F(MacroActionsTest, TheTargetWaitEndsWhenACursorComesUpOrAfterAHundredSteps) {
    Install(Macro({{MacroWaitForTarget, 0, ""}, {MacroBow, 0, ""}}));
    CApp::StartMacro(0);
    // A hundred steps pass without a cursor and without the bow. The two steps after them are
    // enough to give up the wait and run the next action.
    for (int i = 0; i < 100; ++i) CApp::UpdateMacros();
    EXPECT_TRUE(Received().empty());
    CApp::UpdateMacros();
    CApp::UpdateMacros();
    EXPECT_EQ(Received(), std::vector<Bytes>{TextCommand(199, "bow")});

    CApp::StartMacro(0);
    for (int i = 0; i < 5; ++i) CApp::UpdateMacros();
    // With a cursor up the wait ends early, after five steps here, and two more steps again bring
    // the bow.
    Target();
    CApp::UpdateMacros();
    CApp::UpdateMacros();
    EXPECT_EQ(Received(), std::vector<Bytes>{TextCommand(199, "bow")});
}

TEST_F(MacroActionsTest, ClosePartyChatDoesNothingAndCloseFindsItsWindow) {
    gumptest::TopLevel("other", 10, 10, 20, 20);
    CGump* journal = CGumpManager::OpenGump(nullptr, 7, nullptr, false);
    MacroRecord m = Macro({{MacroClose, WindowPartyChat, ""}, {MacroClose, WindowJournal, ""}});
    // The action reports itself done, and the windows that are open stay as they are.
    EXPECT_EQ(RunMacroAction(&m, 0), 1);
    ASSERT_NE(CGumpManager::frontGump, nullptr);
    EXPECT_EQ(FindWindowByKind(WindowPartyChat), nullptr);
    // The journal may not open in this set-up, in which case its half of the test is left out.
    if (journal) {
        EXPECT_EQ(FindWindowByKind(WindowJournal), journal);
        RunMacroAction(&m, 1);
        // A closed window is deleted here and not inside the action, so the lookup has to come
        // after the drain.
        CGumpManager::DrainDeferredDeletes();
        EXPECT_EQ(FindWindowByKind(WindowJournal), nullptr);
    }
    EXPECT_STREQ(CGumpManager::frontGump->name, "other");
}

TEST_F(MacroActionsTest, QuitGameAsksOnceAndNotOverAModalGump) {
    MacroRecord m = Macro({{MacroQuitGame, 0, ""}});
    RunMacroAction(&m, 0);
    CGump* question = CGumpManager::modalGump;
    ASSERT_NE(question, nullptr);
    // With the question already up as the modal window, a second press must add nothing: one
    // top-level window remains, and it is the same one.
    RunMacroAction(&m, 0);
    int count = 0;
    for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling) ++count;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(CGumpManager::modalGump, question);
}

TEST_F(MacroActionsTest, TargetNextWalksTheMobilesAndAttackLastNeedsATarget) {
    MacroRecord m = Macro({{MacroTargetNext, 0, ""}, {MacroAttackLast, 0, ""}});
    RunMacroAction(&m, 0);
    EXPECT_EQ(NewestLine(), "There are no mobiles on screen to select.");
    RunMacroAction(&m, 1);
    EXPECT_EQ(NewestLine(), "You have no last target set.");
    EXPECT_TRUE(Received().empty());
    Mobile(kGuard, 102, 100);
    Mobile(kFar, 103, 100);
    RunMacroAction(&m, 0);
    // Which mobile comes first isn't fixed by the test. It checks that two presses give two
    // different mobiles and that the third press returns to the first one.
    const std::uint32_t first = MacroState().nextTargetSerial;
    RunMacroAction(&m, 0);
    const std::uint32_t second = MacroState().nextTargetSerial;
    RunMacroAction(&m, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(MacroState().nextTargetSerial, first);
    EXPECT_EQ(g_lastTarget.serial, first);
    Received(); // the target bar's status requests
    RunMacroAction(&m, 1);
    // The attack uses the last target that TargetNext has just set.
    EXPECT_EQ(Received(), std::vector<Bytes>{SerialPacket(0x05, first)});
}

TEST_F(MacroActionsTest, AltSThroughTheWindowProcedureStartsItsMacroAndIsConsumed) {
    WriteInstallFile("keynames.txt", qxfix::KeyNamesText());
    WriteInstallFile("macros.txt", qxfix::DemoMacrosText());
    CApp::LoadMacros();
    ASSERT_EQ(MacroCount(), 1);
    // Replaces the demo's speech, which could go out in either of two packets, with an action of
    // known bytes.
    MacroHead()->actions[0] = {MacroBow, 0, ""};
    g_pInputWindow = nullptr;
    // Queues both keys before the messages are pumped, so Alt is already down when S is handled.
    // The keys are released afterwards, so that a later key press doesn't find Alt still held.
    const auto press = [] {
        platform::headless::PushKeyDown(platform::VK_MENU);
        platform::headless::PushKeyDown('S');
        platform::Msg msg;
        while (platform::PeekMessage(&msg, true)) {
            platform::TranslateMessage(msg);
            platform::DispatchMessage(msg);
        }
        platform::headless::PushKeyUp('S');
        platform::headless::PushKeyUp(platform::VK_MENU);
        while (platform::PeekMessage(&msg, true)) platform::DispatchMessage(msg);
    };
    platform::headless::PushKeyDown('S');
    platform::headless::PushKeyUp('S');
    platform::Msg msg;
    while (platform::PeekMessage(&msg, true)) platform::DispatchMessage(msg);
    // The key press just starts the macro; its actions run on the game step, so one step is needed
    // before looking at what was sent.
    CApp::UpdateMacros();
    EXPECT_TRUE(Received().empty()); // without Alt
    press();
    CApp::UpdateMacros();
    EXPECT_EQ(Received(), std::vector<Bytes>{TextCommand(199, "bow")});
}
