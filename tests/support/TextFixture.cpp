/*
 * Gives text tests fonts of uniform block glyphs, so that line widths and wraps can be worked out
 * by hand.
 */
#include "support/TextFixture.h"

#include "gumps/TextManager.h"
#include "render/FontManager.h"
#include "render/UnicodeFont.h"

#include <optional>
#include <vector>

namespace texttest {

// Glyphs are indexed from the space: 'A' (65) is at 33.
qxfix::Font8 BlockFont() {
    qxfix::Font8 font;
    for (int c = 32; c < 256; ++c) {
        qxfix::FontGlyph& g = font[static_cast<std::size_t>(c - 32)];
        g.width = kLetterWidth;
        g.height = kLineHeight;
        g.pixels.assign(static_cast<std::size_t>(kLetterWidth) * kLineHeight, c == ' ' ? 0 : kInk);
    }
    return font;
}

void StartFonts() {
    const std::vector<std::optional<qxfix::Font8>> slots(10, BlockFont());
    FontManager::LoadFontImage(qxfix::MakeFontsFile(slots));
}

void StartText() {
    StartFonts();
    LoadUnicodeFont();
    TextManager::startup();
}

// One word is 16 * 10 = 160 pixels; two with a space are 330, too wide even for 320, so each word
// gets its own line. Letters repeat after 26 words.
std::string Lines(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += (i ? " " : "") + std::string(16, static_cast<char>('A' + i % 26));
    return text;
}

} // namespace texttest
