#pragma once
// Incoming UTF-16 speech (0xAE) over the speaker, as a label over an object or in the message area.
#include <cstdint>
#include <span>

class CGump;
class CObj;
class CUnicodeBarkGump;

// The handler of 0xAE.
void ReceiveUnicodeSpeech(std::span<const std::uint8_t> packet);
// By mode: labels (6), replacing (7), speech (0, 2, 3, 4, 8, 9); the others are dropped. name is
// the speaker's, at most 30 characters.
void ShowUnicodeSpeech(std::uint32_t serial, int graphic, int mode, int hue, int font, const char* language,
                       const char* name, const char16_t* text);
void ShowSystemTextWide(int hue, int font, const char16_t* text, const char* language);
// Over an object after trimming its texts to two, or after removing all of them.
void ShowSpeechOver(CObj* object, const char16_t* text, int hue, int font, const char* language, CGump* gump);
void ReplaceSpeechOver(CObj* object, const char16_t* text, int hue, int font, const char* language, CGump* gump);
// Masks the player's words and the built-in ones, in place.
void MaskObscenitiesWide(char16_t* text);
