#pragma once
// The 8-bit bitmap fonts: 25 slots of fonts of 224 glyphs (characters 32 to 255), the reader of
// a font's glyphs as "fonts.mul" and the patch records hold them, and the patch entry that
// replaces a slot with a new font.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct FontGlyph {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<std::uint16_t> pixels; // width x height, rows top to bottom, 0 transparent
};

class CFont {
public:
    static constexpr int kGlyphs = 224;
    static constexpr int kFirstChar = 32;

    CFont();
    ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // Reads 224 glyphs {u8 width, u8 height, u8 descent, width x height u16 pixels} from the
    // front of data; the bytes used, or 0 when data ends inside a glyph.
    std::size_t ReadGlyphs(std::span<const std::uint8_t> data);

    std::uint32_t partialHue = 0;
    std::array<std::unique_ptr<FontGlyph>, kGlyphs> glyphs;
    std::array<std::int32_t, kGlyphs> descents{};
};

constexpr int kFontSlots = 25;
// An empty slot is null.
extern std::array<std::unique_ptr<CFont>, kFontSlots> g_fonts;

// Deletes the font of slot and puts a new font read from the data in its place. False, with the
// slot unchanged, for a slot outside 0..24 or data too short for 224 glyphs.
bool PatchFont(int slot, std::span<const std::uint8_t> data);
