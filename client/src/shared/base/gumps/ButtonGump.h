#pragma once
// Child controls built from gump art: push, toggle and auto-repeat buttons, and scroll thumbs.
#include "gumps/Gump.h"

#include <cstdint>
#include <functional>

// Called with the button's parent.
using ButtonCallback = void (*)(CGump* parent);

class CButtonGump : public CGump {
public:
    enum Kind { FireOnRelease = 0, Toggle = 1, Repeat = 2 };

    // Sized from the art (the pressed art when art is 0). The creator links the button.
    CButtonGump(int x, int y, CGump* parent, int kind, int state, ButtonCallback callback, int art, int pressedArt,
                int minimizedForm);
    // An invisible button over the rectangle (x0, y0) .. (x1, y1), both included.
    CButtonGump(int x0, int y0, int x1, int y1, CGump* parent, int kind, int state, ButtonCallback callback,
                int minimizedForm);
    ~CButtonGump() override;

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void HandleMouseMoveAway() override;
    void HandleMouseTick() override;
    void Update() override;
    bool IsButtonGump() const override { return true; }

    std::int32_t kind = FireOnRelease;
    std::int32_t repeatCountdown = 0;
    std::int32_t buttonId = 0;
    std::int32_t pressedArt = 0;
    std::int32_t hoverArt = 0;
    std::int32_t flashDelay = 10;
    std::int32_t flashLength = 1;
    std::int32_t flashArt = 0;
    std::int32_t reportId = 0;
    std::int32_t disabled = 0;
    std::int32_t minimizedForm = 0;
    std::int32_t ownBitmap = 0;
    std::int32_t hover = 0;
    std::int32_t pixelHit = 1;
    ButtonCallback callback = nullptr;
    std::int32_t held = 0;
    std::int32_t flashOn = 0;
    std::int32_t flashCounter = 0;

private:
    void Fire();
    void DrawArt(int artId, const ScreenRect& clip, bool greyed) const;
};

class CThumbGump : public CGump {
public:
    // Moves along y (vertical) or x from its start to trackEnd less its own size.
    CThumbGump(int x, int y, bool vertical, int trackEnd, CGump* parent, int art);

    // The place of item index of count items along the track.
    void SetPosition(int index, int count);
    // The journal's thumb (its parent) from the wrapped heights of the journal's lines.
    void SetPositionFromLines();

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void HandleMouseMoveAway() override;
    void HandleMouseDrag(int x, int y) override;
    bool IsThumbGump() const override { return true; }

    std::int32_t vertical = 0;
    std::int32_t hover = 0;
    std::int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    std::uint16_t hoverArt = 0;
    std::int32_t dragging = 0;

private:
    // Position and range along the thumb's axis, as the parent's notifications take them.
    int Position() const { return vertical ? y - minY : x - minX; }
    int Range() const { return vertical ? maxY - minY : maxX - minX; }
};

// A window's children as it is resized by (dw, dh), called before its width and height change:
// those right of or below its middle move with that edge, and the thumb's track follows the right
// edge and grows with the height. Children for which leave(child) holds are the caller's to place.
void MoveChildrenOnResize(CGump& window, CThumbGump* thumb, int dw, int dh,
                          const std::function<bool(const CGump*)>& leave = {});
