// The demo install's options window as a player meets it: every tab drawn has a title and a page,
// every item of its pages sets an option the client has, and the macro and filter pages' labels
// are no more than their places and stand clear of the controls beside them.
#include "LanguageSection.h"
#include "core/LanguageManager.h"
#include "core/OptionTables.h"
#include "fixtures/DemoInstall.h"
#include "gumps/ButtonGump.h"
#include "gumps/DumbGump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/ToggleControlGump.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "render/UnicodeFont.h"
#include "support/GumpTestSupport.h"
#include "support/TestEnvironment.h"
#include "windows/OptionItems.h"
#include "windows/OptionValues.h"
#include "windows/OptionsGump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class DemoOptions : public ::testing::Test {
protected:
    void SetUp() override {
        // The install goes to disk before the loaders run, because the fonts, the language and the
        // screen are then started from installed data.
        qxfix::WriteDemoInstall(qxtest::MakeTempDir("demo-options"));
        qxtest::StartInstalledData();
        FontManager::startup();
        LanguageManager::startup();
        gumptest::StartScreen();
        LoadUnicodeFont();
    }
    void TearDown() override {
        CGumpManager::CloseAllGumps();
        // Closing can leave gumps queued for deletion, so the queue is drained here and nothing of
        // this window reaches the next test.
        CGumpManager::DrainDeferredDeletes();
    }
    static OptionsGump* open() {
        OptionsGump* g = OpenOptionsGump();
        g->AddToParent(nullptr);
        return g;
    }
};

// Keeps the low byte of a UTF-16 unit, which is exact for ASCII keys and captions; a unit above
// 0xFF would lose its high byte.
std::string narrow(const std::u16string& s) { return {s.begin(), s.end()}; }

// A key names the first row whose name begins with it.
template <typename Row>
bool namesRow(const Row* rows, const std::u16string& key) {
    // The tables carry no length: a row with a null name ends them. An empty key is a prefix of
    // anything, so it would match the first row.
    for (const Row* r = rows; r->name; ++r)
        if (std::string(r->name).starts_with(narrow(key))) return true;
    return false;
}

// The item's class decides which table its key is looked up in. A dummy item has no option behind
// it and passes only on tabs 4 and 9, the macro and filter pages; an item of some other class
// fails.
bool namesOption(const OptionItem& item) {
    if (dynamic_cast<const CheckboxOptionItem*>(&item)) return BoolOptionExists(item.key);
    if (dynamic_cast<const ColorOptionItem*>(&item)) return ColorOptionExists(item.key);
    if (dynamic_cast<const SliderOptionItem*>(&item)) return namesRow(g_intOptions, item.key);
    if (dynamic_cast<const UnifontOptionItem*>(&item)) return namesRow(g_fontOptions, item.key);
    if (dynamic_cast<const RadioOptionItem*>(&item)) return namesRow(g_stringOptions, item.key);
    return dynamic_cast<const DummyOptionItem*>(&item) && (item.tab == 4 || item.tab == 9);
}

// Entries of the installed page source that ask for an item.
int directivesInSource() {
    const LanguageSection* pages =
        LanguageManager::loadSection("options", LanguageManager::getUserLanguageCode(), "options");
    // No count of items can equal -1, so a section that fails to load fails the comparison instead
    // of passing as an empty page source.
    if (!pages) return -1;
    int n = 0;
    // Entries are read from 1 up until one is missing, has no text or is exactly #END. None of the
    // seven words is a prefix of another, so an entry adds at most 1.
    for (int i = 1;; ++i) {
        const CWideString* e = pages->getStr(i, true);
        if (!e || !e->c_str()) break;
        const std::u16string entry(e->c_str());
        if (entry == u"#END") break;
        for (const char16_t* word : {u"#CHECKBOX", u"#COLOR", u"#HUE", u"#RADIO", u"#UNIFONT", u"#SLIDER", u"#DUMMY"})
            n += entry.starts_with(word);
    }
    return n;
}

int itemsOfTab(const OptionsGump& g, int tab) {
    int n = 0;
    for (const auto& item : g.items) n += item->tab == tab;
    return n;
}

bool overlaps(const CGump& a, const CGump& b) {
    // Edges are half open, so gumps that merely touch do not overlap: with a at x 10 and 20 wide,
    // and b at x 30, the test 30 < 10 + 20 is false.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool isControl(CGump* c) {
    return dynamic_cast<CButtonGump*>(c) || dynamic_cast<CToggleControlGump*>(c) || dynamic_cast<CInputControlGump*>(c);
}

} // namespace

TEST_F(DemoOptions, EveryTabDrawnHasATitleAndAPageOfWhatAPlayerCanSet) {
    OptionsGump* g = open();
    for (int tab = 0; tab < OptionsGump::kTabCount; ++tab) {
        int w = 0, h = 0;
        // A tab counts as drawn when its art has an area. One without art is skipped, since a
        // player could not click it.
        GetGumpArtSize(g->TabArt(tab), w, h);
        if (w * h == 0) continue;
        EXPECT_FALSE(g->tabTitle[static_cast<std::size_t>(tab)].empty()) << "tab " << tab;
        EXPECT_FALSE(g->tabDescription[static_cast<std::size_t>(tab)].empty()) << "tab " << tab;
        // Tabs 4 and 9 may have no items here; the other test holds their item counts against
        // their labels.
        if (tab != 4 && tab != 9) {
            EXPECT_GT(itemsOfTab(*g, tab), 0) << "tab " << tab << " opens an empty page";
        }
    }
    // No entry of the source is left out for naming nothing, and every built one names an option.
    EXPECT_EQ(static_cast<int>(g->items.size()), directivesInSource());
    for (const auto& item : g->items)
        EXPECT_TRUE(namesOption(*item)) << "tab " << item->tab << ": " << narrow(item->caption) << " ("
                                        << narrow(item->key) << ")";
}

TEST_F(DemoOptions, ThePageLabelsFitTheirPlacesAndStandClearOfTheControls) {
    OptionsGump* g = open();
    // An item on these two pages stands for one label, so a difference means that a label was not
    // built or was built twice.
    EXPECT_EQ(itemsOfTab(*g, 4), static_cast<int>(g->macroLabels.size()));
    EXPECT_EQ(itemsOfTab(*g, 9), static_cast<int>(g->filterLabels.size()));
    std::vector<CDumbGump*> labels(g->macroLabels.begin(), g->macroLabels.end());
    labels.insert(labels.end(), g->filterLabels.begin(), g->filterLabels.end());
    for (CDumbGump* label : labels) {
        ASSERT_NE(label, nullptr);
        EXPECT_GT(label->width, 0);
        for (CGump* c = g->firstChild; c; c = c->nextSibling) {
            // Group 0 is taken as shown on both pages, so its gumps are compared with every label.
            // A gump of another group matters only when it shares the label's group, because the
            // two are otherwise not on screen together.
            if (c == label || (c->group != 0 && c->group != label->group)) continue;
            // Other labels count as obstacles too, while children of other kinds, which a label
            // may lie on, are passed over.
            if (!isControl(c) && !dynamic_cast<CDumbGump*>(c)) continue;
            EXPECT_FALSE(overlaps(*label, *c)) << "the label at " << label->x << "," << label->y << " ("
                                               << label->width << " wide) and the " << c->name << " at " << c->x
                                               << "," << c->y;
        }
    }
}
