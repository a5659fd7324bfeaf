#pragma once
// The options window's scroll bar: two auto-repeat arrows, a thumb and a track picture. It keeps no
// page state: arrow presses become OptionsGump::ScrollStep, thumb drags OptionsGump::ScrollTo.
#include "gumps/Gump.h"

#include <cstdint>

class CButtonGump;
class CThumbGump;
class OptionsGump;

class OptScrollBar : public CGump {
public:
    static constexpr int kUpArt = 250, kUpPressedArt = 251, kDownArt = 252, kDownPressedArt = 253, kThumbArt = 254,
                         kBottomArt = 255, kMiddleArt = 256, kTopArt = 257;
    enum ButtonId { kUp = 0, kDown = 1 };

    // A 1 x 1 bar at (0, 0) with its arrows and thumb at its top, linked into the window.
    explicit OptScrollBar(OptionsGump* window);
    ~OptScrollBar() override;

    // Whether any track piece has a size: without one the window makes no bar.
    static bool ArtExists();

    void Place(int x, int y, int length);
    // The thumb at index of count along the track; a count of 0 counts as 1.
    void SetThumbPosition(int index, int count);

    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void HandleMouseTick() override;
    void OnThumbMove(int position, int range, CGump* thumb) override;
    void OnButtonPressed(int id) override;

    CButtonGump* upButton = nullptr;
    CButtonGump* downButton = nullptr;
    // The arrow a press on the track went to, while the track is held.
    CButtonGump* heldButton = nullptr;
    CThumbGump* thumb = nullptr;
    std::uint8_t holding = 0;

private:
    OptionsGump* Window() const;
    void DrawTrack(FrameBitmap* bitmap, int length) const;
};
