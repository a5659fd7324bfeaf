#pragma once
// UTF-16 text in the three 1-bit fonts of "unifont.mul", "unifont1.mul" and "unifont2.mul":
// glyph lookup, styles, measuring, word wrap with CJK breaks, drawing in one colour, and the HTML
// colour names. Lines are 18 pixels high; the space's width and the outline flag are the text
// functions' settings.
#include "render/DrawItem.h"
#include "render/PixelFormat.h"

#include <cstdint>

constexpr int kUnicodeLineHeight = 18;

// Maps the three files (a missing one is fatal); the start-up runs it.
void LoadUnicodeFont();
bool UnicodeFontsLoaded();

// The current font, 0 to 2; a font whose file could not be mapped selects 0.
int UnicodeGetFont();
void UnicodeSetFont(int font);

// Saves the current font and style, sets the style and selects its font; pushes nest.
void UnicodePushStyle(std::uint32_t style);
void UnicodePopStyle();
std::uint32_t UnicodeGetStyle();
bool UnicodeIsItalic();
bool UnicodeIsBold();
bool UnicodeIsUnderline();
bool UnicodeStyleBit14();
bool UnicodeStyleBit15();

// The glyph's bit rows (most significant bit first, each row on whole bytes) and metrics; null with
// all metrics 0 when the current font has none. The space gives its width and no bits.
const std::uint8_t* UnicodeGetGlyph(char16_t c, int& xOffset, int& yOffset, int& width, int& height);
bool UnicodeHasGlyph(char16_t c);
// The advance: the space width for a space, else x offset + width + 1, less 1 with the outline,
// plus 1 each for italic and bold.
int UnicodeCharWidth(char16_t c);
int UnicodeStringWidth(const char16_t* text);
int UnicodeWidthN(int n, const char16_t* text);
// From the first character up to the first space, or a place where CJK text may break.
int UnicodeWordWidth(const char16_t* text);
// Leading characters whose drawn advances stay below x.
int UnicodeCharAtX(const char16_t* text, int x);
// The last character of the first wrapped line (-1 for a line feed or carriage return that comes
// first), or -2 when no break is needed or possible.
int UnicodeFindBreak(const char16_t* text, int width);

// One line: the drawn width, height 18 and 0.
void UnicodeCalcInfoLine(const char16_t* text, int& width, int& height, int& third);
// Wrapped: the widest line, 18 x the lines and 0; a null text sets nothing.
void UnicodeCalcInfo(const char16_t* text, int wrapWidth, int& widest, int& height, int& third);
// Where a caret after the first n characters of the wrapped text goes.
void UnicodeCalcInfoN(int n, const char16_t* text, int wrapWidth, int& x, int& y);
// The largest n whose caret lies within the box.
int UnicodeFitChars(const char16_t* text, int wrapWidth, int boxWidth, int boxHeight);

// One line with its top at y, in a colour of the buffer's pixel format; 0 when the fonts cannot be loaded.
int UnicodeDrawLine(Color16* destination, int pitch, const char16_t* text, int x, int y, Color16 colour,
                    const ScreenRect& clip);
// The characters first..last (indices, both included) in the selected colour.
int UnicodeDrawLineSel(Color16* destination, int pitch, const char16_t* text, int x, int y, Color16 colour,
                       const ScreenRect& clip, Color16 selectedColour, int firstSelected, int lastSelected);
// Wrapped lines 18 pixels apart, optionally centred in the wrap width.
void UnicodeDrawText(Color16* destination, int wrapWidth, int pitch, const char16_t* text, int x, int y,
                     Color16 colour, const ScreenRect& clip, bool centred);
void UnicodeDrawTextSel(Color16* destination, int wrapWidth, int pitch, const char16_t* text, int x, int y,
                        Color16 colour, const ScreenRect& clip, Color16 selectedColour, int firstSelected,
                        int lastSelected);

// The 15-bit colour of the first HTML colour name the text begins with, letters of any case; -1 when none.
int HtmlColorByName(const char16_t* name);
// "#RRGGBB" reduced to 5:5:5, a decimal number as it stands, else -1.
int ParseHtmlColorValue(const char16_t* text);

// The feature word the server sends at login.
std::uint32_t GetFeatureFlags();
void SetFeatureFlags(std::uint32_t flags);
