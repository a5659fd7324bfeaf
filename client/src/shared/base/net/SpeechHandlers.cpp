/*
 * Turns incoming speech, numbered messages, prompts and help text into what the player sees. The
 * handlers read their fixed fields and drop a packet that cuts them short; those that carry text
 * take the rest only then, so a missing text is just empty. 8-bit speech goes on to
 * ShowAsciiSpeech, which chooses between a system message and text over the speaker. Numbered
 * messages are looked up, filled in and passed to ShowUnicodeSpeech, while prompts just fill
 * g_pendingPrompt.
 */
#include "net/SpeechHandlers.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "core/LanguageManager.h"
#include "core/QXReport.h"
#include "core/TextSearch.h"
#include "core/WideString.h"
#include "gumps/GumpManager.h"
#include "gumps/HelpTextGump.h"
#include "gumps/InputWindow.h"
#include "gumps/SpeechReceiving.h"
#include "gumps/TextManager.h"
#include "net/PacketManager.h"
#include "net/PacketText.h"
#include "render/GraphicManager.h"
#include "world/ObjectManager.h"

#include <string>

using packettext::NameField;
using packettext::WideField;

namespace {

constexpr std::uint32_t kNoSpeaker = 0xFFFFFFFF;
constexpr std::size_t kNameBytes = 30;

// The rest of the packet as zero-ended 8-bit text (ending at the packet's end without a zero).
std::string textField(PacketReader& r) {
    const auto rest = r.GetPtr(static_cast<std::size_t>(std::max(r.Remaining(), 0)));
    return NameField(rest);
}

// Replaces the pending prompt only once the fields are all in, so a short packet leaves the
// earlier one standing. The unicode form carries 4 more bytes, read just to require them: 16 bytes
// of payload instead of 12.
void setPrompt(PacketBytes packet, bool unicode, const char* handler) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    const std::uint32_t id = r.GetLong();
    r.GetLong(); // the type, not used
    if (unicode) r.GetLong();
    if (PacketMalformed(r, handler)) return;
    g_pendingPrompt = {true, unicode, serial, id};
}

} // namespace


// The fixed fields take 4 + 2 + 1 + 2 + 2 + 30 = 41 bytes; the name uses up its 30 even if a zero
// ends it sooner.
void HandleAsciiSpeech(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    const int body = r.GetShort();
    const int type = r.GetByte();
    const int hue = r.GetShort();
    const int font = r.GetShort();
    const std::string name = NameField(r.GetPtr(kNameBytes));
    if (PacketMalformed(r, "HandleAsciiSpeech")) return;
    const std::string text = textField(r);
    ShowAsciiSpeech(serial, body, type, hue, font, name.c_str(), text.c_str());
}

void ShowAsciiSpeech(std::uint32_t serial, int, int type, int hue, int font, const char* name, const char* text) {
    if (g_deathFadeFrame != 0) return;
    std::string line = text ? text : "";
    if (cfg::ObscenityFilter) MaskObscenitiesAnsi(line.data());
    const auto hue16 = static_cast<std::uint16_t>(hue), font16 = static_cast<std::uint16_t>(font);
    if (type == 5 || type >= 11) return;
    // Returns before the ignore test, so system text from an ignored serial still shows.
    if (type == 1) {
        // Sized to the text: server text is never a format.
        const std::string shown = serial == kNoSpeaker ? "[System]: " + line : std::string(name ? name : "") + ": " + line;
        TextManager::AddSystemMessage(hue, font, shown.c_str());
        return;
    }
    if (serial != kNoSpeaker && CApp::IsIgnored(serial)) return;
    CDynamicObj* speaker = serial == kNoSpeaker ? nullptr : CObjectManager::FindObject(serial);
    // With no object to put the text over, the line becomes a system message, without the
    // speaker's name.
    if (!speaker) {
        TextManager::AddSystemMessage(hue, font, line.c_str());
        return;
    }
    // Name and bark kind are set in TextManager first because the overhead calls carry neither.
    TextManager::SetSpeakerName(name);
    if (type == 6) {
        TextManager::SetBarkKind(TextManager::Label);
        speaker->AddOverheadText(line.c_str(), hue16, font16, CGumpManager::FindGumpOfObject(speaker), false);
        return;
    }
    TextManager::SetBarkKind(TextManager::Speech);
    if (type == 7)
        speaker->SetOverheadText(line.c_str(), hue16, font16, nullptr);
    else
        speaker->AddOverheadText(line.c_str(), hue16, font16, nullptr, type == 10);
}

void HandleLocalizedMessage(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    const int body = r.GetShort();
    const int type = r.GetByte();
    const int hue = r.GetShort();
    const int font = r.GetShort();
    const int number = static_cast<int>(r.GetLong());
    const std::string name = NameField(r.GetPtr(kNameBytes));
    if (PacketMalformed(r, "HandleLocalizedMessage")) return;
    const std::u16string arguments = WideField(r.GetPtr(static_cast<std::size_t>(std::max(r.Remaining(), 0))));
    CWideString text = LanguageManager::getMessage(number);
    // Without arguments the looked-up text is shown as it stands.
    if (!arguments.empty()) LanguageManager::formatMessage(text, arguments.c_str(), number);
    // Four zeroed chars and at most three copied, so the code stays zero-ended.
    char language[4] = {};
    if (const char* code = LanguageManager::getUserLanguageCodeString())
        for (int i = 0; i < 3 && code[i]; ++i) language[i] = code[i];
    ShowUnicodeSpeech(serial, body, type, hue, font, language, name.c_str(), text.c_str() ? text.c_str() : u"");
}

void HandleAsciiPrompt(PacketBytes packet) { setPrompt(packet, false, "HandleAsciiPrompt"); }

void HandleUnicodePrompt(PacketBytes packet) { setPrompt(packet, true, "HandleUnicodePrompt"); }

// The serial only decides whether to show: the text is dropped if no such object is known, and
// ShowObjectHelpText is not told which object it is for.
void HandleObjectHelpText(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    if (PacketMalformed(r, "HandleObjectHelpText")) return;
    const std::u16string text = WideField(r.GetPtr(static_cast<std::size_t>(std::max(r.Remaining(), 0))));
    if (!CObjectManager::FindObject(serial)) return;
    ShowObjectHelpText(text);
}
