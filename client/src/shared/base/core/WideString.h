#pragma once
// A growable UTF-16 string (growth 1). 8-bit text is code page 1252.
#include "core/TextBuffer.h"

class CWideString {
public:
    // An empty text with a buffer of one unit.
    CWideString();
    // Null gives no buffer and length 0.
    CWideString(const char16_t* text);
    explicit CWideString(const char* text);

    void Append(const char16_t* text);
    void Assign(const char16_t* text);
    CWideString& operator=(const char16_t* text);
    CWideString& operator+=(const CWideString& other);
    void AppendInt(int n);
    void AppendChar(char16_t c);

    bool EqualsNoCase(const CWideString& other) const;
    bool NotEqualsNoCase(const CWideString& other) const { return !EqualsNoCase(other); }
    // The string equals the 8-bit text or is a beginning of it (false without a buffer).
    bool MatchesAscii(const char* text) const;
    // The 8-bit text is a beginning of the string (false without a buffer).
    bool StartsWithAscii(const char* text) const;
    // Unit i on, or an empty text when i is outside the string.
    const char16_t* At(int i) const;
    // The part after the first occurrence of key into out; empty when key does not occur.
    void After(CWideString& out, char16_t key) const;
    // "[a-b]": both 0 when there is no opening bracket.
    void ParseRange(int& a, int& b) const;
    bool RemoveLastIf(char16_t c);

    const char16_t* c_str() const { return text_.data(); }
    int length() const { return text_.length(); }
    int capacity() const { return text_.capacity(); }

private:
    TextBuffer<char16_t> text_{1};
};
