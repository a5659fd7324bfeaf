// Incoming speech: 0xAE by mode, 0x1C by type, numbered messages, prompts, help text, malformed
// packets, and the test shard's answers to typed speech.
#include "support/ShardSpeech.h"
#include "support/TestShard.h"
#include "support/WorldScene.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "core/LanguageManager.h"
#include "gumps/BarkGump.h"
#include "gumps/GumpManager.h"
#include "gumps/HelpTextGump.h"
#include "gumps/ServerWindowLimits.h"
#include "gumps/TipsGump.h"
#include "login/ButtonCallbacks.h"
#include "gumps/InputWindow.h"
#include "gumps/SpeechReceiving.h"
#include "gumps/TextManager.h"
#include "net/ClientSock.h"
#include "net/DispatchTable.h"
#include "net/NetInfo.h"
#include "net/PacketBuilders.h"
#include "net/SpeechHandlers.h"
#include "platform/clock.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/UnicodeFont.h"
#include "world/ObjectManager.h"
#include "world/WorldSeams.h"
#include "comm/ChatTextBox.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qxtest::AsHandled;
using qxtest::Bytes;
namespace w = qxfix::world;

// Hand-built packets go straight to their handlers, and the tests then look at the three places a
// text can reach: the speaker's overhead list, the message area and the journal. A table of cases
// runs through CheckShown, which compares these places before and after each packet. The last test
// takes the long way instead, from typed characters through a socket to the test shard and back.
// The fixture puts a guard and an ignored stranger near the player; the other two serials belong
// to no object in the scene.
constexpr std::uint32_t kGuard = 0x2000, kStranger = 0x2001, kNobody = 0x2999, kSystem = 0xFFFFFFFF;

// One packet with the state expected after it. As an empty journal means that no line was added, a
// case cannot expect an empty line.
struct Shown {
    const char* what;
    Bytes packet;
    int overGuard;       // texts over the guard afterwards
    bool inMessageArea;  // a bark without owner
    std::string journal; // the newest line, empty: no line added
};

class Speech : public ::testing::Test {
protected:
    // The fonts, the language table, the journal and the gump list are started before the scene is
    // filled, so that the first packet can already be drawn, translated and logged.
    void SetUp() override {
        CGumpManager::startup();
        FontManager::startup();
        LoadUnicodeFont();
        LanguageManager::startup();
        TextManager::startup();
        player = scene.Enter(w::kStartX, w::kStartY, w::kStartZ);
        guard = scene.AddMobile(kGuard, 400, w::kStartX + 2, w::kStartY, w::kStartZ, 4);
        scene.AddMobile(kStranger, 400, w::kStartX, w::kStartY + 2, w::kStartZ, 4);
        CApp::ignoreList.clear();
        // The stranger is a real mobile in view, so silence in its cases comes from this entry and
        // not from an unknown serial.
        CApp::ignoreList.push_back({"stranger", kStranger});
    }
    void TearDown() override {
        // The list is static and would carry the stranger into the next test.
        CApp::ignoreList.clear();
        CGumpManager::shutdown();
    }

    // Walks the gump list itself, so the result does not depend on the count the bark class keeps.
    static int Barks() {
        int n = 0;
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling) n += g->IsBarkGump();
        return n;
    }
    static std::string Journal() {
        const JournalEntry* e = TextManager::Newest();
        if (!e) return "";
        if (!e->unicode) return e->text;
        // Each wide unit is cut down to one char, which is right for the plain ASCII texts used
        // here.
        return std::string(e->wide.begin(), e->wide.end());
    }
    // Skips the socket: AsHandled puts the packet into the form handlers get, and its first byte
    // picks the handler.
    static void Dispatch(const Bytes& packet) {
        const Bytes p = AsHandled(packet);
        GetPacketHandler(p[0])(p);
    }

    // One packet: where its text shows (over the guard, in the message area) and what the journal gets.
    void CheckShown(const Shown& c) {
        SCOPED_TRACE(c.what);
        // Starts each case with a bare guard, so that the count afterwards is due to this packet
        // alone.
        guard->DeleteOverheadTexts();
        const int lines = TextManager::Count();
        // A new bark without owner becomes the newest one, so a changed pointer means that the
        // packet wrote to the message area.
        CBarkGump* before = CBarkGump::MessageAreaNewest();
        Dispatch(c.packet);
        EXPECT_EQ(guard->OverheadTextCount(), c.overGuard);
        EXPECT_EQ(CBarkGump::MessageAreaNewest() != before, c.inMessageArea);
        // For a silent case the line count must stand still; comparing the newest line would miss
        // a repeated text.
        if (c.journal.empty())
            EXPECT_EQ(TextManager::Count(), lines);
        else
            EXPECT_EQ(Journal(), c.journal);
    }

    // Declared before the scene, so the fake time is in force while the scene is built and until
    // it is gone.
    platform::ScopedFakeClock clock{50000};
    qxtest::WorldScene scene;
    CPlayerMobile* player = nullptr;
    CMobile* guard = nullptr;
};

TEST_F(Speech, UnicodeSpeechByMode) {
    using qxtest::UnicodeSpeechPacket;
    // Mode 6 is a label and is logged as "You see:" when it has a speaker. A serial without an
    // object sends the text to the message area, and the journal line then lacks the name, even
    // the "x" the packet carries.
    const Shown cases[] = {
        {"talk over the speaker", UnicodeSpeechPacket(kGuard, 400, 0, 0, 3, "enu", "a guard", u"HALT"), 1, false,
         "a guard: HALT"},
        {"a label", UnicodeSpeechPacket(kGuard, 400, 6, 0, 3, "enu", "a guard", u"a guard"), 1, false,
         "You see: a guard"},
        {"a label without speaker", UnicodeSpeechPacket(kSystem, 0, 6, 0, 3, "enu", "", u"SYSTEM"), 0, true, "SYSTEM"},
        {"an unknown serial", UnicodeSpeechPacket(kNobody, 0, 0, 0, 3, "enu", "x", u"LOST"), 0, true, "LOST"},
        {"an ignored speaker", UnicodeSpeechPacket(kStranger, 400, 0, 0, 3, "enu", "stranger", u"PSST"), 0, false, ""},
        {"dropped mode 1", UnicodeSpeechPacket(kGuard, 400, 1, 0, 3, "enu", "a guard", u"X"), 0, false, ""},
        {"dropped mode 5", UnicodeSpeechPacket(kGuard, 400, 5, 0, 3, "enu", "a guard", u"X"), 0, false, ""},
        {"dropped mode 10", UnicodeSpeechPacket(kGuard, 400, 10, 0, 3, "enu", "a guard", u"X"), 0, false, ""},
    };
    for (const Shown& c : cases) CheckShown(c);
    // Mode 7 replaces every text of the speaker.
    Dispatch(UnicodeSpeechPacket(kGuard, 400, 0, 0, 3, "enu", "a guard", u"ONE"));
    // Mode 0 adds to what is there, so the guard has two texts before mode 7 cuts them down to
    // one.
    Dispatch(UnicodeSpeechPacket(kGuard, 400, 0, 0, 3, "enu", "a guard", u"TWO"));
    EXPECT_EQ(guard->OverheadTextCount(), 2);
    Dispatch(UnicodeSpeechPacket(kGuard, 400, 7, 0, 3, "enu", "a guard", u"ONLY"));
    // An assert, because the next lines dereference the first text.
    ASSERT_EQ(guard->OverheadTextCount(), 1);
    EXPECT_EQ(guard->overheadTexts->wide, u"ONLY");
    EXPECT_STREQ(guard->overheadTexts->language, "enu");
}

// The glyph pixels of a text in the bark font: what a bark shows when no word is lost.
int InkOf(const std::u16string& text) {
    // The font is global state, so the caller's choice is kept and put back at the end.
    const int saved = UnicodeGetFont();
    UnicodeSetFont(cfg::BarkFontNumber);
    int ink = 0;
    for (const char16_t c : text) {
        int xOffset = 0, yOffset = 0, width = 0, height = 0;
        const std::uint8_t* bits = UnicodeGetGlyph(c, xOffset, yOffset, width, height);
        // Glyph rows are padded to whole bytes: a width of 9 gives (9 + 7) / 8 = 2 bytes a row.
        const int rowBytes = (width + 7) / 8;
        // A character without a bitmap adds no ink, and the null test keeps the loop from reading
        // it.
        for (int i = 0; bits && i < rowBytes * height; ++i) ink += std::popcount(bits[i]);
    }
    UnicodeSetFont(saved);
    return ink;
}

// The text pixels of a bark's bitmap, the outline left out.
int InkOf(const CBarkGump& bark) {
    const FrameBitmap* f = bark.Frame(0);
    int ink = 0;
    // Values 0 and 1 are left out, so neither the empty area nor the outline counts as text. A
    // bark without a frame gives 0.
    for (int i = 0; f && i < f->width * f->height; ++i) ink += f->Pixels()[i] != 0 && f->Pixels()[i] != 1;
    return ink;
}

// Compares ink instead of lines: wrapping moves glyphs but keeps their pixels, so equal sums mean
// that no word was cut off, wherever the lines break. The second case puts the long text in
// through a message argument, so the expected text is the argument followed by the message's own
// words.
TEST_F(Speech, LongUnicodeTextOverAMobileShowsEveryWord) {
    const std::u16string spoken = u"One unicode line over the player: alpha bravo charlie delta echo foxtrot golf hotel india.";
    const std::u16string name = u"Wanderer of the long northern road beyond the seven bridges";
    const struct {
        const char* what;
        Bytes packet;
        std::u16string shown;
    } cases[] = {
        {"0xAE", qxtest::UnicodeSpeechPacket(kGuard, 400, 0, 0, 3, "enu", "a guard", spoken), spoken},
        {"0xC1", qxtest::LocalizedMessagePacket(kGuard, 400, 0, 0, 3, qxtest::kGreetingMessage, "a guard", name),
         name + u" greets you."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        guard->DeleteOverheadTexts();
        Dispatch(c.packet);
        ASSERT_EQ(guard->OverheadTextCount(), 1);
        const auto* bark = static_cast<const CBarkGump*>(guard->overheadTexts->bark);
        // The text has to wrap at the owner's width; the 2 extra pixels leave room beyond the
        // wrapped text.
        EXPECT_LE(bark->width, CBarkGump::kOwnerWrap + 2);
        EXPECT_GT(bark->height, 2 * kUnicodeLineHeight) << "wrapped to three lines or more";
        EXPECT_EQ(InkOf(*bark), InkOf(c.shown));
    }
}

TEST_F(Speech, AsciiSpeechByType) {
    using qxtest::AsciiSpeechPacket;
    // Type 1 goes to the message area even when a speaker is known, and then the speaker's name
    // leads the journal line. With no name it is logged under "[System]". Types 5, 11 and 255
    // leave no trace.
    const Shown cases[] = {
        {"system text", AsciiSpeechPacket(kSystem, 0, 1, 0, 3, "", "Server going down"), 0, true,
         "[System]: Server going down"},
        {"system text of a speaker", AsciiSpeechPacket(kGuard, 400, 1, 0, 3, "a guard", "Mind yourself"), 0, true,
         "a guard: Mind yourself"},
        {"talk", AsciiSpeechPacket(kGuard, 400, 0, 0, 3, "a guard", "HALT"), 1, false, "a guard: HALT"},
        {"a label", AsciiSpeechPacket(kGuard, 400, 6, 0, 3, "a guard", "a guard"), 1, false, "You see: a guard"},
        {"an unknown serial", AsciiSpeechPacket(kNobody, 0, 0, 0, 3, "x", "LOST"), 0, true, "LOST"},
        {"an ignored speaker", AsciiSpeechPacket(kStranger, 400, 0, 0, 3, "stranger", "PSST"), 0, false, ""},
        {"type 5", AsciiSpeechPacket(kGuard, 400, 5, 0, 3, "a guard", "X"), 0, false, ""},
        {"type 11", AsciiSpeechPacket(kGuard, 400, 11, 0, 3, "a guard", "X"), 0, false, ""},
        {"type 255", AsciiSpeechPacket(kGuard, 400, 255, 0, 3, "a guard", "X"), 0, false, ""},
    };
    for (const Shown& c : cases) CheckShown(c);
    // The last case above left the guard without texts, so this line is the first in its list.
    Dispatch(AsciiSpeechPacket(kGuard, 400, 10, 0, 3, "a guard", "KEPT"));
    EXPECT_TRUE(guard->overheadTexts->keep) << "type 10 is kept";
    Dispatch(AsciiSpeechPacket(kGuard, 400, 0, 0, 3, "a guard", "GONE"));
    // The list goes from KEPT to GONE over KEPT, and then to ALONE over KEPT: type 7 drops GONE
    // and spares the kept line.
    Dispatch(AsciiSpeechPacket(kGuard, 400, 7, 0, 3, "a guard", "ALONE"));
    ASSERT_EQ(guard->OverheadTextCount(), 2) << "type 7 replaces all but the kept text";
    EXPECT_EQ(guard->overheadTexts->older->text, "KEPT");
    g_deathFadeFrame = 5;
    Dispatch(AsciiSpeechPacket(kGuard, 400, 0, 0, 3, "a guard", "UNHEARD"));
    // The newest text is still the one from before the fade, so the packet was dropped and not
    // queued.
    EXPECT_EQ(guard->overheadTexts->text, "ALONE") << "nothing while the death fade runs";
    // The frame is a global; left at 5 it would silence the speech of later tests.
    g_deathFadeFrame = 0;
}

TEST_F(Speech, PastTheLimitTheOldestTextLeavesTheScreenAndItsSpeakerButNotTheJournal) {
    // Kept lines are never trimmed by their speaker, and 20 lines fit one stack.
    constexpr int kLimit = ServerWindowLimits::kOverheadTexts, kSpeakers = 64, kLines = 20 * kSpeakers;
    // 20 lines for each of 64 speakers make 1280, which must exceed the limit or nothing would be
    // dropped. Raising the limit that far stops the build here.
    static_assert(kLines > kLimit);
    std::vector<CMobile*> speakers;
    // The speakers stand in an 8 by 8 block around the player: number 10 gets x offset -4 + 2 and
    // y offset -4 + 1.
    for (int i = 0; i < kSpeakers; ++i)
        speakers.push_back(scene.AddMobile(0x3000 + static_cast<std::uint32_t>(i), 400, w::kStartX - 4 + i % 8,
                                           w::kStartY - 4 + i / 8, w::kStartZ, 0));
    for (int i = 0; i < kLines; ++i) {
        Dispatch(qxtest::AsciiSpeechPacket(speakers[i % kSpeakers]->serial, 400, 10, 0, 3, "someone",
                                           "line " + std::to_string(i)));
        // Checked after each line, so an overshoot that is put right later still fails.
        ASSERT_LE(CBarkGump::ShownCount(), kLimit) << i;
    }
    // Counts the gumps themselves, which shows that dropped barks have left the screen and not
    // just the counter.
    EXPECT_EQ(Barks(), kLimit);
    // The last line is number 1279, and the journal has it although older barks were dropped.
    EXPECT_EQ(Journal(), "someone: line " + std::to_string(kLines - 1));
    // Each speaker keeps the lines past the first ones dropped, newest first, on its texts and in
    // the links of its stack alike.
    for (int k = 0; k < kSpeakers; ++k) {
        // said is worked out from the line numbers, texts is read from the speaker's list and
        // stack from the barks' own links. A drop that mends one list but not the other shows up
        // as a difference.
        std::vector<std::string> said, texts, stack;
        // The survivors are the last kLimit lines, newest first. For speaker 5 they begin with
        // 1221 and go down by 64, to 1157 and on, as far as the limit reaches.
        for (int i = kLines - 1; i >= kLines - kLimit; --i)
            if (i % kSpeakers == k) said.push_back("line " + std::to_string(i));
        for (const OverheadText* t = speakers[k]->overheadTexts; t; t = t->older) {
            texts.push_back(t->text);
            // The stack is walked once, from the newest text's bark; starting again at each older
            // text would add the same barks twice.
            if (t == speakers[k]->overheadTexts)
                for (auto* b = static_cast<CBarkGump*>(t->bark); b; b = b->older) stack.push_back(b->text);
        }
        EXPECT_EQ(texts, said) << k;
        EXPECT_EQ(stack, said) << k;
    }
}

TEST_F(Speech, NumberedMessagesWithAndWithoutArguments) {
    // The packet carries a message number, and the client's own table supplies the words; this one
    // needs no argument.
    Dispatch(qxtest::LocalizedMessagePacket(kGuard, 400, 0, 0, 3, 500000, "a guard", u""));
    EXPECT_EQ(Journal(), "a guard: That is too far away.");
    Dispatch(qxtest::LocalizedMessagePacket(kGuard, 400, 0, 0, 3, qxtest::kGreetingMessage, "a guard", u"Hero"));
    EXPECT_EQ(Journal(), "a guard: Hero greets you.");
    // Both messages came in mode 0, so the second stacks on the first instead of replacing it.
    EXPECT_EQ(guard->OverheadTextCount(), 2);
    // Without a speaker the journal gets the bare message, with no name in front.
    Dispatch(qxtest::LocalizedMessagePacket(kSystem, 0, 0, 0, 3, 500000, "", u""));
    EXPECT_EQ(Journal(), "That is too far away.");
}

TEST_F(Speech, PromptsWaitForTheNextLineAndHelpTextNeedsItsObject) {
    Dispatch(qxtest::AsciiPromptPacket(0x1234, 5));
    EXPECT_TRUE(g_pendingPrompt.pending);
    EXPECT_FALSE(g_pendingPrompt.unicode);
    EXPECT_EQ(g_pendingPrompt.serial, 0x1234u);
    EXPECT_EQ(g_pendingPrompt.id, 5u);
    // A second prompt simply takes the place of the first: both the kind and the id change.
    Dispatch(qxtest::UnicodePromptPacket(0x1234, 6));
    EXPECT_TRUE(g_pendingPrompt.unicode);
    EXPECT_EQ(g_pendingPrompt.id, 6u);
    // The pending prompt is a global and would turn a later test's typed line into an answer.
    g_pendingPrompt = {};
    const int barks = Barks();
    // The payload begins with serial 0x2999, which is kNobody, followed by "hi" in two-byte
    // characters, high byte first.
    Dispatch(qxtest::Variable(0xB7, {0, 0, 0x29, 0x99, 0, 'h', 0, 'i'}));
    EXPECT_EQ(Barks(), barks);
}

TEST_F(Speech, HelpTextOpensForAKnownObjectOnly) {
    cfg::PopupHelpEnabledGiven = true;
    cfg::PopupHelpEnabled = true;
    // The unknown object comes first, while no help window exists, so a null pointer proves that
    // none was opened.
    Dispatch(qxtest::ObjectHelpTextPacket(kNobody, u"nobody"));
    EXPECT_EQ(CGumpManager::helpTextGump, nullptr);
    Dispatch(qxtest::ObjectHelpTextPacket(kGuard, u"A guard"));
    ASSERT_NE(CGumpManager::helpTextGump, nullptr);
    // The name is checked before the cast below, which would otherwise treat any gump as a help
    // window.
    ASSERT_STREQ(CGumpManager::helpTextGump->name, "helptext gump");
    EXPECT_EQ(static_cast<CHelpTextGump*>(CGumpManager::helpTextGump)->textBox->Lines().front().text, u"A guard");
}

TEST_F(Speech, ShortAndUnterminatedPacketsAreContained) {
    const int lines = TextManager::Count();
    // Each id one byte short of its fixed part.
    for (const auto& [id, fixed] : std::vector<std::pair<std::uint8_t, int>>{
             {0x1C, 44}, {0xAE, 48}, {0xC1, 48}, {0x9A, 15}, {0xC2, 19}, {0xB7, 7}}) {
        SCOPED_TRACE(id);
        // The header takes 3 bytes, so 0x1C gets 40 bytes of filler and is 43 long where its fixed
        // part needs 44. The filler is not zero, so no field ends early by chance.
        Dispatch(qxtest::Variable(id, Bytes(static_cast<std::size_t>(fixed - 4), 0x41)));
        // The same id again with nothing but its header.
        Dispatch(qxtest::Variable(id, {}));
    }
    // One check covers all twelve packets, as a line from any of them would raise the count.
    EXPECT_EQ(TextManager::Count(), lines);
    // Two of the ids, 0x9A and 0xC2, are prompts, and a cut one must not leave the client waiting
    // for an answer.
    EXPECT_FALSE(g_pendingPrompt.pending);
    // Texts that end at the packet's end, and an odd last byte.
    Bytes ascii = qxtest::AsciiSpeechPacket(kGuard, 400, 0, 0, 3, "a guard", "NOEND");
    ascii.pop_back();
    // The length field has to match the shortened packet, or the case would test a wrong length
    // instead of a missing end. Rewriting its low byte is enough while the packet stays under 256
    // bytes.
    ascii[2] = static_cast<std::uint8_t>(ascii.size());
    Dispatch(ascii);
    EXPECT_EQ(Journal(), "a guard: NOEND");
    Bytes wide = qxtest::UnicodeSpeechPacket(kGuard, 400, 0, 0, 3, "enu", "a guard", u"ODD");
    wide.resize(wide.size() - 3); // the terminator and half of the last unit
    wide[2] = static_cast<std::uint8_t>(wide.size());
    Dispatch(wide);
    // Two whole units remain, and the single byte after them is dropped instead of being read as
    // half a character.
    EXPECT_EQ(Journal(), "a guard: OD");
}

// The shard's side: typed speech comes back over the player, "hello" makes the guard answer and
// "prompt" turns the next line into the prompt's answer.
TEST_F(Speech, TheTestShardEchoesSpeechAndAnswersItsWords) {
    CNetInfo net;
    qxtest::TestShard shard;
    qxtest::SpeechResponder responder;
    shard.OnPacket([&](qxtest::TestShard& s, const Bytes& p) { responder.Answer(s, p); });
    ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    // Enters with the serial and place of the scene's player, so the shard's echoes land on the
    // same object that the test watches.
    responder.Enter(shard, {player->serial, 400, static_cast<std::uint16_t>(w::kStartX),
                            static_cast<std::uint16_t>(w::kStartY), static_cast<std::int8_t>(w::kStartZ), 2},
                    "Hero");
    // The guard is a second mobile with the shard's own serial, apart from the fixture's guard,
    // and is there only after the client has handled its packet.
    ASSERT_TRUE(qxtest::PollClientUntil([] { return CObjectManager::FindObject(qxtest::kGuardSerial) != nullptr; }));
    CDynamicObj* shardGuard = CObjectManager::FindObject(qxtest::kGuardSerial);

    g_bInWorld = true;
    cfg::SpamLimit = 1000;
    CInputWindow line;
    // The line is typed as a player would do it: each character goes into the input window, and
    // the carriage return sends it.
    for (char c : std::string("hello there\r")) line.OnChar(c);
    // The echo and the guard's answer are two texts that need not arrive together, so the wait
    // asks for both.
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return player->OverheadTextCount() == 1 && shardGuard->OverheadTextCount() == 1; }));
    EXPECT_EQ(player->overheadTexts->text, "hello there");
    EXPECT_EQ(shardGuard->overheadTexts->text, "Well met, traveller.");

    for (char c : std::string("prompt\r")) line.OnChar(c);
    // The prompt must have arrived before the next line is typed, or that line would go out as
    // ordinary speech.
    ASSERT_TRUE(qxtest::PollClientUntil([] { return g_pendingPrompt.pending; }));
    for (char c : std::string("my answer\r")) line.OnChar(c);
    ASSERT_TRUE(qxtest::PollClientUntil([] { return Journal() == "[System]: Your answer: my answer"; })) << Journal();
    // The two texts are "hello there" and "prompt"; a spoken answer would make three.
    EXPECT_EQ(player->OverheadTextCount(), 2) << "the answer was not spoken";

    for (char c : std::string("message\r")) line.OnChar(c);
    ASSERT_TRUE(qxtest::PollClientUntil([] { return Journal() == "a guard: Hero greets you."; })) << Journal();

    // "tip" opens the tips window with thirty lines; its right arrow asks for the next tip.
    cfg::LastTip = 0;
    // Searches from the front by name, since other gumps such as barks share the list; the name
    // match is what makes the cast valid.
    auto frontTips = []() -> CTipsGump* {
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling)
            if (std::strcmp(g->name, "tips gump") == 0) return static_cast<CTipsGump*>(g);
        return nullptr;
    };
    for (char c : std::string("tip\r")) line.OnChar(c);
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return frontTips() != nullptr; }));
    CTipsGump* tips = frontTips();
    EXPECT_EQ(tips->LineCount(), qxtest::kTipLineCount);
    EXPECT_STREQ(tips->Line(0), "1. Double-click to open.");
    // Copied before the next tip is asked for, because its arrival overwrites the number.
    const int shown = cfg::LastTip;
    TipsNext(tips);
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return frontTips() != nullptr; }));
    EXPECT_EQ(cfg::LastTip, shown + 1);

    // The mouse resting on the guard asks for its help text.
    cfg::PopupHelpEnabledGiven = true;
    cfg::PopupHelpEnabled = true;
    std::uint8_t request[16];
    // The request that a resting mouse would cause is built directly, so the test needs no hover
    // time; n is the length that goes out.
    const int n = BuildObjectHelpRequest(request, qxtest::kGuardSerial, 0, "enu");
    SendWorldPacket({request, static_cast<std::size_t>(n)});
    ASSERT_TRUE(qxtest::PollClientUntil([] { return CGumpManager::helpTextGump != nullptr; }));
    EXPECT_EQ(static_cast<CHelpTextGump*>(CGumpManager::helpTextGump)->textBox->Lines().front().text,
              qxtest::kGuardHelpText);
    // The fixture's TearDown does not touch the socket, so the test that opened it also has to
    // delete it and clear the pointer.
    delete g_pClientSock;
    g_pClientSock = nullptr;
}

} // namespace
