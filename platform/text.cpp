/*
 * Converts text between UTF-8, UTF-16 and the single-byte Windows-1252 page. The UTF-16 unit is
 * the meeting point: Utf8ToCp1252 goes through Utf8ToUtf16 and then maps unit by unit, while
 * Cp1252ToUtf8 maps each byte to a unit and encodes that. No error is reported: a truncated UTF-8
 * sequence becomes U+FFFD, and a unit the page cannot hold becomes a question mark.
 */
#include "platform/text.h"

#include <cstdint>

namespace platform {
namespace {

// Units of bytes 0x80..0x9F; 0 marks a byte the page leaves undefined (kept as its own value).
constexpr char16_t kHigh[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E,
    0x0178};

// The lead byte's high bits tell the length and each later byte carries six bits: 0x20AC gives E2
// 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one code point; malformed input gives U+FFFD and advances one byte.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80) return b0;
    int extra = (b0 >= 0xF0 && b0 < 0xF8) ? 3 : (b0 >= 0xE0) ? 2 : (b0 >= 0xC0) ? 1 : -1;
    // i already stands past the lead byte, so only the bytes still to come are counted. Returning
    // here leaves i there, and decoding resumes at the very next byte.
    if (extra < 0 || i + extra > s.size()) return 0xFFFD;
    // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for one, two or three
    // following bytes.
    char32_t cp = b0 & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (b & 0x3F);
    }
    i += extra;
    return cp;
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = nextCodePoint(utf8, i);
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            // Splits the 20 bits left after the subtraction into a surrogate pair: 0x1F600 leaves
            // 0xF600, giving 0xD83D and 0xDE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp > 0xFFFF ? 0xFFFD : cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        }
        appendUtf8(out, cp);
    }
    return out;
}

char16_t Cp1252ToUnit(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0 && kHigh[byte - 0x80] != 0) return kHigh[byte - 0x80];
    return byte;
}

char UnitToCp1252(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit < 0x100)) return static_cast<char>(unit);
    // The table's 0 entries cannot match here, since a unit of 0 has already returned above.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == unit) return static_cast<char>(0x80 + i);
    // Mirrors Cp1252ToUnit for undefined bytes: 0x81 maps to itself both ways, while unit 0x80
    // falls through to the question mark.
    if (unit >= 0x80 && unit < 0xA0 && kHigh[unit - 0x80] == 0) return static_cast<char>(unit);
    return '?';
}

std::string Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    for (char16_t u : Utf8ToUtf16(utf8)) out += UnitToCp1252(u);
    return out;
}

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    for (char c : text) appendUtf8(out, Cp1252ToUnit(static_cast<unsigned char>(c)));
    return out;
}

} // namespace platform
