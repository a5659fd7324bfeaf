/*
 * Implements the address book window, the picker that chooses a recipient for the composer, and
 * the small editor for a card's description. The book asks before it changes anything: it
 * remembers the chosen entry, opens a notice or the editor, and acts when the answer arrives in
 * OnNoticeAnswer under the matching tag. The picker answers the composer in the same way, with the
 * chosen index. At most one book and one picker are registered at a time, and a new one deletes
 * the one before it.
 */
#include "comm/AddressWindows.h"

#include "comm/ComposeWindows.h"
#include "comm/GMSProtocol.h"
#include "comm/HtmlBox.h"
#include "comm/MessengerLists.h"
#include "core/QXReport.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "net/GMSSock.h"

#include <utility>

namespace {

constexpr int kNoticeWidth = 260, kNoticeHeight = 190, kEditorWidth = 250, kEditorHeight = 150;
constexpr const char16_t* kAskCardStart = u"This will permanently delete the greeting card you gave ";
constexpr const char16_t* kAskCardEnd = u". Are you sure you want to do this?";

// Read these through Instance(), which also checks that the window is still live.
CAddressBookGump* g_pAddressBookGump = nullptr;
CAddressPickerGump* g_pAddressPickerGump = nullptr;

// Entries are found by their three texts and not by a remembered index, because an index may
// belong to another card once the list has changed.
std::optional<MessengerAddress> stored(const MessengerAddress& entry) {
    return Messenger::FindAddress(entry.address, entry.name, entry.description);
}

int indexOf(const MessengerAddress& entry) {
    return Messenger::FindAddressIndex(entry.address, entry.name, entry.description);
}

} // namespace

std::u16string AddressEntryText(const MessengerAddress& a) {
    // The form used in the commands sent to the server: <address> "name" (description).
    return u"<" + std::u16string(a.address) + u"> \"" + a.name + u"\" (" + a.description + u")";
}

std::u16string AddressShownText(const MessengerAddress& a) {
    std::u16string text = a.name;
    // A first character of 0 to 5 hides the description, so an empty one adds no brackets.
    if (a.description[0] > 5) text += u" (" + std::u16string(a.description) + u")";
    return text;
}

CAddressBookGump::CAddressBookGump(CGump*, int gx, int gy, int w, int h) {
    // The old book goes before the pointer is set to this one; its destructor then clears only its
    // own registration.
    CGumpManager::DeleteGump(Instance());
    name = "address book gump";
    x = gx;
    y = gy;
    g_pAddressBookGump = this;
    SetTitle(u"Addresses");
    addressList = new MessengerAddressList(this, 0, 0);
    AddButton(CloseButton, 0);
    AddButton(ResizeButton, 0);
    AddButton(SendButton, 1);
    AddButton(DeleteCardButton, 2);
    AddButton(EditDescriptionButton, 5);
    minWidth = 400;
    minHeight = 400;
    Finish(nullptr, w, h);
}

CAddressBookGump::~CAddressBookGump() {
    // Clears the pointer only while it still names this window, so a late deletion cannot
    // unregister a newer book.
    if (g_pAddressBookGump == this) g_pAddressBookGump = nullptr;
}

CAddressBookGump* CAddressBookGump::Instance() {
    return g_pAddressBookGump && MemoryManager::isLive(g_pAddressBookGump) ? g_pAddressBookGump : nullptr;
}

// Returns a copy, so the entry stays usable when the stored list changes. Empty when the list is
// gone or nothing valid is chosen.
std::optional<MessengerAddress> CAddressBookGump::Selected() const {
    const MessengerAddressList* list = Live(addressList);
    const MessengerAddress* a = list ? Messenger::AddressAt(list->Selection()) : nullptr;
    return a ? std::optional(*a) : std::nullopt;
}

void CAddressBookGump::OnButtonPressed(int id) {
    const std::optional<MessengerAddress> entry = Selected();
    switch (id) {
    case SendButton:
        // The condition is that of UpdateButtonStates, tested again at the press: no second
        // composer is opened beside an open one.
        if (entry && !ComposerWindow()) new CMessageComposeGump(this, 5, 5, width, height, entry, std::nullopt, std::nullopt);
        break;
    case DeleteCardButton:
        if (!entry || entry->flag) break;
        // Set before the notice opens, as the answer brings back only a tag and a text. Flagged
        // entries are never asked about.
        asked_ = entry;
        // Centred in the book: at a width of 500 the notice starts at 250 - 130 = 120.
        new CMessengerNoticeGump(this, width / 2 - kNoticeWidth / 2, height / 2 - kNoticeHeight / 2, kNoticeWidth,
                                 kNoticeHeight, kDeleteCard, kAskCardStart + AddressShownText(*entry) + kAskCardEnd);
        break;
    case EditDescriptionButton:
        if (!entry || entry->flag) break;
        asked_ = entry;
        new CEditDescriptionGump(this, width / 2 - kEditorWidth / 2, height / 2 - kEditorHeight / 2, kEditorWidth,
                                 kEditorHeight, kEditDescription, entry->name, entry->description);
        break;
    default: break;
    }
}

bool CAddressBookGump::OnNoticeAnswer(int tag, const char16_t* text, int) {
    // Takes the entry and clears it in one step, so one question can change the list at most once,
    // whatever the tag of the answer.
    const std::optional<MessengerAddress> asked = std::exchange(asked_, std::nullopt);
    if ((tag == kDeleteCard || tag == kEditDescription) && asked) {
        // The list may have changed while the question was open, so the entry is looked up again
        // and its flag tested anew.
        const std::optional<MessengerAddress> now = stored(*asked);
        if (!now || now->flag)
            QXReport::warning("Addresses: the card asked about is no longer stored; nothing changed.\n");
        else if (tag == kDeleteCard)
            DeleteCard(*now);
        else
            EditDescription(*now, text ? std::u16string_view(text) : std::u16string_view());
    }
    SetSizeAndLayout(width, height);
    // True tells the asking window that this book still exists; CEditDescriptionGump reads false
    // as its own deletion.
    return true;
}

void CAddressBookGump::DeleteCard(const MessengerAddress& entry) {
    GMSSendCommandW(5, AddressEntryText(entry));
    // The index is looked up right before the deletion. The entry passed in is a copy held by
    // OnNoticeAnswer, so its texts outlast the stored card.
    Messenger::DeleteAddress(indexOf(entry));
    GMSSendCommandW(9, u"");
    if (MessengerAddressList* list = Live(addressList)) list->Redraw();
}

void CAddressBookGump::EditDescription(const MessengerAddress& entry, std::u16string_view description) {
    // Found before the change, since a search with the old description could miss the card
    // afterwards. The same index then fetches the changed entry.
    const int index = indexOf(entry);
    if (!Messenger::SetAddressDescription(index, description)) return;
    const MessengerAddress* changed = Messenger::AddressAt(index);
    if (!changed) return;
    const MessengerAddress now = *changed;
    // The own number and host come first, then the card with its new description.
    GMSSendCommandW(3, u"<" + DecimalText(OwnMessengerNumber) + u"@" + std::u16string(kMessengerHost) + u"> " +
                           AddressEntryText(now));
    // The list keeps the entry chosen under its new description.
    if (MessengerAddressList* list = Live(addressList)) {
        list->SelectIndex(index);
        list->Redraw();
    }
}

void CAddressBookGump::UpdateButtonStates() {
    const std::optional<MessengerAddress> entry = Selected();
    const bool changeable = entry && !entry->flag;
    for (int type = 0; type < kButtonTypes; ++type) {
        CButtonGump* b = Live(buttons[static_cast<std::size_t>(type)]);
        // Not every button type is present in this window; those without a live button are passed
        // over.
        if (!b) continue;
        bool on = true;
        if (type == SendButton) on = entry && !ComposerWindow();
        if (type == DeleteCardButton || type == EditDescriptionButton) on = changeable;
        // Types with no rule above stay enabled. Without a selection, send, delete and edit are
        // all disabled.
        b->disabled = on ? 0 : 1;
    }
}

CAddressPickerGump::CAddressPickerGump(CGump* owner, int gx, int gy, int w, int h) {
    CGumpManager::DeleteGump(Instance());
    name = "address picker gump";
    x = gx;
    y = gy;
    g_pAddressPickerGump = this;
    SetTitle(u"Addresses");
    addressList = new MessengerAddressList(this, 0, 0);
    AddButton(CloseButton, 0);
    AddButton(ResizeButton, 0);
    AddButton(OkButton, 1);
    AddButton(CancelButton, 5);
    minWidth = 400;
    minHeight = 200;
    // Finished with no parent: the composer is only remembered in pickerOwner, and OnButtonPressed
    // checks it again before use.
    Finish(nullptr, w, h);
    pickerOwner = owner;
}

CAddressPickerGump::~CAddressPickerGump() {
    if (g_pAddressPickerGump == this) g_pAddressPickerGump = nullptr;
}

CAddressPickerGump* CAddressPickerGump::Instance() {
    return g_pAddressPickerGump && MemoryManager::isLive(g_pAddressPickerGump) ? g_pAddressPickerGump : nullptr;
}

void CAddressPickerGump::OnButtonPressed(int id) {
    if (id == OkButton) {
        // Only the composer that asked, while it is the open one.
        HTMLGump* owner = HTMLGump::Of(pickerOwner);
        const MessengerAddressList* list = Live(addressList);
        // -1 stands for no selection. With the right composer open, OK then closes the picker
        // without an answer or a warning.
        const int chosen = list ? list->Selection() : -1;
        if (owner && owner == ComposerWindow() && chosen >= 0)
            owner->OnNoticeAnswer(kPickerTag, nullptr, chosen);
        else if (!owner || owner != ComposerWindow())
            QXReport::warning("Addresses: the composer that asked is gone; no recipient set.\n");
    }
    if (id == OkButton || id == CancelButton) CGumpManager::DeleteGump(this);
}

CEditDescriptionGump::CEditDescriptionGump(CGump* parentWindow, int gx, int gy, int w, int h, int answerTag,
                                           std::u16string_view entryName, std::u16string_view description)
    : tag(answerTag) {
    name = "edit description gump";
    x = gx;
    y = gy;
    SetTitle(u"Edit Description");
    titleCentred = true;
    SetNotice(entryName);
    mainBoxOneLine = true;
    mainBox = new HTMLBox(this, 0, 0x135, 0, true);
    // Cut to one character less than the field, which leaves room for the terminating zero.
    mainBox->SetHTML(std::u16string(description.substr(0, MessengerAddress::kFieldSize - 1)).c_str(), kTextColour);
    mainBox->placeholder = false;
    AddButton(OkButton, 1);
    AddButton(CancelButton, 5);
    minWidth = 150;
    minHeight = 75;
    Finish(parentWindow, w, h);
}

void CEditDescriptionGump::OnButtonPressed(int id) {
    if (id == OkButton) {
        HTMLGump* up = HTMLGump::Of(parent);
        const HTMLBox* box = Live(mainBox);
        // Only the first run of the text is sent. An empty document sends no answer, so OK then
        // just closes the editor and the description stays. After a false result no member may be
        // touched, because this object is already deleted.
        if (up && box && box->document && !box->document->runs.empty() &&
            !up->OnNoticeAnswer(tag, box->document->runs[0].text.c_str(), 0))
            return; // the answer closed the parent, and this editor with it
    }
    if (id == OkButton || id == CancelButton) CGumpManager::DeleteGump(this);
}

// Lays out just the windows that are open; neither is created here.
void LayOutAddressWindows() {
    if (CAddressBookGump* book = CAddressBookGump::Instance()) book->SetSizeAndLayout(-1, -1);
    if (CAddressPickerGump* picker = CAddressPickerGump::Instance()) picker->SetSizeAndLayout(-1, -1);
}
