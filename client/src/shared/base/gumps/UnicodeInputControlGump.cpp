/*
 * Fits the unicode font routines into the shared text field template: the overrides measure text,
 * filter typed keys and draw into the bitmap they are handed. Measuring and drawing use whichever
 * unicode font is current, since nothing here selects one. DrawCut is the exception, drawing with
 * the field's own 8-bit font.
 */
#include "gumps/UnicodeInputControlGump.h"

#include "core/Config.h"
#include "core/TextFunctions.h"
#include "render/FontManager.h"
#include "render/HueManager.h"
#include "render/UnicodeFont.h"

namespace {

constexpr int kCaretHue = 902;

} // namespace

Color16 UnicodeFieldColour(int hue) {
    const HueRecord* record = HueManager::Find(hue);
    const Color16 colour = record ? record->colors[1] : Color16{0x7FFF};
    // Hue colours are 15-bit, five bits a channel, so 0x7FFF is full white; they are widened only
    // when the screen uses 565.
    return cfg::use565 ? Widen555To565(colour) : colour;
}

CUnicodeInputControlGump::CUnicodeInputControlGump(int gx, int gy, CGump*, int fieldWidth, int fieldHeight,
                                                   int fieldKind, int most, int textFont, int textHue, bool isEditable,
                                                   bool isChoice, bool bar)
    : TTextFieldGump(gx, gy, fieldWidth, fieldHeight) {
    barBackground = bar;
    clearBackground = 1;
    // Init is called here rather than in the base constructor, where virtual calls would not yet
    // reach the overrides below.
    Init(fieldKind, most, textFont, textHue, isEditable, isChoice);
}

void CUnicodeInputControlGump::LineMetrics(int& lineHeight, int& baseline) const {
    int w = 0;
    // The sample pairs a capital with a descender, so the metrics stay the same whatever text the
    // field holds, even none.
    UnicodeCalcInfoLine(u"Aq", w, lineHeight, baseline);
}

int CUnicodeInputControlGump::Width(const String& s) const { return UnicodeStringWidth(s.c_str()); }

int CUnicodeInputControlGump::CharWidth(char16_t c) const { return UnicodeCharWidth(c); }

int CUnicodeInputControlGump::CharsThatFit(const String& s, int w) const { return UnicodeCharAtX(s.c_str(), w); }

int CUnicodeInputControlGump::LineWidth(const String& s) const {
    int w = 0, h = 0, third = 0;
    UnicodeCalcInfoLine(s.c_str(), w, h, third);
    return w;
}

int CUnicodeInputControlGump::WrappedHeight(const String& s, int wrapWidth) const {
    int widest = 0, h = 0, third = 0;
    UnicodeCalcInfo(s.c_str(), wrapWidth, widest, h, third);
    return h;
}

void CUnicodeInputControlGump::WrapEnd(const String& s, int n, int wrapWidth, int& ex, int& ey) const {
    UnicodeCalcInfoN(n, s.c_str(), wrapWidth, ex, ey);
}

int CUnicodeInputControlGump::FitInBox(const String& s, int wrapWidth, int bx, int by) const {
    return UnicodeFitChars(s.c_str(), wrapWidth, bx, by);
}

CUnicodeInputControlGump::String CUnicodeInputControlGump::NumberText() const {
    // Twelve units hold the longest 32-bit decimal: -2147483648 is 11 characters, plus the
    // terminator.
    char16_t digits[12] = {};
    return WideItoa(value, digits, 10);
}

char16_t CUnicodeInputControlGump::Typed(int key) const {
    // A key must fit one UTF-16 unit. Zero is the answer for "no character", also given when the
    // current font has no glyph for it.
    if (key <= 0 || key > 0xFFFF) return 0;
    const auto c = static_cast<char16_t>(key);
    return UnicodeHasGlyph(c) ? c : char16_t{0};
}

void CUnicodeInputControlGump::DrawLine(FrameBitmap* bitmap, int lx, int ly, const String& s, int textHue,
                                        const ScreenRect& clip) {
    UnicodeDrawLine(bitmap->Pixels(), bitmap->width, s.c_str(), lx, ly, UnicodeFieldColour(textHue), clip);
}

void CUnicodeInputControlGump::DrawCut(FrameBitmap* bitmap, int lx, int, const String& s, int textHue,
                                       const ScreenRect& clip) {
    // The 8-bit font takes the low byte of each character, on its own baseline.
    String low(s);
    // U+0141, for example, becomes 0x41 and is drawn as "A".
    for (char16_t& c : low) c = static_cast<char16_t>(c & 0xFF);
    int w = 0, h = 0, baseline = 0;
    FontManager::GetStringExtent(font, "Aq", w, h, baseline);
    // The y passed in is ignored: the line is placed from the top margin and the 8-bit font's
    // baseline.
    FontManager::DrawStringW(lx, marginY + baseline, font, textHue, low.c_str(), bitmap->Pixels(), bitmap->width, clip);
}

void CUnicodeInputControlGump::DrawWrapped(FrameBitmap* bitmap, int lx, int ly, const String& s, int wrapWidth,
                                           int textHue, const ScreenRect& clip) {
    UnicodeDrawText(bitmap->Pixels(), wrapWidth, bitmap->width, s.c_str(), lx, ly, UnicodeFieldColour(textHue), clip,
                    false);
}

void CUnicodeInputControlGump::DrawCaret(FrameBitmap* bitmap, int cx, int cy, const ScreenRect& clip) {
    // The caret is an ordinary underscore in its own hue, so it follows the current unicode font.
    UnicodeDrawLine(bitmap->Pixels(), bitmap->width, u"_", cx, cy, UnicodeFieldColour(kCaretHue), clip);
}
