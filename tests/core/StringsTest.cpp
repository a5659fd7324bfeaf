/*
 * Checks the narrow and wide string classes, the free text functions, the case-blind search and
 * the masking of listed words. Most tests run a table of inputs through one function, with the
 * edge cases beside the ordinary ones: null and empty text, missing terminating marks, and values
 * at the limit of a type. The search is also compared with a plain scan on random words, and
 * masking builds on that kind of match, taking its words from the global list in CApp. Space
 * width, outline and that word list are global settings which the tests change.
 */
#include "core/CApp.h"
#include "core/StrBuf.h"
#include "core/TextFunctions.h"
#include "core/TextSearch.h"
#include "core/WideString.h"
#include "platform/headless.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

namespace {

// Turns null into an empty string, since building a u16string from a null pointer is undefined.
std::u16string str(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

TEST(CStrBuf, GrowsByItsStepAndKeepsBuffers) {
    CStrBuf empty;
    // Appending nothing to an empty buffer must not allocate, so the pointer stays null.
    empty.Append("");
    empty.Append(nullptr);
    EXPECT_EQ(empty.c_str(), nullptr);

    CStrBuf s("abc");
    // A buffer is made as long as its text plus 64 to spare.
    EXPECT_EQ(s.capacity(), 3 + 64);
    s += "def";
    s.AppendNumber(-42);
    EXPECT_STREQ(s.c_str(), "abcdef-42");
    EXPECT_EQ(s.length(), 9);

    const std::string long70(70, 'x');
    s.Append(long70.c_str());
    EXPECT_EQ(s.length(), 79);
    // The text now needs 79, more than the 67 available, so the buffer grows to 79 + 64 = 143.
    EXPECT_EQ(s.capacity(), 9 + 70 + 64);

    // Doubling 79 to 158 exceeds the capacity of 143, so the buffer moves during the call. The
    // source is that same buffer and has to be read before the old one is released.
    s.Append(s.c_str()); // its own text
    EXPECT_EQ(std::string(s.c_str()), "abcdef-42" + long70 + "abcdef-42" + long70);

    const int capacity = s.capacity();
    // Assigning null empties the text but keeps the allocation for later use.
    s.Assign(nullptr);
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_EQ(s.capacity(), capacity);
}

TEST(CWideString, BuffersAndEightBitText) {
    // A default string owns an empty buffer, while one built from null has none; the matching
    // functions below tell the two apart.
    EXPECT_NE(CWideString().c_str(), nullptr);
    EXPECT_EQ(CWideString(static_cast<const char16_t*>(nullptr)).c_str(), nullptr);
    // Code page 1252: 0x80 is the euro sign, 0xE9 e-acute.
    EXPECT_EQ(str(CWideString("\x80\xE9!").c_str()), u"\u20AC\u00E9!");

    CWideString s(u"ab");
    s.AppendChar(u'c');
    EXPECT_EQ(s.capacity(), 4);
    s.AppendInt(-7);
    s += CWideString(u"Z");
    EXPECT_EQ(str(s.c_str()), u"abc-7Z");
    EXPECT_TRUE(s.RemoveLastIf(u'Z'));
    // The first call removed the 'Z', so the last unit is now '7' and nothing more is taken.
    EXPECT_FALSE(s.RemoveLastIf(u'Z'));
    EXPECT_EQ(str(s.At(3)), u"-7");
    // Position 5 is the end of "abc-7". There and at negative positions the result is an empty
    // string, not a pointer outside the text.
    EXPECT_EQ(str(s.At(5)), u"");
    EXPECT_EQ(str(s.At(-1)), u"");

    EXPECT_TRUE(CWideString(u"Hello").EqualsNoCase(CWideString(u"hELLO")));
    EXPECT_TRUE(CWideString(u"Hello").NotEqualsNoCase(CWideString(u"Hell")));

    // The copy must own its text, or the assignment on the next line would change it too.
    CWideString copy(s);
    s = u"changed";
    EXPECT_EQ(str(copy.c_str()), u"abc-7");
}

TEST(CWideString, MatchesStartsAfterAndRange) {
    const CWideString none(static_cast<const char16_t*>(nullptr));
    const CWideString abc(u"abc");
    EXPECT_FALSE(none.MatchesAscii("abc"));
    EXPECT_FALSE(none.StartsWithAscii(""));
    // The comparison runs only over the wide string's own length: "abc" matches "abcdef" but not
    // "ab", and an empty string matches anything. A null string matches nothing.
    EXPECT_TRUE(abc.MatchesAscii("abcdef"));
    EXPECT_TRUE(abc.MatchesAscii("abc"));
    EXPECT_FALSE(abc.MatchesAscii("ab"));
    EXPECT_TRUE(CWideString().MatchesAscii("anything"));
    EXPECT_TRUE(abc.StartsWithAscii("ab"));
    EXPECT_FALSE(abc.StartsWithAscii("abcd"));

    CWideString out(u"old");
    // Takes what follows the first '=', so a second one stays in the result. When there is no '=',
    // the old contents of out are still replaced, by an empty string.
    CWideString(u"key=value=2").After(out, u'=');
    EXPECT_EQ(str(out.c_str()), u"value=2");
    abc.After(out, u'=');
    EXPECT_EQ(str(out.c_str()), u"");
    none.After(out, u'=');
    EXPECT_EQ(str(out.c_str()), u"");

    struct {
        const char16_t* text;
        int a, b;
    } ranges[] = {{u"#SLIDER[10-255]", 10, 255}, {u"no bracket 1-2", 0, 0}, {u"[7]", 7, 0}, {u"x[3-]", 3, 0}};
    for (const auto& r : ranges) {
        // Starting from -1 shows that both values are always written: a missing number, or text
        // without a bracket, gives 0.
        int a = -1, b = -1;
        CWideString(r.text).ParseRange(a, b);
        EXPECT_EQ(a, r.a) << str(r.text).size();
        EXPECT_EQ(b, r.b);
    }
}

TEST(TextFunctions, CompareCopyAndConvert) {
    EXPECT_EQ(WideCmpNoCase(u"Quendaro", u"qUENDARO"), 0);
    EXPECT_EQ(WideCmpNoCase(u"abc", u"abcd"), -1);
    EXPECT_EQ(WideCmpNoCase(u"abd", u"ABC"), 1);
    EXPECT_EQ(WideCmp(u"a", u"A"), 1);
    EXPECT_EQ(WideCmp(u"\uFFFF", u"a"), 1); // unsigned units
    EXPECT_EQ(WideCmpNoCaseN(u"abcX", u"ABCy", 3), 0);

    char16_t buf[4];
    // The count includes the terminator, so 4 leaves room for three units.
    WideCopyN(buf, u"abcdef", 4);
    EXPECT_EQ(str(buf), u"abc");
    WideCopyN(nullptr, u"abc", 4);

    char16_t wide[16];
    AsciiToWide(wide, "\x80x");
    WideCatAscii(wide, "y");
    WideCat(wide, u"\u3042");
    EXPECT_EQ(str(wide), u"\u20ACxy\u3042");
    char narrow[16];
    // This conversion maps the euro sign back to 0x80 and writes '?' for a unit the code page
    // lacks. WideToAscii, below, leaves both out.
    WideToAsciiLow(narrow, wide);
    EXPECT_STREQ(narrow, "\x80xy?");
    WideToAscii(narrow, wide);
    EXPECT_STREQ(narrow, "xy");
    EXPECT_EQ(str(WideDup(u"dup").get()), u"dup");
}

TEST(TextFunctions, Numbers) {
    // Each minus sign flips the result, so "--12" is 12. Reading stops at the first unit that is
    // not a digit in the base, and leading spaces are not skipped, so " 5" gives 0.
    struct {
        const char16_t* text;
        int dec, hex;
    } cases[] = {{u"--12", 12, 0x12}, {u"-12", -12, -0x12}, {u"+34x5", 34, 0x34}, {u"aF", 0, 0xAF},
                 {u" 5", 0, 0},       {u"", 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(WideAtoi(c.text), c.dec) << str(c.text).size();
        EXPECT_EQ(WideHexAtoi(c.text), c.hex);
    }
    // Twelve units is just enough for the longest decimal result: "-2147483648" has 11 characters,
    // plus the terminator.
    char16_t out[12];
    EXPECT_EQ(str(WideItoa(-305, out, 10)), u"-305");
    EXPECT_EQ(str(WideItoa(0, out, 10)), u"0");
    // INT_MIN has no positive counterpart in an int, so a conversion that simply negates its input
    // would go wrong here.
    EXPECT_EQ(str(WideItoa(INT_MIN, out, 10)), u"-2147483648");
    EXPECT_EQ(str(WideItoa(255, out, 16)), u"ff");
}

TEST(TextFunctions, CaseFold) {
    // Above 0x100 the capital is the even unit in some runs, as 0x104 to 0x105, and the odd one in
    // others, as 0x139 to 0x13A. Units already in lower case come back unchanged.
    struct {
        char16_t in, out;
    } cases[] = {
        {u'A', u'a'},   {u'z', u'z'},   {0x80, 0xE7},   {0x9A, 0xFC},   {0xC0, 0xE0},   {0xDD, 0xFD},
        {0xD7, 0xD7},   {0xDE, 0xDE},   {0x104, 0x105}, {0x105, 0x105}, {0x139, 0x13A}, {0x13A, 0x13A},
        {0x147, 0x148}, {0x14A, 0x14B}, {0x176, 0x177}, {0x179, 0x17A}, {0x17A, 0x17A}, {0x17D, 0x17E},
        {0x3042, 0x3042},
    };
    for (const auto& c : cases) EXPECT_EQ(WideCaseFold(c.in), c.out) << std::hex << int(c.in);
}

TEST(TextFunctions, LineBreaksBetweenCjkUnits) {
    // A break needs a CJK unit on at least one side. It is still refused before closing
    // punctuation such as 0x3002, after an opening bracket such as 0x300C or '(', and at the end
    // of the text.
    struct {
        char16_t a, b;
        bool can;
    } cases[] = {
        {0x4E00, 0x4E8C, true},  {0x4E00, 0x3002, false}, {u'a', u'b', false},     {0x300C, 0x4E00, false},
        {u'a', 0x4E00, true},    {0x4E00, u',', false},   {0xAC00, 0xAC01, true},  {0x4E00, 0, false},
        {u'(', 0x4E00, false},   {0xF900, u'x', true},
    };
    for (const auto& c : cases) EXPECT_EQ(UnicodeCanBreak(c.a, c.b), c.can) << std::hex << int(c.a) << " " << int(c.b);
}

TEST(TextFunctions, SpellNamesAndFontSettings) {
    // The space in front of the parenthesis is dropped as well, and a name without one comes back
    // whole.
    EXPECT_STREQ(CopyNameUpToParen("Magic Arrow (In Por Ylem)"), "Magic Arrow");
    EXPECT_STREQ(CopyNameUpToParen("Heal(In Mani)"), "Heal");
    EXPECT_STREQ(CopyNameUpToParen("Plain"), "Plain");

    EXPECT_EQ(UnicodeGetSpaceWidth(), 8);
    UnicodeSetSpaceWidth(6);
    EXPECT_TRUE(platform::headless::MessageBoxes().empty());
    UnicodeSetSpaceWidth(21);
    ASSERT_EQ(platform::headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(platform::headless::MessageBoxes()[0].text, "Unreasonable width of space character.");
    EXPECT_EQ(platform::headless::MessageBoxes()[0].caption, "UnicodeSetSpaceWidth()");
    // The message box is only a warning: the width of 21 is stored all the same.
    EXPECT_EQ(UnicodeGetSpaceWidth(), 21);
    UnicodeSetOutline(1);
    EXPECT_EQ(UnicodeGetOutline(), 1);
}

// A plain scan to check the searches against.
int naiveFind(const std::string& word, const std::string& text) {
    if (word.empty()) return -1;
    // Adding on the left avoids subtracting unsigned sizes, which would wrap round when the word
    // is longer than the text.
    for (std::size_t j = 0; j + word.size() <= text.size(); ++j) {
        std::size_t i = 0;
        while (i < word.size() && std::tolower(word[i]) == std::tolower(text[j + i])) ++i;
        if (i == word.size()) return static_cast<int>(j);
    }
    return -1;
}

TEST(TextSearch, FindsTheFirstOccurrenceIgnoringCase) {
    EXPECT_EQ(SearchNoCase("ARROW", "magic arrow, arrow"), 6);
    EXPECT_EQ(SearchNoCase("w", "arrow"), 4);
    EXPECT_EQ(SearchNoCase("arrows", "arrow"), -1);
    EXPECT_EQ(SearchNoCase("", "arrow"), -1);
    EXPECT_EQ(WideSearchNoCase(u"\u00C9t\u0139", u"x\u00E9T\u013A"), 1);

    // Words longer than a hundred characters, and random words over a small alphabet that make the
    // good-suffix shifts matter.
    const std::string longWord(150, 'a');
    EXPECT_EQ(SearchNoCase(longWord.c_str(), ("b" + std::string(200, 'A')).c_str()), 1);
    // A fixed seed gives the same 3000 pairs on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int n = 0; n < 3000; ++n) {
        auto make = [&](int len) {
            std::string s;
            for (int i = 0; i < len; ++i) s += "abAB"[rng() % 4];
            return s;
        };
        // Words have 1 to 8 letters and texts 0 to 39, so empty texts and words longer than their
        // text are covered too.
        const std::string word = make(1 + rng() % 8), text = make(rng() % 40);
        ASSERT_EQ(SearchNoCase(word.c_str(), text.c_str()), naiveFind(word, text)) << word << " in " << text;
    }
}

TEST(TextSearch, MaskingReplacesEveryOccurrenceAndKeepsTheLength) {
    CApp::obsceneWords = {u"darn", u"heck"};
    std::u16string line = u"Darn it, darn HECK!";
    // Masking works in place and replaces unit for unit, so the line needs no extra room.
    MaskObscenities(line.data());
    // Each unit u becomes "!@#$%&*"[u % 7]: D(68) -> &, a(97) -> *, r(114) -> #, n(110) -> &.
    EXPECT_EQ(line, u"&*#& it, #*#& #*%&!");

    char ansi[] = "oh DARN";
    MaskObscenitiesAnsi(ansi);
    // The search ignores case but the mask does not: 'A' is 65, and 65 % 7 = 2 gives '#', where
    // 'a' gives '*'.
    EXPECT_STREQ(ansi, "oh &#&@");
}

} // namespace
