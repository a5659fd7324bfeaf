#pragma once
// Zero-terminated UTF-16 text (code units, no surrogate handling), the line-break rule of CJK text,
// spell names and the unicode font's space width and outline. A null text counts as empty.
#include <cstdint>
#include <memory>

int WideLen(const char16_t* text);
// Unit by unit as unsigned numbers: -1, 0 or 1.
int WideCmp(const char16_t* a, const char16_t* b);
// The same after mapping A..Z to a..z; the N form over at most n units.
int WideCmpNoCase(const char16_t* a, const char16_t* b);
int WideCmpNoCaseN(const char16_t* a, const char16_t* b, int n);
char16_t* WideCopy(char16_t* dst, const char16_t* src);
// At most n - 1 units and a terminator, so n is the size of dst; a null argument does nothing.
void WideCopyN(char16_t* dst, const char16_t* src, int n);
std::unique_ptr<char16_t[]> WideDup(const char16_t* text);
// 8-bit text is code page 1252.
void AsciiToWide(char16_t* dst, const char* src);
void AsciiToWide2(char16_t* dst, const char* src);
// Each unit to its code page 1252 byte ('?' where the page has none).
void WideToAsciiLow(char* dst, const char16_t* src);
// Keeps the units below 128 and drops the others.
void WideToAscii(char* dst, const char16_t* src);
char16_t* WideCat(char16_t* dst, const char16_t* src);
char16_t* WideCatAscii(char16_t* dst, const char* src);
bool WideIsSpace(char16_t c);
bool WideIsDigit(char16_t c);
// Decimal: every "-" flips the sign, "+" is skipped, any other non-digit ends the number.
int WideAtoi(const char16_t* text);
int WideHexAtoi(const char16_t* text);
// An optional "-" and at most 10 digits of n in the base (2..36); out needs 12 units.
char16_t* WideItoa(int n, char16_t* out, int base);
// The folded (small letter) form used by the case-insensitive comparisons and searches.
char16_t WideCaseFold(char16_t c);
// True when a line may break between a and b (only CJK text breaks between characters).
bool UnicodeCanBreak(char16_t a, char16_t b);
// The text before its first "(" without the blank in front of it, in a static buffer: a spell's
// name without its words.
const char* CopyNameUpToParen(const char* text);

int UnicodeGetSpaceWidth();
// A width outside 1..20 is shown as unreasonable and kept anyway.
void UnicodeSetSpaceWidth(int width);
std::uint8_t UnicodeGetOutline();
void UnicodeSetOutline(std::uint8_t outline);
