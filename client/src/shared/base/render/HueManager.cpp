/*
 * Keeps the hue table in one static array and turns colour texts into 15-bit pixels. startup reads
 * the file into a buffer, LoadImage decodes it record by record, and FixUpColors then replaces
 * colours unfit for drawing. Records hands out the live table, so writes through it are seen by
 * Find at once.
 */
#include "render/HueManager.h"

#include "core/ByteOrder.h"
#include "core/FileManager.h"
#include "core/QXReport.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace {

HueRecord g_hues[HueManager::kHueCount];

// Any other character counts as 0, so a malformed colour text still yields a colour.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// Decimal value of the text's leading number (after blanks and a sign), held within int.
long long LeadingDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    // Capping at every digit keeps long digit strings from overflowing, and the negated value fits
    // an int as well.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), INT_MAX);
    return negative ? -value : value;
}

// The masks let callers pass a shifted packed value without stripping its higher bits.
int ReduceRgb(long long r, long long g, long long b) {
    return static_cast<int>((((r & 0xFF) >> 3) << 10) | (((g & 0xFF) >> 3) << 5) | ((b & 0xFF) >> 3));
}

} // namespace

std::span<HueRecord, HueManager::kHueCount> HueManager::Records() { return std::span<HueRecord, kHueCount>(g_hues); }

// A hue id of 0 arrives here as -1 and gives null.
const HueRecord* HueManager::Find(int index) { return index >= 0 && index < kHueCount ? &g_hues[index] : nullptr; }

HueRecord HueManager::DecodeRecord(std::span<const std::uint8_t, kRecordBytes> bytes) {
    HueRecord record{};
    for (int c = 0; c < 32; ++c) record.colors[c] = ReadLE16(&bytes[2 * c]);
    record.tableStart = ReadLE16(&bytes[64]);
    record.tableEnd = ReadLE16(&bytes[66]);
    std::memcpy(record.name, &bytes[68], sizeof record.name);
    return record;
}

int HueManager::LoadImage(std::span<const std::uint8_t> image) {
    int loaded = 0;
    for (int i = 0; i < kHueCount; ++i) {
        // Skips the headers of all groups up to and including this one: record 9 is at 1 * 708 + 4
        // + 1 * 88 = 800.
        const std::size_t at = (i / kHuesPerGroup) * kGroupBytes + 4 + (i % kHuesPerGroup) * kRecordBytes;
        if (at + kRecordBytes > image.size()) {
            g_hues[i] = HueRecord{};
            continue;
        }
        g_hues[i] = DecodeRecord(image.subspan(at).first<kRecordBytes>());
        ++loaded;
    }
    return loaded;
}

void HueManager::FixUpColors() {
    // Records cleared by LoadImage end up with all 32 colours at 1.
    for (HueRecord& hue : g_hues)
        for (Color16& c : hue.colors)
            if (c == 0 || c > 0x7FFF) c = 1;
}

void HueManager::startup() {
    QXReport::message("HueManager::startup: begin.\n");
    std::vector<std::uint8_t> image;
    if (FILE* file = FileManager::open("hues.mul", "rb")) {
        image.resize(kHueCount / kHuesPerGroup * kGroupBytes);
        // Trimmed to the bytes really read, so that LoadImage clears the records a short file
        // lacks instead of counting them as loaded.
        image.resize(FileManager::read(image.data(), 1, image.size(), file));
        FileManager::close(file);
    } else {
        QXReport::error("File:%s, Function:HueManager::CHueManager(): cannot open file ''. in-game colours may no be "
                        "correct.\n",
                        __FILE_NAME__);
    }
    LoadImage(image);
    FixUpColors();
}

// "#FF8000" reduces to channels 31, 16, 0, which is 0x7E00; "16711680" is 0xFF0000 and gives
// 0x7C00; "-1" stays -1. Digits missing after "#" read as 0.
int ParseColorString(std::string_view text) {
    if (!text.empty() && text[0] == '#') {
        auto byteAt = [&](std::size_t i) {
            const int high = i < text.size() ? HexDigit(text[i]) : 0;
            const int low = i + 1 < text.size() ? HexDigit(text[i + 1]) : 0;
            return high * 16 + low;
        };
        return ReduceRgb(byteAt(1), byteAt(3), byteAt(5));
    }
    const long long value = LeadingDecimal(text);
    if (!text.empty() && text[0] == '-') return static_cast<int>(value);
    return ReduceRgb(value >> 16, value >> 8, value);
}
