/*
 * Runs the windows in which a message is written: one for new mail, replies and forwards, one for
 * mail prepared with preset fields. Both share a base that keeps a single composer open, holds the
 * recipient and handles the Send, Cancel and picker events. Send checks CanSend, builds the mail
 * from the boxes through MailText and queues it; if queuing fails, the window stays open with its
 * draft. The first run of the body is taken as the player's own text and later runs as quotes.
 */
#include "comm/ComposeWindows.h"

#include "comm/AddressWindows.h"
#include "comm/GMSProtocol.h"
#include "comm/HtmlBox.h"
#include "comm/MessageWindows.h"
#include "comm/MessengerSeams.h"
#include "core/QXReport.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"

namespace {

constexpr int kNoticeWidth = 260, kNoticeHeight = 190;
constexpr int kToBoxFlags = 0x337, kSubjectFlags = 0x135, kFixedSubjectFlags = 0x137;
constexpr const char16_t* kAskDiscard = u"You have not sent this message. Are you sure you want to discard it?";

CComposerBase* g_pComposer = nullptr;

// The picker refers to its composer through pickerOwner, so it must not outlive it. A picker
// opened for another owner is left alone.
void deletePickerOf(const CGump* composer) {
    CAddressPickerGump* picker = CAddressPickerGump::Instance();
    if (picker && picker->pickerOwner == composer) CGumpManager::DeleteGump(picker);
}

std::u16string firstRun(const HTMLBox* box) {
    return box && box->document && !box->document->runs.empty() ? box->document->runs[0].text : std::u16string();
}

std::optional<MessengerAddress> cardOfSender(const MessengerMessage& m) {
    // The lock covers the whole walk because the entries are read through pointers into the shared
    // list; the returned copy stays valid after it is released. Address and name must both match.
    platform::CriticalSectionLock hold(Messenger::lock);
    for (int i = 0; i < Messenger::AddressCount(); ++i) {
        const MessengerAddress* a = Messenger::AddressAt(i);
        if (a && std::u16string_view(m.fromAddress) == a->address && std::u16string_view(m.fromName) == a->name)
            return *a;
    }
    return std::nullopt;
}

} // namespace

std::u16string RecipientText(const std::optional<MessengerAddress>& recipient) {
    return recipient ? AddressShownText(*recipient) : std::u16string(kNoRecipientText);
}

CComposerBase* ComposerWindow() {
    return g_pComposer && MemoryManager::isLive(g_pComposer) ? g_pComposer : nullptr;
}

void LayOutMessengerWindows() {
    for (HTMLGump* g : {static_cast<HTMLGump*>(CMessageListGump::Instance()),
                        static_cast<HTMLGump*>(CReadMessageGump::Instance()),
                        static_cast<HTMLGump*>(CAddressBookGump::Instance()),
                        static_cast<HTMLGump*>(CAddressPickerGump::Instance())}) {
        if (!g) continue;
        g->SetSizeAndLayout(-1, -1);
        g->UpdateButtonStates();
    }
}

CComposerBase::CComposerBase() {
    // A second composer closes the first without asking.
    if (CComposerBase* previous = ComposerWindow()) {
        deletePickerOf(previous);
        CGumpManager::DeleteGump(previous);
    }
    g_pComposer = this;
}

CComposerBase::~CComposerBase() {
    // A newer composer may already have taken the pointer, and then it must stay.
    if (g_pComposer == this) g_pComposer = nullptr;
    deletePickerOf(this);
}

std::u16string CComposerBase::BodyFirstRun() const { return firstRun(Live(mainBox)); }

std::u16string CComposerBase::SubjectText() const {
    std::u16string subject = firstRun(Live(subjectBox));
    // The placeholder is only a prompt in the box, so a subject left untouched is mailed as empty.
    if (subject == kSubjectPlaceholder) subject.clear();
    return subject;
}

void CComposerBase::MakeToBox() {
    // The box carries kPickerTag, the id OnButtonPressed answers by opening the address picker;
    // OnNoticeAnswer takes the choice under the same tag.
    toBox = new HTMLBox(this, kPickerTag, kToBoxFlags, 0, true);
    toBox->SetHTML(RecipientText(recipient).c_str(), kTextColour);
    toBox->placeholder = !recipient;
}

void CComposerBase::MakeSubjectBox(int flags, std::u16string_view subject) {
    showSubject = true;
    subjectBox = new HTMLBox(this, 0, flags, 1, true);
    // An empty subject shows the placeholder, and a long one is cut to kTextUnits UTF-16 units.
    const std::u16string text(subject.empty() ? kSubjectPlaceholder : subject.substr(0, HTMLGump::kTextUnits));
    subjectBox->SetHTML(text.c_str(), kTextColour);
    subjectBox->placeholder = subject.empty();
}

void CComposerBase::SetSendState() {
    if (CButtonGump* send = Live(buttons[SendButton])) send->disabled = CanSend() ? 0 : 1;
}

void CComposerBase::Send(const std::u16string& mail) {
    if (!GMSSendCommandW(7, mail)) {
        QXReport::error("Send Message: the mail could not be queued on the service connection; the draft stays.\n");
        return;
    }
    // This has to come last, since no member may be touched once the window is deleted.
    CGumpManager::DeleteGump(this);
}

void CComposerBase::OnButtonPressed(int id) {
    switch (id) {
    case CancelButton:
        // Cancel only asks first. The notice is centred: in a 450 by 300 window it sits at 225 -
        // 130 = 95 across and 150 - 95 = 55 down. The composer closes when OnNoticeAnswer receives
        // kDiscardTag.
        new CMessengerNoticeGump(this, width / 2 - kNoticeWidth / 2, height / 2 - kNoticeHeight / 2, kNoticeWidth,
                                 kNoticeHeight, kDiscardTag, kAskDiscard);
        break;
    case SendButton:
        // The connection may have closed since the button state was set, so CanSend is asked
        // again. Only a closed connection is logged; a missing recipient or an unwritten body just
        // does nothing.
        if (CanSend())
            SendMail();
        else if (!ServiceConnectionOpen())
            QXReport::warning("Send Message: no service connection is open; the draft stays.\n");
        break;
    case kPickerTag: new CAddressPickerGump(this, width / 4, height / 4, width / 2, height / 2); break;
    default: break;
    }
}

bool CComposerBase::OnNoticeAnswer(int tag, const char16_t*, int index) {
    if (tag == kDiscardTag) {
        CGumpManager::DeleteGump(this);
        return false;
    }
    if (tag == kPickerTag && index >= 0) {
        // The index counts in the address list, and a null entry leaves the recipient as it was.
        // The entry is copied so that the draft does not depend on the list afterwards.
        if (const MessengerAddress* a = Messenger::AddressAt(index)) {
            recipient = *a;
            RecipientChosen();
        }
    }
    return true;
}

void CComposerBase::RecipientChosen() {
    // The sender text depends on the recipient's flag, so it is worked out anew for each choice,
    // and the layout runs again at the end with the new texts.
    fromText = Cut(MessengerSenderText(recipient && recipient->flag));
    if (HTMLBox* to = Live(toBox)) {
        to->SetHTML(RecipientText(recipient).c_str(), kTextColour);
        to->placeholder = false;
    }
    SetSizeAndLayout(width, height);
}

void CComposerBase::OnTabKey() {
    if (HTMLBox* body = Live(mainBox)) body->FocusStart();
}

CMessageComposeGump::CMessageComposeGump(CGump* parentWindow, int gx, int gy, int w, int h,
                                         std::optional<MessengerAddress> to, std::optional<std::int32_t> replyNumber,
                                         std::optional<std::int32_t> forwardNumber) {
    name = "message compose gump";
    x = gx;
    y = gy;
    replying = replyNumber.has_value();
    // A reply number wins when both numbers are given. The message may not be found, so each later
    // use of quoted tests it first.
    const std::optional<std::int32_t> quotedNumber = replying ? replyNumber : forwardNumber;
    const std::optional<MessengerMessage> quoted = quotedNumber ? Messenger::FindMessage(*quotedNumber) : std::nullopt;
    recipient = std::move(to);
    // A reply goes to the sender's card in the address list, which replaces the recipient passed
    // in; without a matching card there is no recipient. With an empty address list the one passed
    // in stays.
    if (replying && Messenger::AddressCount() > 0) recipient = quoted ? cardOfSender(*quoted) : std::nullopt;

    SetTitle(replying ? u"Reply To Message" : forwardNumber ? u"Forward Message" : u"Send Message");
    showTo = true;
    if (replying)
        toText = Cut(RecipientText(recipient));
    else
        MakeToBox();
    showFrom = true;
    fromText = Cut(MessengerSenderText(recipient && recipient->flag));
    std::u16string subject;
    if (quoted) subject = (replying ? u"Re: " : u"Fwd: ") + std::u16string(quoted->subject);
    MakeSubjectBox(kSubjectFlags, subject);

    // Quoted mail never has live links: another player's links are as untrusted as in the reader.
    std::u16string body(kBodyPlaceholder);
    if (parentWindow && quotedNumber) {
        body += u"\n\n";
        if (quoted) body += u"<BQ>" + quoted->body + u"\n</BQ>";
    } else {
        body += u"\n";
    }
    mainBox = new HTMLBox(this, 0, HTMLBoxFlags::NoLinks, 0, true);
    mainBox->SetHTML(body.c_str(), kTextColour);

    AddButton(MinimizeButton, 0);
    AddButton(CloseButton, 0);
    AddButton(ResizeButton, 0);
    quoteIncluded = quotedNumber.has_value();
    if (replying) {
        AddButton(CheckBoxButton, 1);
        // The box starts ticked to agree with quoteIncluded, which is true for a reply.
        if (CButtonGump* box = Live(buttons[CheckBoxButton])) box->currentFrame = 1;
        AddButton(SendButton, 4);
        SetCheckBoxCaption(u"Include Original Message");
    } else {
        AddButton(SendButton, 1);
    }
    AddButton(CancelButton, 5);
    minWidth = 450;
    minHeight = 300;
    Finish(parentWindow, w, h);
    UpdateButtonStates();
    // Opening a reply or forward marks the quoted message as read. For message 57 the command text
    // is "57 1", and it goes out only when MarkRead returns true.
    if (quoted && Messenger::MarkRead(quoted->number)) {
        GMSSendCommandW(14, DecimalText(quoted->number) + u" 1");
        Messenger::RefreshGumps();
    }
    LayOutMessengerWindows();
}

void CMessageComposeGump::OnButtonPressed(int id) {
    if (id != CheckBoxButton) {
        CComposerBase::OnButtonPressed(id);
        return;
    }
    quoteIncluded = !quoteIncluded;
    // The flag hides the quote without removing its runs, so ticking the box again brings it back.
    // MailText reads the same quoteIncluded, which keeps the view and the mail in step.
    if (HTMLBox* body = Live(mainBox); body && body->document) {
        if (quoteIncluded)
            body->document->flags &= ~HTMLBoxFlags::FirstRunOnly;
        else
            body->document->flags |= HTMLBoxFlags::FirstRunOnly;
        body->Redraw();
    }
    SetSizeAndLayout(width, height);
}

bool CMessageComposeGump::CanSend() const {
    // The constructor puts a line break after the placeholder of an unquoted message, so the
    // untouched text is compared with that break included.
    return recipient && BodyFirstRun() != std::u16string(kBodyPlaceholder) + u"\n" && ServiceConnectionOpen();
}

std::u16string CMessageComposeGump::MailText() const {
    const MessengerAddress none;
    const MessengerAddress& to = recipient ? *recipient : none;
    std::u16string body = BodyFirstRun();
    const HTMLBox* box = Live(mainBox);
    if (quoteIncluded && box && box->document)
        for (std::size_t i = 1; i < box->document->runs.size(); ++i)
            body += u"<BQ>" + box->document->runs[i].text + u"\n</BQ>";
    return GMSComposeMailText(to.address, to.name, to.description, fromText, SubjectText(), body);
}

void CMessageComposeGump::SendMail() { Send(MailText()); }

void CMessageComposeGump::UpdateButtonStates() {
    // The buttons are enabled first and SetSendState has to follow, or the loop would undo its
    // disabling of Send.
    for (CButtonGump* b : buttons)
        if (Live(b)) b->disabled = 0;
    SetSendState();
}

CNewMessageGump::CNewMessageGump(CGump* parentWindow, int gx, int gy, int w, int h, bool chooseRecipient,
                                 std::u16string_view address, std::u16string_view presetName, bool sendAsAccount,
                                 bool editSubject, std::u16string_view subject, bool editBody,
                                 std::u16string_view body, std::u16string_view windowTitle) {
    name = "new message gump";
    x = gx;
    y = gy;
    SetTitle(windowTitle.empty() ? std::u16string_view(u"Send Message") : windowTitle);
    showTo = true;
    // Sets up either a To box for choosing or fixed text with a preset address. CanSend tells the
    // two apart by toBox, and MailText by whether a recipient is set.
    if (chooseRecipient) {
        MakeToBox();
    } else {
        toText = Cut(presetName);
        presetAddress = Cut(address);
    }
    showFrom = true;
    fromText = Cut(MessengerSenderText(sendAsAccount));
    MakeSubjectBox(editSubject ? kSubjectFlags : kFixedSubjectFlags, subject);
    mainBox = new HTMLBox(this, 0, editBody ? 0 : HTMLBoxFlags::ReadOnly, 0, true);
    const std::u16string text(body.empty() ? kBodyPlaceholder : body);
    mainBox->SetHTML(text.c_str(), kTextColour);
    mainBox->placeholder = body.empty();
    AddButton(MinimizeButton, 0);
    AddButton(CloseButton, 0);
    AddButton(ResizeButton, 0);
    AddButton(SendButton, 1);
    AddButton(CancelButton, 5);
    minWidth = 450;
    minHeight = 300;
    Finish(parentWindow, w, h);
    UpdateButtonStates();
    LayOutMessengerWindows();
}

bool CNewMessageGump::CanSend() const {
    // With a preset address there is no To box and no recipient is required. The placeholder is
    // compared bare, as this constructor adds no line break to it.
    return (!toBox || recipient) && BodyFirstRun() != kBodyPlaceholder && ServiceConnectionOpen();
}

std::u16string CNewMessageGump::MailText() const {
    if (recipient)
        return GMSComposeMailText(recipient->address, recipient->name, recipient->description, fromText, SubjectText(),
                                  BodyFirstRun());
    // A preset recipient has no address card, so the shown name is mailed and a fixed word fills
    // the description.
    return GMSComposeMailText(presetAddress, toText, u"dummy", fromText, SubjectText(), BodyFirstRun());
}

void CNewMessageGump::SendMail() { Send(MailText()); }

void CNewMessageGump::UpdateButtonStates() {
    for (CButtonGump* b : buttons)
        if (Live(b)) b->disabled = 0;
    SetSendState();
}

// The protocol's "/r" for a pending reply or forward, and the service's prepared mail.
void MessengerWindows::OpenComposeWindow(MessengerParent over, const MessengerRect& at, std::int32_t number,
                                         int action) {
    HTMLGump* window = over == MessengerParent::Messages ? static_cast<HTMLGump*>(CMessageListGump::Instance())
                                                         : static_cast<HTMLGump*>(CReadMessageGump::Instance());
    // The composer opens over an existing window; if that one is not there, nothing opens.
    if (!window) return;
    // An action other than Reply is treated as a forward. No recipient is passed: a reply finds it
    // from the sender, and a forward leaves it to be chosen in the To box.
    const bool reply = action == Messenger::Reply;
    new CMessageComposeGump(window, at.x, at.y, at.width, at.height, std::nullopt,
                            reply ? std::optional(number) : std::nullopt, reply ? std::nullopt : std::optional(number));
}

void MessengerWindows::OpenPreparedMessage(const MessengerRect& at, const PreparedMail& mail) {
    // This window gets no parent, yet the base constructor still closes a composer that is already
    // open.
    new CNewMessageGump(nullptr, at.x, at.y, at.width, at.height, mail.chooseRecipient, mail.recipientAddress,
                        mail.recipientName, mail.sendAsAccount, mail.editSubject, mail.subject, mail.editBody, mail.body,
                        mail.title);
}
