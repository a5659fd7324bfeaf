#pragma once
// A strip of gump art repeated along one axis: the frames of the text windows.
#include "comm/TextWindowGump.h"

class ChatBorder : public CTextWindowGump {
public:
    explicit ChatBorder(CGump* parent);

    // Places the strip and paints art end to end over length pixels of the axis; the other side is
    // the art's own size.
    void SetGeometry(bool vertical, int art, int x, int y, int length);

    // Copies of art from 0 along the axis of a bitmap; the copy that reaches past the end is clipped.
    // Art with no size draws nothing.
    static void TileVertical(FrameBitmap& bitmap, int art);
    static void TileHorizontal(FrameBitmap& bitmap, int art);

    void OnLButtonDown(int px, int py) override { ForwardPress(px, py); }
    void OnLButtonUp(int px, int py) override { ForwardRelease(px, py); }
    void OnRButtonUp(int px, int py) override { ForwardRightRelease(px, py); }
    void HandleMouseDrag(int px, int py) override { ForwardDrag(px, py); }
    void HandleMouseTick() override { ForwardTick(); }
};
