/*
 * Runs the character list and the two questions it opens, one for a character's password and one
 * before a deletion. Buttons, keys and double clicks end in the same free functions, which find
 * the list through g_pLoginGump instead of trusting the gump they are handed. A row is only a
 * screen position; slotOfRow maps it to the character slot that the server requests and the
 * per-slot settings use. The list is hidden, not deleted, while a question or message is up, and
 * the questions' destructors can show it again.
 */
#include "login/LoginGump.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "core/QXReport.h"
#include "core/WinApp.h"
#include "gumps/BackgroundPainters.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/MouseManager.h"
#include "login/FrontEnd.h"
#include "login/FrontEndLists.h"
#include "login/LogOut.h"
#include "login/MainMenuGump.h"
#include "login/ProfessionGump.h"
#include "net/ClientSock.h"
#include "net/PacketBuilders.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/Surfaces.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kFrameArt = 2600;
constexpr int kTextHue = 902;
constexpr int kRowToolTipEmpty = 100023, kRowToolTipFilled = 100022;
constexpr int kKeyEnd = 0xE023;

struct ButtonSpec {
    int x, y, art, pressed, hover, toolTip;
    ButtonCallback callback;
};

CButtonGump* addButton(CGump* parent, const ButtonSpec& b) {
    auto* button = new CButtonGump(b.x, b.y, parent, CButtonGump::FireOnRelease, 0, b.callback, b.art, b.pressed, 0);
    button->hoverArt = b.hover;
    if (b.toolTip) button->toolTipOverride = b.toolTip;
    button->AddToParent(parent);
    return button;
}

// Copies text into a zero-filled fixed field, cut to fit.
template <std::size_t N>
void copyField(char (&field)[N], const char* text) {
    // Clearing the whole field first removes the tail of a longer earlier text, and copying at
    // most N - 1 bytes leaves the last one zero.
    std::memset(field, 0, N);
    if (text) std::memcpy(field, text, std::min(std::strlen(text), N - 1));
}

void frameArtSize(int& cw, int& ch) { GetGumpArtSize(kFrameArt, cw, ch); }

// The list the callbacks act on: the live current list, or null.
CLoginGump* currentList() {
    return g_pLoginGump && MemoryManager::isLive(g_pLoginGump) ? static_cast<CLoginGump*>(g_pLoginGump) : nullptr;
}

bool slotHasPassword(int slot) {
    // The range test comes first because a row without a character has slot -1.
    return slot >= 0 && slot < 5 && g_characterSlots.slots[slot].password[0] != '\0';
}

void showList() {
    if (CLoginGump* list = currentList()) list->visible = 1;
}

void closeBox(CGump* box) { CGumpManager::DeleteGump(box); }

// The play values of a character: its name and slot in memory, the name and the row in both
// configuration files, and the slot's text colours in use.
void takePlayValues(const CLoginGump& list) {
    // The slot must not be negative, since it indexes the colour arrays below; both callers check
    // SelectedSlot() before they get here.
    const int slot = list.SelectedSlot();
    copyField(CApp::name, list.SelectedName());
    CApp::characterSlot = slot;
    char row[16];
    std::snprintf(row, sizeof row, "%d", static_cast<int>(list.selectedRow));
    for (auto save : {&saveConfigDirective, &saveConfigDirectiveGlobal}) {
        save(ConfigKey::PlayerName, CApp::name);
        save(ConfigKey::DefaultChar, row);
    }
    CApp::speechHue = CApp::slotSpeechHue[slot];
    CApp::emoteHue = CApp::slotEmoteHue[slot];
}

} // namespace

// ---- the list ---------------------------------------------------------------------------------

CLoginGump::CLoginGump() : CGump(0, 0, nullptr, 1, 640, 480) {
    name = "Login gump";
    stride = width;
    // The remembered slot serves as the first selected row, clamped because it indexes rows.
    selectedRow = std::clamp(CApp::characterSlot, 0, kRows - 1);
    int cw = 0, ch = 0;
    frameArtSize(cw, ch);
    FrameBitmap* bitmap = MakeFrame(0);
    DrawFrameIntoBitmap(160, 70, 320 + 2 * cw, 255 + 2 * ch, kFrameArt, bitmap, false);

    auto* title = new CInputControlGump(cw + 220, ch + 60, this, 320, 30, CInputControlGump::Choice, 30, 2, 847,
                                        false, false, false);
    title->SetText("Character Selection");
    title->AddToParent(this);

    for (int i = 0; i < kRows; ++i) {
        auto* row = new CHoverInputControlGump(cw + 180, 150 + 40 * i, this, 280, 30, CInputControlGump::Choice, 30, 5,
                                               kTextHue, false, true, false);
        // A locked choice shows its text centred, or cut with an ellipsis, and never takes a key.
        row->locked = 1;
        row->marginX = i == 3 ? 11 : 22;
        row->marginY = 0;
        row->hoverHue = 696;
        row->pressedHue = 35;
        // The starting look has to agree with selectedRow, because Select() does nothing for the
        // row that is already selected.
        row->pressedLook = i == selectedRow;
        row->toolTipOverride = kRowToolTipEmpty;
        row->Render();
        row->AddToParent(this);
        rows[i] = row;
    }

    addButton(this, {cw + 180, 350, 5533, 5535, 5534, 100025, OnNewCharacterButton});
    addButton(this, {cw + 398, 350, 5530, 5532, 5531, 100024, OnDeleteCharacterButton});
    nextButton = addButton(this, {610, 445, 5540, 5542, 5541, 100027, PlaySelectedCharacter});
    backButton = addButton(this, {586, 445, 5537, 5539, 5538, 100026, ReconnectAndLogIn});
    AddSideButtons(this);
}

CLoginGump::~CLoginGump() {
    // Another list may have taken the pointer by now, and then it must be left alone.
    if (g_pLoginGump == this) g_pLoginGump = nullptr;
    FreeFrames("Login frame0 pBMP", "Login framedata");
}

void CLoginGump::AddCharacter(const char* characterName, const char*, int slot) {
    // The count is also the index of the next free row, so rows fill from the top without gaps.
    // Characters in slots 0 and 3 land in rows 0 and 1, and slotOfRow begins 0, 3. A null or empty
    // name, or a full list, is ignored.
    if (!characterName || !*characterName || count >= kRows) return;
    CHoverInputControlGump* row = rows[count];
    row->SetText(characterName);
    row->toolTipOverride = kRowToolTipFilled;
    if (CGumpManager::textFocusGump == row) row->OnKey(kKeyEnd);
    slotOfRow[count] = slot;
    ++count;
}

void CLoginGump::RemoveCharacter(int slot) {
    // Later rows move up by one and the last used row is emptied. With slots 0, 2, 4, removing 2
    // leaves 0, 4 and a count of 2. The selected row number does not change, so it may now stand
    // for the character that moved up or for an empty row.
    int i = 0;
    while (i < count && slotOfRow[i] != slot) ++i;
    if (i == count) return;
    for (; i + 1 < count; ++i) {
        rows[i]->SetText(rows[i + 1]->text);
        rows[i]->toolTipOverride = kRowToolTipFilled;
        slotOfRow[i] = slotOfRow[i + 1];
    }
    rows[count - 1]->SetText("");
    rows[count - 1]->toolTipOverride = kRowToolTipEmpty;
    slotOfRow[count - 1] = -1;
    --count;
}

// Gives -1 when the selected row has no character, which callers test before they play or delete.
int CLoginGump::SelectedSlot() const { return slotOfRow[std::clamp(selectedRow, 0, kRows - 1)]; }

// This is the row's own text and not a copy, so callers take what they need before the rows
// change.
const char* CLoginGump::SelectedName() const { return rows[std::clamp(selectedRow, 0, kRows - 1)]->text; }

int CLoginGump::RowOf(const CGump* control) const {
    for (int i = 0; i < kRows; ++i)
        if (rows[i] == control) return i;
    return -1;
}

void CLoginGump::Select(int row) {
    // The row must be a valid index; the click handlers make sure of that by dropping a negative
    // result of RowOf().
    if (row == selectedRow) return;
    rows[selectedRow]->pressedLook = 0;
    rows[selectedRow]->Render();
    selectedRow = row;
    rows[row]->pressedLook = 1;
    rows[row]->Render();
}

bool CLoginGump::IsPointInside(int px, int py) { return px >= 0 && py >= 0 && px < width && py < height; }

void CLoginGump::OnLButtonUp(int, int) { MouseManager::SetCapture(nullptr); }

void CLoginGump::OnRButtonUp(int, int) { MouseManager::SetCapture(nullptr); }

void CLoginGump::HandleMouseMove(int, int) {
    for (CHoverInputControlGump* row : rows) row->Render();
    MouseManager::SetCursor(MouseManager::kDefaultCursor);
}

void CLoginGump::OnEnterKey() { PlaySelectedCharacter(this); }

// Escape goes back to the main menu, whereas the back button connects to the login server again.
void CLoginGump::OnEscapeKey() { LeaveCharacterList(this); }

void CLoginGump::OnControlClicked(CGump* control) {
    if (const int row = RowOf(control); row >= 0) Select(row);
}

void CLoginGump::OnControlDoubleClicked(CGump* control) {
    const int row = RowOf(control);
    if (row < 0) return;
    // Selecting comes first, because PlaySelectedCharacter reads the selection and is not told the
    // row.
    Select(row);
    if (slotOfRow[row] >= 0)
        PlaySelectedCharacter(this);
    else
        OnNewCharacterButton(this);
}

// ---- playing ----------------------------------------------------------------------------------

void PlaySelectedCharacter(CGump*) {
    CLoginGump* list = currentList();
    if (!list) return;
    // Three ways lead on from here: an empty row gets a message, a slot with a stored password
    // gets the question box, and any other slot enters the world directly.
    const int slot = list->SelectedSlot();
    if (slot < 0) {
        list->visible = 0;
        CGumpManager::ShowWaitingGump("No character to login with.", list, true, false);
        return;
    }
    if (slotHasPassword(slot)) {
        (new CPlayCharGump(list->SelectedName()))->AddToParent(nullptr);
        list->visible = 0;
        return;
    }
    // This fills CApp::name, which the next call passes on.
    takePlayValues(*list);
    CApp::ShowEnteringWorld(CApp::name, "", slot);
    list->visible = 0;
}

void PlayWithCharacterPassword(CGump* box) {
    if (!box || !MemoryManager::isLive(box)) return;
    auto* question = static_cast<CPlayCharGump*>(box);
    // The list is looked up again, since it may have gone or changed its selection while the
    // question was open.
    CLoginGump* list = currentList();
    if (!list || list->SelectedSlot() < 0) {
        box->visible = 0;
        CGumpManager::ShowWaitingGump("No character to login with.", box, true, false);
        return;
    }
    takePlayValues(*list);
    CInputControlGump* field = question->passwordField;
    // The password is copied out before the box closes, because the box's destructor wipes the
    // field.
    copyField(cfg::Password, field ? field->text : "");
    closeBox(box);
    CApp::ShowEnteringWorld(CApp::name, cfg::Password, list->SelectedSlot());
    // The typed password has gone out; nothing keeps it.
    std::memset(cfg::Password, 0, sizeof cfg::Password);
    if (field) field->WipeText();
}

CPlayCharGump::CPlayCharGump(const char* characterName) {
    name = "PlayChar gump";
    closesOnRightRelease = true;
    x = 121;
    y = 102;
    GetGumpArtSize(1140, width, height);
    stride = width;
    MakeFrameTable(1);
    FrameBitmap* bitmap = MakeFrame(0);
    Color16* pixels = bitmap->Pixels();
    const ScreenRect all{0, 0, bitmap->width, bitmap->height};
    // The art goes down first: the label and the question are drawn over it into the same pixels.
    DrawGumpArt(BlitSpanCopy, 1140, 0, 0, pixels, bitmap->width, bitmap->height);
    FontManager::DrawString(60, 125, 2, kTextHue, "Password", pixels, bitmap->width, all);
    const std::string question = std::string("Play as ") + (characterName ? characterName : "") + "?";
    // The question gets the bitmap's width less 120, which leaves 60 pixels on either side of it.
    FontManager::DrawstringBuf(60, 50, 2, kTextHue, question.c_str(), bitmap->width - 120, pixels, bitmap->width, all,
                               0, 0, false);

    passwordField = new CInputControlGump(60, 130, this, 1141, 0, CInputControlGump::Text, 30, 1, kTextHue, true,
                                          false, 0);
    passwordField->emptyArt = 1141;
    passwordField->hoverArt = 1142;
    passwordField->pressedArt = 1143;
    passwordField->marginX = 12;
    passwordField->marginY = 5;
    passwordField->password = 1;
    passwordField->pressedLook = 1;
    passwordField->AddToParent(this);
    // With the text focus set here, the player can type the password without clicking the field
    // first.
    CGumpManager::SetTextFocus(passwordField);
    passwordField->Render();

    addButton(this, {117, 190, 1147, 1148, 1149, 0, PlayWithCharacterPassword});
    addButton(this, {204, 190, 1144, 1145, 1146, 0, closeBox});
}

CPlayCharGump::~CPlayCharGump() {
    // The field may already have been deleted on its own, so it is checked before its text is
    // wiped.
    if (passwordField && MemoryManager::isLive(passwordField)) passwordField->WipeText();
    // Whichever way the question closes, the list hidden behind it comes back if it is still live.
    showList();
    FreeFrames("PlayChar frame0 pBMP", "PlayChar framedata");
}

void CPlayCharGump::OnEnterKey() { PlayWithCharacterPassword(this); }

void CPlayCharGump::OnEscapeKey() { closeBox(this); }

// ---- new and delete ---------------------------------------------------------------------------

void OnNewCharacterButton(CGump*) {
    CLoginGump* list = currentList();
    // The limit is checked before anything is hidden, so the list stays in view under the message.
    if (list && list->count >= CLoginGump::kRows) {
        CGumpManager::ShowWaitingGump("You already have 5 characters.", nullptr, true, false);
        return;
    }
    if (list) list->visible = 0;
    // An earlier profession screen is removed before the new one takes over the pointer, so
    // DeleteScreen cannot hit the new one.
    DeleteScreen(g_pProfessionGump);
    auto* screen = new ProfessionGump;
    g_pProfessionGump = screen;
    screen->AddToParent(nullptr);
}

void OnDeleteCharacterButton(CGump*) {
    CLoginGump* list = currentList();
    if (!list) return;
    // Hidden before the test because both outcomes put another box in front of it.
    list->visible = 0;
    if (list->SelectedSlot() < 0) {
        CGumpManager::ShowWaitingGump("No character to delete.", list, true, false);
        return;
    }
    (new CDeleteCharGump(list->SelectedName()))->AddToParent(nullptr);
}

CDeleteCharGump::CDeleteCharGump(const char* characterName) {
    name = "DeleteChar gump";
    closesOnRightRelease = true;
    int cw = 0, ch = 0;
    frameArtSize(cw, ch);
    // The size is the frame's two corner pieces plus a fixed inner area. A corner 16 wide gives 2
    // * 16 + 268 = 300, and with a half window width of 400 the box starts at x = 400 - 150 = 250.
    width = 2 * cw + 268;
    height = 2 * ch + 124;
    stride = width;
    x = GraphicManager::getGameplayWindowHalfWidth() - width / 2;
    y = GraphicManager::getGameplayWindowHalfHeight() - height / 2;
    MakeFrameTable(1);
    FrameBitmap* bitmap = MakeFrame(0);
    FillBitmapWithFrame(kFrameArt, bitmap, false);
    const std::string question = std::string("Permanently delete ") + (characterName ? characterName : "") + "?";
    FontManager::DrawstringBuf(60, 50, 2, kTextHue, question.c_str(), width - 120, bitmap->Pixels(), bitmap->width,
                               {0, 0, bitmap->width, bitmap->height}, 0, 0, true);

    int bw = 0, bh = 0;
    GetGumpArtSize(1150, bw, bh);
    // Two buttons with a gap of two button widths between them take 4 * bw, centred in the box.
    // For a width of 300 and bw of 60 they start at 30 and 210, which leaves 30 free at each end.
    const int x0 = (width - 4 * bw) / 2;
    addButton(this, {x0, height - 2 * bh, 1153, 1155, 1154, 0, ConfirmDeleteCharacter});
    addButton(this, {x0 + 3 * bw, height - 2 * bh, 1150, 1152, 1151, 0, closeBox});
}

CDeleteCharGump::~CDeleteCharGump() {
    // The flag is cleared only when a deletion is confirmed, so cancelling brings the list back.
    if (showListWhenClosed) showList();
    FreeFrames("DeleteChar frame0 pBMP", "DeleteChar framedata");
}

void CDeleteCharGump::OnEnterKey() { ConfirmDeleteCharacter(this); }

void CDeleteCharGump::OnEscapeKey() { closeBox(this); }

void ConfirmDeleteCharacter(CGump* box) {
    if (!box || !MemoryManager::isLive(box)) return;
    CLoginGump* list = currentList();
    // The selection is checked again at confirmation, since the box holds only the drawn question
    // and no slot of its own.
    if (!list || list->SelectedSlot() < 0) {
        CGumpManager::ShowWaitingGump("No character to delete.", nullptr, true, false);
        closeBox(box);
        return;
    }
    // The list stays hidden behind the box that follows.
    static_cast<CDeleteCharGump*>(box)->showListWhenClosed = false;
    closeBox(box);
    // The progress box has its button hidden, so the player cannot cancel from it.
    OpenProgressBox("Deleting character... ", list, false);

    std::uint8_t request[39];
    const std::uint32_t address = g_pClientSock ? g_pClientSock->LocalAddress() : 0;
    // The request names the character by slot, not by row, as the two can differ. Without a
    // connection, or when the builder returns 0 or less, nothing is sent.
    if (g_pClientSock && BuildDeleteCharacter(request, "", static_cast<std::uint32_t>(list->SelectedSlot()), address) > 0)
        g_pClientSock->Send(request);
    list->visible = 0;
}

// ---- leaving ----------------------------------------------------------------------------------

void ReconnectAndLogIn(CGump* screen) { ReconnectAndLogIn(screen, false); }

void ReconnectAndLogIn(CGump* screen, bool logOutOnFailure) {
    // The old connection is closed before the new one is tried.
    if (g_pClientSock) g_pClientSock->Close();
    if (screen && MemoryManager::isLive(screen)) screen->visible = 0;
    OpenProgressBox("Connecting... ", g_pMainMenuGump, true);
    // The connect blocks: show the box first.
    CGumpManager::DrawAllGumps({0, 0, g_screenWidth, g_screenHeight}, true);

    const bool connected = CApp::ConnectLoginServer();
    // The progress box goes on success and on failure alike, before the next box is shown.
    CloseWaitingGump();
    if (!connected) {
        // The message waits on the screen only while that screen still exists.
        CGump* waitedOn = screen && MemoryManager::isLive(screen) ? screen : nullptr;
        ShowFrontEndMessage("Couldn't connect to Quendaro Online.  Please try again in a few moments.", waitedOn,
                            logOutOnFailure);
        return;
    }
    // The account name and password kept from the earlier login are used again, so the player does
    // not type them a second time.
    CApp::ShowVerifyingAccount(CApp::acctID, CApp::acctPassword, cfg::NextLoginKey);
}

void LeaveCharacterList(CGump*) {
    DeleteScreen(g_pLoginGump);
    // Sent before the return to the main menu, while the current socket can still carry it;
    // SendLogoutNotice flushes it at once and does nothing without a socket.
    SendLogoutNotice();
    ReturnToMainMenu();
}
