/*
 * Reads a font's glyphs from a byte block and puts a patched font into its slot once it has been
 * read completely.
 */
#include "render/Font.h"

#include "core/ByteOrder.h"
#include "core/QXReport.h"

std::array<std::unique_ptr<CFont>, kFontSlots> g_fonts;

CFont::CFont() { QXReport::message("CFont::CFont(): begin.\n"); }

CFont::~CFont() { QXReport::message("CFont::~CFont()\n"); }

std::size_t CFont::ReadGlyphs(std::span<const std::uint8_t> data) {
    std::size_t at = 0;
    for (int g = 0; g < kGlyphs; ++g) {
        // The offset at stays within data.size(), so the unsigned difference can't wrap.
        if (data.size() - at < 3) return 0;
        auto glyph = std::make_unique<FontGlyph>();
        glyph->width = data[at];
        glyph->height = data[at + 1];
        descents[g] = data[at + 2];
        at += 3;
        const std::size_t count = static_cast<std::size_t>(glyph->width) * glyph->height;
        // Dividing the bytes left compares whole pixels, so an odd last byte doesn't count as one.
        if ((data.size() - at) / 2 < count) return 0;
        glyph->pixels.resize(count);
        for (std::size_t i = 0; i < count; ++i, at += 2) glyph->pixels[i] = ReadLE16(data.data() + at);
        glyphs[g] = std::move(glyph);
    }
    return at;
}

bool PatchFont(int slot, std::span<const std::uint8_t> data) {
    if (slot < 0 || slot >= kFontSlots) {
        QXReport::error("PatchFont: font %d is outside the font table. ignoring it.\n", slot);
        return false;
    }
    auto font = std::make_unique<CFont>();
    // Zero can only mean failure: even 224 empty glyphs use 224 x 3 = 672 bytes. The old font
    // stays in use until this check has passed.
    if (font->ReadGlyphs(data) == 0) {
        QXReport::error("PatchFont: font %d: %zu bytes are too few for its glyphs. ignoring it.\n", slot, data.size());
        return false;
    }
    g_fonts[slot] = std::move(font);
    return true;
}
