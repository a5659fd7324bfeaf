/*
 * Builds language files in a temporary install folder and checks how LanguageManager picks the
 * user's language, loads text sections and turns message numbers into text. A test sets LANG and
 * prepares its files, then calls start(), where the language is settled and the common sections
 * are preloaded. Sections are looked up by file, language and section name, and stay loaded once
 * found. For numbered messages getMessage() fetches the raw text and formatMessage() fills its
 * tokens in place. Corrupt sections and bad numbers do not stop the client: they give a null
 * section or an error text.
 */
#include "core/LanguageManager.h"

#include "Iff.h"
#include "LanguageSection.h"
#include "core/FileManager.h"
#include "core/QXReport.h"
#include "fixtures/IffWriter.h"
#include "fixtures/InstallWriter.h"
#include "fixtures/LanguageWriter.h"
#include "platform/text.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using qxfix::SectionSpec;

// A missing string and one without text both read as "<null>", which the search order table uses
// as an expected value.
std::u16string str(const CWideString* s) { return s && s->c_str() ? std::u16string(s->c_str()) : u"<null>"; }

std::string utf8(const CWideString& s) { return platform::Utf16ToUtf8(s.c_str() ? s.c_str() : u""); }

// charSize 2 stores the strings as UTF-16 and 1 as eight-bit text. The language stays at
// SectionSpec's default, so tests with German files set it themselves.
SectionSpec spec(const std::string& name, std::vector<std::u16string> strings, int charSize = 2) {
    SectionSpec s;
    s.section = name;
    s.strings = std::move(strings);
    s.charSize = charSize;
    return s;
}

class LanguageTest : public ::testing::Test {
protected:
    // LC_ALL and LC_MESSAGES outrank LANG under POSIX, so they are cleared to let LANG alone name
    // the system language. Nothing is started here, so a test can still change LANG and the files.
    void SetUp() override {
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
        ::setenv("LANG", "en_US.UTF-8", 1);
        folder_ = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install")).folder;
    }

    // The bytes may hold nulls, so the string is built from the range. A failed ASSERT_TRUE leaves
    // this helper only; the test itself runs on.
    void write(const std::string& relative, const std::vector<std::uint8_t>& bytes) {
        ASSERT_TRUE(qxtest::WriteFile(folder_ + relative, std::string(bytes.begin(), bytes.end())));
    }
    void write(const std::string& relative, const SectionSpec& s) { write(relative, qxfix::LanguageSectionIff(s)); }
    void remove(const std::string& relative) { std::filesystem::remove(folder_ + relative); }

    // FileManager goes first because LanguageManager's files are found through its search paths.
    // Files of sections that are not preloaded may still be written after this.
    void start() {
        FileManager::startup();
        LanguageManager::startup();
    }

    std::string folder_;
};

TEST_F(LanguageTest, StartsInTheSystemLanguageAndPreloadsItsSections) {
    ::setenv("LANG", "de_DE.UTF-8", 1);
    start();
    EXPECT_STREQ(LanguageManager::getUserLanguageCodeString(), "deu");
    ASSERT_NE(LanguageManager::getUserLanguageCode(), nullptr);
    EXPECT_STREQ(LanguageManager::getLanguageName(), "German");
    // Only English files exist: the preloaded sections came from them.
    const LanguageSection* gt = LanguageManager::findSection("gt_1010", "deu", "gt_1010");
    ASSERT_NE(gt, nullptr);
    // The section is found under the language asked for, "deu", while its own code still tells
    // that the English file supplied it.
    EXPECT_EQ(gt->languageCode(), "enu");
    EXPECT_EQ(str(gt->getStr(43)), u"Remember the password on this computer");
    for (const char* name : {"intro", "gt_0000", "gt_2000", "gt_2310", "gt_2400", "gt_5000", "gt_5400", "skilname",
                             "chat", "options"})
        EXPECT_NE(LanguageManager::findSection(name, "deu", name), nullptr) << name;
    EXPECT_EQ(LanguageManager::findSection("tooltips", "deu", "tooltips"), nullptr); // loaded on first use only

    // What the login screens and the server's messages draw on.
    const LanguageSection* tips = LanguageManager::loadSection("tooltips", LanguageManager::getUserLanguageCode(), "tooltips");
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(str(tips->getStr(9)), u"Type your account name");
    EXPECT_EQ(str(tips->getStr(60)), u"Sort the shards by time zone");
    CWideString welcome = LanguageManager::getMessage(1000000);
    LanguageManager::formatMessage(welcome, u"Ann", 1000000);
    EXPECT_EQ(utf8(welcome), "Welcome to Quendaro Online, Ann!");
    // getMessage() alone leaves ~#500000~ as it stands; it takes formatMessage() to put in the
    // message of that number.
    EXPECT_EQ(utf8(LanguageManager::getMessage(1000002)), "~#500000~ Try again.");
}

TEST_F(LanguageTest, UnsupportedSystemLanguageFallsBackToEnglish) {
    for (const char* lang : {"xx_YY.UTF-8", "C"}) {
        SCOPED_TRACE(lang);
        ::setenv("LANG", lang, 1);
        start();
        EXPECT_STREQ(LanguageManager::getUserLanguageCodeString(), "enu");
        EXPECT_EQ(LanguageManager::getUserLanguageCode()->number, 101);
        // Ends this round's state, so that the next start() chooses the language anew from LANG.
        LanguageManager::shutdown();
    }
}

TEST_F(LanguageTest, ConfiguredLanguageOverridesTheSystemOne) {
    ::setenv("LANG", "de_DE.UTF-8", 1);
    qxfix::InstallOptions options;
    // Only the first three letters count: "fraX" gives "fra".
    options.configLines = {"UserLanguageCodeString=fraX"};
    folder_ = qxfix::WriteInstallFolder(qxtest::MakeTempDir("configured"), options).folder;
    start();
    EXPECT_STREQ(LanguageManager::getUserLanguageCodeString(), "fra");
    EXPECT_STREQ(LanguageManager::getLanguageName(), "French");
}

TEST_F(LanguageTest, LanguageTableNumbersAndNames) {
    qxfix::IffWriter w;
    w.beginForm("DATA").beginForm("LANG").beginForm("WIN3");
    w.beginChunk("CODE").string("deu").int32(7).string("German").string("Germany").endChunk();
    w.beginChunk("JUNK").int32(1).endChunk(); // skipped with a warning
    w.beginChunk("CODE").string("cht").int32('?').string("Chinese").string("Taiwan").endChunk();
    w.beginChunk("CODE").string("big").int32(9).raw(std::string(1100, 'x')).endChunk(); // too large: ignored
    w.beginChunk("CODE").string("ITA").int32(16).string("Italian").string("Italy").endChunk();
    w.endForm().endForm().endForm();
    remove("language/langcode.iff");
    write("langcode.iff", w.bytes()); // the plain name is the second choice
    start();
    EXPECT_EQ(LanguageManager::getLanguageNumber("DEU"), 7);
    // The '?' stored as the number, 63, reads back as 0.
    EXPECT_EQ(LanguageManager::getLanguageNumber("cht"), 0);
    EXPECT_EQ(LanguageManager::getLanguageNumber("ita"), 16);
    EXPECT_EQ(LanguageManager::getLanguageNumber("big"), 101); // unknown: the default's number
    EXPECT_EQ(LanguageManager::getLanguageNumber(nullptr), 101); // the user's (English)
    EXPECT_STREQ(LanguageManager::getDefaultFileExtension(), "enu");
}

TEST_F(LanguageTest, MissingLanguageTableLeavesEnglish) {
    remove("language/langcode.iff");
    ::setenv("LANG", "de_DE.UTF-8", 1);
    start();
    EXPECT_STREQ(LanguageManager::getUserLanguageCodeString(), "enu");
    EXPECT_NE(LanguageManager::findSection("chat", "enu", "chat"), nullptr);
}

TEST_F(LanguageTest, SectionFileSearchOrder) {
    // Asked "fra", user "deu", default "enu"; each case lists the files present (text = file name).
    struct Case {
        std::vector<std::string> codes; // "<code>" plain, "language/<code>" under the folder
        std::string expected;
    };
    // The order is the language asked for, the user's, then the default; within one language the
    // plain file beats the one in language/. In the second case language/fra therefore wins over
    // the plain deu.
    const Case cases[] = {
        {{"fra", "language/fra", "deu", "enu"}, "fra"},
        {{"language/fra", "deu"}, "language/fra"},
        {{"deu", "language/deu", "enu"}, "deu"},
        {{"language/deu", "language/enu"}, "language/deu"},
        {{"language/enu"}, "language/enu"},
        {{"enu", "language/enu"}, "enu"},
        {{}, "<null>"},
    };
    ::setenv("LANG", "de_DE.UTF-8", 1);
    int n = 0;
    for (const auto& c : cases) {
        const std::string file = "case" + std::to_string(n++);
        // The last three letters are the extension and the rest is the folder: "language/fra" with
        // case0 gives language/case0.fra. The file's one string is the code itself, so the text
        // that comes back names the file chosen.
        for (const auto& code : c.codes) write(code.substr(0, code.size() - 3) + file + "." + code.substr(code.size() - 3),
                                               spec(file, {platform::Utf8ToUtf16(code)}));
    }
    start();
    LanguageCode french{"fra", 12, "French", "France"};
    // Counting again from 0 rebuilds the file names. The cases need separate names, because a
    // section once loaded is returned again without a new search.
    n = 0;
    for (const auto& c : cases) {
        const std::string file = "case" + std::to_string(n++);
        const LanguageSection* s = LanguageManager::loadSection(file.c_str(), &french, file.c_str());
        EXPECT_EQ(platform::Utf16ToUtf8(str(s ? s->getStr(0) : nullptr)), c.expected) << file;
    }
}

TEST_F(LanguageTest, SectionIsLoadedOnceAndFoundAgain) {
    start();
    const LanguageCode* user = LanguageManager::getUserLanguageCode();
    LanguageSection* chat = LanguageManager::loadSection("chat", user, "chat");
    ASSERT_NE(chat, nullptr);
    // The same pointer comes back: there is no second load, and both names ignore case.
    EXPECT_EQ(LanguageManager::loadSection("CHAT", user, "Chat"), chat);
    EXPECT_EQ(LanguageManager::findSection("chat", "ENU", "chat"), chat);
    // The file is loaded, but file and section name have to match together.
    EXPECT_EQ(LanguageManager::findSection("chat", "enu", "options"), nullptr);
    EXPECT_EQ(chat->charSize(), 2);
    EXPECT_EQ(str(chat->getStr(94)), u"Welcome to the chat.");
}

TEST_F(LanguageTest, TextKeysAndFrameRanges) {
    SectionSpec keyed = spec("keyed", {u"zero", u"one", u"two", u"three", u"four"}, 1);
    // A pair gives a string's index and its keys: string 3, "three", answers to 10 and 11. Strings
    // 0, 2 and 4 have no key, so no number reaches them.
    keyed.keys = {{3, {10, 11}}, {1, {4000}}, {9, {12}}, {0, {}}, {2, {}}}; // 9 names no string
    write("language/keyed.enu", keyed);
    SectionSpec timed = spec("timed", {u"first", u"second"});
    timed.frames = {{0, 99}, {100, 199}};
    write("language/timed.enu", timed);
    start();

    const LanguageSection* k = LanguageManager::loadSection("keyed", nullptr, "keyed");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(str(k->getStr(11)), u"three");
    EXPECT_EQ(str(k->getStr(10)), u"three");
    EXPECT_EQ(str(k->getStr(4000)), u"one");
    EXPECT_EQ(k->getStr(4), nullptr); // keys, not indexes, once there is a key table
    EXPECT_EQ(QXReport::lastLine(), "LanguageSection::getStr:string number (4) is NULL !\n");
    EXPECT_EQ(k->getStr(12, true), nullptr);
    // Set to 7 to show that a failed lookup writes -1.
    int index = 7;
    EXPECT_EQ(k->getStrForFrame(5, &index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_NE(QXReport::lastLine().find("no frame timing information"), std::string::npos);

    const LanguageSection* t = LanguageManager::loadSection("timed", nullptr, "timed");
    ASSERT_NE(t, nullptr);
    // Frame 150 lies in 100 to 199, the second range, so the index is 1; 250 is past the last
    // range and gives null.
    EXPECT_EQ(str(t->getStrForFrame(150, &index)), u"second");
    EXPECT_EQ(index, 1);
    EXPECT_EQ(str(t->getStrForFrame(0, &index)), u"first");
    EXPECT_EQ(index, 0);
    EXPECT_EQ(t->getStrForFrame(250, &index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(t->getStr(2), nullptr);
    EXPECT_NE(QXReport::lastLine().find("string number (2) is NULL"), std::string::npos);
}

TEST_F(LanguageTest, EightBitTextIsCodePage1252AndTablesAreRead) {
    qxfix::IffWriter w;
    w.beginForm("DATA").beginForm("LANG");
    w.beginChunk("INFO").string("enu").int32(1).int32(0).string("tables").int32(0).int32(2).endChunk();
    w.beginChunk("COLR").int32(1).int32(2).int32(3).int32(255).int32(0).int32(0).endChunk();
    // The length 9 is given because the text contains nulls: five bytes for the first string and
    // four for the second. Byte 0x80 is the euro sign in code page 1252, U+20AC, where Latin-1 has
    // a control character.
    w.beginChunk("TEXT").raw(std::string("caf\xe9\0\x80 5\0", 9)).endChunk(); // odd size, with its pad
    w.beginChunk("FONT").int32(4).int32(5).endChunk();
    w.beginChunk("POSN").int32(10).int32(20).int32(30).int32(40).endChunk();
    w.endForm().endForm();
    write("language/tables.enu", w.bytes());
    start();
    const LanguageSection* s = LanguageManager::loadSection("tables", nullptr, "tables");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(str(s->getStr(0)), u"caf\u00e9");
    EXPECT_EQ(str(s->getStr(1)), u"\u20ac 5");
    EXPECT_EQ(s->colour(0), 0x010203u);
    EXPECT_EQ(s->colour(1), 0xFF0000u);
    EXPECT_EQ(s->font(1), 5);
    EXPECT_EQ(s->position(1), std::make_pair(30, 40));
}

TEST_F(LanguageTest, CorruptSectionIsSkippedAndTheClientGoesOn) {
    auto section = [](auto&& body) {
        qxfix::IffWriter w;
        w.beginForm("DATA").beginForm("LANG");
        body(w);
        w.endForm().endForm();
        return w.bytes();
    };
    auto info = [](qxfix::IffWriter& w, int charSize, int count) {
        w.beginChunk("INFO").string("enu").int32(charSize).int32(0).string("bad").int32(0).int32(count).endChunk();
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* logged;
    };
    std::vector<std::uint8_t> truncated = qxfix::LanguageSectionIff(spec("bad", {u"a", u"b"}));
    // With three bytes gone, the sizes written in the file reach past its end.
    truncated.resize(truncated.size() - 3);
    // Two cases turn on counts: the short TKEY promises five keys for string 0 and holds one, and
    // the odd UTF-16 text has four bytes for "a" and its null, then one too many.
    const Case cases[] = {
        {"extra data in INFO",
         section([](auto& w) { w.beginChunk("INFO").string("enu").int32(1).int32(0).string("bad").int32(0).int32(1).int32(0).endChunk(); }),
         "Extra data in CHUNK INFO."},
        {"character size 3", section([&](auto& w) { info(w, 3, 1); }), "Illegal character size."},
        {"no strings", section([&](auto& w) { info(w, 1, 0); }), "stringCount <= 0."},
        {"too few strings", section([&](auto& w) { info(w, 1, 3); w.beginChunk("TEXT").string("a").string("b").endChunk(); }),
         "NOT ENOUGH DATA! Check string count."},
        {"too many strings", section([&](auto& w) { info(w, 2, 1); w.beginChunk("TEXT").string16(u"a").string16(u"b").endChunk(); }),
         "TOO MUCH DATA! Check string count."},
        {"odd UTF-16 text", section([&](auto& w) { info(w, 2, 1); w.beginChunk("TEXT").string16(u"a").raw("x").endChunk(); }),
         "TOO MUCH DATA! Check string count."},
        {"extra data in TIME", section([&](auto& w) { info(w, 1, 1); w.beginChunk("TIME").int32(0).int32(1).int32(2).endChunk(); }),
         "extra data in CHUNK"},
        {"short TKEY", section([&](auto& w) { info(w, 1, 1); w.beginChunk("TKEY").int32(0).int32(5).int32(1).endChunk(); }),
         "At end of CHUNK. Not enough data ?"},
        {"no INFO first", section([](auto& w) { w.beginChunk("TEXT").string("a").endChunk(); }), "Cannot enter CHUNK 'INFO'"},
        {"cut off", truncated, "does not fit its parent"},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The same file is rewritten for each case; this works because a failed section is not
        // kept, so the next call reads the file again.
        write("language/bad.enu", c.bytes);
        // Remembering the log's size limits the search to what this load wrote, as some cases
        // expect the same message.
        const std::size_t logged = qxtest::ReadFile(QXReport::reportFilePath()).size();
        EXPECT_EQ(LanguageManager::loadSection("bad", nullptr, "bad"), nullptr);
        const std::string log = qxtest::ReadFile(QXReport::reportFilePath()).substr(logged);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(QXReport::lastLine(), "LanguageSection::load: file 'language\\bad.enu' is corrupt. section skipped.\n");
    }
}

TEST_F(LanguageTest, UnknownItemsAreSkippedAndLongKeyListsCut) {
    // The keys run from 100 to 1104 and the first 1000 are kept, so 1099 is the last that works
    // and 1100 finds nothing.
    std::vector<std::int32_t> keys(1005);
    for (int i = 0; i < 1005; ++i) keys[i] = 100 + i;
    qxfix::IffWriter w;
    w.beginForm("DATA").beginForm("LANG");
    w.beginChunk("INFO").string("enu").int32(1).int32(0).string("odd").int32(0).int32(1).endChunk();
    // A TEXT chunk inside an unknown FORM is skipped with it, so "inner" is not taken for the
    // section's own text.
    w.beginForm("XTRA").beginChunk("TEXT").string("inner").endChunk().endForm();
    w.beginChunk("NOTE").string("skip me").endChunk();
    w.beginChunk("TEXT").string("only").endChunk();
    w.beginChunk("TKEY").int32(0).int32(1005);
    for (auto k : keys) w.int32(k);
    w.endChunk();
    w.endForm().endForm();
    write("language/odd.enu", w.bytes());
    start();
    const LanguageSection* s = LanguageManager::loadSection("odd", nullptr, "odd");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getCount(), 1);
    EXPECT_EQ(str(s->getStr(100)), u"only");
    EXPECT_EQ(str(s->getStr(1099)), u"only");
    EXPECT_EQ(s->getStr(1100, true), nullptr); // past the first 1000 keys
}

// Numbered messages: "cliloc-1" keyed by number - 500000, "cliloc00" and "cliloc02" by index.
class MessageTest : public LanguageTest {
protected:
    void SetUp() override {
        LanguageTest::SetUp();
        SectionSpec low = spec("cliloc-1", {u"first low", u"Hello ~1_NAME~!", u"~1~ and ~2~", u"~2~", u"~3~ of ~2~",
                                            u"[~#1234~]", u"[~#500000~]", u"cost \\~5 gold", u"a ~1 b",
                                            std::u16string(1024, u'x'), u"~#1000000~"});
        // Key i for string i makes message 500000 + i string i of the list above. The bound 11 is
        // the list's length and must change with it.
        for (int i = 0; i < 11; ++i) low.keys.push_back({i, {i}});
        write("language/cliloc-1.enu", low);
        write("language/cliloc00.enu", spec("cliloc00", {u"thousand zero"}));
        write("language/cliloc02.enu", spec("cliloc02", {u"s0", u"s1", u"s2", u"s3", u"s4", u"third thousand five"}));
    }

    std::string format(int number, const char16_t* arguments) {
        CWideString text = LanguageManager::getMessage(number);
        LanguageManager::formatMessage(text, arguments, number);
        return utf8(text);
    }
};

TEST_F(MessageTest, NumbersNameAFileAndAString) {
    start();
    struct Case {
        int number;
        const char* text;
    };
    // From 1000000 on, the thousands give the file and the rest the string: 1002005 is file 02,
    // string 5, and 1001000 is file 01, string 0. Below that, the key is the number less 500000,
    // so 500099 asks for key 99, which does not exist. Message 500009 has 1024 characters, which
    // is too many.
    const Case cases[] = {
        {500000, "first low"},
        {1000000, "thousand zero"},
        {1000000 + 2 * 1000 + 5, "third thousand five"},
        {499999, "Error (TID): Line number less than zero : 499999"},
        {-5, "Error (TID): Line number less than zero : -5"},
        {500099, "Error (TID): Null string : 500099"},
        {1001000, "Error (TID): Null string : 1001000"}, // no file numbered 01
        {500009, "Error (TID): String too Long : 500009"},
        {2147483647, "Error (TID): Null string : 2147483647"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8(LanguageManager::getMessage(c.number)), c.text) << c.number;
}

TEST_F(MessageTest, OtherLanguagesFallBackToEnglishStrings) {
    ::setenv("LANG", "de_DE.UTF-8", 1);
    SectionSpec deuZero = spec("cliloc00", {u"tausend null"});
    deuZero.language = "deu";
    write("language/cliloc00.deu", deuZero);
    // The fallback goes string by string: German has string 0 here, but 500001 comes from the
    // English file although a German one exists.
    SectionSpec deuLow = spec("cliloc-1", {u"erste"});
    deuLow.language = "deu";
    write("language/cliloc-1.deu", deuLow); // has string 0 only
    start();
    EXPECT_EQ(utf8(LanguageManager::getMessage(1000000)), "tausend null");
    EXPECT_EQ(utf8(LanguageManager::getMessage(500000)), "erste");
    EXPECT_EQ(utf8(LanguageManager::getMessage(500001)), "Hello ~1_NAME~!");
}

TEST_F(MessageTest, TokensAreFilledFromTheArguments) {
    start();
    struct Case {
        int number;
        const char16_t* arguments;
        const char* text;
    };
    // Arguments are split at TABs and counted from 1, so in "~3~ of ~2~" the list a, empty, c
    // gives "c of ". An error text replaces the whole message. ~#500000~ puts in another message;
    // "x" is passed there because without arguments nothing is replaced at all.
    const Case cases[] = {
        {500001, u"Ann", "Hello Ann!"},
        {500002, u"one\ttwo", "one and two"},
        {500003, u"one\ttwo", "two"},
        {500003, u"one\ttwo\t", "two"}, // a final TAB opens no third argument
        {500004, u"one\ttwo", "Error (TID): Token Out of Range : 3 : 500004"},
        {500004, u"one\ttwo\t", "Error (TID): Token Out of Range : 3 : 500004"},
        {500004, u"a\t\tc", "c of "}, // an empty argument between two TABs
        {500005, u"x", "Error (TID): Token Out of Range : 1234 : 500005"},
        {500006, u"x", "[first low]"},
        {500007, u"x", "cost \\~5 gold"},
        {500008, u"x", "a ~1 b"}, // unterminated: copied as it stands
        {500010, u"x", "thousand zero"},
        {500001, u"", "Hello ~1_NAME~!"}, // no arguments: nothing is replaced
        {500001, nullptr, "Hello ~1_NAME~!"},
    };
    for (const auto& c : cases) EXPECT_EQ(format(c.number, c.arguments), c.text) << c.number << " " << c.text;
}

TEST_F(MessageTest, LongArgumentsAreCutAtTheBufferLimit) {
    start();
    // The argument overruns the buffer: the result keeps one unit for the terminating null, and
    // the final "!" is lost. The letters are ASCII, so UTF-8 bytes and UTF-16 units count alike.
    const std::u16string huge(5000, u'y');
    const std::string out = format(500001, huge.c_str());
    EXPECT_EQ(out.size(), std::size_t(LanguageManager::kMessageBufferUnits - 1));
    EXPECT_EQ(out.substr(0, 8), "Hello yy");

    // The text uses two arguments, so an overlong third one must not spoil the result.
    const std::u16string many = u"a\tb\t" + std::u16string(3000, u'z');
    EXPECT_EQ(format(500002, many.c_str()), "a and b");
}

} // namespace
