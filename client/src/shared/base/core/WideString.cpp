/*
 * Builds, compares and takes apart UTF-16 text held in a TextBuffer. Changes go through the
 * buffer's assign, append and truncate, while 8-bit input is converted one character at a time
 * from code page 1252. The searches and comparisons read through c_str and length, and have to
 * cope with an object that has no buffer.
 */
#include "core/WideString.h"

#include "core/TextFunctions.h"
#include "platform/text.h"

#include <cstring>

namespace {

constexpr char16_t kEmpty[] = u"";

// The decimal digits from i on; i ends after them.
int readDigits(const char16_t* text, int length, int& i) {
    // Unsigned, so a number too long for 32 bits wraps instead of being undefined. No digit at i
    // gives 0.
    unsigned value = 0;
    for (; i < length && WideIsDigit(text[i]); ++i) value = value * 10 + (text[i] - u'0');
    return static_cast<int>(value);
}

} // namespace

CWideString::CWideString() { text_.allocate(1); }

CWideString::CWideString(const char16_t* text) {
    if (text) text_.assign(text, WideLen(text));
}

CWideString::CWideString(const char* text) {
    if (!text) return;
    const int n = static_cast<int>(std::strlen(text));
    // Takes the room up front; with growth 1, appending unit by unit could otherwise reallocate
    // each time.
    text_.allocate(n + 1);
    for (int i = 0; i < n; ++i) AppendChar(platform::Cp1252ToUnit(static_cast<unsigned char>(text[i])));
}

void CWideString::Append(const char16_t* text) { text_.append(text, WideLen(text)); }

void CWideString::Assign(const char16_t* text) { text_.assign(text, WideLen(text)); }

CWideString& CWideString::operator=(const char16_t* text) {
    Assign(text);
    return *this;
}

CWideString& CWideString::operator+=(const CWideString& other) {
    text_.append(other.c_str(), other.length());
    return *this;
}

void CWideString::AppendInt(int n) {
    // The longest result, -2147483648, needs 11 units and the terminator.
    char16_t digits[12];
    Append(WideItoa(n, digits, 10));
}

void CWideString::AppendChar(char16_t c) { text_.append(&c, 1); }

bool CWideString::EqualsNoCase(const CWideString& other) const { return WideCmpNoCase(c_str(), other.c_str()) == 0; }

bool CWideString::MatchesAscii(const char* text) const {
    if (!c_str() || !text) return false;
    // An empty string that has a buffer matches any text, since the loop never runs.
    for (int i = 0; i < length(); ++i)
        if (!text[i] || c_str()[i] != platform::Cp1252ToUnit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

bool CWideString::StartsWithAscii(const char* text) const {
    if (!c_str() || !text) return false;
    for (int i = 0; text[i]; ++i)
        if (i >= length() || c_str()[i] != platform::Cp1252ToUnit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

const char16_t* CWideString::At(int i) const { return i >= 0 && i < length() ? c_str() + i : kEmpty; }

void CWideString::After(CWideString& out, char16_t key) const {
    for (int i = 0; i < length(); ++i)
        if (c_str()[i] == key) {
            out.Assign(c_str() + i + 1);
            return;
        }
    out.Assign(kEmpty);
}

void CWideString::ParseRange(int& a, int& b) const {
    a = b = 0;
    int i = 0;
    while (i < length() && c_str()[i] != u'[') ++i;
    if (i >= length()) return;
    // The increment steps past the bracket before reading: "[12-40]" gives 12 and 40, and "[7]"
    // gives 7 and leaves b at 0.
    a = readDigits(c_str(), length(), ++i);
    while (i < length() && c_str()[i] != u'-' && c_str()[i] != u']') ++i;
    if (i >= length() || c_str()[i] != u'-') return;
    b = readDigits(c_str(), length(), ++i);
}

bool CWideString::RemoveLastIf(char16_t c) {
    // The length test comes first, so an empty string is never read at index -1.
    if (length() == 0 || c_str()[length() - 1] != c) return false;
    text_.truncate(length() - 1);
    return true;
}
