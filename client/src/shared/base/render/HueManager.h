#pragma once
// The hue table: 3000 ramps of 32 colours from "hues.mul", and the text form of colours.
#include "render/PixelFormat.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// One hue, laid out as on disk (88 bytes, little-endian fields).
struct HueRecord {
    Color16 colors[32];
    std::uint16_t tableStart;
    std::uint16_t tableEnd;
    char name[20]; // not necessarily terminated
};
static_assert(sizeof(HueRecord) == 88);

class HueManager {
public:
    static constexpr int kHueCount = 3000;
    static constexpr int kHuesPerGroup = 8;
    static constexpr std::size_t kRecordBytes = 88;
    // Each group of 8 records is preceded by a 4-byte header.
    static constexpr std::size_t kGroupBytes = 4 + kHuesPerGroup * kRecordBytes;

    static void startup();

    // The whole table, record index = HueId - 1. The patch records write blocks of 8 into it in
    // place (after startup, so those keep their colours as given).
    static std::span<HueRecord, kHueCount> Records();
    // The record at index, or null past the table.
    static const HueRecord* Find(int index);
    static HueRecord DecodeRecord(std::span<const std::uint8_t, kRecordBytes> bytes);

    // Fills the table from the bytes of a "hues.mul" image in file order; returns the number of
    // whole records it held. Records past the image's end are cleared.
    static int LoadImage(std::span<const std::uint8_t> image);
    // Every colour that is 0 or has bit 15 set becomes 1, so a hued pixel is never transparent.
    static void FixUpColors();
};

// "#rrggbb" or a decimal 0xRRGGBB to a 15-bit colour; a text starting with "-" gives its value.
int ParseColorString(std::string_view text);
