// The 8-bit and the UTF-16 text fields: editing keys, refused characters, focus and clicks, and
// what they show.
#include "support/GumpTestSupport.h"

#include "core/FileManager.h"
#include "fixtures/FontWriter.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/UnicodeInputControlGump.h"
#include "platform/clock.h"
#include "render/UnicodeFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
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

// Both field classes over fonts of one advance: the 8-bit glyphs are 6 pixels wide, and the
// unicode fonts are rewritten with glyphs of 5 pixels and a 1-pixel gap.
template <class Field>
struct FieldFixture {
    FieldFixture() {
        Start();
        std::string folder = FileManager::getHDPath();
        if (!folder.empty() && folder.back() != '/') folder += '/';
        qxfix::WriteFixedAdvanceFonts(folder, 5, 5, 5);
        LoadUnicodeFont();
        parent = new FieldParent;
        parent->AddToParent(nullptr);
    }
    Field* Make(int kind, int maximum, int width = 200, bool editable = true, bool choice = false) {
        auto* f = new Field(10, 10, parent, width, 20, kind, maximum, 1, 902, editable, choice, false);
        f->AddToParent(parent);
        return f;
    }
    FieldParent* parent = nullptr;
};
using Fixture = FieldFixture<CInputControlGump>;

template <class Field>
void setText(Field* f, const std::string& s) {
    std::basic_string<std::remove_extent_t<decltype(f->text)>> units(s.begin(), s.end());
    f->SetText(units.c_str());
}

template <class Field>
std::string textOf(const Field* f) {
    std::string s;
    for (auto c : f->text) {
        if (c == 0) break;
        s.push_back(static_cast<char>(c));
    }
    return s;
}

template <class Field>
void type(Field* f, const std::string& keys) {
    for (unsigned char c : keys) f->OnKey(c);
}

template <class Field>
std::vector<Color16> pixelsOf(Field* f) {
    const FrameBitmap* b = f->Frame(0);
    return std::vector<Color16>(b->Pixels(), b->Pixels() + b->width * b->height);
}

template <class Field>
class TextFields : public testing::Test {};
using FieldClasses = testing::Types<CInputControlGump, CUnicodeInputControlGump>;
TYPED_TEST_SUITE(TextFields, FieldClasses);

} // namespace

TYPED_TEST(TextFields, EditingKeys) {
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
        {"home on a text", 0, "abc", 0, 2, 1, {kHome}, "abc", 0, 0, 0},
        {"end on a number", 1, "", 42, 0, 0, {kEnd}, "", 42, 2, 0},
        {"end on a text", 0, "abc", 0, 1, 0, {kEnd}, "abc", 0, 3, 0},
        {"left scrolls back eight", 0, "abcdefghij", 0, 8, 8, {kLeft}, "abcdefghij", 0, 7, 0},
        {"right at the end", 0, "ab", 0, 2, 0, {kRight}, "ab", 0, 2, 0},
        {"insert at the caret", 0, "ac", 0, 1, 0, {'b'}, "abc", 0, 2, 0},
        {"digits only in a number", 1, "", 3, 1, 0, {'x', '2'}, "", 32, 2, 0},
        {"45 above the maximum 40", 1, "", 4, 2, 0, {'5'}, "", 4, 2, 0},
    };
    for (const Case& c : cases) {
        FieldFixture<TypeParam> fx;
        TypeParam* f = fx.Make(c.kind, 40);
        setText(f, c.text);
        f->value = c.value;
        f->caret = c.caret;
        f->firstShown = c.firstShown;
        for (int k : c.keys) f->OnKey(k);
        EXPECT_EQ(textOf(f), c.wantText) << c.what;
        EXPECT_EQ(f->value, c.wantValue) << c.what;
        EXPECT_EQ(f->caret, c.wantCaret) << c.what;
        EXPECT_EQ(f->firstShown, c.wantFirst) << c.what;
    }
}

TYPED_TEST(TextFields, FitWidthPasswordAndLockedChoice) {
    FieldFixture<TypeParam> fx;
    // 6-pixel advances: "abcde" and "_" reach 40 - 6, so the fifth letter is taken back.
    TypeParam* narrow = fx.Make(0, 30, 40);
    narrow->fitWidth = 1;
    type(narrow, "abcdef");
    EXPECT_EQ(textOf(narrow), "abcd");

    // One star per character, also with the caret, which stands after the star before it.
    TypeParam* secret = fx.Make(0, 30);
    TypeParam* stars = fx.Make(0, 30);
    secret->password = 1;
    setText(secret, "abcd");
    setText(stars, "****");
    EXPECT_EQ(pixelsOf(secret), pixelsOf(stars));
    secret->caret = stars->caret = 2;
    CGumpManager::SetTextFocus(secret);
    secret->Render();
    const std::vector<Color16> focused = pixelsOf(secret);
    CGumpManager::SetTextFocus(stars);
    stars->Render();
    EXPECT_EQ(focused, pixelsOf(stars));

    // A locked choice field ignores keys and clicks and shows no arrow.
    TypeParam* locked = fx.Make(2, 30, 200, false, true);
    locked->locked = 1;
    const int clicked = fx.parent->clicked;
    locked->OnLButtonDown(5, 5);
    locked->OnLButtonUp(5, 5);
    locked->OnKey('a');
    locked->OnKey(13);
    EXPECT_EQ(textOf(locked), "");
    EXPECT_EQ(fx.parent->enter, 0);
    EXPECT_EQ(fx.parent->clicked, clicked + 1);
    EXPECT_EQ(CGumpManager::textFocusGump, stars);
}

TEST(InputControl, RefusedCharactersAndLimits) {
    Fixture fx;
    CInputControlGump* name = fx.Make(0, 30);
    name->nameCharactersOnly = 1;
    type(name, "Al b'-.9@,");
    EXPECT_STREQ(name->text, "Al b'-.9");

    CInputControlGump* plain = fx.Make(0, 30);
    plain->lettersAndDigitsOnly = 1;
    type(plain, "a1 !");
    EXPECT_STREQ(plain->text, "a1");

    CInputControlGump* shortField = fx.Make(0, 3);
    type(shortField, "abcd");
    EXPECT_STREQ(shortField->text, "abc");

    // A maximum past the buffer is cut to it, so typing never runs over.
    CInputControlGump* huge = fx.Make(0, 1000);
    type(huge, std::string(300, 'x'));
    EXPECT_EQ(std::strlen(huge->text), 183u);
}

TEST(InputControl, ClicksTakeTheFocusAndDoubleClicksAreReported) {
    platform::ScopedFakeClock clock{1000};
    Fixture fx;
    CInputControlGump* field = fx.Make(0, 30);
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

TEST(UnicodeInputControl, GlyphsWidthsHuesAndLimits) {
    FieldFixture<CUnicodeInputControlGump> fx;
    CUnicodeInputControlGump* f = fx.Make(0, 30);
    f->OnKey(0x0416); // not in the font
    f->OnKey(0x4E00);
    EXPECT_EQ(f->text[0], u'\u4E00');
    EXPECT_EQ(f->text[1], 0);

    // Width 136: text + "_" stays below 130 pixels.
    CUnicodeInputControlGump* fit = fx.Make(0, 100, 136);
    fit->fitWidth = 1;
    type(fit, std::string(40, 'm'));
    auto lineWidth = [](std::u16string s) {
        int w = 0, h = 0, third = 0;
        UnicodeCalcInfoLine(s.c_str(), w, h, third);
        return w;
    };
    const std::u16string typed(fit->text);
    EXPECT_LT(lineWidth(typed + u"_"), 130);
    EXPECT_GE(lineWidth(typed + u"m_"), 130);

    // With hue 902 the text and the caret share one colour.
    CUnicodeInputControlGump* shared = fx.Make(0, 30);
    shared->SetText(u"AB");
    CGumpManager::SetTextFocus(shared);
    shared->Render();
    std::vector<Color16> colours;
    for (Color16 p : pixelsOf(shared))
        if (p && std::find(colours.begin(), colours.end(), p) == colours.end()) colours.push_back(p);
    EXPECT_EQ(colours, std::vector<Color16>{UnicodeFieldColour(902)});

    // A maximum of 500 is held at 181 characters, text written from outside cut to them too.
    CUnicodeInputControlGump* huge = fx.Make(0, 500);
    EXPECT_EQ(huge->maximum, 181);
    type(huge, std::string(300, 'x'));
    EXPECT_EQ(std::u16string(huge->text).size(), 181u);
    huge->SetText(std::u16string(400, u'y').c_str());
    EXPECT_EQ(std::u16string(huge->text).size(), 181u);

    // value x 10 + digit is compared in 64 bits: 2,000,000,000 is reached and never passed.
    CUnicodeInputControlGump* number = fx.Make(1, 2000000000);
    type(number, "20000000009");
    EXPECT_EQ(number->value, 2000000000);
}

TEST(UnicodeInputControl, AChoiceTooWideFallsBackToTheEightBitFont) {
    FieldFixture<CUnicodeInputControlGump> fx;
    CUnicodeInputControlGump* wide = fx.Make(2, 100, 40, false, true);
    const std::vector<Color16> empty = pixelsOf(wide);
    wide->SetText(u"a choice far too wide for the field");
    const std::vector<Color16> cut = pixelsOf(wide);
    EXPECT_NE(cut, empty);
    // The 8-bit font's ink, never the unicode font's colour.
    EXPECT_EQ(std::count(cut.begin(), cut.end(), UnicodeFieldColour(902)), 0);
}
