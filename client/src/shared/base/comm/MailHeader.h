#pragma once
// Mail-style header fields of the game-master service: a date with a time zone, and fields between
// a pair of delimiters ("<address>", "\"name\"", "(description)").
#include <ctime>
#include <string_view>

// "Mon, Dec 13 10:00:00 1999 EST" into a broken-down time in UT (the zone's offset taken off; no
// daylight flag). 0 success; -1 no text; -2 not of that form (among them a zone word of more than 15
// characters); -3 fields beyond what a time value holds; -4 a result that cannot be broken down.
int ParseMailDate(std::tm* out, const char* text);

// The text after the line's first opening character up to its partner (')' for '(', '>' for '<',
// '}' for '{', ']' for '[', else the same character), CR, LF, the end or maxLength - 1 characters;
// empty when the opener is not on the line (before its CR or LF). destination holds maxLength units.
void ExtractDelimitedField(char16_t* destination, std::u16string_view line, char16_t opening, int maxLength);
