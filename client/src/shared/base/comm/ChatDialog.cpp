/*
 * Builds a prompt window from border strips, text boxes and two buttons, and gives its answer from
 * the destructor. The buttons and an entered line only settle the cancelled flag and delete the
 * window; the destructor then reads the input text and tells the parent or, without one, sends a
 * packet. Layout works from the title height, the art sizes and the window height, so the
 * constructor sets those first. Keys reach the window and are passed to the focused input line.
 */
#include "comm/ChatDialog.h"

#include "comm/ChatBorder.h"
#include "comm/ChatProtocol.h"
#include "comm/ChatTextBox.h"
#include "core/Config.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "login/ButtonCallbacks.h"
#include "net/ClientSock.h"
#include "render/Blitters.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <array>

namespace {

constexpr int kHorizontalArt = 2700, kVerticalArt = 2701;
constexpr int kCloseArt = 2708, kClosePressedArt = 2709, kOkArt = 2714, kOkPressedArt = 2715;

struct FrameArt {
    int bw = 0, bh = 0;
};

FrameArt frameArt() {
    FrameArt f;
    int unused = 0;
    GetGumpArtSize(kHorizontalArt, unused, f.bh);
    GetGumpArtSize(kVerticalArt, f.bw, unused);
    return f;
}

CButtonGump* button(CGump* dialog, int id, int art, int pressedArt) {
    auto* b = new CButtonGump(0, 0, dialog, CButtonGump::FireOnRelease, 0, ForwardButtonToParent, art, pressedArt, 0);
    b->buttonId = id;
    b->reportId = 1;
    b->AddToParent(dialog);
    return b;
}

} // namespace

ChatDialog::ChatDialog(CGump* parentGump, int id, const char16_t* title, const char16_t* promptText1,
                       const char16_t* promptText2)
    : CTextWindowGump(0, 0, nullptr, 1, kWidth, 1), dialogId(id) {
    name = "chat dialog";
    const FrameArt f = frameArt();
    // Four strips make the outer frame, one lies under the title and one under the first row. The
    // seventh parts the second row from the buttons, and Layout checks the count before using it.
    for (int i = 0; i < (promptText2 ? 7 : 6); ++i) borders_.push_back(new ChatBorder(this));
    closeButton = button(this, 0, kCloseArt, kClosePressedArt);
    okButton = button(this, 1, kOkArt, kOkPressedArt);
    titleBox = Box(title, kTitleColour);
    // The title gets its final inner width before its height is read, because that height sizes
    // the window and places every row below it.
    titleBox->SetRect(0, 0, kWidth - 2 * f.bw, 480);
    titleHeight = titleBox->GetLastLineHeight();
    prompt1 = Box(promptText1, kPromptColour);
    input1 = Box(u"", kInputColour);
    if (promptText2) {
        prompt2 = Box(promptText2, kPromptColour);
        input2 = Box(u"", kInputColour);
        input2->SetMasked(true);
    }
    // With a title of 20, strips of 4 and an OK button of 22, one prompt needs 20 + 22 + 16 + 18 =
    // 76; a second adds 4 + 18 and makes 98.
    int h = titleHeight + okButton->height + 4 * f.bh + kRow;
    if (promptText2) h += f.bh + kRow;
    SetHeight(h);
    Layout();
    if (parentGump) {
        x = parentGump->width / 2 - kWidth / 2;
        y = parentGump->height / 2 - height / 2;
    } else {
        // Without a parent the window is centred on a 640 by 480 area, so x is 320 - 100 = 220.
        x = 320 - kWidth / 2;
        y = 240 - height / 2;
    }
    AddToParent(parentGump);
    CGumpManager::ReleaseTextFocus();
    CGumpManager::SetTextFocus(input1);
    focused = input1;
    input1->ShowCaret();
}

ChatDialog::~ChatDialog() {
    if (parent) {
        // A window that is itself going away is told nothing.
        if (CGumpManager::deletingChildren) return;
        CTextWindowGump* up = FamilyParent();
        if (!up) return;
        // The flag starts at 1 and this class clears it only for OK or an entered line, so closing
        // in another way counts as a cancel.
        if (cancelled)
            up->OnDialogCancel(this);
        else
            up->OnDialogOK(this, input1->GetLastLineText(), input2 ? input2->GetLastLineText() : nullptr);
        return;
    }
    if (cancelled || CGumpManager::IsClosingWholesale(this) || !g_pClientSock) return;
    std::array<std::uint8_t, 64> packet{};
    const int length = BuildOpenChat(packet, input1->GetLastLineText());
    if (length > 0) SendWorldPacket(std::span(packet).first(static_cast<std::size_t>(length)));
}

ChatTextBox* ChatDialog::Box(const char16_t* text, int colour) {
    auto* box = new ChatTextBox(this, 1, 0, 1, 0, cfg::ChatColorDialogBackground);
    box->AddLine(text ? text : u"", colour, colour, -1, -1, nullptr);
    return box;
}

void ChatDialog::SetHeight(int h) {
    height = std::max(h, 1);
    stride = width;
    MakeFrame(0);
}

void ChatDialog::Layout() {
    const FrameArt f = frameArt();
    const int W = width, H = height, T = titleHeight, okH = okButton->height;
    const int inner = std::max(H - 2 * f.bh, 0);
    const int p1 = prompt1->GetLastLineWidth(), p2 = prompt2 ? prompt2->GetLastLineWidth() : 0;
    borders_[0]->SetGeometry(false, kHorizontalArt, 0, 0, W);
    borders_[1]->SetGeometry(false, kHorizontalArt, 0, H - f.bh, W);
    borders_[2]->SetGeometry(true, kVerticalArt, 0, f.bh, inner);
    borders_[3]->SetGeometry(true, kVerticalArt, W - f.bw, f.bh, inner);
    borders_[4]->SetGeometry(false, kHorizontalArt, 0, T + f.bh, W);
    borders_[5]->SetGeometry(false, kHorizontalArt, 0, T + 2 * f.bh + kRow, W);
    if (borders_.size() > 6) borders_[6]->SetGeometry(false, kHorizontalArt, 0, H - 2 * f.bh - okH, W);
    titleBox->SetRect(f.bw, f.bh, W - 2 * f.bw, std::max(T, 1));
    titleBox->SetScroll(0);
    prompt1->SetRect(f.bw, T + 2 * f.bh, std::max(p1, 1), kRow);
    // The input starts where the prompt's text ends and fills the rest of the row: a prompt 70
    // wide with strips of 4 puts it at 74, with a width of 200 - 8 - 70 = 122.
    input1->SetRect(f.bw + p1, T + 2 * f.bh, std::max(W - 2 * f.bw - p1, 1), kRow);
    if (prompt2) {
        const int py = H - 2 * f.bh - okH - kRow;
        prompt2->SetRect(f.bw, py, std::max(p2, 1), kRow);
        input2->SetRect(f.bw + p2, py, std::max(W - 2 * f.bw - p2, 1), kRow);
    }
    closeButton->x = W - closeButton->width - f.bw;
    closeButton->y = H - okH - f.bh;
    okButton->x = closeButton->x - okButton->width;
    okButton->y = H - okH - f.bh;
}

void ChatDialog::Focus(ChatTextBox* input) {
    focused = input;
    for (ChatTextBox* other : {input1, input2})
        if (other && other != input) other->OnLoseFocus();
    input->ShowCaret();
}

// A release at or below the first input's bottom edge picks the second line when there is one;
// anything higher picks the first. Focus comes after the release of the text focus, because
// OnLoseFocus clears focused.
void ChatDialog::OnLButtonUp(int, int py) {
    click_.pressed = false;
    click_.counter = 0;
    CGumpManager::ReleaseTextFocus();
    CGumpManager::SetTextFocus(this);
    Focus(input2 && py >= input1->y + input1->height ? input2 : input1);
    MouseManager::SetCapture(nullptr);
}

void ChatDialog::OnKey(int key) {
    if (focused) focused->OnKey(key);
}

void ChatDialog::OnButtonPressed(int id) {
    // The close button's id 0 leaves the flag at 1, so the destructor reports a cancel.
    if (id == 1) cancelled = 0;
    CGumpManager::DeleteGump(this);
}

int ChatDialog::OnLineEntered(const char16_t*, CGump*) {
    cancelled = 0;
    CGumpManager::DeleteGump(this);
    return 0;
}

void ChatDialog::OnLoseFocus() {
    if (focused) focused->OnLoseFocus();
    focused = nullptr;
}
