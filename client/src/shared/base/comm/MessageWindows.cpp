/*
 * Runs the window that lists the messages and the one that shows a single message, and carries out
 * reading, replying, forwarding and deleting for both. Each window registers itself in a
 * file-level pointer when built, and other code reaches it through Instance. Buttons lead to
 * RequestMessageAction, which acts at once when the body is loaded and otherwise records the
 * request in Messenger and sends a command to the service. Deletions first ask through a notice,
 * and OnNoticeAnswer does the work when the answer comes. Messages are carried between these steps
 * by number and looked up anew, since one may have left the store in the meantime.
 */
#include "comm/MessageWindows.h"

#include "audio/SoundManager.h"
#include "comm/AddressWindows.h"
#include "comm/ComposeWindows.h"
#include "comm/GMSProtocol.h"
#include "comm/HtmlBox.h"
#include "comm/Messenger.h"
#include "comm/MessengerLists.h"
#include "comm/MessengerSeams.h"
#include "core/CApp.h"
#include "core/QXReport.h"
#include "gumps/ButtonGump.h"
#include "gumps/Desktop.h"
#include "gumps/GumpManager.h"
#include "windows/PaperdollGump.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr int kNoticeWidth = 260, kNoticeHeight = 190;
constexpr const char16_t* kAskDeleteOne = u"Are you sure you want to delete this message?";
constexpr const char16_t* kAskDeleteMany = u"Are you sure you want to delete these messages?";
constexpr const char16_t* kAskCardsStart = u"This will permanently delete all of these greeting cards";
constexpr const char16_t* kAskCardStart = u"This will permanently delete the greeting card you gave ";
constexpr const char16_t* kAskCardEnd = u". Are you sure you want to do this?";

// Set by the constructors and cleared by the destructors. Read them through Instance, which also
// checks that the gump is still live.
CMessageListGump* g_pMessageListGump = nullptr;
CReadMessageGump* g_pReadMessageGump = nullptr;

CGump* openWindow() { return CMessageListGump::Instance(); }
CGump* makeWindow(int x, int y, int width, int height) { return new CMessageListGump(x, y, width, height); }

// Centres the notice on the window: over a 400 by 300 window it is placed at 70, 55. The tag names
// the question, and OnNoticeAnswer tells the answers apart by it.
void ask(HTMLGump* window, int tag, const std::u16string& text) {
    new CMessengerNoticeGump(window, window->width / 2 - kNoticeWidth / 2, window->height / 2 - kNoticeHeight / 2,
                             kNoticeWidth, kNoticeHeight, tag, text);
}

// Returns a copy of the sender's address, or an empty string when the message is no longer stored.
std::u16string senderOf(std::int32_t number) {
    const auto m = Messenger::FindMessage(number);
    return m ? std::u16string(m->fromAddress) : std::u16string();
}

// The lock is held for the whole scan, and the first matching entry is returned as a copy, so the
// caller keeps no pointer into the address store once the lock is released.
std::optional<MessengerAddress> addressOf(std::u16string_view address) {
    platform::CriticalSectionLock hold(Messenger::lock);
    for (int i = 0; i < Messenger::AddressCount(); ++i)
        if (const MessengerAddress* a = Messenger::AddressAt(i); a && address == a->address) return *a;
    return std::nullopt;
}

void deleteMessage(std::int32_t number) {
    const int index = Messenger::FindMessageIndex(number);
    if (index < 0) {
        QXReport::warning("Messages: message %d is no longer stored; not deleted.\n", number);
        return;
    }
    // The service gets the command before the local copy goes; the refresh comes last so that the
    // windows are laid out from the changed store.
    GMSSendCommandW(8, DecimalText(number));
    Messenger::DeleteMessage(index);
    Messenger::RefreshGumps();
}

MessengerRect placeOf(const CGump* g) { return {g->x, g->y, g->width, g->height}; }

} // namespace

void RequestMessageAction(std::int32_t number, int action, bool fromList) {
    const auto message = Messenger::FindMessage(number);
    if (!message) return;
    // With the body at hand no request is needed. Reading opens a window the size of the message
    // list, and does nothing when that list is closed. Other actions open a composer over the
    // window the request came from, or nothing if that window is gone.
    if (message->bodyLoaded) {
        if (action == Messenger::Read) {
            if (const CMessageListGump* list = CMessageListGump::Instance())
                new CReadMessageGump(nullptr, 0, 0, list->width, list->height, number);
        } else if (HTMLGump* over = fromList ? static_cast<HTMLGump*>(CMessageListGump::Instance())
                                             : static_cast<HTMLGump*>(CReadMessageGump::Instance())) {
            const bool reply = action == Messenger::Reply;
            // The last two arguments exclude each other: a reply passes the number in the first,
            // and every action other than Read and Reply passes it in the second.
            new CMessageComposeGump(over, 5, 5, over->width, over->height, std::nullopt,
                                    reply ? std::optional(number) : std::nullopt,
                                    reply ? std::nullopt : std::optional(number));
        }
        return;
    }
    // Exactly one of the two origin flags is set, and the action is stored before the command is
    // sent. There is one slot for all requests, so a newer request replaces one still waiting.
    Messenger::requestFromList = fromList ? 1 : 0;
    Messenger::requestFromRead = fromList ? 0 : 1;
    Messenger::pendingAction = action;
    GMSSendCommandW(6, DecimalText(number));
}

// The two vectors are paired by position: senders[i] is the address belonging to numbers[i]. If
// senders is shorter, or the address is not in the book, only the message is deleted.
void DeleteGreetingCards(const std::vector<std::int32_t>& numbers, const std::vector<std::u16string>& senders) {
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const int index = Messenger::FindMessageIndex(numbers[i]);
        if (index < 0) {
            QXReport::warning("Messages: message %d is no longer stored; its card is not deleted.\n", numbers[i]);
            continue;
        }
        if (const auto address = i < senders.size() ? addressOf(senders[i]) : std::nullopt) {
            // The entry's text is sent first, then the entry is found again by all three of its
            // fields and removed from the local book.
            GMSSendCommandW(5, AddressEntryText(*address));
            Messenger::DeleteAddress(
                Messenger::FindAddressIndex(address->address, address->name, address->description));
        }
        // The index is looked up again instead of reusing the one from the start of the loop,
        // which served only to check that the message is stored.
        Messenger::DeleteMessage(Messenger::FindMessageIndex(numbers[i]));
        Messenger::RefreshGumps();
    }
    // Sent once after the loop, not per message, and also when every message was skipped or
    // numbers is empty.
    GMSSendCommandW(9, u"");
}

CMessageListGump::CMessageListGump(int gx, int gy, int w, int h) {
    name = "message list gump";
    x = gx;
    y = gy;
    g_pMessageListGump = this;
    // A new list starts with no request waiting, whatever an earlier window left in Messenger.
    Messenger::requestFromList = Messenger::requestFromRead = 0;
    Messenger::pendingAction = Messenger::NoAction;
    SetTitle(u"Messages");
    messageList = new MessengerMessageList(this, 0);
    AddButton(MinimizeButton, 0);
    AddButton(CloseButton, 0);
    AddButton(ResizeButton, 0);
    AddButton(NewMessageButton, 1);
    AddButton(ReplyButton, 6);
    AddButton(DeleteCardButton, 7);
    AddButton(ForwardButton, 8);
    AddButton(DeleteButton, 9);
    AddButton(AddressesButton, 5);
    minWidth = 400;
    minHeight = 300;
    // Called after the list, the buttons and the minimum size have been set up.
    Finish(nullptr, w, h);
    SoundManager::PlaySound(kOpenSound, 0, 0, false, 0, false);
}

// Closing the list also closes the composer, read, address book and address picker windows. The
// global pointer is cleared first, so Instance already returns null while they are being deleted,
// and only if it still points here, so a newer list window keeps its registration.
CMessageListGump::~CMessageListGump() {
    if (g_pMessageListGump == this) g_pMessageListGump = nullptr;
    // Forgets a request that is still waiting, so neither origin flag nor an action outlives the
    // window.
    Messenger::requestFromList = Messenger::requestFromRead = 0;
    Messenger::pendingAction = Messenger::NoAction;
    CGumpManager::DeleteGump(ComposerWindow());
    CGumpManager::DeleteGump(CReadMessageGump::Instance());
    CGumpManager::DeleteGump(CAddressBookGump::Instance());
    CGumpManager::DeleteGump(CAddressPickerGump::Instance());
    GMSSendCommandW(13, u"");
}

CMessageListGump* CMessageListGump::Instance() {
    return g_pMessageListGump && MemoryManager::isLive(g_pMessageListGump) ? g_pMessageListGump : nullptr;
}

// Returns message numbers, not indexes, because indexes no longer fit once a message is deleted.
// The result is empty without a live list or a selection.
std::vector<std::int32_t> CMessageListGump::SelectedNumbers() const {
    const MessengerMessageList* list = Live(messageList);
    std::vector<std::int32_t> numbers;
    if (!list) return numbers;
    const int s = list->SelectionStart(), r = list->SelectionEnd();
    if (s < 0) return numbers;
    // The selection may run in either direction, and a negative end means a single row: start 5
    // with end 2 covers 2 to 5, start 3 with end -1 covers only 3. Rows without a stored message
    // are skipped.
    for (int i = std::min(s, r < 0 ? s : r); i <= std::max(s, r); ++i)
        if (const MessengerMessage* m = Messenger::MessageAt(i)) numbers.push_back(m->number);
    return numbers;
}

bool CMessageListGump::HasStoredSelection() const {
    const MessengerMessageList* list = Live(messageList);
    return list && list->SelectionStart() >= 0;
}

void CMessageListGump::OnButtonPressed(int id) {
    const MessengerMessageList* list = Live(messageList);
    const int s = list ? list->SelectionStart() : -1;
    // s is -1 without a list or a selection, and the cases below depend on MessageAt returning
    // null for it. In a range, this is the message where the selection starts, which is the one
    // replied to, forwarded or read.
    const MessengerMessage* selected = Messenger::MessageAt(s);
    switch (id) {
    case NewMessageButton:
        if (!ComposerWindow()) new CMessageComposeGump(this, 5, 5, width, height, std::nullopt, std::nullopt, std::nullopt);
        break;
    case AddressesButton: new CAddressBookGump(this, width / 4, height / 4, width / 2, height / 2); break;
    case ReplyButton:
    case ForwardButton:
        // The button id is passed on as the action, so the ids of these buttons must agree with
        // the values in Messenger that RequestMessageAction compares against.
        if (selected && !ComposerWindow()) RequestMessageAction(selected->number, id, true);
        break;
    case MessengerMessageList::kReadButton:
        if (selected) RequestMessageAction(selected->number, id, true);
        break;
    case DeleteButton:
    case DeleteCardButton: {
        if (!selected) break;
        // The numbers and sender addresses are recorded when the question is asked, so the answer
        // applies to what was selected then, even if the selection changes meanwhile. Asking again
        // replaces them.
        asked_ = SelectedNumbers();
        askedSenders_.clear();
        for (const std::int32_t n : asked_) askedSenders_.push_back(senderOf(n));
        const bool many = asked_.size() > 1;
        if (id == DeleteButton)
            ask(this, many ? kDeleteMany : kDeleteOne, many ? kAskDeleteMany : kAskDeleteOne);
        else if (many)
            ask(this, kDeleteCards, std::u16string(kAskCardsStart) + kAskCardEnd);
        else
            ask(this, kDeleteCard, kAskCardStart + std::u16string(selected->fromName) + kAskCardEnd);
        break;
    }
    default: break;
    }
}

bool CMessageListGump::OnNoticeAnswer(int tag, const char16_t*, int) {
    // Both lists are moved into locals before anything is deleted, so the loops do not depend on
    // members while deletions refresh the windows. The members are then cleared explicitly because
    // a moved-from vector has no guaranteed content. A tag not handled below therefore drops the
    // recorded messages without deleting them.
    const std::vector<std::int32_t> numbers = std::move(asked_);
    const std::vector<std::u16string> senders = std::move(askedSenders_);
    asked_.clear();
    askedSenders_.clear();
    switch (tag) {
    case kDeleteOne:
    case kDeleteMany:
        for (const std::int32_t n : numbers) deleteMessage(n);
        break;
    case kDeleteCard:
    case kDeleteCards: DeleteGreetingCards(numbers, senders); break;
    default: break;
    }
    // The deletions above refresh windows, so the object is checked to be live before its members
    // are used for the new layout.
    if (MemoryManager::isLive(this)) SetSizeAndLayout(width, height);
    return true;
}

// New, reply and forward are off while a composer is open; reply, forward and both delete buttons
// also need a selection. With a row selected and a composer open, only the two delete buttons
// among these five stay on. Other buttons are always enabled.
void CMessageListGump::UpdateButtonStates() {
    const bool selection = HasStoredSelection(), composing = ComposerWindow() != nullptr;
    for (int type = 0; type < kButtonTypes; ++type) {
        CButtonGump* b = Live(buttons[static_cast<std::size_t>(type)]);
        if (!b) continue;
        bool on = true;
        if (type == ReplyButton || type == ForwardButton) on = selection && !composing;
        if (type == DeleteButton || type == DeleteCardButton) on = selection;
        if (type == NewMessageButton) on = !composing;
        b->disabled = on ? 0 : 1;
    }
}

CReadMessageGump::CReadMessageGump(CGump*, int gx, int gy, int w, int h, std::int32_t number)
    : messageNumber(number) {
    // Only one message is shown at a time: the previous read window is deleted before this one
    // registers itself.
    CGumpManager::DeleteGump(Instance());
    name = "read message gump";
    x = gx;
    y = gy;
    g_pReadMessageGump = this;
    Messenger::requestFromRead = 0;
    SetTitle(u"Read Message");
    const auto message = Messenger::FindMessage(number);
    std::u16string to = message ? std::u16string(message->toName) : std::u16string();
    const bool hasRecipient = !to.empty();
    // A message without a recipient name, or one no longer stored, shows the account's own ID,
    // widened character by character.
    if (!hasRecipient) to.assign(CApp::acctID, CApp::acctID + std::strlen(CApp::acctID));
    showTo = showFrom = showDate = showSubject = true;
    toText = Cut(to);
    if (message) {
        fromText = Cut(message->fromName);
        dateText = Cut(message->date);
        subjectText = Cut(message->subject);
        // Kept apart from fromText, which has been through Cut, so that the question about
        // deleting a card can show the name as stored.
        sender_ = message->fromName;
    }
    // The body is read-only in either case; NoLinks is added only when the message names a
    // recipient.
    const int bodyFlags = hasRecipient ? HTMLBoxFlags::ReadOnly | HTMLBoxFlags::NoLinks : HTMLBoxFlags::ReadOnly;
    mainBox = new HTMLBox(this, 0, bodyFlags, 0, true);
    // If the message is gone the window still opens, with an empty body and no sender, date or
    // subject.
    mainBox->SetHTML(message ? message->body.c_str() : u"", kTextColour);
    mainBox->placeholder = false;
    AddButton(MinimizeButton, 0);
    AddButton(CloseButton, 0);
    AddButton(ResizeButton, 0);
    AddButton(ReplyButton, 1);
    AddButton(ForwardButton, 3);
    AddButton(DeleteButton, 4);
    AddButton(DeleteCardButton, 5);
    minWidth = 450;
    minHeight = 300;
    // The service is told only when MarkRead returns true. The command text is the number followed
    // by " 1", for example "42 1".
    if (message && Messenger::MarkRead(number)) {
        GMSSendCommandW(14, DecimalText(number) + u" 1");
        Messenger::RefreshGumps();
    }
    Finish(nullptr, w, h);
}

// Drops only the flag for requests from this window; requestFromList and pendingAction stay as
// they are, since the list window may have a request of its own waiting.
CReadMessageGump::~CReadMessageGump() {
    if (g_pReadMessageGump == this) g_pReadMessageGump = nullptr;
    Messenger::requestFromRead = 0;
}

CReadMessageGump* CReadMessageGump::Instance() {
    return g_pReadMessageGump && MemoryManager::isLive(g_pReadMessageGump) ? g_pReadMessageGump : nullptr;
}

void CReadMessageGump::UpdateButtonStates() {
    const bool composing = ComposerWindow() != nullptr;
    for (int type = 0; type < kButtonTypes; ++type)
        if (CButtonGump* b = Live(buttons[static_cast<std::size_t>(type)]))
            b->disabled = composing && (type == ReplyButton || type == ForwardButton) ? 1 : 0;
}

void CReadMessageGump::OnButtonPressed(int id) {
    switch (id) {
    case ReplyButton:
    case ForwardButton:
        // A second composer is never opened from here. As in the list window, the button id
        // doubles as the action.
        if (!ComposerWindow()) RequestMessageAction(messageNumber, id, false);
        break;
    case DeleteButton: ask(this, CMessageListGump::kDeleteOne, kAskDeleteOne); break;
    case DeleteCardButton:
        // The tags are shared with the list window, but this question always concerns the one
        // message shown. If it is no longer stored, the name in the question is left empty.
        ask(this, CMessageListGump::kDeleteCard,
            kAskCardStart + (Messenger::FindMessage(messageNumber) ? sender_ : std::u16string()) + kAskCardEnd);
        break;
    default: break;
    }
}

bool CReadMessageGump::OnNoticeAnswer(int tag, const char16_t*, int) {
    if (tag == CMessageListGump::kDeleteOne) {
        deleteMessage(messageNumber);
    } else if (tag == CMessageListGump::kDeleteCard) {
        // The sender's address is looked up before the call because it can no longer be found once
        // the message is deleted.
        DeleteGreetingCards({messageNumber}, {senderOf(messageNumber)});
    } else {
        return true;
    }
    // The window closes along with its message. No member may be used after this call, and false
    // is returned where the paths that keep the window return true.
    CGumpManager::DeleteGump(this);
    return false;
}

// Connects the list window to the desktop through two hooks, one that finds the open window and
// one that builds a new one. It has to run before the desktop uses either hook.
void RegisterMessageWindows() {
    DesktopWindows& hooks = GetDesktopWindows();
    hooks.messagesWindow = openWindow;
    hooks.makeMessages = makeWindow;
}

// The windows as the service protocol and the stores see them.
std::optional<MessengerRect> MessengerWindows::MessagesWindow() {
    const CMessageListGump* g = CMessageListGump::Instance();
    return g ? std::optional(placeOf(g)) : std::nullopt;
}

bool MessengerWindows::MessagesShowsList() {
    const CMessageListGump* g = CMessageListGump::Instance();
    return g && g->messageList;
}

std::optional<MessengerRect> MessengerWindows::ReadWindow() {
    const CReadMessageGump* g = CReadMessageGump::Instance();
    return g ? std::optional(placeOf(g)) : std::nullopt;
}

// The new pointer need not be kept, because the constructor registers the window and deletes the
// one shown before.
void MessengerWindows::OpenReadWindow(const MessengerRect& at, std::int32_t number) {
    new CReadMessageGump(CMessageListGump::Instance(), at.x, at.y, at.width, at.height, number);
}

// The paperdolls' mailbags show the unread state again; the windows lay their lists and boxes out.
void MessengerWindows::RefreshGumps() {
    // Walks the top-level gumps from the front and stops at the first one that is not live, since
    // its nextSibling could not be relied on.
    for (CGump* g = CGumpManager::frontGump; g && MemoryManager::isLive(g); g = g->nextSibling)
        if (CPaperdollGump* doll = AsPaperdoll(g)) doll->MarkForRedraw();
    // Each window is fetched separately and skipped when it is not open, so this can be called
    // with none, some or all of them present.
    if (CMessageListGump* list = CMessageListGump::Instance()) list->SetSizeAndLayout(-1, -1);
    if (CReadMessageGump* read = CReadMessageGump::Instance()) read->SetSizeAndLayout(-1, -1);
    if (CComposerBase* composer = ComposerWindow()) composer->SetSizeAndLayout(-1, -1);
}
