#pragma once
// A plain picture that takes no input: its own bitmap, or an item's art.
#include "gumps/Gump.h"

#include <cstdint>

class CDumbGump : public CGump {
public:
    // A width x height bitmap cleared to 0; pixels (width x height, or null) are copied in, and a
    // gump art other than -1 is drawn over it at (0, 0).
    CDumbGump(int x, int y, int width, int height, int itemArt, const Color16* pixels, int gumpArt);
    ~CDumbGump() override;

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int, int) override { return false; }
    bool IsClosable() const override { return false; }

    std::int32_t showItemArt = 0;
    std::int32_t translucent = 0;
    std::int32_t itemArt = 0;
};
