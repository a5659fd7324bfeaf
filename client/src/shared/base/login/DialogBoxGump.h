#pragma once
// A front-end question box: the left button drags it (kept on the screen), it takes clicks inside
// its bitmap and no close gesture of the desktop closes it.
#include "gumps/Gump.h"

#include <cstdint>

class CDialogBoxGump : public CGump {
public:
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    // Releases the capture; the boxes that close on it close.
    void OnRButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    bool IsClosable() const override { return false; }

    std::int32_t dragging = 0;

protected:
    bool closesOnRightRelease = false;
};
