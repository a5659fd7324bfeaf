/*
 * Builds a framed pop-up list from child gumps: four borders, a text box with one line per item,
 * and a scroll bar. The constructor measures the items, creates and fills the children, lays them
 * out and then joins the parent. Scrolling runs both ways: the box reports its position and the
 * thumb follows, while moves and steps of the bar go back to the box. On deletion the menu tells
 * its owner, which can then drop its pointer.
 */
#include "comm/ChatMenu.h"

#include "comm/ChatBorder.h"
#include "comm/ChatScrollBar.h"
#include "comm/ChatTextBox.h"
#include "core/Config.h"
#include "gumps/GumpManager.h"
#include "render/Blitters.h"

#include <algorithm>

namespace {

// Side border width, top and bottom border height, header art size (its width is also the scroll
// bar's column) and thumb height.
struct MenuArt {
    int bw = 0, bh = 0, sw = 0, sh = 0, th = 0;
};

MenuArt menuArt() {
    MenuArt a;
    int unused = 0;
    GetGumpArtSize(CChatMenu::kHorizontalBorderArt, unused, a.bh);
    GetGumpArtSize(CChatMenu::kVerticalBorderArt, a.bw, unused);
    GetGumpArtSize(CChatMenu::kHeaderArt, a.sw, a.sh);
    GetGumpArtSize(CChatMenu::kThumbArt, unused, a.th);
    return a;
}

} // namespace

CChatMenu::CChatMenu(CGump* parentGump, const ChatMenuItem* items, int count, int background)
    : CTextWindowGump(0, 0, nullptr, 1, 1, 1) {
    name = "chat menu";
    const MenuArt a = menuArt();
    const int parentWidth = parentGump ? parentGump->width : 0, parentHeight = parentGump ? parentGump->height : 0;
    ComputeSize(items, count, parentWidth, parentHeight - a.bh - a.sh);
    top_ = new ChatBorder(this);
    bottom_ = new ChatBorder(this);
    left_ = new ChatBorder(this);
    right_ = new ChatBorder(this);
    box_ = new ChatTextBox(this, 0, 1, kCapacity, 0, background);
    bar_ = new ChatScrollBar(this);
    for (int i = 0; items && i < count; ++i)
        box_->AddLine(items[i].display.c_str(), cfg::ChatColorMenuOption, cfg::ChatColorMenuOption, -1, -1, nullptr);
    Layout();
    AddToParent(parentGump);
}

CChatMenu::~CChatMenu() {
    // While its window is torn down the window is no longer a chat window, and needs no notice.
    if (CGumpManager::deletingChildren || !parent || !QX_VALID(parent) || !parent->IsChatGump()) return;
    if (auto* owner = dynamic_cast<ChatMenuOwner*>(parent)) owner->ForgetMenu(this);
}

void CChatMenu::ComputeSize(const ChatMenuItem* items, int count, int largestWidth, int largestHeight) {
    const MenuArt a = menuArt();
    int widest = 0;
    for (int i = 0; items && i < count; ++i) widest = std::max(widest, ChatTextBox::LineWidth(items[i].display.c_str()));
    int w = widest + 2 * a.bw + a.sw + 4;
    // Three items give 54 pixels of rows; twenty stop at 11 rows, 198 pixels, and the rest is
    // reached by scrolling.
    int h = 2 * a.bh + kRowHeight * std::clamp(count, 0, kMaxRows);
    // Even a one-item menu keeps room between the borders for the thumb and two header heights.
    h = std::max(h, a.th + 2 * a.sh + 2 * a.bh);
    // The limit is applied first, so 1 wins when a small or absent parent makes the limit zero or
    // negative.
    width = std::max(std::min(w, largestWidth), 1);
    height = std::max(std::min(h, largestHeight), 1);
    stride = width;
}

// Only shrinks. A menu that still fits returns early and keeps its scroll position, which Layout
// would reset to the top.
void CChatMenu::FitToParent() {
    if (!parent) return;
    const MenuArt a = menuArt();
    const int largestHeight = parent->height - a.bh - a.sh, largestWidth = parent->width;
    if (height <= largestHeight && width <= largestWidth) return;
    height = std::max(std::min(height, largestHeight), 1);
    width = std::max(std::min(width, largestWidth), 1);
    stride = width;
    Layout();
}

void CChatMenu::Layout() {
    const MenuArt a = menuArt();
    const int inner = std::max(height - 2 * a.bh, 0);
    top_->SetGeometry(false, kHorizontalBorderArt, 0, 0, width);
    bottom_->SetGeometry(false, kHorizontalBorderArt, 0, height - a.bh, width);
    left_->SetGeometry(true, kVerticalBorderArt, 0, a.bh, inner);
    right_->SetGeometry(true, kVerticalBorderArt, width - a.bw, a.bh, inner);
    bar_->SetGeometry(a.bw, a.bh, inner);
    box_->SetRect(a.bw + a.sw, a.bh, std::max(width - 2 * a.bw - a.sw, 1), std::max(inner, 1));
    box_->SetScroll(0);
}

// The box is created before the bar, so a report arriving in between finds bar_ null.
void CChatMenu::OnScrollChanged(int position, int range, int) {
    if (bar_) bar_->SetThumbPosition(position, range);
}

void CChatMenu::OnScrollBarMoved(int position, int range, CGump*) { box_->ScrollTo(position, range); }

void CChatMenu::OnScrollBarStep(int direction, CGump*) { box_->ScrollStep(direction); }
