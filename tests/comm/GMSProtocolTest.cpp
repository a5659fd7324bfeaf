// The service's line protocol byte for byte: every command, mail texts and their senders, the
// replies with the windows open and closed, and the limits of commands and replies.
#include "comm/GMSProtocol.h"
#include "comm/Messenger.h"
#include "comm/ServiceTestSupport.h"
#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "login/FrontEndLists.h"
#include "render/Surfaces.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

namespace {

using servicetest::Header;
using servicetest::Reply;
using servicetest::Sent;
using Lines = std::vector<std::u16string>;

// Adds nothing to the service fixture it derives from. It gives these tests a suite name of their
// own and is the base of the mail and reply fixtures further down.
class Protocol : public servicetest::Service {};

TEST_F(Protocol, EveryCommandCodeOnTheWire) {
    struct Case {
        int code;
        std::u16string_view text, wire;
    };
    // Codes 2, 9 and 13 drop their text but keep the space after the letter. Code 7 puts a line
    // break where the others have that space, because a whole mail follows it. Codes 0 and 99 show
    // that a number outside 1 to 15 falls through to the ECHO line.
    const Case cases[] = {
        {1, u"page7", u"/g page7\r\n"},
        {2, u"ignored", u"/b \r\n"},
        {3, u"<7@h> <1@h> \"A\" (d)", u"/a <7@h> <1@h> \"A\" (d)\r\n"},
        {4, u"<1@h> \"A\" (d)", u"/d <1@h> \"A\" (d)\r\n"},
        {5, u"<1@h> \"A\" (d)", u"/v <1@h> \"A\" (d)\r\n"},
        {6, u"12", u"/r 12\r\n"},
        {7, u"To: x", u"/x\r\nTo: x\r\n"},
        {8, u"12", u"/o 12\r\n"},
        {9, u"ignored", u"/s \r\n"},
        {10, u"3 Gm", u"/i 3 Gm\r\n"},
        {11, u"3 Gm", u"/e 3 Gm\r\n"},
        {12, u"3 Gm hello", u"/m 3 Gm hello\r\n"},
        {13, u"ignored", u"/y \r\n"},
        {14, u"12 1", u"/j 12 1\r\n"},
        {15, u"q", u"/q q\r\n"},
        {0, u"leaving", u"ECHO: leaving\r\n"},
        {99, u"x", u"ECHO: x\r\n"},
    };
    // Each case runs twice: composed into a local buffer to compare the text, then sent for real,
    // so that the queue holds the commands in table order for the checks after the loop.
    for (const Case& c : cases) {
        std::u16string buffer;
        GMSComposeCommand(&buffer, c.code, c.text);
        EXPECT_EQ(buffer, c.wire) << c.code;
        EXPECT_TRUE(GMSSendCommandW(c.code, c.text));
    }
    // On the wire: little-endian units, each command ended by its 0 unit.
    const auto bytes = g_pGMSSock->Queued();
    // Guards the copy of 12 bytes that follows. Those bytes are six units of two bytes, low byte
    // first, and spell "/g pag".
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 12),
              (std::vector<std::uint8_t>{'/', 0, 'g', 0, ' ', 0, 'p', 0, 'a', 0, 'g', 0}));
    EXPECT_EQ(Sent().size(), std::size(cases));
    // Index 8 is the case with code 9, so the word "ignored" must be absent from the queue as well
    // as from the composed buffer.
    EXPECT_EQ(Sent()[8], u"/s \r\n");

    // The loop has already composed code 9 once, so the state is set to something else first.
    // Composing alone, with nothing sent, must then move it to WaitingForList.
    Messenger::state = Messenger::ListStored;
    std::u16string buffer;
    GMSComposeCommand(&buffer, 9, u"");
    EXPECT_EQ(Messenger::state, Messenger::WaitingForList);
    // A null buffer has no result to compare; the call just has to return.
    GMSComposeCommand(nullptr, 1, u"x");
}

TEST_F(Protocol, EightBitCommandsAreWidenedAndNothingLeavesWithoutAConnection) {
    // 0x80 must become the euro sign U+20AC, as in Windows code page 1252. A plain widening of the
    // byte would give U+0080 instead, while 0xE9 comes out as U+00E9 either way.
    EXPECT_TRUE(GMSSendCommandA(1, "caf\xE9 \x80"));
    EXPECT_EQ(Sent(), Lines{u"/g caf\u00E9 \u20AC\r\n"});
    // The pointer is cleared along with the delete because the send functions work through this
    // global. With it null they report failure instead of using a dead socket.
    delete g_pGMSSock;
    g_pGMSSock = nullptr;
    EXPECT_FALSE(GMSSendCommandW(1, u"x"));
    EXPECT_FALSE(GMSSendMail(false, u"1@h", u"A", false, false, u"s", false, u"b", u"t", nullptr));
    // Puts a connection back, since the test found one when it began.
    g_pGMSSock = new CGMSSock;
}

TEST_F(Protocol, ACommandOf32001UnitsIsRefusedWholeAndOneOf32000Queued) {
    // The 5 units are "/g " in front and the line break behind, so 31996 letters make a command of
    // 32001 units. The ending 0 unit does not count towards the limit.
    EXPECT_FALSE(GMSSendCommandW(1, std::u16string(32001 - 5, u'a')));
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(GMSSendCommandW(1, std::u16string(32000 - 5, u'a')));
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].size(), 32000u);
    // The same length was accepted a moment ago; now the first command still occupies the buffer.
    // The refusal must leave no partial command, hence the unchanged count below.
    EXPECT_FALSE(GMSSendCommandW(1, std::u16string(32000 - 5, u'b'))) << "the send buffer is full";
    EXPECT_EQ(Sent().size(), 1u);
}

class Mail : public Protocol {
protected:
    // Account, application, character and shard get different texts, so a From line shows which of
    // them was used. The character is the one in the selected slot, 1.
    void SetUp() override {
        Protocol::SetUp();
        std::strcpy(CApp::acctID, "account1");
        std::strcpy(CApp::name, "AppName");
        std::strcpy(g_characterSlots.slots[1].name, "Hero");
        CApp::characterSlot = 1;
        std::strcpy(ShardName, "Shard One");
    }
};

TEST_F(Mail, TextsForEachSender) {
    const std::u16string to = u"To: <3@h> \"Gm\" (dummy)\r\n";
    // With null as the sender's number the address takes OwnMessengerNumber, which is -1 here. The
    // quoted name joins the character and the shard.
    EXPECT_EQ(GMSComposeMail(u"3@h", u"Gm", false, u"Hi", u"a\r\nb", nullptr),
              to + u"From: <-1@messenger.quendaro.invalid> \"Hero of Shard One\"\r\nSubject: Hi\r\n\r\na\r\nb");
    // The flag swaps the character and shard for the bare account name, and the number passed in
    // replaces the own one.
    EXPECT_EQ(GMSComposeMail(u"3@h", u"Gm", true, u"Hi", u"b", u"77"),
              to + u"From: <77@messenger.quendaro.invalid> \"account1\"\r\nSubject: Hi\r\n\r\nb");
    // With both names empty the sender falls back to the application's name and to "Nowhere" for
    // the shard.
    ShardName[0] = 0;
    g_characterSlots.slots[1].name[0] = 0;
    OwnMessengerNumber = 12;
    EXPECT_EQ(GMSComposeMail(u"3@h", u"Gm", false, u"", u"b", nullptr),
              to + u"From: <12@messenger.quendaro.invalid> \"AppName of Nowhere\"\r\nSubject: \r\n\r\nb");
    // The number is a global that outlives this test, so it goes back to the -1 seen in the first
    // mail.
    OwnMessengerNumber = -1;
}

TEST_F(Mail, TheHelpMailIsQueuedAsCommandSevenWithAnEmptySubject) {
    EXPECT_TRUE(GMSSendMail(false, u"help@h", u"Help", false, false, u"", false, u"stuck", u"Help Email", u"help@h"));
    // The sender's text is placed before the messenger host unchanged, so "help@h" yields an
    // address with two @ signs. The last line break comes from the command, not from the mail
    // body.
    EXPECT_EQ(Sent(), Lines{u"/x\r\nTo: <help@h> \"Help\" (dummy)\r\nFrom: <help@h@messenger.quendaro.invalid> "
                            u"\"Hero of Shard One\"\r\nSubject: \r\n\r\nstuck\r\n"});
    // Unedited even with the Messages window open.
    windows.messages = MessengerRect{5, 6, 300, 200};
    EXPECT_TRUE(GMSSendMail(false, u"a", u"b", false, false, u"s", false, u"b", u"Help Email", nullptr));
    EXPECT_EQ(Sent().size(), 2u);
    EXPECT_TRUE(windows.opened.empty());
}

TEST_F(Mail, AFlagWithTheMessagesWindowOpenPreparesTheMessageInstead) {
    EXPECT_TRUE(GMSSendMail(false, u"a", u"b", false, true, u"Subj", false, u"body", u"Title", nullptr));
    EXPECT_EQ(Sent().size(), 1u) << "closed: the mail goes out as it is";
    windows.messages = MessengerRect{5, 6, 300, 200};
    // Tries the three flags one at a time, to show that a single one is enough to turn sending
    // into a prepared message. The call still returns true although nothing is queued.
    for (const auto& [choose, subject, body] : {std::tuple{true, false, false}, std::tuple{false, true, false},
                                                std::tuple{false, false, true}})
        EXPECT_TRUE(GMSSendMail(choose, u"a", u"b", false, subject, u"Subj", body, u"body", u"Title", nullptr));
    EXPECT_EQ(Sent().size(), 1u);
    ASSERT_EQ(windows.opened.size(), 3u);
    EXPECT_EQ(windows.opened[0].kind, "prepared");
    // The prepared message is given the rectangle of the Messages window, here x 5 and width 300.
    EXPECT_EQ(windows.opened[0].at.x, 5);
    EXPECT_EQ(windows.opened[0].at.width, 300);
    EXPECT_EQ(windows.preparedSubject, u"Subj");
    EXPECT_EQ(windows.preparedTitle, u"Title");
}

class Replies : public Protocol {};

TEST_F(Replies, AListInCapitalsIsStoredAndAnnouncesUnreadMail) {
    // The upper-case letter must work like the lower-case one. The extra "Read: 1" line marks the
    // message as read, which is why no announcement follows.
    Reply(u"/S\r\n" + Header(1, u"A", u"Mon, Dec 13 10:00:00 1999", u"s", u"Read: 1\r\n"));
    EXPECT_EQ(Messenger::state, Messenger::ListStored);
    EXPECT_EQ(Messenger::MessageCount(), 1);
    EXPECT_EQ(windows.refreshes, 1);
    EXPECT_TRUE(windows.systemMessages.empty()) << "all read";

    // Notes the state at the moment of the redraw. The final state alone could not show that the
    // list is redrawn before ListStored is set.
    struct StateSpy : servicetest::SpyWindows {
        void RedrawMessageList() override { seen.push_back(Messenger::state); }
        std::vector<int> seen;
    } spy;
    spy.messages = MessengerRect{};
    spy.showsList = true;
    // From here on replies act on this spy, so the fixture's own windows object no longer sees
    // them.
    SetMessengerWindows(&spy);
    Reply(u"/s\r\n" + Header(2, u"A", u"x", u"s") + Header(3, u"B", u"x", u"s"));
    EXPECT_EQ(spy.seen, std::vector<int>{Messenger::ProcessingList}) << "3 while the list is stored";
    EXPECT_EQ(Messenger::state, Messenger::ListStored);
    EXPECT_EQ(Messenger::MessageCount(), 2) << "a list replaces the one before";
    // Two unread messages give one announcement, not two.
    EXPECT_EQ(spy.systemMessages, std::vector<std::string>{"You have a new message."});
    EXPECT_EQ(spy.systemHueFont, (std::vector<std::pair<int, int>>{{0, 3}}));
}

TEST_F(Replies, ShortListsAndSystemTexts) {
    Reply(u"/s");
    EXPECT_EQ(Messenger::state, Messenger::ListStored);
    EXPECT_EQ(Messenger::MessageCount(), 0);
    // One unit after the letter is skipped, whatever it is, and the text runs to the first line
    // break. So "/KOnly" loses its O and shows "nly", and the three replies in between have
    // nothing left to show.
    Reply(u"/k First line\r\nsecond");
    Reply(u"/k");
    Reply(u"/k ");
    Reply(u"/k\r\nafter a break");
    Reply(u"/KOnly");
    EXPECT_EQ(windows.systemTexts, (Lines{u"First line", u"nly"}));
    EXPECT_EQ(windows.systemHueFont.front(), std::make_pair(43, 3));
}

TEST_F(Replies, WebPagesOnlyReachAnOpenWindow) {
    // Pages that arrive while the window is closed are dropped, not kept for later: after opening,
    // just the two later replies appear.
    Reply(u"/h\r\n<B>page</B>");
    Reply(u"/f\r\n");
    EXPECT_TRUE(windows.pages.empty());
    windows.webPageOpen = true;
    Reply(u"/h\r\n<B>page</B>");
    Reply(u"/F\r\n");
    EXPECT_EQ(windows.pages, (Lines{u"<B>page</B>", u"Cannot load the requested page."}));
}

TEST_F(Replies, AGMRequestAsksOnceAndIsIgnoredDuringAChatOrAnOpenQuestion) {
    // Fixes the screen size the question is centred on: x = (640 - 150) / 2 = 245, and y = (480 -
    // 100) / 2 = 190 for a box 100 high.
    g_screenWidth = 640;
    g_screenHeight = 480;
    Reply(u"/i\r\n42 GameMaster Bob");
    EXPECT_EQ(Messenger::gmRequestId, 42);
    EXPECT_EQ(std::u16string(Messenger::gmRequestName), u"GameMaster Bob");
    ASSERT_EQ(windows.questions.size(), 1u);
    EXPECT_EQ(windows.questions[0].kind, "A GM is requesting a chat session.");
    EXPECT_EQ(windows.questions[0].action, 51);
    EXPECT_EQ(windows.questions[0].at.x, 245);
    EXPECT_EQ(windows.questions[0].at.y, 190);
    EXPECT_EQ(windows.questions[0].at.width, 150);

    // A request that is ignored must not touch the stored number or name either, or an answer to
    // the open question would go to the wrong GM.
    windows.questionOpen = true;
    Reply(u"/i\r\n43 Other");
    windows.questionOpen = false;
    windows.chat = MessengerRect{100, 100, 200, 100};
    Reply(u"/i\r\n44 Third");
    EXPECT_EQ(windows.questions.size(), 1u);
    EXPECT_EQ(Messenger::gmRequestId, 42);
    EXPECT_EQ(std::u16string(Messenger::gmRequestName), u"GameMaster Bob");

    windows.chat.reset();
    Reply(u"/i\r\n45 " + std::u16string(300, u'g'));
    EXPECT_EQ(std::u16string(Messenger::gmRequestName), std::u16string(255, u'g'));
    // A number with no name must empty the stored name, not leave the 255 letters of the request
    // before.
    Reply(u"/i\r\n46");
    EXPECT_EQ(Messenger::gmRequestId, 46);
    EXPECT_EQ(std::u16string(Messenger::gmRequestName), u"");
}

TEST_F(Replies, ChatLinesAndTheEndOfAChat) {
    Reply(u"/m\r\n3 Gm hello");
    Reply(u"/e\r\n");
    EXPECT_TRUE(windows.chatLines.empty());
    EXPECT_TRUE(windows.informations.empty());
    windows.chat = MessengerRect{100, 60, 300, 200};
    Reply(u"/m\r\n3 Gm hello there");
    // The window gets the whole reply, the part starting at the name and the part after the name.
    // The name is not cut at its end, so it still has the text behind it.
    EXPECT_EQ(windows.chatLines, Lines{u"/m\r\n3 Gm hello there"});
    EXPECT_EQ(windows.chatNames, Lines{u"Gm hello there"});
    EXPECT_EQ(windows.chatTexts, Lines{u"hello there"});
    Reply(u"/E\r\n");
    ASSERT_EQ(windows.informations.size(), 1u);
    EXPECT_EQ(windows.informations[0].kind, "The GM has ended this chat session.");
    // The notice is centred on the chat window, whose middle is (250, 160). Half of 150 by 100 is
    // taken off, giving (175, 110).
    EXPECT_EQ(windows.informations[0].at.x, 100 + 150 - 75);
    EXPECT_EQ(windows.informations[0].at.y, 60 + 100 - 50);
    EXPECT_EQ(windows.chatsClosed, 1);
}

TEST_F(Replies, APingAsksForTheListAndAddressesReplaceTheStore) {
    Reply(u"/p\r\n");
    EXPECT_EQ(Sent(), Lines{u"/s \r\n"});
    EXPECT_EQ(Messenger::state, Messenger::WaitingForList);
    // The line with a single dot ends a list, but the second reply shows that a list without it is
    // accepted too. It leaves Cy alone, so the addresses are replaced and not appended.
    Reply(u"/b\r\n<1@h> \"Ann\" (x)\r\n<2@h> \"Bob\" (y)\r\n.\r\n");
    Reply(u"/B\r\n<3@h> \"Cy\" (z)\r\n");
    EXPECT_EQ(Messenger::AddressCount(), 1);
    EXPECT_EQ(std::u16string(Messenger::AddressAt(0)->name), u"Cy");
    Reply(u"/b\r\n.");
    EXPECT_EQ(Messenger::AddressCount(), 0);
    // An unknown letter, a text of one unit and one without a slash are ignored. The single
    // command still counted below is the list request sent for the ping.
    Reply(u"/zz");
    Reply(u"x");
    Reply(u"hello");
    EXPECT_EQ(Sent().size(), 1u);
}

class Bodies : public Replies {
protected:
    // Stores messages 5 and 6 as bodies can only be attached to listed messages, then opens the
    // Messages window with a size the tests can recognise.
    void SetUp() override {
        Replies::SetUp();
        Reply(u"/s\r\n" + Header(5, u"A", u"x", u"s") + Header(6, u"B", u"x", u"s"));
        windows.messages = MessengerRect{40, 30, 400, 300};
    }
    // Sets the three globals a body reply consults: what to do with the body, and which window
    // asked for it.
    void Ask(int action, bool fromList, bool fromRead) {
        Messenger::pendingAction = action;
        Messenger::requestFromList = fromList;
        Messenger::requestFromRead = fromRead;
    }
};

TEST_F(Bodies, EachPendingActionFromTheListOpensItsWindowOnce) {
    struct Case {
        int action;
        const char* kind;
    };
    for (const Case c : {Case{Messenger::Read, "read"}, Case{Messenger::Forward, "compose over list"},
                         Case{Messenger::Reply, "compose over list"}}) {
        windows.opened.clear();
        Ask(c.action, true, false);
        // A body reply is the message number on its own line, an empty line, then the text.
        Reply(u"/r\r\n6\r\n\r\nbody");
        ASSERT_EQ(windows.opened.size(), 1u) << c.action;
        EXPECT_EQ(windows.opened[0].kind, c.kind);
        EXPECT_EQ(windows.opened[0].number, 6);
        // The new window takes the size of the Messages window, 400 by 300, but not its x of 40.
        EXPECT_EQ(windows.opened[0].at.x, 0);
        EXPECT_EQ(windows.opened[0].at.width, 400);
        EXPECT_EQ(windows.opened[0].at.height, 300);
        EXPECT_EQ(windows.opened[0].action, c.action == Messenger::Read ? 0 : c.action);
        EXPECT_EQ(Messenger::pendingAction, Messenger::NoAction);
        // The action was cleared by the first body, so this one opens nothing, yet its text still
        // replaces the stored one.
        Reply(u"/r\r\n6\r\n\r\nbody again");
        EXPECT_EQ(windows.opened.size(), 1u) << "a second body opens no second window";
        EXPECT_EQ(Messenger::FindMessage(6)->body, u"body again");
    }
}

TEST_F(Bodies, FromTheReadWindowOnlyWhileItIsOpen) {
    Ask(Messenger::Reply, false, true);
    // The request came from the read window, which is closed. The action stays pending, so the
    // same reply succeeds once that window is open.
    Reply(u"/r\r\n5\r\n\r\nbody");
    EXPECT_TRUE(windows.opened.empty());
    EXPECT_EQ(Messenger::pendingAction, Messenger::Reply) << "nothing carried out yet";
    windows.read = MessengerRect{0, 0, 380, 280};
    Reply(u"/r\r\n5\r\n\r\nbody");
    ASSERT_EQ(windows.opened.size(), 1u);
    EXPECT_EQ(windows.opened[0].kind, "compose over read");
    EXPECT_EQ(windows.opened[0].at.width, 380);
    EXPECT_EQ(windows.opened[0].number, 5);

    // Read from the read window, an unknown number, a dead message: nothing opens.
    windows.opened.clear();
    Ask(Messenger::Read, false, true);
    Reply(u"/r\r\n5\r\n\r\nbody");
    Ask(Messenger::Reply, true, false);
    Reply(u"/r\r\n77\r\n\r\nbody");
    Reply(u"/r\r\n5\r\nDEAD\r\n");
    EXPECT_TRUE(windows.opened.empty());
    // Across the replies of this test exactly one command went out, a request for a fresh list.
    EXPECT_EQ(Sent(), Lines{u"/s \r\n"});
}

TEST_F(Bodies, ABodyWithTheMessagesWindowClosedIsDropped) {
    windows.messages.reset();
    Ask(Messenger::Read, true, false);
    Reply(u"/r\r\n5\r\n\r\nbody");
    EXPECT_EQ(Messenger::FindMessage(5)->bodyLoaded, 0);
    EXPECT_TRUE(windows.opened.empty());
}

TEST_F(Replies, AReplyOf30000UnitsIsHandledAndOneOf30001Dropped) {
    windows.webPageOpen = true;
    const std::u16string head = u"/h\r\n";
    // The limit counts the 4 units of the head, so the longest page has 29996 units. The longer
    // reply is dropped whole, not cut to fit.
    Reply(head + std::u16string(30000 - head.size(), u'p'));
    Reply(head + std::u16string(30001 - head.size(), u'q'));
    ASSERT_EQ(windows.pages.size(), 1u);
    EXPECT_EQ(windows.pages[0].size(), 30000u - head.size());
    EXPECT_EQ(windows.pages[0][0], u'p');
}

} // namespace
