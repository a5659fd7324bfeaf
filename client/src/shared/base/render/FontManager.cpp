/*
 * Loads the bitmap fonts at start-up and measures, wraps and draws text with them. Measuring and
 * drawing share the same helpers: Measure gives the size and baseline of one line, Wrapped breaks
 * a text into lines, and DrawRun draws a line glyph by glyph through DrawGlyphOf. The fonts live
 * in g_fonts, where a slot may be empty; measuring then yields zero or a failure value, and
 * drawing reports the slot once and draws nothing. Calls that draw a single line take y as the
 * baseline row, while DrawstringBuf takes it as the top of the text.
 */
#include "render/FontManager.h"

#include "core/Config.h"
#include "core/FileManager.h"
#include "core/QXReport.h"
#include "platform/text.h"
#include "render/Blitters.h"
#include "render/HueManager.h"
#include "render/TextRecorder.h"
#include "render/UnicodeFont.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Fonts 0 to 8 after start-up; the others, and fonts replaced later, hue every pixel.
constexpr std::uint32_t kPartialHueFlags[] = {1, 1, 1, 1, 0, 0, 0, 1, 0};

// Slots already reported empty; the last bit stands for numbers outside the table.
std::bitset<kFontSlots + 1> g_reportedMissing;

// Null for characters below 32 and for glyphs that a cut-short font didn't get. The highest
// character, 255, gives index 223, the last of the 224.
const FontGlyph* GlyphOf(const CFont& font, unsigned char c) {
    return c < CFont::kFirstChar ? nullptr : font.glyphs[c - CFont::kFirstChar].get();
}

int DescentOf(const CFont& font, unsigned char c) {
    return c < CFont::kFirstChar ? 0 : font.descents[c - CFont::kFirstChar];
}

int Width(const CFont& font, unsigned char c) {
    const FontGlyph* g = GlyphOf(font, c);
    return g ? g->width : 0;
}

int Width(const CFont& font, std::string_view text) {
    int sum = 0;
    // The cast matters: a plain char above 127 may be negative and would not find its glyph.
    for (char c : text) sum += Width(font, static_cast<unsigned char>(c));
    return sum;
}

struct Extent {
    int width = 0, height = 0, baseline = -1;
};

// The height is the tallest part above the descent plus the deepest descent, which may come from
// different glyphs. A glyph of height 10 with descent 2 and one of height 6 with descent 3 give 8
// + 3 = 11 rows and baseline row 7. Text without glyphs gives height 0 and baseline -1.
Extent Measure(const CFont& font, std::string_view text) {
    int ascent = 0, descent = 0, width = 0;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const FontGlyph* g = GlyphOf(font, c);
        if (!g) continue;
        width += g->width;
        ascent = std::max(ascent, g->height - DescentOf(font, c));
        descent = std::max(descent, DescentOf(font, c));
    }
    return {width, ascent + descent, ascent - 1};
}

// The first kMaxWrapText characters; drawing callers log a longer text.
std::string_view Bounded(const char* text, const char* caller = nullptr) {
    const std::size_t length = std::strlen(text);
    // The logged size counts the terminating zero. The view returned below points into the
    // caller's text, which must outlive it.
    if (length >= FontManager::kMaxWrapText && caller)
        QXReport::message("%s - OVERFLOW: msg is %d bytes\n", caller, static_cast<int>(length + 1));
    return std::string_view(text, std::min<std::size_t>(length, FontManager::kMaxWrapText));
}

// The last character of the first line, or -1 when the text fits or its first character alone
// is too wide. A space at index i > 1 makes i - 1 the break candidate, even when the space itself
// overflows.
int FindBreak(const CFont& font, std::string_view text, int width) {
    int sum = 0, candidate = -1;
    for (int j = 0; j < static_cast<int>(text.size()); ++j) {
        if (text[j] == ' ' && j > 1) candidate = j - 1;
        sum += Width(font, static_cast<unsigned char>(text[j]));
        // With glyphs 8 wide and a width of 30, "ab cd" overflows at index 3 and breaks at 1,
        // before the space; "abcd" has no candidate and breaks at 2, the last character that fits.
        if (sum > width) return j == 0 ? -1 : candidate >= 0 ? candidate : j - 1;
    }
    return -1;
}

// A text broken into lines: each is `indent` spaces, then `count` characters of the text from `start`.
class Wrapped {
public:
    struct Line {
        int start, count, indent;
    };

    Wrapped(const CFont& font, std::string_view text, int wrapWidth, int indent) : font_(font), text_(text) {
        const int length = static_cast<int>(text.size());
        indent = std::max(indent, 0);
        int pos = 0, pad = 0;
        for (;;) {
            // The indent is measured as real spaces in front of the remaining text, so break
            // positions count from the indent and pad has to be taken off again below. The first
            // line has no indent.
            const std::string rest = std::string(static_cast<std::size_t>(pad), ' ') + std::string(text.substr(pos));
            const int b = FindBreak(font, rest, wrapWidth);
            // One space right after the break is dropped, so that the next line doesn't begin with
            // it: "ab cd" broken at 1 continues at 1 + 1 + 1 = 3. Further spaces are kept.
            const int skip = b >= 0 && b + 1 < static_cast<int>(rest.size()) && rest[b + 1] == ' ' ? 1 : 0;
            // A break that would not get past the indent puts the rest on one line, so wrapping ends.
            if (b < 0 || b + 1 + skip <= pad) {
                // This also ends the loop when the first word after an indent is too wide. With an
                // indent of 4 the break falls at 2 inside the spaces, and 2 + 1 + 1 = 4 is not
                // past the indent. The list therefore holds at least one line, even for empty
                // text.
                lines.push_back({pos, length - pos, pad});
                return;
            }
            lines.push_back({pos, b + 1 - pad, pad});
            pos += b + 1 + skip - pad;
            pad = indent;
        }
    }

    std::string text(std::size_t i) const {
        const Line& l = lines[i];
        return std::string(static_cast<std::size_t>(l.indent), ' ') + std::string(text_.substr(l.start, l.count));
    }
    Extent extent(std::size_t i) const { return Measure(font_, text(i)); }

    // The caret after the first n characters: on the first line that holds that place, so a
    // place just after a dropped space starts the next line.
    void caret(int n, int& x, int& y) const {
        n = std::clamp(n, 0, static_cast<int>(text_.size()));
        y = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            // In "ab cd", split into characters 0 to 1 and 3 to 4, place 2 is the end of the first
            // line and place 3 the start of the second.
            if (n <= l.start + l.count || i + 1 == lines.size()) {
                x = Width(font_, std::string(static_cast<std::size_t>(l.indent), ' ')) +
                    Width(font_, text_.substr(l.start, std::max(0, n - l.start)));
                return;
            }
            y += extent(i).height;
        }
    }

    std::vector<Line> lines;

private:
    // Neither the font nor the text is owned; both must live as long as this object.
    const CFont& font_;
    std::string_view text_;
};

std::vector<std::uint8_t> ReadWhole(FILE* file) {
    FileManager::seek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    FileManager::seek(file, 0, SEEK_SET);
    // A failed ftell gives -1 and so an empty buffer.
    std::vector<std::uint8_t> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
    // A short read shrinks the buffer to the bytes that really arrived.
    bytes.resize(FileManager::read(bytes.data(), 1, bytes.size(), file));
    return bytes;
}

} // namespace

void FontManager::startup() {
    QXReport::output("FontManager::startup: starting...\n");
    for (auto& f : g_fonts) f.reset();
    LoadFonts();
    // The flags go on after loading because a font read from the file starts with partialHue 0.
    for (int i = 0; i < static_cast<int>(std::size(kPartialHueFlags)); ++i)
        if (g_fonts[i]) g_fonts[i]->partialHue = kPartialHueFlags[i];
    // Loaded here so that a missing file is reported at start-up, not in the middle of play.
    LoadUnicodeFont();
    QXReport::output("FontManager::startup: started.\n");
}

void FontManager::shutdown() {
    QXReport::output("FontManager::shutdown: stopping...\n");
    for (auto& f : g_fonts) f.reset();
    // The reports go with the fonts: a later start-up reports its own empty slots.
    g_reportedMissing.reset();
    QXReport::output("FontManager::shutdown: stopped.\n");
}

int FontManager::LoadFonts() {
    constexpr const char* kName = "fonts.mul";
    FILE* file = FileManager::open(kName, "rb");
    if (!file) QXReport::fatal("FontManager::LoadFonts: cannot open '%s'.\n", kName);
    // The file is read whole and closed before parsing, so the parser works on memory alone and
    // can check its bounds against the size.
    const std::vector<std::uint8_t> image = ReadWhole(file);
    FileManager::close(file);
    LoadFontImage(image);
    return 1;
}

void FontManager::LoadFontImage(std::span<const std::uint8_t> image) {
    for (auto& f : g_fonts) f.reset();
    std::size_t at = 0;
    for (int slot = 0; slot < kFontSlots; ++slot) {
        if (at >= image.size()) {
            QXReport::error("FontManager::LoadFonts: the file ends before font %d. fonts %d to %d stay empty.\n", slot,
                            slot, kFontSlots - 1);
            return;
        }
        // Each slot begins with one byte: zero leaves the slot empty, and anything else means that
        // a font's glyphs follow.
        if (image[at++] == 0) continue;
        g_fonts[slot] = std::make_unique<CFont>();
        const std::size_t used = g_fonts[slot]->ReadGlyphs(image.subspan(at));
        // The partly read font stays in its slot. Its missing glyphs are null and count as width
        // 0. Parsing can't go on, as the start of the next font isn't known.
        if (used == 0) {
            QXReport::error("FontManager::LoadFonts: font %d is cut short. its last glyphs and the fonts after it stay "
                            "empty.\n",
                            slot);
            return;
        }
        at += used;
    }
}

// The pointer is borrowed from the slot and ends with it, when the slot is patched, reloaded or
// shut down.
const CFont* FontManager::Font(int font) { return font >= 0 && font < kFontSlots ? g_fonts[font].get() : nullptr; }

bool FontManager::FontExists(int font) { return Font(font) != nullptr; }

// A glyph of width 0 counts as absent, in line with DrawGlyphOf, which returns 0 for it.
bool FontManager::GlyphExists(int font, unsigned char c) { return GetCharWidth(font, c) != 0; }

int FontManager::GetCharWidth(int font, unsigned char c) {
    const CFont* f = Font(font);
    return f ? Width(*f, c) : 0;
}

int FontManager::GetStringWidth(int font, int n, const char* text) {
    const CFont* f = Font(font);
    if (!f || !text || n <= 0) return 0;
    // Measures n characters or up to the terminating zero, whichever comes first.
    int length = 0;
    while (length < n && text[length]) ++length;
    return Width(*f, std::string_view(text, static_cast<std::size_t>(length)));
}

int FontManager::GetStringExtent(int font, const char* text, int& width, int& height, int& baseline) {
    const CFont* f = Font(font);
    // The outputs are set even without a font, so a caller that ignores the result reads an empty
    // extent.
    if (!f) {
        width = height = 0;
        baseline = -1;
        return 0;
    }
    const Extent e = Measure(*f, text ? text : "");
    width = e.width;
    height = e.height;
    baseline = e.baseline;
    return 1;
}

int FontManager::CharsThatFit(int font, const char* text, int width) {
    const CFont* f = Font(font);
    if (!f || !text) return 0;
    int n = 0;
    for (int sum = 0; text[n]; ++n) {
        sum += Width(*f, static_cast<unsigned char>(text[n]));
        // A character that exactly reaches the width no longer counts: glyphs 8 wide in a width of
        // 24 give 2. FindBreak tests with > and would accept all three.
        if (sum >= width) break;
    }
    return n;
}

int FontManager::FindWrapPoint(int font, const char* text, int width) {
    const CFont* f = Font(font);
    if (!f || !text) return -1;
    // The result -1 has several meanings: no font, no text, a text that fits, or a first character
    // that alone is too wide.
    return FindBreak(*f, text, width);
}

int FontManager::CalcInfoWrap(int font, const char* text, int wrapWidth, int& widest, int& totalHeight,
                              int& firstBaseline, int indent) {
    const CFont* f = Font(font);
    // On failure the outputs keep the caller's values.
    if (!f || !text) return 0;
    const Wrapped w(*f, Bounded(text), wrapWidth, indent);
    widest = totalHeight = 0;
    for (std::size_t i = 0; i < w.lines.size(); ++i) {
        const Extent e = w.extent(i);
        widest = std::max(widest, e.width);
        totalHeight += e.height;
        // This is set on success in each case, because Wrapped has at least one line.
        if (i == 0) firstBaseline = e.baseline;
    }
    return 1;
}

void FontManager::GetStringWrapEndXY(int font, int n, const char* text, int wrapWidth, int& x, int& y) {
    x = y = 0;
    const CFont* f = Font(font);
    if (!f || !text) return;
    // The wrap uses no indent, so the place agrees with DrawstringBuf only when that is called
    // without an indent and with its lineHeight at 0.
    Wrapped(*f, Bounded(text), wrapWidth, 0).caret(n, x, y);
}

int FontManager::FitStringInBox(int font, const char* text, int wrapWidth, int boxWidth, int boxHeight) {
    const CFont* f = Font(font);
    if (!f || !text) return 0;
    const std::string_view bounded = Bounded(text);
    const Wrapped w(*f, bounded, wrapWidth, 0);
    // The text is wrapped once as a whole and the caret is tried from the end backwards, so the
    // first place inside the box is the longest. The y tested is the top of the caret's line.
    for (int n = static_cast<int>(bounded.size()); n > 0; --n) {
        int x = 0, y = 0;
        w.caret(n, x, y);
        if (x <= boxWidth && y <= boxHeight) return n;
    }
    return 0;
}

namespace {

const CFont* DrawingFont(int font, const char* caller) {
    if (const CFont* f = FontManager::Font(font)) return f;
    // Numbers outside the table share the one extra bit, so they are reported once between them.
    const std::size_t bit = font >= 0 && font < kFontSlots ? static_cast<std::size_t>(font) : kFontSlots;
    if (!g_reportedMissing[bit]) {
        g_reportedMissing[bit] = true;
        QXReport::error("%s: Missing Font! font %d has no glyphs. drawing nothing.\n", caller, font);
    }
    return nullptr;
}

// The shaded form of a glyph pixel on the k-th drawn row: each channel darker by (k + 1) / 2, at least 1.
Color16 Shade(Color16 p, int k) {
    // Row 0 stays as it is, rows 1 and 2 lose 1, rows 3 and 4 lose 2. On row 5 a channel of 20
    // becomes 17 and one of 2 stops at 1. That floor keeps a drawn pixel from turning into 0.
    const int m = (k + 1) / 2;
    return Rgb5(std::max(Red5(p) - m, 1), std::max(Green5(p) - m, 1), std::max(Blue5(p) - m, 1));
}

void DrawShadedRow(Color16* d, const Color16* s, int count, int k, const Color16* hue, bool partial) {
    for (int i = 0; i < count; ++i) {
        if (!s[i]) continue;
        const Color16 p = Shade(s[i], k);
        const bool grey = Red5(p) == Green5(p) && Green5(p) == Blue5(p);
        // The hue table is indexed by the already darkened red, so the shading carries over into
        // the hue. In a partial-hue font only pixels that are grey after shading take the hue; the
        // others keep their own darkened colour.
        d[i] = hue && (!partial || grey) ? hue[Red5(p)] : p;
    }
}

int DrawGlyphOf(const CFont& font, int x, int y, int hue, unsigned char c, Color16* destination, int pitch,
                const ScreenRect& clip) {
    const FontGlyph* g = GlyphOf(font, c);
    if (!g || g->width == 0 || !destination) return 0;
    const int width = g->width;
    // A glyph is not cut at the sides: it is drawn only if it fits whole between the clip's left
    // and right. With right at 100, a glyph 8 wide fits at x 92 but not at 93.
    if (x < clip.left || x + width - 1 >= clip.right) return 0;
    // Here y is the baseline row: with y 7, height 10 and descent 2 the glyph starts on row 0,
    // which matches the baseline from Measure.
    const int top = y + DescentOf(font, c) - g->height + 1;
    // Above and below, only the rows inside the clip are drawn. When none are left the width is
    // still returned, so the run goes on.
    const int first = std::max(0, clip.top - top), end = std::min<int>(g->height, clip.bottom - top);
    const bool partial = font.partialHue != 0;
    // Hue 0 means the glyph's own colours; others are one higher than the index of their record.
    const HueRecord* record = hue != 0 ? HueManager::Find(hue - 1) : nullptr;
    if (hue != 0 && !partial) SetCurrentHue(hue - 1);
    for (int row = first; row < end; ++row) {
        Color16* d = destination + static_cast<std::ptrdiff_t>(top + row) * pitch + x;
        const Color16* s = g->pixels.data() + static_cast<std::size_t>(row) * width;
        if (cfg::ShadedFonts) DrawShadedRow(d, s, width, row - first, record ? record->colors : nullptr, partial);
        else if (hue == 0) BlitSpanCopy(d, s, width);
        else if (partial) BlitSpanPartialHueOf(d, s, width, hue - 1);
        else BlitSpanHueKeyed(d, s, width);
        // The row was written in 555 colours, so just the pixels the glyph covered are converted.
        // The background between them must be left alone.
        if (cfg::use565)
            for (int i = 0; i < width; ++i)
                if (s[i]) d[i] = Widen555To565(d[i]);
        if (TextRecorder::g_on)
            for (int i = 0; i < width; ++i)
                if (s[i]) TextRecorder::TextPixel(d + i);
    }
    return width;
}

void DrawRun(const CFont& font, int number, int x, int y, int hue, std::string_view text, Color16* destination,
             int pitch, const ScreenRect& clip) {
    TextRecorder::BeginText(text, number);
    for (char c : text) {
        const int advance = DrawGlyphOf(font, x, y, hue, static_cast<unsigned char>(c), destination, pitch, clip);
        // A zero advance ends the run, be it from the clip's side edges or from a character
        // without a glyph, so nothing after it is drawn. EndText is still reached and closes the
        // recorder's text.
        if (advance == 0) break;
        x += advance;
    }
    TextRecorder::EndText();
}

// The text itself when it ends left of the clip's right edge, else as much of it as leaves room for "...".
std::string Ellipsized(const CFont& font, int x, std::string_view text, const ScreenRect& clip) {
    if (x + Width(font, text) <= clip.right) return std::string(text);
    const int dots = 3 * Width(font, static_cast<unsigned char>('.'));
    // Glyphs 8 wide and dots 3 wide, at x 0 with the right edge at 50: six characters need 48 + 9
    // = 57, five need 40 + 9 = 49, so five are kept. If nothing fits, the dots alone are returned.
    std::size_t n = text.size();
    while (n > 0 && x + Width(font, text.substr(0, n)) + dots > clip.right) --n;
    return std::string(text.substr(0, n)) + "...";
}

// The font's glyph of a unit: its code page 1252 byte, none for control and unmapped units.
char GlyphByteOf(char16_t unit) {
    if (unit < 0x20 || (unit >= 0x80 && unit < 0xA0)) return 0;
    const char byte = platform::UnitToCp1252(unit);
    // A question mark that the unit itself didn't ask for marks a failed conversion. It becomes 0,
    // which has no glyph and so ends the run in DrawRun.
    return byte == '?' && unit != u'?' ? 0 : byte;
}

} // namespace

int FontManager::DrawGlyph(int font, int x, int y, int hue, unsigned char c, Color16* destination, int pitch,
                           const ScreenRect& clip) {
    const CFont* f = DrawingFont(font, "FontManager::DrawGlyph");
    return f ? DrawGlyphOf(*f, x, y, hue, c, destination, pitch, clip) : 0;
}

int FontManager::DrawString(int x, int y, int font, int hue, const char* text, Color16* destination, int pitch,
                            const ScreenRect& clip) {
    const CFont* f = DrawingFont(font, "FontManager::DrawString");
    if (!f || !text) return 0;
    // The text is neither wrapped nor shortened; what passes the right edge is dropped glyph by
    // glyph.
    DrawRun(*f, font, x, y, hue, text, destination, pitch, clip);
    return 1;
}

int FontManager::DrawstringBuf(int x, int y, int font, int hue, const char* text, int wrapWidth,
                               Color16* destination, int pitch, const ScreenRect& clip, int indent, int lineHeight,
                               bool centred) {
    const CFont* f = DrawingFont(font, "FontManager::DrawstringBuf");
    if (!f || !text) return 0;
    const Wrapped w(*f, Bounded(text, "FontManager::DrawstringBuf"), wrapWidth, indent);
    int height = 0;
    for (std::size_t i = 0; i < w.lines.size(); ++i) {
        const std::string line = w.text(i);
        const Extent e = Measure(*f, line);
        const int left = centred ? x + (wrapWidth - e.width) / 2 : x;
        // DrawRun needs the baseline row, so the line's own baseline is added to its top.
        DrawRun(*f, font, left, y + height + e.baseline, hue, line, destination, pitch, clip);
        // A given lineHeight replaces the measured height for each line. The sum also counts lines
        // that the clip hid, so the result is the height of the whole text.
        height += lineHeight != 0 ? lineHeight : e.height;
    }
    return height;
}

int FontManager::DrawStringBufEllips(int x, int y, int font, int hue, const char* text, Color16* destination,
                                     int pitch, const ScreenRect& clip) {
    const CFont* f = DrawingFont(font, "FontManager::DrawStringBufEllips");
    if (!f || !text) return 0;
    // The text is bounded before the ellipsis is worked out, so an overlong text is logged and cut
    // first.
    DrawRun(*f, font, x, y, hue, Ellipsized(*f, x, Bounded(text, "FontManager::DrawStringBufEllips"), clip), destination,
            pitch, clip);
    return 1;
}

int FontManager::DrawStringW(int x, int y, int font, int hue, const char16_t* text, Color16* destination, int pitch,
                             const ScreenRect& clip) {
    const CFont* f = DrawingFont(font, "FontManager::DrawStringW");
    if (!f || !text) return 0;
    constexpr int kMaxUnits = 256;
    std::string bytes;
    // Units after the first 256 are dropped without a report, and if those 256 fit in the clip no
    // dots show it.
    for (int i = 0; i < kMaxUnits && text[i]; ++i) bytes += GlyphByteOf(text[i]);
    DrawRun(*f, font, x, y, hue, Ellipsized(*f, x, bytes, clip), destination, pitch, clip);
    return 1;
}
