#pragma once
// Keyboard scan codes (the PC set, 0 to 88) of key messages, the map from them to virtual keys and
// the keys' own names, as the system's keyboard functions give them.
#include <cstdint>
#include <string>

namespace platform {

constexpr int kScanCodeCount = 89;

// The scan code of a virtual key, 0 when the key has none in 0 .. 88.
int ScanCodeOfVirtualKey(int vk);
// The virtual key of a scan code (keypad codes give the navigation keys), 0 for none.
int VirtualKeyOfScanCode(int scan);
// The key's name for the scan code in bits 16 to 23 of a key message's lParam; empty when none.
std::string KeyNameText(std::uint32_t lParam);
// A key message's lParam: repeat count 1, the key's scan code in bits 16 to 23 and the flags.
std::uint32_t KeyMessageLParam(int vk, bool down, bool repeat, bool alt);

} // namespace platform
