#pragma once
// The amount window of a pile: a slider and typed digits choose how many of the pile to pick up;
// OK (or Enter) picks that many up, a right click closes it without.
#include "gumps/Gump.h"

#include <cstdint>

class CThumbGump;
class CDynamicObj;

class StackGump : public CGump {
public:
    static constexpr int kGumpId = 49;
    static constexpr int kFrameArt = 2140;

    StackGump(int x, int y, CDynamicObj* pile);

    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void OnThumbMove(int position, int range, CGump* thumb) override;
    void OnKey(int key) override;
    bool IsStackGump() const override { return true; }
    void OnTextFocusLost() override { DrawAmount(); }

    // The picture again: the art, the amount and, with the keyboard focus, the caret.
    void DrawAmount();
    // The pile while it is an object the world model may release, else null.
    CDynamicObj* Pile() const;

    std::int32_t moving = 0;
    std::int32_t typed = 0;
    std::int32_t amount = 0;
    std::int32_t maximum = 0;
    char text[8] = {};
    CThumbGump* slider = nullptr;

private:
    void SetAmount(int value);
    void PlaceSlider();
};

// The OK action of a stack window; Enter runs it too.
void OnStackOkButton(CGump* window);
// Registers the opener of gump 49.
void RegisterStackGump();
