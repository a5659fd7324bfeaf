// The 8-bit text field: editing keys, refused characters, focus and clicks, and what it shows.
#include "support/GumpTestSupport.h"

#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace gumptest;

namespace {

constexpr int kHome = 0xE024, kEnd = 0xE023, kLeft = 0xE025, kRight = 0xE027, kDelete = 0xE02E;

// A parent that counts the notifications of its fields.
class FieldParent : public TestGump {
public:
    FieldParent() : TestGump("parent", 0, 0, 640, 480) {}
    void OnControlChanged(CGump*) override { ++changed; }
    void OnControlClicked(CGump*) override { ++clicked; }
    void OnControlDoubleClicked(CGump*) override { ++doubleClicked; }
    void OnEnterKey() override { ++enter; }
    int changed = 0, clicked = 0, doubleClicked = 0, enter = 0;
};

struct Fixture {
    Fixture() {
        Start();
        parent = new FieldParent;
        parent->AddToParent(nullptr);
    }
    CInputControlGump* Field(int kind, int maximum, int width = 200) {
        auto* f = new CInputControlGump(10, 10, parent, width, 20, kind, maximum, 1, 902, true, false, false);
        f->AddToParent(parent);
        return f;
    }
    FieldParent* parent = nullptr;
};

void type(CInputControlGump* f, const std::string& keys) {
    for (unsigned char c : keys) f->OnKey(c);
}

} // namespace

TEST(InputControl, EditingKeys) {
    struct Case {
        const char* what;
        int kind;
        const char* text;
        int value, caret, firstShown;
        std::vector<int> keys;
        const char* wantText;
        int wantValue, wantCaret, wantFirst;
    };
    const Case cases[] = {
        {"backspace on a number", 1, "", 1234, 5, 0, {8}, "", 123, 4, 0},
        {"backspace on 0", 1, "", 0, 1, 0, {8}, "", 0, 1, 0},
        {"delete at the end", 0, "abc", 0, 3, 0, {kDelete}, "abc", 0, 3, 0},
        {"delete at the start", 0, "abc", 0, 0, 0, {kDelete}, "bc", 0, 0, 0},
        {"backspace inside", 0, "abc", 0, 2, 0, {8}, "ac", 0, 1, 0},
        {"backspace at 0", 0, "abc", 0, 0, 0, {8}, "abc", 0, 0, 0},
        {"home on a number", 1, "", 42, 2, 0, {kHome}, "", 42, 2, 0},
        {"home on a choice", 2, "abc", 0, 2, 0, {kHome}, "abc", 0, 2, 0},
        {"end on a number", 1, "", 42, 0, 0, {kEnd}, "", 42, 2, 0},
        {"left scrolls back eight", 0, "abcdefghij", 0, 8, 8, {kLeft}, "abcdefghij", 0, 7, 0},
        {"right at the end", 0, "ab", 0, 2, 0, {kRight}, "ab", 0, 2, 0},
        {"insert at the caret", 0, "ac", 0, 1, 0, {'b'}, "abc", 0, 2, 0},
        {"digits only in a number", 1, "", 3, 1, 0, {'x', '2'}, "", 32, 2, 0},
    };
    for (const Case& c : cases) {
        Fixture fx;
        CInputControlGump* f = fx.Field(c.kind, 40);
        std::strcpy(f->text, c.text);
        f->value = c.value;
        f->caret = c.caret;
        f->firstShown = c.firstShown;
        for (int k : c.keys) f->OnKey(k);
        EXPECT_STREQ(f->text, c.wantText) << c.what;
        EXPECT_EQ(f->value, c.wantValue) << c.what;
        EXPECT_EQ(f->caret, c.wantCaret) << c.what;
        EXPECT_EQ(f->firstShown, c.wantFirst) << c.what;
    }
}

TEST(InputControl, RefusedCharactersAndLimits) {
    Fixture fx;
    CInputControlGump* name = fx.Field(0, 30);
    name->nameCharactersOnly = 1;
    type(name, "Al b'-.9@,");
    EXPECT_STREQ(name->text, "Al b'-.9");

    CInputControlGump* plain = fx.Field(0, 30);
    plain->lettersAndDigitsOnly = 1;
    type(plain, "a1 !");
    EXPECT_STREQ(plain->text, "a1");

    CInputControlGump* shortField = fx.Field(0, 3);
    type(shortField, "abcd");
    EXPECT_STREQ(shortField->text, "abc");

    CInputControlGump* number = fx.Field(1, 40);
    type(number, "45");
    EXPECT_EQ(number->value, 4) << "45 is above the maximum 40";

    // 6-pixel glyphs: "abcde" and "_" make 36 pixels, which is not below 40 - 6.
    CInputControlGump* narrow = fx.Field(0, 30, 40);
    narrow->fitWidth = 1;
    type(narrow, "abcdef");
    EXPECT_STREQ(narrow->text, "abcd");

    // A maximum past the buffer is cut to it, so typing never runs over.
    CInputControlGump* huge = fx.Field(0, 1000);
    type(huge, std::string(300, 'x'));
    EXPECT_EQ(std::strlen(huge->text), 183u);
}

TEST(InputControl, PasswordShowsOneStarPerCharacter) {
    Fixture fx;
    CInputControlGump* secret = fx.Field(0, 30);
    CInputControlGump* stars = fx.Field(0, 30);
    secret->password = 1;
    secret->SetText("abcd");
    stars->SetText("****");
    const FrameBitmap* a = secret->Frame(0);
    const FrameBitmap* b = stars->Frame(0);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(std::equal(a->Pixels(), a->Pixels() + a->width * a->height, b->Pixels()));

    // With the focus too, as the caret is placed after the star of the character before it.
    secret->caret = stars->caret = 2;
    CGumpManager::SetTextFocus(secret);
    secret->Render();
    const std::vector<Color16> focused(a->Pixels(), a->Pixels() + a->width * a->height);
    CGumpManager::SetTextFocus(stars);
    stars->Render();
    EXPECT_TRUE(std::equal(focused.begin(), focused.end(), b->Pixels()));
}

TEST(InputControl, ClicksTakeTheFocusAndDoubleClicksAreReported) {
    platform::ScopedFakeClock clock{1000};
    Fixture fx;
    CInputControlGump* field = fx.Field(0, 30);
    field->SetText("abcdef");
    field->OnLButtonDown(14, 5); // past two 6-pixel glyphs
    field->OnLButtonUp(14, 5);
    EXPECT_EQ(CGumpManager::textFocusGump, field);
    EXPECT_EQ(field->caret, 2);
    EXPECT_EQ(fx.parent->clicked, 1);
    field->OnLButtonDown(2, 5);
    field->OnLButtonUp(2, 5);
    EXPECT_EQ(fx.parent->doubleClicked, 1);

    // A locked choice field reports the click but never takes the focus or a key.
    auto* row = new CInputControlGump(10, 40, fx.parent, 200, 20, 2, 30, 1, 902, false, true, false);
    row->AddToParent(fx.parent);
    row->locked = 1;
    row->OnLButtonDown(5, 5);
    row->OnLButtonUp(5, 5);
    EXPECT_EQ(CGumpManager::textFocusGump, field);
    EXPECT_EQ(fx.parent->clicked, 3);
    row->OnKey('a');
    row->OnKey(13);
    EXPECT_STREQ(row->text, "");
    EXPECT_EQ(fx.parent->enter, 0);

    // A second press after the double-click time is a new first click.
    clock->advance(10000);
    field->HandleMouseTick();
    field->OnLButtonDown(2, 5);
    field->OnLButtonUp(2, 5);
    EXPECT_EQ(fx.parent->doubleClicked, 1);
    field->OnKey(13);
    EXPECT_EQ(fx.parent->enter, 1);
}
