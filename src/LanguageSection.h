#pragma once
// One localised text section: the strings of one section file in one language, with the optional
// per-string tables (colour, font, position, frame range) and the key table that numbers them.
#include "core/WideString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Iff;

class LanguageSection {
public:
    static constexpr int kMaxKeysPerEntry = 1000;

    // Loads "<file>.<code>" (plain or under "language\\"), trying the asked code, then the user's and
    // the default language's. False after a warning when no file loads or the file is corrupt.
    bool load(const char* file, const char* languageCode, const char* sectionName);

    int getCount() const { return count_; }
    // String by number: through the key table when the section has one, else by index. Null when
    // there is none, after error lines unless quiet.
    const CWideString* getStr(int number, bool quiet = false) const;
    // The first string whose frame range holds frame, and its index (-1 and null when none).
    const CWideString* getStrForFrame(int frame, int* index) const;

    // Skips the FORM or CHUNK at the position with a warning; false when what stands there is no
    // item (the walk of the enclosing FORM then ends).
    static bool skipUnexpectedItem(Iff& iff, const char* caption);

    bool isLoaded() const { return loaded_; }
    const std::string& fileName() const { return fileName_; }
    const std::string& languageCode() const { return languageCode_; }
    const std::string& sectionName() const { return sectionName_; }
    int charSize() const { return charSize_; }
    // The colour (red * 65536 + green * 256 + blue) and font of string i; 0 without their tables.
    std::uint32_t colour(int i) const { return i >= 0 && i < int(colours_.size()) ? colours_[i] : 0; }
    std::int32_t font(int i) const { return i >= 0 && i < int(fonts_.size()) ? fonts_[i] : 0; }
    // The position of string i; (0, 0) without a POSN table.
    std::pair<std::int32_t, std::int32_t> position(int i) const {
        return i >= 0 && i < int(positions_.size()) ? std::pair{positions_[i].x, positions_[i].y} : std::pair{0, 0};
    }

private:
    struct TextKey {
        std::int32_t index;
        std::vector<std::int32_t> keys;
    };
    struct FrameRange {
        std::int32_t first, last;
    };
    struct Position {
        std::int32_t x, y;
    };

    bool parse(Iff& iff);
    bool readInfo(Iff& iff);
    void readChunk(Iff& iff, std::uint32_t tag);
    bool loadText(Iff& iff);
    bool loadText16(Iff& iff);
    const CWideString* stringAt(int index) const;

    bool loaded_ = false;
    std::string fileName_;
    std::string languageCode_;
    std::string sectionName_;
    int charSize_ = 0;
    std::int32_t infoValue1_ = 0; // kept from INFO, no use here
    std::int32_t infoValue2_ = 0;
    int count_ = 0;
    std::vector<std::unique_ptr<CWideString>> strings_;
    std::vector<FrameRange> frames_;
    std::vector<Position> positions_;
    std::vector<std::uint32_t> colours_;
    std::vector<std::int32_t> fonts_;
    std::vector<TextKey> keys_;
};
