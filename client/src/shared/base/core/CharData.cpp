// The speech and emote hues of the five character slots ("chardata.mul").
#include "core/CApp.h"

#include "core/ByteOrder.h"
#include "core/CharacterFolder.h"
#include "core/FileManager.h"
#include "core/QXReport.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <string>

// Indexed by character slot; SaveCharData writes both arrays as they stand, so load before saving.
std::uint16_t CApp::slotSpeechHue[5], CApp::slotEmoteHue[5];

namespace {

constexpr const char* kCharDataFile = "chardata.mul";
constexpr std::uint16_t kDefaultSpeechHue = 690, kDefaultEmoteHue = 549;
// Five speech and five emote hues of two bytes each.
constexpr std::size_t kFileSize = 20;

// A slot outside 0 to 4 counts as slot 0, so the arrays are not indexed out of range.
int currentSlot() { return CApp::characterSlot >= 0 && CApp::characterSlot < 5 ? CApp::characterSlot : 0; }

} // namespace

// The defaults go in first, so a missing or short file still leaves all ten hues set. speechHue
// and emoteHue change only after a full read.
void CApp::LoadCharData() {
    for (int i = 0; i < 5; ++i) {
        slotSpeechHue[i] = kDefaultSpeechHue;
        slotEmoteHue[i] = kDefaultEmoteHue;
    }
    std::FILE* f = nullptr;
    if (HasCharacterFolder()) f = FileManager::open(CharacterFilePath(kCharDataFile).c_str(), "rb");
    if (!f) f = FileManager::open(kCharDataFile, "rb");
    if (!f) {
        QXReport::output("CApp::LoadCharData: cannot open file '%s'.\n", kCharDataFile);
        return;
    }
    std::uint8_t bytes[kFileSize];
    const std::size_t n = FileManager::read(bytes, 1, sizeof bytes, f);
    FileManager::close(f);
    if (n != sizeof bytes) {
        QXReport::warning("CApp::LoadCharData: '%s' holds %zu bytes, not %zu; keeping the default hues.\n",
                          kCharDataFile, n, kFileSize);
        return;
    }
    for (int i = 0; i < 5; ++i) {
        // Slot 2 has its speech hue in bytes 4 and 5 and its emote hue in bytes 14 and 15.
        slotSpeechHue[i] = ReadLE16(bytes + 2 * i);
        slotEmoteHue[i] = ReadLE16(bytes + 10 + 2 * i);
    }
    speechHue = slotSpeechHue[currentSlot()];
    emoteHue = slotEmoteHue[currentSlot()];
}

void CApp::SaveCharData() {
    std::uint8_t bytes[kFileSize];
    for (int i = 0; i < 5; ++i) {
        WriteLE16(bytes + 2 * i, slotSpeechHue[i]);
        WriteLE16(bytes + 10 + 2 * i, slotEmoteHue[i]);
    }
    // The character's own copy when its folder exists, else the shared file.
    if (HasCharacterFolder()) {
        const std::string path = std::string(FileManager::getHDPath()) + CharacterFilePath(kCharDataFile);
        // Takes the plain path when the case-blind search finds nothing.
        const std::string real = platform::FindPathNoCase(path, true).value_or(path);
        // A failed write falls through to the shared file, so the hues get a second chance.
        if (platform::WriteFileAtomically(real, bytes, sizeof bytes)) return;
    }
    const std::string path = FileManager::pathForWriting(kCharDataFile);
    if (!platform::WriteFileAtomically(path, bytes, sizeof bytes))
        QXReport::warning("CApp::SaveCharData: cannot open file '%s' with mode '%s'.\n", kCharDataFile, "wb");
}
