#pragma once
// A fixed panel of entries without scrolling (one per option of the appearance screen): it reports
// the press and the choice to its owner and fills the owner's field, and lives with its owner.
#include "gumps/Gump.h"

#include <cstdint>

class CInputControlGump;

class CPanelChoiceGump : public CGump {
public:
    static constexpr int kMaxEntries = 100;
    static constexpr int kTextBytes = 80;

    CPanelChoiceGump(int x, int y, int width, int height, CGump* owner, CInputControlGump* ownerField, int art);
    ~CPanelChoiceGump() override;

    // Draws the entries over the background as it stands.
    void Render();
    // Chooses the entry under a point of the panel.
    virtual void ChooseAt(int x, int y);

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonDown(int, int) override {}
    void OnRButtonUp(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void HandleMouseMoveAway() override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseTick() override;
    bool IsGameAreaRelative() const override { return true; }
    bool IsClosable() const override { return false; }

    std::int32_t hoverRow = -1;
    std::int32_t held = 0;
    ScreenRect listRect{};
    std::int32_t firstShown = 0;
    std::int32_t count = 0;
    std::int32_t chooseCounter = 0;
    std::int32_t ids[kMaxEntries] = {};
    std::uint16_t hues[kMaxEntries] = {};
    char texts[kMaxEntries][kTextBytes] = {};
    CGump* ownerGump = nullptr;
    CInputControlGump* ownerField = nullptr;
    std::int32_t closedWithoutChoice = 1;
    std::int32_t pointerOver = 0;

private:
    int RowAt(int x, int y) const;
};
