#pragma once
// Case-insensitive Boyer-Moore searches and the masking of the player's word list in speech.
#include <span>
#include <string>

// Index of the first occurrence of word in text, comparing after tolower; -1 when there is none
// (or the word is empty).
int SearchNoCase(const char* word, const char* text);
// The same for UTF-16, comparing after WideCaseFold.
int WideSearchNoCase(const char16_t* word, const char16_t* text);

// Overwrites every occurrence of each word (in list order) unit by unit with a character of "!@#$%&*".
void MaskWords(char16_t* text, std::span<const std::u16string> words);
// The same with the player's word list, in place.
void MaskObscenities(char16_t* text);
// The first 8191 characters of an 8-bit (code page 1252) text, in place.
void MaskObscenitiesAnsi(char* text);
