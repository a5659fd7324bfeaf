/*
 * Feeds zero-terminated text to the text buffer, counting null as length 0, so appending null
 * changes nothing.
 */
#include "core/StrBuf.h"

#include <cstdio>
#include <cstring>

namespace {
int lengthOf(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }
} // namespace

CStrBuf::CStrBuf(const char* text) {
    if (text) text_.assign(text, lengthOf(text));
}

void CStrBuf::Append(const char* text) { text_.append(text, lengthOf(text)); }

void CStrBuf::Assign(const char* text) { text_.assign(text, lengthOf(text)); }

CStrBuf& CStrBuf::operator+=(const char* text) {
    Append(text);
    return *this;
}

void CStrBuf::AppendNumber(int n) {
    // The longest int, "-2147483648", needs 12 bytes with its terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", n);
    Append(digits);
}
