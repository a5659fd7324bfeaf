#pragma once
// A growable 8-bit string (growth 64).
#include "core/TextBuffer.h"

class CStrBuf {
public:
    CStrBuf() = default;
    explicit CStrBuf(const char* text);

    void Append(const char* text);
    // Null empties the string and keeps the buffer.
    void Assign(const char* text);
    CStrBuf& operator+=(const char* text);
    void AppendNumber(int n);

    // Null for a string that never had a buffer.
    const char* c_str() const { return text_.data(); }
    int length() const { return text_.length(); }
    int capacity() const { return text_.capacity(); }

private:
    TextBuffer<char> text_{64};
};
