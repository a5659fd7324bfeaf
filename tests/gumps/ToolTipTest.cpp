// The tooltip's box: the wrap width grown from the widest word, and the check of its frame art.
#include "comm/CommTestSupport.h"

#include "gumps/ToolTipGump.h"
#include "platform/headless.h"
#include "render/UnicodeFont.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The fixed-advance normal font: characters 6 pixels apart, a space of 6.
int LineHeight() {
    int w = 0, h = 0, third = 0;
    UnicodeSetFont(1);
    UnicodeCalcInfoLine(u"x", w, h, third);
    return h;
}

int WordWidth(const char16_t* word) {
    UnicodeSetFont(1);
    return UnicodeWordWidth(word);
}

} // namespace

TEST(ToolTip, TheWrapWidthGrowsBySixteenFromTheWidestWord) {
    commtest::Start();
    const int row = LineHeight();
    ASSERT_GT(row, 0);
    struct Case {
        const char16_t* text;
        int lines;       // rows of the wrapped text
        int widestLine;  // in characters of the widest wrapped line
        const char* why;
    } cases[] = {
        {u"Backpack", 1, 8, "one word: one line, the word's width"},
        {u"A", 1, 1, "a one-letter word"},
        // Words of 12 with spaces of 6: from 12 the wrap grows to 92, the first width of at least
        // twice the wrapped height (five words a line, two lines of 18).
        {u"aa bb cc dd ee ff gg hh ii jj", 2, 14, "ten short words"},
    };
    for (const Case& c : cases) {
        ToolTipGump tip(10, 20, c.text);
        const int widest = WordWidth(std::u16string(static_cast<std::size_t>(c.widestLine), u'x').c_str());
        EXPECT_EQ(tip.width, widest + 10) << c.why;
        EXPECT_EQ(tip.height, c.lines * row + 10) << c.why;
        EXPECT_EQ(tip.textWidth, widest + 2) << c.why;
        EXPECT_EQ(tip.textHeight, c.lines * row + 2) << c.why;
        EXPECT_EQ(tip.x, 10);
        EXPECT_EQ(tip.y, 20);
    }
}

TEST(ToolTipDeathTest, WrongSizedFrameArtEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            commtest::Start({gumptest::Art(3004, 200, 240)});
            // The box is only recorded headless: tell it on the way out.
            std::atexit([] {
                for (const auto& box : platform::headless::MessageBoxes())
                    std::fprintf(stderr, "%s %s\n", box.caption.c_str(), box.text.c_str());
            });
            ToolTipGump tip(0, 0, u"help");
        },
        ::testing::ExitedWithCode(1), "ToolTipGump::ToolTipGump: Gump Tooltip art is wrong size!");
}
