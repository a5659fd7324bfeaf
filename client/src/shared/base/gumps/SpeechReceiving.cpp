/*
 * Turns a speech packet into text over an object or in the message area. ReceiveUnicodeSpeech
 * reads the fields in wire order and passes them to ShowUnicodeSpeech, which masks, drops,
 * translates or shows the line according to its mode, speaker and settings. The bark kind and
 * speaker name are shared state in TextManager, set just before the call that makes the text.
 */
#include "gumps/SpeechReceiving.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "core/QXReport.h"
#include "core/TextSearch.h"
#include "core/TranslationServer.h"
#include "gumps/BarkGump.h"
#include "gumps/GumpManager.h"
#include "gumps/TextManager.h"
#include "net/PacketManager.h"
#include "net/PacketText.h"
#include "render/GraphicManager.h"
#include "world/ObjectManager.h"

#include <string>
#include <vector>

using packettext::NameField;
using packettext::WideField;

namespace {

constexpr std::uint32_t kNoSpeaker = 0xFFFFFFFF;
constexpr std::size_t kNameBytes = 30;

// Null both for the serial that means no speaker and for one with no known object; either way the
// line goes to the message area.
CObj* speakerObject(std::uint32_t serial) {
    if (serial == kNoSpeaker) return nullptr;
    return CObjectManager::FindObject(serial);
}

} // namespace


void ReceiveUnicodeSpeech(std::span<const std::uint8_t> packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    const int graphic = r.GetShort();
    const int mode = r.GetByte();
    const int hue = r.GetShort();
    const int font = r.GetShort();
    const auto code = r.GetPtr(4);
    const auto name = r.GetPtr(kNameBytes);
    // Tested once the fixed fields are read, before code and name are used; whatever remains after
    // them is the text.
    if (PacketMalformed(r, "ReceiveUnicodeSpeech")) return;
    const std::u16string text = WideField(r.GetPtr(static_cast<std::size_t>(std::max(r.Remaining(), 0))));
    // Four code bytes are copied at most, so the fifth stays zero and ends the string.
    char language[5] = {};
    for (std::size_t i = 0; i < 4 && i < code.size(); ++i) language[i] = static_cast<char>(code[i]);
    ShowUnicodeSpeech(serial, graphic, mode, hue, font, language, NameField(name).c_str(), text.c_str());
}

void ShowUnicodeSpeech(std::uint32_t serial, int, int mode, int hue, int font, const char* language,
                       const char* name, const char16_t* text) {
    if (g_deathFadeFrame != 0) return;
    std::u16string line = text ? text : u"";
    // Masks the local copy before any branch, so the message area, the translator and the overhead
    // text all get the masked line.
    if (cfg::ObscenityFilter) MaskObscenitiesWide(line.data());
    const bool label = mode == 6, replace = mode == 7;
    const bool speech = mode == 0 || mode == 2 || mode == 3 || mode == 4 || mode == 8 || mode == 9;
    // Modes such as 1 and 5 match none of the three groups and end here.
    if (!label && !replace && !speech) return;
    // An ignored speaker shows nothing anywhere.
    if (serial != kNoSpeaker && CApp::IsIgnored(serial)) return;
    CObj* speaker = speakerObject(serial);
    if (!speaker) {
        ShowSystemTextWide(hue, font, line.c_str(), language);
        return;
    }
    // The order matters: the target language is set before the translation is requested, and -1
    // from translate means the line is shown untranslated now. Labels and replacing texts skip all
    // of this.
    const bool speechTranslated = speech && cfg::TranslationServerAutomatic &&
                                  LanguageTranslationServer::setTargetLanguage(language) &&
                                  LanguageTranslationServer::translate(nullptr, line.c_str(), &TranslatedSpeechCallback,
                                                                       speaker, static_cast<int>(serial)) != -1;
    // The translation shows it later; the speaker name is not handed to a bark that is not made now.
    if (speechTranslated) return;
    TextManager::SetSpeakerName(std::string(name ? name : "").substr(0, kNameBytes).c_str());
    if (label) {
        TextManager::SetBarkKind(TextManager::Label);
        // Only a label passes on the gump found for the object; the other modes pass null.
        ShowSpeechOver(speaker, line.c_str(), hue, font, language, CGumpManager::FindGumpOfObject(speaker));
    } else if (replace) {
        TextManager::SetBarkKind(TextManager::Speech);
        ReplaceSpeechOver(speaker, line.c_str(), hue, font, language, nullptr);
    } else {
        TextManager::SetBarkKind(TextManager::Speech);
        ShowSpeechOver(speaker, line.c_str(), hue, font, language, nullptr);
    }
}

void ShowSystemTextWide(int hue, int font, const char16_t* text, const char* language) {
    TextManager::SetBarkKind(TextManager::System);
    new CUnicodeBarkGump(nullptr, text, static_cast<std::uint16_t>(hue), static_cast<std::uint16_t>(font), language,
                         nullptr);
}

void ShowSpeechOver(CObj* object, const char16_t* text, int hue, int font, const char* language, CGump* gump) {
    if (!object) return;
    object->AddOverheadTextWide(text, static_cast<std::uint16_t>(hue), static_cast<std::uint16_t>(font), language,
                                gump);
}

void ReplaceSpeechOver(CObj* object, const char16_t* text, int hue, int font, const char* language, CGump* gump) {
    if (!object) return;
    object->SetOverheadTextWide(text, static_cast<std::uint16_t>(hue), static_cast<std::uint16_t>(font), language,
                                gump);
}

void MaskObscenitiesWide(char16_t* text) {
    if (!text) return;
    std::string narrow;
    // Each UTF-16 unit becomes exactly one byte, so an index means the same place in both strings.
    // Units from 128 up become spaces and therefore separate words for the 8-bit filter.
    for (const char16_t* p = text; *p; ++p) narrow.push_back(*p < 128 ? static_cast<char>(*p) : ' ');
    std::string masked = narrow;
    MaskObscenitiesAnsi(masked.data());
    // Only ASCII units the filter changed are written back; a character that stood as a space
    // keeps its value. The wide filter then runs over the result.
    for (std::size_t i = 0; i < masked.size(); ++i)
        if (masked[i] != narrow[i] && text[i] < 128) text[i] = static_cast<unsigned char>(masked[i]);
    MaskObscenities(text);
}
