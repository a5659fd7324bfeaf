#pragma once
// A sign's texts written on its gump art; dragged by its opaque pixels, closed by a right click.
#include "gumps/Gump.h"

#include <cstdint>
#include <string_view>

class CSignGump : public CGump {
public:
    // The art's size (0 x 0 when it is missing); the first text, then the second below it, wrapped
    // in the art's text area and cut at the bitmap's edges.
    CSignGump(int x, int y, int gumpArt, std::string_view firstText, std::string_view secondText, CObj* owner);
    ~CSignGump() override;

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    bool IsSignGump() const override { return true; }

    std::int32_t dragging = 0;
};
