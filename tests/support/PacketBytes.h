#pragma once
// Building expected packet bytes in tests.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace qxtest {

// A zero-filled text field of the given size.
inline std::vector<std::uint8_t> FixedText(const std::string& s, std::size_t size) {
    std::vector<std::uint8_t> b(size, 0);
    std::copy_n(s.begin(), std::min(s.size(), size), b.begin());
    return b;
}

inline std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace qxtest
