// The speech line: typing, modes and limits, recall, the party line, prompt answers and the bytes
// its speech and answers put on the wire.
#include "support/GumpTestSupport.h"
#include "support/TextFixture.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "core/WinApp.h"
#include "gumps/GumpManager.h"
#include "gumps/InputWindow.h"
#include "net/ClientSock.h"
#include "net/NetInfo.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/messages.h"
#include "render/FontManager.h"
#include "support/TestShard.h"
#include "windows/PartyList.h"
#include "world/Mobiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace gumptest;
using namespace texttest;
namespace hl = platform::headless;

namespace {

// Gives each test a speech line of its own, published through g_pInputWindow, with the world flag
// on, since the line takes no characters before the world. Tests that look at sent bytes call
// Connect themselves. TearDown runs while the members still exist, so the socket is deleted before
// shard and net.
class SpeechLine : public ::testing::Test {
protected:
    void SetUp() override {
        Start();
        StartText();
        g_bInWorld = true;
        cfg::SpamLimit = 1000;
        line = new CInputWindow;
        g_pInputWindow = line;
    }
    void TearDown() override {
        delete line;
        g_pInputWindow = nullptr;
        // The prompt is global and outlives the line, so one left unanswered would still be
        // pending in the next test.
        g_pendingPrompt = {};
        delete g_pClientSock;
        g_pClientSock = nullptr;
    }

    // Hands the characters to OnChar one by one, past the message queue, so \r and \b in the
    // string act as Enter and Backspace.
    void Type(const std::u16string& keys) {
        for (char16_t c : keys) line->OnChar(c);
    }
    // The line's text in its form.
    std::u16string Text() const {
        if (cfg::UnicodeSpeech) return std::u16string(line->text16, static_cast<std::size_t>(line->length));
        return std::u16string(line->text8, line->text8 + line->length);
    }
    void Connect() {
        ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    }
    // Returns everything the shard has received, which can be more than count. The result of the
    // wait is not looked at here, so callers check the size before they index. Connect must have
    // run, as g_pClientSock is used.
    std::vector<qxtest::Bytes> Sent(std::size_t count) {
        g_pClientSock->FlushAll();
        qxtest::WaitUntil([&] { return shard.ReceivedPackets().size() >= count; });
        return shard.ReceivedPackets();
    }

    CInputWindow* line = nullptr;
    CNetInfo net;
    qxtest::TestShard shard;
};

// text is what the line stores, without the prefix that chose the mode; shown is the drawn form,
// with the mode's label in front and an underscore behind.
struct TypingCase {
    const char* what;
    std::u16string keys;
    std::u16string text;
    int mode;
    std::u16string shown;
};


// A prefix is a mark and a space at the start, and both are taken out: in ": :" the first two
// characters select Emote and the last colon is text. In "!! " the second bang stands where the
// space should, so all three stay. The slash needs no space. Emptying the line with Enter or
// Backspace goes back to Talk.
TEST_F(SpeechLine, TypingModesAndPrefixes) {
    const TypingCase cases[] = {
        {"colon then space", u": ", u"", CInputWindow::Emote, u"Emote: _"},
        {"a colon after the prefix", u": :", u":", CInputWindow::Emote, u"Emote: :_"},
        {"yell", u"! word", u"word", CInputWindow::Yell, u"Yell: word_"},
        {"two bangs stay text", u"!! ", u"!! ", CInputWindow::Talk, u"!! _"},
        {"whisper", u"; psst", u"psst", CInputWindow::Whisper, u"Whisper: psst_"},
        {"Enter on an empty line", u": \r", u"", CInputWindow::Talk, u"_"},
        {"Backspace out of emote", u": a\b", u"", CInputWindow::Talk, u"_"},
        {"slash on an empty line", u"/", u"", CInputWindow::Party, u""},
        {"a party line", u"/hi all", u"hi all", CInputWindow::Party, u"Party: hi all_"},
        {"slash inside text", u"a/b.", u"a/b.", CInputWindow::Talk, u"a/b._"},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool unicode : {false, true}) {
            cfg::UnicodeSpeech = unicode;
            line->ClearPendingInput();
            // A lone slash is expected to leave shown empty, so the previous case's text must not
            // still be in it.
            line->shown.clear();
            Type(c.keys);
            EXPECT_EQ(Text(), c.text);
            EXPECT_EQ(line->mode, c.mode);
            EXPECT_EQ(line->shown, c.shown) << unicode;
        }
    }
    cfg::UnicodeSpeech = false;
}

// Entering or leaving the world drops a pending prompt of the server, not what the player typed.
TEST_F(SpeechLine, TheWorldResetKeepsTheTypedLineAndDropsThePrompt) {
    Type(u": wav");
    g_pendingPrompt = {true, false, 0x01020304, 7};
    CApp::ResetWorld();
    EXPECT_EQ(Text(), u"wav");
    EXPECT_EQ(line->mode, CInputWindow::Emote);
    EXPECT_FALSE(g_pendingPrompt.pending);
}

// Each limit is reached with the other out of the way: 10-pixel letters fill 600 pixels at the
// 60th, while 128 letters of 2 pixels take just 256, so there the count decides.
TEST_F(SpeechLine, TheLengthAndWidthLimits) {
    Type(std::u16string(61, u'A'));
    EXPECT_EQ(line->length, 60) << "600 pixels of 10-pixel letters";
    line->ClearPendingInput();
    qxfix::Font8 narrow = BlockFont();
    for (auto& g : narrow) {
        g.width = 2;
        g.pixels.assign(2u * g.height, kInk);
    }
    FontManager::LoadFontImage(qxfix::MakeFontsFile(std::vector<std::optional<qxfix::Font8>>(10, narrow)));
    Type(std::u16string(129, u'a'));
    EXPECT_EQ(line->length, CInputWindow::kMaxLength) << "the 129th character is refused";
    cfg::UnicodeSpeech = true;
    line->ClearPendingInput();
    Type(u"a\u4e00b");
    EXPECT_EQ(Text(), u"ab") << "a character the unicode font lacks is refused";
    cfg::UnicodeSpeech = false;
}

TEST_F(SpeechLine, SlashAndDotNeedNoGlyphButKeepTheLimits) {
    qxfix::Font8 font = BlockFont();
    for (const int c : {'/', '.', 'x'}) {
        // The font starts at the space, code 32, so '/' with code 47 is glyph 15.
        font[static_cast<std::size_t>(c - 32)].width = 0;
        font[static_cast<std::size_t>(c - 32)].pixels.clear();
    }
    FontManager::LoadFontImage(qxfix::MakeFontsFile(std::vector<std::optional<qxfix::Font8>>(10, font)));
    Type(u"a/b.x");
    EXPECT_EQ(Text(), u"a/b.") << "another character without a glyph is refused";
    line->ClearPendingInput();
    // Sixty letters use up the 600 pixels, so the slash and the dot are refused here although
    // their glyphs have width 0.
    Type(std::u16string(60, u'A') + u"/.");
    EXPECT_EQ(line->length, 60) << "past 600 pixels";
}

// Through the window, with Ctrl released before the client takes the Q: the Q's own keys count,
// and the character Ctrl+Q makes, right behind it, is dropped.
TEST_F(SpeechLine, CtrlQRecallsTheLastLineOnlyWhenEmpty) {
    const auto press = [](bool ctrl) {
        if (ctrl) hl::PushKeyDown(platform::VK_CONTROL);
        hl::PushKeyDown('Q');
        if (ctrl) hl::PushKeyUp(platform::VK_CONTROL);
        hl::PushKeyUp('Q');
        DispatchWaitingMessages();
    };
    Type(u": waves\r");
    EXPECT_EQ(line->length, 0);
    press(true);
    EXPECT_EQ(Text(), u"waves");
    EXPECT_EQ(line->mode, CInputWindow::Emote);
    EXPECT_EQ(line->shown, u"Emote: waves_");
    Type(u"!");
    press(true);
    EXPECT_EQ(Text(), u"waves!") << "a line holding text keeps it";
    line->ClearPendingInput();
    press(false);
    EXPECT_EQ(line->length, 0) << "Q alone is used and does nothing";
}

// OnKeyDown answers true for a key the line keeps to itself. An empty line lets VK_F1 + 1 go on; a
// single letter is enough to stop it, and the text does not change.
TEST_F(SpeechLine, WalkingKeysAreRefusedWhileTheLineHoldsTextOrAModalGumpIsOpen) {
    EXPECT_FALSE(line->OnKeyDown(platform::VK_F1 + 1, 0)) << "other keys go on";
    Type(u"x");
    EXPECT_TRUE(line->OnKeyDown(platform::VK_F1 + 1, 0));
    EXPECT_TRUE(line->OnKeyDown(platform::VK_UP, 0));
    EXPECT_EQ(Text(), u"x");
    line->ClearPendingInput();
    CGumpManager::modalGump = TopLevel("modal", 0, 0, 10, 10);
    EXPECT_TRUE(line->OnKeyDown(platform::VK_F1 + 1, 0));
    CGumpManager::modalGump = nullptr;
    g_bInWorld = false;
    Type(u"abc");
    EXPECT_EQ(line->length, 0) << "nothing before the world";
}

TEST_F(SpeechLine, AMemberTellShowsTheMembersName) {
    pPlayerObject = new CPlayerMobile(0x100, 400, 0);
    g_partyList.members[0] = {0x100, "Hero"};
    g_partyList.members[1] = {0x200, "Bob"};
    // The number counts members from 1, so 2 finds members[1], Bob. It stays in the text shown
    // behind the label.
    Type(u"/2 word");
    EXPECT_EQ(line->mode, CInputWindow::Party);
    EXPECT_EQ(line->shown, u"Tell [Bob]: 2 word_");
    Type(u"\r");
    EXPECT_EQ(line->mode, CInputWindow::Talk);
    g_partyList.Clear();
    Type(u"/1 remember\r");
    ASSERT_NE(CGumpManager::frontGump, nullptr);
    EXPECT_STREQ(CGumpManager::frontGump->name, "bark gump") << "Note to self";
    delete pPlayerObject;
    pPlayerObject = nullptr;
}

// 240 letters of 2 pixels would take 480 of the 600 pixels, so the width cannot be what stops the
// paste; the 128-character limit is.
TEST_F(SpeechLine, PastingTypesAtMost240OfWhichTheLineKeeps128) {
    qxfix::Font8 narrow = BlockFont();
    for (auto& g : narrow) {
        g.width = 2;
        g.pixels.assign(2u * g.height, kInk);
    }
    FontManager::LoadFontImage(qxfix::MakeFontsFile(std::vector<std::optional<qxfix::Font8>>(10, narrow)));
    platform::SetClipboardText(std::string(300, 'p'));
    PasteClipboard();
    EXPECT_EQ(line->length, CInputWindow::kMaxLength);
}

TEST_F(SpeechLine, SpeechGoesOutInEachModeAndForm) {
    Connect();
    // Enter sends the line and goes back to Talk, so each following prefix meets an empty line
    // again.
    Type(u"hello\r: waves\r; psst\r! HEY\r");
    cfg::UnicodeSpeech = true;
    Type(u"wide\r: nods\r");
    cfg::UnicodeSpeech = false;
    const auto packets = Sent(6);
    ASSERT_EQ(packets.size(), 6u);
    struct Expect {
        std::uint8_t id, mode;
        std::string text;
    };
    const Expect expected[] = {{0x03, 0, "hello"}, {0x03, 2, "*waves*"}, {0x03, 8, "psst"},
                               {0x03, 9, "HEY"},   {0xAD, 0, "wide"},    {0xAD, 2, "*nods*"}};
    for (std::size_t i = 0; i < 6; ++i) {
        const auto& p = packets[i];
        EXPECT_EQ(p[0], expected[i].id);
        EXPECT_EQ(p[3], expected[i].mode);
        std::string text;
        // Plain speech has its text from byte 8 up to a zero. The wide form starts at byte 12 with
        // two bytes a character, high byte first; the low byte alone is kept, which is enough for
        // these letters.
        if (p[0] == 0x03)
            text = reinterpret_cast<const char*>(p.data() + 8);
        else
            for (std::size_t k = 12; k + 1 < p.size() && (p[k] || p[k + 1]); k += 2) text.push_back(static_cast<char>(p[k + 1]));
        EXPECT_EQ(text, expected[i].text);
    }
}

TEST_F(SpeechLine, PromptAnswersOfEachKind) {
    Connect();
    // The fields say that a prompt waits and whether its answer is wide, then give the serial and
    // the prompt number, which the answer repeats.
    g_pendingPrompt = {true, false, 0x01020304, 7};
    EXPECT_TRUE(line->IsPromptOpen());
    Type(u"yes\r");
    EXPECT_FALSE(line->IsPromptOpen());
    g_pendingPrompt = {true, true, 0x01020304, 8};
    line->SendPromptReply(1, std::string(300, 'z').c_str());
    cfg::UnicodeSpeech = true;
    g_pendingPrompt = {true, false, 0x01020304, 9};
    Type(u"a\u00e9b\r");
    g_pendingPrompt = {true, true, 0x01020304, 10};
    CApp::OnKey(27);
    cfg::UnicodeSpeech = false;
    EXPECT_FALSE(line->IsPromptOpen());
    const auto p = Sent(4);
    ASSERT_EQ(p.size(), 4u);
    // Id 1, length 2, serial 4, prompt number 4 and type 4 make 15 bytes; three letters and the
    // closing zero bring the packet to 19.
    const qxtest::Bytes yes{0x9A, 0, 19, 1, 2, 3, 4, 0, 0, 0, 7, 0, 0, 0, 1, 'y', 'e', 's', 0};
    EXPECT_EQ(p[0], yes);
    EXPECT_EQ(p[1][0], 0xC2);
    EXPECT_EQ(p[1].size(), 19u + 2 * 254) << "widened and cut at 254";
    EXPECT_EQ(p[2][0], 0x9A);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p[2].data() + 15)), "ab") << "below 128 only";
    EXPECT_EQ(p[3][0], 0xC2);
    EXPECT_EQ(p[3][14], 0) << "Escape answers with type 0";
    EXPECT_EQ(p[3].size(), 19u);
}

} // namespace
