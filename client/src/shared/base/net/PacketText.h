#pragma once
// Text fields of incoming packets, read within the bytes given.

#include <cstdint>
#include <span>
#include <string>

namespace packettext {

// An 8-bit field up to its first zero.
inline std::string NameField(std::span<const std::uint8_t> bytes) {
    std::string name;
    for (std::uint8_t b : bytes) {
        if (b == 0) break;
        name.push_back(static_cast<char>(b));
    }
    return name;
}

// Big-endian UTF-16 up to a zero unit or the field's end; an odd last byte is dropped.
inline std::u16string WideField(std::span<const std::uint8_t> bytes) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]);
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}

} // namespace packettext
