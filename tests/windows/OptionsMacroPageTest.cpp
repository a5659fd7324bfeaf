// The options window's macro page: stepping through, making and deleting the macro copies, the key
// captured through the window procedure, the action lines with their choices and stored values
// from an edited file, scrolling the lines, and what Apply, Cancel and a right click leave behind.
#include "core/CApp.h"
#include "core/FileManager.h"
#include "fixtures/MacroFiles.h"
#include "gumps/ButtonGump.h"
#include "gumps/DumbGump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/ListBoxGump.h"
#include "gumps/Macros.h"
#include "gumps/ToggleControlGump.h"
#include "login/SkillNames.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "support/GumpTestSupport.h"
#include "support/TestEnvironment.h"
#include "windows/MacroLines.h"
#include "windows/OptionValues.h"
#include "windows/OptionsGump.h"
#include "windows/SpellTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Puts the scan code where a key message carries it, from bit 16 up. Q has scan code 16, which the
// key test reads back with a shift and a mask.
std::uint32_t lParamOf(int vk) { return static_cast<std::uint32_t>(platform::ScanCodeOfVirtualKey(vk)) << 16; }

// Builds one unlinked record. The actions are copied one by one into the record's own slots, so
// the list must not be longer than the record can hold.
std::unique_ptr<MacroRecord> macro(int vk, std::vector<MacroAction> actions, int ctrl = 0, int alt = 0,
                                   int shift = 0) {
    auto m = std::make_unique<MacroRecord>();
    m->virtualKey = vk;
    // Key 0 means no key yet, and such a record gets no scan code either, just like a macro made
    // by the New button.
    m->keyLParam = vk ? lParamOf(vk) : 0;
    m->ctrl = ctrl, m->alt = alt, m->shift = shift;
    m->actionCount = static_cast<int>(actions.size());
    for (std::size_t i = 0; i < actions.size(); ++i) m->actions[i] = actions[i];
    return m;
}

// The program's macro table, in the order given.
template <typename... Macros>
void install(Macros... macros) {
    std::unique_ptr<MacroRecord> parts[] = {std::move(macros)...};
    // Links from the back, so each record already has its followers when it is moved. From the
    // front, parts[1] would be moved away before its own next could be set. At least one macro is
    // needed.
    for (std::size_t i = std::size(parts) - 1; i > 0; --i) parts[i - 1]->next = std::move(parts[i]);
    // Hands the whole chain over to the program's table; each record owns the next.
    ReplaceMacros(std::move(parts[0]));
}

// "action value text" per action of a list of macros, macros split by "|".
std::string describe(const MacroRecord* head) {
    std::string out;
    for (const MacroRecord* m = head; m; m = m->next.get()) {
        // The three digits are Ctrl, Alt and Shift. "A 100: 18,0|" is a macro on A with Ctrl and
        // one action of type 18 with value 0; an empty text adds no third part.
        out += MacroKeyName(m->keyLParam) + " " + std::to_string(m->ctrl) + std::to_string(m->alt) +
               std::to_string(m->shift) + ":";
        for (int i = 0; i < m->actionCount; ++i)
            out += " " + std::to_string(m->actions[i].type) + "," + std::to_string(m->actions[i].parameter) +
                   (m->actions[i].text.empty() ? "" : "," + m->actions[i].text);
        out += "|";
    }
    return out;
}

// Per line: the command field's text and the argument's text ("-" without one) and value.
std::string describe(const CMacroListGump& list) {
    std::string out;
    for (const CMacroCmdGump* line : list.Lines()) {
        out += "[" + std::string(line->commandField->text);
        // A line has a choice field, a text field or neither, depending on its command, so both
        // pointers are tested before use.
        if (line->choiceField)
            out += " " + std::string(line->choiceField->text) + "=" + std::to_string(line->choiceField->value);
        if (line->textField) out += " '" + std::string(line->textField->text) + "'";
        out += "]";
    }
    return out;
}

// The pop-up list open at top level, or null.
CListBoxPopupGump* popup() {
    // Takes the first one from the front, so a test that opens two lists in a row deletes the
    // first before it opens the second.
    for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling)
        if (auto* list = dynamic_cast<CListBoxPopupGump*>(g)) return list;
    return nullptr;
}

// Opens a field's choices, returns the ids offered, and clicks the row of id when it is offered.
std::vector<int> choose(CMacroCmdGump* line, CInputControlGump* field, int id) {
    line->OpenChoices(field);
    CListBoxPopupGump* list = popup();
    if (!list) return {};
    // The ids are copied now because the click or the deletion below does away with the list.
    std::vector<int> ids(list->ids, list->ids + list->count);
    for (int row = 0; row < list->count; ++row)
        if (list->ids[row] == id) list->highlighted = row;
    // The list may open with some other row highlighted, so the id is compared again. An id that
    // is not offered, such as -1, turns the call into a plain look at the choices.
    if (list->highlighted >= 0 && list->ids[list->highlighted] == id) {
        GumpCallbackScope scope;
        // The row is taken from the highlight set above, not from the point clicked, so 0, 0 will
        // do.
        list->OnLButtonDown(0, 0);
    } else {
        CGumpManager::DeleteGump(list);
    }
    // Gets rid of the closed list and of anything else the choice replaced, so the caller meets
    // the finished state.
    CGumpManager::DrainDeferredDeletes();
    return ids;
}

void typeInto(CInputControlGump* field, const std::string& text) {
    // The keys go straight to the field and not through the message queue; the focus is set first,
    // as it would be for a player typing.
    CGumpManager::SetTextFocus(field);
    for (char c : text) field->OnKey(c);
}

// A letter key as the keyboard gives it: the key, the character it types, the release.
void pumpKey(int vk) {
    // Only for 'A' to 'Z': the character is worked out as the small letter of the same place in
    // the alphabet.
    platform::headless::PushKeyDown(vk);
    platform::headless::PushChar(static_cast<char16_t>(vk - 'A' + 'a'));
    platform::headless::PushKeyUp(vk);
    platform::Msg msg;
    // Runs until the queue is empty, so key, character and release have all gone through the
    // window procedure when this returns. That is where the key field gets its key.
    while (platform::PeekMessage(&msg, true)) {
        platform::TranslateMessage(msg);
        platform::DispatchMessage(msg);
    }
}

// Prepares the key names and a small skill table that the page's texts depend on, and clears the
// global macro table again after each test.
class MacroPage : public ::testing::Test {
protected:
    void SetUp() override {
        gumptest::Start();
        // The file has to be there before LoadKeyNames reads it; a test that needs other names
        // writes it again and reloads.
        qxfix::WriteTextFile(std::string(FileManager::getHDPath()) + "keynames.txt", qxfix::KeyNamesText());
        LoadKeyNames();
        // Usable: Alchemy (0), Begging (2) and Hiding (4); the order is alphabetical by name.
        g_skillNames = {};
        const char* names[] = {"Alchemy", "Anatomy", "Begging", "Tracking", "Hiding", "Camping"};
        g_skillNames.count = 6;
        for (int i = 0; i < 6; ++i) std::strcpy(g_skillNames.names[i], names[i]);
        for (int s : {0, 2, 4}) g_skillNames.flags[s] = 1;
        // Tracking has id 3 and Camping id 5, so the order by name differs from the order by id:
        // 0, 1, 2, 5, 4, 3.
        const std::uint8_t order[] = {0, 1, 2, 5, 4, 3};
        std::copy(std::begin(order), std::end(order), g_skillNames.alphabetical);
    }
    void TearDown() override {
        // The table and the state of a running macro are global and would otherwise be carried
        // into the next test.
        ReplaceMacros(nullptr);
        MacroState() = {};
        gumptest::CloseWindowsAndWorld();
    }
    static OptionsGump* open() {
        OptionsGump* g = OpenOptionsGump();
        g->AddToParent(nullptr);
        g->SelectTab(4);
        return g;
    }
    // Looks the line up afresh at each call, because a choice can add or remove lines and a kept
    // pointer may no longer be good. Null means there is no such line.
    static CMacroCmdGump* line(OptionsGump* g, std::size_t i) {
        return i < g->macroList->Lines().size() ? g->macroList->Lines()[i] : nullptr;
    }
};

} // namespace

TEST_F(MacroPage, ThePageShowsItsControlsInGroupFourAndSixCaptions) {
    OptionsGump* g = open();
    for (CGump* c : std::initializer_list<CGump*>{g->macroList, g->ctrlCheck, g->altCheck, g->shiftCheck, g->keyField})
        EXPECT_EQ(c->group, OptionsGump::kMacroGroup);
    const int x[6] = {147, 212, 294, 294, 294, 147}, y[6] = {135, 163, 135, 163, 191, 215};
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(g->macroLabels[i], nullptr);
        EXPECT_EQ(std::pair(g->macroLabels[i]->x, g->macroLabels[i]->y), std::pair(x[i], y[i]));
    }
    // Counts the pictures by gump name and group, so a caption shown in addition to the six known
    // labels would be noticed.
    int pictures = 0;
    for (CGump* c = g->firstChild; c; c = c->nextSibling)
        pictures += std::string(c->name) == "dumb gump" && c->group == OptionsGump::kMacroGroup;
    EXPECT_EQ(pictures, 6) << "the install's seventh caption is not shown";
    EXPECT_TRUE(IsOptionsMacroKeyField(g->keyField));
    // Another input field of the same window must not pass for the key field; whichever of the two
    // password fields exists serves as the example.
    EXPECT_FALSE(IsOptionsMacroKeyField(g->passwordEntry ? g->passwordEntry : g->newPassword));
}

TEST_F(MacroPage, NewDeletePreviousAndNextStepThroughTheCopies) {
    install(macro(platform::VK_F1, {{MacroSay, 0, "one"}}), macro(platform::VK_F1 + 1, {{MacroBow, 0, ""}}, 0, 1),
             macro(platform::VK_F1 + 2, {}, 1, 0, 1));
    // Taken before the window opens, to show at the end that stepping and deleting did not reach
    // the program's table.
    const std::string table = describe(MacroHead());
    OptionsGump* g = open();
    // Puts the key name, the Ctrl, Alt and Shift boxes and the lines into one string. The last
    // "[]" is the empty line on which a further action can be chosen.
    const auto shown = [g] {
        return std::string(g->keyField->text) + " " + std::to_string(g->ctrlCheck->checked) +
               std::to_string(g->altCheck->checked) + std::to_string(g->shiftCheck->checked) + " " +
               describe(*g->macroList);
    };
    struct Step {
        int button;
        std::string shows;
    };
    // Button 10 makes a macro, 11 deletes the current one, 12 goes back and 13 goes on; 0 presses
    // nothing and checks the opening state. The steps build on each other: F2 goes first, then F3,
    // then F1, until none is left.
    const Step steps[] = {
        {0, "F1 000 [Say 'one'][]"},
        {13, "F2 010 [Bow][]"},
        {13, "F3 101 []"},
        {13, "F3 101 []"}, // the last has no next
        {12, "F2 010 [Bow][]"},
        {11, "F3 101 []"}, // the one after a deleted macro becomes current
        {11, "F1 000 [Say 'one'][]"}, // the last deleted: the one before it
        {12, "F1 000 [Say 'one'][]"}, // the first has no previous
        {11, " 000 []"},
        {11, " 000 []"},
        {10, " 000 []"}, // a new macro has no key yet
    };
    for (const Step& s : steps) {
        if (s.button) g->HandleButtonPress(s.button);
        CGumpManager::DrainDeferredDeletes();
        EXPECT_EQ(shown(), s.shows) << "after button " << s.button;
    }
    ASSERT_NE(g->currentMacro, nullptr);
    EXPECT_EQ(g->currentMacro->virtualKey, 0);
    EXPECT_EQ(g->currentMacro->keyLParam, 0u);
    // The list was emptied before, so the new macro is its head as well as the current one.
    EXPECT_EQ(g->macroHead.get(), g->currentMacro);
    EXPECT_EQ(describe(MacroHead()), table) << "the page works on copies";
}

TEST_F(MacroPage, WithoutMacrosChangesAreIgnoredUntilNew) {
    OptionsGump* g = open();
    EXPECT_EQ(g->currentMacro, nullptr);
    EXPECT_EQ(std::string(g->keyField->text), "");
    // Even with no macro the page shows one empty line, so its fields can be clicked without a
    // record behind them.
    EXPECT_EQ(describe(*g->macroList), "[]");
    // A box needs both the press and the release to switch, here and after New below.
    g->altCheck->OnLButtonDown(2, 2);
    g->altCheck->OnLButtonUp(2, 2);
    choose(line(g, 0), line(g, 0)->commandField, MacroBow);
    // A key pressed in the key field types nothing into it.
    g->keyField->OnLButtonDown(4, 4);
    pumpKey('Q');
    EXPECT_EQ(std::string(g->keyField->text), "");
    // None of the three changes above may create a record by itself; that is left to the New
    // button.
    EXPECT_EQ(g->macroHead, nullptr);

    g->HandleButtonPress(10);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(describe(*g->macroList), "[]") << "the new macro shows its own (empty) lines";
    // The box clicked while there was no macro does not carry over into the new one.
    EXPECT_EQ(g->altCheck->checked, 0);
    g->altCheck->OnLButtonDown(2, 2);
    g->altCheck->OnLButtonUp(2, 2);
    choose(line(g, 0), line(g, 0)->commandField, MacroBow);
    // The same box and choice now land in the record: the middle digit is Alt, 18 is MacroBow, and
    // the leading space follows an empty key name.
    EXPECT_EQ(describe(g->macroHead.get()), " 010: 18,0|");
    EXPECT_EQ(describe(*g->macroList), "[Bow][]");
}

TEST_F(MacroPage, AKeyPressedInTheKeyFieldSetsTheKeyStartsNoMacroAndTypesNothing) {
    // The program's macro on Q would run were the key not captured.
    install(macro('Q', {{MacroBow, 0, ""}}));
    std::string names = qxfix::KeyNamesText();
    // The line breaks are part of the search, so only a line holding nothing but W matches: two
    // characters, the letter and two more make the 5 replaced.
    names.replace(names.find("\r\nW\r\n"), 5, "\r\nThe Key Named Wide\r\n");
    qxfix::WriteTextFile(std::string(FileManager::getHDPath()) + "keynames.txt", names);
    LoadKeyNames();
    OptionsGump* g = open();
    // Works on a new macro, so the Q captured below is not simply the key of the installed one.
    g->HandleButtonPress(10);
    CGumpManager::DrainDeferredDeletes();
    g->keyField->OnLButtonDown(4, 4);
    g->keyField->OnLButtonUp(4, 4);
    // Pressing into the field must give it the focus, since the keys pumped below are meant for
    // it.
    ASSERT_EQ(CGumpManager::textFocusGump, g->keyField);
    MacroRecord* made = g->currentMacro;
    EXPECT_EQ(made->virtualKey, 0) << "a new macro keeps key 0 until a key is pressed";

    pumpKey('Q');
    EXPECT_EQ(made->virtualKey, 'Q');
    EXPECT_EQ((made->keyLParam >> 16) & 0xFF, 16u);
    EXPECT_EQ(std::string(g->keyField->text), "Q") << "the field shows the name only";
    // The program still has its own macro on Q, so a key that also went the normal way would have
    // started it.
    EXPECT_FALSE(MacroState().running);

    // A name longer than the field's 16 characters is cut to them.
    pumpKey('W');
    EXPECT_EQ(std::string(g->keyField->text), "The Key Named Wi");
    // Only the shown text is cut. The record keeps the scan code, from which the full name can be
    // looked up again.
    EXPECT_EQ(MacroKeyName(made->keyLParam), "The Key Named Wide");
    EXPECT_EQ(made->virtualKey, 'W');
}

TEST_F(MacroPage, ActionLinesFollowTheirChoices) {
    struct Case {
        const char* what;
        std::vector<MacroAction> stored;
        int line, field; // field 0 the command, 1 the argument
        int choice;
        std::string lines, actions;
    };
    // Nine actions and the empty line make ten lines. Filling the tenth adds no further empty one,
    // which is why that case's result ends without "[]".
    std::vector<MacroAction> nine;
    for (int i = 0; i < 9; ++i) nine.push_back({MacroBow, 0, ""});
    // A change of command resets the argument: Say to Walk drops the text and starts at direction
    // 0, and a new skill line starts at the first usable skill. (NONE) takes a stored action out
    // and leaves the empty line as it is.
    const Case cases[] = {
        {"(NONE) on the only line", {{MacroSay, 0, "x"}}, 0, 0, kMacroNoneChoice, "[]", " 000:|"},
        {"(NONE) on the empty line", {{MacroSay, 0, "x"}}, 1, 0, kMacroNoneChoice, "[Say 'x'][]", " 000: 1,0,x|"},
        {"a choice on the empty line after nine", nine, 9, 0, MacroSalute,
         "[Bow][Bow][Bow][Bow][Bow][Bow][Bow][Bow][Bow][Salute]",
         " 000: 18,0 18,0 18,0 18,0 18,0 18,0 18,0 18,0 18,0 19,0|"},
        {"Say to Walk", {{MacroSay, 0, "x"}}, 0, 0, MacroWalk, "[Walk NW (top)=0][]", " 000: 5,0|"},
        {"a direction", {{MacroWalk, 0, ""}}, 0, 1, 3, "[Walk E (bottomright)=3][]", " 000: 5,3|"},
        {"a skill, alphabetical and usable", {{MacroUseSkill, 0, ""}}, 0, 1, 4, "[UseSkill Hiding=4][]", " 000: 13,4|"},
        {"a hand", {{MacroArmDisarm, 1, ""}}, 0, 1, 2, "[Arm/Disarm Right Hand=2][]", " 000: 24,2|"},
        {"a new skill line takes the first usable skill", {{MacroBow, 0, ""}}, 0, 0, MacroUseSkill,
         "[UseSkill Alchemy=0][]", " 000: 13,0|"},
        {"a stored Command is shown and kept", {{MacroCommand, 0, "go"}, {MacroBow, 0, ""}}, 1, 0, MacroSalute,
         "[Command 'go'][Salute][]", " 000: 30,0,go 19,0|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Key 0 gives an empty key name, hence the leading space in the expected actions.
        install(macro(0, c.stored));
        OptionsGump* g = open();
        CMacroCmdGump* l = line(g, static_cast<std::size_t>(c.line));
        ASSERT_NE(l, nullptr);
        const std::vector<int> offered = choose(l, c.field ? l->choiceField : l->commandField, c.choice);
        EXPECT_NE(std::find(offered.begin(), offered.end(), c.choice), offered.end());
        EXPECT_EQ(describe(*g->macroList), c.lines);
        EXPECT_EQ(describe(g->macroHead.get()), c.actions);
        // Each case opens a window of its own, and this one is removed so the next starts without
        // it.
        CGumpManager::DeleteGump(g);
    }
}

TEST_F(MacroPage, EachFieldOffersItsChoices) {
    install(macro('A', {{MacroBow, 0, ""}, {MacroWalk, 0, ""}, {MacroMinimize, 0, ""}, {MacroOpen, 0, ""},
                         {MacroUseSkill, 0, ""}, {MacroCastSpell, 0, ""}, {MacroArmDisarm, 1, ""}}));
    OptionsGump* g = open();
    std::vector<int> actions;
    // Builds the expected list as the ids 1 to 36 without Command, with the (NONE) choice last.
    for (int a = 1; a <= 36; ++a)
        if (a != MacroCommand) actions.push_back(a);
    actions.push_back(kMacroNoneChoice);
    EXPECT_EQ(choose(line(g, 0), line(g, 0)->commandField, -1), actions) << "Command is never offered";
    const std::vector<std::vector<int>> expected{
        {0, 1, 2, 3, 4, 5, 6, 7},
        {0, 1, 2, 3, 4, 5, 6, 7, 10, 11}, // Overview and Mail cannot be minimized
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
        {0, 2, 4}, // usable skills, alphabetical
        {},
        {1, 2},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        CMacroCmdGump* l = line(g, i + 1);
        std::vector<int> want = expected[i];
        // The empty entry stands for the spells and is filled from the table's size instead of
        // being written out.
        if (i == 4)
            for (int s = 0; s < kSpellCount; ++s) want.push_back(s);
        EXPECT_EQ(choose(l, l->choiceField, -1), want) << "line " << i + 1;
    }
    // Long lists (spells here) show ten rows at a time; directions and panels show every row.
    line(g, 5)->OpenChoices(line(g, 5)->choiceField);
    ASSERT_NE(popup(), nullptr);
    EXPECT_EQ(popup()->visibleRows, 10);
    // Removed before the next list is opened, because popup() returns whichever it meets first.
    CGumpManager::DeleteGump(popup());
    line(g, 1)->OpenChoices(line(g, 1)->choiceField);
    ASSERT_NE(popup(), nullptr);
    // Here 0 stands for no limit: the eight directions are shown without scrolling.
    EXPECT_EQ(popup()->visibleRows, 0);
    EXPECT_EQ(popup()->count, 8);
}

TEST_F(MacroPage, StoredValuesFromAnEditedFileShowTheirNamesOrNothingAndAreKept) {
    install(macro('A', {{MacroUseSkill, 1, ""},
                         {MacroUseSkill, 5, ""},
                         {MacroWalk, 8, ""},
                         {MacroOpen, 12, ""},
                         {MacroCastSpell, 64, ""},
                         {MacroCastSpell, 63, ""},
                         {MacroArmDisarm, 3, ""}}));
    OptionsGump* g = open();
    // Spell 63 still has a name, taken from the program's own table, while 64 lies past the end
    // and shows none. Direction 8, panel 12 and hand 3 are likewise one past their last choice.
    const std::string last = std::string("[CastSpell ") + SpellDisplayName(63) + "=63]";
    EXPECT_EQ(describe(*g->macroList), "[UseSkill Begging=1][UseSkill =5][Walk =8][Open =12][CastSpell =64]" + last +
                                           "[Arm/Disarm =3][]");
    // A change on another line keeps every stored value.
    choose(line(g, 7), line(g, 7)->commandField, MacroBow);
    EXPECT_EQ(describe(g->macroHead.get()), "A 000: 13,1 13,5 5,8 8,12 15,64 15,63 24,3 18,0|");
}

TEST_F(MacroPage, TheLinesScrollPastTheListAndBack) {
    install(macro('A', {{MacroBow, 0, ""}, {MacroSalute, 0, ""}, {MacroSay, 0, "x"}, {MacroYell, 0, "y"}}));
    OptionsGump* g = open();
    CMacroListGump* list = g->macroList;
    // Gives each line's y with v for visible or h for hidden, then says which scroll buttons are
    // shown.
    const auto layout = [list] {
        std::string out;
        for (const CMacroCmdGump* l : list->Lines()) out += std::to_string(l->y) + (l->visible ? "v " : "h ");
        return out + (list->scrollUpButton->visible ? "up" : "-") + (list->scrollDownButton->visible ? "down" : "-");
    };
    // Four actions and the empty line stand 26 apart, and two of them fit. With nothing above,
    // only the down button shows.
    EXPECT_EQ(layout(), "14v 40v 66h 92h 118h -down");
    // Each step moves the lines by 26. After four steps down the last one stands at 118 - 4 * 26 =
    // 14 and the down button goes; a fifth changes nothing, and the way back mirrors this.
    const std::vector<std::pair<bool, std::string>> steps{
        {true, "-12h 14v 40v 66h 92h updown"},  {true, "-38h -12h 14v 40v 66h updown"},
        {true, "-64h -38h -12h 14v 40v updown"}, {true, "-90h -64h -38h -12h 14v up-"},
        {true, "-90h -64h -38h -12h 14v up-"},  {false, "-64h -38h -12h 14v 40v updown"},
        {false, "-38h -12h 14v 40v 66h updown"}, {false, "-12h 14v 40v 66h 92h updown"},
        {false, "14v 40v 66h 92h 118h -down"},  {false, "14v 40v 66h 92h 118h -down"},
    };
    for (const auto& [down, want] : steps) {
        (down ? OnMacroListScrollDown : OnMacroListScrollUp)(list);
        EXPECT_EQ(layout(), want) << (down ? "down" : "up");
    }
}

TEST_F(MacroPage, ARightClickOnALineClosesTheWindowWithoutApplying) {
    install(macro('A', {{MacroBow, 0, ""}}));
    const std::string table = describe(MacroHead());
    OptionsGump* g = open();
    // Makes a change first, so that an unwanted Apply on closing would show in the table.
    choose(line(g, 0), line(g, 0)->commandField, MacroSalute);
    {
        // The click lands on a line, a descendant of the window it closes. The deletion has to
        // wait until the call has returned, and the drain below then carries it out.
        GumpCallbackScope scope;
        line(g, 0)->OnRButtonUp(5, 5);
    }
    CGumpManager::DrainDeferredDeletes();
    // Only the address is asked about; after the drain g may no longer be used as a window.
    EXPECT_FALSE(MemoryManager::isLive(g));
    EXPECT_EQ(describe(MacroHead()), table);
}

TEST_F(MacroPage, ApplyReplacesAndSavesTheMacrosAndCancelLeavesThem) {
    install(macro('A', {{MacroBow, 0, ""}}, 1));
    const std::string table = describe(MacroHead());
    // A new macro: Alt+S, saying a text and walking north-east.
    const auto edit = [] {
        OptionsGump* g = open();
        g->HandleButtonPress(10);
        CGumpManager::DrainDeferredDeletes();
        g->keyField->OnLButtonDown(4, 4);
        pumpKey('S');
        g->altCheck->OnLButtonDown(2, 2);
        g->altCheck->OnLButtonUp(2, 2);
        choose(line(g, 0), line(g, 0)->commandField, MacroSay);
        typeInto(line(g, 0)->textField, "Hello there");
        choose(line(g, 1), line(g, 1)->commandField, MacroWalk);
        choose(line(g, 1), line(g, 1)->choiceField, 2);
        return g;
    };
    // The new macro comes after the installed one. 010 is Alt, 1 is Say with its text, and 5,2 is
    // Walk with direction 2.
    const std::string edited = "A 100: 18,0|S 010: 1,0,Hello there 5,2|";
    OptionsGump* g = edit();
    EXPECT_EQ(describe(g->macroHead.get()), edited);
    g->HandleButtonPress(OptionsGump::kCancel);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(describe(MacroHead()), table) << "Cancel applies nothing";

    const std::string path = std::string(FileManager::getHDPath()) + "macros.txt";
    // With any older file gone, its presence after Apply shows that this Apply wrote it.
    fs::remove(path);
    g = edit();
    g->HandleButtonPress(OptionsGump::kApply);
    EXPECT_EQ(describe(MacroHead()), edited);
    EXPECT_NE(MacroHead(), g->macroHead.get()) << "the program holds copies";
    ASSERT_TRUE(fs::exists(path));
    // Reads the saved file back through the parser, so both the table and the file must hold the
    // edited macros, text included.
    EXPECT_EQ(describe(ParseMacroFile(qxtest::ReadFile(path)).get()), edited);
    // The page goes on editing its own copies.
    g->HandleButtonPress(11);
    EXPECT_EQ(describe(MacroHead()), edited);
}
