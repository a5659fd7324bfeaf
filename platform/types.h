#pragma once
// Basic handle and message types of the platform layer.
#include <cstdint>

namespace platform {

// The one main window; 0 means none.
using WindowHandle = std::uintptr_t;

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

using WndProc = LRESULT (*)(WindowHandle, std::uint32_t message, WPARAM, LPARAM);

struct Msg {
    WindowHandle hwnd = 0;
    std::uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

constexpr std::uint16_t LoWord(std::uintptr_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }
constexpr std::uint16_t HiWord(std::uintptr_t v) { return static_cast<std::uint16_t>((v >> 16) & 0xFFFF); }
constexpr LPARAM MakeLParam(int lo, int hi) {
    return static_cast<LPARAM>((static_cast<std::uint32_t>(lo) & 0xFFFF) |
                               ((static_cast<std::uint32_t>(hi) & 0xFFFF) << 16));
}
// Signed halves of a mouse lParam.
constexpr int GetXParam(LPARAM l) { return static_cast<std::int16_t>(l & 0xFFFF); }
constexpr int GetYParam(LPARAM l) { return static_cast<std::int16_t>((l >> 16) & 0xFFFF); }

} // namespace platform
