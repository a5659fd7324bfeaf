#pragma once
// The chat conference client on the game connection: 0xB5 opens chat, 0xB3 carries one line each way,
// 0xB2 a numbered message with two parameters. Texts the player sees come from the language section
// "chat" by string number.
#include "net/PacketManager.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class CGump;
class ChatTextBox;

// The chat window as the handlers reach it; at most one is open (g_chatWindow).
class ChatWindowEntries {
public:
    virtual CGump* WindowGump() = 0;
    virtual ChatTextBox* MessageBox() = 0;
    virtual ChatTextBox* UserList() = 0;
    virtual ChatTextBox* ConferenceCaption() = 0;
    virtual const std::u16string& OwnChatName() const = 0;
    virtual void AddMessageLine(const char16_t* text, int type, int rangeStart, int rangeEnd, const char* tag) = 0;
    virtual void AddConference(const char16_t* name, bool password) = 0;
    virtual void RemoveConference(const char16_t* name) = 0;
    // Marks the minimized window's icon for a new line.
    virtual void MarkNewLine() = 0;

protected:
    ~ChatWindowEntries() = default;
};

extern ChatWindowEntries* g_chatWindow;
// Opens the chat window for the player's chat name (message 1005); none until the window exists.
using ChatWindowOpener = void (*)(const char16_t* ownName);
extern ChatWindowOpener g_chatWindowOpener;

struct ChatLineColours {
    int text, name;
};
// The colours of a line type: 1 and 3 ops, 2 muted, 4 the player's own, 5 system, others plain.
ChatLineColours ChatColoursOfType(int type);

constexpr int kChatTextLimit = 1023, kChatLineLimit = 2047;

// 0xB5: the chat name in 30 big-endian units, zero-filled; 64 bytes.
int BuildOpenChat(PacketBuffer buffer, std::u16string_view name);
// 0xB3: the user language code, the line, a 0 unit.
int BuildChatLine(PacketBuffer buffer, std::u16string_view line);

void HandleOpenChatReply(std::span<const std::uint8_t> packet); // 0xB5
void HandleChatText(std::span<const std::uint8_t> packet);      // 0xB3
void HandleChatMessage(std::span<const std::uint8_t> packet);   // 0xB2

// The text of a string number of the "chat" section in the user language, or null.
const char16_t* GetChatString(int number);
// The chat string with "%1" as the name (its place becomes the range) and any other "%" code as the
// text; a missing string composes an empty line. The line stops at kChatLineLimit characters.
std::u16string ComposeChatLine(int number, std::u16string_view name, std::u16string_view text, int& rangeStart,
                               int& rangeEnd);
// The translation link's answer for a message box (found through the live-object registry).
void AddTranslatedChatLine(ChatTextBox* box, int value, const char16_t* name, const char16_t* text);

// The chat button, macro and desktop: an open chat window comes to the front, else (with the game
// connection open) 0xB5 goes out with an empty name.
void OpenChat();
