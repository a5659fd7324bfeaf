#pragma once
// The white outline that follows the mouse while a window is resized; on release it hands the size
// to the window's Resize and goes away.
#include "gumps/Gump.h"

#include <array>

class CDumbGump;

class CResizeGump : public CGump {
public:
    enum Edge { Top = 0, Right = 1, Bottom = 2, Left = 3 };
    static constexpr int kEdgeThickness = 2;

    // The frame lies over the target at (x, y) and takes the mouse capture; the caller links it. A
    // maximum below its minimum is raised to it.
    CResizeGump(int x, int y, int startWidth, int startHeight, int minWidth, int minHeight, int maxWidth,
                int maxHeight, CGump* target, int flag);
    ~CResizeGump() override;

    // The work buffer of the resize actions, maximum width x maximum height; the frame frees it.
    void GiveWorkBuffer();

    void HandleMouseDrag(int x, int y) override;
    void EraseBackground(const ScreenRect& clip) override;
    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int, int) override { return false; }
    bool IsClosable() const override { return false; }
    void OnLButtonUp(int x, int y) override;

    int currentWidth = 0, currentHeight = 0;
    int previousWidth = 0, previousHeight = 0;
    int minWidth, minHeight, maxWidth, maxHeight;
    CGump* target;
    int flag;
    std::array<CDumbGump*, 4> edges{};
    FrameBitmap* workBuffer = nullptr;

private:
    // Sets the size held within the limits (the width even) and draws the edges for it.
    void SetSize(int w, int h);
};
