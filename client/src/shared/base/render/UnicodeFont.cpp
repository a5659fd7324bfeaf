/*
 * Measures, wraps and draws UTF-16 text in 16-bit pixel buffers, with glyphs read straight from
 * font files mapped into memory. The current font and style are shared state that changes both
 * widths and pixels, so a text must be measured and drawn under the same settings. The files are
 * loaded on first need. Wrapped measuring, caret placement and drawing all split the text through
 * the same function, which keeps their lines in agreement. HTML colour parsing and a set of
 * feature flags live here too.
 */
#include "render/UnicodeFont.h"

#include "core/ByteOrder.h"
#include "core/CApp.h"
#include "core/FileManager.h"
#include "core/QXReport.h"
#include "core/TextFunctions.h"
#include "render/TextRecorder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace {

constexpr int kFonts = 3;
// The table at the start of a font file has one four-byte offset for each of the 65536 UTF-16
// units.
constexpr std::size_t kTableBytes = 65536 * 4;
constexpr int kUnderlineRow = 14;

// Each mask holds several bits, and any one of them set in a style is enough to switch the trait
// on.
constexpr std::uint32_t kItalic = 0x1048, kBold = 0xB90, kUnderline = 0x10120, kSmallFont = 0x2, kBigFont = 0x704;

struct State {
    // Owns the mappings that images and the glyph pointers look into, so they have to stay open as
    // long as glyphs are used.
    std::array<std::unique_ptr<CMMF>, kFonts> maps;
    std::array<std::span<const std::uint8_t>, kFonts> images;
    bool loaded = false;
    int font = 0;
    std::uint32_t style = 0;
    struct Saved {
        int font;
        std::uint32_t style;
    };
    std::vector<Saved> saved;
    std::uint32_t featureFlags = 0;
};
State g;

// An empty image stands for a file that could not be mapped.
bool Available(int font) { return font >= 0 && font < kFonts && !g.images[font].empty(); }

// A font whose file could not be mapped gives way to font 0.
int Usable(int font) { return !g.loaded || Available(font) ? font : 0; }

// The small font wins when bits of both sizes are set, and with neither the middle choice, font 1,
// is used.
int FontForStyle(std::uint32_t style) {
    if (style & kSmallFont) return 2;
    return style & kBigFont ? 0 : 1;
}

// A view into the mapped file, not a copy of the bits.
struct Glyph {
    const std::uint8_t* bits = nullptr;
    int xOffset = 0, yOffset = 0, width = 0, height = 0;
    // Rows are padded to whole bytes: a width of 10 takes 2.
    int stride() const { return (width + 7) / 8; }
    // The leftmost pixel is the highest bit. Column 9 is in the row's second byte under mask 0x40.
    bool ink(int row, int column) const { return bits[row * stride() + column / 8] & (0x80 >> (column % 8)); }
};

// The current font's glyph; none where its offset or its bits lie outside the file.
bool Lookup(char16_t c, Glyph& out) {
    if (!g.loaded) LoadUnicodeFont();
    const std::span<const std::uint8_t> image = g.images[Usable(g.font)];
    // The unit itself is the index: 0x41 has its offset at byte 260.
    const std::size_t entry = std::size_t{c} * 4;
    if (entry + 4 > image.size()) return false;
    const std::size_t at = ReadLE32U(image.data() + entry);
    // Offset 0 means there is no glyph. The test against the size comes before the subtraction,
    // which is unsigned and would otherwise wrap round.
    if (at == 0 || at > image.size() || image.size() - at < 4) return false;
    const std::uint8_t* p = image.data() + at;
    // Four header bytes come before the bits: the two offsets are signed and can move the glyph
    // left or up, while width and height are unsigned.
    Glyph glyph{p + 4, static_cast<std::int8_t>(p[0]), static_cast<std::int8_t>(p[1]), p[2], p[3]};
    if (image.size() - at - 4 < static_cast<std::size_t>(glyph.stride()) * glyph.height) return false;
    // Written only on success, so a caller's zeroed glyph stays zeroed when nothing is found.
    // UnicodeCharWidth relies on this.
    out = glyph;
    return true;
}

bool IsBreakUnit(char16_t c) { return c == u' ' || c == u'\n' || c == u'\r'; }

// Turns null into an empty text, so the loops over it need no test of their own.
std::u16string_view View(const char16_t* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// What a character moves the pen by when drawn: nothing without a glyph.
int DrawnAdvance(char16_t c) { return UnicodeHasGlyph(c) ? UnicodeCharWidth(c) : 0; }

// The width as painted. Unlike UnicodeStringWidth it leaves out characters without a glyph, which
// the drawing skips.
int DrawnWidth(std::u16string_view text) {
    int sum = 0;
    for (char16_t c : text) sum += DrawnAdvance(c);
    return sum;
}

// Returns the index of the line's last character, -1 for an empty line before a line feed or
// carriage return, or -2 when no break is needed. With "ab cd", 10 pixels per character and a
// width of 35, the sum passes the width at c, and the candidate noted at the space gives 1.
int FindBreak(std::u16string_view text, int width) {
    int sum = 0, candidate = -1;
    for (int j = 0; j < static_cast<int>(text.size()); ++j) {
        const char16_t c = text[j];
        if (j > 1 && (c == u' ' || UnicodeCanBreak(text[j - 1], c))) candidate = j - 1;
        if (c == u'\n' || c == u'\r') return j - 1;
        sum += UnicodeCharWidth(c);
        // Without a candidate the line is cut before the character that does not fit. If that is
        // the very first one, -2 makes the caller keep the rest as one line, as cutting there
        // would never advance.
        if (sum > width) return candidate >= 0 ? candidate : j == 0 ? -2 : j - 1;
    }
    return -2;
}

// The wrapped lines as {start, count} in the text; the space, line feed or carriage return that
// ends a line belongs to none.
struct Line {
    int start, count;
};
// Gives at least one line, even for an empty text. "ab cd" broken after b becomes {0, 2} and {3,
// 2}.
std::vector<Line> Wrap(std::u16string_view text, int wrapWidth) {
    std::vector<Line> lines;
    int pos = 0;
    const int length = static_cast<int>(text.size());
    for (;;) {
        // The result counts from pos, not from the start of the text.
        const int b = FindBreak(text.substr(pos), wrapWidth);
        if (b == -2) break;
        lines.push_back({pos, b + 1});
        pos += b + 1;
        // Only one break character is taken, so a second space or line feed starts the next line.
        if (pos < length && IsBreakUnit(text[pos])) ++pos;
    }
    // The rest of the text, which is empty when the text ends in a line feed.
    lines.push_back({pos, length - pos});
    return lines;
}

void Caret(std::u16string_view text, const std::vector<Line>& lines, int n, int& x, int& y) {
    n = std::clamp(n, 0, static_cast<int>(text.size()));
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const Line& l = lines[k];
        // A position at the end of a line stays there and does not move to the next. With lines
        // {0, 2} and {3, 2}, position 2 is behind the first line and 3 starts the second. The last
        // line takes whatever remains.
        if (n <= l.start + l.count || k + 1 == lines.size()) {
            x = DrawnWidth(text.substr(l.start, std::max(0, n - l.start)));
            y = kUnicodeLineHeight * static_cast<int>(k);
            return;
        }
    }
}

// Pixel writes of text go through put, which is where clipping is enforced and the recorder is
// told.
class LinePainter {
public:
    LinePainter(Color16* destination, int pitch, const ScreenRect& clip)
        : d_(destination), pitch_(pitch), clip_(clip) {}

    void put(int x, int y, Color16 colour) const {
        if (x >= clip_.left && x < clip_.right && y >= clip_.top && y < clip_.bottom) {
            // The pitch is counted in pixels, not bytes.
            Color16* at = d_ + static_cast<std::ptrdiff_t>(y) * pitch_ + x;
            *at = colour;
            // Follows the write because the recorder reads the value back from the buffer.
            TextRecorder::Pixel(at);
        }
    }

    // Both ends are included.
    void underline(int from, int to, int y, Color16 colour) const {
        for (int x = from; x <= to; ++x) put(x, y, colour);
    }

    void glyph(const Glyph& glyph, int x, int y, Color16 colour, bool italic, bool bold, bool outline) const {
        // Halves the three 5-bit channels at once. The mask removes the bit that each channel
        // shifts into the one below: 0x7FFF becomes 0x3DEF.
        const Color16 shadow = static_cast<Color16>((colour >> 1) & 0x3DEF);
        for (int row = 0; row < glyph.height; ++row) {
            const int py = y + glyph.yOffset + row;
            if (py < clip_.top || py >= clip_.bottom) continue;
            // Slants by one pixel for two rows, with the bottom row fixed: in a glyph 10 rows high
            // the top row moves 4 to the right.
            const int shift = italic ? (glyph.height - row - 1) / 2 : 0;
            bool first = true;
            for (int column = 0; column < glyph.width; ++column) {
                const int px = x + glyph.xOffset + column;
                if (!glyph.ink(row, column) || px < clip_.left || px >= clip_.right) continue;
                // With the outline on, the first inked pixel inside the clip in each row gets the
                // darker shade.
                const Color16 c = outline && first ? shadow : colour;
                first = false;
                const int shifted = px + shift;
                if (shifted < clip_.right) put(shifted, py, c);
                // Bold repeats the pixel one to the right; an inked neighbour in the next column
                // then paints over it.
                if (bold && shifted + 1 < clip_.right) put(shifted + 1, py, c);
            }
        }
    }

private:
    Color16* d_;
    int pitch_;
    ScreenRect clip_;
};

int DrawLine(Color16* destination, int pitch, std::u16string_view text, int x, int y, Color16 colour,
             const ScreenRect& clip, Color16 selected, int first, int last) {
    if (!g.loaded) LoadUnicodeFont();
    // Having no usable font is the only case that returns 0. A null destination draws nothing and
    // still returns 1.
    if (!Available(Usable(g.font))) return 0;
    if (!destination) return 1;
    const LinePainter paint(destination, pitch, clip);
    const bool italic = UnicodeIsItalic(), bold = UnicodeIsBold(), underline = UnicodeIsUnderline();
    const bool outline = UnicodeGetOutline() != 0;
    // There is no return between here and EndText, so a text begun is also ended.
    TextRecorder::BeginText(text, 100 + Usable(g.font));
    for (int i = 0; i < static_cast<int>(text.size()); ++i) {
        const char16_t c = text[i];
        // Both ends of the selection are included and count from the start of this line. A range
        // with last below first selects nothing.
        const Color16 col = i >= first && i <= last ? selected : colour;
        Glyph glyph;
        // A character without a glyph neither draws nor moves the pen, which is what DrawnAdvance
        // assumes when measuring.
        if (c != u' ' && !Lookup(c, glyph)) continue;
        if (c != u' ') paint.glyph(glyph, x, y, col, italic, bold, outline);
        const int advance = UnicodeCharWidth(c);
        // Runs over the whole advance, spaces included, so the line under a text has no gaps.
        if (underline) paint.underline(x, x + advance - 1, y + kUnderlineRow, col);
        x += advance;
    }
    TextRecorder::EndText();
    return 1;
}

void DrawText(Color16* destination, int wrapWidth, int pitch, const char16_t* text, int x, int y, Color16 colour,
              const ScreenRect& clip, bool centred, Color16 selected, int first, int last) {
    if (!text) return;
    const std::u16string_view all(text);
    const std::vector<Line> lines = Wrap(all, wrapWidth);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::u16string_view line = all.substr(lines[k].start, lines[k].count);
        // Uses the painted width: a line of 120 in a wrap width of 200 starts 40 to the right of
        // x.
        const int left = centred ? x + (wrapWidth - DrawnWidth(line)) / 2 : x;
        // The selection is shifted to the line's own indices: 10 to 15 in a line starting at 12
        // becomes -2 to 3, which selects its first four characters.
        DrawLine(destination, pitch, line, left, y + kUnicodeLineHeight * static_cast<int>(k), colour, clip, selected,
                 first - lines[k].start, last - lines[k].start);
    }
}

} // namespace

void LoadUnicodeFont() {
    // Set before the work so that Lookup does not start the loading again, and because Usable
    // checks fonts only once this is true.
    g.loaded = true;
    for (int i = 0; i < kFonts; ++i) {
        char name[32];
        if (i == 0) std::snprintf(name, sizeof name, "unifont.mul");
        else std::snprintf(name, sizeof name, "unifont%d.mul", i);
        FILE* file = FileManager::open(name, "rb");
        if (!file) QXReport::fatal("LoadUnicodeFont(): cannot open file '%s'.\n", CApp::MakeInstallPath(name));
        // Mapped where the search found it.
        const std::string path = FileManager::actualPath(file);
        // The file was opened only to learn which path the search picked; the mapping opens it
        // again by that path.
        FileManager::close(file);
        g.maps[i] = std::make_unique<CMMF>(path.c_str());
        const std::uint8_t* view = g.maps[i]->Open();
        g.images[i] = view ? std::span<const std::uint8_t>(view, static_cast<std::size_t>(g.maps[i]->size()))
                           : std::span<const std::uint8_t>();
        // A short file is reported but still used, since Lookup checks bounds and treats entries
        // beyond the end as missing glyphs.
        if (g.images[i].size() < kTableBytes)
            QXReport::error("LoadUnicodeFont(): '%s' holds %d bytes, less than its glyph table. glyphs past it are "
                            "missing.\n",
                            path.c_str(), static_cast<int>(g.images[i].size()));
    }
    // A font chosen before loading was accepted unchecked, so it is checked now.
    g.font = Usable(g.font);
}

bool UnicodeFontsLoaded() { return g.loaded; }

int UnicodeGetFont() { return g.font; }

// Out-of-range numbers fall back to font 0, as do fonts that turned out to be unmapped.
void UnicodeSetFont(int font) { g.font = font >= 0 && font < kFonts ? Usable(font) : 0; }

void UnicodePushStyle(std::uint32_t style) {
    // The font is saved beside the style because UnicodeSetFont can change it separately, so the
    // style alone could not restore it.
    g.saved.push_back({g.font, g.style});
    g.style = style;
    UnicodeSetFont(FontForStyle(style));
}

void UnicodePopStyle() {
    if (g.saved.empty()) {
        QXReport::warning("UnicodePopStyle: no style was pushed. keeping the current one.\n");
        return;
    }
    const State::Saved saved = g.saved.back();
    g.saved.pop_back();
    g.style = saved.style;
    // Goes through the setter again because the saved font may date from before the files were
    // loaded.
    UnicodeSetFont(saved.font);
}

std::uint32_t UnicodeGetStyle() { return g.style; }
bool UnicodeIsItalic() { return g.style & kItalic; }
bool UnicodeIsBold() { return g.style & kBold; }
bool UnicodeIsUnderline() { return g.style & kUnderline; }
bool UnicodeStyleBit14() { return g.style & 0x4000; }
bool UnicodeStyleBit15() { return g.style & 0x8000; }

// Null comes back both for a space and for a missing glyph. The space has its width filled in,
// while a missing glyph leaves all four values at 0.
const std::uint8_t* UnicodeGetGlyph(char16_t c, int& xOffset, int& yOffset, int& width, int& height) {
    xOffset = yOffset = width = height = 0;
    if (c == u' ') {
        width = UnicodeGetSpaceWidth();
        return nullptr;
    }
    Glyph glyph;
    if (!Lookup(c, glyph)) return nullptr;
    xOffset = glyph.xOffset;
    yOffset = glyph.yOffset;
    width = glyph.width;
    height = glyph.height;
    return glyph.bits;
}

bool UnicodeHasGlyph(char16_t c) {
    Glyph glyph;
    return c == u' ' || Lookup(c, glyph);
}

int UnicodeCharWidth(char16_t c) {
    if (c == u' ') return UnicodeGetSpaceWidth();
    Glyph glyph;
    // The result is ignored on purpose of the sum below: a missing glyph leaves zeros, and a plain
    // style then gives a width of 1.
    Lookup(c, glyph);
    // One pixel of spacing is added, which the outline takes away, and italic and bold add one
    // each. Offset 1 and width 6 give 8, or 7 with the outline, or 10 in bold italic without it.
    return glyph.xOffset + glyph.width + 1 - (UnicodeGetOutline() ? 1 : 0) + (UnicodeIsItalic() ? 1 : 0) +
           (UnicodeIsBold() ? 1 : 0);
}

int UnicodeStringWidth(const char16_t* text) {
    int sum = 0;
    for (char16_t c : View(text)) sum += UnicodeCharWidth(c);
    return sum;
}

// Stops at the terminator if that comes before n.
int UnicodeWidthN(int n, const char16_t* text) {
    int sum = 0;
    for (int i = 0; text && i < n && text[i]; ++i) sum += UnicodeCharWidth(text[i]);
    return sum;
}

int UnicodeWordWidth(const char16_t* text) {
    int sum = 0;
    for (int i = 0; text && text[i] && text[i] != u' '; ++i) {
        sum += UnicodeCharWidth(text[i]);
        if (text[i + 1] && text[i + 2] && UnicodeCanBreak(text[i + 1], text[i + 2])) break;
    }
    return sum;
}

// Finds the character whose right edge reaches x. With advances of 8 and x = 20 the sums run 8,
// 16, 24 and the result is 2. Beyond the text it is the text's length.
int UnicodeCharAtX(const char16_t* text, int x) {
    int n = 0;
    for (int sum = 0; text && text[n]; ++n) {
        sum += DrawnAdvance(text[n]);
        if (sum >= x) break;
    }
    return n;
}

int UnicodeFindBreak(const char16_t* text, int width) { return FindBreak(View(text), width); }

void UnicodeCalcInfoLine(const char16_t* text, int& width, int& height, int& third) {
    height = kUnicodeLineHeight;
    third = 0;
    // Null is reported and then measured as an empty text, so the outputs are still set.
    if (!text) QXReport::error("UnicodeCalcInfo: text == 0. code may have crashed. setting width to 0.\n");
    width = DrawnWidth(View(text));
}

void UnicodeCalcInfo(const char16_t* text, int wrapWidth, int& widest, int& height, int& third) {
    // Null leaves the three outputs as the caller had them.
    if (!text) return;
    const std::u16string_view all(text);
    const std::vector<Line> lines = Wrap(all, wrapWidth);
    widest = 0;
    for (const Line& l : lines) widest = std::max(widest, DrawnWidth(all.substr(l.start, l.count)));
    height = kUnicodeLineHeight * static_cast<int>(lines.size());
    third = 0;
}

void UnicodeCalcInfoN(int n, const char16_t* text, int wrapWidth, int& x, int& y) {
    x = y = 0;
    if (!text) return;
    const std::u16string_view all(text);
    Caret(all, Wrap(all, wrapWidth), n, x, y);
}

int UnicodeFitChars(const char16_t* text, int wrapWidth, int boxWidth, int boxHeight) {
    if (!text) return 0;
    const std::u16string_view all(text);
    const std::vector<Line> lines = Wrap(all, wrapWidth);
    // Counts down from the whole text because x starts again on each line, so it does not simply
    // grow with n. The first hit is then the longest fitting count. The wrapping does not depend
    // on n and is done once.
    for (int n = static_cast<int>(all.size()); n > 0; --n) {
        int x = 0, y = 0;
        Caret(all, lines, n, x, y);
        if (x <= boxWidth && y <= boxHeight) return n;
    }
    return 0;
}

int UnicodeDrawLine(Color16* destination, int pitch, const char16_t* text, int x, int y, Color16 colour,
                    const ScreenRect& clip) {
    // The range -1 to -2 is empty, so no character takes the selected colour.
    return DrawLine(destination, pitch, View(text), x, y, colour, clip, colour, -1, -2);
}

int UnicodeDrawLineSel(Color16* destination, int pitch, const char16_t* text, int x, int y, Color16 colour,
                       const ScreenRect& clip, Color16 selectedColour, int firstSelected, int lastSelected) {
    return DrawLine(destination, pitch, View(text), x, y, colour, clip, selectedColour, firstSelected, lastSelected);
}

void UnicodeDrawText(Color16* destination, int wrapWidth, int pitch, const char16_t* text, int x, int y,
                     Color16 colour, const ScreenRect& clip, bool centred) {
    DrawText(destination, wrapWidth, pitch, text, x, y, colour, clip, centred, colour, -1, -2);
}

void UnicodeDrawTextSel(Color16* destination, int wrapWidth, int pitch, const char16_t* text, int x, int y,
                        Color16 colour, const ScreenRect& clip, Color16 selectedColour, int firstSelected,
                        int lastSelected) {
    DrawText(destination, wrapWidth, pitch, text, x, y, colour, clip, false, selectedColour, firstSelected,
             lastSelected);
}

// Colours have five bits each for red, green and blue, so RED is 0x7C00. BLACK is 1 and not 0, the
// value that keyed copies leave out.
int HtmlColorByName(const char16_t* name) {
    static constexpr struct {
        const char16_t* name;
        int colour;
    } kColours[] = {
        {u"BLACK", 0x0001},      {u"RED", 0x7C00},        {u"LIME", 0x03E0},        {u"BLUE", 0x001F},
        {u"YELLOW", 0x7FE0},     {u"MAGENTA", 0x7C1F},    {u"FUCHSIA", 0x7C1F},     {u"CYAN", 0x03FF},
        {u"AQUA", 0x03FF},       {u"WHITE", 0x7BDE},      {u"DARKRED", 0x3C00},     {u"MAROON", 0x3C00},
        {u"GREEN", 0x01E0},      {u"DARKGREEN", 0x0168},  {u"DARKBLUE", 0x000F},    {u"NAVY", 0x000F},
        {u"DARKYELLOW", 0x3DE0}, {u"OLIVE", 0x3DE0},      {u"DARKMAGENTA", 0x3C0F}, {u"PURPLE", 0x3C0F},
        {u"DARKCYAN", 0x01EF},   {u"TEAL", 0x01EF},       {u"GRAY", 0x3DEF},        {u"GREY", 0x3DEF},
    };
    if (!name) return -1;
    // Only as many characters as the entry has are compared, ignoring case, so whatever follows
    // the colour name does not matter.
    for (const auto& entry : kColours)
        if (WideCmpNoCaseN(name, entry.name, WideLen(entry.name)) == 0) return entry.colour;
    return -1;
}

int ParseHtmlColorValue(const char16_t* text) {
    if (!text) return -1;
    if (text[0] == u'#') {
        const auto rgb = static_cast<std::uint32_t>(WideHexAtoi(text + 1));
        // Keeps the top five bits of each 8-bit channel: #FF8000 gives 31, 16 and 0, which is
        // 0x7E00.
        return static_cast<int>((((rgb >> 19) & 0x1F) << 10) | (((rgb >> 11) & 0x1F) << 5) | ((rgb >> 3) & 0x1F));
    }
    // A decimal number is taken as the finished colour value without conversion. Anything else,
    // names included, gives -1.
    return WideIsDigit(text[0]) ? WideAtoi(text) : -1;
}

std::uint32_t GetFeatureFlags() { return g.featureFlags; }
void SetFeatureFlags(std::uint32_t flags) { g.featureFlags = flags; }
