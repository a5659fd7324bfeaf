#pragma once
// The greeting cards' windows: the address book ("Addresses": write to an entry, delete a card one
// gave, edit a description), the address picker a composer chooses its recipient with, and the
// one-line description editor. Questions keep the entry (address, name, description) they asked
// about and find it again at the answer, so a "/b" meanwhile never acts on another entry.
#include "comm/HtmlGump.h"
#include "comm/Messenger.h"

#include <optional>
#include <string>

// "<address> "name" (description)", as the service names an address.
std::u16string AddressEntryText(const MessengerAddress& address);
// The name, and " (description)" when the description is not a flag code.
std::u16string AddressShownText(const MessengerAddress& address);

class CAddressBookGump : public HTMLGump {
public:
    enum Tag { kDeleteCard = 9, kEditDescription = 11 };

    CAddressBookGump(CGump* parent, int x, int y, int width, int height);
    ~CAddressBookGump() override;

    void OnButtonPressed(int id) override;
    bool OnNoticeAnswer(int tag, const char16_t* text, int index) override;
    void UpdateButtonStates() override;

    static CAddressBookGump* Instance();

private:
    // The selected entry as stored now.
    std::optional<MessengerAddress> Selected() const;
    void DeleteCard(const MessengerAddress& entry);
    void EditDescription(const MessengerAddress& entry, std::u16string_view description);

    std::optional<MessengerAddress> asked_;
};

class CAddressPickerGump : public HTMLGump {
public:
    CAddressPickerGump(CGump* owner, int x, int y, int width, int height);
    ~CAddressPickerGump() override;

    void OnButtonPressed(int id) override;

    static CAddressPickerGump* Instance();

    // The composer that asked.
    CGump* pickerOwner = nullptr;
};

class CEditDescriptionGump : public HTMLGump {
public:
    CEditDescriptionGump(CGump* parent, int x, int y, int width, int height, int tag, std::u16string_view name,
                         std::u16string_view description);

    void OnButtonPressed(int id) override;

    int tag;
};

// The book and the picker follow a new address list (their lists repaint, their buttons follow).
void LayOutAddressWindows();
