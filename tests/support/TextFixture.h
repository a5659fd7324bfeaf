#pragma once
// Text tests: every 8-bit font slot holds block letters 10 wide on lines of 15 (space 10, clear),
// the unicode fonts are mapped and the journal is empty.
#include "fixtures/FontWriter.h"

#include <string>

namespace texttest {

constexpr int kLetterWidth = 10, kLineHeight = 15;
constexpr std::uint16_t kInk = 0x7FFF;

qxfix::Font8 BlockFont();
// Loads the block font into slots 0 .. 9.
void StartFonts();
// The block fonts, the unicode fonts, and the text manager started.
void StartText();
// n words of 16 letters: n lines of 160 pixels in the wrap widths of 200 and 320.
std::string Lines(int n);

} // namespace texttest
