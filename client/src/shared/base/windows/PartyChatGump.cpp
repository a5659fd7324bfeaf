/*
 * Keeps one party chat window on screen and feeds it lines of text. The constructor builds the
 * child controls, and one layout routine places them from the sizes of the border and arrow art,
 * again after each resize. Scrolling runs both ways: the text box reports its position to the bar,
 * and the bar's thumb and steps are passed back to the box. The opener raises an existing window
 * instead of making a second one.
 */
#include "windows/PartyChatGump.h"

#include "comm/ChatBorder.h"
#include "comm/ChatScrollBar.h"
#include "comm/ChatTextBox.h"
#include "core/CApp.h"
#include "core/Config.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "login/ButtonCallbacks.h"
#include "render/Blitters.h"
#include "windows/PartyGump.h"
#include "windows/PartyList.h"
#include "world/Mobiles.h"

#include <string>

PartyChatGump* g_pPartyChatGump = nullptr;

namespace {

constexpr int kBoxId = 0, kBoxBackground = 1;

} // namespace

PartyChatGump::PartyChatGump() : CTextWindowGump(kX, kY, nullptr, 0, kWidth, kHeight) {
    g_pPartyChatGump = this;
    name = "PartyChatGump";
    stride = width;
    textBox = new ChatTextBox(this, 1, 0, kCapacity, kBoxId, kBoxBackground);
    scrollBar = new ChatScrollBar(this);
    for (ChatBorder*& border : borders) border = new ChatBorder(this);
    resizeButton = new CButtonGump(0, 0, this, CButtonGump::FireOnRelease, 0, &ResizeChatWindow, kResizeArt, 0, 0);
    resizeButton->AddToParent(this);
    // Layout uses the text box, bar, borders and button without null checks, so it must come after
    // all of them are made.
    Layout();
    AddLine(u"Party Chat");
    AddToParent(nullptr);
}

PartyChatGump::~PartyChatGump() {
    // A pointer already set to another window is left alone.
    if (g_pPartyChatGump == this) g_pPartyChatGump = nullptr;
}

void PartyChatGump::Layout() {
    int t = 0, v = 0, s = 0, unused = 0;
    GetGumpArtSize(kTopArt, unused, t);
    GetGumpArtSize(kSideArt, v, unused);
    GetGumpArtSize(kArrowArt, s, unused);
    // The box gets what remains between the left strip plus scroll bar and the right strip. With v
    // = 5, s = 15 and width 200 it starts at 20 and is 175 wide, ending at 195 where the right
    // strip begins.
    textBox->SetRect(v + s, t, width - 2 * v - s, height - 2 * t);
    resizeButton->x = width - resizeButton->width - v;
    resizeButton->y = height - resizeButton->height - t;
    borders[0]->SetGeometry(false, kTopArt, 0, 0, width);
    borders[1]->SetGeometry(false, kTopArt, 0, height - t, width);
    borders[2]->SetGeometry(true, kSideArt, 0, t, height - 2 * t);
    borders[3]->SetGeometry(true, kSideArt, width - v, t, height - 2 * t);
    scrollBar->SetGeometry(v, t, height - 2 * t);
    scrollBar->SetThumbPosition(textBox->ScrollPosition(), textBox->ScrollRange());
}

void PartyChatGump::AddLine(std::u16string_view text) {
    if (!textBox || !QX_VALID(textBox)) return;
    // The view need not end in a null character and the text box takes a plain pointer, so a
    // terminated copy is made.
    const std::u16string line(text);
    textBox->AddLine(line.c_str(), cfg::PartyMessageColor, cfg::PartyMessageColor, -1, -1, nullptr);
}

void PartyChatGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    for (CGump* child = lastChild; child; child = child->prevSibling) {
        if (!QX_VALID(child)) break;
        child->Draw(clip);
    }
}

void PartyChatGump::OnLButtonDown(int px, int py) {
    moving = 1;
    pressX = px;
    pressY = py;
}

void PartyChatGump::OnLButtonUp(int, int) {
    moving = 0;
    MouseManager::SetCapture(nullptr);
}

void PartyChatGump::OnRButtonUp(int, int) { CloseOnRightRelease(); }

void PartyChatGump::HandleMouseDrag(int px, int py) {
    if (moving) MoveBy(px - pressX, py - pressY, true);
}

void PartyChatGump::Resize(int newWidth, int newHeight, int) {
    width = newWidth;
    height = newHeight;
    stride = width;
    Layout();
}

// The thumb follows what the text box scrolled; the box follows the bar's thumb and steps.
void PartyChatGump::OnScrollChanged(int position, int range, int) {
    if (scrollBar && QX_VALID(scrollBar)) scrollBar->SetThumbPosition(position, range);
}

void PartyChatGump::OnScrollBarMoved(int position, int range, CGump*) {
    if (textBox && QX_VALID(textBox)) textBox->ScrollTo(position, range);
}

void PartyChatGump::OnScrollBarStep(int direction, CGump*) {
    if (textBox && QX_VALID(textBox)) textBox->ScrollStep(direction);
}

void OpenPartyChatGump() {
    if (g_pPartyChatGump) {
        g_pPartyChatGump->BringToFront(false);
        return;
    }
    // The constructor stores the window in g_pPartyChatGump, so the result of new is not kept
    // here.
    if (pPlayerObject && g_partyList.IsMember(pPlayerObject->serial)) new PartyChatGump;
}
