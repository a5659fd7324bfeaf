#pragma once
// The 25 bitmap fonts of "fonts.mul": measuring, word-wrapping and drawing 8-bit text.
#include "render/DrawItem.h"
#include "render/Font.h"
#include "render/PixelFormat.h"

#include <cstdint>
#include <span>

class FontManager {
public:
    // Texts are measured and wrapped on at most this many characters.
    static constexpr int kMaxWrapText = 255;

    static void startup();
    static void shutdown();
    // Reads "fonts.mul"; a missing file is fatal.
    static int LoadFonts();
    // Fills the table from a "fonts.mul" image: per slot a presence byte, then 224 glyphs of
    // {width, height, descent, width x height pixels}. What the image lacks stays empty.
    static void LoadFontImage(std::span<const std::uint8_t> image);
    // The font in a slot, null for an empty slot or an invalid number.
    static const CFont* Font(int font);

    static bool FontExists(int font);
    static bool GlyphExists(int font, unsigned char c);
    static int GetCharWidth(int font, unsigned char c);
    // The summed width of the first n characters.
    static int GetStringWidth(int font, int n, const char* text);
    // Width, height (largest ascent + largest descent) and baseline offset (largest ascent - 1).
    // 0 for an empty slot.
    static int GetStringExtent(int font, const char* text, int& width, int& height, int& baseline);
    // Leading characters whose summed width stays below width.
    static int CharsThatFit(int font, const char* text, int width);
    // The index of the last character of the first wrapped line; -1 when no break is made.
    static int FindWrapPoint(int font, const char* text, int width);
    // Measures the text wrapped as DrawstringBuf draws it without a fixed line height.
    static int CalcInfoWrap(int font, const char* text, int wrapWidth, int& widest, int& totalHeight,
                            int& firstBaseline, int indent);
    // Where a caret after the first n characters of the wrapped text goes.
    static void GetStringWrapEndXY(int font, int n, const char* text, int wrapWidth, int& x, int& y);
    // The largest n whose caret lies within the box.
    static int FitStringInBox(int font, const char* text, int wrapWidth, int boxWidth, int boxHeight);

    // Drawing into 16-bit pixels of the given pitch (in pixels), with y the baseline row. Hue 0
    // keeps the glyphs' colours. An empty slot draws nothing and is reported once.

    // Characters one after another until one draws nothing. 1, or 0 for an empty slot.
    static int DrawString(int x, int y, int font, int hue, const char* text, Color16* destination, int pitch,
                          const ScreenRect& clip);
    // Wrapped lines from the top y, centred in the wrap width when asked; a line height of 0 takes each
    // line's own. The height of the block.
    static int DrawstringBuf(int x, int y, int font, int hue, const char* text, int wrapWidth, Color16* destination,
                             int pitch, const ScreenRect& clip, int indent, int lineHeight, bool centred);
    // One line, cut with three dots when it passes the clip rectangle's right edge.
    static int DrawStringBufEllips(int x, int y, int font, int hue, const char* text, Color16* destination,
                                   int pitch, const ScreenRect& clip);
    // The same for UTF-16 text of at most 256 units; units without a code page 1252 glyph have none.
    static int DrawStringW(int x, int y, int font, int hue, const char16_t* text, Color16* destination, int pitch,
                           const ScreenRect& clip);
    // A glyph lying wholly inside the clip rectangle horizontally; its rows are cut at the top and
    // bottom. The glyph's width, or 0 when nothing was drawn.
    static int DrawGlyph(int font, int x, int y, int hue, unsigned char c, Color16* destination, int pitch,
                         const ScreenRect& clip);
};
