/*
 * Shows the ten party slots with their buttons and turns clicks into party requests or a prepared
 * input line. Frame 0 holds the background, the rows and the fixed texts; frame 1 lies over it
 * with the texts that depend on the loot box and on leadership. Draw blits both frames and then
 * composes them for the next draw, so a change in the party list shows one draw later. Buttons
 * carry ids that OnButtonPressed sorts out, and the PartyWindows object here lets other code
 * change the leader's buttons or add chat lines when the windows are open.
 */
#include "windows/PartyGump.h"

#include "core/CApp.h"
#include "gumps/BackgroundPainters.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputWindow.h"
#include "gumps/MouseManager.h"
#include "gumps/TextManager.h"
#include "gumps/ToggleControlGump.h"
#include "login/ButtonCallbacks.h"
#include "net/ExtendedCommand.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "render/Surfaces.h"
#include "windows/PartyChatGump.h"
#include "windows/PartyList.h"
#include "windows/PartyWindows.h"
#include "world/Mobiles.h"

#include <cstdio>
#include <cstring>
#include <string>

PartyGump* g_pPartyGump = nullptr;

namespace {

constexpr const char* kEmptySlot = "There is no one in that party slot.";
constexpr const char* kNotLeader = "You are not the party leader. You shouldn't have this button.";
constexpr const char* kNotInParty = "You are not in a party.";
constexpr int kLootX = 70, kLootY = 335, kLootOffArt = 4002, kLootOnArt = 4009;

// The loot box state the last draw wrote frame 1 for; shared by every party window.
int g_drawnLootState = -1;

void systemMessage(const char* text) { TextManager::AddSystemMessage(0, 3, text); }

std::uint32_t playerSerial() { return pPlayerObject ? pPlayerObject->serial : 0; }
bool playerInParty() { return pPlayerObject && g_partyList.IsMember(pPlayerObject->serial); }

int artWidth(int art) {
    int w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return w;
}

// The text's width, height and baseline value in the font.
struct Extent {
    int width = 0, height = 0, baseline = 0;
};
Extent extentOf(int font, const char* text) {
    Extent e;
    FontManager::GetStringExtent(font, text, e.width, e.height, e.baseline);
    return e;
}

void drawText(FrameBitmap* bitmap, int x, int y, int font, const char* text) {
    if (!bitmap) return;
    const ScreenRect clip{0, 0, bitmap->width, bitmap->height};
    FontManager::DrawString(x, y, font, PartyGump::kHue, text, bitmap->Pixels(), bitmap->width, clip);
}

// What the party packets ask of the two windows, for whichever of them is open.
class OpenPartyWindows final : public PartyWindows {
public:
    // Both calls check playerLeads themselves, so the flag must be set before this is called or no
    // button appears.
    void AddLeaderButtons() override {
        if (!g_pPartyGump) return;
        g_pPartyGump->AddKickButtons();
        g_pPartyGump->AddAddMemberButton();
    }
    void RemoveLeaderButtons() override {
        if (!g_pPartyGump) return;
        g_pPartyGump->RemoveKickButtons();
        g_pPartyGump->RemoveAddMemberButton();
    }
    void AddChatLine(std::u16string_view line) override {
        if (g_pPartyChatGump) g_pPartyChatGump->AddLine(line);
    }
    // The leading :: picks the free function; without it the method would call itself.
    void OpenPartyChatGump() override { ::OpenPartyChatGump(); }
};

OpenPartyWindows g_openPartyWindows;
PartyWindows* g_partyWindows = nullptr;

} // namespace

// A null pointer selects the built-in object, so SetPartyWindows(nullptr) restores the default.
PartyWindows& GetPartyWindows() { return g_partyWindows ? *g_partyWindows : g_openPartyWindows; }
void SetPartyWindows(PartyWindows* windows) { g_partyWindows = windows; }

PartyGump::PartyGump()
    : CGump(0, 0, nullptr, 2, artWidth(kLeftArt) + artWidth(kRightArt) + 455, kHeight) {
    g_pPartyGump = this;
    name = "PartyGump";
    stride = width;
    x = restoreX = iconX = (g_screenWidth - width) / 2;
    y = restoreY = iconY = (g_screenHeight - height) / 2;
    MakeFrame(0);
    MakeFrame(1);

    // The row index is added to the base id, and OnButtonPressed subtracts it again: the third row
    // has i = 2, id kTell + 2 and slot 2.
    for (int i = 0; i < 10; ++i) AddButton(35, kRowTop + kRowStep * i, 4029, 4031, 4030, kTell + i);
    AddKickButtons();
    AddButton(70, 310, 4029, 4031, 4030, kMessage);
    AddButton(70, 360, 4014, 4016, 4015, kLeave);
    AddAddMemberButton();
    const int okWidth = artWidth(249), cancelWidth = artWidth(243);
    AddButton((kFrameWidth - okWidth) / 2 - okWidth, 430, 249, 248, 247, kOk);
    AddButton(425 - 3 * cancelWidth, 430, 243, 241, 0, kCancel);

    // The box starts from the stored permission. In this class only Accept copies it back, so
    // Cancel or a right click leaves the stored value as it was.
    lootBox = new CToggleControlGump(kLootX, kLootY, this, kLootOffArt, kLootOnArt, kFont, kHue, "",
                                     g_partyList.mayLootMe != 0, 0, 0);
    lootBox->AddToParent(this);

    AddToParent(nullptr);
    // The background covers all it is painted over, so it has to come before the rows.
    DrawFrame();
    DrawRows();
}

PartyGump::~PartyGump() {
    if (g_pPartyGump == this) g_pPartyGump = nullptr;
}

CButtonGump* PartyGump::AddButton(int bx, int by, int normal, int pressedArt, int hoverArt, int id) {
    auto* button =
        new CButtonGump(bx, by, this, CButtonGump::FireOnRelease, 0, &ForwardButtonToParent, normal, pressedArt, 0);
    button->hoverArt = hoverArt;
    button->buttonId = id;
    button->reportId = 1;
    button->AddToParent(this);
    return button;
}

// Also called when the window is already open: filled entries are skipped, so a second call adds
// no duplicate buttons.
void PartyGump::AddKickButtons() {
    if (!g_partyList.playerLeads) return;
    for (int i = 0; i < 10; ++i)
        if (!kickButtons[static_cast<std::size_t>(i)])
            kickButtons[static_cast<std::size_t>(i)] = AddButton(80, kRowTop + kRowStep * i, 4017, 4019, 4018, kKick + i);
}

void PartyGump::RemoveKickButtons() {
    for (CButtonGump*& button : kickButtons) {
        CGumpManager::DeleteGump(button);
        // Nulled so that AddKickButtons sees the entry as free and can make the button again.
        button = nullptr;
    }
}

void PartyGump::AddAddMemberButton() {
    if (g_partyList.playerLeads && !addMemberButton) addMemberButton = AddButton(70, 385, 4008, 4010, 4009, kAddMember);
}

void PartyGump::RemoveAddMemberButton() {
    CGumpManager::DeleteGump(addMemberButton);
    addMemberButton = nullptr;
}

void PartyGump::ClearOverlay() {
    if (FrameBitmap* overlay = Frame(1))
        std::memset(overlay->Pixels(), 0, sizeof(Color16) * overlay->width * overlay->height);
}

// Repaints the background over the rows and texts of frame 0; the end of the next Draw puts them
// back.
void PartyGump::DrawFrame() { DrawFrameIntoBitmap(0, 0, kFrameWidth, kHeight, kFrameArt, Frame(0), true); }

void PartyGump::DrawRows() {
    FrameBitmap* frame = Frame(0);
    if (!frame) return;
    int rw = 0, rh = 0;
    GetGumpArtSize(kRowArt, rw, rh);
    const int left = (kFrameWidth - rw) / 2 + 45;
    for (int i = 0; i < 10; ++i) {
        const int top = kRowTop + kRowStep * i;
        // The row art goes down before the name and covers the one written there earlier, which
        // lets the rows be redrawn on each draw.
        DrawGumpArt(BlitSpanCopy, kRowArt, left, top, frame->Pixels(), frame->width, frame->height);
        const PartyList::Member& member = g_partyList.members[i];
        char row[48];
        // Slot 0 prints as "[1] name". strnlen keeps the read inside the array even when the name
        // fills it without a terminator, and snprintf cuts the result to 47 characters.
        std::snprintf(row, sizeof row, "[%d] %.*s", i + 1, kNameChars,
                      std::string(member.name, strnlen(member.name, sizeof member.name)).c_str());
        const Extent e = extentOf(kFont, row);
        // Centres the text in the row art: with art 200 wide and text 80 wide it starts 60 pixels
        // in from left.
        drawText(frame, (rw - e.width) / 2 + left, top + e.baseline + (rh - e.height) / 2, kFont, row);
    }
}

void PartyGump::DrawTexts() {
    FrameBitmap* frame = Frame(0);
    FrameBitmap* overlay = Frame(1);
    const int x0 = artWidth(4008) + 80;
    const auto put = [](FrameBitmap* bitmap, int font, const char* text, int tx, int dy) {
        drawText(bitmap, tx, extentOf(font, text).baseline + dy, font, text);
    };
    const char* title = "Party Manifest";
    put(frame, kFont, title, (kFrameWidth - extentOf(kFont, title).width) / 2, 20);
    put(frame, kTitleFont, "Tell", 40, 30);
    put(frame, kFont, "Send the party a message", x0, 307);
    const bool loot = lootBox && lootBox->checked;
    put(overlay, kFont, loot ? "Party can loot me" : "Party CANNOT loot me", x0, 334);
    // Leaders and members use the same kLeave button at this height; only its label differs.
    if (g_partyList.playerLeads) {
        put(overlay, kFont, "Disband the party", x0, 360);
        put(overlay, kTitleFont, "Kick", 80, 30);
        put(overlay, kFont, "Add New Member", x0, 385);
    } else {
        put(overlay, kFont, "Leave the party", x0, 360);
    }
}

void PartyGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    SetBlitTarget(g_backBuffer, g_screenWidth, g_drawBase);
    BlitFrame(Frame(0), clip, true);
    BlitFrame(Frame(1), clip, true);
    for (CGump* child = lastChild; child; child = child->prevSibling) {
        if (!QX_VALID(child)) break;
        child->Draw(clip);
    }
    // The pictures of the next draw.
    const int loot = lootBox && lootBox->checked ? 1 : 0;
    // Both loot texts are written at the same place, so the overlay is wiped when the state
    // changes or they would overlap. The initial -1 matches neither 0 nor 1, which forces a wipe
    // on the very first draw.
    if (loot != g_drawnLootState) {
        ClearOverlay();
        g_drawnLootState = loot;
    }
    DrawRows();
    DrawTexts();
}

void PartyGump::OnLButtonDown(int px, int py) {
    pressX = px;
    pressY = py;
    moving = 1;
    BringToFront(false);
    click.Press(px, py);
}

void PartyGump::OnLButtonUp(int, int) {
    moving = 0;
    click.held = false;
    MouseManager::SetCapture(nullptr);
}

void PartyGump::OnRButtonUp(int, int) {
    // The capture is released while the window still exists, so it does not outlast the deleted
    // gump.
    MouseManager::SetCapture(nullptr);
    CGumpManager::DeleteGump(this);
}

void PartyGump::HandleMouseDrag(int px, int py) {
    if (moving) MoveBy(px - pressX, py - pressY, true);
}

void PartyGump::OnButtonPressed(int id) {
    // The two blocks of ten ids are tested as ranges first; the single ids are left to the switch.
    if (id >= kTell && id < kTell + 10) return Tell(id - kTell);
    if (id >= kKick && id < kKick + 10) return Kick(id - kKick);
    switch (id) {
    case kAddMember:
        if (!CApp::IsTargeting()) SendPartyAddMember(0);
        break;
    case kMessage: MessageParty(); break;
    case kLeave: Leave(); break;
    case kCancel: CGumpManager::DeleteGump(this); break;
    case kOk: Accept(); break;
    default: break;
    }
}

// Prepares the input line with the slot's number, counted from 1 as in the rows: slot 2 gives "3
// ". A serial of 0 marks an empty slot.
void PartyGump::Tell(int slot) {
    if (g_partyList.members[slot].serial == 0) return systemMessage(kEmptySlot);
    if (!g_pInputWindow) return;
    g_pInputWindow->SetText(std::to_string(slot + 1) + " ");
    g_pInputWindow->SetMode(CInputWindow::Party);
    g_pInputWindow->Redraw();
    g_swallowNextChar = false;
}

void PartyGump::Kick(int slot) {
    PartyList::Member& member = g_partyList.members[slot];
    if (member.serial == 0) return systemMessage(kEmptySlot);
    if (!g_partyList.playerLeads) return systemMessage(kNotLeader);
    // The serial must be sent before the slot is emptied. The slot is cleared at once, without
    // waiting for an answer, and the later slots do not move up.
    SendPartyRemoveMember(member.serial);
    member.serial = 0;
    member.name[0] = '\0';
    DrawFrame();
}

void PartyGump::MessageParty() {
    if (!playerInParty()) return systemMessage(kNotInParty);
    if (!g_pInputWindow) return;
    // A space alone, where Tell puts a slot number, addresses the message to no single slot.
    g_pInputWindow->SetText(" ");
    g_pInputWindow->SetMode(CInputWindow::Party);
    g_pInputWindow->Redraw();
}

void PartyGump::Leave() {
    if (!playerInParty()) return systemMessage(kNotInParty);
    // Leaving is a removal request with the player's own serial, the same call Kick makes for
    // others. The list is not touched here and the window stays open.
    SendPartyRemoveMember(playerSerial());
    DrawFrame();
}

void PartyGump::Accept() {
    const std::uint8_t loot = lootBox && lootBox->checked ? 1 : 0;
    g_partyList.mayLootMe = loot;
    // Sends only a real change made while in a party: opened at 0 and closed at 1 sends, while
    // ticking the box on and off again sends nothing.
    if (playerInParty() && loot != lootAtOpening) {
        SendPartyLootPermission();
        lootAtOpening = loot;
    }
    // Deletes this window, so it has to be the last step.
    CGumpManager::DeleteGump(this);
}

// Unlike the party chat, this opens without a membership check. The permission at opening is
// recorded after construction, for Accept to compare with.
void OpenPartyGump() {
    if (g_pPartyGump) {
        g_pPartyGump->BringToFront(false);
        return;
    }
    (new PartyGump)->lootAtOpening = g_partyList.mayLootMe;
}
