/*
 * Collects typed characters into one line of speech and sends it when Enter arrives. OnKeyDown
 * sees a key first and may turn it into a step or recall the last line; OnChar then edits the
 * text, switches the speech mode or sends. A finished line goes to a pending prompt if there is
 * one, else to the party line or to normal speech by mode. The text sits in a union read as 8-bit
 * or UTF-16 by the UnicodeSpeech setting, so code that touches it must ask that setting first.
 * Changes to the text become visible through Redraw, which rebuilds the text gump.
 */
#include "gumps/InputWindow.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "core/LanguageManager.h"
#include "core/QXReport.h"
#include "core/WinApp.h"
#include "gumps/BarkGump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputGump.h"
#include "gumps/SpeechSending.h"
#include "gumps/TextManager.h"
#include "net/ClientSock.h"
#include "net/ExtendedCommand.h"
#include "net/PacketBuilders.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "platform/window.h"
#include "render/FontManager.h"
#include "render/UnicodeFont.h"
#include "windows/PartyList.h"
#include "world/Mobiles.h"
#include "world/Walking.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

CInputWindow* g_pInputWindow = nullptr;
PendingPrompt g_pendingPrompt;
bool g_swallowNextChar = false;

namespace {

constexpr int kSpeechFont8 = 3;
constexpr int kPartyHue = 1153;
constexpr int kMaxPromptUnits = 254;

// The screen direction of a walking key, or -1.
int walkingDirection(int key) {
    switch (key) {
    case platform::VK_UP: return 0;
    case platform::VK_PRIOR: return 1;
    case platform::VK_RIGHT: return 2;
    case platform::VK_NEXT: return 3;
    case platform::VK_DOWN: return 4;
    case platform::VK_END: return 5;
    case platform::VK_LEFT: return 6;
    case platform::VK_HOME: return 7;
    default: return -1;
    }
}

// A command number and the lower-case word that selects it; a null word ends the table.
struct InputCommand {
    int type;
    const char* word;
};

// The words a line of party mode may begin with; the party line acts on 220 .. 236.
constexpr InputCommand kInputCommands[] = {
    {10, "who"},     {11, "where"},   {20, "query"},  {201, "fullscreen"}, {199, "action"}, {202, "helpme"},
    {203, "version"}, {204, "a"},     {220, "rem"},   {221, "add"},        {222, "quit"},   {223, "accept"},
    {224, "decline"}, {225, " "},     {226, "list"},  {227, "1"},          {228, "2"},      {229, "3"},
    {230, "4"},       {231, "5"},     {232, "6"},     {233, "7"},          {234, "8"},      {235, "9"},
    {236, "10"},      {237, "transworld"}, {-1, nullptr},
};

bool inParty() { return pPlayerObject && g_partyList.IsMember(pPlayerObject->serial); }

void systemMessage(const char* text) { TextManager::AddSystemMessage(0, 3, text); }

void noteToSelf(const std::string& text) {
    const std::string line = "Note to self: " + text;
    TextManager::SetBarkKind(TextManager::System);
    new CBarkGump(nullptr, line.c_str(), 0, 3, nullptr, 0);
}

std::u16string widened(std::string_view text) {
    std::u16string out;
    for (unsigned char c : text) out.push_back(platform::Cp1252ToUnit(c));
    return out;
}

// A member tell: a decimal number 1 .. 10 and a space at the start; the member's slot, or -1.
int memberTell(std::string_view text) {
    std::size_t i = 0;
    int n = 0;
    while (i < text.size() && i < 2 && text[i] >= '0' && text[i] <= '9') n = n * 10 + (text[i++] - '0');
    // "3 hi" gives slot 2 and "10 hi" slot 9. "11 hi" is out of range, and "123" fails because its
    // third character is not a space.
    if (i == 0 || i >= text.size() || text[i] != ' ' || n < 1 || n > 10) return -1;
    return n - 1;
}

void send(std::span<std::uint8_t> packet, int length) {
    // A builder's length of 0 or less, or a missing socket, means nothing goes out.
    if (length > 0 && g_pClientSock) g_pClientSock->Send(packet.first(static_cast<std::size_t>(length)));
}

} // namespace

CInputWindow::CInputWindow() {
    QXReport::message("CInputWindow::CInputWindow(): begin.\n");
    // Zeroing the 8-bit member clears the whole union, so both forms start as empty, terminated
    // strings.
    std::memset(text8, 0, sizeof text8);
    std::memset(last8, 0, sizeof last8);
}

CInputWindow::~CInputWindow() {
    // The gump may already have been deleted elsewhere, so it is checked before it is deleted
    // here.
    if (gump && MemoryManager::isLive(gump)) CGumpManager::DeleteGump(gump);
    gump = nullptr;
}

// The returned view points into text8 or narrow_, so it holds only until the line changes or the
// next call. With UnicodeSpeech on, the result can be shorter than length.
std::string_view CInputWindow::Narrow() const {
    if (!cfg::UnicodeSpeech) return std::string_view(text8, static_cast<std::size_t>(length));
    int n = 0;
    for (int i = 0; i < length; ++i)
        if (text16[i] < 128) narrow_[n++] = static_cast<char>(text16[i]);
    narrow_[n] = '\0';
    return std::string_view(narrow_, static_cast<std::size_t>(n));
}

// Writes the zero at index length. With length at most 128 this fits both forms, which hold 264
// bytes or 132 units.
void CInputWindow::Terminate() {
    if (cfg::UnicodeSpeech)
        text16[length] = 0;
    else
        text8[length] = '\0';
}

// Changes neither the mode nor the gump; the caller has to call Redraw to show the new text.
void CInputWindow::SetText(std::string_view text) {
    length = static_cast<int>(std::min<std::size_t>(text.size(), kMaxLength));
    for (int i = 0; i < length; ++i) {
        if (cfg::UnicodeSpeech)
            text16[i] = platform::Cp1252ToUnit(static_cast<unsigned char>(text[static_cast<std::size_t>(i)]));
        else
            text8[i] = text[static_cast<std::size_t>(i)];
    }
    Terminate();
}

void CInputWindow::ClearPendingInput() {
    length = 0;
    Terminate();
    mode = Talk;
}

void CInputWindow::SetFocus() { platform::SetFocus(g_hMainWnd); }

bool CInputWindow::OnKeyDown(int key, long lParam) {
    // The system closes or switches the window.
    if (platform::GetKeyState(platform::VK_MENU) < 0 && (key == platform::VK_F1 + 3 || key == platform::VK_TAB))
        return false;
    // Once something is typed, keys are claimed here, so the arrows, Home and End no longer walk.
    if (!g_bInWorld || CGumpManager::modalGump || length > 0) return true;
    const int direction = walkingDirection(key);
    if (direction >= 0) {
        WalkInDirection(direction, static_cast<std::uint32_t>(lParam));
        return true;
    }
    if (key == 'Q') {
        if (platform::GetKeyState(platform::VK_CONTROL) < 0) {
            // Copies the raw bytes of the union, which restores either form. The mode comes back
            // too, so a recalled yell is a yell again.
            std::memcpy(text8, last8, sizeof text8);
            length = lastLength;
            mode = lastMode;
            Redraw();
            // Ctrl+Q also produces a character message, which OnChar would otherwise try to append
            // to the recalled line.
            g_swallowNextChar = true;
        }
        return true;
    }
    return false;
}

void CInputWindow::Append(int code) {
    if (length >= kMaxLength) return;
    // The space, '/' and '.' go in without asking the font.
    const bool anyFont = code == ' ' || code == '/' || code == '.';
    int w = 0, h = 0, third = 0;
    if (cfg::UnicodeSpeech) {
        // The measuring functions read up to the zero, so the text has to be terminated first.
        Terminate();
        const int saved = UnicodeGetFont();
        UnicodeSetFont(cfg::BarkFontNumber);
        UnicodeCalcInfoLine(text16, w, h, third);
        const bool glyph = anyFont || UnicodeHasGlyph(static_cast<char16_t>(code));
        UnicodeSetFont(saved);
        // The width is that of the text before the new character, so a line of 599 pixels still
        // takes one more and may end beyond kMaxWidth.
        if (w >= kMaxWidth || !glyph) return;
        text16[length++] = static_cast<char16_t>(code);
    } else {
        Terminate();
        FontManager::GetStringExtent(kSpeechFont8, text8, w, h, third);
        const auto c = static_cast<unsigned char>(code);
        // Codes above 0xFF are refused because the cast keeps just the low byte: 0x141 would come
        // out as 0x41, the letter A.
        if (w >= kMaxWidth || code > 0xFF || (!anyFont && !FontManager::GlyphExists(kSpeechFont8, c))) return;
        text8[length++] = static_cast<char>(c);
    }
    Terminate();
}

void CInputWindow::OnChar(int code) {
    if (!g_bInWorld) return;
    if (g_swallowNextChar) {
        g_swallowNextChar = false;
        return;
    }
    if (code == 8) {
        if (length > 0) {
            --length;
            Terminate();
            if (length == 0) mode = Talk;
        }
        Redraw();
        return;
    }
    if (code == '\r' || code == '\n') {
        // Enter on an empty line sends nothing and leaves a pending prompt open.
        if (length > 0) {
            Terminate();
            // Saved before sending, because the prompt replies empty the line themselves. A prompt
            // answer can therefore be recalled with Ctrl+Q as well.
            std::memcpy(last8, text8, sizeof last8);
            lastLength = length;
            lastMode = mode;
            // A prompt takes the line before the mode is looked at, so even a line typed in party
            // mode answers it. The reply functions clear and redraw, hence the early return.
            if (g_pendingPrompt.pending) {
                if (cfg::UnicodeSpeech)
                    SendPromptReplyWide(1, text16);
                else
                    SendPromptReply(1, text8);
                return;
            }
            if (mode == Party)
                PartyLine();
            else if (cfg::UnicodeSpeech)
                SendUnicodeSpeech(std::u16string_view(text16, static_cast<std::size_t>(length)), length, mode);
            else
                SendSpeech(text8, length, mode);
        }
        ClearPendingInput();
        Redraw();
        return;
    }
    // The first character counts only while it is the whole line. Typing '!' and then a space
    // empties the line and switches to Yell, while "a! " stays ordinary text.
    const int first = length == 1 ? (cfg::UnicodeSpeech ? text16[0] : static_cast<unsigned char>(text8[0])) : 0;
    if (code == ' ') {
        static constexpr struct {
            int prefix, mode;
        } kPrefixes[] = {{'!', Yell}, {'\'', Talk}, {':', Emote}, {';', Whisper}};
        for (const auto& p : kPrefixes)
            if (first == p.prefix) {
                ClearPendingInput();
                mode = p.mode;
                Redraw();
                return;
            }
        Append(code);
        Redraw();
        return;
    }
    // The slash is not stored, so for "/add" the party line later sees just "add". A slash further
    // into the line is ordinary text.
    if (code == '/' && length == 0) {
        mode = Party;
        return;
    }
    Append(code);
    Redraw();
}

void CInputWindow::Redraw() {
    Terminate();
    const std::string_view typed = Narrow();
    // In party mode "3 hi" shows as "Tell [name]: 3 hi", with the name from slot 2; the number
    // stays in the text because PartyLine parses it again on Enter.
    const int tell = mode == Party ? memberTell(typed) : -1;
    // The caret disappears while a text field holds the focus, since typing goes there then.
    const bool caret = !CGumpManager::textFocusGump;
    std::string prefix;
    int hue = CApp::speechHue, font = CApp::speechFont;
    switch (mode) {
    case Emote:
        prefix = "Emote: ";
        hue = CApp::emoteHue;
        font = CApp::emoteFont;
        break;
    case Whisper: prefix = "Whisper: "; break;
    case Yell: prefix = "Yell: "; break;
    case Party:
        hue = kPartyHue;
        if (tell >= 0)
            prefix = std::string("Tell [") + g_partyList.members[tell].name + "]: ";
        else
            prefix = "Party: ";
        break;
    default: break;
    }
    // Party text is drawn in the wide form even with UnicodeSpeech off; the 8-bit text is widened
    // for it.
    const bool wide = mode == Party || cfg::UnicodeSpeech;
    std::u16string shown16;
    std::string shown8;
    if (wide) {
        shown16 = widened(prefix);
        if (cfg::UnicodeSpeech)
            shown16.append(text16, static_cast<std::size_t>(length));
        else
            shown16 += widened(std::string_view(text8, static_cast<std::size_t>(length)));
        if (caret) shown16 += u"_";
    } else {
        shown8 = prefix + std::string(text8, static_cast<std::size_t>(length)) + (caret ? "_" : "");
    }
    shown = wide ? shown16 : widened(shown8);
    // A gump deleted elsewhere leaves a stale pointer here; forgetting it makes the next step
    // create a new one.
    if (gump && !MemoryManager::isLive(gump)) gump = nullptr;
    if (!gump)
        gump = wide ? new CInputGump(shown16.c_str(), hue, font, true) : new CInputGump(shown8.c_str(), hue, font, false);
    else if (wide)
        gump->RedrawUnicode(shown16.c_str(), hue);
    else
        gump->Redraw(shown8.c_str(), hue, font);
}

void CInputWindow::SendPromptReply(int type, const char* text) {
    const std::string_view line = text ? text : "";
    // Two bytes a character cover the UTF-16 form, and 64 more leave room for the other fields:
    // 100 characters give 264 bytes.
    std::vector<std::uint8_t> packet(2 * line.size() + 64);
    int n = 0;
    // The prompt's own form decides the packet, not the form the text was typed in, so each reply
    // function converts when the two differ.
    if (g_pendingPrompt.unicode) {
        const std::u16string wide = widened(line.substr(0, std::min<std::size_t>(line.size(), kMaxPromptUnits)));
        n = BuildUnicodePromptReply(packet, g_pendingPrompt.serial, g_pendingPrompt.id, static_cast<std::uint32_t>(type),
                                    LanguageManager::getUserLanguageCodeString(), wide);
    } else {
        n = BuildAsciiPromptReply(packet, g_pendingPrompt.serial, g_pendingPrompt.id, static_cast<std::uint32_t>(type),
                                  line);
    }
    send(packet, n);
    // The prompt is closed before the redraw and stays closed whether or not a packet went out.
    g_pendingPrompt.pending = false;
    ClearPendingInput();
    Redraw();
}

void CInputWindow::SendPromptReplyWide(int type, const char16_t* text) {
    const std::u16string_view line = text ? text : u"";
    std::vector<std::uint8_t> packet(2 * line.size() + 64);
    int n = 0;
    if (g_pendingPrompt.unicode) {
        n = BuildUnicodePromptReply(packet, g_pendingPrompt.serial, g_pendingPrompt.id, static_cast<std::uint32_t>(type),
                                    LanguageManager::getUserLanguageCodeString(), line);
    } else {
        std::string narrow;
        // An 8-bit prompt gets the characters below 128 and the others are left out, so "né" is
        // sent as "n".
        for (char16_t c : line)
            if (c < 128) narrow.push_back(static_cast<char>(c));
        n = BuildAsciiPromptReply(packet, g_pendingPrompt.serial, g_pendingPrompt.id, static_cast<std::uint32_t>(type),
                                  narrow);
    }
    send(packet, n);
    g_pendingPrompt.pending = false;
    ClearPendingInput();
    Redraw();
}

// Text typed so far is lost as well, because the reply functions empty the line. The line kept for
// Ctrl+Q is not touched.
void CInputWindow::CancelPrompt() {
    if (cfg::UnicodeSpeech)
        SendPromptReplyWide(0, u"");
    else
        SendPromptReply(0, "");
}

void CInputWindow::PartyLine() {
    // Copied, because the view from Narrow points into a buffer that its next call rewrites.
    const std::string line(Narrow());
    char word[32] = {};
    // A word too long for the buffer is cut to 31 characters, which is still longer than the
    // table's words, so it matches none of them.
    const char* rest = NextWordLower(line.c_str(), word, sizeof word);
    int type = -1;
    for (const InputCommand* c = kInputCommands; c->word; ++c)
        if (std::strcmp(c->word, word) == 0) type = c->type;
    const bool member = inParty();
    switch (type) {
    case 220:
        if (member) SendPartyRemoveMember(0);
        else systemMessage("You are not in a party.");
        return;
    case 221:
        // Nothing is sent while a target cursor is already up.
        if (!CApp::IsTargeting()) SendPartyAddMember(0);
        return;
    case 222:
        if (pPlayerObject) SendPartyRemoveMember(pPlayerObject->serial);
        return;
    case 223:
    case 224: {
        const bool accept = type == 223;
        if (g_partyList.invitationPending) {
            if (accept) SendPartyAccept();
            else SendPartyDecline();
        } else if (member) systemMessage(accept ? "You have already joined the party."
                                              : "Too late to decline, you are already in the party. Try /quit.");
        else systemMessage("No one has invited you to be in a party.");
        // Cleared after either answer, so a second accept or decline gets a message instead of
        // another packet.
        g_partyList.invitationPending = 0;
        return;
    }
    case 225:
    case 226: return;
    default: break;
    }
    // For "2 hello" the type is 228, so the text "hello" goes to members[1]. A slot with serial 0
    // is empty and nothing is sent.
    if (type >= 227 && type <= 236) {
        if (!member) noteToSelf(rest);
        else if (const std::uint32_t to = g_partyList.members[type - 227].serial; to != 0)
            SendPartyPrivateMessage(widened(rest), to);
        return;
    }
    // Words without a case above, including table words such as "who", are plain talk: the whole
    // line goes to the party, first word included.
    if (member) SendPartyMessage(widened(line));
    else noteToSelf(line);
}

void SendHelpRequest() {
    std::uint8_t packet[258 + 4] = {};
    send(packet, BuildHelpRequest(packet, 0, ""));
}

// "  Add Bob" copies "add" and returns "Bob". An overlong word is cut in the copy but skipped in
// full. The result is never null: at the end of the text, or for a null source, it points at an
// empty string.
const char* NextWordLower(const char* source, char* destination, int size) {
    if (!source) source = "";
    while (*source == ' ') ++source;
    int n = 0;
    for (; *source && *source != ' '; ++source) {
        const char c = *source >= 'A' && *source <= 'Z' ? static_cast<char>(*source - 'A' + 'a') : *source;
        if (destination && n < size - 1) destination[n++] = c;
    }
    if (destination && size > 0) destination[n] = '\0';
    if (*source) ++source; // one separator
    return source;
}
