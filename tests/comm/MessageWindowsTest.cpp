// The Messages and Read Message windows over the in-memory service: opening and fronting, reading a
// loaded or requested body, deleting messages and greeting cards by number (also after the store was
// replaced under a question), marking read, the button states and closing.
#include "comm/MessageWindows.h"

#include "HtmlWindowSupport.h"
#include "ServiceTestSupport.h"
#include "comm/ComposeWindows.h"
#include "comm/GMSProtocol.h"
#include "comm/HtmlBox.h"
#include "comm/Messenger.h"
#include "comm/MessengerLists.h"
#include "core/CApp.h"
#include "gumps/ButtonGump.h"
#include "gumps/Desktop.h"
#include "login/IconSlots.h"
#include "windows/PaperdollSeams.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using servicetest::Header;
using servicetest::Reply;
using servicetest::Sent;

class Messages : public testing::Test {
protected:
    // The account name set here is what the Read Message tests expect as recipient when a message
    // names none.
    void SetUp() override {
        htmltest::Start();
        g_pGMSSock = new CGMSSock;
        std::strcpy(CApp::acctID, "tester");
    }
    // The windows go while the socket object still exists, since closing the message list can send
    // to the service. The stores are static, so they are emptied here or the next test would start
    // with this one's messages and addresses.
    void TearDown() override {
        htmltest::Stop();
        delete g_pGMSSock;
        g_pGMSSock = nullptr;
        Messenger::ClearMessages();
        Messenger::ClearAddresses();
    }
    // The store holds messages 1 to count, message 1 with its body.
    static void Store(int count, std::u16string_view to = u"Ann") {
        std::u16string payload;
        for (int i = 1; i <= count; ++i) payload += Header(i, to, u"Tue, Mar 01 00:00:00 2005", u"s");
        Messenger::ParseMessages(payload);
        // The payload is the message number, an empty line and then the text. Message 2 and up
        // stay without a body, so reading them has to ask the service.
        Messenger::SetMessageBody(u"1\r\n\r\nthe first body");
    }
    static CMessageListGump* Open() {
        CGumpManager::OpenMessagesGump();
        return CMessageListGump::Instance();
    }
    // Turns a store index into a message number. The result of MessageAt is used unchecked, so the
    // index must lie within the store.
    static std::int32_t NumberAt(int index) { return Messenger::MessageAt(index)->number; }
    // Clicks a button the way the window system would: the handlers run inside a callback, and the
    // deletes they put off are carried out at the end. The button and its window may be gone when
    // this returns, so callers look at Instance or at the stores afterwards.
    static void Press(CButtonGump* b) {
        CGumpManager::EnterCallback();
        b->OnLButtonDown(1, 1);
        b->OnLButtonUp(1, 1);
        CGumpManager::LeaveCallback();
        CGumpManager::DrainDeferredDeletes();
    }
    // The notice the window asked last (its front child).
    static CMessengerNoticeGump* Notice(CGump* window) {
        // Null when the window has no child or when its front child is something else, which lets
        // a test also check that no question was asked.
        return dynamic_cast<CMessengerNoticeGump*>(window->firstChild);
    }
    // The lines sent after the first from lines. The start is clamped to the log's size, so a log
    // that has become shorter gives an empty result instead of an invalid range.
    static std::vector<std::u16string> SentSince(std::size_t from) {
        const auto all = Sent();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
    }
};

// Opening is tested twice because the second call must reuse the same window, bring it back from
// its icon and to the front, and ask for the list again.
TEST_F(Messages, OpeningAsksForTheListPlaysTheSoundAndASecondOpenRestoresTheWindow) {
    CMessageListGump* g = Open();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Sent(), (std::vector<std::u16string>{u"/s \r\n"}));
    EXPECT_TRUE(htmltest::Playing(HTMLGump::kOpenSound));
    EXPECT_EQ((std::array{g->x, g->y, g->width, g->height}), (std::array{120, 90, 400, 400}));
    EXPECT_EQ(g->title, u"Messages");
    EXPECT_NE(g->messageList, nullptr);
    EXPECT_EQ(GetDesktopWindows().messagesWindow(), g);
    MinimizeGump(g);
    // Another window is put on top so that the check on frontGump can fail if the second open does
    // not raise the list.
    gumptest::TopLevel("in front", 0, 0, 10, 10);
    EXPECT_EQ(Open(), g);
    EXPECT_FALSE(g->minimized);
    EXPECT_EQ(CGumpManager::frontGump, g);
    EXPECT_EQ(Sent(), (std::vector<std::u16string>{u"/s \r\n", u"/s \r\n"}));
    // The paperdoll's mailbag comes through the same opener.
    CGumpManager::DeleteGump(g);
    // The old window was deleted just before, so a non-null Instance can come only from this entry
    // point.
    GetPaperdollEntryPoints().OpenMessagesGump();
    EXPECT_NE(CMessageListGump::Instance(), nullptr);
}

// Message 1 has its body and is shown without a request. Message 2 has none, so the window waits
// for the reply and the old one stays up meanwhile.
TEST_F(Messages, ReadingALoadedBodyOpensAtOnceAndAnUnloadedOneWhenItArrives) {
    Store(2);
    CMessageListGump* g = Open();
    // Select takes message numbers, not store indexes; first and last are the same for a single
    // message.
    g->messageList->Select(1, 1);
    g->OnButtonPressed(MessengerMessageList::kReadButton);
    CReadMessageGump* read = CReadMessageGump::Instance();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->messageNumber, 1);
    EXPECT_EQ((std::array{read->x, read->y, read->width, read->height}), (std::array{0, 0, 450, 400}));
    EXPECT_EQ(read->mainBox->document->runs.at(0).text, u"the first body");

    const std::size_t before = Sent().size();
    g->messageList->Select(2, 2);
    g->OnButtonPressed(MessengerMessageList::kReadButton);
    EXPECT_EQ(SentSince(before), (std::vector<std::u16string>{u"/r 2\r\n"}));
    // Still the old message: the wish to read number 2 is held in pendingAction and
    // requestFromList until the body arrives.
    EXPECT_EQ(CReadMessageGump::Instance()->messageNumber, 1);
    EXPECT_EQ(Messenger::pendingAction, Messenger::Read);
    EXPECT_EQ(Messenger::requestFromList, 1);
    Reply(u"/r\r\n2\r\n\r\nsecond body");
    ASSERT_NE(CReadMessageGump::Instance(), nullptr);
    EXPECT_EQ(CReadMessageGump::Instance()->messageNumber, 2);
    // Asks about the address without following the pointer, which may refer to a deleted window by
    // now.
    EXPECT_FALSE(MemoryManager::isLive(read)); // replaced
}

// The Read Message window is made directly for message 2, whose body is not loaded, so both
// buttons have to send a request and remember what to do with the answer.
TEST_F(Messages, ReplyAndForwardInTheReadWindowAskForTheBodyFromThere) {
    Store(2);
    Open();
    auto* read = new CReadMessageGump(nullptr, 0, 0, 450, 300, 2);
    for (const int id : {HTMLGump::ReplyButton, HTMLGump::ForwardButton}) {
        const std::size_t before = Sent().size();
        Press(read->buttons[static_cast<std::size_t>(id)]);
        EXPECT_EQ(SentSince(before), (std::vector<std::u16string>{u"/r 2\r\n"}));
        // The pending action has the same value as the button's id, and one slot holds it: the
        // forward overwrites the reply asked for before it, so one arriving body opens one
        // composer.
        EXPECT_EQ(Messenger::pendingAction, id);
        EXPECT_EQ(Messenger::requestFromRead, 1);
        EXPECT_EQ(Messenger::requestFromList, 0);
    }
    // The body arrives: the forward (asked last) opens over the Read Message window.
    Reply(u"/r\r\n2\r\n\r\nbody");
    EXPECT_EQ(CReadMessageGump::Instance(), read);
    ASSERT_NE(ComposerWindow(), nullptr);
    EXPECT_EQ(ComposerWindow()->parent, read);
    EXPECT_EQ(ComposerWindow()->title, u"Forward Message");
}

// Six messages are stored and the four at indexes 1 to 4 are deleted, which leaves the first and
// the last.
TEST_F(Messages, ARangeOfFourSendsFourDeletesByTheNumbersAskedAbout) {
    Store(6);
    CMessageListGump* g = Open();
    // The numbers are copied before anything is deleted, because indexes shift as messages leave
    // the store while numbers stay with their messages.
    const std::vector<std::int32_t> asked{NumberAt(1), NumberAt(2), NumberAt(3), NumberAt(4)};
    g->messageList->Select(asked.front(), asked.back());
    Press(g->buttons[HTMLGump::DeleteButton]);
    CMessengerNoticeGump* notice = Notice(g);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->tag, CMessageListGump::kDeleteMany);
    EXPECT_EQ(notice->notice, u"Are you sure you want to delete these messages?");
    // The notice is centred in the 400 x 400 window: half its size, 130 and 95, is taken from the
    // middle, which puts it at (70, 105).
    EXPECT_EQ((std::array{notice->x, notice->y, notice->width, notice->height}),
              (std::array{400 / 2 - 130, 400 / 2 - 95, 260, 190}));
    const std::size_t before = Sent().size();
    Press(notice->buttons[HTMLGump::OkButton]);
    std::vector<std::u16string> expected;
    for (const std::int32_t n : asked) expected.push_back(u"/o " + DecimalText(n) + u"\r\n");
    // One delete line for each message, in the order of the selection.
    EXPECT_EQ(SentSince(before), expected);
    EXPECT_EQ(Messenger::MessageCount(), 2);
    EXPECT_EQ(CMessageListGump::Instance(), g);
}

// The answer must act on the numbers held when the question was asked. Going by index would delete
// whichever messages of the new list had moved into those places.
TEST_F(Messages, AStoreReplacedUnderTheQuestionDeletesOnlyTheMessagesAskedAbout) {
    Store(3);
    CMessageListGump* g = Open();
    g->messageList->Select(NumberAt(0), NumberAt(1));
    // Taken before the reply, since NumberAt would afterwards read the replaced store.
    const std::vector<std::int32_t> asked{NumberAt(0), NumberAt(1)};
    Press(g->buttons[HTMLGump::DeleteButton]);
    CMessengerNoticeGump* notice = Notice(g);
    ASSERT_NE(notice, nullptr);
    // A new list arrives: only the second message asked about is still there.
    Reply(u"/s\r\n" + Header(asked[1], u"Ann", u"x", u"s") + Header(7, u"Ann", u"x", u"s") +
          Header(8, u"Ann", u"x", u"s"));
    const std::size_t before = Sent().size();
    Press(notice->buttons[HTMLGump::OkButton]);
    // The first message asked about is no longer stored, so nothing is sent for it. The new list
    // of three loses one and keeps 7 and 8.
    EXPECT_EQ(SentSince(before), (std::vector<std::u16string>{u"/o " + DecimalText(asked[1]) + u"\r\n"}));
    EXPECT_GE(Messenger::FindMessageIndex(7), 0);
    EXPECT_GE(Messenger::FindMessageIndex(8), 0);
    EXPECT_EQ(Messenger::MessageCount(), 2);
}

// Covers both ways a card can go. The first deletion removes the address as well as the message,
// which sets up the second, where the sender is no longer stored.
TEST_F(Messages, ACardWhoseSenderIsStoredGoesWithItsAddressAndOtherwiseOnlyTheMessage) {
    Store(2);
    Messenger::ParseAddressLine(u"<5@host> \"Sender\" (card)");
    CMessageListGump* g = Open();
    g->messageList->Select(1, 1);
    Press(g->buttons[HTMLGump::DeleteCardButton]);
    CMessengerNoticeGump* notice = Notice(g);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->tag, CMessageListGump::kDeleteCard);
    EXPECT_EQ(notice->notice,
              u"This will permanently delete the greeting card you gave Sender. Are you sure you want to do this?");
    std::size_t before = Sent().size();
    Press(notice->buttons[HTMLGump::OkButton]);
    // The stored address line goes back whole after /v, and then the list is asked for again; no
    // /o line is sent for the message itself.
    EXPECT_EQ(SentSince(before), (std::vector<std::u16string>{u"/v <5@host> \"Sender\" (card)\r\n", u"/s \r\n"}));
    EXPECT_EQ(Messenger::AddressCount(), 0);
    EXPECT_EQ(Messenger::FindMessageIndex(1), -1);

    g->messageList->Select(2, 2);
    Press(g->buttons[HTMLGump::DeleteCardButton]);
    // Counted after the question is up, so that only what the OK button sends is compared.
    before = Sent().size();
    Press(Notice(g)->buttons[HTMLGump::OkButton]);
    // With no address left there is no /v line; message 2 leaves the store and the list is
    // requested again.
    EXPECT_EQ(SentSince(before), (std::vector<std::u16string>{u"/s \r\n"}));
    EXPECT_EQ(Messenger::MessageCount(), 0);
}

// The icon is painted from the unread count, so the window is minimised and drawn once before and
// once after the message is read.
TEST_F(Messages, ReadingMarksTheMessageReadAndTheIconTurnsToTheReadArt) {
    Store(1);
    CMessageListGump* g = Open();
    MinimizeGump(g);
    const ScreenRect all{0, 0, 640, 480};
    g->Draw(all);
    // Frame 1 is the one the minimised window shows; its first pixel is enough to tell the two
    // icon arts apart.
    EXPECT_EQ(g->Frame(1)->Pixels()[0], 0x7FE0); // art 4000: unread mail
    const std::size_t before = Sent().size();
    // Creating the window for a message with a loaded body is enough to mark it read and tell the
    // service; no button is pressed.
    new CReadMessageGump(nullptr, 0, 0, 450, 300, 1);
    EXPECT_EQ(SentSince(before), (std::vector<std::u16string>{u"/j 1 1\r\n"}));
    EXPECT_EQ(Messenger::CountUnread(), 0);
    g->Draw(all);
    EXPECT_EQ(g->Frame(1)->Pixels()[0], 0x3DE0); // art 4001
}

// An empty recipient decides two things: the account name stands in for it, and the body's links
// work. A message with a recipient gets the NoLinks flag.
TEST_F(Messages, AMessageWithoutRecipientShowsTheAccountAndLiveLinks) {
    Store(2);
    Messenger::ClearMessages();
    Messenger::ParseMessages(Header(3, u"", u"x", u"svc") + Header(4, u"Ann", u"x", u"mail"));
    auto* service = new CReadMessageGump(nullptr, 0, 0, 450, 300, 3);
    EXPECT_EQ(service->toText, u"tester");
    EXPECT_EQ(service->mainBox->flags, HTMLBoxFlags::ReadOnly);
    EXPECT_EQ(service->fromText, u"Sender");
    EXPECT_EQ(service->subjectText, u"svc");
    auto* mail = new CReadMessageGump(nullptr, 0, 0, 450, 300, 4);
    // Either is enough: the earlier window has been deleted, or it is no longer the one that
    // Instance returns.
    EXPECT_FALSE(MemoryManager::isLive(service) && CReadMessageGump::Instance() == service);
    EXPECT_EQ(mail->toText, u"Ann");
    EXPECT_EQ(mail->mainBox->flags, HTMLBoxFlags::ReadOnly | HTMLBoxFlags::NoLinks);
    // Number 99 is not stored. The window must still open, and it falls back to the account name
    // as it does for an empty recipient.
    auto* gone = new CReadMessageGump(nullptr, 0, 0, 450, 300, 99);
    EXPECT_EQ(gone->toText, u"tester");
}

TEST_F(Messages, ButtonsThatNeedASelectionWaitForOne) {
    Store(3);
    CMessageListGump* g = Open();
    // Refreshes the states first and then lists the disabled flags, 1 for off, in the order reply,
    // forward, delete, delete card, new message, addresses.
    auto states = [g] {
        g->UpdateButtonStates();
        std::vector<int> off;
        for (const int type : {HTMLGump::ReplyButton, HTMLGump::ForwardButton, HTMLGump::DeleteButton,
                               HTMLGump::DeleteCardButton, HTMLGump::NewMessageButton, HTMLGump::AddressesButton})
            off.push_back(g->buttons[static_cast<std::size_t>(type)]->disabled);
        return off;
    };
    EXPECT_EQ(states(), (std::vector<int>{1, 1, 1, 1, 0, 0}));
    g->messageList->Select(NumberAt(0), NumberAt(0));
    EXPECT_EQ(states(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    g->messageList->Select(NumberAt(0), NumberAt(2));
    EXPECT_EQ(states(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    // Emptying the store has to undo the selection too: the list itself is not told to deselect,
    // yet the four buttons go off again.
    Messenger::ClearMessages();
    EXPECT_EQ(states(), (std::vector<int>{1, 1, 1, 1, 0, 0}));
    // Without a selection the actions do nothing.
    const std::size_t before = Sent().size();
    // The ids go straight to the handler, past the disabled buttons, so the handler's own check
    // for a selection is what gets tested. The int casts give the braced list one element type.
    for (const int id : {int{HTMLGump::ReplyButton}, int{HTMLGump::DeleteButton}, int{HTMLGump::DeleteCardButton}, 49})
        g->OnButtonPressed(id);
    EXPECT_EQ(Sent().size(), before);
    EXPECT_EQ(Notice(g), nullptr);
}

// Closing the list ends the mail session: the service gets /y, the Read Message window closes as
// well, and an action still waiting for a body is dropped.
TEST_F(Messages, ClosingTheListTellsTheServiceAndClosesTheReadWindow) {
    Store(1);
    CMessageListGump* g = Open();
    new CReadMessageGump(nullptr, 0, 0, 450, 300, 1);
    // Set by hand so that the check for NoAction at the end has something to see cleared.
    Messenger::pendingAction = Messenger::Reply;
    const std::size_t before = Sent().size();
    Press(g->buttons[HTMLGump::CloseButton]);
    EXPECT_EQ(SentSince(before), (std::vector<std::u16string>{u"/y \r\n"}));
    EXPECT_EQ(CMessageListGump::Instance(), nullptr);
    EXPECT_EQ(CReadMessageGump::Instance(), nullptr);
    EXPECT_EQ(Messenger::pendingAction, Messenger::NoAction);
}

// The same delete question can come from the Read Message window, which then is the notice's
// parent. OK closes that window and leaves the list open.
TEST_F(Messages, TheReadWindowsDeleteClosesItAndTheListRepaints) {
    Store(2);
    CMessageListGump* g = Open();
    auto* read = new CReadMessageGump(nullptr, 0, 0, 450, 300, 1);
    // Message 1 was given by number when the window was made, so no selection in the list is
    // needed for this delete.
    Press(read->buttons[HTMLGump::DeleteButton]);
    CMessengerNoticeGump* notice = Notice(read);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->tag, CMessageListGump::kDeleteOne);
    const std::size_t before = Sent().size();
    Press(notice->buttons[HTMLGump::OkButton]);
    EXPECT_EQ(SentSince(before), (std::vector<std::u16string>{u"/o 1\r\n"}));
    EXPECT_EQ(CReadMessageGump::Instance(), nullptr);
    EXPECT_EQ(Messenger::MessageCount(), 1);
    EXPECT_EQ(CMessageListGump::Instance(), g);
}

} // namespace
