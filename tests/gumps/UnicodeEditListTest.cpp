// The unicode edit list as a player types into it: the spare line, removing emptied lines, Tab,
// scrolling, the line limit and the "(new)" mode's selection.
#include "support/GumpTestSupport.h"

#include "fixtures/ListArt.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/UnicodeEditListGump.h"
#include "gumps/UnicodeInputControlGump.h"
#include "render/UnicodeFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gumptest;

namespace {

constexpr int kEnd = 0xE023, kDelete = 0xE02E;

class Owner : public TestGump {
public:
    Owner() : TestGump("owner", 0, 0, 640, 480) {}
    void OnControlChanged(CGump*) override { ++changed; }
    int changed = 0;
};

struct EditFixture {
    explicit EditFixture(int maximumLines = 80) {
        Start();
        LoadUnicodeFont();
        owner = new Owner;
        owner->AddToParent(nullptr);
        list = new CUnicodeEditListGump(20, 20, qxfix::kEditListArt, maximumLines, 30);
        list->AddToParent(owner);
    }
    CUnicodeInputControlGump* Line(int i) const {
        auto it = list->Lines().begin();
        std::advance(it, i);
        return it->field;
    }
    std::vector<std::u16string> Texts() const {
        std::vector<std::u16string> out;
        for (const UnicodeEditLine& l : list->Lines()) out.emplace_back(l.field->text);
        return out;
    }
    Owner* owner = nullptr;
    CUnicodeEditListGump* list = nullptr;
};

} // namespace

TEST(UnicodeEditList, TypingScript) {
    EditFixture fx;
    fx.list->AddLine(u"one", 1);
    fx.list->AddLineAscii("two", 2);
    fx.list->AddLine(u"three", 3);
    fx.list->AddLine(u"", 0);
    EXPECT_EQ(fx.list->lineCount, 4);
    EXPECT_EQ(fx.Line(2)->y, 7 + 29 * 2);
    EXPECT_FALSE(fx.list->downButton->visible) << "four lines fit the panel";

    // Typing into the spare line adds a fifth, which lies below the panel.
    CGumpManager::SetTextFocus(fx.Line(3));
    fx.Line(3)->OnKey('x');
    EXPECT_EQ(fx.Texts(), (std::vector<std::u16string>{u"one", u"two", u"three", u"x", u""}));
    EXPECT_FALSE(fx.Line(4)->visible);
    EXPECT_TRUE(fx.list->downButton->visible);

    // Erasing the second line removes it; the lines below move up and the first takes the caret.
    CUnicodeInputControlGump* second = fx.Line(1);
    CGumpManager::SetTextFocus(second);
    second->OnKey(kEnd);
    for (int i = 0; i < 3; ++i) second->OnKey(8);
    EXPECT_EQ(fx.Texts(), (std::vector<std::u16string>{u"one", u"three", u"x", u""}));
    EXPECT_EQ(fx.Line(1)->y, 7 + 29);
    EXPECT_TRUE(fx.Line(3)->visible);
    EXPECT_FALSE(fx.list->downButton->visible);
    EXPECT_EQ(CGumpManager::textFocusGump, fx.Line(0));
    EXPECT_EQ(fx.Line(0)->caret, 3);
    EXPECT_GT(fx.owner->changed, 0);

    // Tab in the last line does nothing; Tab into a line below the panel scrolls by one line.
    CGumpManager::SetTextFocus(fx.Line(3));
    fx.Line(3)->OnKey(9);
    EXPECT_EQ(CGumpManager::textFocusGump, fx.Line(3));
    fx.Line(3)->OnKey('y');
    EXPECT_EQ(fx.list->lineCount, 5);
    fx.Line(3)->OnKey(9);
    EXPECT_EQ(CGumpManager::textFocusGump, fx.Line(4));
    EXPECT_EQ(fx.list->firstShown, 1);
    EXPECT_EQ(fx.Line(4)->y, 7 + 29 * 3);
    EXPECT_FALSE(fx.Line(0)->visible);
    EXPECT_TRUE(fx.list->upButton->visible);
    fx.list->ScrollUp();
    EXPECT_EQ(fx.list->firstShown, 0);
    EXPECT_EQ(fx.Line(0)->y, 7);
    EXPECT_FALSE(fx.list->upButton->visible);
}

TEST(UnicodeEditList, TheLineLimitHoldsTheSpareLineToo) {
    EditFixture fx;
    for (int i = 0; i < 81; ++i) fx.list->AddLine(u"w", i);
    EXPECT_EQ(fx.list->lineCount, 80);
    EXPECT_EQ(fx.list->Lines().size(), 80u);
    // Text written from outside is cut to the line's 181 characters.
    EditFixture wide;
    wide.list->AddLine(std::u16string(300, u'a').c_str(), 0);
    EXPECT_EQ(std::u16string(wide.Line(0)->text).size(), 181u);
}

TEST(UnicodeEditList, NewModeSelectsByClickAndDeletesTheSelection) {
    EditFixture fx;
    fx.list->newMode = 1;
    fx.list->AddLineAscii("alpha", 1);
    fx.list->AddLineAscii("beta", 2);
    fx.list->AddLine(u"(new)", 0);
    EXPECT_FALSE(fx.Line(0)->editable);

    CUnicodeInputControlGump* alpha = fx.Line(0);
    alpha->OnLButtonDown(3, 3);
    alpha->OnLButtonUp(3, 3);
    EXPECT_EQ(alpha->hue, 88);
    EXPECT_EQ(CGumpManager::textFocusGump, fx.list);
    fx.list->OnKey(kDelete);
    EXPECT_EQ(fx.Texts(), (std::vector<std::u16string>{u"beta", u"(new)"}));
    EXPECT_EQ(fx.Line(0)->y, 7);

    // Selecting another line gives the first its hue back; Delete on "(new)" does nothing.
    fx.Line(0)->OnLButtonDown(3, 3);
    fx.Line(1)->OnLButtonDown(3, 3);
    EXPECT_EQ(fx.Line(0)->hue, 902);
    EXPECT_EQ(fx.Line(1)->hue, 88);
    fx.list->OnKey(kDelete);
    EXPECT_EQ(fx.list->lineCount, 2);
    // Losing the focus clears the selection.
    CGumpManager::ReleaseTextFocus();
    EXPECT_EQ(fx.Line(1)->hue, 902);
    EXPECT_EQ(fx.list->selected, nullptr);
}
