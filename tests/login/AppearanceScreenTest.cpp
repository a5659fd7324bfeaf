// The appearance screen: the sex and the style lists, the preview and its swatches, the panels and
// pickers, the name checks of Next, Back and Next again, and a style list that outlives the screen.
#include "core/CApp.h"
#include "core/MemoryManager.h"
#include "fixtures/AppearanceArt.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/HueGumps.h"
#include "gumps/InputControlGump.h"
#include "gumps/ListBoxGump.h"
#include "gumps/MouseManager.h"
#include "gumps/PanelChoiceGump.h"
#include "gumps/WaitingGump.h"
#include "login/CharCreationGump.h"
#include "login/FrontEnd.h"
#include "login/LoginGump.h"
#include "login/ProfessionGump.h"
#include "login/SkillNames.h"
#include "net/ClientSock.h"
#include "render/HueManager.h"
#include "support/GumpTestSupport.h"
#include "support/TestShard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace art = qxfix::appearance;

// Each test drives the live screen object, partly by calling its handlers and partly through the
// mouse manager, then reads fields, visibility and frame 0's pixels. SetUp gives every test a
// fresh screen, and a test that needs other art or a clean state per case calls Start again. That
// replaces the screen, so references to the old one, its controls or its pickers must be taken
// anew from the screen pointer afterwards.
class Appearance : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    void TearDown() override { gumptest::CloseWindowsAndWorld(); }

    // A fresh install (with these arts over the generated ones) and a new screen.
    void Start(const std::vector<gumptest::Art>& arts = {}) {
        // Closing comes first because Start also runs in the middle of a test, while the windows
        // of the previous case are still open.
        gumptest::CloseWindowsAndWorld();
        gumptest::Start(arts);
        LoadSkillNames();
        OpenAppearanceScreen();
        screen = static_cast<CCharCreationGump*>(g_pCharCreationGump);
        // A fatal assertion returns from the function it stands in, which is why Start has to
        // return void.
        ASSERT_NE(screen, nullptr);
    }

    // The colour of frame 0 at a point of a preview art.
    Color16 Preview(int x, int y) const { return Pixel(screen->previewX + x, screen->previewY + y); }
    // Pixels lie row by row, so a point is y * width + x. Nothing checks the range: callers pass
    // points inside the frame.
    Color16 Pixel(int x, int y) const {
        const FrameBitmap* f = screen->Frame(0);
        return f->Pixels()[y * f->width + x];
    }

    // Borrowed from g_pCharCreationGump, not owned. It goes stale once the program deletes the
    // screen.
    CCharCreationGump* screen = nullptr;
};

// A preview art's one colour through an entry's ramp, as the hue remap draws it.
Color16 Hued(int artId, int entry) { return HueManager::Find(entry)->colors[(art::PreviewColour(artId) >> 10) & 31]; }
Color16 Middle(int entry) { return HueManager::Find(entry)->colors[16]; }

// Opens the chooser's list and clicks its row, as the mouse does; false when no list opened.
bool ChooseRow(CCharCreationGump& s, CGump* chooser, int row) {
    // The open list holds the mouse capture, which is how it is found here. With no capture, or
    // with another kind of gump holding it, the cast gives null and the function reports false.
    s.OpenStyleList(chooser);
    auto* list = dynamic_cast<CListBoxPopupGump*>(MouseManager::GetCapture());
    if (!list) return false;
    {
        // The scope ends before the deferred deletes are drained, so the list outlives its own
        // handler. The list pointer must not be used after the drain.
        GumpCallbackScope scope;
        // The point lies 3 pixels into the row: row 0 is y = 3, row 2 is two row heights plus 3.
        // The pointer is dragged there before the press, as a real mouse would arrive.
        list->HandleMouseDrag(5, row * CListBoxGump::kRowHeight + 3);
        list->OnLButtonDown(5, row * CListBoxGump::kRowHeight + 3);
    }
    CGumpManager::DrainDeferredDeletes();
    return true;
}

// An empty string means that no waiting box is open, which the name test uses to show that a name
// was accepted.
std::string waitingText() { return g_pWaitingGump ? static_cast<CWaitingGump*>(g_pWaitingGump)->text8 : std::string(); }

} // namespace

TEST_F(Appearance, SexAndStyleSequences) {
    struct Case {
        std::vector<std::string> steps; // "sex", "hair N", "beard N"
        int hairItem, beardItem;
        bool male;
        const char* hairText;
    };
    // Item 0 goes with NONE. The same row can mean different items for the two sexes: row 10 is
    // Buns, 8262, in the female list, while the male list ends earlier. The beard item is expected
    // to survive a switch to female, although its controls are hidden then.
    const Case cases[] = {
        {{}, 8251, 0, true, "Short"},
        {{"sex"}, 8251, 0, false, "Short"},
        {{"sex", "hair 10"}, 8262, 0, false, "Buns"},
        // Buns goes to NONE on the switch to male and stays so.
        {{"sex", "hair 10", "sex"}, 0, 0, true, "NONE"},
        {{"sex", "hair 10", "sex", "sex"}, 0, 0, false, "NONE"},
        // The male list holds 10 rows: a click below its last row takes the last one.
        {{"hair 10"}, 8265, 0, true, "2 Tails"},
        {{"hair 3", "beard 2", "sex"}, 8253, 8254, false, "Pony Tail"},
        // A female character opens no beard list.
        {{"sex", "beard 3"}, 8251, 0, false, "Short"},
        {{"beard 7", "sex", "sex"}, 8251, 8269, true, "Short"},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& s : c.steps) label += s + "; ";
        // A new screen for each case keeps the steps of one from leaking into the next. The
        // reference below has to be taken after this call.
        Start();
        CCharCreationGump& s = *screen;
        for (const std::string& step : c.steps) {
            if (step == "sex") {
                ToggleSex(&s);
                continue;
            }
            const bool hair = step.rfind("hair", 0) == 0;
            // For "hair 10" the space is at index 4, so the text from index 5 on, "10", becomes
            // row 10.
            const int row = std::stoi(step.substr(step.find(' ') + 1));
            const bool opened = ChooseRow(s, hair ? static_cast<CGump*>(s.hairStyleField) : s.beardStyleField, row);
            // The hair list opens for both sexes, the beard list for a male character only.
            EXPECT_EQ(opened, hair || s.sex == CCharCreationGump::kMale) << label;
        }
        EXPECT_EQ(s.hairItem, c.hairItem) << label;
        EXPECT_EQ(s.beardItem, c.beardItem) << label;
        EXPECT_EQ(s.hairStyleField->value, c.hairItem) << label << "the chooser holds the item after a redraw";
        EXPECT_STREQ(s.hairStyleField->text, c.hairText) << label;
        EXPECT_EQ(s.sex, c.male ? CCharCreationGump::kMale : CCharCreationGump::kFemale) << label;
        // The order here must match the expected list below: the two sex buttons, three beard
        // controls, then pants and skirt. A male character shows all but the female button and the
        // skirt. The conversions to bool make any nonzero flag compare equal to true.
        const std::vector<bool> shown{bool(s.maleSexButton->visible),   bool(s.femaleSexButton->visible),
                                      bool(s.beardStyleField->visible), bool(s.beardLabel->visible),
                                      bool(s.beardColourPanel->visible), bool(s.pantsPanel->visible),
                                      bool(s.skirtPanel->visible)};
        const bool m = c.male;
        EXPECT_EQ(shown, (std::vector<bool>{m, !m, m, m, m, m, !m})) << label;
    }
}

TEST_F(Appearance, PreviewLayersAndSwatches) {
    CCharCreationGump& s = *screen;
    ASSERT_TRUE(ChooseRow(s, s.beardStyleField, 1)); // Goatee
    // Five different hues, so a layer or swatch drawn with another one's hue fails the checks.
    // Writing the fields draws nothing by itself, hence the Render call after them.
    s.skinHue = 1010;
    s.pantsHue = 300;
    s.shirtHue = 640;
    s.hairHue = 1120;
    s.beardHue = 1130;
    s.Render();
    const int x = 50; // inside the layers' columns
    EXPECT_EQ(Preview(5, 5), Hued(1889, 1010)) << "the body beside the layers, hued by the skin";
    EXPECT_EQ(Preview(5, 260), Hued(1889, 1010));
    EXPECT_EQ(Preview(x, art::kSecondLayerBand.top), art::PreviewColour(1890)) << "the second layer is plain";
    EXPECT_EQ(Preview(x, art::kLegsBand.top), Hued(1848, 300));
    EXPECT_EQ(Preview(x, art::kShirtBand.top), Hued(1849, 640));
    EXPECT_EQ(Preview(x, art::kHairBand.top), Hued(1875, 1120)) << "the male Short hair";
    EXPECT_EQ(Preview(x, art::kBeardBand.top), Hued(1881, 1130)) << "the goatee";

    struct Swatch {
        int y, entry;
    };
    // The swatches lie 45 pixels apart, in the order skin, shirt, pants, hair, beard. For each,
    // two opposite corners are inside and the next column and row are outside: the first covers y
    // 154 to 177 and ends at x 610, so (611, 154) and (490, 178) must differ.
    for (const Swatch& w : {Swatch{154, 1010}, Swatch{199, 640}, Swatch{244, 300}, Swatch{289, 1120}, Swatch{334, 1130}}) {
        EXPECT_EQ(Pixel(490, w.y), Middle(w.entry)) << w.y;
        EXPECT_EQ(Pixel(610, w.y + 23), Middle(w.entry)) << w.y;
        EXPECT_NE(Pixel(611, w.y), Middle(w.entry)) << w.y;
        EXPECT_NE(Pixel(490, w.y + 24), Middle(w.entry)) << w.y;
    }

    // No Render call follows: switching the sex has to redraw the preview itself.
    ToggleSex(&s);
    EXPECT_EQ(Preview(5, 5), Hued(1888, 1010));
    EXPECT_EQ(Preview(x, art::kSecondLayerBand.top), art::PreviewColour(1891));
    EXPECT_EQ(Preview(x, art::kLegsBand.top), Hued(1892, 300)) << "the skirt in the pants hue";
    EXPECT_EQ(Preview(x, art::kShirtBand.top), Hued(1812, 640));
    EXPECT_EQ(Preview(x, art::kHairBand.top), Hued(1847, 1120)) << "the female Short hair";
    EXPECT_EQ(Preview(x, art::kBeardBand.top), Hued(1888, 1010)) << "no beard: the body shows";
    EXPECT_NE(Pixel(490, 334), Middle(1130)) << "no beard swatch";
    EXPECT_EQ(s.beardItem, 8256) << "kept";

    // Row 0 is NONE. With skin hue 0 as well, the hair band must show the body art's own colour,
    // not a ramp colour.
    ChooseRow(s, s.hairStyleField, 0);
    s.skinHue = 0;
    s.Render();
    EXPECT_EQ(Preview(x, art::kHairBand.top), art::PreviewColour(1888)) << "no hair; the plain body";
    EXPECT_EQ(Pixel(490, 289), Middle(1120)) << "the hair swatch stays with NONE";
}

TEST_F(Appearance, MissingBodyArtLeavesTheBitmapCleared) {
    // The male body art is replaced by one of size 0 by 0. A new screen starts male, so its first
    // drawing already meets the missing art.
    Start({{1889, 0, 0}});
    const FrameBitmap* f = screen->Frame(0);
    const std::vector<Color16> all(f->Pixels(), f->Pixels() + f->width * f->height);
    // The whole frame is counted, swatches included, so nothing may be drawn once the body is
    // missing. The cast matches the signed type that std::count returns.
    EXPECT_EQ(std::count(all.begin(), all.end(), Color16{0}), static_cast<long>(all.size()));
    ToggleSex(screen);
    EXPECT_EQ(Preview(5, 5), Hued(1888, screen->skinHue)) << "the female body is there";
}

TEST_F(Appearance, PanelsOpenTheirPickersAndAChoiceChangesThePreview) {
    CCharCreationGump& s = *screen;
    for (CHueControl* p : {s.skinPicker, s.hairPicker, s.beardPicker, s.shirtPicker, s.pantsPicker})
        EXPECT_FALSE(p->visible);
    s.hairColourPanel->OnLButtonDown(5, 5);
    EXPECT_TRUE(s.hairPicker->visible);
    EXPECT_EQ(s.firstChild, s.hairPicker) << "in front of the panels";
    // A click on a cell chooses it, the picker hides and the preview takes the hue.
    const int before = s.hairHue;
    // Three pixels in from the far corner falls in the last cell, whose hue must differ from the
    // starting one for the check below to mean anything.
    s.hairPicker->OnLButtonDown(s.hairPicker->width - 3, s.hairPicker->height - 3);
    EXPECT_FALSE(s.hairPicker->visible);
    EXPECT_NE(s.hairHue, before);
    EXPECT_EQ(s.hairHue, s.hairPicker->selectedHue);
    EXPECT_EQ(Preview(50, art::kHairBand.top), Hued(1875, s.hairHue));

    ToggleSex(&s);
    s.OnControlChanged(s.skirtPanel);
    EXPECT_TRUE(s.pantsPicker->visible) << "the skirt shares the pants picker";
    // The panel is hidden for a female character and cannot be clicked, so its report to the
    // screen is made directly.
    s.OnControlChanged(s.beardColourPanel);
    EXPECT_FALSE(s.beardPicker->visible) << "no beard colour for a female character";
    // Moving over the open picker is enough to change the hue and the preview; no press is made
    // here.
    s.pantsPicker->HandleMouseMove(2, 2);
    EXPECT_EQ(s.pantsHue, s.pantsPicker->selectedHue);
    EXPECT_EQ(Preview(50, art::kLegsBand.top), Hued(1892, s.pantsHue));
}

// A click through the mouse manager, screen coordinates.
void Click(int x, int y) {
    // Unlike a direct call to a gump's handler, this lets the mouse manager decide who gets the
    // event, so a gump in front or a leftover capture shows up as a failure. Deletions are drained
    // at the end, so the next click meets the settled windows.
    MouseManager::OnMouseMove(x, y);
    MouseManager::OnLButtonDown(x, y);
    MouseManager::OnLButtonUp(x, y);
    CGumpManager::DrainDeferredDeletes();
}

void ClickCentre(CGump* g) {
    const ScreenRect r = g->ScreenRectangle();
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// A picked colour hides its picker and lets the screen go on: a second picker opens, Next and Back
// answer.
TEST_F(Appearance, AfterAColourPickTheScreenStillAnswersTheMouse) {
    CCharCreationGump& s = *screen;
    // Next refuses a name that is too short, so one is set before the screen can be left.
    s.nameField->SetText("Brand");
    ClickCentre(s.skinPanel);
    ASSERT_TRUE(s.skinPicker->visible);
    // Measured once and reused for the shirt and hair pickers, which relies on all three opening
    // at the same place and size.
    const ScreenRect grid = s.skinPicker->ScreenRectangle();
    Click(grid.right - 3, grid.bottom - 3);
    EXPECT_FALSE(s.skinPicker->visible);
    // CellValue takes the row first, then the column. The far corner is the last of each.
    EXPECT_EQ(s.skinHue, s.skinPicker->CellValue(s.skinPicker->rows - 1, s.skinPicker->columns - 1));
    EXPECT_EQ(MouseManager::GetCapture(), nullptr) << "the hidden picker keeps no capture";

    ClickCentre(s.shirtPanel);
    ASSERT_TRUE(s.shirtPicker->visible) << "a second picker opens";
    Click(grid.left + 2, grid.top + 2);
    EXPECT_FALSE(s.shirtPicker->visible);
    EXPECT_EQ(s.shirtHue, s.shirtPicker->CellValue(0, 0));

    ClickCentre(s.hairColourPanel);
    Click(grid.left + 2, grid.top + 2);
    EXPECT_EQ(s.hairHue, s.hairPicker->CellValue(0, 0));
    Click(620, 455); // Next
    EXPECT_FALSE(s.visible);
    ASSERT_NE(g_pAldMapGump, nullptr) << "Next reaches the start-city screen";
    EXPECT_STREQ(CApp::name, "Brand");
    // Both Back buttons answer at the same point, so the two clicks are checked one at a time: the
    // first closes the map, the second leaves this screen.
    Click(596, 455); // the map's Back
    EXPECT_EQ(g_pAldMapGump, nullptr);
    ASSERT_TRUE(s.visible);
    Click(596, 455); // the screen's Back
    EXPECT_FALSE(s.visible);
    ASSERT_NE(g_pProfessionGump, nullptr);
    EXPECT_TRUE(g_pProfessionGump->visible);
}

// Brightness of a 15-bit colour, 0 to 31.
int brightness(Color16 c) { return (3 * (c >> 10 & 31) + 6 * (c >> 5 & 31) + (c & 31)) / 10; }

// The trousers and the skirt take the colour picked for them at once, as bright as their swatch
// shows it; the skirt's caption has a tooltip of its own, and the picker they share names both.
TEST_F(Appearance, TheLegsTakeThePickedColourAndTheirCaptionsNameThem) {
    struct Case {
        bool female;
        const char* tooltip;
    };
    for (const Case& c : {Case{false, "Pants or skirt colour"}, Case{true, "Skirt colour"}}) {
        Start();
        CCharCreationGump& s = *screen;
        // The button showing the current sex is the one to click: pressing the male button makes
        // the character female.
        if (c.female) ClickCentre(s.maleSexButton);
        ASSERT_EQ(s.sex, c.female ? CCharCreationGump::kFemale : CCharCreationGump::kMale);
        CGump* caption = c.female ? s.skirtPanel : s.pantsPanel;
        ASSERT_TRUE(caption->visible);
        const ScreenRect r = caption->ScreenRectangle();
        const auto tipAt = [&] {
            // The lookup goes by position, so the same point yields the caption's tooltip at first
            // and the picker's once that lies on top.
            CGump* g = CGumpManager::GetGumpAt((r.left + r.right) / 2, (r.top + r.bottom) / 2, nullptr, false);
            const char16_t* tip = g ? CGumpManager::GetGumpText(g->GetToolTipID(0, 0)) : nullptr;
            return std::u16string(tip ? tip : u"");
        };
        // Widens the text character by character, which holds for plain ASCII only.
        EXPECT_EQ(tipAt(), std::u16string(c.tooltip, c.tooltip + std::strlen(c.tooltip)));
        ClickCentre(caption);
        ASSERT_TRUE(s.pantsPicker->visible);
        // The picker the two captions share lies over them, with a tooltip that names both.
        EXPECT_EQ(tipAt(), u"Pants or skirt colour");
        const ScreenRect grid = s.pantsPicker->ScreenRectangle();
        for (const auto& [x, y] : {std::pair{grid.left + 2, grid.top + 2}, std::pair{grid.right - 3, grid.bottom - 3}}) {
            // The first pick hides the picker, so it is opened again for the second corner.
            if (!s.pantsPicker->visible) ClickCentre(caption);
            Click(x, y);
            const auto* picked = HueManager::Find(s.pantsHue);
            ASSERT_NE(picked, nullptr);
            // The legs are read 10 rows into their band, and the swatch at a point inside the
            // pants swatch, which covers y 244 to 267.
            const Color16 legs = Preview(50, art::kLegsBand.top + 10), swatch = Pixel(500, 250);
            EXPECT_EQ(swatch, picked->colors[16]) << c.tooltip;
            const auto* ramp = std::find(std::begin(picked->colors), std::end(picked->colors), legs);
            EXPECT_NE(ramp, std::end(picked->colors)) << c.tooltip << ": the legs are in the picked hue";
            // The legs may be darker than the swatch, but not below half its brightness: a swatch
            // of 20 needs legs of at least 10. Doubling the left side avoids rounding in a
            // division.
            EXPECT_GE(2 * brightness(legs), brightness(swatch)) << c.tooltip << ": as bright as the swatch shows it";
        }
    }
}

TEST_F(Appearance, NextChecksTheName) {
    struct Case {
        const char* name;
        const char* refusal; // null: passes
    };
    // The shortest name accepted here has two letters. Spaces alone do not cause a refusal, as
    // "Brand of Kesh" passes while "Lord Brand" does not.
    for (const Case& c : {Case{"", "Your character name is too short."}, Case{"A", "Your character name is too short."},
                          Case{"Al", nullptr}, Case{"Lord Brand", "Unacceptable name."},
                          Case{"Al--x", "Unacceptable name."}, Case{"Brand of Kesh", nullptr}}) {
        Start();
        // A marker value: a refused name must leave it untouched, an accepted one must replace it.
        std::strcpy(CApp::name, "before");
        screen->nameField->SetText(c.name);
        screen->nameField->OnKey(13); // Enter: the screen's Next
        EXPECT_FALSE(screen->visible) << c.name;
        if (!c.refusal) {
            EXPECT_STREQ(CApp::name, c.name);
            EXPECT_EQ(waitingText(), "") << c.name;
        } else {
            EXPECT_STREQ(CApp::name, "before") << c.name;
            EXPECT_EQ(waitingText(), c.refusal) << c.name;
            auto* box = static_cast<CWaitingGump*>(g_pWaitingGump);
            // The box remembers the hidden screen, and closing the box is what shows it again.
            EXPECT_EQ(box->waitedFor, screen) << c.name;
            CloseWaitingGumpAndLogOut(box);
            CGumpManager::DrainDeferredDeletes();
            EXPECT_TRUE(screen->visible) << c.name << ": the screen is back";
            EXPECT_EQ(g_pCharCreationGump, screen);
        }
    }
}

TEST_F(Appearance, BackAndNextAgainKeepEveryChoice) {
    CCharCreationGump& s = *screen;
    s.nameField->SetText("Brand");
    ToggleSex(&s);
    ChooseRow(s, s.hairStyleField, 4);
    s.shirtHue = 700;
    s.Render();

    s.nameField->OnKey(27); // Escape: back
    // The screen is hidden, not deleted, so the reference stays valid and the choices are kept in
    // the same object.
    EXPECT_FALSE(s.visible);
    ASSERT_NE(g_pProfessionGump, nullptr);
    auto& profession = *static_cast<ProfessionGump*>(g_pProfessionGump);
    EXPECT_TRUE(profession.visible);
    // The profession screen's Next with a listed profession shows the same screen again.
    ProfessionButton* ranger = nullptr;
    // Buttons with a negative profession have no record, so the index is tested before Record is
    // called with it.
    for (ProfessionButton* b : profession.professionButtons)
        if (b->profession >= 0 && profession.Record(b->profession)->name == "ranger") ranger = b;
    ASSERT_NE(ranger, nullptr);
    ranger->OnLButtonDown(1, 1);
    ranger->OnLButtonUp(1, 1);
    CGumpManager::DrainDeferredDeletes();
    // The button press above only selects the profession; this call is the Next that returns to
    // the appearance screen.
    OnProfessionNext(&profession);
    EXPECT_FALSE(profession.visible);
    EXPECT_EQ(g_pCharCreationGump, &s);
    EXPECT_TRUE(s.visible);
    EXPECT_STREQ(s.nameField->text, "Brand");
    EXPECT_EQ(s.sex, CCharCreationGump::kFemale);
    // Row 4 of the female hair list.
    EXPECT_EQ(s.hairItem, 8260);
    EXPECT_EQ(s.shirtHue, 700);
    EXPECT_TRUE(s.skirtPanel->visible);
}

// The list stands at top level: a refusal that deletes the creation screens leaves it open, and its
// row then sets nothing.
TEST_F(Appearance, AStyleListReleasedAfterARefusalSetsNothing) {
    // A real connection is needed because the refusal has to arrive from the server. The login
    // gump is set up by hand, hidden, so that the client has a character list behind the creation
    // screens.
    qxtest::TestShard shard;
    ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    auto* characters = new CLoginGump;
    characters->AddToParent(nullptr);
    g_pLoginGump = characters;
    characters->visible = 0;

    screen->OpenStyleList(screen->hairStyleField);
    auto* list = dynamic_cast<CListBoxPopupGump*>(MouseManager::GetCapture());
    ASSERT_NE(list, nullptr);
    // The row is pointed at before the refusal, so a choice is already pending when the screen
    // goes.
    list->HandleMouseDrag(5, 3 * CListBoxGump::kRowHeight + 3);
    const std::vector<std::uint8_t> refusal{0x53, 0x05};
    shard.SendRaw(refusal);
    // From here on the screen member points to a deleted object and must not be used.
    ASSERT_TRUE(qxtest::PollClientUntil([] { return g_pCharCreationGump == nullptr; }));
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(waitingText().rfind("Another character from this account", 0), 0u);
    ASSERT_TRUE(MemoryManager::isLive(list));
    {
        GumpCallbackScope scope;
        // The chooser that opened the list is gone by now. The press must still close the list and
        // free the capture.
        list->OnLButtonDown(5, 3 * CListBoxGump::kRowHeight + 3);
    }
    CGumpManager::DrainDeferredDeletes();
    // Only the pointer's value is looked up; the list itself is no longer touched.
    EXPECT_FALSE(MemoryManager::isLive(list)) << "the list closes";
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);

    // The socket goes before the shard, which is destroyed when the test body ends. Clearing the
    // pointer keeps TearDown and later tests from finding a deleted socket.
    delete g_pClientSock;
    g_pClientSock = nullptr;
    CClientSock::DeleteRetired();
}
