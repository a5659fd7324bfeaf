// Key messages carry the key's scan code in lParam bits 16 to 23, and scan codes map back to
// virtual keys and to the keys' names.
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/messages.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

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

// The order and the keys of the messages a burst of input gives, from a plain model of the window
// system: each input is handled with the keys as they were when it was made, and a translated
// key's characters come right after it, with its keys. A key-down taken and not translated (as the
// movie's pump takes the key that ends it) types nothing.
namespace {

struct Handled {
    char kind; // 'd' key down, 'u' key up, 'c' character, 'p' press, 'r' release
    WPARAM code;
    bool ctrl, shift, alt;
    bool operator==(const Handled&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Handled& h) {
    return out << h.kind << h.code << (h.ctrl ? "C" : "") << (h.shift ? "S" : "") << (h.alt ? "A" : "");
}

std::vector<Handled> g_handled;

LRESULT handlingProc(WindowHandle h, std::uint32_t m, WPARAM w, LPARAM l) {
    const char kind = m == WM_KEYDOWN || m == WM_SYSKEYDOWN ? 'd'
                      : m == WM_KEYUP || m == WM_SYSKEYUP   ? 'u'
                      : m == WM_CHAR                        ? 'c'
                      : m == WM_LBUTTONDOWN                 ? 'p'
                      : m == WM_LBUTTONUP                   ? 'r'
                                                            : 0;
    if (kind != 0)
        g_handled.push_back({kind, kind == 'p' || kind == 'r' ? static_cast<WPARAM>(GetXParam(l)) : w,
                             GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_MENU) < 0});
    return DefWindowProc(h, m, w, l);
}

struct Input {
    char kind; // 'd' key down, 'u' key up, 'k' click at x = code
    int code;
    std::u16string text; // what the keyboard types with a key-down
};

constexpr int kUntranslated = 'X';

std::vector<Handled> modelOf(const std::vector<Input>& inputs) {
    bool ctrl = false, shift = false, alt = false;
    std::vector<Handled> out;
    for (const Input& in : inputs) {
        const bool down = in.kind == 'd';
        if (in.kind == 'k') {
            out.push_back({'p', static_cast<WPARAM>(in.code), ctrl, shift, alt});
            out.push_back({'r', static_cast<WPARAM>(in.code), ctrl, shift, alt});
            continue;
        }
        if (in.code == VK_CONTROL) ctrl = down;
        if (in.code == VK_SHIFT) shift = down;
        if (in.code == VK_MENU) alt = down;
        // As the movie's pump takes a key-down, and not a system key's.
        if (in.code == kUntranslated && down && !alt) continue;
        out.push_back({in.kind, static_cast<WPARAM>(in.code), ctrl, shift, alt});
        if (!down) continue;
        std::u16string chars = in.text;
        if (!alt && in.code == VK_RETURN) chars += u'\r';
        if (!alt && in.code == VK_BACK) chars += u'\b';
        if (!alt && ctrl && in.code >= 'A' && in.code <= 'Z') chars += static_cast<char16_t>(in.code - 'A' + 1);
        for (char16_t c : chars) out.push_back({'c', c, ctrl, shift, alt});
    }
    return out;
}

void push(const Input& in) {
    if (in.kind == 'k') {
        headless::PushLButton(true, in.code, 10);
        headless::PushLButton(false, in.code, 10);
    } else if (in.kind == 'd') {
        headless::PushKeyDown(in.code);
        headless::PushKeyText(in.text);
    } else {
        headless::PushKeyUp(in.code);
    }
}

// The main loop's take, translate and dispatch; the untranslated key is taken and dropped.
void runLoop() {
    Msg msg;
    while (PeekMessage(&msg, true)) {
        if (msg.message == WM_KEYDOWN && msg.wParam == static_cast<WPARAM>(kUntranslated)) continue;
        TranslateMessage(msg);
        DispatchMessage(msg);
    }
}

// Modifiers pressed and released among letters, Return, Backspace, clicks and the untranslated key.
std::vector<Input> randomInput(std::mt19937& random, int count) {
    std::vector<Input> inputs;
    bool held[3] = {};
    const int modifiers[3] = {VK_CONTROL, VK_SHIFT, VK_MENU};
    for (int i = 0; i < count; ++i) {
        const int pick = static_cast<int>(random() % 10);
        if (pick < 3) {
            held[pick] = !held[pick];
            inputs.push_back({held[pick] ? 'd' : 'u', modifiers[pick], u""});
        } else if (pick == 3) {
            inputs.push_back({'k', static_cast<int>(random() % 600), u""});
        } else {
            const int keys[] = {'A', 'Q', 'Z', kUntranslated, VK_RETURN, VK_BACK};
            const int vk = keys[random() % 6];
            std::u16string text;
            if (vk >= 'A' && vk <= 'Z' && !held[0] && !held[2]) text = static_cast<char16_t>(held[1] ? vk : vk + 32);
            inputs.push_back({'d', vk, text});
            inputs.push_back({'u', vk, u""});
        }
    }
    for (int m = 0; m < 3; ++m)
        if (held[m]) inputs.push_back({'u', modifiers[m], u""});
    return inputs;
}

// Empty when both agree; else where they part, with the messages just before.
std::string firstDifference(const std::vector<Handled>& got, const std::vector<Handled>& want) {
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    if (at == got.size() && at == want.size()) return "";
    std::ostringstream out;
    out << "at " << at << " after";
    for (std::size_t i = at > 4 ? at - 4 : 0; i < at; ++i) out << " " << got[i];
    out << ": got";
    if (at < got.size()) out << " " << got[at];
    out << ", the model";
    if (at < want.size()) out << " " << want[at];
    return out.str();
}

} // namespace

TEST(KeyMessages, EachMessageIsHandledWithItsOwnKeysAndAKeysCharactersFollowIt) {
    RegisterWindowClass("Keys", &handlingProc, false);
    CreateMainWindow("Keys", "Keys", 640, 480, WS_OVERLAPPEDWINDOW);
    std::mt19937 random(5);
    // Taken one by one at an ordinary pace; in bursts waiting at one pump, up to all of them, as for
    // a client held still.
    for (std::size_t burst : {1, 3, 1000}) {
        SCOPED_TRACE(burst);
        const std::vector<Input> inputs = randomInput(random, 150);
        g_handled.clear();
        std::size_t at = 0;
        while (at < inputs.size()) {
            for (const std::size_t end = std::min(inputs.size(), at + burst); at < end; ++at) push(inputs[at]);
            runLoop();
        }
        EXPECT_EQ(firstDifference(g_handled, modelOf(inputs)), "");
    }
}
