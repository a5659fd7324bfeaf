#pragma once
// The windows that write mail: the composer ("Send Message", "Reply To Message", "Forward Message")
// and the prepared-message window the service opens. One of the two is open at a time. Both keep the
// chosen recipient's entry (address, name, description), never a store index, and close only when
// the service connection queued the mail, so a draft is never dropped while it looks sent.
#include "comm/HtmlGump.h"
#include "comm/Messenger.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr int kPickerTag = 50;
inline constexpr std::u16string_view kBodyPlaceholder = u"[Enter message body here.]";
inline constexpr std::u16string_view kSubjectPlaceholder = u"[Enter message subject here.]";
inline constexpr std::u16string_view kNoRecipientText = u"[Click here to select recipient.]";

// The To text of an entry, or the invitation to choose one.
std::u16string RecipientText(const std::optional<MessengerAddress>& recipient);

// What both windows share: the recipient, the picker, the discard question, Tab and the send step.
class CComposerBase : public HTMLGump {
public:
    enum Tag { kDiscardTag = 4 };

    ~CComposerBase() override;

    void OnButtonPressed(int id) override;
    bool OnNoticeAnswer(int tag, const char16_t* text, int index) override;
    void OnTabKey() override;

    std::optional<MessengerAddress> recipient;

protected:
    // Closes the open composer and takes the single-instance pointer.
    CComposerBase();
    // The body's first run, or empty.
    std::u16string BodyFirstRun() const;
    // The Subject box's first run; the untouched placeholder is an empty subject.
    std::u16string SubjectText() const;
    // Queues the mail as command 7 and closes the window only when it was queued.
    void Send(const std::u16string& mail);
    virtual bool CanSend() const = 0;
    virtual void SendMail() = 0;
    // A recipient chosen in the picker.
    virtual void RecipientChosen();
    void MakeToBox();
    void MakeSubjectBox(int flags, std::u16string_view subject);
    void SetSendState();
};

class CMessageComposeGump : public CComposerBase {
public:
    // Numbers are message numbers; at most one of recipient, reply and forward is given.
    CMessageComposeGump(CGump* parent, int x, int y, int width, int height, std::optional<MessengerAddress> recipient,
                        std::optional<std::int32_t> replyNumber, std::optional<std::int32_t> forwardNumber);

    void OnButtonPressed(int id) override;
    void UpdateButtonStates() override;

    // The mail text Send would queue.
    std::u16string MailText() const;

    bool quoteIncluded = false;
    bool replying = false;

protected:
    bool CanSend() const override;
    void SendMail() override;
};

class CNewMessageGump : public CComposerBase {
public:
    CNewMessageGump(CGump* parent, int x, int y, int width, int height, bool chooseRecipient,
                    std::u16string_view presetAddress, std::u16string_view presetName, bool sendAsAccount,
                    bool editSubject, std::u16string_view subject, bool editBody, std::u16string_view body,
                    std::u16string_view windowTitle);

    void UpdateButtonStates() override;

    std::u16string MailText() const;

    std::u16string presetAddress;

protected:
    bool CanSend() const override;
    void SendMail() override;
};

// The open composer of either class, or null.
CComposerBase* ComposerWindow();
// The windows whose buttons follow an open composer lay out again.
void LayOutMessengerWindows();
