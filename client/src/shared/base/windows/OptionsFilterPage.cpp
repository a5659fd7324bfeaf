// Tab 9 of the options window: the ignore list, the profanity filter with its word list, and the
// password that guards the page. The page edits copies; Apply hands them to the program's lists.
#include "windows/OptionsGump.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "gumps/ButtonGump.h"
#include "gumps/DumbGump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/ToggleControlGump.h"
#include "gumps/UnicodeEditListGump.h"
#include "gumps/UnicodeInputControlGump.h"
#include "login/ButtonCallbacks.h"
#include "render/FontManager.h"
#include "windows/EditListGump.h"
#include "windows/OptionItems.h"
#include "windows/OptionsPageParts.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kFont = 1, kHue = 902;
constexpr int kPasswordArt = 2440, kPasswordLength = 16;
constexpr int kIgnoreListArt = 2433, kProfanityListArt = 2431, kProfanityRows = 80, kProfanityLength = 30;
constexpr int kCaptionWrap = 152;
constexpr char kNewRow[] = "(new)";
constexpr const char* kCaption = "Click to edit Profanity List";
// Positions of the captions in the order in which the items of tab 9 appear in the language
// section.
constexpr int kLabelX[4] = {162, 312, 162, 332}, kLabelY[4] = {115, 115, 247, 247};

CInputControlGump* passwordField(int x, int y) {
    auto* field = new CInputControlGump(x, y, nullptr, kPasswordArt, 0, CInputControlGump::Text, kPasswordLength, kFont,
                                        kHue, true, false, 0);
    // Set before Render, so that the first picture already follows the password flag and the
    // margins.
    field->password = 1;
    field->marginX = 8;
    field->marginY = 5;
    field->Render();
    return field;
}

// The press is forwarded to the parent window, whose HandleButtonPress passes ids 1 to 5 on to
// HandleFilterButton.
CButtonGump* pageButton(int x, int y, int art, int pressedArt, int hoverArt, int id) {
    auto* button =
        new CButtonGump(x, y, nullptr, CButtonGump::FireOnRelease, 0, &ForwardButtonToParent, art, pressedArt, 0);
    button->hoverArt = hoverArt;
    button->buttonId = id;
    button->reportId = 1;
    return button;
}

CDumbGump* captionPicture(int x, int y) {
    int widest = 0, total = 0, baseline = 0;
    FontManager::CalcInfoWrap(kFont, kCaption, kCaptionWrap, widest, total, baseline, 0);
    // The width is rounded up to an even number, 151 to 152, and the same figure serves as the row
    // length of the pixel buffer. Negative measurements become 0, which skips the drawing.
    const int w = (std::max(widest, 0) + 1) & ~1, h = std::max(total, 0);
    std::vector<Color16> pixels(static_cast<std::size_t>(w) * h, 0);
    if (w > 0 && h > 0)
        FontManager::DrawstringBuf(0, 0, kFont, kHue, kCaption, kCaptionWrap, pixels.data(), w, ScreenRect{0, 0, w, h},
                                   0, 0, false);
    return new CDumbGump(x, y, w, h, 0, pixels.data(), -1);
}

// A missing field counts as a mismatch, and letter case matters.
bool sameText(const CInputControlGump* a, const CInputControlGump* b) {
    return a && b && std::strcmp(a->text, b->text) == 0;
}

// Zero-filled, then the text cut to leave the terminator.
template <std::size_t N>
void copyCut(char (&dst)[N], const char* src) {
    // The fill matters when a shorter text replaces a longer one: no byte of the old text remains
    // behind the new terminator.
    std::fill(std::begin(dst), std::end(dst), '\0');
    std::memcpy(dst, src, std::min(std::strlen(src), N - 1));
}

void clearField(CInputControlGump* field) {
    if (!field) return;
    field->WipeText();
    field->Render();
}

} // namespace

void OptionsGump::BuildFilterPage() {
    // The entry field and its button exist only if the password was on when the window was built.
    // Ticking the box and applying it therefore asks for nothing until the window is opened again.
    if (cfg::FilterPWOn) {
        passwordEntry = OnOptionsPage(this, passwordField(210, 171), kPasswordAskGroup);
        passwordOk = OnOptionsPage(this, pageButton(272, 203, 2450, 2451, 2452, 1), kPasswordAskGroup);
    }

    ignoreList = new CEditListGump(291, 141, kIgnoreListArt, static_cast<int>(CApp::kMaxIgnored));
    ignoreList->textX = 4;
    ignoreList->scrollUpButton->x -= 6;
    ignoreList->scrollDownButton->x -= 6;
    // A name may fill its array without a terminator, so its end is searched within the array
    // before a string is made of it.
    for (const CApp::IgnoreEntry& e : CApp::ignoreList)
        ignoreList->AddLine(std::string(e.name, std::find(std::begin(e.name), std::end(e.name), '\0')).c_str(),
                            static_cast<std::int32_t>(e.serial));
    ignoreList->AddLine(kNewRow, 0);
    OnOptionsPage(this, ignoreList, kFilterGroup);

    // Captions past the fourth have no place on the page.
    std::size_t label = 0;
    // Reads the captions of the loaded items, so LoadPages must have run before this method.
    for (const auto& item : items)
        if (item->tab == 9 && label < filterLabels.size()) {
            filterLabels[label] =
                OnOptionsPage(this, OptionsLabelPicture(kLabelX[label], kLabelY[label], item->caption), kFilterGroup);
            ++label;
        }

    obscenityFilterBox = OnOptionsPage(this, OptionsCheckBox(128, 110, cfg::ObscenityFilter), kFilterGroup);
    filterPasswordBox = OnOptionsPage(this, OptionsCheckBox(128, 242, cfg::FilterPWOn), kFilterGroup);

    // The word list starts hidden beneath the edit button, which has the same position. Button 2
    // swaps the two.
    profanityList = new CUnicodeEditListGump(122, 141, kProfanityListArt, kProfanityRows, kProfanityLength);
    for (const std::u16string& word : CApp::obsceneWords) profanityList->AddLine(word.c_str(), 0);
    // The empty last row is where a new word is typed; ApplyFilterPage leaves it out if it is
    // still empty.
    profanityList->AddLine(u"", 0);
    OnOptionsPage(this, profanityList, kHiddenGroup);

    editProfanityArea = new CButtonGump(122, 141, 210, 211, nullptr, CButtonGump::FireOnRelease, 0,
                                        &ForwardButtonToParent, 0);
    editProfanityArea->buttonId = 2;
    editProfanityArea->reportId = 1;
    OnOptionsPage(this, editProfanityArea, kFilterGroup);
    changePasswordButton = OnOptionsPage(this, pageButton(300, 242, 2472, 2473, 2474, 3), kFilterGroup);

    newPassword = OnOptionsPage(this, passwordField(213, 145), kPasswordChangeGroup);
    confirmPassword = OnOptionsPage(this, passwordField(212, 193), kPasswordChangeGroup);
    passwordCancel = OnOptionsPage(this, pageButton(234, 227, 2455, 2454, 2453, 4), kPasswordChangeGroup);
    passwordSet = OnOptionsPage(this, pageButton(305, 226, 2450, 2451, 2452, 5), kPasswordChangeGroup);

    editProfanityCaption = OnOptionsPage(this, captionPicture(132, 160), kFilterGroup);
}

// The choice rests on whether the entry field was built, not on the current setting, so the window
// never switches to a group that has no field to answer in.
std::uint8_t OptionsGump::FilterEntryGroup() const { return passwordEntry ? kPasswordAskGroup : kFilterGroup; }

void OptionsGump::HandleFilterButton(int id) {
    switch (id) {
    case 1:
        if (!passwordEntry) return;
        // Both sides are read up to their terminator and compared exactly, including case.
        if (std::string_view(passwordEntry->text) != std::string_view(cfg::FilterPassword)) {
            CGumpManager::ShowWaitingGump("Password incorrect!", nullptr, false, false);
            return;
        }
        // Coming back to the tab asks again, into an empty field.
        clearField(passwordEntry);
        group = kFilterGroup;
        return;
    case 2:
        // The caption and the click area go away together and the list takes their place. No case
        // here swaps them back, so the list stays open for as long as the window does.
        editProfanityArea->group = kHiddenGroup;
        editProfanityCaption->group = kHiddenGroup;
        profanityList->group = kFilterGroup;
        return;
    case 3:
        group = kPasswordChangeGroup;
        // Text from a cancelled attempt is still in the fields, as case 4 only changes the group,
        // so both are emptied on entry.
        clearField(newPassword);
        clearField(confirmPassword);
        return;
    case 4: group = kFilterGroup; return;
    case 5:
        // On a mismatch the group and both texts stay as they are, and the player can correct
        // them. A match replaces the password at once, without waiting for Apply.
        if (!sameText(newPassword, confirmPassword)) {
            CGumpManager::ShowWaitingGump("Passwords did not match!", nullptr, false, false);
            return;
        }
        // In memory only: the configuration keeps the password's stored form.
        copyCut(cfg::FilterPassword, newPassword->text);
        clearField(newPassword);
        clearField(confirmPassword);
        group = kFilterGroup;
        return;
    default: return;
    }
}

void OptionsGump::ApplyFilterPage() {
    // The tick boxes reach the settings only here, so cancelling the window leaves both as they
    // were.
    cfg::FilterPWOn = filterPasswordBox->checked != 0;
    // Every row but a trailing "(new)": a full list has none, and keeps all its players.
    CApp::ignoreList.clear();
    const auto& rows = ignoreList->Rows();
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        const CInputControlGump* field = it->field;
        // A row is skipped only if it is the last one, has serial 0 and still reads "(new)". A
        // player of that name higher up in the list is kept.
        if (!field || (std::next(it) == rows.end() && field->value == 0 && std::string_view(field->text) == kNewRow))
            continue;
        CApp::IgnoreEntry e{};
        copyCut(e.name, field->text);
        // Undoes the signed cast with which BuildFilterPage put the serial into the row.
        e.serial = static_cast<std::uint32_t>(field->value);
        CApp::ignoreList.push_back(e);
    }
    cfg::ObscenityFilter = obscenityFilterBox->checked != 0;
    // Every word but a trailing empty row, likewise.
    CApp::obsceneWords.clear();
    // The last row is recognised by its address, so the loop variable must stay a reference; a
    // copy would never compare equal.
    for (const UnicodeEditLine& line : profanityList->Lines())
        if (line.field && !(&line == &profanityList->Lines().back() && line.field->text[0] == 0))
            CApp::obsceneWords.emplace_back(line.field->text);
}

void OptionsGump::ResetFilterPage() {
    // Touches the page's copies alone: CApp's word list and the filter setting keep their values
    // until Apply. The ignore list and the password box are not reset.
    obscenityFilterBox->checked = 0;
    obscenityFilterBox->Render();
    // The count is taken before the first removal, and each round removes the front row, so the
    // loop ends even though the list shrinks under it.
    for (std::size_t n = profanityList->Lines().size(); n > 0; --n)
        profanityList->RemoveLine(profanityList->NodeOf(profanityList->Lines().front().field));
    profanityList->AddLine(u"", 0);
}
