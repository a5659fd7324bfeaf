#pragma once
// A three-state art button (normal, hovered, pressed) that reports every release to its owner's
// notification interface with a fixed value.
#include "gumps/Gump.h"
#include "login/NotifyTarget.h"

#include <cstdint>

class SimpleButton : public CGump {
public:
    // No art and no bitmap: for kinds that set their art and bitmap themselves.
    SimpleButton();
    // Sized by the normal art, with a bitmap of that size holding the art of the state.
    SimpleButton(int normal, int hover, int pressedForm, NotifyTarget* target, std::int32_t value);
    ~SimpleButton() override;

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void HandleMouseMoveAway() override;

    // Clears the bitmap and draws the art of the state into it at (10, 7).
    void Redraw();
    int StateArt() const { return pressed ? pressedArt : hovered ? hoverArt : normalArt; }

    NotifyTarget* callback = nullptr;
    std::int32_t userValue = 0;
    std::uint8_t pressed = 0;
    std::uint8_t hovered = 0;
    std::int32_t pressedArt = 0, hoverArt = 0, normalArt = 0;
};
