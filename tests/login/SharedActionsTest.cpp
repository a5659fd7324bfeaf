// The button actions shared by many windows: each family's resize frame and its work buffer,
// forwarding a pressed button's id, the reload after the login completes, and actions that reach
// a window which has closed.
#include "support/GumpTestSupport.h"
#include "support/WorldPackets.h"

#include "core/CApp.h"
#include "core/WinApp.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "gumps/ResizeGump.h"
#include "gumps/WaitingGump.h"
#include "login/ButtonCallbacks.h"
#include "login/FrontEnd.h"
#include "net/ClientSock.h"
#include "net/LoginHandlers.h"
#include "render/GraphicManager.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace gumptest;

namespace {

// A window that records its resizes; split says where its panes divide, as the chat window's do.
class Window : public TestGump, public PaneSplitWindow {
public:
    Window(int x, int y, int w, int h, int sx = 0, int sy = 0) : TestGump("window", x, y, w, h), splitX(sx), splitY(sy) {}
    // Only notes the request and leaves the window's own size alone, so a case's numbers hold
    // until its end.
    void Resize(int w, int h, int flag) override { resizes.push_back({w, h, flag}); }
    int GetSplitX() const override { return splitX; }
    int GetSplitY() const override { return splitY; }

    struct Call {
        int w, h, flag;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> resizes;
    int splitX, splitY;
};

// A window without panes.
class Plain : public TestGump {
public:
    // Does not derive from PaneSplitWindow, so the pane action has no split position to ask for.
    Plain() : TestGump("plain", 10, 10, 300, 200) {}
};

// The name is compared before the cast, so the result is a real resize frame, or null when another
// window or none is in front.
CResizeGump* FrontFrame() {
    CGump* g = CGumpManager::frontGump;
    return g && std::strcmp(g->name, "resize gump") == 0 ? static_cast<CResizeGump*>(g) : nullptr;
}

TEST(ResizeActions, EachFamilyHasItsLimitsAndABufferForTheLargestFrame) {
    Start();
    // The largest frames are measured against this size. A skills window at y 50 may grow to 600 -
    // 50 - 20 = 530. At y 450 only 130 would remain, less than the minimum of 220, so the maximum
    // is raised to 220. Equal minimum and maximum widths mean that only the height can change.
    GraphicManager::setGameplayWindowPixelWidthAndHeight(800, 600);
    struct Case {
        const char* what;
        ButtonCallback action;
        int x, y, w, h, splitX, splitY;
        int minW, minH, maxW, maxH, flag;
    } cases[] = {
        {"skills", &ResizeSkillsWindow, 100, 50, 300, 350, 0, 0, 300, 220, 300, 530, 0},
        {"skills standing low", &ResizeSkillsWindow, 100, 450, 300, 250, 0, 0, 300, 220, 300, 220, 0},
        {"text", &ResizeTextWindow, 20, 20, 288, 300, 0, 0, 288, 220, 288, 560, 0},
        {"text standing low", &ResizeTextWindow, 20, 500, 288, 300, 0, 0, 288, 220, 288, 220, 0},
        {"bulletin message", &ResizeBulletinMessage, 50, 100, 400, 300, 0, 0, 400, 260, 400, 480, 0},
        {"bulletin message standing low", &ResizeBulletinMessage, 50, 400, 400, 300, 0, 0, 400, 260, 400, 260, 0},
        {"GM chat", &ResizeGMChatWindow, 100, 100, 300, 200, 0, 0, 94, 98, 700, 500, 0},
        {"HTML at the corner", &ResizeHTMLWindow, 780, 590, 200, 200, 0, 0, 94, 98, 94, 98, 0},
        {"chat", &ResizeChatWindow, 0, 0, 400, 300, 0, 0, 94, 98, 800, 600, 0},
        {"chat panes", &ResizeChatPanes, 10, 20, 300, 200, 200, 120, 40, 80, 240, 192, 1},
        {"chat panes of a small window", &ResizeChatPanes, 10, 20, 90, 60, 34, 90, 40, 80, 40, 80, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* window = new Window(c.x, c.y, c.w, c.h, c.splitX, c.splitY);
        window->AddToParent(nullptr);
        // Must come before the action, because the new frame takes its first size from where the
        // mouse is at that moment.
        MouseManager::OnMouseMove(c.x, c.y); // the corner at the window's own corner: the smallest frame
        c.action(window);
        CResizeGump* frame = FrontFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->target, window);
        EXPECT_EQ(frame->x, c.x);
        EXPECT_EQ(frame->y, c.y);
        EXPECT_EQ((std::vector<int>{frame->minWidth, frame->minHeight, frame->maxWidth, frame->maxHeight, frame->flag}),
                  (std::vector<int>{c.minW, c.minH, c.maxW, c.maxH, c.flag}));
        EXPECT_EQ(frame->currentWidth, c.minW);
        EXPECT_EQ(frame->currentHeight, c.minH);
        ASSERT_NE(frame->workBuffer, nullptr);
        // The buffer is made for the largest allowed frame at once, so dragging within the limits
        // never needs a bigger one.
        EXPECT_EQ(frame->workBuffer->width, c.maxW);
        EXPECT_EQ(frame->workBuffer->height, c.maxH);
        // 5000 is beyond every maximum in the table, so the drag has to be cut back to the limits.
        frame->HandleMouseDrag(5000, 5000);
        // The release reports the size reached by the drag, not one taken from its own
        // coordinates, calls Resize once and closes the frame.
        frame->OnLButtonUp(0, 0);
        EXPECT_EQ(window->resizes, (std::vector<Window::Call>{{c.maxW, c.maxH, c.flag}}));
        EXPECT_EQ(FrontFrame(), nullptr);
        // Removes the window so that the next case starts without it.
        CGumpManager::DeleteGump(window);
    }

    auto* plain = new Plain;
    plain->AddToParent(nullptr);
    ResizeChatPanes(plain);
    EXPECT_EQ(FrontFrame(), nullptr) << "a window without panes has no divider to move";
    // The size is global and outlasts this test, so it is set to 640 x 480 for those that run
    // later in the same process.
    GraphicManager::setGameplayWindowPixelWidthAndHeight(640, 480);
}

TEST(ForwardButtonToParent, TheWindowHearsTheIdOfTheButtonLastPressed) {
    Start();
    TestGump* window = TopLevel("window", 0, 0, 200, 100);
    std::vector<CButtonGump*> buttons;
    for (int id : {7, 9}) {
        // The ids also place the buttons: 7 covers x 70 to 79 and 9 covers 90 to 99, so they do
        // not overlap.
        auto* b = new CButtonGump(id * 10, 0, id * 10 + 9, 9, window, CButtonGump::FireOnRelease, 0,
                                  &ForwardButtonToParent, 0);
        b->reportId = 1;
        b->buttonId = id;
        b->AddToParent(window);
        buttons.push_back(b);
    }
    // Returning to the first button shows that the id is taken anew at each press. Both calls are
    // needed because the buttons fire on release.
    for (CButtonGump* b : {buttons[1], buttons[0], buttons[1]}) {
        b->OnLButtonDown(1, 1);
        b->OnLButtonUp(1, 1);
    }
    EXPECT_EQ(window->pressed, (std::vector<int>{9, 7, 9}));
}

// The two ways for the box to close: a key typed into it, or the front end closing it from
// outside. They share a signature so that one loop can run both.
void TypeEnter(CGump* box) { box->OnKey(13); }
void FrontEndCloses(CGump*) { CloseWaitingGump(); }

TEST(ReloadAfterLoginComplete, TheCreationBoxReloadsAsItClosesAndOtherwiseTheHandlerDoes) {
    const std::uint8_t loginComplete[] = {0x55};
    Start();
    // Cleared first, so that finding it true afterwards shows the reload has run.
    g_bLoggedIn = false;
    HandleLoginComplete(loginComplete);
    EXPECT_TRUE(g_bLoggedIn) << "no creation box: at once";

    for (auto close : {&TypeEnter, &FrontEndCloses}) {
        Start();
        g_bLoggedIn = false;
        // The handler is expected to close this window and clear the pointer even though the
        // reload itself is put off.
        g_pAldMapGump = TopLevel("start city", 0, 0, 640, 480);
        CApp::ShowCreatingCharacter();
        auto* box = static_cast<CWaitingGump*>(g_pWaitingGump);
        ASSERT_TRUE(box && box->IsWaitingGump());
        ASSERT_NE(box->Button(), nullptr);
        EXPECT_FALSE(box->Button()->visible) << "the request's box has no button of its own";

        // With the creation box open the handler does not reload. It shows the box's button and
        // gives it ReloadAfterLoginComplete as callback, so that closing the box runs the reload.
        HandleLoginComplete(loginComplete);
        EXPECT_FALSE(g_bLoggedIn) << "the box is up: it reloads when it closes";
        HandleLoginComplete(loginComplete);
        EXPECT_FALSE(g_bLoggedIn) << "a second one leaves the reload to the box";
        EXPECT_EQ(g_pAldMapGump, nullptr);
        // The box has to outlive both handler calls, since the pending reload hangs on its button.
        // This is checked before the button is touched.
        ASSERT_TRUE(MemoryManager::isLive(box));
        EXPECT_TRUE(box->Button()->visible);
        EXPECT_EQ(box->Button()->callback, &ReloadAfterLoginComplete);

        close(box);
        // Closing may leave the box in the deferred queue, so its deletion is checked only after
        // the drain.
        CGumpManager::DrainDeferredDeletes();
        EXPECT_TRUE(g_bLoggedIn);
        EXPECT_FALSE(MemoryManager::isLive(box));
        EXPECT_EQ(g_pWaitingGump, nullptr);
    }
    // Restores the global flag for the tests that follow.
    g_bLoggedIn = false;
}

std::vector<qxtest::Bytes> g_sent;
// Copies the bytes, because the span only views memory that belongs to the sender.
void Capture(std::span<std::uint8_t> p) { g_sent.emplace_back(p.begin(), p.end()); }

TEST(SharedActions, AWindowThatHasClosedIsSkipped) {
    Start();
    SetWorldPacketSink(&Capture);
    // The vector is global and would otherwise still hold packets from an earlier run of this
    // test.
    g_sent.clear();
    const ButtonCallback actions[] = {
        &ForwardButtonToParent, &ResizeSkillsWindow,  &ResizeTextWindow,    &ResizeBulletinMessage,
        &ResizeGMChatWindow,    &ResizeHTMLWindow,    &ResizeChatWindow,    &ResizeChatPanes,
        &JournalScrollDown,     &JournalScrollUp,     &JournalFollowToggle, &TipsNext,
        &TipsPrevious,          &ObjPickerScrollLeft, &ObjPickerScrollRight, &HuePickerShadeDown,
        &HuePickerShadeUp,      &ChoiceListScrollUp,  &ChoiceListScrollDown, &OnMenuAccept,
        &OnMenuCancel,          &OnStringQueryOk,     &OnStringQueryCancel,
    };
    // Taken before the actions run, so that a resize frame or message box opened by any of them
    // shows as a new front window.
    CGump* const front = CGumpManager::frontGump;
    // A window closed as the manager closes one: the actions find it among no live windows.
    CGump* const gone = new Window(0, 0, 300, 300, 100, 100);
    CGumpManager::DeleteGump(gone);
    ASSERT_FALSE(MemoryManager::isLive(gone));
    // Each action gets a dangling pointer and then null. An action has to look the pointer up
    // among the live windows before reading anything through it.
    for (ButtonCallback action : actions) {
        action(gone);
        action(nullptr);
    }
    EXPECT_EQ(CGumpManager::frontGump, front) << "no frame and no message box";
    EXPECT_TRUE(g_sent.empty());
    // Detaches the sink so that packets sent by later tests do not land in g_sent.
    SetWorldPacketSink(nullptr);
}

} // namespace
