// The options window's filter page: its groups as the password is asked, changed and set, the
// ignore list's "(new)" row picking a mobile whose name the test shard answers, Delete and
// scrolling in the list, and what Apply writes and Defaults resets.
#include "core/CApp.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "fixtures/TileDataWriter.h"
#include "fixtures/WorldWriter.h"
#include "gumps/ButtonGump.h"
#include "gumps/DumbGump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/MouseManager.h"
#include "gumps/TextManager.h"
#include "gumps/ToggleControlGump.h"
#include "gumps/UnicodeEditListGump.h"
#include "gumps/UnicodeInputControlGump.h"
#include "gumps/WaitingGump.h"
#include "net/ClientSock.h"
#include "net/NetInfo.h"
#include "net/TargetHandlers.h"
#include "platform/clock.h"
#include "render/DrawManager.h"
#include "render/UnicodeFont.h"
#include "support/GumpTestSupport.h"
#include "support/ShardNames.h"
#include "support/ShardTrade.h"
#include "support/TestEnvironment.h"
#include "support/TestShard.h"
#include "windows/EditListGump.h"
#include "windows/OptionsGump.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/TileData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kDelete = 0xE02E;
constexpr std::uint32_t kPlayer = 0x1234, kMobile = 0x2001;

CApp::IgnoreEntry player(const std::string& name, std::uint32_t serial) {
    // The entry starts as all zeros and strncpy leaves the last byte alone, so a name that is too
    // long is cut but still ends in a null.
    CApp::IgnoreEntry e{};
    std::strncpy(e.name, name.c_str(), sizeof e.name - 1);
    e.serial = serial;
    return e;
}

std::vector<std::string> rowTexts(const CEditListGump& list) {
    std::vector<std::string> out;
    // The texts come in list order, with the "(new)" row, where there is one, at the end.
    for (const EditListRow& row : list.Rows()) out.emplace_back(row.field->text);
    return out;
}

CInputControlGump* row(const CEditListGump& list, int i) {
    auto it = list.Rows().begin();
    // The index is not checked, so callers have to pass one below the number of rows.
    std::advance(it, i);
    return it->field;
}

// The message boxes open now, closed after they are read.
std::vector<std::string> takeMessageBoxes() {
    std::vector<std::string> out;
    std::vector<CGump*> boxes;
    for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling)
        if (g->IsWaitingGump()) {
            out.push_back(static_cast<CWaitingGump*>(g)->text8);
            // The boxes are only collected in this loop; deleting one here would disturb the
            // sibling chain being walked.
            boxes.push_back(g);
        }
    for (CGump* g : boxes) CGumpManager::DeleteGump(g);
    // Clearing the pointer before the drain means it cannot go on naming a box that has been
    // deleted.
    CGumpManager::modalGump = nullptr;
    CGumpManager::DrainDeferredDeletes();
    return out;
}

std::string newestMessage() {
    const JournalEntry* e = TextManager::Newest();
    return e ? e->text : std::string();
}

void doubleClick(CGump* field) {
    // Both clicks land on the same point, and the fixture's fake clock keeps the real speed of the
    // test from deciding whether they count as a double click.
    for (int i = 0; i < 2; ++i) {
        field->OnLButtonDown(4, 4);
        field->OnLButtonUp(4, 4);
    }
}

class FilterPage : public ::testing::Test {
protected:
    // The work is in start() so that a test can close everything and begin again with its own
    // configuration lines.
    void SetUp() override { start({}); }
    void start(const std::vector<std::string>& configLines) {
        gumptest::Start({}, configLines);
        LoadUnicodeFont();
        TileData::LoadImage(qxfix::MakeTileDataFile(qxfix::WorldTileData()));
        MouseManager::startup();
        pPlayerObject = new CPlayerMobile(kPlayer, 400, 0);
        // The map position and the player share one tile, and mobile() puts its mobile one tile to
        // the east of it.
        MapManager::position = {100, 100, 0};
        pPlayerObject->AddToWorld(100, 100, 0);
        DrawManager::RecenterTable();
        // Both lists are static and would otherwise carry entries from one test into the next.
        CApp::ignoreList.clear();
        CApp::obsceneWords.clear();
    }
    void TearDown() override {
        // Targeting ends first, while the windows that may be waiting for a target still exist.
        // The socket goes last; deleting a null pointer does nothing, so tests that never connect
        // come through here too.
        CApp::EndTargeting();
        gumptest::CloseWindowsAndWorld();
        delete g_pClientSock;
        g_pClientSock = nullptr;
        CClientSock::DeleteRetired();
    }
    static OptionsGump* open() {
        // Each call makes another window, which fills its lists from CApp at that time, so a test
        // has to set the lists and the password switch before calling this.
        OptionsGump* g = OpenOptionsGump();
        g->AddToParent(nullptr);
        g->SelectTab(9);
        return g;
    }
    static CMobile* mobile(std::uint32_t serial) {
        // A move for a serial the world does not know yet creates the object. Null is returned if
        // nothing was made or if it is no mobile, so callers check the result.
        CObjectManager::HandleMove(serial, 400, 0, 0, 101, 100, 0, 0, 0, 0);
        CDynamicObj* o = CObjectManager::FindObject(serial);
        return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
    }
    platform::ScopedFakeClock clock{100000};
};

// The children the window shows and hits in its group now.
int shownChildren(const OptionsGump& g) {
    int n = 0;
    // Group 0 belongs to every page, so its children count whichever group is current.
    for (CGump* c = g.firstChild; c; c = c->nextSibling) n += c->group == 0 || c->group == g.group;
    return n;
}

} // namespace

TEST_F(FilterPage, WithoutThePasswordSwitchTheTabShowsThePage) {
    cfg::FilterPWOn = false;
    OptionsGump* g = open();
    EXPECT_EQ(g->group, OptionsGump::kFilterGroup);
    EXPECT_EQ(g->passwordEntry, nullptr);
    EXPECT_EQ(g->passwordOk, nullptr);
    // The install's tab 9 has five captions: the first four are the labels.
    const int labelX[4] = {162, 312, 162, 332}, labelY[4] = {115, 115, 247, 247};
    for (int i = 0; i < 4; ++i) {
        // The label is dereferenced right below, so a missing one has to end the test here.
        ASSERT_NE(g->filterLabels[i], nullptr);
        EXPECT_EQ(g->filterLabels[i]->x, labelX[i]);
        EXPECT_EQ(g->filterLabels[i]->y, labelY[i]);
        EXPECT_EQ(g->filterLabels[i]->group, OptionsGump::kFilterGroup);
    }
    int pictures = 0;
    for (CGump* c = g->firstChild; c; c = c->nextSibling)
        pictures += std::string(c->name) == "dumb gump" && c->group == OptionsGump::kFilterGroup;
    EXPECT_EQ(pictures, 5) << "four labels and the word list's caption";
    EXPECT_EQ(g->editProfanityCaption->width % 2, 0);
    EXPECT_EQ(g->profanityList->group, OptionsGump::kHiddenGroup);

    // The caption gives way to the word list for the life of the window.
    g->HandleButtonPress(2);
    EXPECT_EQ(g->profanityList->group, OptionsGump::kFilterGroup);
    EXPECT_EQ(g->editProfanityArea->group, OptionsGump::kHiddenGroup);
    EXPECT_EQ(g->editProfanityCaption->group, OptionsGump::kHiddenGroup);
}

TEST_F(FilterPage, ThePasswordIsAskedChangedAndSetByTheButtons) {
    // The switch is read when the window is made, so both settings have to come before open().
    cfg::FilterPWOn = true;
    std::strcpy(cfg::FilterPassword, "open sesame");
    OptionsGump* g = open();
    ASSERT_NE(g->passwordEntry, nullptr);
    EXPECT_EQ(g->passwordEntry->password, 1);
    EXPECT_EQ(g->group, OptionsGump::kPasswordAskGroup);
    EXPECT_EQ(shownChildren(*g), 7) << "the prompt, its button, the bottom buttons and the scroll bar";

    enum class Act { Ok, Change, Set, Cancel, Leave, Enter };
    struct Step {
        const char* what;
        Act act;
        const char* first;
        const char* second;
        // The group expected after the step: 60 asks for the password, 9 is the page itself, 50
        // holds the two fields for a new password, and 0 is what tab 0 shows.
        std::uint8_t group;
        // Null means that the step must open no message box.
        const char* box;
    };
    const Step steps[] = {
        {"a wrong password", Act::Ok, "open", "", 60, "Password incorrect!"},
        {"case matters", Act::Ok, "Open Sesame", "", 60, "Password incorrect!"},
        {"the password", Act::Ok, "open sesame", "", 9, nullptr},
        {"change", Act::Change, "", "", 50, nullptr},
        {"two different texts", Act::Set, "new one", "New one", 50, "Passwords did not match!"},
        {"cancel", Act::Cancel, "", "", 9, nullptr},
        {"change again", Act::Change, "", "", 50, nullptr},
        {"two equal texts", Act::Set, "new one", "new one", 9, nullptr},
        {"leaving the tab", Act::Leave, "", "", 0, nullptr},
        {"coming back asks again", Act::Enter, "", "", 60, nullptr},
        {"the old password is gone", Act::Ok, "open sesame", "", 60, "Password incorrect!"},
        {"the new one opens", Act::Ok, "new one", "", 9, nullptr},
    };
    // All steps act on one window and each starts where the last one ended, so their order
    // matters: the old password fails near the end only because an earlier step replaced it.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        switch (s.act) {
        case Act::Ok:
            g->passwordEntry->SetText(s.first);
            g->HandleButtonPress(1);
            break;
        case Act::Change:
            // Without some text put in first, the two checks for empty fields would pass even if
            // button 3 cleared nothing.
            g->newPassword->SetText("left over");
            g->HandleButtonPress(3);
            EXPECT_STREQ(g->newPassword->text, "");
            EXPECT_STREQ(g->confirmPassword->text, "");
            break;
        case Act::Set:
            g->newPassword->SetText(s.first);
            g->confirmPassword->SetText(s.second);
            // Button 5 compares the two fields exactly. "new one" and "New one" differ in one
            // capital, so the group stays 50 and the password is kept.
            g->HandleButtonPress(5);
            break;
        case Act::Cancel: g->HandleButtonPress(4); break;
        // Leaving the tab locks the page again, although the right password had been given in this
        // window.
        case Act::Leave: g->SelectTab(0); break;
        case Act::Enter: g->SelectTab(9); break;
        }
        EXPECT_EQ(g->group, s.group);
        // Reading the boxes also closes them, so a box from one step cannot be counted in the
        // next.
        EXPECT_EQ(takeMessageBoxes(), s.box ? std::vector<std::string>{s.box} : std::vector<std::string>{});
    }
    EXPECT_STREQ(cfg::FilterPassword, "new one") << "set in memory at once";

    // A window made later asks for the new password.
    CGumpManager::DeleteGump(g);
    CGumpManager::DrainDeferredDeletes();
    OptionsGump* later = open();
    EXPECT_EQ(later->group, OptionsGump::kPasswordAskGroup);
    later->passwordEntry->SetText("new one");
    later->HandleButtonPress(1);
    EXPECT_EQ(later->group, OptionsGump::kFilterGroup);
}

TEST_F(FilterPage, TheNewRowPicksAMobileAndTakesTheNameTheShardAnswers) {
    CNetInfo net;
    qxtest::TestShard shard;
    // The shard answers the client's name request, which is where the name awaited below comes
    // from.
    shard.OnPacket([](qxtest::TestShard& s, const qxtest::Bytes& p) { qxtest::AnswerNameRequest(s, p); });
    ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    // The mobile carries the serial for which the shard has a name, and it has to be in the world
    // before it can be picked.
    CMobile* trader = mobile(qxtest::kTraderSerial);
    ASSERT_NE(trader, nullptr);
    OptionsGump* g = open();
    CEditListGump* list = g->ignoreList;
    ASSERT_EQ(rowTexts(*list), (std::vector<std::string>{"(new)"}));

    doubleClick(row(*list, 0));
    EXPECT_EQ(newestMessage(), "Select a player.");
    ASSERT_TRUE(CApp::IsTargeting());
    // This stands in for the player's click on the mobile and hands it straight to the waiting
    // row.
    CInputControlGump::OnPlayerTargeted(trader, 0, 0, 0);
    // The row holds a placeholder until the name arrives, and a new "(new)" row is added below at
    // once.
    EXPECT_EQ(rowTexts(*list), (std::vector<std::string>{"(mobile)", "(new)"}));
    // The row keeps the serial as its value, and Apply later stores it beside the name.
    EXPECT_EQ(static_cast<std::uint32_t>(row(*list, 0)->value), qxtest::kTraderSerial);
    EXPECT_EQ(row(*list, 1)->y, 20);
    // The answer comes over a connection, so the client has to be polled until the text changes; a
    // check straight after the click would be too early.
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return std::string(row(*list, 0)->text) == qxtest::kTraderName; }));

    // Something that is no mobile fills nothing.
    doubleClick(row(*list, 1));
    ASSERT_TRUE(CApp::IsTargeting());
    CInputControlGump::OnPlayerTargeted(nullptr, 0, 0, 0);
    EXPECT_EQ(newestMessage(), "Not a mobile.");
    // The refused pick leaves the row as "(new)" and adds no other.
    EXPECT_EQ(rowTexts(*list), (std::vector<std::string>{qxtest::kTraderName, "(new)"}));
}

TEST_F(FilterPage, DeleteRemovesTheSelectedPlayerButNeverTheNewRow) {
    // Adding the first letter gives each player a serial of its own: 'A' is 0x41, so Ann gets
    // 0x141.
    for (const char* name : {"Ann", "Bert", "Cora"}) CApp::ignoreList.push_back(player(name, 0x100 + name[0]));
    OptionsGump* g = open();
    CEditListGump* list = g->ignoreList;
    ASSERT_EQ(rowTexts(*list), (std::vector<std::string>{"Ann", "Bert", "Cora", "(new)"}));
    EXPECT_EQ(row(*list, 2)->y, 38);
    EXPECT_EQ(row(*list, 3)->y, 55);

    row(*list, 3)->OnLButtonDown(4, 4);
    EXPECT_EQ(list->selectedRow, &list->Rows().back());
    EXPECT_EQ(row(*list, 3)->hue, 88);
    // Pressing a row gives the text focus to the list and not to the row's field, so the Delete
    // key arrives at the list.
    EXPECT_EQ(CGumpManager::textFocusGump, list);
    // The "(new)" row can be selected like any other, but deleting it would leave no row for
    // adding a player, so the count stays 4.
    list->OnKey(kDelete);
    EXPECT_EQ(list->rowCount, 4);

    row(*list, 1)->OnLButtonDown(4, 4);
    EXPECT_EQ(row(*list, 3)->hue, 902) << "the row left gets its hue back";
    list->OnKey(kDelete);
    EXPECT_EQ(rowTexts(*list), (std::vector<std::string>{"Ann", "Cora", "(new)"}));
    // The rows below the deleted one move up by 17 from where they stood: 38 becomes 21, and 55
    // becomes 38.
    EXPECT_EQ(row(*list, 1)->y, 38 - 17);
    EXPECT_EQ(row(*list, 2)->y, 55 - 17);
    // The selection does not pass to a neighbour, so pressing Delete again removes nobody.
    EXPECT_EQ(list->selectedRow, nullptr);
    list->OnKey(kDelete);
    EXPECT_EQ(list->rowCount, 3) << "nothing selected";

    // Losing the focus ends the selection.
    row(*list, 0)->OnLButtonDown(4, 4);
    // The row gets back its hue of 902 as well, so no row looks selected while the list cannot
    // receive keys.
    CGumpManager::ReleaseTextFocus();
    EXPECT_EQ(list->selectedRow, nullptr);
    EXPECT_EQ(row(*list, 0)->hue, 902);
}

TEST_F(FilterPage, RowsPastTheListStayHiddenUntilScrolled) {
    OptionsGump* empty = open();
    EXPECT_FALSE(empty->ignoreList->scrollDownButton->visible) << "one row";

    // Seven players and the "(new)" row make eight rows, of which five are visible at a time.
    for (int i = 0; i < 7; ++i) CApp::ignoreList.push_back(player("P" + std::to_string(i), 0x200 + i));
    OptionsGump* g = open();
    CEditListGump* list = g->ignoreList;
    std::vector<int> shown;
    for (const EditListRow& r : list->Rows()) shown.push_back(r.field->visible);
    EXPECT_EQ(shown, (std::vector<int>{1, 1, 1, 1, 1, 0, 0, 0}));
    EXPECT_TRUE(list->scrollDownButton->visible);
    EXPECT_FALSE(list->scrollUpButton->visible);
    EXPECT_EQ(list->scrollDownButton->x, list->width - 20) << "six pixels further left";

    // One step moves the visible range from rows 0 to 4 to rows 1 to 5.
    OnEditListScrollDown(list);
    EXPECT_EQ(list->topIndex, 1);
    EXPECT_FALSE(row(*list, 0)->visible);
    EXPECT_TRUE(row(*list, 5)->visible);
    EXPECT_TRUE(list->scrollUpButton->visible);
    // There are more calls than steps left, so the index has to stop by itself at 8 - 1 = 7.
    for (int i = 0; i < 10; ++i) OnEditListScrollDown(list);
    EXPECT_EQ(list->topIndex, 7) << "the last row at the top";
    EXPECT_FALSE(list->scrollDownButton->visible);
    for (int i = 0; i < 10; ++i) OnEditListScrollUp(list);
    EXPECT_EQ(list->topIndex, 0);
    // Row 0 is back at its first position, so scrolling down and up again leaves no drift.
    EXPECT_EQ(row(*list, 0)->y, 3);
    EXPECT_FALSE(list->scrollUpButton->visible);

    CApp::ignoreList.resize(1);
    OptionsGump* two = open();
    EXPECT_TRUE(two->ignoreList->scrollDownButton->visible) << "two rows, though both fit";
}

TEST_F(FilterPage, ApplyWritesFullListsThatReadBackTheSame) {
    // Nineteen players and the "(new)" row fill the list to its twenty rows.
    for (int i = 0; i < 19; ++i) CApp::ignoreList.push_back(player("Player" + std::to_string(i), 0x300 + i));
    // The last character runs from 0x100 to 0x14F, beyond what one byte holds, so the words
    // survive only if they are stored in full width.
    for (int i = 0; i < 80; ++i) CApp::obsceneWords.push_back(u"word" + std::u16string(1, static_cast<char16_t>(0x100 + i)));
    OptionsGump* g = open();
    CEditListGump* list = g->ignoreList;
    ASSERT_EQ(list->rowCount, 20);
    ASSERT_EQ(g->profanityList->lineCount, 80) << "no spare row past 80";

    // The "(new)" row takes the twentieth player; the list is full and gets no new row.
    CMobile* m = mobile(kMobile);
    ASSERT_NE(m, nullptr);
    doubleClick(row(*list, 19));
    CInputControlGump::OnPlayerTargeted(m, 0, 0, 0);
    // No shard is connected in this test. The field waiting for a name is checked first, because
    // the reply below is built by hand and has to reach this row.
    ASSERT_EQ(g_nameQueryField, row(*list, 19));
    const std::string longName(40, 'n');
    qxtest::Bytes reply = qxtest::NameReplyPacket(kMobile, "");
    // The first 7 bytes are kept as the head, then 40 letters and a null are added. The size is
    // 48, and bytes 1 and 2 take it high byte first, as 0 and 48.
    reply.resize(7);
    reply.insert(reply.end(), longName.begin(), longName.end());
    reply.push_back(0);
    reply[1] = static_cast<std::uint8_t>(reply.size() >> 8);
    reply[2] = static_cast<std::uint8_t>(reply.size());
    HandleNameReply(reply);
    EXPECT_EQ(list->rowCount, 20);

    g->HandleButtonPress(OptionsGump::kApply);
    // The lists are copied because the originals are emptied before they are loaded again.
    std::vector<CApp::IgnoreEntry> wantPlayers = CApp::ignoreList;
    const std::vector<std::u16string> wantWords = CApp::obsceneWords;
    ASSERT_EQ(wantPlayers.size(), 20u);
    // The stored name keeps 29 of the 40 letters.
    EXPECT_EQ(std::string(wantPlayers[19].name), longName.substr(0, 29));
    EXPECT_EQ(wantPlayers[19].serial, kMobile);
    EXPECT_EQ(wantWords.size(), 80u);

    // Emptying both lists first means that whatever is found after LoadLists() came from the
    // files.
    CApp::ignoreList.clear();
    CApp::obsceneWords.clear();
    CApp::LoadLists();
    ASSERT_EQ(CApp::ignoreList.size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_STREQ(CApp::ignoreList[i].name, wantPlayers[i].name);
        EXPECT_EQ(CApp::ignoreList[i].serial, wantPlayers[i].serial);
    }
    EXPECT_EQ(CApp::obsceneWords, wantWords);
}

TEST_F(FilterPage, ApplyTakesAllButTheSpareRowsAndTheSwitches) {
    CApp::ignoreList.push_back(player("Ann", 0x401));
    CApp::obsceneWords = {u"rude"};
    cfg::ObscenityFilter = true;
    cfg::FilterPWOn = false;
    OptionsGump* g = open();
    // Releasing the button over a box flips it. One goes from on to off and the other from off to
    // on, so Apply is seen to carry both directions.
    g->obscenityFilterBox->OnLButtonUp(2, 2);
    g->filterPasswordBox->OnLButtonUp(2, 2);
    g->HandleButtonPress(OptionsGump::kApply);
    EXPECT_FALSE(cfg::ObscenityFilter);
    EXPECT_TRUE(cfg::FilterPWOn);
    // The "(new)" row is a control and not a player, so only Ann is stored; in the same way the
    // empty spare row adds no word.
    ASSERT_EQ(CApp::ignoreList.size(), 1u);
    EXPECT_STREQ(CApp::ignoreList[0].name, "Ann");
    EXPECT_EQ(CApp::obsceneWords, (std::vector<std::u16string>{u"rude"}));
    EXPECT_EQ(g->passwordEntry, nullptr) << "the switch counts for windows made after Apply";
}

TEST_F(FilterPage, DefaultsEmptyTheWordListAndUncheckTheFilterOnly) {
    CApp::ignoreList.push_back(player("Ann", 0x401));
    CApp::obsceneWords = {u"rude", u"crude"};
    cfg::ObscenityFilter = true;
    cfg::FilterPWOn = false;
    OptionsGump* g = open();
    // The box is changed before Defaults is pressed, so a reset of it would show.
    g->filterPasswordBox->OnLButtonUp(2, 2);
    g->HandleButtonPress(OptionsGump::kDefaults);
    EXPECT_EQ(g->obscenityFilterBox->checked, 0);
    EXPECT_EQ(g->filterPasswordBox->checked, 1) << "the password switch stays as edited";
    // The one line left is the empty spare row, which is why Apply then stores no words at all.
    EXPECT_EQ(g->profanityList->lineCount, 1);
    EXPECT_EQ(std::u16string(g->profanityList->Lines().front().field->text), u"");
    EXPECT_EQ(rowTexts(*g->ignoreList), (std::vector<std::string>{"Ann", "(new)"}));
    // Defaults changes only the controls of the window; the configuration keeps its values until
    // Apply.
    EXPECT_TRUE(cfg::ObscenityFilter) << "nothing applied yet";
    g->HandleButtonPress(OptionsGump::kApply);
    EXPECT_TRUE(CApp::obsceneWords.empty());
    EXPECT_FALSE(cfg::ObscenityFilter);
    EXPECT_EQ(CApp::ignoreList.size(), 1u);
}

TEST_F(FilterPage, ApplyAfterANewPasswordKeepsTheStoredLine) {
    // SetUp has already started a world without configuration lines, so it has to be closed before
    // the second start.
    gumptest::CloseWindowsAndWorld();
    start({"FilterPWOn=off", "FilterPassword=kept as stored"});
    const std::string cfgPath = std::string(FileManager::getHDPath()) + "qx.cfg";
    auto storedLine = [&] {
        const std::string text = qxtest::ReadFile(cfgPath);
        const std::size_t at = text.find("FilterPassword=");
        // The line is taken without its line break, and a missing option gives an empty text.
        return at == std::string::npos ? std::string() : text.substr(at, text.find("\r\n", at) - at);
    };
    const std::string before = storedLine();
    // Two missing lines would compare equal at the end, so the line has to be there from the
    // start.
    ASSERT_FALSE(before.empty());
    OptionsGump* g = open();
    g->HandleButtonPress(3);
    g->newPassword->SetText("fresh");
    g->confirmPassword->SetText("fresh");
    g->HandleButtonPress(5);
    // The new password is in force in memory, while the line in the file, compared after Ok, is
    // still the one from before.
    EXPECT_STREQ(cfg::FilterPassword, "fresh");
    g->HandleButtonPress(OptionsGump::kOk);
    EXPECT_EQ(storedLine(), before);
    EXPECT_NE(qxtest::ReadFile(cfgPath).find("FilterPWOn=off"), std::string::npos);
}
