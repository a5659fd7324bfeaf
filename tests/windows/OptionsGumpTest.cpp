// The options window and its items on the generated install: reading the page source, the layout
// of the item column, scrolling, the buttons, Apply and Cancel, the item kinds' clicks and the
// colour picker they open.
#include "LanguageSection.h"
#include "core/CApp.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/LanguageManager.h"
#include "core/QXReport.h"
#include "fixtures/LanguageWriter.h"
#include "fixtures/OptionsPages.h"
#include "gumps/GumpManager.h"
#include "gumps/HueGumps.h"
#include "gumps/MouseManager.h"
#include "platform/headless.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/UnicodeFont.h"
#include "support/GumpTestSupport.h"
#include "support/TestEnvironment.h"
#include "windows/OptionEffects.h"
#include "windows/OptionItems.h"
#include "windows/OptionValues.h"
#include "windows/OptionsGump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// Each UTF-16 unit is cast to a single char, which keeps ASCII text intact but would cut larger
// values, so compare only ASCII text through it.
std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// A section of its own name for each page source a test reads.
const LanguageSection* pagesOf(const std::vector<std::u16string>& strings) {
    // The counter lasts across tests, giving the names optest0, optest1 and so on, so no source
    // picks up the file or the section of an earlier one.
    static int count = 0;
    const std::string name = "optest" + std::to_string(count++);
    qxfix::SectionSpec spec;
    spec.section = name;
    spec.charSize = 2;
    spec.strings = strings;
    const auto bytes = qxfix::LanguageSectionIff(spec);
    // The stream is a temporary destroyed at the end of this statement, which flushes and closes
    // the file before loadSection below has to read it.
    std::ofstream(std::string(FileManager::getHDPath()) + "language/" + qxfix::SectionFileName(name, "enu"),
                  std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return LanguageManager::loadSection(name.c_str(), LanguageManager::getUserLanguageCode(), name.c_str());
}

// Tries the item classes in turn. An item of none of them gives "?", so an unexpected kind shows
// up in the compared string instead of vanishing from it.
std::string kindOf(const OptionItem* item) {
    if (dynamic_cast<const CheckboxOptionItem*>(item)) return "check";
    if (dynamic_cast<const ColorOptionItem*>(item)) return "colour";
    if (dynamic_cast<const RadioOptionItem*>(item)) return "radio";
    if (dynamic_cast<const UnifontOptionItem*>(item)) return "font";
    if (dynamic_cast<const SliderOptionItem*>(item)) return "slider";
    if (dynamic_cast<const DummyOptionItem*>(item)) return "dummy";
    return "?";
}

// "tab:kind" per item, and the titled tabs.
std::string describe(const OptionsGump& g) {
    std::string out;
    for (int t = 0; t < OptionsGump::kTabCount; ++t)
        if (!g.tabTitle[t].empty()) out += "[" + std::to_string(t) + " " + narrow(g.tabTitle[t]) + "]";
    // Items are written in the order the window holds them, not sorted by tab, so a source that
    // returns to tab 5 after tab 6 reads "5:check 6:colour 5:colour".
    for (const auto& item : g.items) out += " " + std::to_string(item->tab) + ":" + kindOf(item.get());
    return out;
}

// Key and class must both match: an item with the right key but another class is passed over and
// the search goes on. Null therefore also serves to show that an item was not built.
template <typename T>
T* itemOf(OptionsGump& g, const std::u16string& key) {
    for (const auto& item : g.items)
        if (item->key == key)
            if (auto* t = dynamic_cast<T*>(item.get())) return t;
    return nullptr;
}

// Reads the window's present layout, so an item that is not among the shown ones, for instance
// because its tab is not selected, gives -1. Select the item's tab before using the result as a
// click position.
int topOf(OptionsGump& g, const OptionItem* item) {
    for (const auto& [shown, top] : g.ShownItems())
        if (shown == item) return top;
    return -1;
}

// Measured from the font instead of written as a number, so the row offsets in the radio and font
// tests stay right if the caption's height changes.
int captionHeight(const OptionItem* item) {
    const OptionTextStyle style;
    int w = 0, h = 0, third = 0;
    UnicodeCalcInfo(item->caption.c_str(), 434, w, h, third);
    return h;
}

// An item of a fixed height that records what the window asks of it.
class FixedItem : public OptionItem {
public:
    // The log is borrowed, not owned, and is shared by the items of a test. It has to outlive the
    // window that owns them, which is why the tests declare the log before the window.
    FixedItem(int tab, OptionsGump* owner, std::vector<std::string>* log, int id)
        : OptionItem(tab, u"fixed", u"", owner), log_(log), id_(id) {}
    // With a constant height the expected tops are plain arithmetic: each item stands 30 below the
    // one before it.
    int GetHeight() override { return 30; }
    void Draw(FrameBitmap*, int y, const ScreenRect&) override { drawn.push_back(y); }
    void Apply() override { log_->push_back("apply " + std::to_string(id_)); }
    // Logs the y it was given, so a press and the drag that follows can be told apart in the log
    // even when the same item receives both.
    bool OnClick(int, int y, int) override {
        log_->push_back("click " + std::to_string(id_) + " at " + std::to_string(y));
        return true;
    }
    // Public so that a test can clear it before the drawing it wants to look at and read the tops
    // afterwards.
    std::vector<int> drawn;

private:
    std::vector<std::string>* log_;
    int id_;
};

// Takes the place of the program's option effects for as long as it lives and notes the sound and
// music calls in order. Registration holds one pointer, and the destructor sets it to null, so a
// second recorder alive at the same time would disturb the first.
class RecordingEffects : public OptionEffects {
public:
    RecordingEffects() { SetOptionEffects(this); }
    ~RecordingEffects() override { SetOptionEffects(nullptr); }
    // Full screen and the circle radius are answered without a note, so the compared call lists
    // hold sound and music entries alone.
    bool IsFullScreen() override { return false; }
    void SetFullScreen(bool) override {}
    void EnableSound(bool on) override { calls.push_back(on ? "sound on" : "sound off"); }
    void SetSoundVolume(int v) override { calls.push_back("sound volume " + std::to_string(v)); }
    void EnableMusic(bool on) override { calls.push_back(on ? "music on" : "music off"); }
    void SetMusicVolume(int v) override { calls.push_back("music volume " + std::to_string(v)); }
    void SetCircleRadius(int) override {}
    std::vector<std::string> calls;
};

// Walks the top-level chain from the front gump and counts those for which the given member
// predicate holds. Children of a window are not visited. Tests that close a window through its own
// handlers drain the deferred deletes before they count.
int topLevelCount(bool (CGump::*kind)() const) {
    int n = 0;
    for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling)
        if ((g->*kind)()) ++n;
    return n;
}

// Keeps the recorder as a member, so it is in place before SetUp runs and is still there while
// TearDown closes the windows.
class Options : public ::testing::Test {
protected:
    void SetUp() override {
        gumptest::Start();
        // The edited swatch and the open picker are globals shared by the windows. A leftover from
        // an earlier test would make a swatch refuse to open a picker.
        g_editedColorItem = nullptr;
        g_openHuePicker = nullptr;
    }
    void TearDown() override {
        CGumpManager::CloseAllGumps();
        // Closing may only queue gumps for deletion, so the queue is emptied after it. The other
        // order would leave the queued ones to the next test.
        CGumpManager::DrainDeferredDeletes();
    }
    // A window from the install's own page source, linked at top level.
    OptionsGump* open() {
        OptionsGump* g = OpenOptionsGump();
        // OpenOptionsGump leaves the linking to its caller. Unlinked, the window would be missing
        // from the top-level chain that topLevelCount and the picker tests rely on.
        g->AddToParent(nullptr);
        return g;
    }
    RecordingEffects effects;
};

} // namespace

// Shows that reading stops at the first fault yet keeps what was built before it. Comparing one
// string for titles and items catches both a lost item and one too many.
TEST_F(Options, PageSourcesGiveTabsAndItemsUpToTheirFirstFault) {
    struct Case {
        const char* what;
        std::vector<std::u16string> strings;
        std::string expected;
    };
    // In these sources a first string is followed by pages, each opened by "##", "#TAB" with a
    // digit, a title and a description, and then filled with pairs of caption and directive. The
    // first percent sign ends the directive word, so "#HUE%%SpeechHue" has the key "%SpeechHue".
    const Case cases[] = {
        {"an item before any header", {u"n", u"A", u"#CHECKBOX%Sound", u"##", u"#TAB0", u"T", u"D"}, ""},
        {"a tab that is no digit stops there",
         {u"n", u"##", u"#TAB0", u"T0", u"D0", u"A", u"#CHECKBOX%Sound", u"##", u"#TABx", u"T", u"D", u"B",
          u"#CHECKBOX%Music"},
         "[0 T0] 0:check"},
        {"a header without its description", {u"n", u"##", u"#TAB1", u"T1"}, ""},
        {"a header too short", {u"n", u"##", u"#TAB"}, ""},
        {"an item without its directive", {u"n", u"##", u"#TAB2", u"T2", u"D2", u"A"}, "[2 T2]"},
        {"a directive of no known word", {u"n", u"##", u"#TAB0", u"T", u"D", u"A", u"#BOGUS%Sound", u"B",
                                          u"#CHECKBOX%Sound"}, "[0 T]"},
        {"#END in any case",
         {u"n", u"##", u"#TAB0", u"T", u"D", u"A", u"#CHECKBOX%Sound", u"#end", u"B", u"#CHECKBOX%Music"},
         "[0 T] 0:check"},
        {"keys naming no option",
         {u"n", u"##", u"#TAB3", u"T", u"D", u"a", u"#CHECKBOX%Nope", u"b", u"#COLOR%Nope", u"c", u"#HUE%Nope",
          u"d", u"#SLIDER[0-9]%Nope", u"e", u"#RADIO[x|y]%Nope", u"f", u"#UNIFONT%Nope", u"g", u"#DUMMY"},
         "[3 T] 3:slider 3:radio 3:font 3:dummy"},
        {"items of one tab need not stand together",
         {u"n", u"##", u"#TAB5", u"T5", u"D", u"a", u"#CHECKBOX%Sound", u"##", u"#TAB6", u"T6", u"D", u"b",
          u"#HUE%%SpeechHue", u"##", u"#TAB5", u"T5", u"D", u"c", u"#COLOR%ChatColorText"},
         "[5 T5][6 T6] 5:check 6:colour 5:colour"},
    };
    // An unknown directive word ends the reading, so the valid check box after #BOGUS is not
    // built. An unknown key is milder: the check box and both colour kinds are skipped, the other
    // kinds are built, and reading goes on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OptionsGump g(pagesOf(c.strings));
        EXPECT_EQ(describe(g), c.expected);
    }
    // A null section is a valid input: the window comes up without titles or items.
    OptionsGump none(nullptr);
    EXPECT_EQ(describe(none), "");
    int buttons = 0;
    // Counts children in group 0, which is the group of ordinary pages; buttons belonging to the
    // macro or filter page carry another group and are not counted.
    for (CGump* child = none.firstChild; child; child = child->nextSibling)
        buttons += child->IsButtonGump() && child->group == 0;
    EXPECT_EQ(buttons, 4) << "the bottom buttons work without pages";
}

TEST_F(Options, TheInstallsPagesBuildEveryKindInTheWindowsPlace) {
    OptionsGump* g = open();
    const std::string tabs = "[0 General][1 Display][2 Chat][3 Help][4 Macros][5 World][6 Play][9 Filters]";
    // Compares only the leading part of the string, the titles. The jump from 6 to 9 shows that
    // tabs 7 and 8 have no title in the install's source.
    EXPECT_EQ(describe(*g).substr(0, tabs.size()), tabs);
    EXPECT_EQ(narrow(g->notice), "Some of the changes take effect when the game is started again.");
    // The same difference as in the case table, now with the install's pages: a check box without
    // its option is left out, while a slider without one is built and starts at 0.
    EXPECT_EQ(itemOf<CheckboxOptionItem>(*g, u"NoSuchOption"), nullptr);
    ASSERT_NE(itemOf<SliderOptionItem>(*g, u"NoSuchNumber"), nullptr);
    EXPECT_EQ(itemOf<SliderOptionItem>(*g, u"NoSuchNumber")->value, 0);
    EXPECT_EQ(g->width, 2 * qxfix::kWidthPiece + 555);
    EXPECT_EQ(g->height, 480);
    EXPECT_EQ(g->x, (640 - g->width) / 2);
    // The window is as tall as the 480 lines of the play area, so centring leaves nothing above
    // it.
    EXPECT_EQ(g->y, 0);
    EXPECT_EQ(g->currentTab, 0);
    EXPECT_EQ(CGumpManager::optionsGump, g);
    // Gump 5000 fronts the open window; the opener itself always makes a new one.
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 5000, nullptr, false), g);
    OptionsGump* second = open();
    EXPECT_NE(second, g);
    // Both windows are linked, so asking for gump 5000 above brought the first to the front
    // without adding a window.
    EXPECT_EQ(topLevelCount(&CGump::IsOptionsGump), 2);

    // Centred in the play area, whatever the surface around it.
    GraphicManager::setGameplayWindowPixelWidthAndHeight(800, 600);
    // The position is worked out during construction, so the size has to be changed before this
    // line and can be put back straight after it, before any check could fail.
    const OptionsGump centred(nullptr);
    GraphicManager::setGameplayWindowPixelWidthAndHeight(640, 480);
    EXPECT_EQ(centred.x, (800 - centred.width) / 2);
    // (600 - 480) / 2 gives 60.
    EXPECT_EQ(centred.y, 60);
}

TEST_F(Options, TwelveItemsOfThirtyShowNineAndScrollByTheirIndex) {
    std::vector<std::string> log;
    OptionsGump g(nullptr);
    std::vector<FixedItem*> fixed;
    for (int i = 0; i < 12; ++i) {
        auto item = std::make_unique<FixedItem>(0, &g, &log, i);
        // The raw pointer is taken before the move. The window owns the item from then on, and the
        // pointer stays good until the window is destroyed.
        fixed.push_back(item.get());
        g.AddItem(std::move(item));
    }
    // Selecting the current tab again does nothing, as checked further down, so the test leaves
    // tab 0 and comes back to have the window take in the added items.
    g.SelectTab(1);
    g.SelectTab(0);
    // Scrolling goes by item, and the last one can be brought to the top: 12 items give indexes 0
    // to 11.
    EXPECT_EQ(g.scrollMax, 11);
    // Forgets what earlier drawing recorded, so the tops below come from this one RenderPage call.
    for (FixedItem* f : fixed) f->drawn.clear();
    g.RenderPage();
    std::vector<int> tops;
    for (FixedItem* f : fixed)
        for (int y : f->drawn) tops.push_back(y);
    // Nine items fit: the ninth starts at 104 + 8 * 30 = 344 and ends at 374, where a tenth would
    // begin but is not drawn.
    EXPECT_EQ(tops, (std::vector<int>{104, 134, 164, 194, 224, 254, 284, 314, 344}));

    g.ScrollStep(true);
    g.ScrollStep(true);
    EXPECT_EQ(g.scrollIndex, 2);
    // The thumb stands at 2 of 4: the index it gives (5) differs, so the page scrolls.
    g.ScrollTo(2, 4);
    EXPECT_EQ(g.scrollIndex, 5);
    for (FixedItem* f : fixed) f->drawn.clear();
    g.SelectTab(0);
    EXPECT_EQ(g.scrollIndex, 5) << "reselecting the current tab";
    for (FixedItem* f : fixed) EXPECT_TRUE(f->drawn.empty()) << "no redraw";
    // A range of 0 must not be divided by; the position is ignored and the index becomes 0.
    g.ScrollTo(3, 0);
    EXPECT_EQ(g.scrollIndex, 0) << "a range of 0 gives the first item";
    // 9 of 4 would give index 24, so the result is held at scrollMax.
    g.ScrollTo(9, 4);
    EXPECT_EQ(g.scrollIndex, 11) << "past the range stops at the last";
    g.ScrollStep(true);
    EXPECT_EQ(g.scrollIndex, 11);

    // The mouse: the item under the press takes it and keeps it while dragging.
    g.ScrollTo(0, 4);
    // With the page scrolled back to the top, item 1 covers 134 to 163 and takes this press. The
    // drag then goes to 390, below the last shown item, and still reaches item 1.
    g.OnLButtonDown(300, 140);
    g.HandleMouseDrag(300, 390);
    g.OnLButtonUp(300, 390);
    // Two entries and no third: the release reaches no OnClick, it just ends the capture.
    EXPECT_EQ(log, (std::vector<std::string>{"click 1 at 140", "click 1 at 390"}));
    EXPECT_EQ(g.capturedItem, nullptr);
}

TEST_F(Options, TabsAnswerOnlyWhereTheirPictureIsDrawn) {
    OptionsGump* g = open();
    // TabX and TabY are relative to the window, and so are the points given to OnLButtonDown.
    // Tests that go through the mouse manager add the window's own position.
    const int x2 = g->TabX(2), y2 = OptionsGump::TabY(2);
    g->OnLButtonDown(x2 + 1, y2 + 1); // the transparent corner
    EXPECT_EQ(g->currentTab, 0);
    g->OnLButtonDown(x2 + 20, y2 + 20);
    EXPECT_EQ(g->currentTab, 2);
    // The filter page has a group of its own and nothing to scroll, so choosing it must switch the
    // group and bring scrollMax to 0.
    g->OnLButtonDown(g->TabX(9) + 20, OptionsGump::TabY(9) + 20);
    EXPECT_EQ(g->currentTab, 9);
    EXPECT_EQ(g->group, OptionsGump::kFilterGroup);
    EXPECT_EQ(g->scrollMax, 0);
    g->SelectTab(4);
    EXPECT_EQ(g->group, OptionsGump::kMacroGroup);
    // Going back to a page of items has to return the group to 0, or the macro controls would
    // stay.
    g->SelectTab(1);
    EXPECT_EQ(g->group, 0);
    // A press off tabs and items moves the window with the mouse.
    const int startX = g->x;
    // y 30 lies above the item column, which starts at 104, so no item captures the press. The
    // drag of 10 to the right is then passed on to the window's x.
    g->OnLButtonDown(300, 30);
    g->HandleMouseDrag(310, 30);
    EXPECT_EQ(g->x, startX + 10);
}

// On a page of items the scroll bar stands inside the frame: the right-hand tabs are drawn whole
// beside it, and a click on any part of one reaches the tab.
TEST_F(Options, TheRightHandTabsStandClearOfTheScrollBar) {
    // This test sends the mouse through the manager, which finds the gump under the cursor itself.
    // That way a scroll bar lying over a tab would take the click and be noticed.
    MouseManager::startup();
    OptionsGump* g = open();
    ASSERT_NE(g->scroller, nullptr);
    ASSERT_EQ(g->currentTab, 0);
    MouseManager::OnMouseMove(0, 479); // the cursor out of the way
    // Drops the earlier frames, so that frame 0 below is the one DrawAllGumps makes.
    platform::headless::ClearFrames();
    CGumpManager::DrawAllGumps({0, 0, 640, 480}, true);
    const auto& shown = platform::headless::Frames().at(0);
    // The art of tabs 5 to 9 while tab 0 is the current one, indexed by tab - 5.
    constexpr int kOtherArt[5] = {226, 228, 230, 232, 235};
    for (int tab = 5; tab < 10; ++tab) {
        const int tx = g->x + g->TabX(tab), ty = g->y + OptionsGump::TabY(tab);
        for (int y = 0; y < qxfix::kTabHeight; ++y)
            for (int x = 0; x < qxfix::kTabWidth; ++x) {
                const Color16 art = GetGumpArtPixel(kOtherArt[tab - 5], x, y);
                // A pixel of 0 is transparent and shows what lies behind the tab, so it has no
                // colour to compare. The others must reach the screen unchanged, which fails
                // wherever something covers the tab.
                if (art) {
                    ASSERT_EQ(shown.at(tx + x, ty + y), art) << "tab " << tab << " at " << x << "," << y;
                }
            }
    }
    // One click in the middle and one three pixels short of the right edge, both at half height.
    for (int dx : {qxfix::kTabWidth / 2, qxfix::kTabWidth - 3}) {
        // Starts each round from a page of items; without this the second click would find tab 7
        // already current and prove nothing.
        g->SelectTab(0);
        const int cx = g->x + g->TabX(7) + dx, cy = g->y + OptionsGump::TabY(7) + qxfix::kTabHeight / 2;
        MouseManager::OnLButtonDown(cx, cy);
        MouseManager::OnLButtonUp(cx, cy);
        EXPECT_EQ(g->currentTab, 7) << dx;
    }
}

TEST_F(Options, ApplySetsEveryItemInOrderAndLogsItsSteps) {
    std::vector<std::string> log;
    OptionsGump g(nullptr);
    // The tabs are out of order, and two of them are not the current one: Apply reaches items on
    // pages that are not shown, and follows the order of adding, not of tabs.
    g.AddItem(std::make_unique<FixedItem>(3, &g, &log, 1));
    g.AddItem(std::make_unique<FixedItem>(0, &g, &log, 2));
    g.AddItem(std::make_unique<FixedItem>(7, &g, &log, 3));
    // The report already holds text from earlier, so its length is noted and only what is appended
    // after this point is searched.
    const std::size_t start = qxtest::ReadFile(QXReport::reportFilePath()).size();
    g.HandleButtonPress(OptionsGump::kApply);
    EXPECT_EQ(log, (std::vector<std::string>{"apply 1", "apply 2", "apply 3"}));
    const std::string text = qxtest::ReadFile(QXReport::reportFilePath()).substr(start);
    std::size_t at = 0;
    for (const char* line : {"OptionsGump::HandleButtonPress: begin. param=22", "OptionsGump::Apply: begin.",
                             "OptionsGump::Apply: handle generic items.", "OptionsGump::Apply: handle macros.",
                             "OptionsGump::Apply: save macros.", "OptionsGump::Apply: handle filters.",
                             "OptionsGump::Apply: save filters.", "OptionsGump::Apply: save config options."}) {
        // Each search starts where the last one matched, so the lines must appear in the listed
        // order; other lines may stand between them.
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << line;
    }
    EXPECT_EQ(topLevelCount(&CGump::IsWaitingGump), 0) << "no restart change, no notice";
}

TEST_F(Options, CancelAndTheRightButtonChangeNoSetting) {
    cfg::Sound = true;
    for (bool right : {false, true}) {
        OptionsGump* g = open();
        auto* sound = itemOf<CheckboxOptionItem>(*g, u"Sound");
        ASSERT_NE(sound, nullptr);
        // The arguments are x, y and the item's top. A point 4 below the top at x 75 lies in the
        // box. The click changes the item's own value, and the setting stays until Apply.
        sound->OnClick(75, topOf(*g, sound) + 4, topOf(*g, sound));
        EXPECT_EQ(sound->value, 0);
        if (right)
            g->OnRButtonUp(10, 10);
        else
            g->HandleButtonPress(OptionsGump::kCancel);
        // A window closed from its own handler is deleted by the drain, so the count of 0 below
        // holds only after it.
        CGumpManager::DrainDeferredDeletes();
        EXPECT_EQ(topLevelCount(&CGump::IsOptionsGump), 0);
        EXPECT_TRUE(cfg::Sound);
    }
    EXPECT_TRUE(effects.calls.empty());
}

TEST_F(Options, TwoWindowsKeepTheirOwnCopiesAndTheLastApplyWins) {
    cfg::Sound = true;
    OptionsGump* first = open();
    // Each window copies the settings into its items when it is built. Both are therefore opened
    // before the first Apply, and both start with sound on.
    OptionsGump* second = open();
    auto* a = itemOf<CheckboxOptionItem>(*first, u"Sound");
    auto* b = itemOf<CheckboxOptionItem>(*second, u"Sound");
    a->OnClick(75, topOf(*first, a) + 4, topOf(*first, a));
    EXPECT_EQ(a->value, 0);
    EXPECT_EQ(b->value, 1);
    first->HandleButtonPress(OptionsGump::kApply);
    EXPECT_FALSE(cfg::Sound);
    // The second window still holds its 1 and writes it back over the first one's 0. The OK button
    // applies and closes, which leaves one window for the count below.
    second->HandleButtonPress(OptionsGump::kOk);
    EXPECT_TRUE(cfg::Sound);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(topLevelCount(&CGump::IsOptionsGump), 1);
    // Each Apply sets every item of the window: check boxes and sliders alike.
    EXPECT_EQ(effects.calls, (std::vector<std::string>{"sound off", "sound volume 255", "music on", "music volume 255",
                                                        "sound on", "sound volume 255", "music on",
                                                        "music volume 255"}));
}

TEST_F(Options, ARestartChangeShowsTheNotice) {
    cfg::use565 = false;
    OptionsGump* g = open();
    // The item is on tab 1 and has a top only while that tab is shown.
    g->SelectTab(1);
    auto* use565 = itemOf<CheckboxOptionItem>(*g, u"Use565$");
    ASSERT_NE(use565, nullptr);
    use565->OnClick(75, topOf(*g, use565) + 4, topOf(*g, use565));
    g->HandleButtonPress(OptionsGump::kApply);
    // The new value does not touch the running setting: cfg::use565 stays false, and the flag and
    // the waiting gump tell the player that a restart is needed.
    EXPECT_EQ(g_restartNeeded, 1);
    EXPECT_EQ(topLevelCount(&CGump::IsWaitingGump), 1);
    EXPECT_FALSE(cfg::use565);
}

TEST_F(Options, SliderClicksFromEndToEnd) {
    cfg::SoundVol = 200;
    OptionsGump* g = open();
    auto* slider = itemOf<SliderOptionItem>(*g, u"SoundVol");
    ASSERT_NE(slider, nullptr);
    const int top = topOf(*g, slider);
    // The generated track is 104 pixels across from x 70.
    const std::pair<int, int> cases[] = {{70, 0}, {20, 0}, {71, 2}, {122, 127}, {173, 252}, {174, 255}, {600, 255}};
    for (const auto& [x, expected] : cases) {
        EXPECT_TRUE(slider->OnClick(x, top + 20, top));
        EXPECT_EQ(slider->value, expected) << x;
    }
    // Dragging keeps updating it.
    g->OnLButtonDown(90, top + 20);
    EXPECT_EQ(g->capturedItem, slider);
    // y 0 is far off the slider; the captured item gets the drag all the same, and x alone sets
    // the value.
    g->HandleMouseDrag(122, 0);
    EXPECT_EQ(slider->value, 127);
    g->OnLButtonUp(122, 0);

    // Without a range the click gives the minimum and the thumb stands at the track's start.
    SliderOptionItem plain(0, u"no range", u"SoundVol", g, 0, 0);
    EXPECT_EQ(plain.value, 200);
    plain.OnClick(150, 0, 0);
    EXPECT_EQ(plain.value, 0);
    // A maximum below the minimum counts as no range too, so the click gives 50.
    SliderOptionItem backwards(0, u"backwards", u"SoundVol", g, 50, 10);
    backwards.OnClick(150, 0, 0);
    EXPECT_EQ(backwards.value, 50);
    // Places the thumb for a range that is not positive, where a division by the range could go
    // wrong. The test asks only that the drawing gets through.
    backwards.Draw(g->Frame(0), 200, ScreenRect{0, 0, g->width, g->height});
}

TEST_F(Options, RadioRowsFollowTheChoices) {
    OptionsGump* g = open();
    std::strcpy(cfg::GamePlayWindowSize, "800X600");
    RadioOptionItem same(1, u"size", u"GamePlayWindowSize", g, u"#RADIO[640x480|800x600]%GamePlayWindowSize");
    EXPECT_EQ(same.value, u"800X600") << "a choice in another case is the chosen one";
    std::strcpy(cfg::GamePlayWindowSize, "1234x5");
    RadioOptionItem other(1, u"size", u"GamePlayWindowSize", g, u"#RADIO[640x480|800x600]%GamePlayWindowSize");
    EXPECT_EQ(other.value, u"640x480") << "a value that is no choice shows the first";
    // Apply writes the choice that is shown, so a stored value outside the list is replaced even
    // if the player clicked nothing.
    other.Apply();
    EXPECT_STREQ(cfg::GamePlayWindowSize, "640x480");

    const int caption = captionHeight(&other);
    // Each y is counted from the item's top. A click above the rows gives the first choice, and
    // one 500 below the caption gives the last, so no point inside the item leaves it without a
    // choice.
    const std::pair<int, std::u16string> rows[] = {
        {-40, u"640x480"}, {caption + 30, u"800x600"}, {caption + 3, u"640x480"}, {caption + 500, u"800x600"}};
    for (const auto& [y, expected] : rows) {
        EXPECT_TRUE(other.OnClick(100, 100 + y, 100));
        EXPECT_EQ(other.value, expected) << y;
    }

    // Without brackets there are no choices: the stored value stays through a click, and the item
    // is as tall as its caption and one pixel more.
    RadioOptionItem none(1, u"language", u"Language", g, u"#RADIO%Language");
    EXPECT_EQ(none.choiceCount, 0);
    EXPECT_EQ(none.value, u"English");
    none.OnClick(100, 300, 100);
    EXPECT_EQ(none.value, u"English");
    EXPECT_EQ(none.GetHeight(), caption + 1);

    std::u16string many = u"#RADIO[";
    // Builds the choices "ca" to "cm" with bars between them, one more than an item holds.
    for (int i = 0; i < 13; ++i) many += (i ? u"|c" : u"c") + std::u16string(1, static_cast<char16_t>(u'a' + i));
    many += u"]%Language";
    RadioOptionItem thirteen(1, u"many", u"Language", g, many);
    EXPECT_EQ(thirteen.choiceCount, 12);
    EXPECT_EQ(thirteen.choices[11], u"cl");
    // Far below the rows, the click is held at the twelfth choice, "cl"; the dropped "cm" cannot
    // be reached.
    thirteen.OnClick(100, 100 + caption + 25 * 20, 100);
    EXPECT_EQ(thirteen.value, u"cl");
}

TEST_F(Options, FontRowsAndCheckBoxes) {
    OptionsGump* g = open();
    g->SelectTab(2);
    auto* font = itemOf<UnifontOptionItem>(*g, u"ChatFontNumber");
    ASSERT_NE(font, nullptr);
    const int caption = captionHeight(font);
    // There are three fonts, so rows stop at 2. A click on the caption or above it gives row 0, as
    // with the radio item.
    const std::pair<int, int> rows[] = {{-30, 0}, {caption + 26, 1}, {caption + 60, 2}, {caption + 300, 2}, {0, 0}};
    for (const auto& [y, expected] : rows) {
        // The top of 200 is made up: the row follows from the distance between y and the top, not
        // from where the item is drawn.
        EXPECT_TRUE(font->OnClick(80, 200 + y, 200));
        EXPECT_EQ(font->value, expected) << y;
    }

    g->SelectTab(0);
    auto* sound = itemOf<CheckboxOptionItem>(*g, u"Sound");
    const std::uint8_t before = sound->value;
    const int top = topOf(*g, sound);
    EXPECT_FALSE(sound->OnClick(200, top + 4, top)) << "outside the box";
    EXPECT_EQ(sound->value, before);
    // A check box answers false even when the click has switched it, so the changed value, not the
    // answer, shows that the click was taken.
    EXPECT_FALSE(sound->OnClick(70, top, top));
    EXPECT_NE(sound->value, before);
    EXPECT_EQ(sound->GetHeight(), captionHeight(sound) + 1);
}

TEST_F(Options, TheSwatchOpensOnePickerAndTakesItsAnswer) {
    OptionsGump* g = open();
    g->SelectTab(2);
    auto* speech = itemOf<ColorOptionItem>(*g, u"%SpeechHue");
    auto* chat = itemOf<ColorOptionItem>(*g, u"ChatColorText");
    ASSERT_NE(speech, nullptr);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(speech->isHue, 1);
    EXPECT_FALSE(speech->OnClick(75, topOf(*g, speech) + 3, topOf(*g, speech)));
    ASSERT_NE(g_openHuePicker, nullptr);
    EXPECT_EQ(g_editedColorItem, speech);
    EXPECT_EQ(g_openHuePicker->x, 100);
    // One picker serves one swatch at a time: while it is open, another swatch neither opens a
    // second nor takes over the answer.
    chat->OnClick(75, topOf(*g, chat) + 3, topOf(*g, chat));
    EXPECT_EQ(g_editedColorItem, speech) << "a second swatch while a picker is open";
    EXPECT_EQ(topLevelCount(&CGump::IsHueGump), 1);

    // Stands for the player's choice. The picker hands its hue to the edited item when it is
    // deleted, and clears both globals at the same time.
    g_openHuePicker->selectedHue = 1153;
    CGumpManager::DeleteGump(g_openHuePicker);
    EXPECT_EQ(speech->value, 1153);
    EXPECT_EQ(g_openHuePicker, nullptr);
    EXPECT_EQ(g_editedColorItem, nullptr);

    // A cancelled picker changes nothing.
    const std::int32_t colour = chat->value;
    chat->OnClick(75, topOf(*g, chat) + 3, topOf(*g, chat));
    ASSERT_NE(g_openHuePicker, nullptr);
    // The right click closes the picker as a refusal, so its deletion must not hand over a hue the
    // way the one above did.
    g_openHuePicker->OnRButtonUp(5, 5);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(chat->value, colour);
    EXPECT_EQ(g_editedColorItem, nullptr);
    EXPECT_EQ(topLevelCount(&CGump::IsHueGump), 0);
}

TEST_F(Options, AWindowClosedWithItsPickerOpenTakesOnlyItsOwnPicker) {
    OptionsGump* first = open();
    OptionsGump* second = open();
    for (OptionsGump* g : {first, second}) g->SelectTab(2);
    auto* speech = itemOf<ColorOptionItem>(*second, u"%SpeechHue");
    speech->OnClick(75, topOf(*second, speech) + 3, topOf(*second, speech));
    ASSERT_NE(g_openHuePicker, nullptr);
    // Gives the picker an answer to hand over, since here the item waiting for it goes away
    // together with its window.
    g_openHuePicker->selectedHue = 500;
    // The picker was opened by a swatch of the second window, so deleting the first must leave it
    // alone.
    CGumpManager::DeleteGump(first);
    EXPECT_NE(g_openHuePicker, nullptr) << "the other window's picker stays";
    CGumpManager::DeleteGump(second);
    EXPECT_EQ(g_openHuePicker, nullptr);
    EXPECT_EQ(g_editedColorItem, nullptr);
    EXPECT_EQ(topLevelCount(&CGump::IsHueGump), 0);

    // Closing every gump takes window and picker alike.
    OptionsGump* third = open();
    third->SelectTab(2);
    auto* emote = itemOf<ColorOptionItem>(*third, u"%EmoteHue");
    emote->OnClick(75, topOf(*third, emote) + 3, topOf(*third, emote));
    ASSERT_NE(g_openHuePicker, nullptr);
    // Here the window and the picker are both closed by one call, and the globals must end up null
    // without the swatch being used after its deletion.
    CGumpManager::CloseAllGumps();
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(g_openHuePicker, nullptr);
    EXPECT_EQ(g_editedColorItem, nullptr);
    EXPECT_EQ(CGumpManager::frontGump, nullptr);
}

TEST_F(Options, DefaultsGiveTheSpeechSwatchANewRandomHueEachTime) {
    OptionsGump* g = open();
    g->SelectTab(2);
    auto* speech = itemOf<ColorOptionItem>(*g, u"%SpeechHue");
    // The hue is drawn at random, so the test checks the range of each draw and that five draws
    // are not all alike. Chance could make them equal, but hardly with a thousand values.
    std::set<std::int32_t> seen;
    for (int i = 0; i < 5; ++i) {
        g->HandleButtonPress(OptionsGump::kDefaults);
        EXPECT_GE(speech->value, 1);
        EXPECT_LE(speech->value, 1000);
        seen.insert(speech->value);
    }
    EXPECT_GT(seen.size(), 1u);
    // The font and the chat colour have fixed defaults, which five presses in a row do not change.
    EXPECT_EQ(itemOf<UnifontOptionItem>(*g, u"ChatFontNumber")->value, 2);
    EXPECT_EQ(itemOf<ColorOptionItem>(*g, u"ChatColorText")->value, 0x7FE0);
}
