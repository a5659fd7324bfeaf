#pragma once
// The fighting style window: two radio buttons choose the style, two sliders (shown for style 1)
// its two values; Apply and OK store them and send them with the war mode. Only the saved desktop
// opens it, and one exists at a time.
#include "gumps/Gump.h"
#include "windows/GameWindow.h"

#include <cstdint>

class CButtonGump;
class CThumbGump;

class CFightingGump : public CGump {
public:
    static constexpr int kFrameArt = 2110, kMinimizedArt = 2131;

    // Shows the settings of CApp::fightingStyle. The creator links it.
    CFightingGump(int x, int y);
    ~CFightingGump() override;

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseTick() override;
    void OnThumbMove(int position, int range, CGump* thumb) override;
    void OnControlChanged(CGump* control) override;
    bool IsFightingGump() const override { return true; }

    // The style the radios choose (1 or 0) and a slider's value (0 or 1: the first or second).
    int ChosenStyle() const;
    int SliderValue(int slider) const;
    // Stores the chosen settings and sends them with the war mode.
    void Apply();
    // Sets the style-0 radio; nothing is sent.
    void SetDefault();
    // Moves a visible slider's thumb by dx pixels within its track.
    void StepSlider(int slider, int dx);

    ClickTiming click;
    CThumbGump* sliders[2] = {};
    CButtonGump* style0Radio = nullptr;
    CButtonGump* style1Radio = nullptr;

private:
    // A slider keeps the value it was placed at until it is moved: placing and reading back by
    // pixels could lose one.
    struct Placed {
        int value = 0;
        bool moved = false;
    };
    Placed placed_[2];
};

// The one window, or null.
extern CFightingGump* g_pFightingGump;

// 0x72 with the player's war flag and the settings; nothing without a player or a game connection.
void SendWarMode(int style, int value1, int value2);

// Gives the saved desktop the window's entry points.
void RegisterFightingGump();
