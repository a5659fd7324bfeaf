#pragma once
// A check box with a text label, rendered into its own bitmap; it reports each toggle to its
// parent's OnControlChanged.
#include "gumps/Gump.h"

#include <cstdint>
#include <string>

class CToggleControlGump : public CGump {
public:
    CToggleControlGump(int x, int y, CGump* parent, int artOff, int artOn, int font, int hue, const char* label,
                       bool checked, int alternateArtOff, int alternateArtOn);
    ~CToggleControlGump() override;

    // Repaints the box for the current state.
    void Render();

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void HandleMouseMoveAway() override;
    bool IsToggleControlGump() const override { return true; }

    std::int32_t artOn = 0; // the base's art holds art off
    std::int32_t alternateArtOff = 0, alternateArtOn = 0;
    std::int32_t hoverArtOff = 0, hoverArtOn = 0;
    std::int32_t held = 0;
    std::int32_t hover = 0;
    std::uint8_t checked = 0;
    std::int32_t disabled = 0;
    // Shows a state it never changes itself: clicks do nothing (unlike disabled, no alternate art).
    std::int32_t readOnly = 0;
};
