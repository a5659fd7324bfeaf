/*
 * Fills one text section from an IFF image and answers lookups by string number or by frame. load
 * takes the first candidate file that yields data and hands it to parse, which needs the INFO
 * chunk first because its character size and string count steer how the later chunks are read. The
 * text, colour, font, position and frame tables run in parallel, entry i belonging to string i,
 * while the entries of the key table carry a string index of their own. Read errors travel in the
 * reader's failed state, so a chunk reader may simply stop and parse gives the verdict at the end.
 */
#include "LanguageSection.h"

#include "Iff.h"
#include "core/ByteOrder.h"
#include "core/FileManager.h"
#include "core/LanguageManager.h"
#include "core/QXReport.h"

#include <string_view>

namespace {

constexpr IffTag DATA = MakeIffTag("DATA");
constexpr IffTag LANG = MakeIffTag("LANG");
constexpr IffTag INFO = MakeIffTag("INFO");
constexpr IffTag TEXT = MakeIffTag("TEXT");
constexpr IffTag COLR = MakeIffTag("COLR");
constexpr IffTag FONT = MakeIffTag("FONT");
constexpr IffTag POSN = MakeIffTag("POSN");
constexpr IffTag TIME = MakeIffTag("TIME");
constexpr IffTag TKEY = MakeIffTag("TKEY");

constexpr const char* kLoad = "LanguageSection::load:";
constexpr const char* kLoadText = "LanguageSection::loadText:";

// INFO is not in this list: readInfo has consumed it before the loop in parse starts, so a second
// INFO inside LANG is skipped as an unexpected item.
bool isKnownChunk(IffTag tag) {
    return tag == TEXT || tag == COLR || tag == FONT || tag == POSN || tag == TIME || tag == TKEY;
}

// Tests the four bytes, lowest first, against printable ASCII with the space included. LANG passes
// and a tag of zero bytes fails, which is how skipUnexpectedItem tells stray bytes from an item it
// can step over.
bool isPrintableTag(IffTag tag) {
    for (int shift = 0; shift < 32; shift += 8) {
        const unsigned c = (tag >> shift) & 0xFF;
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

// Reads up to n records, stopping at the first failed read.
template <class Record, class Make>
void readRecords(Iff& iff, int n, std::vector<Record>& out, Make make) {
    // A repeated chunk replaces the table of the earlier one instead of adding to it.
    out.clear();
    for (int i = 0; i < n && !iff.failed(); ++i) {
        Record r = make();
        // make can fail halfway through a record, so the record is kept only if the reader is
        // still good afterwards.
        if (!iff.failed()) out.push_back(r);
    }
}

} // namespace

bool LanguageSection::load(const char* file, const char* languageCode, const char* sectionName) {
    (void)sectionName; // the section name comes from the file's INFO
    fileName_ = file ? file : "";
    // Up to six names are tried. For file F and code C these are F.C and then language\F.C, before
    // the next code gets its turn.
    const std::string codes[] = {languageCode ? languageCode : "", LanguageManager::getUserLanguageCodeString(),
                                 LanguageManager::getDefaultFileExtension()};
    std::vector<std::uint8_t> image;
    std::string loadedName;
    for (const auto& code : codes) {
        for (const char* prefix : {"", "language\\"}) {
            const std::string name = std::string(prefix) + fileName_ + "." + code;
            // A result of zero counts as a failure too, and the search goes on to the next name.
            if (FileManager::load(name.c_str(), image) > 0) {
                loadedName = name;
                break;
            }
        }
        if (!loadedName.empty()) break;
    }
    if (loadedName.empty()) {
        QXReport::warning("LanguageSection::load: cannot load from file '%s'.\n", (fileName_ + "." + codes[0]).c_str());
        return false;
    }
    // The reader keeps a span over image, not a copy, so image has to outlive it and must not be
    // resized meanwhile.
    Iff iff(image);
    iff.setName(loadedName.c_str());
    if (!parse(iff)) {
        QXReport::warning("LanguageSection::load: file '%s' is corrupt. section skipped.\n", loadedName.c_str());
        return false;
    }
    // Set only after a complete parse. A failed one may already have overwritten some fields, so
    // callers have to go by the result of load.
    loaded_ = true;
    QXReport::message("LanguageSection::load: loaded %d strings of section '%s' (%s) from file '%s'.\n", count_,
                      sectionName_.c_str(), languageCode_.c_str(), loadedName.c_str());
    return true;
}

bool LanguageSection::skipUnexpectedItem(Iff& iff, const char* caption) {
    const IffTag tag = iff.currentTag();
    // An item header takes 8 bytes, tag and size. With fewer bytes left, or a tag that is not
    // text, there is no length to skip by.
    if (iff.charsLeft() < 8 || !isPrintableTag(tag)) {
        iff.reportError(caption, "Very Strange Error. Maybe Premature EOF?", false);
        return false;
    }
    iff.reportError(caption, "Ignoring Unexpected FORM or CHUNK.", false);
    // Entering and leaving the item moves past it whole. The false given to exitChunk accepts that
    // its content was not read.
    if (iff.isForm(0)) return iff.enterForm(0) && iff.exitForm(0);
    return iff.enterChunk(tag) && iff.exitChunk(tag, false);
}

bool LanguageSection::parse(Iff& iff) {
    // The order matters: each call needs the item opened by the one before it, and INFO has to be
    // the first item in LANG.
    if (!iff.enterForm(DATA) || !iff.enterForm(LANG) || !readInfo(iff)) return false;
    while (!iff.atEndOfForm() && !iff.failed()) {
        const IffTag tag = iff.currentTag();
        if (iff.isForm(0) || !isKnownChunk(tag)) {
            // Stray bytes end the walk with a report that is not fatal, so the tables read up to
            // here can still be accepted.
            if (!skipUnexpectedItem(iff, kLoad)) break;
            continue;
        }
        readChunk(iff, tag);
    }
    iff.exitForm(LANG);
    iff.exitForm(DATA);
    return !iff.failed();
}

bool LanguageSection::readInfo(Iff& iff) {
    if (!iff.enterChunk(INFO)) return false;
    // The reads follow the layout of the chunk, so their order is fixed. At most three characters
    // of the language code are kept.
    languageCode_ = iff.readString().substr(0, 3);
    charSize_ = iff.readInt32(false);
    infoValue1_ = iff.readInt32(false);
    sectionName_ = iff.readString();
    infoValue2_ = iff.readInt32(false);
    count_ = iff.readInt32(false);
    // After a failed read the values mean nothing, so they are judged only past this point.
    if (iff.failed()) return false;
    // The first problem found is the one reported, and each is fatal. A section that passes has a
    // count_ of at least 1 and a charSize_ of 1 or 2, on which readChunk relies.
    if (iff.charsLeft() != 0) iff.reportError(kLoad, "Extra data in CHUNK INFO.", true);
    else if (charSize_ != 1 && charSize_ != 2) iff.reportError(kLoad, "Illegal character size.", true);
    else if (count_ < 1) iff.reportError(kLoad, "stringCount <= 0.", true);
    iff.exitChunk(INFO, false);
    return !iff.failed();
}

void LanguageSection::readChunk(Iff& iff, IffTag tag) {
    if (!iff.enterChunk(tag)) return;
    auto int32 = [&iff] { return iff.readInt32(false); };
    switch (tag) {
    case TEXT:
        charSize_ == 1 ? loadText(iff) : loadText16(iff);
        // loadText and loadText16 read through getCurrent and leave the reader's position where it
        // was, so asking for a fully read chunk here would fail. They compare the size themselves.
        iff.exitChunk(tag, false);
        return;
    case COLR:
        readRecords(iff, count_, colours_, [&] {
            // Declarators are evaluated from left to right, so the channels are taken in file
            // order. The values 1, 2, 3 become 65536 + 512 + 3 = 66051.
            const std::uint32_t r = int32(), g = int32(), b = int32();
            return r * 65536u + g * 256u + b;
        });
        break;
    case FONT: readRecords(iff, count_, fonts_, int32); break;
    case POSN:
        readRecords(iff, count_, positions_, [&] {
            const std::int32_t x = int32();
            return Position{x, int32()};
        });
        break;
    case TIME:
        readRecords(iff, count_, frames_, [&] {
            const std::int32_t first = int32();
            return FrameRange{first, int32()};
        });
        break;
    case TKEY:
        readRecords(iff, count_, keys_, [&] {
            TextKey k{int32(), {}};
            const std::int32_t m = int32();
            // The fatal report keeps the loop below from running and makes readRecords drop this
            // entry.
            if (m < 0) iff.reportError(kLoad, "Negative key count in CHUNK TKEY.", true);
            for (std::int32_t j = 0; j < m && !iff.failed(); ++j) {
                const std::int32_t key = int32();
                // Keys past the limit are still read, because the next entry starts after all m of
                // them. With m = 1002 the last two are consumed and dropped.
                if (j < kMaxKeysPerEntry) k.keys.push_back(key);
            }
            if (m > kMaxKeysPerEntry)
                QXReport::warning("LanguageSection::load: string %d has %d keys. keeping the first %d.\n", k.index, m,
                                  kMaxKeysPerEntry);
            return k;
        });
        break;
    }
    // These tables have to end exactly at the end of their chunk, so bytes left after count_
    // records are treated as an error.
    iff.exitChunk(tag, true);
}

// Splits the chunk at its NULs into exactly count_ strings. With count_ = 2 the bytes a b 0 c 0
// give strings at 0 and 3, and at finishes on 5, the chunk's size.
bool LanguageSection::loadText(Iff& iff) {
    const auto* p = iff.getCurrent();
    const std::size_t size = iff.charsLeft();
    strings_.clear();
    std::size_t at = 0;
    for (int i = 0; i < count_; ++i) {
        std::size_t end = at;
        while (end < size && p[end] != 0) ++end;
        // Without a NUL inside the chunk the string below would run on past its end, so this has
        // to stop before the cast.
        if (end == size) {
            iff.reportError(kLoadText, "NOT ENOUGH DATA! Check string count.", true);
            return false;
        }
        strings_.push_back(std::make_unique<CWideString>(reinterpret_cast<const char*>(p + at)));
        at = end + 1;
    }
    if (at != size) {
        iff.reportError(kLoadText, "TOO MUCH DATA! Check string count.", true);
        return false;
    }
    return true;
}

// Works like loadText on 16-bit units. An odd size is caught by the comparison in bytes at the
// end: 7 bytes make 3 units, so at * 2 reaches 6 at most and never equals 7.
bool LanguageSection::loadText16(Iff& iff) {
    const auto* p = iff.getCurrent();
    const std::size_t bytes = iff.charsLeft();
    const std::size_t units = bytes / 2;
    auto unitAt = [p](std::size_t i) { return static_cast<char16_t>(ReadLE16(p + 2 * i)); };
    strings_.clear();
    std::size_t at = 0;
    for (int i = 0; i < count_; ++i) {
        std::u16string s;
        std::size_t end = at;
        while (end < units && unitAt(end) != 0) s += unitAt(end++);
        if (end == units) {
            iff.reportError(kLoadText, "NOT ENOUGH DATA! Check string count.", true);
            return false;
        }
        strings_.push_back(std::make_unique<CWideString>(s.c_str()));
        at = end + 1;
    }
    if (at * 2 != bytes) {
        iff.reportError(kLoadText, "TOO MUCH DATA! Check string count.", true);
        return false;
    }
    return true;
}

// The index can come straight from the file's key table, hence the test at both ends.
const CWideString* LanguageSection::stringAt(int index) const {
    return index >= 0 && index < int(strings_.size()) ? strings_[index].get() : nullptr;
}

// With a key table, number is a key and count_ plays no part. The first entry that lists the key
// decides, and the search ends there even if that entry's string is missing.
const CWideString* LanguageSection::getStr(int number, bool quiet) const {
    if (!keys_.empty()) {
        for (const auto& k : keys_) {
            for (std::int32_t key : k.keys) {
                if (key != number) continue;
                if (const CWideString* s = stringAt(k.index)) return s;
                if (!quiet) QXReport::error("LanguageSection::getStr:string number (%d) is NULL !\n", number);
                return nullptr;
            }
        }
        if (!quiet) QXReport::error("LanguageSection::getStr:string number (%d) is NULL !\n", number);
        return nullptr;
    }
    // Unless quiet, a number out of range logs this line and then the two NULL lines below as
    // well.
    if (number < 0 || number >= count_) {
        if (!quiet)
            QXReport::error("FILE:%s, Function:LanguageSection::getStr: given string number (%d) out of range (0-%d)\n",
                            __FILE__, number, count_ - 1);
    } else if (const CWideString* s = stringAt(number)) {
        return s;
    }
    if (!quiet) {
        QXReport::error("FILE:%s, Function:LanguageSection::getStr: string number (%d) is NULL !\n", __FILE__, number);
        QXReport::error("LanguageSection::getStr:string number (%d) is NULL !\n", number);
    }
    return nullptr;
}

const CWideString* LanguageSection::getStrForFrame(int frame, int* index) const {
    if (index) *index = -1;
    if (frames_.empty()) {
        QXReport::error("FILE:%s, Function:LanguageSection::getStrForFrame: no frame timing information\n", __FILE__);
        return nullptr;
    }
    // Both ends of a range belong to it, and the first match wins. With ranges 0-9 and 10-20,
    // frame 10 gives index 1. The index is reported even when that range has no string.
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        if (frames_[i].first <= frame && frame <= frames_[i].last) {
            if (index) *index = static_cast<int>(i);
            return stringAt(static_cast<int>(i));
        }
    }
    return nullptr;
}
