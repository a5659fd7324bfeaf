#pragma once
// Sending typed speech within the speech budget: 8-bit speech (0x03) and UTF-16 speech (0xAD).
#include "core/SharedTypes.h"
#include <string_view>

// Sends the line, or reports the delay and queues it while the budget is spent.
void SendSpeech(const char* text, int length, SpeechMode mode);
void SendUnicodeSpeech(std::u16string_view text, int length, int mode);
// Builds and sends 0xAD: mode, hue and font (the emote ones for mode 2), the language code, the text.
void BuildUnicodeSpeech(std::u16string_view text, int length, int mode);
// Every run of spaces becomes one space, in place; texts shorter than 2 characters are left alone.
void CollapseSpaces(char* text);
void QueueUnicodeSpeech(std::u16string_view text, int length, int mode);
