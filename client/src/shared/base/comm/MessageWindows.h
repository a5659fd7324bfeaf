#pragma once
// The "Messages" window (the message list with new message, Reply, Forward, Delete, delete greeting
// card and Addresses) and the "Read Message" window of one message. Both act on message numbers: a
// question keeps the numbers (and greeting-card senders) it asks about, and each is found again in
// the store at the answer, so a store replaced meanwhile never sends a command for another message.
#include "comm/HtmlGump.h"

#include <cstdint>
#include <string>
#include <vector>

class CMessageListGump : public HTMLGump {
public:
    enum Tag { kDeleteOne = 8, kDeleteCard = 9, kDeleteMany = 47, kDeleteCards = 48 };

    CMessageListGump(int x, int y, int width, int height);
    ~CMessageListGump() override;

    void OnButtonPressed(int id) override;
    bool OnNoticeAnswer(int tag, const char16_t* text, int index) override;
    void UpdateButtonStates() override;

    static CMessageListGump* Instance();

private:
    // The selected messages' numbers from the start of the selection to its other end (or the one).
    std::vector<std::int32_t> SelectedNumbers() const;
    bool HasStoredSelection() const;

    std::vector<std::int32_t> asked_;
    std::vector<std::u16string> askedSenders_;
};

class CReadMessageGump : public HTMLGump {
public:
    // Replaces an open Read Message window; marks the message read.
    CReadMessageGump(CGump* parent, int x, int y, int width, int height, std::int32_t messageNumber);
    ~CReadMessageGump() override;

    void OnButtonPressed(int id) override;
    bool OnNoticeAnswer(int tag, const char16_t* text, int index) override;
    void UpdateButtonStates() override;

    static CReadMessageGump* Instance();

    std::int32_t messageNumber;

private:
    std::u16string sender_;
};

// The body actions of both windows: open at once when the body is loaded, else ask the service for
// it and remember the action (fromList: started in the Messages window).
void RequestMessageAction(std::int32_t number, int action, bool fromList);
// Deletes the greeting cards the senders gave (those still in the address store) and the messages,
// then asks for the list again.
void DeleteGreetingCards(const std::vector<std::int32_t>& numbers, const std::vector<std::u16string>& senders);

// Fills the saved desktop's entries for the Messages window and the paperdoll's mailbag.
void RegisterMessageWindows();
