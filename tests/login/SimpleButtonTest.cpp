// The simple three-state button.
#include "gumps/MouseManager.h"
#include "login/SimpleButton.h"
#include "render/Blitters.h"
#include "render/Surfaces.h"
#include "support/GumpTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace gumptest;

namespace {

constexpr int kNormal = 4506, kHover = 4509, kPressed = 4510; // 30 x 30 each
constexpr ScreenRect kScreen{0, 0, 640, 480};

// Keeps the values in order, so a test sees how often the button called back as well as with what.
struct Recorder : NotifyTarget {
    std::vector<int> values;
    void OnNotify(std::int32_t value) override { values.push_back(value); }
};

// Places the button at 100, 50, the position screenShows reads from, so the two must be changed
// together.
SimpleButton* button(Recorder* target, int value = 7) {
    auto* b = new SimpleButton(kNormal, kHover, kPressed, target, value);
    b->x = 100;
    b->y = 50;
    b->AddToParent(nullptr);
    return b;
}

// The art drawn at the button's place on the screen.
bool screenShows(int art) {
    for (int py = 0; py < 30; ++py)
        for (int px = 0; px < 30; ++px)
            if (*BackBufferPixel(100 + px, 50 + py) != GetGumpArtPixel(art, px, py)) return false;
    return true;
}

} // namespace

TEST(SimpleButton, PointsOnTheFirstRowOrColumnAreOutside) {
    Start();
    Recorder r;
    SimpleButton* b = button(&r);
    EXPECT_STREQ(b->name, "Simple button");
    ASSERT_EQ(b->width, 30);
    ASSERT_EQ(b->height, 30);
    struct Hit {
        int x, y;
        bool inside;
    };
    // Both edges are exclusive: a point is inside when 0 < x < 30 and 0 < y < 30. So 1 and 29 hit,
    // while 0 and 30 miss.
    for (const Hit h : {Hit{0, 0, false}, {0, 10, false}, {10, 0, false}, {1, 1, true}, {29, 29, true}, {15, 15, true},
                        {30, 10, false}, {10, 30, false}, {-1, 5, false}, {5, -1, false}})
        EXPECT_EQ(b->IsPointInside(h.x, h.y), h.inside) << h.x << "," << h.y;
}

TEST(SimpleButton, EveryReleaseCallsBackWithItsValue) {
    Start();
    Recorder r;
    SimpleButton* b = button(&r, 42);
    b->OnLButtonDown(5, 5);
    EXPECT_EQ(b->pressed, 1);
    // The press only sets the state; the callback waits for the release.
    EXPECT_TRUE(r.values.empty());
    MouseManager::SetCapture(b);
    // The release is not tested against the button's area: it gives up the capture and calls back
    // wherever it happens.
    b->OnLButtonUp(-200, 300); // released far outside
    EXPECT_EQ(b->pressed, 0);
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);
    EXPECT_EQ(r.values, std::vector<int>{42});
    // A release with no press before it calls back as well.
    b->OnLButtonUp(5, 5);
    EXPECT_EQ(r.values, (std::vector<int>{42, 42}));

    // Without a callback a release only changes the state.
    SimpleButton* quiet = button(nullptr);
    quiet->OnLButtonDown(5, 5);
    quiet->OnLButtonUp(5, 5);
    EXPECT_EQ(quiet->pressed, 0);
}

TEST(SimpleButton, DrawsTheArtOfItsStateStraightToTheScreen) {
    Start();
    Recorder r;
    SimpleButton* b = button(&r);
    // The bitmap holds the normal art from the start.
    const FrameBitmap* bitmap = b->Frame(0);
    ASSERT_NE(bitmap, nullptr);
    // Row 3, column 4 of the bitmap, which is the art's pixel at x 4, y 3.
    EXPECT_EQ(bitmap->Pixels()[3 * bitmap->width + 4], GetGumpArtPixel(kNormal, 4, 3));

    b->Draw(kScreen);
    EXPECT_TRUE(screenShows(kNormal));
    // Hovering changes what the next draw shows, not the bitmap.
    const std::vector<Color16> before(bitmap->Pixels(), bitmap->Pixels() + 30 * 30);
    b->HandleMouseMove(5, 5);
    EXPECT_EQ(std::vector<Color16>(bitmap->Pixels(), bitmap->Pixels() + 30 * 30), before);
    b->Draw(kScreen);
    EXPECT_TRUE(screenShows(kHover));
    b->OnLButtonDown(5, 5);
    b->Draw(kScreen);
    EXPECT_TRUE(screenShows(kPressed));
    b->OnLButtonUp(5, 5);
    // After the release the button still counts as hovered, so the mouse has to leave before the
    // normal art returns.
    b->HandleMouseMoveAway();
    b->Draw(kScreen);
    EXPECT_TRUE(screenShows(kNormal));

    // A clip that misses the button draws nothing.
    b->HandleMouseMove(5, 5);
    // This clip ends at x 100 and y 50, exactly where the button begins. The button is hovered
    // again, so any drawing would replace the normal art.
    b->Draw({0, 0, 100, 50});
    EXPECT_TRUE(screenShows(kNormal));
}

TEST(SimpleButton, RedrawPutsTheStateArtAtTenSeven) {
    Start();
    Recorder r;
    SimpleButton* b = button(&r);
    b->pressed = 1;
    b->Redraw();
    const FrameBitmap* bitmap = b->Frame(0);
    ASSERT_NE(bitmap, nullptr);
    for (int py = 0; py < 30; ++py)
        for (int px = 0; px < 30; ++px) {
            // The art is shifted right by 10 and down by 7: bitmap pixel 10, 7 holds art pixel 0,
            // 0, and pixel 29, 29 holds 19, 22. The rest of the art is cut off and the uncovered
            // margin is 0.
            const Color16 expected = px >= 10 && py >= 7 ? GetGumpArtPixel(kPressed, px - 10, py - 7) : 0;
            // ASSERT stops at the first wrong pixel instead of reporting up to 900 of them.
            ASSERT_EQ(bitmap->Pixels()[py * bitmap->width + px], expected) << px << "," << py;
        }
}

TEST(SimpleButton, DefaultConstructedButtonDrawsNothing) {
    Start();
    auto* b = new SimpleButton();
    b->AddToParent(nullptr);
    EXPECT_STREQ(b->name, "Simple button");
    // The count is 1 although there is no bitmap, so code that goes through the frames has to
    // allow for a null one.
    EXPECT_EQ(b->frameCount, 1);
    EXPECT_EQ(b->Frame(0), nullptr);
    EXPECT_EQ(b->callback, nullptr);
    EXPECT_EQ(b->normalArt + b->hoverArt + b->pressedArt + b->userValue + b->pressed + b->hovered, 0);
    const std::vector<Color16> before(g_backBuffer, g_backBuffer + 640 * 480);
    // With neither art nor callback, drawing, redrawing and a full click must all pass without
    // touching the screen.
    b->Draw(kScreen);
    b->Redraw();
    b->OnLButtonDown(1, 1);
    b->OnLButtonUp(1, 1);
    EXPECT_EQ(std::vector<Color16>(g_backBuffer, g_backBuffer + 640 * 480), before);
}
