// The pop-up help window: its layout of the text-window widgets, the help-text font, the help
// language, persistent and sticky windows, dragging and the scroll notifications.
#include "comm/CommTestSupport.h"

#include "comm/ChatBorder.h"
#include "comm/ChatScrollBar.h"
#include "comm/ChatTextBox.h"
#include "core/Config.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/HelpTextGump.h"
#include "gumps/MouseManager.h"
#include "render/Blitters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// GetGumpArtSize hands back both sizes through references, so a height has to be passed even
// though it is dropped. Starting at 0 gives a width of 0 if the call writes nothing.
int W(int art) {
    int w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return w;
}
int H(int art) {
    int w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return h;
}

// Help on, not yet prepared by a help text's language step.
void StartHelp() {
    commtest::Start();
    cfg::PopupHelpEnabled = true;
    // Set along with the flag above: the language cases at the end of the file show that "enu"
    // switches the help off unless the setting was configured.
    cfg::PopupHelpEnabledGiven = true;
    cfg::PopupHelpSticky = false;
    cfg::PopupHelpPersistant = true;
    cfg::PopupHelpTextFont = 1;
}

CHelpTextGump* Shown() {
    CGump* g = CGumpManager::helpTextGump;
    // The liveness check comes before the cast, so a pointer to a deleted window reads as no
    // window. The cast checks no type.
    return g && MemoryManager::isLive(g) ? static_cast<CHelpTextGump*>(g) : nullptr;
}

// Reads just the first line, and front() needs the box to hold at least one.
std::u16string TextOf(const CHelpTextGump* help) { return help->textBox->Lines().front().text; }

} // namespace

TEST(HelpText, CentredOnTheMouseInItsFrameOfWidgets) {
    StartHelp();
    MouseManager::OnMouseMove(300, 200);
    ShowObjectHelpText(u"A guard of the town.");
    CHelpTextGump* help = Shown();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(CGumpManager::frontGump, help);
    // The window is 160 x 100, so half of each is taken off the mouse position: 300 - 80 = 220 and
    // 200 - 50 = 150.
    EXPECT_EQ(help->x, 300 - 80);
    EXPECT_EQ(help->y, 200 - 50);
    EXPECT_EQ(help->width, 160);
    EXPECT_EQ(help->height, 100);
    // The expected places are built from the sizes of the art, so they follow the art if it
    // changes. The text box starts after the side border and one arrow's width, and its width
    // leaves out both borders and that arrow.
    const int a = H(CHelpTextGump::kTopArt), b = W(CHelpTextGump::kSideArt), c = W(CHelpTextGump::kArrowArt);
    struct Place {
        const CGump* part;
        int x, y, w, h;
    } places[] = {
        {help->borders[0], 0, 0, 160, a},
        {help->borders[1], 0, 100 - a, 160, a},
        {help->borders[2], 0, a, b, 100 - 2 * a},
        {help->borders[3], 160 - b, a, b, 100 - 2 * a},
        {help->scrollBar, b, a, W(ChatScrollBar::kTrackArt), 100 - 2 * a},
        {help->textBox, b + c, a, 160 - 2 * b - c, 100 - 2 * a},
    };
    // The parts are children of the window, so their positions count from its top-left corner, not
    // from the screen's.
    for (const Place& p : places) {
        EXPECT_EQ(p.part->parent, help);
        EXPECT_EQ(p.part->x, p.x) << p.part->name;
        EXPECT_EQ(p.part->y, p.y) << p.part->name;
        EXPECT_EQ(p.part->width, p.w) << p.part->name;
        EXPECT_EQ(p.part->height, p.h) << p.part->name;
    }
    EXPECT_EQ(TextOf(help), u"A guard of the town.");
    EXPECT_EQ(help->textBox->Lines().front().colour, cfg::PopupHelpTextColor);
    EXPECT_EQ(help->textBox->ScrollPosition(), 0);
    EXPECT_TRUE(help->IsPointInside(1, 1));
    EXPECT_TRUE(help->IsPointInside(b + c + 5, a + 5));
    EXPECT_FALSE(help->IsPointInside(-1, 5));
    // A width of 160 covers columns 0 to 159, so 160 is the first column outside.
    EXPECT_FALSE(help->IsPointInside(160, 5));

    CGumpManager::DeleteGump(help);
    EXPECT_EQ(CGumpManager::helpTextGump, nullptr);
}

TEST(HelpText, TheBoxesMeasureInTheHelpTextFont) {
    StartHelp();
    // 30 characters: 120 pixels in the small font fit the box's 124, 180 in the chat font do not.
    const std::u16string text(30, u'x');
    // The font has to be chosen before the window is shown, because the text is already wrapped
    // while the window is built.
    cfg::PopupHelpTextFont = 2;
    ShowObjectHelpText(text);
    ASSERT_NE(Shown(), nullptr);
    EXPECT_EQ(Shown()->textBox->Lines().front().height, ChatTextBox::kRowHeight);
    EXPECT_FALSE(CGumpManager::helpTextDrawing) << "lowered again after building";
    Shown()->Draw({0, 0, 640, 480});
    EXPECT_FALSE(CGumpManager::helpTextDrawing) << "lowered again after drawing";
    // Called directly, with the drawing flag down, the box measures 30 x 6 = 180 pixels against
    // its 124 and needs a second row.
    Shown()->textBox->RewrapAll();
    EXPECT_EQ(Shown()->textBox->Lines().front().height, 2 * ChatTextBox::kRowHeight)
        << "outside the window's steps the chat font wraps it";
}

TEST(HelpText, PersistentKeepsTheOpenTextElseItIsReplaced) {
    StartHelp();
    ShowObjectHelpText(u"first");
    CHelpTextGump* first = Shown();
    ASSERT_NE(first, nullptr);
    // With the persistent setting on, an open window makes this call do nothing: both the gump and
    // its text stay.
    ShowObjectHelpText(u"second");
    EXPECT_EQ(Shown(), first);
    EXPECT_EQ(TextOf(first), u"first");

    cfg::PopupHelpPersistant = false;
    ShowObjectHelpText(u"third");
    ASSERT_NE(Shown(), nullptr);
    EXPECT_EQ(TextOf(Shown()), u"third");
    // Shown() sees just the window the manager points to, so the sibling list is counted to find
    // an older one still in it.
    int windows = 0;
    for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling) windows += std::string(g->name) == "helptext gump";
    EXPECT_EQ(windows, 1) << "the first window went";
}

TEST(HelpText, StickyOpensWhereTheWindowWasDragged) {
    StartHelp();
    MouseManager::OnMouseMove(300, 200);
    ShowObjectHelpText(u"help");
    CHelpTextGump* help = Shown();
    ASSERT_NE(help, nullptr);
    // Presses on the frame reach the window, which follows the mouse while the button is held.
    help->borders[0]->OnLButtonDown(10, 2);
    // The drag is measured from the press at (10, 2): 40 - 10 = 30 across and 22 - 2 = 20 down.
    help->borders[0]->HandleMouseDrag(40, 22);
    EXPECT_EQ(help->x, 220 + 30);
    EXPECT_EQ(help->y, 150 + 20);
    EXPECT_EQ(CGumpManager::helpTextX, 250);
    EXPECT_EQ(CGumpManager::helpTextY, 170);
    help->OnLButtonUp(0, 0);
    help->HandleMouseDrag(100, 100);
    EXPECT_EQ(help->x, 250) << "the drag ended with the release";
    // The window has to go first, since the persistent setting from StartHelp would keep it
    // instead of opening a new one.
    CGumpManager::DeleteGump(help);

    cfg::PopupHelpSticky = true;
    // Centring on this mouse position would give (420, 350), so (250, 170) can come only from the
    // remembered place.
    MouseManager::OnMouseMove(500, 400);
    ShowObjectHelpText(u"again");
    ASSERT_NE(Shown(), nullptr);
    EXPECT_EQ(Shown()->x, 250);
    EXPECT_EQ(Shown()->y, 170);
}

TEST(HelpText, TheScrollBarScrollsTheText) {
    StartHelp();
    ShowObjectHelpText(std::u16string(200, u'x'));
    CHelpTextGump* help = Shown();
    ASSERT_NE(help, nullptr);
    ChatTextBox* box = help->textBox;
    // The range must exceed one step of 18, or the step would be cut short at the end of the text.
    ASSERT_GT(box->ScrollRange(), 18);
    help->OnScrollBarStep(1, help->scrollBar);
    EXPECT_EQ(box->ScrollPosition(), 18);
    EXPECT_GT(help->scrollBar->Thumb()->y, help->scrollBar->Thumb()->minY) << "the thumb follows";
    help->OnScrollBarStep(0, help->scrollBar);
    EXPECT_EQ(box->ScrollPosition(), 0);
    // A position equal to the second number stands for the end of the track, so the box goes to
    // the end of its range.
    help->OnScrollBarMoved(50, 50, help->scrollBar);
    EXPECT_EQ(box->ScrollPosition(), box->ScrollRange());
}

TEST(HelpText, NothingWhileThePopUpHelpIsOff) {
    StartHelp();
    cfg::PopupHelpEnabled = false;
    ShowObjectHelpText(u"help");
    EXPECT_EQ(Shown(), nullptr);
}

namespace {

// One run of the language step: the enabled field is the state expected after the first call.
struct LanguageCase {
    const char* language;
    const char* configured; // a PopupHelpEnabled line, or null
    bool enabled;
};

class HelpLanguage : public ::testing::TestWithParam<LanguageCase> {};

} // namespace

// The help language is prepared once a run, so each case runs in a process of its own.
TEST_P(HelpLanguage, EnglishTurnsThePopUpHelpOffUnlessConfigured) {
    const LanguageCase& c = GetParam();
    std::vector<std::string> lines{std::string("UserLanguageCodeString=") + c.language};
    if (c.configured) lines.emplace_back(c.configured);
    gumptest::Start({}, lines);
    // The configuration is read before the language step, which needs both the language and
    // whether the help line was given.
    CApp::readConfig("qx.cfg", false);
    CGumpManager::InitHelpTextLanguage();
    EXPECT_EQ(cfg::PopupHelpEnabled, c.enabled);
    // The setting is turned to the opposite of the first result, so a second call that decided
    // again would turn it back and be noticed.
    cfg::PopupHelpEnabled = !c.enabled;
    CGumpManager::InitHelpTextLanguage();
    EXPECT_EQ(cfg::PopupHelpEnabled, !c.enabled) << "a second call does nothing";
}

// Each language runs without a help line, where it decides by itself, and with a line that says
// the opposite, which wins.
INSTANTIATE_TEST_SUITE_P(Languages, HelpLanguage,
                         ::testing::Values(LanguageCase{"enu", nullptr, false}, LanguageCase{"deu", nullptr, true},
                                           LanguageCase{"enu", "PopupHelpEnabled=on", true},
                                           LanguageCase{"deu", "PopupHelpEnabled=off", false}));
