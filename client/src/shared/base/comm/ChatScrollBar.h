#pragma once
// A vertical scroll bar of two repeating arrows and a thumb over a tiled track. It reports to its
// window through OnScrollBarStep (arrows and track) and OnScrollBarMoved (thumb).
#include "comm/TextWindowGump.h"

class CButtonGump;
class CThumbGump;

class ChatScrollBar : public CTextWindowGump {
public:
    static constexpr int kUpArt = 250, kUpPressedArt = 251, kDownArt = 252, kDownPressedArt = 253, kThumbArt = 254,
                         kTrackArt = 256;

    explicit ChatScrollBar(CGump* parent);

    void SetGeometry(int x, int y, int length);
    void SetThumbPosition(int position, int range);

    void OnLButtonDown(int px, int py) override;
    void OnLButtonUp(int px, int py) override;
    void HandleMouseTick() override;
    void OnThumbMove(int position, int range, CGump* thumb) override;
    void OnButtonPressed(int id) override;
    void OnRButtonUp(int px, int py) override { ForwardRightRelease(px, py); }
    void HandleMouseDrag(int px, int py) override { ForwardDrag(px, py); }

    CButtonGump* UpArrow() const { return up_; }
    CButtonGump* DownArrow() const { return down_; }
    CThumbGump* Thumb() const { return thumb_; }

private:
    CButtonGump* up_;
    CButtonGump* down_;
    CButtonGump* pressedArrow_ = nullptr;
    CThumbGump* thumb_;
    bool pressed_ = false;
};
