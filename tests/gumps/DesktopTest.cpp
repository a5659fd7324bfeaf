// The saved desktop: the file written at leaving and read after the next login, the restore table
// and queue against the fake clock, the remembered places, the main window's record, and the
// malformed files and unwritable folders the loader and the writer must survive.
#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/WinApp.h"
#include "fixtures/ContainerArt.h"
#include "fixtures/DesktopFiles.h"
#include "fixtures/TileDataWriter.h"
#include "fixtures/WorldWriter.h"
#include "gumps/Desktop.h"
#include "gumps/GumpManager.h"
#include "gumps/TextGump.h"
#include "login/IconSlots.h"
#include "net/ClientSock.h"
#include "net/GMSSock.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "render/Surfaces.h"
#include "support/GumpTestSupport.h"
#include "support/TestEnvironment.h"
#include "support/TestShard.h"
#include "windows/StatusGump.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/TileData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using qxtest::Bytes;
using qxfix::DesktopFile;
namespace fs = std::filesystem;

constexpr std::uint32_t kHero = 0x1234;
constexpr std::uint32_t kPack = 0x40000100, kPouch = 0x40000101, kBag = 0x40000102, kBox = 0x40000103;
constexpr int kBackpackLayer = 21;

// A radar stands in for the radar window: the number it was opened with is its art.
CGump* openRadar(const GumpOpenRequest& request) {
    auto* g = new CGump(request.x, request.y, nullptr, 1, 100, 100);
    // The number asked for is kept as the art, so a test can tell after a reload whether 5010 or
    // 5011 was opened.
    g->art = request.id;
    CGumpManager::radarGump = g;
    return g;
}

class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        gumptest::Start();
        TileData::LoadImage(qxfix::MakeTileDataFile(qxfix::WorldTileData()));
        folder = FileManager::getHDPath();
        pPlayerObject = new CPlayerMobile(kHero, 400, 0);
        MapManager::position = {100, 100, 0};
        pPlayerObject->AddToWorld(100, 100, 0);
        DrawManager::RecenterTable();
        ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
        // Both flags matter: SaveDesktop() writes nothing outside the world, and the restore queue
        // is emptied once the login flag is off.
        g_bInWorld = g_bLoggedIn = true;
        CApp::characterSlot = 0;
        // The account, shard and character names form the folder of the character's file; without
        // a shard name the slot file is used instead.
        std::strcpy(CApp::acctID, "player");
        std::strcpy(ShardName, "Test Shard");
        std::strcpy(CApp::name, "Hero");
        CGumpManager::RegisterOpener(5010, &openRadar);
        CGumpManager::RegisterOpener(5011, &openRadar);
    }
    // These tables and globals outlive a test, so what is left in them here would show up in the
    // next one.
    void TearDown() override {
        gumptest::CloseWindowsAndWorld();
        CGumpManager::ClearRestoreQueue();
        GetDesktopWindows() = {};
        RememberedPlaces() = {};
        CGumpManager::radarGump = nullptr;
        CGumpManager::helpTextX = CGumpManager::helpTextY = 0;
        delete g_pClientSock;
        g_pClientSock = nullptr;
        g_bInWorld = g_bLoggedIn = false;
        ShardName[0] = CApp::name[0] = CApp::acctID[0] = '\0';
        g_gameAreaX = g_gameAreaY = 0;
    }

    std::string CharacterFile() const { return folder + "Desktop/player/Test Shard/Hero/desktop.qxs"; }

    // Loads bytes as the slot file (the character folder holds none).
    int Load(const qxfix::DesktopBytes& bytes) {
        // A character file would be read in place of the slot file, so one left by SaveDesktop()
        // is removed first. Slot 0 goes with the ending qx1, since the endings count from 1.
        fs::remove(CharacterFile());
        qxfix::WriteDesktopFile(folder + "desktop.qx1", bytes);
        return CGumpManager::LoadDesktop();
    }

    // Every packet the shard received so far, once a ping sent after them has come.
    std::vector<Bytes> Received() {
        // The ping gets a new number, so the copy of an earlier ping does not end the wait. The
        // connection keeps the order, so once this ping is the last packet, what was sent before
        // it has arrived. The shard's list is not emptied between calls: results are totals since
        // the start of the test.
        const std::uint8_t marker = ++pings;
        std::uint8_t ping[2] = {0x73, marker};
        g_pClientSock->Send(ping);
        EXPECT_TRUE(qxtest::PollClientUntil([&] {
            const auto packets = shard.ReceivedPackets();
            return !packets.empty() && packets.back() == Bytes{0x73, marker};
        }));
        std::vector<Bytes> out;
        for (const Bytes& p : shard.ReceivedPackets())
            if (p[0] != 0x73) out.push_back(p);
        return out;
    }
    std::vector<Bytes> ReceivedOf(std::uint8_t id) {
        std::vector<Bytes> out;
        for (const Bytes& p : Received())
            if (p[0] == id) out.push_back(p);
        return out;
    }
    static Bytes DoubleClick(std::uint32_t serial) {
        // The packet is 0x06 and the serial, highest byte first: 0x40000100 becomes 06 40 00 01
        // 00.
        return {0x06, std::uint8_t(serial >> 24), std::uint8_t(serial >> 16), std::uint8_t(serial >> 8),
                std::uint8_t(serial)};
    }

    // The item is first put on the ground beside the player, so that the object exists and can be
    // found, and is then worn on layer 21.
    static CContainerObj* Worn(std::uint32_t serial) {
        CObjectManager::HandleMove(serial, qxfix::containers::kBackpack, 0, 1, 101, 100, 0, 0, 0, 0);
        auto* c = static_cast<CContainerObj*>(CObjectManager::FindObject(serial));
        c->Equip(pPlayerObject, kBackpackLayer);
        return c;
    }
    static CContainerObj* Inside(std::uint32_t serial, std::uint32_t container) {
        CObjectManager::HandleAddToContainer(serial, qxfix::containers::kBackpack, 0, 1, 50, 50, container, 0);
        return static_cast<CContainerObj*>(CObjectManager::FindObject(serial));
    }
    static CGump* OpenContainer(CContainerObj* c) {
        return CGumpManager::OpenGump(c, qxfix::containers::kBackpackArt, nullptr, true);
    }
    static CTextGump* Journal() {
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling)
            if (g->IsTextGump()) return static_cast<CTextGump*>(g);
        return nullptr;
    }

    qxtest::TestShard shard;
    std::string folder;
    std::uint8_t pings = 0;
};

// The record types of a file in order, with the serial of each container record.
struct Walked {
    std::vector<int> types;
    std::vector<std::uint32_t> containers;
};
Walked Walk(const std::vector<std::uint8_t>& file) {
    Walked w;
    // The first four bytes come before the records. After them a record is a type byte and as many
    // bytes as DesktopRecordSize() gives for that type, so one wrong size would throw off the
    // types that follow.
    for (std::size_t pos = 4; pos < file.size();) {
        const int type = file[pos];
        w.types.push_back(type);
        // A container's serial stands behind the type byte and eight more bytes, lowest byte
        // first. The highest byte is widened to unsigned before the shift, because a byte of 0x80
        // or more moved up by 24 does not fit a signed int.
        if (type == DSK_CONTAINER)
            w.containers.push_back(file[pos + 9] | file[pos + 10] << 8 | file[pos + 11] << 16 |
                                   std::uint32_t(file[pos + 12]) << 24);
        pos += 1 + DesktopRecordSize(static_cast<std::uint8_t>(type));
    }
    return w;
}

TEST_F(Desktop, TheJournalAndTheRadarComeBackAsTheyWereSaved) {
    CGump* journal = CGumpManager::OpenGump(nullptr, CTextGump::kGumpId, nullptr, false);
    ASSERT_NE(journal, nullptr);
    journal->Resize(300, 200, 0);
    MinimizeGump(journal);
    journal->x = 50;
    journal->y = 60;
    const int width = journal->width, height = journal->height;
    CGump* radar = CGumpManager::OpenGump(nullptr, 5010, nullptr, false);
    ASSERT_NE(radar, nullptr);
    radar->x = 400;
    radar->y = 10;

    CGumpManager::SaveDesktop();
    ASSERT_TRUE(fs::exists(CharacterFile()));
    const std::string bytes = qxtest::ReadFile(CharacterFile());
    const Walked saved = Walk(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    // The radar was opened last and is written first, as the front window. The last three records
    // are written even when no window of theirs is open.
    EXPECT_EQ(saved.types, (std::vector<int>{DSK_RADAR, DSK_TEXT, DSK_CHAT, DSK_WINDOW, DSK_HELPTEXT}));

    CGumpManager::CloseAllGumps();
    CGumpManager::radarGump = nullptr;
    ASSERT_EQ(Journal(), nullptr);
    CGumpManager::LoadDesktop();
    journal = Journal();
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(journal->minimized, 1);
    EXPECT_EQ(journal->width, width);
    EXPECT_EQ(journal->height, height);
    EXPECT_EQ(journal->x, 50);
    EXPECT_EQ(journal->y, 60);
    ASSERT_NE(CGumpManager::radarGump, nullptr);
    EXPECT_EQ(CGumpManager::radarGump->art, 5010);
    EXPECT_EQ(CGumpManager::radarGump->x, 400);
    EXPECT_EQ(CGumpManager::radarGump->y, 10);
}

TEST_F(Desktop, RememberedPlacesAndRecordsOfWindowsNotThereAreWrittenBack) {
    // No window has registered.
    GetDesktopWindows() = {};
    const auto file = DesktopFile(kHero)
                          .Chat({30, 40, 500, 300, 120, 90, 1, 1})
                          .ServiceWindow(DSK_GMCHAT, 11, 12, 300, 200, true, true)
                          .ServiceWindow(DSK_WEBPAGE, 21, 22, 400, 250, false, true)
                          .ServiceWindow(DSK_MESSAGES, 31, 32, 420, 410, true, false)
                          .Fighting(70, 80, false)
                          .SpellIcon(90, 95, 17)
                          .HelpText(123, 45)
                          .Bytes();
    Load(file);
    const DesktopPlaces& p = RememberedPlaces();
    EXPECT_EQ((std::vector<int>{p.chat.x, p.chat.y, p.chat.width, p.chat.height, p.chat.rightPane, p.chat.lowerPane,
                                p.chat.minimized, p.chat.open}),
              (std::vector<int>{30, 40, 500, 300, 120, 90, 1, 1}));
    EXPECT_EQ((std::vector<int>{p.gmChat.x, p.gmChat.y, p.gmChat.width, p.gmChat.height, p.gmChat.minimized}),
              (std::vector<int>{11, 12, 300, 200, 1}));
    EXPECT_EQ(p.webPage.x, 21);
    EXPECT_EQ(p.messages.height, 410);
    EXPECT_EQ(CGumpManager::helpTextX, 123);
    EXPECT_EQ(CGumpManager::helpTextY, 45);
    // The chat window was open and the game connection is: the shard is asked to open it.
    EXPECT_EQ(ReceivedOf(0xB5).size(), 1u);

    // Written back and read again: nothing of it is lost.
    const auto written = ComposeDesktop();
    EXPECT_EQ(Walk(written).types, (std::vector<int>{DSK_GMCHAT, DSK_WEBPAGE, DSK_MESSAGES, DSK_FIGHTING,
                                                     DSK_SPELLICON, DSK_CHAT, DSK_WINDOW, DSK_HELPTEXT}));
    // Emptied first, so that the values checked below come from the second load and are not left
    // from the first.
    RememberedPlaces() = {};
    CGumpManager::helpTextX = CGumpManager::helpTextY = 0;
    Load(written);
    EXPECT_EQ(RememberedPlaces().chat.rightPane, 120);
    EXPECT_EQ(RememberedPlaces().webPage.width, 400);
    EXPECT_EQ(RememberedPlaces().messages.minimized, 1);
    EXPECT_EQ(CGumpManager::helpTextX, 123);
    // The gump manager's shutdown forgets the records of the absent windows: a later start-up
    // writes none of them back.
    CGumpManager::shutdown();
    EXPECT_EQ(Walk(ComposeDesktop()).types, (std::vector<int>{DSK_CHAT, DSK_WINDOW, DSK_HELPTEXT}));
}

TEST_F(Desktop, AServiceWindowOpensAtItsRememberedPlaceOrTheDefault) {
    // The maker is a lambda without captures, so it writes to a static vector, which is cleared in
    // case the test is run again.
    static std::vector<std::vector<int>> made;
    made.clear();
    GetDesktopWindows().makeMessages = [](int x, int y, int w, int h) -> CGump* {
        made.push_back({x, y, w, h});
        return new CGump(x, y, nullptr, 1, w, h);
    };
    CGumpManager::OpenMessagesGump();
    RememberedPlaces().messages = {15, 25, 450, 420, 0};
    // The first window has to go before the second is asked for, so that the maker is called
    // again, now with the remembered place. With nothing remembered it was given 120, 90, 400,
    // 400.
    CGumpManager::CloseAllGumps();
    CGumpManager::OpenMessagesGump();
    EXPECT_EQ(made, (std::vector<std::vector<int>>{{120, 90, 400, 400}, {15, 25, 450, 420}}));
}

TEST_F(Desktop, ContainersAreWrittenLevelByLevelFromThePlayer) {
    CContainerObj* pack = Worn(kPack);
    CContainerObj* pouch = Inside(kPouch, kPack);
    CContainerObj* bag = Inside(kBag, kPouch);
    CObjectManager::HandleMove(kBox, qxfix::containers::kBackpack, 0, 1, 101, 101, 0, 0, 0, 0);
    auto* ground = static_cast<CContainerObj*>(CObjectManager::FindObject(kBox));
    for (CContainerObj* c : {pack, pouch, bag, ground}) ASSERT_NE(c, nullptr);
    // Opened inner first, so the walk from the front meets the bag first.
    for (CContainerObj* c : {pack, pouch, ground, bag}) ASSERT_NE(OpenContainer(c), nullptr);

    // The bag lies in the pouch and the pouch in the pack, so the order is pack, pouch, bag
    // although the bag's window is in front. A parent is thus asked for before what lies in it.
    // The box on the ground is not reached from the player and gets no record.
    EXPECT_EQ(Walk(ComposeDesktop()).containers, (std::vector<std::uint32_t>{kPack, kPouch, kBag}));
}

TEST_F(Desktop, ThreeContainersAreAskedForOneARunThreeSecondsApart) {
    platform::ScopedFakeClock clock;
    Worn(kPack);
    Inside(kPouch, kPack);
    Inside(kBag, kPack);
    Load(DesktopFile(kHero).Container(10, 20, kPack, false).Container(30, 40, kPouch, true).Container(50, 60, kBag, false).Bytes());
    EXPECT_TRUE(CGumpManager::IsRestoreQueueActive());
    EXPECT_EQ(RestoreQueue(), (std::vector<std::uint32_t>{kPack, kPouch, kBag}));

    // A call moves the clock and runs the queue once, then returns the double clicks since the
    // start of the test, so a run that asks for nothing repeats the previous list.
    auto runAfter = [&](std::uint32_t ms) {
        clock->advance(ms);
        CGumpManager::UpdateRestoreQueue();
        return ReceivedOf(0x06);
    };
    EXPECT_TRUE(runAfter(2000).empty()) << "two seconds are not enough";
    // 2000 + 1000 ms reach the three seconds, so the first request goes out; the next 2000 ms add
    // none.
    EXPECT_EQ(runAfter(1000), (std::vector<Bytes>{DoubleClick(kPack)}));
    EXPECT_EQ(runAfter(2000).size(), 1u);
    // The backpack has not come: its turn asks for it again.
    EXPECT_EQ(runAfter(1000), (std::vector<Bytes>{DoubleClick(kPack), DoubleClick(kPack)}));

    CGump* gump = OpenContainer(static_cast<CContainerObj*>(CObjectManager::FindObject(kPack)));
    // Reporting the window as come sets its place from the record and ends the asking for this
    // serial, so the next turn goes to the pouch.
    CGumpManager::OnGumpRestored(kPack, gump, nullptr);
    EXPECT_EQ(gump->x, 10);
    EXPECT_EQ(gump->y, 20);
    EXPECT_EQ(runAfter(3000).back(), DoubleClick(kPouch));
    CGump* pouch = OpenContainer(static_cast<CContainerObj*>(CObjectManager::FindObject(kPouch)));
    CGumpManager::OnGumpRestored(kPouch, pouch, nullptr);
    EXPECT_EQ(pouch->minimized, 1);
    EXPECT_EQ(pouch->x, 30);

    g_bLoggedIn = false;
    runAfter(3000);
    EXPECT_TRUE(RestoreQueue().empty());
    EXPECT_FALSE(CGumpManager::IsRestoreQueueActive());
}

TEST_F(Desktop, ContainersThatNeverCameAreDroppedOnceTheBackpackIsOpen) {
    platform::ScopedFakeClock clock;
    Worn(kPack);
    Load(DesktopFile(kHero).Container(1, 2, kPack, false).Container(3, 4, kBox, false).Bytes());
    // The pack's window comes, but the box is not in the world. While the pack is missing, a turn
    // asks for it again; once it is open, the next run drops the box without a request.
    CGumpManager::OnGumpRestored(kPack, OpenContainer(static_cast<CContainerObj*>(CObjectManager::FindObject(kPack))),
                                 nullptr);
    clock->advance(3000);
    CGumpManager::UpdateRestoreQueue();
    EXPECT_TRUE(RestoreQueue().empty());
    EXPECT_FALSE(CGumpManager::IsRestoreQueueActive());
    EXPECT_TRUE(ReceivedOf(0x06).empty());
}

TEST_F(Desktop, ADeadPlayerReopensNoPaperdollContainerOrSpellbook) {
    pPlayerObject->graphic = 402;
    Worn(kPack);
    Load(DesktopFile(kHero).Paperdoll(5, 5, false).Container(1, 2, kPack, false).Spellbook(3, 4, false, 2, kBag).Status(200, 10, true).Bytes());
    EXPECT_TRUE(RestoreQueue().empty());
    EXPECT_FALSE(CGumpManager::IsRestoreQueueActive());
    const auto packets = Received();
    ASSERT_EQ(packets.size(), 1u);
    // A single request goes out, for the status: 0x34, the four fixed bytes, type 4 and the
    // player's serial 0x1234, highest byte first. The status window itself is opened straight from
    // the file, minimized and at x 200.
    EXPECT_EQ(packets[0], (Bytes{0x34, 0xED, 0xED, 0xED, 0xED, 4, 0, 0, 0x12, 0x34}));
    ASSERT_NE(CGumpManager::frontGump, nullptr);
    EXPECT_TRUE(CGumpManager::frontGump->IsStatusGump());
    EXPECT_EQ(CGumpManager::frontGump->minimized, 1);
    EXPECT_EQ(CGumpManager::frontGump->x, 200);
}

TEST_F(Desktop, ALivingPlayerAsksForThePaperdollAndTheSkills) {
    EXPECT_EQ(Load(DesktopFile(kHero).Paperdoll(5, 6, true).Skills(7, 8, false, 200, 300).Bytes()), 2);
    // The paperdoll is asked for by a double click on the player's own serial with the top bit
    // set, 0x80001234, and the skills by the 0x34 request with type 5.
    EXPECT_EQ(Received(), (std::vector<Bytes>{DoubleClick(kHero | 0x80000000u),
                                               Bytes{0x34, 0xED, 0xED, 0xED, 0xED, 5, 0, 0, 0x12, 0x34}}));
    ASSERT_TRUE(RestoreTableInUse());
    // Taking a record removes it from the table, so the skills record is the one left to be
    // written back below.
    const auto paperdoll = TakeRestoreRecord(DSK_PAPERDOLL);
    ASSERT_TRUE(paperdoll.has_value());
    EXPECT_EQ(paperdoll->x, 5);
    EXPECT_EQ(paperdoll->minimized, 1);
    // The skills window has not come: its place is kept for the next login.
    EXPECT_EQ(Walk(ComposeDesktop()).types, (std::vector<int>{DSK_SKILLS, DSK_CHAT, DSK_WINDOW, DSK_HELPTEXT}));
}

TEST_F(Desktop, TheWindowRecordMovesTheWindowOrInFullScreenOnlyThePlaySize) {
    // This load sets the place (40, 50) that the full-screen part compares with, so the order of
    // the two loads matters.
    Load(DesktopFile(kHero).Window(0, 0, 40, 50, 640, 480, true).Bytes());
    EXPECT_FALSE(g_windowPlacementPending);
    EXPECT_TRUE(platform::IsWindowMaximized(g_hMainWnd));
    int left = 0, top = 0;
    CWinApp::GetWindowPos(&left, &top);
    EXPECT_EQ(left, 40);
    EXPECT_EQ(top, 50);

    platform::headless::SetFullScreenModes({{640, 480}, {800, 600}});
    ASSERT_TRUE(CreatePrimarySurface());
    ASSERT_TRUE(IsFullScreenActive());
    // In full screen the record's size of 800 x 600 is used, while its place (300, 200) and game
    // area offset (30, 20) are passed over, and the placement stays pending.
    Load(DesktopFile(kHero).Window(30, 20, 300, 200, 800, 600, false).Bytes());
    EXPECT_EQ(g_screenWidth, 800);
    EXPECT_EQ(g_screenHeight, 600);
    EXPECT_EQ(g_gameAreaX, 0);
    EXPECT_EQ(g_gameAreaY, 0);
    CWinApp::GetWindowPos(&left, &top);
    EXPECT_EQ(left, 40) << "the window stays where it was";
    EXPECT_TRUE(g_windowPlacementPending);
    CGumpManager::RebuildDC();
    CWinApp::ToWindowed();
}

TEST_F(Desktop, AResizedWindowKeepsItsPlaceAndSizesItCannotHaveAreRefused) {
    // The limits are the play size, 640 x 480, and the display, 1024 x 768, with the display's own
    // size included: a width of 1024 is kept and 1025 is refused, as are 600, 0 and -700.
    struct Case {
        int width, height;
        bool kept;
    };
    // The headless display is 1024 x 768; the play size 640 x 480.
    for (const Case& c : {Case{700, 500, true}, Case{1024, 768, true}, Case{0, 0, false}, Case{-700, 500, false},
                          Case{600, 480, false}, Case{1025, 600, false}, Case{5000, 500, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        CWinApp::MoveWindow(10, 10, 640, 480);
        g_screenWidth = 640;
        g_screenHeight = 480;
        g_gameAreaX = g_gameAreaY = 0;
        g_windowPlacementPending = true;
        Load(DesktopFile(kHero).Window(30, 12, 40, 50, c.width, c.height, false).Bytes());
        int left = 0, top = 0, width = 0, height = 0;
        CWinApp::GetWindowPos(&left, &top);
        platform::GetClientSize(g_hMainWnd, &width, &height);
        EXPECT_EQ(g_windowPlacementPending, !c.kept);
        EXPECT_EQ(g_screenWidth, c.kept ? c.width : 640);
        EXPECT_EQ(g_screenHeight, c.kept ? c.height : 480);
        EXPECT_EQ(width, c.kept ? c.width : 640);
        EXPECT_EQ(height, c.kept ? c.height : 480);
        // A record is taken whole or not at all: when the size is refused, the window place and
        // the game area offset in it are not used either.
        EXPECT_EQ(left, c.kept ? 40 : 10);
        EXPECT_EQ(top, c.kept ? 50 : 10);
        EXPECT_EQ(g_gameAreaX, c.kept ? 30 : 0);
        EXPECT_EQ(g_gameAreaY, c.kept ? 12 : 0);
    }
    CWinApp::MoveWindow(10, 10, 640, 480);
    g_screenWidth = 640;
    g_screenHeight = 480;
}

TEST_F(Desktop, MalformedFilesLoadSafely) {
    struct Case {
        const char* name;
        qxfix::DesktopBytes bytes;
        bool journal;
        std::size_t restores;
    };
    const Case cases[] = {
        {"another character", qxfix::DesktopOfOtherCharacter(kHero), false, 0},
        {"unknown types", qxfix::DesktopWithUnknownTypes(kHero), true, 0},
        {"too many restores", qxfix::DesktopWithTooManyRestores(kHero), true, kRestoreTableSize},
        {"cut inside a record", qxfix::DesktopCutInsideRecord(kHero), true, 0},
        {"huge window", qxfix::DesktopWithHugeWindow(kHero), true, 0},
    };
    for (const Case& c : cases) {
        CGumpManager::CloseAllGumps();
        CGumpManager::ClearRestoreQueue();
        CGumpManager::helpTextX = 0;
        Load(c.bytes);
        EXPECT_EQ(Journal() != nullptr, c.journal) << c.name;
        EXPECT_EQ(RestoreTableInUse() ? RestoreTable().size() : 0u, c.restores) << c.name;
        EXPECT_EQ(RestoreQueue().size(), c.restores) << c.name;
        EXPECT_LE(g_screenWidth, 800) << c.name;
        if (CTextGump* j = Journal()) {
            EXPECT_LE(j->width, 800) << c.name;
            EXPECT_LE(j->height, 600) << c.name;
        }
    }
    // This reads the result of the last round, so the huge window has to stay the last case. With
    // the reset to 0 before its load, the 5 must come from a record in that file.
    EXPECT_EQ(CGumpManager::helpTextX, 5) << "the huge window record is passed over, not the file";
}

// A place from the file where none of a window would show is brought onto the screen, its top-left
// corner inside and as much of it shown as fits; a place that shows any part of it stays, also on a
// screen the file's window record makes larger than the one it is read on. The next frame draws them.
TEST_F(Desktop, WindowsPlacedWhollyOffTheScreenAreBroughtOnAndOnesPartlyOnStay) {
    GetDesktopWindows().makeMessages = [](int x, int y, int w, int h) -> CGump* {
        return new CGump(x, y, nullptr, 1, w, h);
    };
    CContainerObj* pack = Worn(kPack);
    struct Place {
        std::int32_t x, y;
        bool stays;
    };
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max(), kMin = std::numeric_limits<std::int32_t>::min();
    // The values try overflow and truncation as well as plain distance: 65536 is 0 in 16 bits, and
    // kMax - 9 plus a window's width does not fit 32 bits. 640 and 480 are the first column and
    // row outside the screen. At (630, 470) a corner of 10 x 10 pixels can show, so the window
    // stays.
    const Place places[] = {
        {kMax - 9, 10, false}, {10, kMax - 9, false}, {kMin, kMin, false}, {kMax, kMin, false},
        {-70000, 20, false},   {70000, 100000, false}, {65536, -65536, false}, {640, 10, false},
        {10, 480, false},      {-3000, -3000, false},  {630, 470, true},       {-5, -5, true},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        CGumpManager::CloseAllGumps();
        CGumpManager::DrainDeferredDeletes();
        CGumpManager::radarGump = nullptr;
        RememberedPlaces() = {};
        Load(DesktopFile(kHero)
                 .Status(p.x, p.y, false)
                 .Journal(p.x, p.y, true, 300, 200)
                 .Radar(p.x, p.y, true)
                 .Container(p.x, p.y, kPack, false)
                 .ServiceWindow(DSK_MESSAGES, p.x, p.y, 300, 200, false, false)
                 .Bytes());
        // The load itself does not open the container or the messages window. One takes its place
        // from the restore record and the other from the remembered places, so both of these ways
        // are covered too.
        CGumpManager::OnGumpRestored(kPack, OpenContainer(pack), nullptr);
        CGumpManager::OpenMessagesGump();
        CGumpManager::DrawAllGumps({0, 0, 640, 480}, true);
        int windows = 0;
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling, ++windows) {
            SCOPED_TRACE(g->name);
            const ScreenRect r = g->ScreenRectangle(true);
            const int w = r.right - r.left, h = r.bottom - r.top;
            const auto near = [](std::int32_t v) { return std::clamp<std::int64_t>(v, -65536, 65536); };
            // A window 300 pixels wide placed at 70000 ends up at 640 - 300 = 340. For one wider
            // than the screen the upper bound is 0, so its top-left corner stays inside.
            EXPECT_EQ(g->x, p.stays ? p.x : std::clamp<std::int64_t>(near(p.x), 0, std::max(640 - w, 0)));
            EXPECT_EQ(g->y, p.stays ? p.y : std::clamp<std::int64_t>(near(p.y), 0, std::max(480 - h, 0)));
        }
        // Status, journal, radar, container and messages: if one of them failed to open, the loop
        // above would pass without having checked it.
        EXPECT_EQ(windows, 5);
    }

    CGumpManager::CloseAllGumps();
    CGumpManager::radarGump = nullptr;
    // The status record comes before the window record, so (900, 700) cannot be judged on the 640
    // x 480 screen that is current when it is read.
    Load(DesktopFile(kHero).Status(900, 700, false).Window(0, 0, 10, 10, 1024, 768, false).Bytes());
    ASSERT_NE(CGumpManager::frontGump, nullptr);
    EXPECT_EQ(CGumpManager::frontGump->x, 900) << "on the file's 1024 x 768 screen it shows";
    EXPECT_EQ(CGumpManager::frontGump->y, 700);
    CWinApp::MoveWindow(10, 10, 640, 480);
    g_screenWidth = 640;
    g_screenHeight = 480;
}

TEST_F(Desktop, AShardNameOfDotsStaysInsideTheDesktopFolder) {
    std::strcpy(ShardName, "../x");
    CGumpManager::SaveDesktop();
    // The slash becomes an underscore, so the name stays one folder, ".._x". The other two paths
    // are where "../x" would lead from the account folder and from the folder above it.
    EXPECT_TRUE(fs::exists(folder + "Desktop/player/.._x/Hero/desktop.qxs"));
    EXPECT_FALSE(fs::exists(folder + "Desktop/x"));
    EXPECT_FALSE(fs::exists(folder + "x"));
}

TEST_F(Desktop, WithoutNamesTheSlotFileIsWrittenAndASlotOutsideTheFiveWritesNone) {
    ShardName[0] = '\0';
    // The ending is the slot plus one, so slot 2 writes qx3. The slots run from 0 to 4, so 5
    // writes nothing rather than qx6.
    CApp::characterSlot = 2;
    CGumpManager::SaveDesktop();
    EXPECT_TRUE(fs::exists(folder + "desktop.qx3"));
    CApp::characterSlot = 5;
    CGumpManager::SaveDesktop();
    EXPECT_FALSE(fs::exists(folder + "desktop.qx6"));
}

TEST_F(Desktop, AnUnwritableFolderKeepsTheOldFileAndTheOptionsAreSaved) {
    const std::string characterFolder = folder + "Desktop/player/Test Shard/Hero";
    fs::create_directories(characterFolder);
    qxtest::WriteFile(CharacterFile(), "old desktop");
    // The temporary file cannot be made (also for a user the permissions do not stop).
    fs::create_directory(CharacterFile() + ".tmp" + fs::read_symlink("/proc/self").string());
    // The directory made above takes the temporary file's name, which ends in the process id, read
    // here from the /proc/self link. It stops the writer even when the test runs as root, whom the
    // permissions do not hold back.
    fs::permissions(characterFolder, fs::perms::owner_read | fs::perms::owner_exec);
    // Flipped so that the expected line differs from the setting the test began with, and flipped
    // back at the end because the setting is global.
    cfg::AlwaysRun = !cfg::AlwaysRun;
    const std::string expected = std::string("AlwaysRun=") + (cfg::AlwaysRun ? "on" : "off");

    CGumpManager::SaveDesktop();
    fs::permissions(characterFolder, fs::perms::owner_all);
    EXPECT_EQ(qxtest::ReadFile(CharacterFile()), "old desktop");
    EXPECT_NE(qxtest::ReadFile(folder + "qx.cfg").find(expected), std::string::npos);
    cfg::AlwaysRun = !cfg::AlwaysRun;
}

TEST_F(Desktop, NothingIsSavedOutsideTheWorld) {
    // The names are still set, so a path could be built; the flag is what stops the writing.
    g_bInWorld = false;
    CGumpManager::SaveDesktop();
    EXPECT_FALSE(fs::exists(CharacterFile()));
}

} // namespace
