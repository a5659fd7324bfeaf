// The player's word list ("qxbscene.lst") and ignore list ("ignore.lst").
#include "core/CApp.h"

#include "core/ByteOrder.h"
#include "core/FileManager.h"
#include "core/QXReport.h"
#include "platform/paths.h"

#include <cstring>
#include <string>

// Loads two lists from disk into static members of CApp and writes them back. LoadLists replaces
// the contents of both vectors; SaveIgnoreList turns one of them into a byte string that writeList
// hands over in a single write. Words are stored as a stream of offset 16-bit units split by line
// ends, ignored characters as a run of fixed-size records. Reader and writer share the constants
// below, so a change of layout has to be made on both sides together.
std::vector<std::u16string> CApp::obsceneWords;
std::vector<CApp::IgnoreEntry> CApp::ignoreList;

namespace {

constexpr const char* kWordFile = "qxbscene.lst";
constexpr const char* kIgnoreFile = "ignore.lst";
// Every unit of the word list file is stored with this added (modulo 2^16), so the file is not plain text.
constexpr std::uint16_t kWordOffset = 0x3A7D;
// The name field followed by a 4-byte little-endian serial.
constexpr std::size_t kIgnoreRecordSize = 34;

bool readUnit(std::FILE* file, char16_t* unit) {
    std::uint8_t b[2];
    // A lone odd byte at the end of the file counts as the end, like no byte at all.
    if (FileManager::read(b, 1, 2, file) != 2) return false;
    *unit = static_cast<char16_t>(static_cast<std::uint16_t>(ReadLE16(b) - kWordOffset));
    return true;
}

void putUnit(std::string& out, char16_t unit) {
    std::uint8_t b[2];
    WriteLE16(b, static_cast<std::uint16_t>(unit + kWordOffset));
    out.append(reinterpret_cast<const char*>(b), 2);
}

void writeList(const char* name, const std::string& bytes) {
    const std::string path = FileManager::pathForWriting(name);
    if (!platform::WriteFileAtomically(path, bytes.data(), bytes.size()))
        QXReport::warning("CApp::SaveIgnoreList: cannot write '%s'.\n", path.c_str());
}

} // namespace

const char16_t* CApp::ReadObsceneWord(std::FILE* file) {
    // The buffer is shared by all calls, so a result holds until the next call; LoadLists copies
    // it at once.
    static char16_t word[kMaxObsceneWordLength + 1];
    std::size_t n = 0;
    char16_t unit = 0;
    while (readUnit(file, &unit)) {
        if (unit == u'\r' || unit == u'\n') {
            // A CR LF (or LF CR) pair is one line end.
            char16_t next = 0;
            const char16_t other = unit == u'\r' ? u'\n' : u'\r';
            // The unit read ahead belongs to the next word, so it is put back by stepping two
            // bytes. Two LFs in a row therefore give an empty word, which LoadLists drops.
            if (readUnit(file, &next) && next != other) FileManager::seek(file, -2, SEEK_CUR);
            break;
        }
        // Units past the limit are read and dropped, so the tail of a long word does not turn up
        // as a word of its own.
        if (n < kMaxObsceneWordLength) word[n++] = unit;
    }
    word[n] = 0;
    return word;
}

void CApp::LoadLists() {
    obsceneWords.clear();
    if (std::FILE* f = FileManager::open(kWordFile, "rb")) {
        while (!std::feof(f)) {
            const char16_t* word = ReadObsceneWord(f);
            if (*word && obsceneWords.size() < kMaxObsceneWords) obsceneWords.emplace_back(word);
        }
        FileManager::close(f);
    }

    ignoreList.clear();
    if (std::FILE* f = FileManager::open(kIgnoreFile, "rb")) {
        std::uint8_t record[kIgnoreRecordSize];
        // A record cut short by the end of the file ends the loop and is not kept.
        while (ignoreList.size() < kMaxIgnored && FileManager::read(record, 1, sizeof record, f) == sizeof record) {
            IgnoreEntry e{};
            std::memcpy(e.name, record, sizeof e.name);
            // The field in the file may be full to its last byte, so the terminator is forced.
            e.name[sizeof e.name - 1] = '\0';
            e.serial = ReadLE32U(record + sizeof e.name);
            ignoreList.push_back(e);
        }
        FileManager::close(f);
    }
}

// 1 writes the ignore list, 0 the word list, and other values write nothing. An empty list is
// still written, as an empty file.
void CApp::SaveIgnoreList(int which) {
    std::string bytes;
    if (which == 1) {
        for (const IgnoreEntry& e : ignoreList) {
            std::uint8_t record[kIgnoreRecordSize] = {};
            std::memcpy(record, e.name, sizeof e.name);
            record[sizeof e.name - 1] = 0;
            WriteLE32(record + sizeof e.name, static_cast<std::int32_t>(e.serial));
            bytes.append(reinterpret_cast<const char*>(record), sizeof record);
        }
        writeList(kIgnoreFile, bytes);
    } else if (which == 0) {
        for (const std::u16string& word : obsceneWords) {
            for (char16_t c : word.substr(0, kMaxObsceneWordLength)) putUnit(bytes, c);
            putUnit(bytes, u'\n');
        }
        writeList(kWordFile, bytes);
    }
}

bool CApp::IsIgnored(std::uint32_t serial) {
    for (const IgnoreEntry& e : ignoreList)
        if (e.serial == serial) return true;
    return false;
}
