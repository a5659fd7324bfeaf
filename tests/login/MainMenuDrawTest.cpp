// The main menu as it reaches the screen: backdrop, picture, the login panel's frame and buttons.
#include "gumps/GumpManager.h"
#include "login/FrontEnd.h"
#include "login/MainMenuGump.h"
#include "render/Blitters.h"
#include "render/Surfaces.h"
#include "support/GumpTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Draws the opened main menu into the back buffer and compares one pixel of each element with the
// pixel of the art that belongs there.
TEST(MainMenuDraw, ArtComesThroughWhereItIsLaidOut) {
    gumptest::Start();
    OpenMainMenu();
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, g_screenWidth, g_screenHeight}, false);
    auto screen = [](int x, int y) { return g_backBuffer[y * g_screenWidth + x]; };
    const struct {
        const char* what;
        // Art coordinates are relative to the element: the backdrop repeats every 32 pixels, so
        // 100 becomes 4 and 470 becomes 22.
        int x, y, art, artX, artY;
    } cases[] = {
        {"tiled backdrop", 100, 470, 3604, 100 % 32, 470 % 32},
        {"menu picture", 600, 50, 5500, 600, 50},
        {"strip over the picture", 300, 20, 5536, 300, 16},
        {"panel frame corner", 130, 290, 5054, 2, 2},
        {"login button", 615, 450, 5540, 5, 5},
        {"quit button", 560, 10, 5513, 5, 6},
    };
    for (const auto& c : cases) {
        const Color16 expected = GetGumpArtPixel(c.art, c.artX, c.artY);
        // Without this, blank art would match a screen on which nothing was drawn.
        EXPECT_NE(expected, 0) << c.what;
        EXPECT_EQ(screen(c.x, c.y), expected) << c.what;
    }
}

} // namespace
