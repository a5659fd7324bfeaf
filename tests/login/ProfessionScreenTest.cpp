// The profession screen: walking the tree, the values of a profession and of the free choice, the
// skill list, Next's check and the record it fills, and Back to the list or the main menu.
#include "core/CApp.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/LanguageManager.h"
#include "fixtures/InstallWriter.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "gumps/WaitingGump.h"
#include "login/CharCreateInfo.h"
#include "login/FrontEnd.h"
#include "login/LoginGump.h"
#include "login/MainMenuGump.h"
#include "login/ProfessionGump.h"
#include "login/SkillNames.h"
#include "login/SimpleButton.h"
#include "login/SliderGump.h"
#include "net/ClientSock.h"
#include "net/LoginHandlers.h"
#include "net/NetInfo.h"
#include "platform/headless.h"
#include "render/FontManager.h"
#include "support/GumpTestSupport.h"
#include "support/LoginShard.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The install with this "prof.txt" (none when empty), the screen and the skill names.
void start(const std::string& professions = qxfix::ProfessionFileText()) {
    // The folder is brought to its final state, including the removal of "prof.txt", before any
    // startup call looks at it.
    qxfix::InstallOptions options;
    options.professionFile = professions;
    const auto install = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"), options);
    if (professions.empty()) std::filesystem::remove(install.folder + "prof.txt");
    qxtest::StartInstalledData();
    FontManager::startup();
    LanguageManager::startup();
    gumptest::StartScreen();
    LoadSkillNames();
}

// Opens the screen through the main screens' own handler, so the side effects, such as hiding the
// character list, are tested too. The handler leaves the gump in g_pProfessionGump; the caller
// gets a pointer that it does not own.
ProfessionGump* open() {
    OnNewCharacterButton(nullptr);
    return static_cast<ProfessionGump*>(g_pProfessionGump);
}

std::vector<std::string> buttonNames(const ProfessionGump& s) {
    std::vector<std::string> names;
    // The free choice has a negative index and no record, so it must be told apart before Record()
    // is called.
    for (const ProfessionButton* b : s.professionButtons) names.push_back(b->profession < 0 ? "free" : s.Record(b->profession)->name);
    return names;
}

// A release on a button, as the mouse gives it (deletions wait for the callback's end).
void release(ProfessionButton* b) {
    b->OnLButtonDown(1, 1);
    b->OnLButtonUp(1, 1);
    // A click can replace the whole set of buttons, and the old ones are freed here, b among them.
    // Tests therefore look up a button by name again after each release.
    CGumpManager::DrainDeferredDeletes();
}

// Finds a button by the name of its record, or by "free". The pointer holds only until the next
// release(). If there is no match, the failure is recorded and null returned.
ProfessionButton* button(ProfessionGump& s, const std::string& name) {
    for (ProfessionButton* b : s.professionButtons)
        if ((b->profession < 0 ? std::string("free") : s.Record(b->profession)->name) == name) return b;
    ADD_FAILURE() << "no button " << name;
    return nullptr;
}

// Taking a reference to an array of three makes the compiler refuse a row of another size.
std::vector<int> values(SliderGump* const (&sliders)[3]) { return {sliders[0]->value, sliders[1]->value, sliders[2]->value}; }

std::string lower(std::string s) {
    // tolower needs a value in the range of unsigned char, so the char is converted first.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The list row that shows the skill name, clicked through the field of the skill row.
void pick(ProfessionGump& s, int skillRow, const std::string& name) {
    // Releasing the mouse on the field opens the list for this row; the choice made below is
    // stored for that row.
    s.skillFields[skillRow]->OnLButtonUp(1, 1);
    SkillChoiceGump& list = *s.skillList;
    ASSERT_TRUE(list.visible);
    int row = 0;
    while (row < list.count && list.texts[row] != name) ++row;
    // The search stops at count when the name is not listed, which would point past the last row.
    ASSERT_LT(row, list.count) << name;
    int w = 0, lineHeight = 0, baseline = 0;
    FontManager::GetStringExtent(list.font, "Aq", w, lineHeight, baseline);
    // Scrolling the wanted row to the top lets a click just below the upper edge hit it, whatever
    // the line height.
    list.firstShown = row;
    list.OnRowClicked(list.listRect.left + 2, list.listRect.top + 1);
    EXPECT_FALSE(list.visible);
}

// Ids are looked up in the loaded table by exact spelling, so the expectations do not depend on
// the order of the skills. A name that is not there gives -1.
int skillId(const std::string& name) {
    for (int i = 0; i < g_skillNames.count; ++i)
        if (name == g_skillNames.names[i]) return i;
    return -1;
}

// An empty string means that no box is open, so a test can compare the text without checking the
// pointer first.
std::string waitingText() {
    return g_pWaitingGump ? static_cast<CWaitingGump*>(g_pWaitingGump)->text8 : std::string();
}

// The same text answers a row left open and a skill chosen twice.
const char* kRefusal = "You must have three unique skills chosen!";

} // namespace

TEST(ProfessionScreen, WalksTheTreeUpAndDown) {
    start();
    ProfessionGump& s = *open();
    ASSERT_EQ(&s, g_pProfessionGump);
    // The first level shows the top level records, with the free choice after them.
    EXPECT_EQ(buttonNames(s), (std::vector<std::string>{"fighter", "scholar", "crafter", "ranger", "free"}));
    // The buttons begin at 100 and lie 79 pixels apart, so the second is at 179.
    EXPECT_EQ(s.professionButtons[1]->y, 100 + 79);

    release(button(s, "fighter"));
    EXPECT_EQ(buttonNames(s), (std::vector<std::string>{"knight", "archer", "healer"}));
    EXPECT_EQ(s.Record(s.currentProfession)->name, "fighter");
    ASSERT_NE(s.descriptionBox, nullptr);

    release(button(s, "healer"));
    // A profession that is not a category has no children to show: the buttons give way to the
    // sliders.
    EXPECT_TRUE(s.professionButtons.empty());
    EXPECT_EQ(s.showingValues, 1);
    // The healer is listed last by the scholar: up leads there.
    s.upButton->OnLButtonDown(1, 1);
    s.upButton->OnLButtonUp(1, 1);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(buttonNames(s), (std::vector<std::string>{"sorcerer", "healer"}));
    EXPECT_EQ(s.showingValues, 0);

    // A click on the current picture goes up as the button does; the first level stays.
    s.OnLButtonDown(235, 55);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(s.currentProfession, -1);
    EXPECT_EQ(buttonNames(s).size(), 5u);
    // This is the same step up as the button's. On the first level there is nowhere to go, so the
    // profession stays -1 and the five buttons remain.
    s.OnNotify(0);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(s.currentProfession, -1);
    EXPECT_EQ(buttonNames(s).size(), 5u);
    s.OnLButtonDown(10, 10); // outside the picture
    EXPECT_EQ(buttonNames(s).size(), 5u);
}

TEST(ProfessionScreen, AMissingChildShowsTheBoxAndKeepsTheButtonsMade) {
    start("Begin\nName band\nTopLevel true\nType Category\nChildren knight ghost archer\nEnd\n"
          "Begin\nName knight\nEnd\nBegin\nName archer\nEnd\n");
    ProfessionGump& s = *open();
    // Earlier tests may have recorded boxes as well, so only the increase is checked.
    const std::size_t boxes = platform::headless::MessageBoxes().size();
    release(button(s, "band"));
    // Buttons are made in the order of the Children line, and the work stops at the first name
    // without a record. "archer" has a record but comes after "ghost", so it gets no button.
    EXPECT_EQ(buttonNames(s), (std::vector<std::string>{"knight"}));
    const auto& recorded = platform::headless::MessageBoxes();
    ASSERT_EQ(recorded.size(), boxes + 1);
    EXPECT_EQ(recorded.back().text, "Couldn't find Profession ghost in profession.txt.  Please insure that QX is fully "
                                    "installed on your computer.");
    EXPECT_EQ(recorded.back().caption, "Profession Gump");
}

TEST(ProfessionScreen, AMissingFileShowsOnlyTheFreeChoice) {
    start("");
    ProfessionGump& s = *open();
    // The free choice needs no record, so it is there even when nothing could be loaded.
    EXPECT_EQ(buttonNames(s), (std::vector<std::string>{"free"}));
}

TEST(ProfessionScreen, AProfessionIsShownUnbalancedUntilTheFirstDrag) {
    start("Begin\nName odd\nTopLevel true\nStat Str 40\nStat Dex 40\nStat Int 5\n"
          "Skill tracking 40\nSkill archery 50\nSkill camping 30\nEnd\n");
    ProfessionGump& s = *open();
    release(button(s, "odd"));
    // The file's 5 is below the minimum and becomes 10, which makes the sum 90 although the
    // statistics share 65.
    EXPECT_EQ(values(s.statSliders), (std::vector<int>{40, 40, 10})) << "raised to the minimum, not balanced";
    // These add up to 120 and not 100, and are shown as the file gives them.
    EXPECT_EQ(values(s.skillSliders), (std::vector<int>{40, 50, 30}));
    EXPECT_TRUE(s.statSliders[0]->visible && s.skillSliders[2]->visible);
    // A listed profession fixes its skills, so the fields for choosing them are hidden.
    EXPECT_FALSE(s.skillFields[0]->visible);
    // The ids follow the order of the Skill lines: tracking is 10, archery 1 and camping 42.
    EXPECT_EQ(std::vector<int>(s.chosenSkills, s.chosenSkills + 3), (std::vector<int>{10, 1, 42}));

    // The thumb is reported at the place where it already is. That alone makes the sliders
    // balance, and the sum falls from 90 to 65.
    s.statSliders[0]->OnThumbMoved(s.statSliders[0]->thumb->x);
    const auto stats = values(s.statSliders);
    EXPECT_EQ(stats[0] + stats[1] + stats[2], 65);
}

TEST(ProfessionScreen, TheFreeChoiceStartsFromTheLastValuesShown) {
    start();
    ProfessionGump& s = *open();
    release(button(s, "free"));
    EXPECT_TRUE(customProfession);
    // Before any profession has been shown, the sliders hold 44, 11 and 10, which make 65, and 50,
    // 50 and 0, which make 100.
    EXPECT_EQ(values(s.statSliders), (std::vector<int>{44, 11, 10}));
    EXPECT_EQ(values(s.skillSliders), (std::vector<int>{50, 50, 0}));
    // The prompt stands in for a skill until one is picked.
    EXPECT_STREQ(s.skillFields[0]->text, "Click here");
    EXPECT_TRUE(s.skillFields[2]->visible);

    s.OnNotify(0);
    CGumpManager::DrainDeferredDeletes();
    release(button(s, "ranger"));
    // The flag follows the latest choice, so a listed profession clears what the free choice had
    // set.
    EXPECT_FALSE(customProfession);
    s.OnNotify(0);
    CGumpManager::DrainDeferredDeletes();
    release(button(s, "free"));
    // These are the ranger's values: the free choice takes over what the sliders last showed and
    // does not go back to 44, 11 and 10.
    EXPECT_EQ(values(s.statSliders), (std::vector<int>{25, 30, 10}));
    EXPECT_EQ(values(s.skillSliders), (std::vector<int>{40, 30, 30}));
}

TEST(ProfessionScreen, ThreeDistinctSkillsFillTheRecordAndNextHidesTheScreen) {
    start();
    ProfessionGump& s = *open();
    release(button(s, "free"));
    // Names are compared exactly as the list shows them, which is why "knotwork" is in lower case
    // here.
    pick(s, 0, "Cooking");
    pick(s, 1, "Archery");
    pick(s, 2, "knotwork");
    EXPECT_STREQ(s.skillFields[1]->text, "Archery");
    OnProfessionNext(&s);
    EXPECT_FALSE(s.visible);
    EXPECT_EQ(waitingText(), "");
    const CharCreateInfo& r = g_creationRecord;
    EXPECT_EQ(r.skills[0].id, skillId("Cooking"));
    EXPECT_EQ(r.skills[1].id, skillId("Archery"));
    EXPECT_EQ(r.skills[2].id, skillId("knotwork"));
    // Picking skills does not move the sliders, so the values are still 50, 50 and 0.
    EXPECT_EQ(r.skills[0].value + r.skills[1].value + r.skills[2].value, 100);
    EXPECT_EQ(std::vector<int>({r.strength, r.dexterity, r.intelligence}), (std::vector<int>{44, 11, 10}));
    EXPECT_EQ(g_pProfessionGump, &s) << "Next only hides the screen";
}

TEST(ProfessionScreen, NextRefusesUnpickedDuplicateAndResetRows) {
    // The first two cases fail on the picks themselves, with an empty third row or the same skill
    // twice. The last has three good picks that are lost when the free choice is entered a second
    // time.
    struct Case {
        const char* label;
        std::vector<std::string> picks;
        bool chooseFreeAgain;
    };
    for (const Case& c : {Case{"two picked", {"Archery", "Cooking"}, false},
                          Case{"a duplicate", {"Archery", "Cooking", "Archery"}, false},
                          Case{"free choice again", {"Archery", "Cooking", "Mining"}, true}}) {
        start();
        ProfessionGump& s = *open();
        release(button(s, "free"));
        // Pick i goes to row i, so a case with two picks leaves row 2 untouched.
        for (std::size_t i = 0; i < c.picks.size(); ++i) pick(s, static_cast<int>(i), c.picks[i]);
        if (c.chooseFreeAgain) {
            s.OnNotify(0);
            CGumpManager::DrainDeferredDeletes();
            release(button(s, "free"));
            // Going up and choosing again resets the fields, so the three valid picks no longer
            // count.
            EXPECT_STREQ(s.skillFields[2]->text, "Click here") << c.label;
        }
        OnProfessionNext(&s);
        EXPECT_EQ(waitingText(), kRefusal) << c.label;
        // The screen is hidden on a refusal too; the box holds it in waitedFor.
        EXPECT_FALSE(s.visible) << c.label;
        EXPECT_EQ(static_cast<CWaitingGump*>(g_pWaitingGump)->waitedFor, &s) << c.label;
        // The box is closed and its deletion carried out, so that the next round does not find
        // this round's text.
        CloseWaitingGump();
        CGumpManager::DrainDeferredDeletes();
    }
}

TEST(ProfessionScreen, NextTakesAListedProfessionsRowsAsItsFileGivesThem) {
    using Pairs = std::vector<std::pair<int, int>>;
    // One listed profession, the rows expected on the screen, whether Next accepts them, and the
    // pairs expected in the record. Unlike the free choice, a listed profession may have fewer
    // than three real skills; a repeated one is still refused.
    struct Case {
        const char* label;
        const char* skills; // the "Skill" lines of the profession "short"
        std::vector<int> chosen;
        bool passes;
        Pairs sent; // the record's skill pairs; a row without a skill names none (0xFF)
    };
    const int tracking = SkillIdFromKey("tracking"), archery = SkillIdFromKey("archery");
    // A row without a Skill line holds this value, while a row with an unknown key holds -1 and
    // keeps its number. Both go into the record as 0xFF, so the nonsense row is sent as 0xFF with
    // 20.
    const int none = ProfessionGump::kNoSkill;
    for (const Case& c : {Case{"two skills", "Skill tracking 30\nSkill archery 40\n", {tracking, archery, none}, true,
                               {{tracking, 30}, {archery, 40}, {0xFF, 0}}},
                          Case{"an unknown key", "Skill tracking 30\nSkill nonsense 20\nSkill archery 40\n",
                               {tracking, -1, archery}, true, {{tracking, 30}, {0xFF, 20}, {archery, 40}}},
                          Case{"one skill twice", "Skill tracking 30\nSkill tracking 40\n", {tracking, tracking, none},
                               false, {}}}) {
        SCOPED_TRACE(c.label);
        CloseCreationScreens(); // screens other tests left behind
        // The fields checked below must come from this run and not from a record that an earlier
        // test filled.
        g_creationRecord = {};
        start(std::string("Begin\nName short\nTopLevel true\nStat Str 25\nStat Dex 20\nStat Int 20\n") + c.skills +
              "End\n");
        ProfessionGump& s = *open();
        release(button(s, "short"));
        EXPECT_EQ(std::vector<int>(std::begin(s.chosenSkills), std::end(s.chosenSkills)), c.chosen);
        s.Render();
        // Next, pressed and released with the mouse.
        MouseManager::OnLButtonDown(615, 450);
        MouseManager::OnLButtonUp(615, 450);
        CGumpManager::DrainDeferredDeletes();
        EXPECT_FALSE(s.visible);
        EXPECT_EQ(waitingText(), c.passes ? "" : kRefusal);
        // The next screen opens exactly when the rows are accepted.
        EXPECT_EQ(g_pCharCreationGump != nullptr, c.passes) << "the appearance screen";
        if (c.passes) {
            // Every field: the profession's statistics and rows, the rest as the later screens find it.
            const CharCreateInfo& r = g_creationRecord;
            Pairs sent;
            for (const CharCreateInfo::Skill& k : r.skills) sent.emplace_back(k.id, k.value);
            EXPECT_EQ(sent, c.sent);
            EXPECT_EQ((std::vector<int>{r.strength, r.dexterity, r.intelligence}), (std::vector<int>{25, 20, 20}));
            EXPECT_EQ((std::vector<int>{r.sex, r.skinHue, r.hairStyle, r.hairHue, r.beardStyle, r.beardHue, r.shard,
                                        r.startCity, static_cast<int>(r.slot), r.shirtHue, r.pantsHue}),
                      (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0}));
        }
        // Each round has to end without screens, because the next one judges success by whether
        // g_pCharCreationGump is set.
        CGumpManager::CloseAllGumps();
        CGumpManager::DrainDeferredDeletes();
        CloseCreationScreens();
    }
}

TEST(ProfessionScreen, TheSkillListOffersOnlyAllowedSkillsByName) {
    start();
    ProfessionGump& s = *open();
    SkillChoiceGump& list = *s.skillList;
    // Three skills are held back: stealth, remove trap and necromancy.
    EXPECT_EQ(list.count, g_skillNames.count - 3);
    for (int row = 0; row < list.count; ++row) {
        const std::string name = lower(list.texts[row]);
        EXPECT_TRUE(name != "stealth" && name != "remove trap" && name != "necromancy") << name;
    }
    EXPECT_FALSE(IsSkillAllowedAtCreation(skillId("Remove Trap")));
    EXPECT_TRUE(IsSkillAllowedAtCreation(skillId("Swordplay")));
    EXPECT_TRUE(IsSkillAllowedAtCreation(99)) << "a skill outside the table has an empty name";

    release(button(s, "free"));
    // Every seventh row is enough of a sample. Because skills are left out, a row number is not a
    // skill id, so the check goes from the stored id back to the name.
    for (int row = 0; row < list.count; row += 7) {
        pick(s, 0, list.texts[row]);
        EXPECT_STREQ(g_skillNames.names[s.chosenSkills[0]], list.texts[row]);
    }
}

TEST(ProfessionScreen, BackWithCharactersShowsTheList) {
    start();
    // The list is built by hand in place of a login, and the one character added to it is what
    // Back has to return to.
    auto* list = new CLoginGump;
    list->AddToParent(nullptr);
    g_pLoginGump = list;
    list->AddCharacter("Ann", "", 0);
    ProfessionGump* s = open();
    // Opening the profession screen hides the list but keeps it, so Back can show the same gump
    // again.
    EXPECT_FALSE(list->visible);
    OnProfessionBack(s);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_TRUE(list->visible);
    EXPECT_EQ(g_pProfessionGump, nullptr);
    // The list was made by this test, so it is removed here and later tests do not start with a
    // character in it.
    DeleteScreen(g_pLoginGump);
}

TEST(ProfessionScreen, BackWithoutCharactersAndNoLoginServerEndsOnTheMainMenu) {
    start();
    // The only server entry points at the local machine, at a port where no login server is
    // expected, and the backups are emptied, so the attempt to connect fails without a network.
    cfg::LoginServer = {"127.0.0.1,1"};
    cfg::BackupLoginServer.clear();
    ProfessionGump* s = open();
    OnProfessionBack(s);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(g_pProfessionGump, nullptr);
    // With no characters to list, Back tries to connect again, and the failure is reported in a
    // box. The main menu comes only once that box is closed.
    ASSERT_NE(g_pWaitingGump, nullptr);
    auto* box = static_cast<CWaitingGump*>(g_pWaitingGump);
    EXPECT_EQ(box->text8, "Couldn't connect to Quendaro Online.  Please try again in a few moments.");
    CloseWaitingGumpAndLogOut(box);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_NE(g_pMainMenuGump, nullptr);
    EXPECT_TRUE(g_pMainMenuGump->visible);
}

TEST(ProfessionScreen, AnAccountWithoutCharactersGetsItStraightAfterTheGameLogin) {
    start();
    // Locals are destroyed in reverse order at the end of the test, after the sockets deleted
    // below, so net and shard are still there while the connections are taken down.
    CNetInfo net;
    qxtest::LoginShard shard;
    std::strcpy(CApp::acctID, "newplayer");
    std::strcpy(CApp::acctPassword, "secret");
    // The relay packet names the shard's game port and a login key, and makes the client log in
    // there with the account set above.
    HandleServerRelay(qxtest::RelayPacket(qxtest::kGamePortAddress, shard.Game().Port(), 0x0BADF00D));
    // The answer comes over a real socket, so the client is polled until the screen appears.
    ASSERT_TRUE(qxtest::PollClientUntil([] { return g_pProfessionGump != nullptr; }));
    EXPECT_TRUE(g_pProfessionGump->visible);
    ASSERT_NE(g_pLoginGump, nullptr);
    EXPECT_FALSE(g_pLoginGump->visible);
    // The list gump exists but is empty and hidden; the profession screen has taken its place.
    EXPECT_EQ(static_cast<CLoginGump*>(g_pLoginGump)->count, 0);
    // The relay can leave an old connection beside the new one. Both are deleted and their
    // pointers cleared, then the retired ones are freed, so that no later test polls a socket of
    // this shard.
    delete g_pClientSock;
    g_pClientSock = nullptr;
    delete g_pOldClientSock;
    g_pOldClientSock = nullptr;
    CClientSock::DeleteRetired();
    CloseCreationScreens();
    DeleteScreen(g_pLoginGump);
    CGumpManager::DrainDeferredDeletes();
}
