/*
 * Sends typed lines while the speech budget allows and queues them otherwise. Both senders ask
 * CanSpeakNow first and charge the cost after sending; BuildUnicodeSpeech neither checks nor
 * charges, so its callers must.
 */
#include "gumps/SpeechSending.h"

#include "core/CApp.h"
#include "core/LanguageManager.h"
#include "net/ClientSock.h"
#include "net/PacketBuilders.h"
#include "net/PacketManager.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kEmote = 2;

} // namespace

// A space is dropped when the last character written is also a space. A leading run keeps one: two
// spaces, a, two spaces, b becomes space, a, space, b.
void CollapseSpaces(char* text) {
    if (!text || std::strlen(text) < 2) return;
    char* out = text;
    for (const char* in = text; *in; ++in)
        if (*in != ' ' || out == text || out[-1] != ' ') *out++ = *in;
    *out = '\0';
}

void SendSpeech(const char* text, int length, int mode) {
    if (!CApp::CanSpeakNow()) {
        CApp::ReportSpamDelay();
        // Queued as typed, before spaces are collapsed or emote asterisks added.
        CApp::QueueSpeech(text, length, mode);
        return;
    }
    std::string line = text ? text : "";
    CollapseSpaces(line.data());
    // The collapse only moved the terminating zero; this cuts the string's own size to match.
    line.resize(std::strlen(line.c_str()));
    if (mode == kEmote) line = "*" + line + "*";
    std::vector<std::uint8_t> packet(line.size() + 16);
    if (g_pClientSock && BuildAsciiSpeech(packet, static_cast<std::uint8_t>(mode), line) > 0)
        g_pClientSock->Send(packet);
    CApp::AddSpeechCost(length);
}

void SendUnicodeSpeech(std::u16string_view text, int length, int mode) {
    if (!CApp::CanSpeakNow()) {
        CApp::ReportSpamDelay();
        QueueUnicodeSpeech(text, length, mode);
        return;
    }
    BuildUnicodeSpeech(text, length, mode);
    CApp::AddSpeechCost(length);
}

void BuildUnicodeSpeech(std::u16string_view text, int length, int mode) {
    if (!g_pClientSock) return;
    // A negative or too large length means the whole text: -1 with "hello" gives 5.
    if (length < 0 || static_cast<std::size_t>(length) > text.size()) length = static_cast<int>(text.size());
    std::u16string line(text.substr(0, static_cast<std::size_t>(length)));
    if (mode == kEmote) line = u"*" + line + u"*";
    // Twelve bytes precede the text and two end it, so "hi" takes 12 + 4 + 2 = 18.
    std::vector<std::uint8_t> packet(12 + 2 * line.size() + 2);
    PacketWriter w(packet, 0xAD);
    const bool emote = mode == kEmote;
    w.PutByte(static_cast<std::uint8_t>(mode));
    w.PutShort(emote ? CApp::emoteHue : CApp::speechHue);
    w.PutShort(emote ? CApp::emoteFont : CApp::speechFont);
    w.PutText(LanguageManager::getUserLanguageCodeString(), 4);
    for (char16_t c : line) w.PutShort(c);
    w.PutShort(0);
    if (w.Finish() > 0) g_pClientSock->Send(packet);
}
