#pragma once
// Handlers of 8-bit speech (0x1C), numbered messages (0xC1), the text prompts (0x9A, 0xC2) and the
// object help text (0xB7). Each takes one complete packet.
#include <cstdint>
#include <span>

using PacketBytes = std::span<const std::uint8_t>;

void HandleAsciiSpeech(PacketBytes packet);      // 0x1C
void HandleAsciiPrompt(PacketBytes packet);      // 0x9A
void HandleObjectHelpText(PacketBytes packet);   // 0xB7
void HandleLocalizedMessage(PacketBytes packet); // 0xC1
void HandleUnicodePrompt(PacketBytes packet);    // 0xC2

// One piece of 8-bit speech by type: 1 system text, 6 a label, 7 replacing, 10 kept, 5 and from
// 11 dropped, the others over the speaker.
void ShowAsciiSpeech(std::uint32_t serial, int body, int type, int hue, int font, const char* name, const char* text);
