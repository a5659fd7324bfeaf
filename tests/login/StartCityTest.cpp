// The start-city screen and the character-creation request: the bytes of 0x00 from the choices of
// the three screens, the slot and the start city, the city texts, the map's cities and clicks, and
// the test shard's answers.
#include "LanguageSection.h"
#include "comm/HtmlBox.h"
#include "core/CApp.h"
#include "core/Config.h"
#include "core/LanguageManager.h"
#include "fixtures/GumpArtFixtures.h"
#include "fixtures/InstallWriter.h"
#include "fixtures/LanguageWriter.h"
#include "gumps/GumpManager.h"
#include "gumps/WaitingGump.h"
#include "login/AldMapGump.h"
#include "login/CharCreateInfo.h"
#include "login/CharCreationGump.h"
#include "login/FrontEnd.h"
#include "login/FrontEndLists.h"
#include "login/LoginGump.h"
#include "login/ProfessionGump.h"
#include "net/ClientSock.h"
#include "net/LoginHandlers.h"
#include "net/NetInfo.h"
#include "net/PacketBuilders.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "support/GumpTestSupport.h"
#include "support/LoginShard.h"
#include "support/ShardCreation.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using qxtest::Bytes;

// The tests walk the creation screens in-process: the fixture starts a fresh install and opens the
// appearance screen, OpenMap goes on to the city map, and CreateCharacter gathers the choices into
// g_creationRecord and sends them. What arrives is read back from a test shard's received packets
// while the client is polled. Screens, sockets, the city table and the creation record are
// globals, so Start and TearDown clear much of what one test could pass to the next. Settings that
// Start resets must be made after it and before the step that reads them.
constexpr int kCaldry = 2, kKesh = 1;

class StartCityScreen : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    // Windows are closed before the sockets go. Both socket pointers are global, so they are
    // nulled after the delete; otherwise the next test would find a dangling one.
    void TearDown() override {
        gumptest::CloseWindowsAndWorld();
        delete g_pClientSock;
        g_pClientSock = nullptr;
        delete g_pOldClientSock;
        g_pOldClientSock = nullptr;
        CClientSock::DeleteRetired();
    }

    // A fresh install (without the "citytext" section when told, with these options' art) and the
    // appearance screen.
    void Start(bool cityTexts = true, const qxfix::InstallOptions& options = {}) {
        // Some tests call Start again in a loop, so the screens of the previous round are closed
        // before a new install is written.
        gumptest::CloseWindowsAndWorld();
        const auto install = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"), options);
        // The section's file is removed before the data and the language manager start, so that
        // they never see it.
        if (!cityTexts) std::filesystem::remove(install.folder + "language/" + qxfix::SectionFileName("citytext", "enu"));
        qxtest::StartInstalledData();
        FontManager::startup();
        LanguageManager::startup();
        gumptest::StartScreen();
        customProfession = false;
        g_startCities.cities.clear();
        OpenAppearanceScreen();
        // Each Start opens a new appearance screen, so pointers to an earlier one must not be used
        // after it.
        appearance = static_cast<CCharCreationGump*>(g_pCharCreationGump);
    }

    // The appearance screen's Next with a name: the start-city screen.
    CAldMapGump* OpenMap(const char* name = "Brand") {
        // The name has to be in its field before Next, which reads the choices from the screen.
        appearance->nameField->SetText(name);
        OnAppearanceNext(appearance);
        return static_cast<CAldMapGump*>(g_pAldMapGump);
    }

    // The number of a city differs from its position on purpose: position 2 gets 12. A request
    // carrying the position instead of the table's number would be noticed.
    static void Cities(int count) {
        g_startCities.cities.clear();
        for (int i = 0; i < count; ++i) g_startCities.cities.push_back({{}, static_cast<std::uint8_t>(10 + i)});
    }

    CCharCreationGump* appearance = nullptr;
};

// No waiting window and an empty text both give an empty string, so a comparison with "" means
// that no message is shown.
std::string waitingText() { return g_pWaitingGump ? static_cast<CWaitingGump*>(g_pWaitingGump)->text8 : std::string(); }

// The laid-out document is split into runs, so they are joined again before a search. A map
// without a box gives an empty text.
std::u16string boxText(const CAldMapGump& map) {
    std::u16string text;
    if (map.descriptionBox && map.descriptionBox->document)
        for (const HTMLRun& run : map.descriptionBox->document->runs) text += run.text;
    return text;
}

// A press and a release on the map at a tick count.
void click(CAldMapGump& map, platform::FakeClock& clock, std::uint32_t at, int x, int y) {
    // The release comes 40 ticks after the press. Two calls whose start ticks are close together
    // make a double click.
    clock.setTicks(at);
    map.OnLButtonDown(x, y);
    clock.setTicks(at + 40);
    map.OnLButtonUp(x, y);
}

// Fixed-width text field, filled up with zeros. The text must not be longer than the size, as the
// copy does not check it.
Bytes text(const std::string& s, std::size_t size) {
    Bytes b(size, 0);
    std::copy(s.begin(), s.end(), b.begin());
    return b;
}

void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// Assigning the row does not tell the screen, so the change handler is called by hand, as a choice
// in the list would do.
void chooseBeard(CCharCreationGump& s, int row) {
    s.beardStyleField->value = row;
    s.OnControlChanged(s.beardStyleField);
}

} // namespace

TEST_F(StartCityScreen, TheRequestCarriesTheChoicesByteForByte) {
    qxtest::TestShard shard;
    ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    std::strcpy(cfg::Password, "pw");
    CharCreateInfo& r = g_creationRecord;
    // The profession screen is passed over: its statistics and skills are put straight into the
    // record that the request is built from.
    r.strength = 40, r.dexterity = 15, r.intelligence = 10;
    r.skills[0] = {1, 50}, r.skills[1] = {2, 30}, r.skills[2] = {3, 20};
    r.shard = 3;
    Cities(4);
    // Hues go out one higher than they are held here: 1009 is expected as 0x03F2, which is 1010,
    // and 299 as 0x012C, which is 300.
    appearance->skinHue = 1009, appearance->hairHue = 1119, appearance->beardHue = 1129;
    appearance->shirtHue = 639, appearance->pantsHue = 299;
    chooseBeard(*appearance, 1); // Goatee
    CAldMapGump* map = OpenMap();
    ASSERT_NE(map, nullptr);
    CreateCharacter(map);
    EXPECT_EQ(waitingText(), "Creating character... ");
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return !shard.ReceivedPackets().empty(); }));

    Bytes golden{0x00, 0xED, 0xED, 0xED, 0xED, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    append(golden, text("Brand", 30));
    append(golden, text("pw", 30));
    append(golden, {0x00, 40, 15, 10, 1, 50, 2, 30, 3, 20, 0x03, 0xF2, 0x20, 0x3B, 0x04, 0x60, 0x20, 0x40, 0x04, 0x6A, 3,
                    12, 0, 0, 0, 0, 0x7F, 0, 0, 1, 0x02, 0x80, 0x01, 0x2C});
    // Guards the expected bytes themselves: 10 + 30 + 30 + 34.
    ASSERT_EQ(golden.size(), 104u);
    EXPECT_EQ(shard.ReceivedPackets().front(), golden);
    const auto decoded = qxtest::DecodeCreateCharacter(shard.ReceivedPackets().front());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->name, "Brand");
    EXPECT_EQ(decoded->beardStyle, 8256);
    EXPECT_EQ(CApp::characterSlot, 0);
    // Sending also updates the client's own state: the chosen slot becomes current and takes the
    // new name.
    EXPECT_STREQ(g_characterSlots.slots[0].name, "Brand");
    EXPECT_EQ(CApp::speechHue, 549);
    EXPECT_EQ(CApp::emoteHue, 90);
}

// Each row changes one condition and states the four fields it may affect. The selected city is
// position 2, so a table of two entries has no number for it and 0xFF is sent, as with an empty
// table. With slots 0, 1 and 3 taken, the first free one is 2.
TEST_F(StartCityScreen, SexCitiesAndSlotsOfTheRequest) {
    struct Case {
        const char* label;
        bool female;
        int cities;                  // entries of the start-city table
        std::vector<int> slotsInUse; // rows of the character list; none: no list
        bool list;
        int sex, beard, startCity, slot;
    };
    const Case cases[] = {
        {"male with a beard", false, 4, {}, false, 0, 8254, 12, 0},
        {"female, beard chosen earlier", true, 4, {}, false, 1, 0, 12, 0},
        {"no start cities", false, 0, {}, false, 0, 8254, 0xFF, 0},
        {"a table shorter than the selected position", false, 2, {}, false, 0, 8254, 0xFF, 0},
        {"rows in slots 0, 1 and 3", false, 4, {0, 1, 3}, true, 0, 8254, 12, 2},
        {"an empty list", false, 4, {}, true, 0, 8254, 12, 0},
    };
    for (const Case& c : cases) {
        Start();
        qxtest::TestShard shard;
        ASSERT_TRUE(qxtest::ConnectPlainClient(shard)) << c.label;
        if (c.list) {
            // No login took place here, so the character list is made by hand and put into the
            // global through which the request finds used slots.
            auto* list = new CLoginGump;
            list->AddToParent(nullptr);
            g_pLoginGump = list;
            for (int slot : c.slotsInUse) list->AddCharacter("Someone", "", slot);
        }
        Cities(c.cities);
        chooseBeard(*appearance, 2); // Long beard
        // The sex is switched after the beard was chosen, so the case shows that the earlier
        // choice is dropped from the request.
        if (c.female) ToggleSex(appearance);
        CAldMapGump* map = OpenMap();
        ASSERT_NE(map, nullptr) << c.label;
        CreateCharacter(map);
        ASSERT_TRUE(qxtest::PollClientUntil([&] { return !shard.ReceivedPackets().empty(); })) << c.label;
        const auto r = qxtest::DecodeCreateCharacter(shard.ReceivedPackets().front());
        ASSERT_TRUE(r) << c.label;
        EXPECT_EQ(r->sex, c.sex) << c.label;
        EXPECT_EQ(r->beardStyle, c.beard) << c.label;
        // The beard hue is sent for a female character as well; only the style becomes 0.
        EXPECT_EQ(r->beardHue, appearance->beardHue + 1) << c.label;
        EXPECT_EQ(r->startCity, c.startCity) << c.label;
        EXPECT_EQ(r->slot, static_cast<std::uint32_t>(c.slot)) << c.label;
        EXPECT_EQ(CApp::characterSlot, c.slot) << c.label;
        // The next round connects to a new shard, so this connection is ended here. TearDown
        // handles only what the last round leaves.
        delete g_pClientSock;
        g_pClientSock = nullptr;
    }
}

TEST_F(StartCityScreen, FiveCharactersSendNothing) {
    qxtest::TestShard shard;
    ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    auto* list = new CLoginGump;
    list->AddToParent(nullptr);
    g_pLoginGump = list;
    for (int slot = 0; slot < 5; ++slot) list->AddCharacter("Someone", "", slot);
    // A value that neither a free slot nor a reset to 0 would give, so the check at the end shows
    // that the refusal left it alone.
    CApp::characterSlot = 1;
    CAldMapGump* map = OpenMap();
    CreateCharacter(map);
    EXPECT_EQ(waitingText(), "You already have 5 characters.");
    // The condition never holds, so the client is polled for the whole wait. A request sent by
    // mistake gets time to arrive before the shard is checked.
    qxtest::PollClientUntil([] { return false; }, 300);
    EXPECT_TRUE(shard.ReceivedPackets().empty());
    EXPECT_EQ(CApp::characterSlot, 1);
}

TEST_F(StartCityScreen, CityTextsByBlock) {
    struct Case {
        int city;
        const char16_t* text; // null: none
    };
    // The first, a middle and the last city, then the indexes just outside on both sides, which
    // must give no text.
    for (const Case& c : {Case{0, u"Eldergrove\n\nA town under old oaks, where the woodwardens keep the roads."},
                          Case{2, u"Caldry\n\nThe river port at the heart of the realm, with its inns and markets."},
                          Case{8, u"Ostmark\n\nThe marches' last town before the wilds."}, Case{9, nullptr},
                          Case{-1, nullptr}}) {
        const auto text = CityDescriptionText(c.city);
        EXPECT_EQ(text.has_value(), c.text != nullptr) << c.city;
        // Both are tested so that a mismatch reported above does not go on to read an empty
        // optional or a null pointer.
        if (text && c.text) {
            EXPECT_EQ(*text, c.text) << c.city;
        }
    }
}

// The language sections stay loaded once started: this install is the process's first.
class StartCityWithoutTexts : public StartCityScreen {
protected:
    // Replaces the base version instead of calling it, because that would start the language
    // sections with the city texts present.
    void SetUp() override { Start(false); }
};

TEST_F(StartCityWithoutTexts, NoBoxIsShown) {
    EXPECT_FALSE(CityDescriptionText(kCaldry));
    CAldMapGump* map = OpenMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->descriptionBox, nullptr);
}

TEST_F(StartCityScreen, TheFirstScreenAndItsOfferedCities) {
    for (bool all : {false, true}) {
        Start();
        // Set after Start, which resets it to false, and before the map is opened, which decides
        // the offered cities.
        customProfession = all;
        CAldMapGump& map = *OpenMap();
        // The appearance screen is only hidden, so that Back can show it again.
        EXPECT_FALSE(appearance->visible);
        EXPECT_EQ(map.selectedCity, kCaldry) << all;
        EXPECT_NE(boxText(map).find(u"Caldry"), std::u16string::npos) << all;
        // Eldergrove (0) is offered with the free choice only: drawn and hit, or neither.
        const StartCityPlace& eldergrove = StartCities[0];
        EXPECT_EQ(map.CityAt(eldergrove.x + 2, eldergrove.y), all ? 0 : -1) << all;
        const FrameBitmap* f = map.Frame(0);
        const Color16 under = f->Pixels()[eldergrove.y * f->width + eldergrove.x];
        // The map art lies at 57, 49 within the frame, so that offset is taken off to find the
        // matching art pixel. A city that is drawn changes the frame's pixel; one that is not
        // leaves the two equal.
        const Color16 mapPixel = GetGumpArtPixel(5528, eldergrove.x - 57, eldergrove.y - 49);
        EXPECT_EQ(under != mapPixel, all) << all;
        EXPECT_EQ(map.CityAt(StartCities[kKesh].x + 2, StartCities[kKesh].y), kKesh) << all;
        // A point away from the cities; the click tests use it to press without changing the
        // selection.
        EXPECT_EQ(map.CityAt(420, 40), -1) << all;
    }
}

// A border whose centre is transparent, as real art is, lies over the map and leaves it showing.
TEST_F(StartCityScreen, TheMapShowsThroughTheBordersOpenCentre) {
    constexpr int kWidth = 640, kHeight = 470, kRim = 30;
    // Pixels of value 0 are the transparent ones; the loop below colours just a rim of 30 and
    // leaves the centre open.
    std::vector<std::uint16_t> border(static_cast<std::size_t>(kWidth) * kHeight, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (x < kRim || y < kRim || x >= kWidth - kRim || y >= kHeight - kRim)
                border[static_cast<std::size_t>(y) * kWidth + x] = 0x4210;
    qxfix::InstallOptions options;
    options.frontEndArt = false;
    qxfix::PutGumpArt(options.gameData, 5536, kWidth, kHeight, border);
    Start(true, options);
    const CAldMapGump& map = *OpenMap();
    const FrameBitmap* f = map.Frame(0);
    const auto at = [f](int x, int y) { return f->Pixels()[y * f->width + x]; };
    // The three points lie inside the rim and on the map. For 60, 52 the expected pixel is 3, 3 of
    // the map art, close to its corner.
    for (const auto& [x, y] : {std::pair{300, 250}, std::pair{60, 52}, std::pair{440, 430}})
        EXPECT_EQ(at(x, y), GetGumpArtPixel(5528, x - 57, y - 49)) << x << "," << y << ": the map survives";
    EXPECT_EQ(at(10, 250), 0x4210) << "the rim lies over the map's edge";
    EXPECT_EQ(at(60, 20), 0x4210);
}

TEST_F(StartCityScreen, ClickingTheSelectedCityKeepsItsBox) {
    CAldMapGump& map = *OpenMap();
    ASSERT_NE(map.descriptionBox, nullptr);
    // The mark tells the old box from a new one even if the new one were allocated at the same
    // address, which comparing pointers alone would miss.
    map.descriptionBox->userValue = 77;
    const HTMLBox* box = map.descriptionBox;
    map.OnLButtonDown(StartCities[kCaldry].x + 2, StartCities[kCaldry].y);
    map.OnLButtonUp(StartCities[kCaldry].x + 2, StartCities[kCaldry].y);
    EXPECT_EQ(map.descriptionBox, box);
    EXPECT_EQ(map.descriptionBox->userValue, 77);
    // No release follows: the press alone selects the city and replaces its box.
    map.OnLButtonDown(StartCities[kKesh].x + 2, StartCities[kKesh].y);
    EXPECT_EQ(map.selectedCity, kKesh);
    EXPECT_EQ(map.descriptionBox->userValue, 0) << "a new box";
    EXPECT_NE(boxText(map).find(u"Kesh"), std::u16string::npos);
}

TEST_F(StartCityScreen, ADoubleClickCreatesWithTheCitySelectedThen) {
    platform::ScopedFakeClock clock(1000);
    Cities(4);
    CAldMapGump& map = *OpenMap();
    click(map, *clock, 1000, StartCities[kKesh].x + 2, StartCities[kKesh].y);
    // The first click selects Kesh and sends nothing yet.
    EXPECT_EQ(waitingText(), "");
    // The second click lands away from any city: the city selected stays.
    click(map, *clock, 1200, 420, 40);
    EXPECT_EQ(waitingText(), "Creating character... ");
    // Kesh is position 1, so its number in the table is 11.
    EXPECT_EQ(g_creationRecord.startCity, 10 + kKesh);
    // The pair is used up, so a third click would count as a first one.
    EXPECT_EQ(map.clickState, 0);
}

TEST_F(StartCityScreen, HoldingPastTheDoubleClickTimeMakesTheNextClickAFirstOne) {
    platform::ScopedFakeClock clock(1000);
    CAldMapGump& map = *OpenMap();
    map.OnLButtonDown(420, 40);
    // One tick past the limit, with the button still down. The mouse tick is what notices it, so
    // it has to be called before the release.
    clock->setTicks(1000 + platform::GetDoubleClickTime() + 1);
    map.HandleMouseTick();
    EXPECT_EQ(map.heldTooLong, 1.0f);
    map.OnLButtonUp(420, 40);
    // The release clears the mark and does not count as a click; the next full click therefore
    // starts a new pair, and the one 200 ticks later completes it.
    EXPECT_EQ(map.heldTooLong, 0.0f);
    click(map, *clock, 1600, 420, 40);
    EXPECT_EQ(map.clickState, 1) << "a first click";
    EXPECT_EQ(waitingText(), "");
    click(map, *clock, 1800, 420, 40);
    EXPECT_EQ(waitingText(), "Creating character... ");
}

TEST_F(StartCityScreen, BackShowsTheAppearanceScreenAgain) {
    CAldMapGump* map = OpenMap();
    OnCityBack(map);
    // Gumps are deleted later, not inside the handler, so the queue is emptied before the global
    // pointer is checked.
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(g_pAldMapGump, nullptr);
    EXPECT_TRUE(appearance->visible);
    EXPECT_NE(OpenMap(), nullptr) << "Next makes a new one";
}

// Through the test shard: the game login of an account without characters, then the request.
class StartCityOnTheShard : public StartCityScreen {
protected:
    void Enter() {
        std::strcpy(CApp::acctID, "newplayer");
        std::strcpy(CApp::acctPassword, "secret");
        // The relay sends the client to the shard's game port. Its answer for an account without
        // characters opens the profession screen, which is waited for before the map is opened
        // from the appearance screen made in SetUp.
        HandleServerRelay(qxtest::RelayPacket(qxtest::kGamePortAddress, shard.Game().Port(), 0x0BADF00D));
        ASSERT_TRUE(qxtest::PollClientUntil([] { return g_pProfessionGump != nullptr; }));
        CAldMapGump* map = OpenMap();
        // A failed assertion leaves only Enter; the calling test runs on and fails at its own
        // wait.
        ASSERT_NE(map, nullptr);
        CreateCharacter(map);
    }

    // Declared before the shard, so it is destroyed after it. Both outlive TearDown, which deletes
    // the client's sockets first.
    CNetInfo net;
    qxtest::LoginShard shard;
};

TEST_F(StartCityOnTheShard, TheShardReadsTheRequestAndTheWorldIsEntered) {
    Enter();
    ASSERT_TRUE(qxtest::PollClientUntil([] { return g_bInWorld; }));
    std::vector<Bytes> requests;
    // The shard also received the login packets, so the request is picked out by whether it
    // decodes as one. Exactly one may be found.
    for (const Bytes& p : shard.Game().ReceivedPackets())
        if (qxtest::DecodeCreateCharacter(p)) requests.push_back(p);
    ASSERT_EQ(requests.size(), 1u);
    std::uint8_t sent[104];
    // The expected bytes are built again from the record left by the request, with the socket's
    // real local address, so they match on whatever address the connection uses.
    ASSERT_EQ(BuildCreateCharacter(sent, g_creationRecord, "Brand", cfg::Password, g_pClientSock->LocalAddress()), 104);
    EXPECT_EQ(requests.front(), Bytes(sent, sent + 104));
    // Entering the world must close the whole chain of screens, including the hidden appearance
    // screen and the waiting message.
    EXPECT_EQ(g_pAldMapGump, nullptr);
    EXPECT_EQ(g_pCharCreationGump, nullptr);
    EXPECT_EQ(g_pProfessionGump, nullptr);
    EXPECT_EQ(g_pLoginGump, nullptr);
    EXPECT_EQ(g_pWaitingGump, nullptr);
}

TEST_F(StartCityOnTheShard, ARefusalDeletesTheCreationScreens) {
    // The shard's script has to be set before Enter, since the request goes out within it.
    shard.Script().creationRefusal = 5;
    Enter();
    ASSERT_TRUE(qxtest::PollClientUntil([] { return g_pAldMapGump == nullptr; }));
    EXPECT_EQ(g_pCharCreationGump, nullptr);
    EXPECT_EQ(g_pProfessionGump, nullptr);
    // A search limited to position 0 tests how the text begins. The waiting window remains to show
    // the refusal while the creation screens are gone.
    EXPECT_EQ(waitingText().rfind("Another character from this account", 0), 0u);
    EXPECT_FALSE(g_bInWorld);
}
