#pragma once
// The quest arrow: a window toward a world location the server names. It stands over the
// location's place in the game view (kept inside it), turns toward the location from the player,
// blinks, and tells the server which button clicked it. It is never closed by the close-all
// commands; the gump manager keeps the one arrow and shows or hides it.
#include "gumps/Gump.h"

#include <cstdint>

class PointerGump : public CGump {
public:
    static constexpr int kBaseArt = 4500;
    static constexpr int kBlinkHue = 34;
    // Updates between blinks: the counter runs 0 to 10.
    static constexpr int kBlinkCount = 10;

    // Toward tile (targetX, targetY), with art set artSet; one frame the size of the set's first art.
    PointerGump(int targetX, int targetY, int artSet);
    ~PointerGump() override;

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    // Every gump-manager tick: the blink count, the place in the game view and the picture.
    void Update() override;
    bool IsPointerGump() const override { return true; }
    bool IsClosable() const override { return false; }

    std::int32_t targetX = 0, targetY = 0;
    std::int32_t artSet = 0;
    std::int32_t blinkCounter = 0;
    // Whether the last update blinked.
    bool blinked = false;
};

// The arrow art toward a direction of DirectionFromPoints: base + 1 for tile north, clockwise, to
// base + 7 for west; the base for north-west.
int PointerArtFor(int direction);
