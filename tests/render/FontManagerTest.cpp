#include "render/FontManager.h"

#include "core/FileManager.h"
#include "core/QXReport.h"
#include "core/Config.h"
#include "fixtures/ArtWriter.h"
#include "fixtures/FontWriter.h"
#include "fixtures/InstallWriter.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "render/HueManager.h"
#include "render/TextCanvas.h"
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
    font['|' - 32] = Block(1, 10, 0);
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

// Hue 5 maps red channel c to colour 0x0400 + c.
void LoadHues() {
    std::vector<qxfix::HueFixture> hues(5);
    for (int c = 0; c < 32; ++c) hues[4].colors[c] = static_cast<std::uint16_t>(0x0400 + c);
    HueManager::LoadImage(qxfix::MakeHuesFile(hues));
}

TEST(FontDrawing, GlyphsSitOnTheBaselineByTheirDescent) {
    LoadMeasureFont();
    Canvas c;
    EXPECT_EQ(FontManager::DrawGlyph(F, 3, 20, 0, 'g', c.pixels.data(), c.width, c.all()), 8);
    EXPECT_EQ(c.ink(), (ScreenRect{3, 14, 11, 24})); // top row 20 + 3 - 10 + 1
    Canvas a;
    EXPECT_EQ(FontManager::DrawGlyph(F, 0, 20, 0, 'A', a.pixels.data(), a.width, a.all()), 10);
    EXPECT_EQ(a.ink(), (ScreenRect{0, 11, 10, 21}));

    // Rows outside the clip rectangle are cut; the width still counts.
    Canvas cut;
    EXPECT_EQ(FontManager::DrawGlyph(F, 0, 20, 0, 'A', cut.pixels.data(), cut.width, {0, 13, 64, 18}), 10);
    EXPECT_EQ(cut.ink(), (ScreenRect{0, 13, 10, 18}));
    EXPECT_EQ(FontManager::DrawGlyph(F, 0, 20, 0, 'A', cut.pixels.data(), cut.width, {0, 0, 64, 5}), 10);

    // Nothing for control characters, missing glyphs and glyphs not wholly inside horizontally.
    Canvas none;
    for (unsigned char ch : {'\n', 'a'})
        EXPECT_EQ(FontManager::DrawGlyph(F, 0, 20, 0, ch, none.pixels.data(), none.width, none.all()), 0);
    EXPECT_EQ(FontManager::DrawGlyph(F, 55, 20, 0, 'A', none.pixels.data(), none.width, none.all()), 0);
    EXPECT_EQ(FontManager::DrawGlyph(F, -1, 20, 0, 'A', none.pixels.data(), none.width, none.all()), 0);
    EXPECT_EQ(none.ink(), ScreenRect{});
    EXPECT_EQ(FontManager::DrawGlyph(F, 54, 20, 0, 'A', none.pixels.data(), none.width, none.all()), 10);
}

TEST(FontDrawing, HuesColourEveryPixelOrOnlyTheGreyOnes) {
    qxfix::Font8 font;
    font['A' - 32] = Block(3, 1, 0);
    font['A' - 32].pixels = {0x4210, 0x7C00, 0}; // grey (red 16), pure red (31), transparent
    FontManager::LoadFontImage(qxfix::MakeFontsFile({font, font}));
    const_cast<CFont*>(FontManager::Font(0))->partialHue = 1;
    LoadHues();
    struct Case {
        int font, hue;
        Color16 first, second;
    } cases[] = {
        {0, 0, 0x4210, 0x7C00},           // no hue: copied
        {0, 5, 0x0410, 0x7C00},           // partial: only grey takes the hue
        {1, 5, 0x0410, 0x041F},           // full: every pixel by its red channel
        {1, 4000, 0x4210, 0x7C00},        // a hue past the table draws unhued
    };
    for (const Case& k : cases) {
        Canvas c(4, 1);
        c.pixels[2] = 0x1234;
        FontManager::DrawGlyph(k.font, 0, 0, k.hue, 'A', c.pixels.data(), c.width, c.all());
        EXPECT_EQ(c.at(0, 0), k.first) << k.font << " " << k.hue;
        EXPECT_EQ(c.at(1, 0), k.second) << k.font << " " << k.hue;
        EXPECT_EQ(c.at(2, 0), 0x1234); // transparent pixels leave the destination
    }
}

TEST(FontDrawing, ShadedFontsDarkenRowByRowAndWideningFollows) {
    qxfix::Font8 font;
    font['A' - 32] = Block(2, 4, 0);
    font['A' - 32].pixels = {0x7FFF, 0x7C00, 0x7FFF, 0, 0x7FFF, 0x4210, 0x7FFF, 0};
    FontManager::LoadFontImage(qxfix::MakeFontsFile({font, font}));
    const_cast<CFont*>(FontManager::Font(0))->partialHue = 1;
    LoadHues();
    cfg::ShadedFonts = true;

    Canvas plain(2, 4);
    FontManager::DrawGlyph(1, 0, 3, 0, 'A', plain.pixels.data(), 2, plain.all());
    EXPECT_EQ(plain.at(0, 0), Rgb5(31, 31, 31));
    EXPECT_EQ(plain.at(1, 0), Rgb5(31, 1, 1)); // channels stay at 1 at least
    EXPECT_EQ(plain.at(0, 1), Rgb5(30, 30, 30));
    EXPECT_EQ(plain.at(0, 2), Rgb5(30, 30, 30));
    EXPECT_EQ(plain.at(1, 2), Rgb5(15, 15, 15));
    EXPECT_EQ(plain.at(0, 3), Rgb5(29, 29, 29));
    EXPECT_EQ(plain.at(1, 3), 0);

    Canvas partial(2, 4);
    FontManager::DrawGlyph(0, 0, 3, 5, 'A', partial.pixels.data(), 2, partial.all());
    EXPECT_EQ(partial.at(0, 1), 0x0400 + 30);
    EXPECT_EQ(partial.at(1, 0), Rgb5(31, 1, 1)); // not grey: written shaded
    Canvas full(2, 4);
    FontManager::DrawGlyph(1, 0, 3, 5, 'A', full.pixels.data(), 2, full.all());
    EXPECT_EQ(full.at(1, 0), 0x0400 + 31);

    // The first drawn row is the lightest, wherever the clip starts.
    Canvas clipped(2, 4);
    FontManager::DrawGlyph(1, 0, 3, 0, 'A', clipped.pixels.data(), 2, {0, 2, 2, 4});
    EXPECT_EQ(clipped.at(0, 2), Rgb5(31, 31, 31));

    cfg::ShadedFonts = false;
    cfg::use565 = true;
    Canvas wide(2, 4);
    wide.pixels[3] = 0x7FFF; // under a transparent glyph pixel: left as it is
    FontManager::DrawGlyph(1, 0, 3, 0, 'A', wide.pixels.data(), 2, wide.all());
    EXPECT_EQ(wide.at(0, 0), 0xFFDF);
    EXPECT_EQ(wide.at(1, 0), 0xF800);
    EXPECT_EQ(wide.at(1, 1), 0x7FFF);
}

TEST(FontDrawing, StringsStopAtTheFirstGlyphThatDrawsNothing) {
    LoadMeasureFont();
    Canvas c;
    EXPECT_EQ(FontManager::DrawString(0, 20, F, 0, "AAAAAAAAA", c.pixels.data(), c.width, {0, 0, 45, 32}), 1);
    EXPECT_EQ(c.ink(), (ScreenRect{0, 11, 40, 21})); // the fifth glyph crosses the right edge
    Canvas gap;
    FontManager::DrawString(0, 20, F, 0, "AA\nAA", gap.pixels.data(), gap.width, gap.all());
    EXPECT_EQ(gap.ink().right, 20);
    Canvas accent;
    FontManager::DrawString(0, 20, F, 0, "\xE9", accent.pixels.data(), accent.width, accent.all());
    EXPECT_EQ(accent.ink(), (ScreenRect{0, 11, 12, 22}));
}

TEST(FontDrawing, BlocksWrapCentreAndIndentAsTheyMeasure) {
    LoadMeasureFont();
    Canvas wide(300, 64);
    // "AAAAAAAAAA|" is 101 wide: centred in 200 it starts at x + 49.
    EXPECT_EQ(FontManager::DrawstringBuf(10, 0, F, 0, "AAAAAAAAAA|", 200, wide.pixels.data(), wide.width,
                                         wide.all(), 0, 0, true),
              10);
    EXPECT_EQ(wide.ink(), (ScreenRect{59, 0, 160, 10}));

    Canvas block(64, 64);
    int widest = 0, height = 0, baseline = 0;
    FontManager::CalcInfoWrap(F, "AB CD EF", 35, widest, height, baseline, 2);
    EXPECT_EQ(FontManager::DrawstringBuf(0, 0, F, 0, "AB CD EF", 35, block.pixels.data(), block.width,
                                         block.all(), 2, 0, false),
              height);
    EXPECT_EQ(block.ink(), (ScreenRect{0, 0, 30, 30}));
    EXPECT_EQ(block.at(9, 15), 0);  // the indent of the second line is blank
    EXPECT_NE(block.at(10, 15), 0); // its first letter follows the two spaces

    Canvas fixed(64, 64);
    EXPECT_EQ(FontManager::DrawstringBuf(0, 0, F, 0, "AB CD", 35, fixed.pixels.data(), fixed.width, fixed.all(),
                                         0, 14, false),
              28);
    EXPECT_NE(fixed.at(0, 14), 0); // the second line's top row
    EXPECT_EQ(fixed.at(0, 12), 0);
}

TEST(FontDrawing, EllipsisOnlyWhenTheLinePassesTheRightEdge) {
    LoadMeasureFont();
    Canvas fits;
    FontManager::DrawStringBufEllips(0, 20, F, 0, "AAA", fits.pixels.data(), fits.width, {0, 0, 30, 32});
    EXPECT_EQ(fits.ink(), (ScreenRect{0, 11, 30, 21}));
    EXPECT_EQ(fits.columnsWithInk(), 30); // no dots

    // Four letters pass 35: three letters and the dots (6 pixels) would too, so two letters remain.
    Canvas cut;
    FontManager::DrawStringBufEllips(0, 20, F, 0, "AAAA", cut.pixels.data(), cut.width, {0, 0, 35, 32});
    EXPECT_EQ(cut.ink(), (ScreenRect{0, 11, 26, 21}));
    EXPECT_NE(cut.at(20, 20), 0); // the first dot on the baseline
    EXPECT_EQ(cut.at(20, 18), 0);

    Canvas wide;
    FontManager::DrawStringW(0, 20, F, 0, u"AAAA", wide.pixels.data(), wide.width, {0, 0, 35, 32});
    EXPECT_EQ(wide.pixels, cut.pixels);
    Canvas units;
    FontManager::DrawStringW(0, 20, F, 0, u"\u00E9A\u4E00A", units.pixels.data(), units.width, units.all());
    EXPECT_EQ(units.ink(), (ScreenRect{0, 11, 22, 22})); // the ideograph has no glyph and ends the line
}

TEST(FontDrawing, EmptySlotsDrawNothingAndAreReportedOnce) {
    LoadMeasureFont();
    Canvas c;
    EXPECT_EQ(FontManager::DrawString(0, 20, 0, 0, "A", c.pixels.data(), c.width, c.all()), 0);
    EXPECT_NE(QXReport::lastLine().find("Missing Font!"), std::string::npos);
    const std::string reported = QXReport::lastLine();
    QXReport::message("marker\n");
    EXPECT_EQ(FontManager::DrawstringBuf(0, 0, 0, 0, "A", 50, c.pixels.data(), c.width, c.all(), 0, 0, false), 0);
    EXPECT_EQ(FontManager::DrawStringBufEllips(0, 20, 0, 0, "A", c.pixels.data(), c.width, c.all()), 0);
    EXPECT_EQ(FontManager::DrawGlyph(0, 0, 20, 0, 'A', c.pixels.data(), c.width, c.all()), 0);
    EXPECT_EQ(QXReport::lastLine(), "marker\n");
    EXPECT_EQ(FontManager::DrawString(0, 20, 25, 0, "A", c.pixels.data(), c.width, c.all()), 0);
    EXPECT_EQ(FontManager::DrawStringW(0, 20, -1, 0, u"A", c.pixels.data(), c.width, c.all()), 0);
    EXPECT_EQ(c.ink(), ScreenRect{});
    EXPECT_TRUE(platform::headless::MessageBoxes().empty());
    EXPECT_EQ(FontManager::DrawString(0, 20, F, 0, nullptr, c.pixels.data(), c.width, c.all()), 0);
}

TEST(FontDrawing, OverlongTextsAreLoggedAndCut) {
    LoadMeasureFont();
    const std::string text(300, 'A');
    Canvas c(3000, 12);
    FontManager::DrawstringBuf(0, 0, F, 0, text.c_str(), 100000, c.pixels.data(), c.width, c.all(), 0, 0, false);
    EXPECT_EQ(QXReport::lastLine(), "FontManager::DrawstringBuf - OVERFLOW: msg is 301 bytes\n");
    EXPECT_EQ(c.ink().right, 2550);
    FontManager::DrawStringBufEllips(0, 10, F, 0, text.c_str(), c.pixels.data(), c.width, c.all());
    EXPECT_EQ(QXReport::lastLine(), "FontManager::DrawStringBufEllips - OVERFLOW: msg is 301 bytes\n");
}

// The legible fixture font drawn into the window: each letter shows its rows in the frame.
TEST(FontDrawing, LegibleTextReachesTheWindow) {
    using namespace platform;
    const qxfix::Font8 legible = qxfix::LegibleFont8(0x739C);
    FontManager::LoadFontImage(qxfix::MakeFontsFile({legible}));
    Canvas screen(640, 480);
    const char* text = "Quendaro Online: The quick brown fox jumps, gjpqy! \xE9\xE8\xFC 0123456789";
    FontManager::DrawString(100, 200, 0, 0, text, screen.pixels.data(), screen.width, screen.all());
    RegisterWindowClass("FontTest", [](WindowHandle h, std::uint32_t m, WPARAM w, LPARAM l) {
        return DefWindowProc(h, m, w, l);
    }, false);
    ASSERT_NE(CreateMainWindow("FontTest", "FontTest", 640, 480, WS_OVERLAPPEDWINDOW), 0u);
    BlitToWindow(0, 0, 640, 480, screen.pixels.data(), 640, 0, 0, PixelFormat::RGB555);
    PresentWindow();
    ASSERT_FALSE(headless::Frames().empty());
    const headless::Frame frame = headless::Frames().back();

    int x = 100;
    for (const char* p = text; *p; ++p) {
        const qxfix::FontGlyph& g = legible[static_cast<unsigned char>(*p) - 32];
        const int top = 200 + g.descent - g.height + 1;
        for (int row = 0; row < g.height; ++row)
            for (int col = 0; col < g.width; ++col)
                EXPECT_EQ(frame.at(x + col, top + row) != 0, g.pixels[row * g.width + col] != 0)
                    << *p << " at " << col << "," << row;
        x += g.width;
    }
}

} // namespace
