#pragma once
// Text conversions at the system boundary: UTF-8 (the system's), UTF-16 and code page 1252.
#include <string>
#include <string_view>

namespace platform {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// Code page 1252 byte to its UTF-16 unit, and back ('?' for units the page lacks).
char16_t Cp1252ToUnit(unsigned char byte);
char UnitToCp1252(char16_t unit);
std::string Utf8ToCp1252(std::string_view utf8);
std::string Cp1252ToUtf8(std::string_view text);

} // namespace platform
