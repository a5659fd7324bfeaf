/*
 * Provides string functions for zero-terminated 16-bit text: comparing, copying, converting to and
 * from 8-bit text and numbers, case folding and line-break rules. Most of them treat a null source
 * as empty text. Copying and joining write into buffers of the caller without knowing their size,
 * so the caller must provide room for the result and its terminator. The space width and the
 * outline are plain shared settings.
 */
#include "core/TextFunctions.h"

#include "core/Utilities.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr char16_t kEmpty[] = u"";

const char16_t* orEmpty(const char16_t* text) { return text ? text : kEmpty; }

char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Returns -1, 0 or 1 by unit value. It stops at a common terminator, so n may be larger than
// either text.
int compare(const char16_t* a, const char16_t* b, int n, bool noCase) {
    a = orEmpty(a);
    b = orEmpty(b);
    for (int i = 0; i < n; ++i) {
        const char16_t x = noCase ? asciiLower(a[i]) : a[i];
        const char16_t y = noCase ? asciiLower(b[i]) : b[i];
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
    return 0;
}

int digitValue(char16_t c, int base) {
    int v = -1;
    if (c >= u'0' && c <= u'9') v = c - u'0';
    else if (c >= u'a' && c <= u'z') v = c - u'a' + 10;
    else if (c >= u'A' && c <= u'Z') v = c - u'A' + 10;
    // A digit too large for the base counts as no digit: 'g' has the value 16 and is refused in
    // base 16.
    return v < base ? v : -1;
}

// Signs are accepted anywhere before the first foreign character, and each minus flips the result:
// "12-3" gives -123 and "--5" gives 5. Spaces end the number. The unsigned value wraps on
// overflow.
int parseNumber(const char16_t* text, int base) {
    text = orEmpty(text);
    bool negative = false;
    unsigned value = 0;
    for (; *text; ++text) {
        if (*text == u'-') negative = !negative;
        else if (*text == u'+') continue;
        else if (const int d = digitValue(*text, base); d >= 0) value = value * static_cast<unsigned>(base) + d;
        else break;
    }
    return static_cast<int>(negative ? 0u - value : value);
}

// Older code-page positions of accented letters, to Latin-1.
constexpr char16_t kOldCodePage[][2] = {
    {0x80, 0xC7}, {0x81, 0xFC}, {0x82, 0xE9}, {0x83, 0xE3}, {0x84, 0xE4}, {0x85, 0xE0}, {0x87, 0xE7},
    {0x88, 0xEA}, {0x89, 0xEB}, {0x8A, 0xE8}, {0x8B, 0xEF}, {0x8C, 0xEE}, {0x8E, 0xC4}, {0x90, 0xEB},
    {0x93, 0xF4}, {0x94, 0xF6}, {0x96, 0xFB}, {0x97, 0xF9}, {0x99, 0xD6}, {0x9A, 0xDC},
};

// Units that must not be the last before a break. 0x0022 and 0x0027 are in both lists, so no break
// is allowed on either side of them.
constexpr char16_t kNoBreakAfter[] = {0x0022, 0x0024, 0x0027, 0x0028, 0x005B, 0x005C, 0x007B, 0x00A3,
                                      0x00A5, 0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x3014, 0xFF04,
                                      0xFF08, 0xFF3B, 0xFF5B, 0xFF62, 0xFFE1, 0xFFE5};

constexpr char16_t kNoBreakBefore[] = {
    0x0021, 0x0022, 0x0025, 0x0027, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003F, 0x005D, 0x007D, 0x00A2,
    0x00B0, 0x2030, 0x2032, 0x2033, 0x2103, 0x3001, 0x3002, 0x3005, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011,
    0x3015, 0x309B, 0x309C, 0x309D, 0x309E, 0x30FB, 0x30FD, 0x30FE, 0xFF01, 0xFF05, 0xFF09, 0xFF0C, 0xFF0E,
    0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D, 0xFF61, 0xFF63, 0xFF64, 0xFF65, 0xFF9E, 0xFF9F, 0xFFE0};

// The 0xFF00 forms in the two lists lie outside these ranges, so they matter only beside a
// character that is inside.
bool isCjk(char16_t c) {
    return (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF);
}

template <std::size_t N>
bool listed(const char16_t (&list)[N], char16_t c) {
    return std::find(std::begin(list), std::end(list), c) != std::end(list);
}

int g_spaceWidth = 8;
std::uint8_t g_outline = 0;

} // namespace

int WideLen(const char16_t* text) {
    int n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

// The extra unit brings the terminator of a into the comparison, so "ab" sorts before "abc"
// instead of equal to it.
int WideCmp(const char16_t* a, const char16_t* b) { return compare(a, b, WideLen(a) + 1, false); }
int WideCmpNoCase(const char16_t* a, const char16_t* b) { return compare(a, b, WideLen(a) + 1, true); }
int WideCmpNoCaseN(const char16_t* a, const char16_t* b, int n) { return compare(a, b, n, true); }

char16_t* WideCopy(char16_t* dst, const char16_t* src) {
    const int n = WideLen(src);
    // Copies the terminator too. The two ranges may overlap, and a null source leaves an empty
    // string.
    std::memmove(dst, orEmpty(src), sizeof(char16_t) * (static_cast<std::size_t>(n) + 1));
    return dst;
}

// Here n is the size of dst including the terminator, so 4 copies at most three units. With a null
// argument or n below 1, dst is left untouched.
void WideCopyN(char16_t* dst, const char16_t* src, int n) {
    if (!dst || !src || n <= 0) return;
    int i = 0;
    for (; i < n - 1 && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
}

// The caller owns the copy; null gives an empty string, not a null pointer.
std::unique_ptr<char16_t[]> WideDup(const char16_t* text) {
    const int n = WideLen(text);
    auto copy = std::make_unique<char16_t[]>(static_cast<std::size_t>(n) + 1);
    WideCopy(copy.get(), text);
    return copy;
}

void AsciiToWide(char16_t* dst, const char* src) {
    if (!src) src = "";
    for (; *src; ++src) *dst++ = platform::Cp1252ToUnit(static_cast<unsigned char>(*src));
    *dst = 0;
}

void AsciiToWide2(char16_t* dst, const char* src) { AsciiToWide(dst, src); }

void WideToAsciiLow(char* dst, const char16_t* src) {
    for (src = orEmpty(src); *src; ++src) *dst++ = platform::UnitToCp1252(*src);
    *dst = 0;
}

void WideToAscii(char* dst, const char16_t* src) {
    // Units from 128 up are dropped, so the result can be shorter than the source; WideToAsciiLow
    // writes one character for each unit.
    for (src = orEmpty(src); *src; ++src)
        if (*src < 128) *dst++ = static_cast<char>(*src);
    *dst = 0;
}

char16_t* WideCat(char16_t* dst, const char16_t* src) {
    WideCopy(dst + WideLen(dst), src);
    return dst;
}

char16_t* WideCatAscii(char16_t* dst, const char* src) {
    AsciiToWide(dst + WideLen(dst), src);
    return dst;
}

bool WideIsSpace(char16_t c) { return c == u' '; }
bool WideIsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int WideAtoi(const char16_t* text) { return parseNumber(text, 10); }
int WideHexAtoi(const char16_t* text) { return parseNumber(text, 16); }

char16_t* WideItoa(int n, char16_t* out, int base) {
    // An unusable base falls back to 10.
    if (base < 2 || base > 36) base = 10;
    // Negating as unsigned also handles the smallest int, whose magnitude does not fit an int.
    unsigned value = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    // Ten digits hold any int in base 10 or above. They are produced lowest first and copied out
    // in reverse.
    char16_t digits[10];
    int count = 0;
    do {
        const unsigned d = value % static_cast<unsigned>(base);
        digits[count++] = static_cast<char16_t>(d < 10 ? u'0' + d : u'a' + d - 10);
        value /= static_cast<unsigned>(base);
    } while (value && count < 10);
    char16_t* p = out;
    if (n < 0) *p++ = u'-';
    while (count) *p++ = digits[--count];
    *p = 0;
    return out;
}

char16_t WideCaseFold(char16_t c) {
    // Old positions are translated before folding, so 0x80 becomes 0xC7 and then 0xE7.
    for (const auto& pair : kOldCodePage)
        if (pair[0] == c) {
            c = pair[1];
            break;
        }
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    // U+00D7 and U+00F7 (multiplication and division signs) are not letters.
    if (c >= 0xC0 && c <= 0xDD && c != 0xD7) return static_cast<char16_t>(c + 32);
    // U+0139..U+0148 pair an odd capital with the even small letter after it.
    if (c >= 0x139 && c <= 0x148) return static_cast<char16_t>(c + (c & 1));
    // Here the capital is even and its small letter follows, as 0x100 and 0x101. The odd-capital
    // range must be handled first, since this step would leave 0x139 unchanged.
    if (c >= 0x100 && c <= 0x176) return static_cast<char16_t>(c | 1);
    if (c >= 0x179 && c <= 0x17D) return static_cast<char16_t>(c + (c & 1));
    return c;
}

// Tells whether a line may break between a and b, which needs at least one CJK character. Between
// 0x4E00 and 0x3002 the answer is no, because 0x3002 may not begin a line; in the reverse order it
// is yes.
bool UnicodeCanBreak(char16_t a, char16_t b) {
    if (a == 0 || b == 0 || (!isCjk(a) && !isCjk(b))) return false;
    return !listed(kNoBreakAfter, a) && !listed(kNoBreakBefore, b);
}

const char* CopyNameUpToParen(const char* text) {
    // Each call overwrites the result of the one before, so a caller that keeps the name must copy
    // it.
    static char buffer[256];
    if (!text) text = "";
    std::size_t n = std::strcspn(text, "(");
    // Drops one space before the parenthesis: "Anna (x)" has it at 5 and yields the four letters
    // "Anna". Without a parenthesis, a trailing space stays.
    if (text[n] == '(' && n > 0 && text[n - 1] == ' ') --n;
    n = std::min(n, sizeof buffer - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return buffer;
}

int UnicodeGetSpaceWidth() { return g_spaceWidth; }

void UnicodeSetSpaceWidth(int width) {
    // The check only shows a message; the width is stored either way.
    if (width < 1 || width > 20)
        ShowMessageBox("Unreasonable width of space character.", "UnicodeSetSpaceWidth()", false);
    g_spaceWidth = width;
}

std::uint8_t UnicodeGetOutline() { return g_outline; }
void UnicodeSetOutline(std::uint8_t outline) { g_outline = outline; }
