/*
 * Converts between PC scan codes, virtual keys and key names, and builds the lParam that key
 * messages carry. One constant table indexed by scan code serves every direction: code to key or
 * name is a plain lookup, key to code a linear search. A second list covers keys whose scan code
 * already belongs to another key, so it works from key to code only. Nothing here keeps changing
 * state, so calls need no order.
 */
#include "platform/keys.h"

#include "platform/messages.h"

#include <array>

namespace platform {

namespace {

struct ScanKey {
    int vk;
    const char* name;
};

// The position is the scan code, so entries must not be moved, dropped or inserted: Esc sits at 1,
// F12 at 88. A slot with key 0 and an empty name, such as 85, holds a code without a key.
constexpr std::array<ScanKey, kScanCodeCount> kScanKeys{{
    {0, ""},
    {VK_ESCAPE, "Esc"},
    {'1', "1"}, {'2', "2"}, {'3', "3"}, {'4', "4"}, {'5', "5"}, {'6', "6"}, {'7', "7"}, {'8', "8"}, {'9', "9"},
    {'0', "0"},
    {VK_OEM_MINUS, "-"}, {VK_OEM_PLUS, "="}, {VK_BACK, "Backspace"}, {VK_TAB, "Tab"},
    {'Q', "Q"}, {'W', "W"}, {'E', "E"}, {'R', "R"}, {'T', "T"}, {'Y', "Y"}, {'U', "U"}, {'I', "I"}, {'O', "O"},
    {'P', "P"},
    {VK_OEM_4, "["}, {VK_OEM_6, "]"}, {VK_RETURN, "Enter"}, {VK_CONTROL, "Ctrl"},
    {'A', "A"}, {'S', "S"}, {'D', "D"}, {'F', "F"}, {'G', "G"}, {'H', "H"}, {'J', "J"}, {'K', "K"}, {'L', "L"},
    {VK_OEM_1, ";"}, {VK_OEM_7, "'"}, {VK_OEM_3, "`"}, {VK_SHIFT, "Shift"}, {VK_OEM_5, "\\"},
    {'Z', "Z"}, {'X', "X"}, {'C', "C"}, {'V', "V"}, {'B', "B"}, {'N', "N"}, {'M', "M"},
    {VK_OEM_COMMA, ","}, {VK_OEM_PERIOD, "."}, {VK_OEM_2, "/"}, {VK_SHIFT, "Right Shift"},
    {VK_MULTIPLY, "Num *"}, {VK_MENU, "Alt"}, {VK_SPACE, "Space"}, {VK_CAPITAL, "Caps Lock"},
    {VK_F1, "F1"}, {VK_F1 + 1, "F2"}, {VK_F1 + 2, "F3"}, {VK_F1 + 3, "F4"}, {VK_F1 + 4, "F5"},
    {VK_F1 + 5, "F6"}, {VK_F1 + 6, "F7"}, {VK_F1 + 7, "F8"}, {VK_F1 + 8, "F9"}, {VK_F1 + 9, "F10"},
    {VK_NUMLOCK, "Num Lock"}, {VK_SCROLL, "Scroll Lock"},
    {VK_HOME, "Num 7"}, {VK_UP, "Num 8"}, {VK_PRIOR, "Num 9"}, {VK_SUBTRACT, "Num -"},
    {VK_LEFT, "Num 4"}, {VK_CLEAR, "Num 5"}, {VK_RIGHT, "Num 6"}, {VK_ADD, "Num +"},
    {VK_END, "Num 1"}, {VK_DOWN, "Num 2"}, {VK_NEXT, "Num 3"}, {VK_INSERT, "Num 0"}, {VK_DELETE, "Num Del"},
    {VK_SNAPSHOT, "Sys Req"}, {0, ""}, {VK_OEM_102, "<"}, {VK_F1 + 10, "F11"}, {VK_F1 + 11, "F12"},
}};

// Keys that share a scan code with a key of the table: the keypad digits, its point and slash, Pause.
constexpr std::array<std::array<int, 2>, 13> kExtraKeys{{
    {VK_NUMPAD0, 82}, {VK_NUMPAD0 + 1, 79}, {VK_NUMPAD0 + 2, 80}, {VK_NUMPAD0 + 3, 81}, {VK_NUMPAD0 + 4, 75},
    {VK_NUMPAD0 + 5, 76}, {VK_NUMPAD0 + 6, 77}, {VK_NUMPAD0 + 7, 71}, {VK_NUMPAD0 + 8, 72},
    {VK_NUMPAD0 + 9, 73}, {VK_DECIMAL, 83}, {VK_DIVIDE, 53}, {VK_PAUSE, 69},
}};

} // namespace

int ScanCodeOfVirtualKey(int vk) {
    if (vk == 0) return 0;
    // The lowest code wins for a key listed twice: VK_SHIFT answers 42, not the right key's 54.
    for (int scan = 0; scan < kScanCodeCount; ++scan)
        if (kScanKeys[static_cast<std::size_t>(scan)].vk == vk) return scan;
    for (const auto& [key, scan] : kExtraKeys)
        if (key == vk) return scan;
    return 0;
}

int VirtualKeyOfScanCode(int scan) {
    return scan >= 0 && scan < kScanCodeCount ? kScanKeys[static_cast<std::size_t>(scan)].vk : 0;
}

std::string KeyNameText(std::uint32_t lParam) {
    // The mask keeps the value in 0 to 255, so only the upper bound needs a test.
    const int scan = static_cast<int>((lParam >> 16) & 0xFF);
    return scan < kScanCodeCount ? kScanKeys[static_cast<std::size_t>(scan)].name : "";
}

std::uint32_t KeyMessageLParam(int vk, bool down, bool repeat, bool alt) {
    std::uint32_t l = 1u | (static_cast<std::uint32_t>(ScanCodeOfVirtualKey(vk)) << 16);
    // A release also reports the key as previously down. Pressing 'A' afresh, scan code 30, gives
    // 0x001E0001.
    if (!down || repeat) l |= KF_PREVIOUS_DOWN;
    if (!down) l |= KF_TRANSITION_UP;
    if (alt) l |= KF_ALTDOWN;
    return l;
}

} // namespace platform
