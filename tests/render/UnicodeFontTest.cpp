#include "render/UnicodeFont.h"

#include "core/FileManager.h"
#include "core/QXReport.h"
#include "core/TextFunctions.h"
#include "fixtures/FontWriter.h"
#include "fixtures/InstallWriter.h"
#include "platform/headless.h"
#include "platform/sysinfo.h"
#include "render/TextCanvas.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qxfix::UnicodeGlyphFromRows;

// 'A': x offset 1, 6 wide (advance 8); 'B' 4 wide (advance 5); '|' one column of 4 rows;
// two ideographs 8 wide and the ideographic full stop 4 wide.
std::map<char16_t, qxfix::UnicodeGlyph> TestGlyphs() {
    std::map<char16_t, qxfix::UnicodeGlyph> g;
    g[u'A'] = UnicodeGlyphFromRows(1, 2, {"######", "#....#"});
    g[u'B'] = UnicodeGlyphFromRows(0, 0, {"####", "#..#", "####"});
    g[u'|'] = UnicodeGlyphFromRows(0, 3, {"#", "#", "#", "#"});
    g[u'\u4E00'] = UnicodeGlyphFromRows(0, 0, {"########"});
    g[u'\u4E8C'] = UnicodeGlyphFromRows(0, 0, {"########", "........", "########"});
    g[u'\u3002'] = UnicodeGlyphFromRows(0, 0, {"####"});
    return g;
}

// Writes an install whose font 0 and 1 hold the test glyphs (font 1 also 'Z') and font 2 is the given bytes.
void Install(const qxfix::Bytes& font2 = qxfix::MakeUnicodeFontFile(TestGlyphs())) {
    const auto install = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"));
    auto font1 = TestGlyphs();
    font1[u'Z'] = UnicodeGlyphFromRows(0, 0, {"##"});
    qxtest::WriteFile(install.folder + "unifont.mul", [] {
        const qxfix::Bytes b = qxfix::MakeUnicodeFontFile(TestGlyphs());
        return std::string(b.begin(), b.end());
    }());
    const qxfix::Bytes b1 = qxfix::MakeUnicodeFontFile(font1);
    qxtest::WriteFile(install.folder + "unifont1.mul", std::string(b1.begin(), b1.end()));
    qxtest::WriteFile(install.folder + "unifont2.mul", std::string(font2.begin(), font2.end()));
    FileManager::startup();
    LoadUnicodeFont();
}

TEST(UnicodeFont, AdvancesWithStylesOutlineAndSpaceWidth) {
    Install();
    struct Case {
        std::uint32_t style;
        std::uint8_t outline;
        char16_t c;
        int advance;
    } cases[] = {
        {0, 0, u'A', 8},      {0x10, 0, u'A', 9},    // bold
        {0x8, 0, u'A', 9},    {0x18, 0, u'A', 10},   // italic, both
        {0, 1, u'A', 7},      {0, 0, u'B', 5},       // outline takes one
        {0, 0, u'z', 1},      {0x18, 1, u'z', 2},    // no glyph: 1, less the outline, plus the styles
        {0x18, 0, u' ', 8},                          // the space is its width only
    };
    for (const Case& c : cases) {
        UnicodePushStyle(c.style | 0x4); // font 0
        UnicodeSetOutline(c.outline);
        EXPECT_EQ(UnicodeCharWidth(c.c), c.advance) << std::hex << c.style << " " << int(c.c);
        UnicodeSetOutline(0);
        UnicodePopStyle();
    }
    UnicodeSetSpaceWidth(6);
    EXPECT_EQ(UnicodeStringWidth(u"A B"), 8 + 6 + 5);
    EXPECT_EQ(UnicodeWidthN(2, u"A B"), 14);
    EXPECT_EQ(UnicodeWidthN(0, u"A B"), 0);
    EXPECT_EQ(UnicodeWidthN(9, u"AB"), 13);
    EXPECT_EQ(UnicodeStringWidth(nullptr), 0);

    int xo, yo, w, h;
    EXPECT_NE(UnicodeGetGlyph(u'A', xo, yo, w, h), nullptr);
    EXPECT_EQ((std::vector<int>{xo, yo, w, h}), (std::vector<int>{1, 2, 6, 2}));
    EXPECT_EQ(UnicodeGetGlyph(u' ', xo, yo, w, h), nullptr);
    EXPECT_EQ((std::vector<int>{xo, yo, w, h}), (std::vector<int>{0, 0, 6, 0}));
    EXPECT_EQ(UnicodeGetGlyph(u'z', xo, yo, w, h), nullptr);
    EXPECT_EQ(w + h, 0);
    EXPECT_TRUE(UnicodeHasGlyph(u' '));
    EXPECT_FALSE(UnicodeHasGlyph(u'z'));
}

TEST(UnicodeFont, StylesPickFontsAndNest) {
    // Font 2's file is empty, so it cannot be mapped.
    Install({});
    ASSERT_FALSE(platform::headless::MessageBoxes().empty());
    EXPECT_EQ(platform::headless::MessageBoxes().back().caption, "MMF Error");
    struct Case {
        std::uint32_t style;
        int font;
    } cases[] = {{0, 1}, {0x4, 0}, {0x100, 0}, {0x400, 0}, {0x2, 0 /* unmapped: 0 */}, {0x10, 1}};
    for (const Case& c : cases) {
        UnicodePushStyle(c.style);
        EXPECT_EQ(UnicodeGetFont(), c.font) << std::hex << c.style;
        EXPECT_EQ(UnicodeGetStyle(), c.style);
        UnicodePopStyle();
    }
    UnicodeSetFont(2);
    EXPECT_EQ(UnicodeGetFont(), 0);
    UnicodeSetFont(7);
    EXPECT_EQ(UnicodeGetFont(), 0);

    UnicodePushStyle(0x400C); // font 0, italic, bit 14
    UnicodePushStyle(0x8130); // font 0 (0x100), bold, underline, bit 15
    EXPECT_TRUE(UnicodeIsBold() && UnicodeIsUnderline() && UnicodeStyleBit15());
    EXPECT_FALSE(UnicodeIsItalic() || UnicodeStyleBit14());
    UnicodePushStyle(0);
    EXPECT_EQ(UnicodeGetFont(), 1);
    EXPECT_TRUE(UnicodeHasGlyph(u'Z')); // font 1's own glyph
    UnicodePopStyle();
    UnicodePopStyle();
    EXPECT_EQ(UnicodeGetStyle(), 0x400Cu);
    EXPECT_TRUE(UnicodeIsItalic() && UnicodeStyleBit14());
    EXPECT_FALSE(UnicodeHasGlyph(u'Z'));
    UnicodePopStyle();
    EXPECT_EQ(UnicodeGetStyle(), 0u);
    UnicodePopStyle(); // nothing pushed: kept
    EXPECT_EQ(UnicodeGetStyle(), 0u);
}

TEST(UnicodeFont, BreakSearch) {
    Install();
    UnicodePushStyle(0x4);
    struct Case {
        const char16_t* text;
        int width, result;
    } cases[] = {
        {u"A B", 17, 1},                // overflow at the last letter: a space at index 1 is no candidate
        {u"AA AA", 30, 1},              // before the space of the second word
        {u"AA AA", 40, -2},             // fits
        {u"AB\r\nCD", 100, 1},          // a carriage return breaks at once
        {u"\nAB", 100, -1},             // a line feed first gives an empty line
        {u"AAAA", 5, -2},               // the first character is too wide
        {u"AAAA", 20, 1},               // no candidate: the character before the overflow
        {u"\u4E00\u4E00\u4E00\u4E00", 30, 2}, // between ideographs
        {u"\u4E00\u4E00\u3002\u4E00", 30, 2}, // never before the full stop: after it
        {u"", 10, -2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnicodeFindBreak(c.text, c.width), c.result) << std::u16string(c.text).size() << " " << c.width;
    EXPECT_EQ(UnicodeFindBreak(nullptr, 10), -2);

    EXPECT_EQ(UnicodeWordWidth(u"AB AA"), 13);
    EXPECT_EQ(UnicodeWordWidth(u"\u4E00\u4E00\u4E00"), 9); // stops where the ideographs may break
    EXPECT_EQ(UnicodeCharAtX(u"ABA", 14), 2);
    EXPECT_EQ(UnicodeCharAtX(u"ABA", 13), 1);
    EXPECT_EQ(UnicodeCharAtX(u"ABA", 8), 0);
    EXPECT_EQ(UnicodeCharAtX(u"ABA", 100), 3);
    UnicodePopStyle();
}

TEST(UnicodeFont, WrappedTextMeasuresLinesOfEighteen) {
    Install();
    UnicodePushStyle(0x4);
    struct Case {
        const char16_t* text;
        int wrap, widest, height;
    } cases[] = {
        {u"AB\r\nBA", 100, 13, 54},   // three lines, the middle one empty
        {u"AA AA", 30, 16, 36},       // the space dropped
        {u"AAAA AA", 5, 8 * 4 + 8 + 16, 18}, // the first character too wide: one line
        {u"A\n", 100, 8, 36},
        {u"", 100, 0, 18},
    };
    for (const Case& c : cases) {
        int widest = -1, height = -1, third = -1;
        UnicodeCalcInfo(c.text, c.wrap, widest, height, third);
        EXPECT_EQ(widest, c.widest) << c.wrap;
        EXPECT_EQ(height, c.height) << c.wrap;
        EXPECT_EQ(third, 0);
    }
    int widest = 5, height = 5, third = 5;
    UnicodeCalcInfo(nullptr, 10, widest, height, third);
    EXPECT_EQ(widest + height + third, 15);

    // The line measure counts spaces and glyphs only.
    int w = 0, h = 0;
    UnicodeCalcInfoLine(u"AzB", w, h, third);
    EXPECT_EQ(w, 13);
    EXPECT_EQ(h, 18);
    UnicodeCalcInfoLine(nullptr, w, h, third);
    EXPECT_EQ(w, 0);
    EXPECT_NE(QXReport::lastLine().find("UnicodeCalcInfo: text == 0. code may have crashed. setting width to 0.\n"),
              std::string::npos);

    // Carets in "AA AA" wrapped at 30: "AA" and "AA".
    struct Caret {
        int n, x, y;
    } carets[] = {{0, 0, 0}, {2, 16, 0}, {3, 0, 18}, {5, 16, 18}, {50, 16, 18}};
    for (const Caret& c : carets) {
        int x = -1, y = -1;
        UnicodeCalcInfoN(c.n, u"AA AA", 30, x, y);
        EXPECT_EQ(x, c.x) << c.n;
        EXPECT_EQ(y, c.y) << c.n;
    }
    EXPECT_EQ(UnicodeFitChars(u"AA AA", 30, 100, 100), 5);
    EXPECT_EQ(UnicodeFitChars(u"AA AA", 30, 16, 0), 2);
    EXPECT_EQ(UnicodeFitChars(u"AA AA", 30, 8, 18), 4);
    EXPECT_EQ(UnicodeFitChars(u"AA AA", 30, -1, -1), 0);
    EXPECT_EQ(UnicodeFitChars(nullptr, 30, 9, 9), 0);
    UnicodePopStyle();
}

TEST(UnicodeFont, DrawnGlyphsWithItalicBoldOutlineAndUnderline) {
    Install();
    UnicodePushStyle(0x4);
    Canvas plain;
    EXPECT_EQ(UnicodeDrawLine(plain.pixels.data(), plain.width, u"BA", 2, 1, 0x7C00, plain.all()), 1);
    EXPECT_EQ(plain.rows(1, 4), (std::vector<std::string>{"..####......", "..#..#......", "..####..####",
                                                          "........#..."}));
    EXPECT_EQ(plain.at(2, 1), 0x7C00);
    UnicodePopStyle();

    UnicodePushStyle(0x4 | 0x8); // italic: the top of 'B' moves one column right
    Canvas italic;
    UnicodeDrawLine(italic.pixels.data(), italic.width, u"B", 0, 0, 0x7C00, italic.all());
    EXPECT_EQ(italic.rows(0, 3, 0, 6), (std::vector<std::string>{".####.", "#..#..", "####.."}));
    UnicodePopStyle();

    UnicodePushStyle(0x4 | 0x10); // bold: each pixel gets a twin on its right, cut at the clip
    Canvas bold;
    UnicodeDrawLine(bold.pixels.data(), bold.width, u"B", 0, 0, 0x7C00, {0, 0, 4, 20});
    EXPECT_EQ(bold.rows(0, 3, 0, 6), (std::vector<std::string>{"####..", "##.#..", "####.."}));
    UnicodePopStyle();

    UnicodePushStyle(0x4);
    UnicodeSetOutline(1);
    Canvas outline;
    UnicodeDrawLine(outline.pixels.data(), outline.width, u"B", 0, 0, 0x7FFF, outline.all());
    EXPECT_EQ(outline.at(0, 1), 0x3DEF); // the first pixel of each row is the shadow
    EXPECT_EQ(outline.at(3, 1), 0x7FFF);
    UnicodeSetOutline(0);
    UnicodePopStyle();

    UnicodePushStyle(0x4 | 0x20); // underline across the advances, spaces included
    UnicodeSetSpaceWidth(3);
    Canvas under;
    UnicodeDrawLine(under.pixels.data(), under.width, u"B B", 1, 0, 0x7C00, under.all());
    EXPECT_EQ(under.rows(14, 1, 0, 16), (std::vector<std::string>{".#############.."}));
    UnicodePopStyle();
}

TEST(UnicodeFont, SelectionAndClipping) {
    Install();
    UnicodePushStyle(0x4);
    Canvas c(120, 20);
    UnicodeDrawLineSel(c.pixels.data(), c.width, u"||||||||||", 0, 0, 0x001F, c.all(), 0x7C00, 5, 7);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(c.at(2 * i, 3), i >= 5 && i <= 7 ? 0x7C00 : 0x001F) << i;

    Canvas cut(20, 20);
    UnicodeDrawLine(cut.pixels.data(), cut.width, u"BBBBBB", 0, -1, 0x7C00, {3, 0, 12, 1});
    EXPECT_EQ(cut.rows(0, 2, 0, 14), (std::vector<std::string>{"...#.#..#.#...", ".............."}));

    // Wrapped: the selection counts over the whole text; centred lines.
    Canvas text(60, 60);
    UnicodeDrawTextSel(text.pixels.data(), 5, text.width, u"|| ||", 0, 0, 0x001F, text.all(), 0x7C00, 3, 3);
    EXPECT_EQ(text.at(0, 21), 0x7C00);
    EXPECT_EQ(text.at(2, 21), 0x001F);
    EXPECT_EQ(text.at(0, 3), 0x001F);
    Canvas centred(60, 60);
    UnicodeDrawText(centred.pixels.data(), 30, centred.width, u"||", 10, 0, 0x001F, centred.all(), true);
    EXPECT_NE(centred.at(23, 3), 0); // (30 - 4) / 2 = 13 from x
    EXPECT_EQ(centred.at(22, 3), 0);
    UnicodePopStyle();
}

TEST(UnicodeFont, MalformedGlyphsAreSkipped) {
    qxfix::Bytes bad = qxfix::MakeUnicodeFontFile(TestGlyphs());
    // 'C' points past the end; 'D' at a glyph whose bits run past the end.
    auto setOffset = [&](char16_t c, std::uint32_t at) {
        for (int i = 0; i < 4; ++i) bad[std::size_t{c} * 4 + i] = static_cast<std::uint8_t>(at >> (8 * i));
    };
    setOffset(u'C', static_cast<std::uint32_t>(bad.size() + 100));
    setOffset(u'D', static_cast<std::uint32_t>(bad.size()));
    bad.insert(bad.end(), {0, 0, 16, 200, 0xFF});
    Install(bad);
    UnicodePushStyle(0x2);
    EXPECT_TRUE(UnicodeHasGlyph(u'A'));
    EXPECT_FALSE(UnicodeHasGlyph(u'C'));
    EXPECT_FALSE(UnicodeHasGlyph(u'D'));
    Canvas c;
    EXPECT_EQ(UnicodeDrawLine(c.pixels.data(), c.width, u"CDB", 0, 0, 0x7C00, c.all()), 1);
    EXPECT_EQ(c.rows(0, 1, 0, 6), (std::vector<std::string>{"####.."})); // 'B' at the start
    UnicodePopStyle();

    // A file shorter than its table has no glyphs past its end.
    qxfix::Bytes shortFile = qxfix::MakeUnicodeFontFile(TestGlyphs());
    shortFile.resize(100);
    Install(shortFile);
    UnicodePushStyle(0x2);
    EXPECT_FALSE(UnicodeHasGlyph(u'A'));
    EXPECT_EQ(UnicodeCharWidth(u'A'), 1);
    UnicodePopStyle();
}

TEST(UnicodeFontDeathTest, AMissingFileIsFatal) {
    const auto install = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"));
    std::remove((install.folder + "unifont1.mul").c_str());
    FileManager::startup();
    platform::SetEnvironmentVariable("QX_LOG_STDERR", "1");
    EXPECT_EXIT(LoadUnicodeFont(), testing::ExitedWithCode(1), "LoadUnicodeFont\\(\\): cannot open file '.*unifont1.mul'.");
}

TEST(HtmlColours, NamesAndValues) {
    struct Name {
        const char16_t* text;
        int colour;
    } names[] = {
        {u"BLACKISH", 0x0001}, {u"grey", 0x3DEF}, {u"Gray", 0x3DEF},     {u"white", 0x7BDE},
        {u"darkgreen", 0x0168}, {u"Navy", 0x000F}, {u"fuchsia", 0x7C1F}, {u"redwood", 0x7C00},
        {u"orange", -1},       {u"", -1},         {u"BLAC", -1},
    };
    for (const Name& n : names) EXPECT_EQ(HtmlColorByName(n.text), n.colour) << std::u16string(n.text).size();
    EXPECT_EQ(HtmlColorByName(nullptr), -1);

    struct Value {
        const char16_t* text;
        int value;
    } values[] = {
        {u"#FF0000", 0x7C00}, {u"#00ff00", 0x03E0}, {u"#0000FF", 0x001F}, {u"#808080", 0x4210},
        {u"12", 12},          {u"12px", 12},        {u"-5", -1},          {u"+5", -1},
        {u"red", -1},         {u"", -1},
    };
    for (const Value& v : values) EXPECT_EQ(ParseHtmlColorValue(v.text), v.value) << std::u16string(v.text).size();
    EXPECT_EQ(ParseHtmlColorValue(nullptr), -1);
}

} // namespace
