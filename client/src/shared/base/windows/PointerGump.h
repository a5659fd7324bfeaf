#pragma once
// The quest arrow: a window toward a world location the server names. It is never closed by the
// close-all commands; the gump manager keeps the one arrow and shows or hides it.
#include "gumps/Gump.h"

#include <cstdint>

class PointerGump : public CGump {
public:
    static constexpr int kBaseArt = 4500;

    // Toward tile (targetX, targetY), with art set artSet; one frame the size of the set's first art.
    PointerGump(int targetX, int targetY, int artSet);
    ~PointerGump() override;

    bool IsPointerGump() const override { return true; }
    bool IsClosable() const override { return false; }

    std::int32_t targetX = 0, targetY = 0;
    std::int32_t artSet = 0;
    std::int32_t blinkCounter = 0;
};
