// Key messages carry the key's scan code in lParam bits 16 to 23, and scan codes map back to
// virtual keys and to the keys' names.
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/messages.h"
#include "platform/window.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

LRESULT quietProc(WindowHandle h, std::uint32_t m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

int scanOf(LPARAM l) { return static_cast<int>((static_cast<std::uint32_t>(l) >> 16) & 0xFF); }

} // namespace

TEST(KeyMessages, HeadlessKeyMessagesCarryTheirScanCode) {
    RegisterWindowClass("Keys", &quietProc, false);
    CreateMainWindow("Keys", "Keys", 640, 480, WS_OVERLAPPEDWINDOW);
    headless::PushKeyDown(VK_MENU);
    headless::PushKeyDown('S');
    headless::PushKeyUp('S');
    headless::PushKeyDown(VK_F1 + 11);
    Msg msg;
    std::vector<Msg> keys;
    while (PeekMessage(&msg, true))
        if (msg.message != WM_CHAR) keys.push_back(msg);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(scanOf(keys[0].lParam), 56);
    EXPECT_EQ(keys[1].message, static_cast<std::uint32_t>(WM_SYSKEYDOWN));
    EXPECT_EQ(scanOf(keys[1].lParam), 31);
    EXPECT_NE(static_cast<std::uint32_t>(keys[1].lParam) & KF_ALTDOWN, 0u);
    EXPECT_EQ(scanOf(keys[2].lParam), 31);
    EXPECT_NE(static_cast<std::uint32_t>(keys[2].lParam) & KF_TRANSITION_UP, 0u);
    EXPECT_EQ(scanOf(keys[3].lParam), 88);
}

// The SDL backend composes its key messages with the same function.
TEST(KeyMessages, TheMessageWordHoldsCountScanCodeAndFlags) {
    EXPECT_EQ(KeyMessageLParam('A', true, false, false), 1u | (30u << 16));
    EXPECT_EQ(KeyMessageLParam(VK_RETURN, true, true, true), 1u | (28u << 16) | KF_PREVIOUS_DOWN | KF_ALTDOWN);
    EXPECT_EQ(KeyMessageLParam(VK_ESCAPE, false, false, false),
              1u | (1u << 16) | KF_PREVIOUS_DOWN | KF_TRANSITION_UP);
    EXPECT_EQ(KeyMessageLParam(0x87, true, false, false), 1u); // F24: no scan code here
}

TEST(KeyMessages, ScanCodesMapBackToVirtualKeys) {
    struct Case {
        int vk, scan, back;
    };
    const Case cases[] = {
        {'S', 31, 'S'},           {'1', 2, '1'},           {VK_F1, 59, VK_F1},         {VK_F1 + 11, 88, VK_F1 + 11},
        {VK_SHIFT, 42, VK_SHIFT}, {VK_SPACE, 57, VK_SPACE}, {VK_UP, 72, VK_UP},        {VK_NUMPAD0 + 8, 72, VK_UP},
        {VK_DELETE, 83, VK_DELETE}, {VK_OEM_3, 41, VK_OEM_3}, {VK_MULTIPLY, 55, VK_MULTIPLY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vk);
        EXPECT_EQ(ScanCodeOfVirtualKey(c.vk), c.scan);
        EXPECT_EQ(VirtualKeyOfScanCode(c.scan), c.back);
    }
    EXPECT_EQ(VirtualKeyOfScanCode(0), 0);
    EXPECT_EQ(VirtualKeyOfScanCode(89), 0);
    EXPECT_EQ(VirtualKeyOfScanCode(-1), 0);
    EXPECT_EQ(KeyNameText(31u << 16), "S");
    EXPECT_EQ(KeyNameText((72u << 16) | KF_PREVIOUS_DOWN), "Num 8");
    EXPECT_EQ(KeyNameText(200u << 16), "");
}
