#pragma once
// What the service protocol and the messenger stores ask of the messenger's windows (web page, GM
// chat and its question, the Messages, Read Message and compose windows, the list views, the
// paperdoll's mail icon) and of the system text. The defaults reach the windows that are built,
// count the others as closed and show system text as the game does; tests install their own.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

struct MessengerRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// A mail for the player to finish in the prepared-message window.
struct PreparedMail {
    bool chooseRecipient = false, sendAsAccount = false, editSubject = false, editBody = false;
    std::u16string_view recipientAddress, recipientName, subject, body, title, senderAddress;
};

// The window a compose window opens over.
enum class MessengerParent { Messages, Read };

class MessengerWindows {
public:
    virtual ~MessengerWindows() = default;

    // By default the web page window.
    virtual bool WebPageOpen();
    virtual void SetWebPage(std::u16string_view page);

    // The GM chat window's place, or none when it is closed.
    virtual std::optional<MessengerRect> GMChatWindow();
    // One "/m" message: the chat id, a blank, the name (from nameAt), a blank, the text (from textAt).
    virtual void AddGMChatLine(std::u16string_view message, std::size_t nameAt, std::size_t textAt);
    // Closing it sends the end of the chat.
    virtual void CloseGMChat();
    // The question whether to accept a GM's chat; OK opens the GM chat window.
    // By default the notice dialog without a parent.
    virtual bool GMChatQuestionOpen();
    virtual void AskForGMChat(const MessengerRect& at, int tag, const char* text);
    // An information box with no parent.
    virtual void ShowInformation(const MessengerRect& at, const char* text);

    // The Messages window's place, or none when it is closed; whether it shows its list view.
    virtual std::optional<MessengerRect> MessagesWindow();
    virtual bool MessagesShowsList();
    // By default every message list view in the gump tree repaints.
    virtual void RedrawMessageList();
    virtual std::optional<MessengerRect> ReadWindow();
    // Windows are given the message's number, never a table index (the table is replaced under them).
    virtual void OpenReadWindow(const MessengerRect& at, std::int32_t messageNumber);
    // action 7 replies to the message, 10 forwards it; no recipient is preset.
    virtual void OpenComposeWindow(MessengerParent parent, const MessengerRect& at, std::int32_t messageNumber,
                                   int action);
    // Over the Messages window, at its place and size.
    virtual void OpenPreparedMessage(const MessengerRect& at, const PreparedMail& mail);
    // The address book's and the address picker's list views; by default every address list view.
    virtual void RedrawAddressLists();
    // The paperdolls redraw their mail icon; the messages, read and compose windows lay out again.
    virtual void RefreshGumps();

    virtual void SystemMessage(const char* text, int hue, int font);
    virtual void SystemTextWide(const char16_t* text, int hue, int font);
};

// The installed windows (the defaults when none is installed). Not owned; null restores the default.
MessengerWindows& GetMessengerWindows();
void SetMessengerWindows(MessengerWindows* windows);
