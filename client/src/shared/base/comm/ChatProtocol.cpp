/*
 * Turns chat packets into changes of the chat window and builds the packets the client sends.
 * Handlers read a packet with PacketReader, then act through g_chatWindow; while that is null,
 * messages other than 1003 and 1005 have no effect. Opening takes a round trip: OpenChat sends
 * 0xB5, and the window appears when message 1005 reaches the registered opener. Numbered messages
 * get their wording from the "chat" language section through ComposeChatLine, and conversation
 * lines may first pass through the translation server.
 */
#include "comm/ChatProtocol.h"

#include "comm/ChatDialog.h"
#include "comm/ChatTextBox.h"
#include "core/Config.h"
#include "core/LanguageManager.h"
#include "core/QXReport.h"
#include "core/TranslationServer.h"
#include "gumps/GumpManager.h"
#include "gumps/ServerWindowLimits.h"
#include "net/ClientSock.h"
#include "net/PacketManager.h"
#include "LanguageSection.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <array>
#include <cstring>

ChatWindowEntries* g_chatWindow = nullptr;
ChatWindowOpener g_chatWindowOpener = nullptr;

namespace {

constexpr int kNameUnits = 30;

// A UTF-16 big-endian text up to its 0 unit or the packet's end; the first kChatTextLimit units are
// kept. terminated tells whether a 0 unit ended it.
std::u16string readText(PacketReader& r, bool& terminated) {
    std::u16string text;
    terminated = false;
    while (r.Remaining() >= 2) {
        const char16_t unit = static_cast<char16_t>(r.GetShort());
        if (unit == 0) {
            terminated = true;
            break;
        }
        // Units past the limit are still read, just not stored, so that a second text in the same
        // packet starts at its proper place.
        if (static_cast<int>(text.size()) < kChatTextLimit) text.push_back(unit);
    }
    return text;
}

void chatLineTranslated(void* box, int value, const char16_t* name, const char16_t* text) {
    AddTranslatedChatLine(static_cast<ChatTextBox*>(box), value, name, text);
}

void systemLine(const std::u16string& text) {
    if (!g_chatWindow) return;
    const int c = cfg::ChatColorSystemMessage;
    g_chatWindow->MessageBox()->AddLine(text.c_str(), c, c, -1, -1, nullptr);
}

// Needs an open window; HandleChatMessage checks that before calling. The sender carries its type
// as a leading digit: "1Anna" gives type 1 and the name "Anna".
void conversationLine(int number, const std::u16string& sender, const std::u16string& text, const char* language) {
    if (number == 39) g_chatWindow->MarkNewLine();
    int type = 0;
    std::u16string name;
    // An empty sender has no type character.
    if (!sender.empty()) {
        type = sender[0] - u'0';
        name = sender.substr(1);
    }
    // The player's own name overrides the type that was sent. The comparison is exact, including
    // letter case.
    if (name == g_chatWindow->OwnChatName()) type = 4;
    int rangeStart = -1, rangeEnd = -1;
    // Messages 37 to 39 use chat strings 57 to 59.
    const std::u16string line = ComposeChatLine(number + 20, name, text, rangeStart, rangeEnd);
    // A queued translation comes back through the callback.
    if (cfg::TranslationServerAutomatic && LanguageTranslationServer::setTargetLanguage(language) &&
        LanguageTranslationServer::translate(name.c_str(), text.c_str(), &chatLineTranslated,
                                             g_chatWindow->MessageBox(), 0) != -1)
        return;
    g_chatWindow->AddMessageLine(line.c_str(), type, rangeStart, rangeEnd, language);
}

void sendPacket(std::span<std::uint8_t> packet, int length) {
    if (length > 0) SendWorldPacket(packet.first(static_cast<std::size_t>(length)));
}

} // namespace

// HandleChatText passes the packet's number on unchecked, so any value outside 1 to 5 has to end
// in the plain colours.
ChatLineColours ChatColoursOfType(int type) {
    switch (type) {
    case 1:
    case 3: return {cfg::ChatColorOpsText, cfg::ChatColorOpsName};
    case 2: return {cfg::ChatColorMutedText, cfg::ChatColorMutedName};
    case 4: return {cfg::ChatColorSelfText, cfg::ChatColorSelfName};
    case 5: return {cfg::ChatColorSystemMessage, cfg::ChatColorSystemMessage};
    default: return {cfg::ChatColorText, cfg::ChatColorName};
    }
}

int BuildOpenChat(PacketBuffer buffer, std::u16string_view name) {
    PacketWriter w(buffer, 0xB5);
    w.PutByte(0);
    const std::size_t units = std::min<std::size_t>(name.size(), kNameUnits);
    for (std::size_t i = 0; i < kNameUnits; ++i) w.PutShort(i < units ? name[i] : 0);
    // A separate end mark, so a name that fills all 30 units is still terminated. The size is 1
    // command byte, 1 zero byte, 60 name bytes and 2 here: 64.
    w.PutShort(0);
    return w.Finish();
}

int BuildChatLine(PacketBuffer buffer, std::u16string_view line) {
    PacketWriter w(buffer, 0xB3);
    char code[4] = {};
    // Copying at most three characters into the zeroed array keeps the last byte 0. Without a
    // language code four zero bytes go out, so the line still starts at the same offset.
    if (const char* user = LanguageManager::getUserLanguageCodeString()) std::strncpy(code, user, 3);
    w.PutBytes(code, 4);
    for (const char16_t unit : line) w.PutShort(unit);
    w.PutShort(0);
    return w.Finish();
}

// Changes nothing in the client beyond checking the packet's length; the window is opened by
// message 1005.
void HandleOpenChatReply(std::span<const std::uint8_t> packet) {
    PacketReader r(packet);
    r.GetByte();
    PacketMalformed(r, "HandleOpenChatReply");
}

void HandleChatText(std::span<const std::uint8_t> packet) {
    PacketReader r(packet);
    char language[4] = {};
    const auto code = r.GetPtr(4);
    if (code.size() == 4) std::memcpy(language, code.data(), 3);
    const int type = r.GetShort();
    // A packet too short for its fixed fields is dropped, while a text that merely lacks its end
    // mark is logged and still shown.
    if (PacketMalformed(r, "HandleChatText")) return;
    bool terminated = false;
    const std::u16string line = readText(r, terminated);
    if (!terminated) QXReport::warning("HandleChatText: line without its end.\n");
    if (!g_chatWindow) return;
    const ChatLineColours c = ChatColoursOfType(type);
    g_chatWindow->MessageBox()->AddLine(line.c_str(), c.text, c.name, -1, -1, nullptr);
}

void HandleChatMessage(std::span<const std::uint8_t> packet) {
    PacketReader r(packet);
    const int number = r.GetShort();
    char language[4] = {};
    const auto code = r.GetPtr(4);
    // Only three of the four bytes are taken, which leaves language terminated whatever the packet
    // holds.
    if (code.size() == 4) std::memcpy(language, code.data(), 3);
    if (PacketMalformed(r, "HandleChatMessage")) return;
    bool ended1 = false, ended2 = false;
    const std::u16string first = readText(r, ended1);
    const std::u16string second = readText(r, ended2);
    if (!ended1 || !ended2) QXReport::warning("HandleChatMessage: message %d without the end of its texts.\n", number);

    // 1003 and 1005 come before the window check because they must work with no chat window open.
    // The server can repeat 1003, so the number of dialogs it opens is limited.
    if (number == 1003) {
        if (!ServerWindowLimits::MayOpen("chat dialog", ServerWindowLimits::kPerKind, "HandleChatMessage")) return;
        new ChatDialog(nullptr, -1, GetChatString(16), GetChatString(17), nullptr);
        return;
    }
    if (number == 1005) {
        if (g_chatWindowOpener) g_chatWindowOpener(first.c_str());
        return;
    }
    if (!g_chatWindow) return;
    int rangeStart = -1, rangeEnd = -1;
    // These map to chat strings 21 to 56, 60 and 61. Message 3 also takes the named user off the
    // list.
    if ((number >= 1 && number <= 36) || number == 40 || number == 41) {
        systemLine(ComposeChatLine(number + 20, first, second, rangeStart, rangeEnd));
        if (number == 3) g_chatWindow->UserList()->RemoveLine(first.c_str());
        return;
    }
    const int menuColour = cfg::ChatColorMenuOption;
    switch (number) {
    case 37:
    case 38:
    case 39: conversationLine(number, first, second, language); return;
    case 1000: g_chatWindow->AddConference(first.c_str(), !second.empty() && second[0] == u'1'); return;
    case 1001: g_chatWindow->RemoveConference(first.c_str()); return;
    case 1004: CGumpManager::DeleteGump(g_chatWindow->WindowGump()); return;
    // The first character is the status and the rest the name: "2Anna" lists "Anna" in the muted
    // colour. For a user already listed the line is updated rather than added again.
    case 1006: {
        if (first.empty()) return; // no status character, no name
        const char16_t status = first[0];
        const int colour = status == u'1' || status == u'3' ? cfg::ChatColorOpsName
                           : status == u'2'                 ? cfg::ChatColorMutedName
                                                            : cfg::ChatColorName;
        g_chatWindow->UserList()->SetOrAddLine(first.substr(1).c_str(), colour, colour, -1, -1, nullptr);
        return;
    }
    case 1007: g_chatWindow->UserList()->RemoveLine(first.c_str()); return;
    // The user list is emptied and the caption falls back to chat string 1, or to an empty text if
    // that string is missing.
    case 1008: {
        g_chatWindow->UserList()->Clear();
        const char16_t* left = GetChatString(1);
        g_chatWindow->ConferenceCaption()->AddLine(left ? left : u"", menuColour, menuColour, -1, -1, nullptr);
        return;
    }
    case 1009:
        g_chatWindow->ConferenceCaption()->AddLine(first.c_str(), menuColour, menuColour, -1, -1, nullptr);
        systemLine(ComposeChatLine(95, first, u"", rangeStart, rangeEnd));
        return;
    default:
        g_chatWindow->MessageBox()->AddLine(u"Error", cfg::ChatColorText, cfg::ChatColorName, -1, -1, nullptr);
        return;
    }
}

// The result points into the section's own string, so callers have nothing to free but must handle
// null. Negative numbers give null too.
const char16_t* GetChatString(int number) {
    LanguageSection* section = LanguageManager::loadSection("chat", LanguageManager::getUserLanguageCode(), "chat");
    if (!section || number < 0) return nullptr;
    const CWideString* text = section->getStr(number, true);
    return text ? text->c_str() : nullptr;
}

// With the format "%1: %2", the name "Anna" and the text "Hi" the result is "Anna: Hi" with the
// range 0 to 3, both ends included. Without a "%1" the range is left untouched, so callers set it
// to -1 beforehand.
std::u16string ComposeChatLine(int number, std::u16string_view name, std::u16string_view text, int& rangeStart,
                               int& rangeEnd) {
    std::u16string out;
    const char16_t* format = GetChatString(number);
    if (!format) return out;
    const std::u16string_view f(format);
    const auto append = [&](std::u16string_view part) {
        // Takes only what still fits: at 2040 characters, 7 more. The inner minimum keeps the
        // unsigned subtraction from wrapping.
        out.append(part.substr(0, static_cast<std::size_t>(kChatLineLimit) - std::min<std::size_t>(out.size(), kChatLineLimit)));
    };
    for (std::size_t i = 0; i < f.size() && static_cast<int>(out.size()) < kChatLineLimit; ++i) {
        // A '%' that ends the string is kept as it stands.
        if (f[i] != u'%' || i + 1 == f.size()) {
            out.push_back(f[i]);
            continue;
        }
        ++i;
        if (f[i] == u'1') {
            rangeStart = static_cast<int>(out.size());
            append(name);
            rangeEnd = static_cast<int>(out.size()) - 1;
        } else {
            append(text);
        }
    }
    return out;
}

void AddTranslatedChatLine(ChatTextBox* box, int, const char16_t* name, const char16_t* text) {
    // The box may have closed while the translation was on its way.
    if (!box || !MemoryManager::isLive(box) || box->validationCode != MemoryManager::VALID_OBJECT_BIT_PATTERN) return;
    const std::u16string_view n = name ? name : u"", t = text ? text : u"";
    if (n.empty() && t.empty()) return;
    std::u16string line;
    if (!n.empty()) line.append(n).append(u": ");
    line.append(t);
    if (line.size() > static_cast<std::size_t>(kChatLineLimit)) line.resize(kChatLineLimit);
    // The text is now in the player's language, so the line is tagged with that code instead of
    // the sender's.
    box->AddLine(line.c_str(), cfg::ChatColorText, cfg::ChatColorText, -1, -1,
                 LanguageManager::getUserLanguageCodeString());
}

void OpenChat() {
    if (g_chatWindow) {
        g_chatWindow->WindowGump()->BringToFront(false);
        return;
    }
    if (!g_pClientSock || !g_pClientSock->IsOpen()) return;
    // BuildOpenChat fills exactly these 64 bytes.
    std::array<std::uint8_t, 64> packet{};
    sendPacket(packet, BuildOpenChat(packet, u""));
}
