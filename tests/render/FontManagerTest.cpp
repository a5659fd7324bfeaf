#include "render/FontManager.h"

#include "core/FileManager.h"
#include "core/QXReport.h"
#include "fixtures/FontWriter.h"
#include "fixtures/InstallWriter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// A glyph of the given width and height whose pixels are all `ink`.
qxfix::FontGlyph Block(int width, int height, int descent, std::uint16_t ink = 0x7FFF) {
    qxfix::FontGlyph g;
    g.width = static_cast<std::uint8_t>(width);
    g.height = static_cast<std::uint8_t>(height);
    g.descent = static_cast<std::uint8_t>(descent);
    g.pixels.assign(static_cast<std::size_t>(width) * height, ink);
    return g;
}

// Capitals 10 wide, the space 5, 'g' with a descent of 3, character 233 12 wide; others absent.
qxfix::Font8 MeasureFont() {
    qxfix::Font8 font;
    for (int c = 'A'; c <= 'Z'; ++c) font[c - 32] = Block(10, 10, 0);
    font[' ' - 32] = Block(5, 10, 0, 0);
    font['.' - 32] = Block(2, 2, 0);
    font['g' - 32] = Block(8, 10, 3);
    font[233 - 32] = Block(12, 11, 1);
    return font;
}

void LoadMeasureFont() { FontManager::LoadFontImage(qxfix::MakeFontsFile({std::nullopt, MeasureFont()})); }

constexpr int F = 1; // the font the tests load

TEST(FontManager, LoadsSlotsGlyphsAndDescents) {
    LoadMeasureFont();
    EXPECT_FALSE(FontManager::FontExists(0));
    EXPECT_TRUE(FontManager::FontExists(F));
    EXPECT_FALSE(FontManager::FontExists(2));
    const FontGlyph* g = FontManager::Font(F)->glyphs['g' - 32].get();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->width, 8);
    EXPECT_EQ(g->height, 10);
    EXPECT_EQ(g->pixels.size(), 80u);
    EXPECT_EQ(g->pixels[79], 0x7FFF);
    EXPECT_EQ(FontManager::Font(F)->descents['g' - 32], 3);
    EXPECT_TRUE(FontManager::GlyphExists(F, 'A'));
    EXPECT_FALSE(FontManager::GlyphExists(F, 'a'));
    EXPECT_FALSE(FontManager::GlyphExists(F, '\n'));
}

TEST(FontManager, CharacterAndStringWidths) {
    LoadMeasureFont();
    struct Case {
        int font, c, width;
    } chars[] = {{F, 'A', 10}, {F, ' ', 5}, {F, 233, 12}, {F, 'a', 0}, {F, 31, 0}, {F, '\n', 0},
                 {0, 'A', 0},  {25, 'A', 0}, {-1, 'A', 0}};
    for (const Case& c : chars)
        EXPECT_EQ(FontManager::GetCharWidth(c.font, static_cast<unsigned char>(c.c)), c.width) << c.font << " " << c.c;

    EXPECT_EQ(FontManager::GetStringWidth(F, 2, "AB C"), 20);
    EXPECT_EQ(FontManager::GetStringWidth(F, 99, "AB C"), 35); // stops at the end
    EXPECT_EQ(FontManager::GetStringWidth(F, 0, "AB"), 0);
    EXPECT_EQ(FontManager::GetStringWidth(F, 2, "\xE9" "A"), 22);
    EXPECT_EQ(FontManager::GetStringWidth(F, 2, nullptr), 0);
    EXPECT_EQ(FontManager::GetStringWidth(25, 2, "AB"), 0);

    // Summed widths stay strictly below the limit.
    EXPECT_EQ(FontManager::CharsThatFit(F, "ABC", 21), 2);
    EXPECT_EQ(FontManager::CharsThatFit(F, "ABC", 20), 1);
    EXPECT_EQ(FontManager::CharsThatFit(F, "ABC", 100), 3);
    EXPECT_EQ(FontManager::CharsThatFit(F, "ABC", 5), 0);
}

TEST(FontManager, ExtentTakesTheLargestAscentAndDescent) {
    LoadMeasureFont();
    struct Case {
        const char* text;
        int width, height, baseline;
    } cases[] = {
        {"A", 10, 10, 9}, {"Ag", 18, 13, 9}, {"g", 8, 10, 6}, {"\xE9", 12, 11, 9}, {"", 0, 0, -1}, {"\n\n", 0, 0, -1},
    };
    for (const Case& c : cases) {
        int w = -5, h = -5, b = -5;
        EXPECT_EQ(FontManager::GetStringExtent(F, c.text, w, h, b), 1);
        EXPECT_EQ(w, c.width) << c.text;
        EXPECT_EQ(h, c.height) << c.text;
        EXPECT_EQ(b, c.baseline) << c.text;
    }
    int w = 1, h = 1, b = 1;
    EXPECT_EQ(FontManager::GetStringExtent(0, "A", w, h, b), 0);
    EXPECT_EQ(FontManager::GetStringExtent(25, "A", w, h, b), 0);
    EXPECT_EQ(w + h, 0);
}

TEST(FontManager, WrapPoints) {
    LoadMeasureFont();
    struct Case {
        const char* text;
        int width, point;
    } cases[] = {
        {"A B", 20, 1},     // the space at index 1 is no break candidate
        {"AB CD", 35, 1},   // breaks before the space
        {"AB CD", 45, -1},  // fits
        {"AB CDE", 45, 1},  // the space itself fits, the word after it does not
        {"ABC DE", 34, 2},  // a space that overflows still records its candidate
        {"ABCDE", 25, 1},   // no space: the character before the overflowing one
        {"AAA", 5, -1},     // the first character is already too wide
        {"A\nB", 15, 1},    // line feeds have no width and do not break
        {"", 10, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FontManager::FindWrapPoint(F, c.text, c.width), c.point) << c.text << " in " << c.width;
    EXPECT_EQ(FontManager::FindWrapPoint(F, nullptr, 10), -1);
}

TEST(FontManager, WrappedBlocksMeasureLikeTheyDraw) {
    LoadMeasureFont();
    struct Case {
        const char* text;
        int wrap, indent;
        int widest, height;
    } cases[] = {
        {"A B", 20, 0, 15, 20},        // "A " and "B"
        {"AB CD", 35, 0, 20, 20},      // "AB" and "CD", the space dropped
        {"AAA AAA", 5, 0, 65, 10},     // one line: the first character is too wide
        {"AB CD EF", 35, 2, 30, 30},   // "AB", "  CD", "  EF"
        {"Ag A", 25, 0, 18, 23},       // "Ag" (13 high) and "A" (10)
        {"", 100, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int widest = -1, height = -1, baseline = -7;
        EXPECT_EQ(FontManager::CalcInfoWrap(F, c.text, c.wrap, widest, height, baseline, c.indent), 1);
        EXPECT_EQ(widest, c.widest) << c.text;
        EXPECT_EQ(height, c.height) << c.text;
    }
    int widest = 0, height = 0, baseline = 0;
    EXPECT_EQ(FontManager::CalcInfoWrap(F, "Ag", 100, widest, height, baseline, 0), 1);
    EXPECT_EQ(baseline, 9);
    EXPECT_EQ(FontManager::CalcInfoWrap(F, nullptr, 100, widest, height, baseline, 0), 0);
    EXPECT_EQ(FontManager::CalcInfoWrap(0, "A", 100, widest, height, baseline, 0), 0);
}

TEST(FontManager, IndentsThatSwallowTheLineStillEnd) {
    LoadMeasureFont();
    // After "A B", three spaces of indent and the word left would break inside the indent and
    // re-indent the same word for ever; the rest goes on one line instead.
    int widest = 0, height = 0, baseline = 0;
    EXPECT_EQ(FontManager::CalcInfoWrap(F, "A BBBBBB", 30, widest, height, baseline, 3), 1);
    EXPECT_EQ(height, 20);
    EXPECT_EQ(widest, 65);
    EXPECT_EQ(FontManager::CalcInfoWrap(F, "AAAA AAAA", 12, widest, height, baseline, 200), 1);
    EXPECT_EQ(height, 20);
}

TEST(FontManager, CaretPositionsInWrappedText) {
    LoadMeasureFont();
    // "AB CD" at 35 wraps into "AB" and "CD".
    struct Case {
        int n, x, y;
    } cases[] = {{0, 0, 0}, {1, 10, 0}, {2, 20, 0}, {3, 0, 10}, {4, 10, 10}, {5, 20, 10}, {99, 20, 10}, {-3, 0, 0}};
    for (const Case& c : cases) {
        int x = -1, y = -1;
        FontManager::GetStringWrapEndXY(F, c.n, "AB CD", 35, x, y);
        EXPECT_EQ(x, c.x) << c.n;
        EXPECT_EQ(y, c.y) << c.n;
    }
    int x = 7, y = 7;
    FontManager::GetStringWrapEndXY(3, 1, "AB", 35, x, y);
    EXPECT_EQ(x + y, 0);

    EXPECT_EQ(FontManager::FitStringInBox(F, "AB CD", 35, 100, 100), 5);
    EXPECT_EQ(FontManager::FitStringInBox(F, "AB CD", 35, 20, 0), 2);
    EXPECT_EQ(FontManager::FitStringInBox(F, "AB CD", 35, 15, 10), 4);
    EXPECT_EQ(FontManager::FitStringInBox(F, "AB CD", 35, -1, -1), 0);
    EXPECT_EQ(FontManager::FitStringInBox(F, nullptr, 35, 10, 10), 0);
}

TEST(FontManager, MeasuringLogsNothingAndLongTextsAreCut) {
    LoadMeasureFont();
    const std::string longText(400, 'A');
    const std::string before = QXReport::lastLine();
    int x = 0, y = 0;
    FontManager::GetStringWrapEndXY(F, 400, longText.c_str(), 100000, x, y);
    EXPECT_EQ(x, 2550); // the first 255 characters
    EXPECT_EQ(FontManager::FitStringInBox(F, longText.c_str(), 100000, 100000, 0), 255);
    int widest = 0, height = 0, baseline = 0;
    FontManager::CalcInfoWrap(F, longText.c_str(), 100000, widest, height, baseline, 0);
    EXPECT_EQ(widest, 2550);
    EXPECT_EQ(QXReport::lastLine(), before);
}

TEST(FontManager, CutShortFilesKeepWhatTheyHold) {
    qxfix::Font8 font = MeasureFont();
    qxfix::Bytes image = qxfix::MakeFontsFile({font, font, font});
    // Cut the second font inside the glyph of 'B': its glyphs from 'B' on and every later font stay empty.
    const std::size_t fontBytes = qxfix::MakeFontGlyphs(font).size();
    std::size_t cut = 1 + fontBytes + 1;
    for (int c = 32; c < 'B'; ++c) cut += 3 + 2 * font[c - 32].pixels.size();
    image.resize(cut + 10);
    FontManager::LoadFontImage(image);
    EXPECT_EQ(FontManager::GetCharWidth(0, 'Z'), 10);
    EXPECT_EQ(FontManager::GetCharWidth(1, 'A'), 10);
    EXPECT_EQ(FontManager::GetCharWidth(1, 'B'), 0);
    EXPECT_EQ(FontManager::GetCharWidth(1, 'Z'), 0);
    EXPECT_FALSE(FontManager::FontExists(2));

    FontManager::LoadFontImage({});
    for (int f = 0; f < kFontSlots; ++f) EXPECT_FALSE(FontManager::FontExists(f));
}

TEST(FontManager, StartupReadsTheFileAndSetsPartialHues) {
    qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"));
    FileManager::startup();
    FontManager::startup();
    for (int f = 0; f < 10; ++f) EXPECT_EQ(FontManager::Font(f)->partialHue, f <= 3 || f == 7 ? 1u : 0u) << f;
    EXPECT_FALSE(FontManager::FontExists(10));
    EXPECT_EQ(FontManager::GetCharWidth(3, 'A'), 6);

    // A patched font is measured with its own glyphs and hues every pixel.
    ASSERT_TRUE(PatchFont(3, qxfix::MakeFontGlyphs(MeasureFont())));
    EXPECT_EQ(FontManager::GetCharWidth(3, 'A'), 10);
    EXPECT_EQ(FontManager::Font(3)->partialHue, 0u);

    FontManager::shutdown();
    EXPECT_FALSE(FontManager::FontExists(0));
}

TEST(FontManagerDeathTest, AMissingFontFileIsFatal) {
    const auto install = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"));
    std::remove((install.folder + "fonts.mul").c_str());
    FileManager::startup();
    ::setenv("QX_LOG_STDERR", "1", 1);
    EXPECT_EXIT(FontManager::startup(), testing::ExitedWithCode(1), "FontManager::LoadFonts: cannot open 'fonts.mul'.");
}

} // namespace
