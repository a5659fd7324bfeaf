/*
 * Builds a scroll bar from child gumps and passes their events on to the window that holds it. A
 * press on the track is played as a press on one of the arrows, so both share one repeat path
 * through HandleMouseTick. SetGeometry has to run before the bar is usable, because the
 * constructor gives the thumb an empty track.
 */
#include "comm/ChatScrollBar.h"

#include "comm/ChatBorder.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "login/ButtonCallbacks.h"
#include "render/Blitters.h"

#include <algorithm>

namespace {

CButtonGump* arrow(CGump* bar, int id, int art, int pressedArt) {
    auto* button = new CButtonGump(0, 0, bar, CButtonGump::Repeat, 0, ForwardButtonToParent, art, pressedArt, 0);
    button->buttonId = id;
    button->reportId = 1;
    button->AddToParent(bar);
    return button;
}

CThumbGump* thumb(CGump* bar, int top, int trackEnd) {
    auto* t = new CThumbGump(0, top, true, trackEnd, bar, ChatScrollBar::kThumbArt);
    t->AddToParent(bar);
    return t;
}

} // namespace

ChatScrollBar::ChatScrollBar(CGump* parentGump) : CTextWindowGump(0, 0, nullptr, 1, 1, 1) {
    name = "chat scroll bar";
    MakeFrame(0);
    up_ = arrow(this, 0, kUpArt, kUpPressedArt);
    down_ = arrow(this, 1, kDownArt, kDownPressedArt);
    thumb_ = thumb(this, 0, 0);
    AddToParent(parentGump);
}

void ChatScrollBar::SetGeometry(int bx, int by, int length) {
    x = bx;
    y = by;
    int w = 0, h = 0;
    GetGumpArtSize(kTrackArt, w, h);
    width = std::max(w, 0);
    height = std::max(length, 0);
    stride = width;
    if (FrameBitmap* bitmap = MakeFrame(0)) ChatBorder::TileVertical(*bitmap, kTrackArt);
    down_->y = height - down_->height;
    // The track end goes in through the thumb's constructor, so a new length takes a new thumb.
    // The old position is not carried over; call SetThumbPosition again afterwards.
    CGumpManager::DeleteGump(thumb_);
    thumb_ = thumb(this, up_->height, height - down_->height);
}

void ChatScrollBar::SetThumbPosition(int position, int range) {
    // No range puts the thumb at the start; a position outside the range stays on the track.
    if (range <= 0) {
        range = 1;
        position = 0;
    }
    thumb_->SetPosition(std::clamp(position, 0, range), range);
}

void ChatScrollBar::OnLButtonDown(int px, int py) {
    // Above the thumb's top edge counts as up and anything else as down. The arrow gets the point
    // in its own coordinates.
    pressedArrow_ = py < thumb_->y ? up_ : down_;
    pressed_ = true;
    pressedArrow_->OnLButtonDown(px - pressedArrow_->x, py - pressedArrow_->y);
}

void ChatScrollBar::OnLButtonUp(int px, int py) {
    // pressedArrow_ stays set after the release, so clearing pressed_ is what stops the ticks.
    pressed_ = false;
    MouseManager::SetCapture(nullptr);
    if (pressedArrow_) pressedArrow_->OnLButtonUp(px - pressedArrow_->x, py - pressedArrow_->y);
}

void ChatScrollBar::HandleMouseTick() {
    if (pressed_ && pressedArrow_) pressedArrow_->HandleMouseTick();
}

void ChatScrollBar::OnThumbMove(int position, int range, CGump*) {
    if (CTextWindowGump* up = FamilyParent()) up->OnScrollBarMoved(position, range, this);
}

void ChatScrollBar::OnButtonPressed(int id) {
    if (CTextWindowGump* up = FamilyParent()) up->OnScrollBarStep(id, this);
}
