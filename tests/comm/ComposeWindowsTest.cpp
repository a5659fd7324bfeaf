// The composer, the prepared-message window, the address book, picker and description editor over a
// service connection on loopback (Send needs an open one): golden mail texts, Send's rules and its
// failures, replies and their quote, the picker's answer, and the book's card and description
// commands, also with the stores replaced between a question and its answer.
#include "comm/ComposeWindows.h"

#include "HtmlWindowSupport.h"
#include "ServiceTestSupport.h"
#include "comm/AddressWindows.h"
#include "comm/GMSProtocol.h"
#include "comm/HtmlBox.h"
#include "comm/MessageWindows.h"
#include "comm/MessengerLists.h"
#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "gumps/ButtonGump.h"
#include "login/FrontEndLists.h"
#include "support/LoopbackListener.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace {

using servicetest::Header;
using servicetest::Reply;
using servicetest::Sent;
using Lines = std::vector<std::u16string>;

// The sender line for mail written as the character. Its name is put together from the slot and
// shard names that SetUp stores, so a change there has to be made here too.
constexpr std::u16string_view kFrom = u"From: <-1@messenger.quendaro.invalid> \"Hero of Shard One\"\r\n";
// The untouched body text. A reply or forward sends it along as its first line, while a new
// message cannot be sent until it has been replaced.
constexpr std::u16string_view kPlaceholderLine = u"[Enter message body here.]\n\n";

// Gives each test a character on a shard, an open service connection, two stored messages and
// three address entries. What the windows send piles up in Sent(), so tests note its size first
// and compare only what came after.
class Compose : public testing::Test {
protected:
    void SetUp() override {
        htmltest::Start();
        std::strcpy(CApp::acctID, "tester");
        // The name goes into the slot that characterSlot selects below; the two must agree or the
        // sender line loses the name.
        std::strcpy(g_characterSlots.slots[1].name, "Hero");
        CApp::characterSlot = 1;
        std::strcpy(ShardName, "Shard One");
        service.emplace(0x7F000006);
        // Replaces the dialling with a socket joined to the loopback listener. The step has to be
        // in place before Connect, and it holds this fixture's address, so TearDown puts an empty
        // one in its place.
        CGMSSock::SetConnectStep([this](std::uint16_t, platform::SOCKET& socket) {
            socket = service->ConnectTo();
            return socket != platform::INVALID_SOCKET;
        });
        g_pGMSSock = new CGMSSock;
        ASSERT_TRUE(g_pGMSSock->Connect(CGMSSock::kServicePort));
        ASSERT_TRUE(ServiceConnectionOpen());
        // Message 1 from the card <5@host> "Sender" (card), its body loaded; message 2 from nobody stored.
        Messenger::ParseMessages(Header(1, u"Ann", u"Tue, Mar 01 00:00:00 2005", u"hello") +
                                 Header(2, u"Ann", u"Tue, Mar 01 00:00:00 2005", u"other"));
        // A body arrives as the message id, an empty line and the text. Message 2 gets none here,
        // so tests that need one load it themselves.
        Messenger::SetMessageBody(u"1\r\n\r\nthe first body");
        // Each entry is an address, a quoted name and a description in brackets, and a lone dot
        // ends the list. The description \x02 makes the third entry a flagged one, which is shown,
        // signed and edited differently.
        Messenger::ParseAddresses(u"<5@host> \"Sender\" (card)\r\n<7@host> \"Bob\" (friend)\r\n<3@gm> \"Gm\" (\x02)\r\n.");
    }
    // The test install is stopped before the connection is deleted. The global pointer, both
    // stores and the names are then emptied, so nothing carries over into the next test.
    void TearDown() override {
        htmltest::Stop();
        CGMSSock::SetConnectStep({});
        delete g_pGMSSock;
        g_pGMSSock = nullptr;
        Messenger::ClearMessages();
        Messenger::ClearAddresses();
        ShardName[0] = 0;
        g_characterSlots.slots[1].name[0] = 0;
        CApp::characterSlot = 0;
    }

    static CMessageListGump* Open() {
        CGumpManager::OpenMessagesGump();
        return CMessageListGump::Instance();
    }
    // Calls the window's handler directly and so gets past a greyed button; tests use this to show
    // that the handler refuses by itself. The handler may close the window, hence the callback
    // bracket, and the caller must not count on g afterwards.
    static void Press(CGump* g, int id) {
        CGumpManager::EnterCallback();
        g->OnButtonPressed(id);
        CGumpManager::LeaveCallback();
    }
    // Goes through the button's own mouse handlers, unlike Press, so that a check box really
    // changes its state.
    static void Click(CButtonGump* b) {
        CGumpManager::EnterCallback();
        b->OnLButtonDown(1, 1);
        b->OnLButtonUp(1, 1);
        CGumpManager::LeaveCallback();
    }
    // Looks at the first child only, which is where a question just opened is found. The result is
    // null when that child is of another kind.
    static CMessengerNoticeGump* Notice(CGump* window) { return dynamic_cast<CMessengerNoticeGump*>(window->firstChild); }
    // Button states are worked out on request, so they are refreshed before one is read. The
    // window must have a button of this type; some windows leave entries of the table null.
    static int Disabled(const HTMLGump* g, int type) {
        const_cast<HTMLGump*>(g)->UpdateButtonStates();
        return g->buttons[static_cast<std::size_t>(type)]->disabled;
    }
    // The focus comes first because it takes the placeholder away; otherwise the text would be
    // added to it.
    static void Type(HTMLBox* box, std::u16string_view text) {
        box->FocusStart();
        box->InsertText(text);
    }
    // Gives the entry's place in the store as it is now, or -1. A place is good only until the
    // store is replaced, so tests look it up again each time.
    static int AddressIndex(std::u16string_view address) {
        for (int i = 0; i < Messenger::AddressCount(); ++i)
            if (address == Messenger::AddressAt(i)->address) return i;
        return -1;
    }
    // Opens the picker from the composer's To box, chooses the entry and presses OK.
    static void Choose(CComposerBase* composer, std::u16string_view address) {
        Press(composer, kPickerTag);
        CAddressPickerGump* picker = CAddressPickerGump::Instance();
        // A failed assert leaves only this helper and not the test that called it.
        ASSERT_NE(picker, nullptr);
        picker->addressList->SelectIndex(AddressIndex(address));
        Press(picker, HTMLGump::OkButton);
    }
    // The start is held to the size of the list, so a count that is too large gives an empty
    // result.
    static std::vector<std::u16string> SentSince(std::size_t from) {
        const auto all = Sent();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
    }
    // Mail goes out as the /x command on a line of its own, then the mail text, then a closing
    // line break.
    static std::u16string Mail(std::u16string_view mail) { return u"/x\r\n" + std::u16string(mail) + u"\r\n"; }

    // Declared before the listener, so it is built first and destroyed last, and the sockets stay
    // started for as long as the listener lives.
    CNetInfo net; // the sockets' start-up
    std::optional<qxtest::LoopbackListener> service;
};

TEST_F(Compose, ANewMessageChoosesItsRecipientAndSendsWithTheSubjectPlaceholderEmpty) {
    CMessageListGump* list = Open();
    Press(list, HTMLGump::NewMessageButton);
    auto* composer = dynamic_cast<CMessageComposeGump*>(ComposerWindow());
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(composer->parent, list);
    EXPECT_EQ((std::array{composer->x, composer->y, composer->width, composer->height}), (std::array{5, 5, 450, 400}));
    EXPECT_EQ(composer->title, u"Send Message");
    EXPECT_EQ(composer->toBox->document->runs.at(0).text, u"[Click here to select recipient.]");
    EXPECT_EQ(composer->toBox->flags, 0x337);
    EXPECT_EQ(composer->fromText, u"Hero of Shard One");
    EXPECT_EQ(composer->subjectBox->document->runs.at(0).text, u"[Enter message subject here.]");
    EXPECT_EQ(Disabled(composer, HTMLGump::SendButton), 1) << "no recipient";
    // Only one composer is open at a time, so the list greys its New button until this one closes.
    EXPECT_EQ(Disabled(list, HTMLGump::NewMessageButton), 1);

    Choose(composer, u"7@host");
    EXPECT_EQ(Disabled(composer, HTMLGump::SendButton), 1) << "the body is the placeholder";
    Type(composer->mainBox, u"Hello Bob");
    EXPECT_EQ(Disabled(composer, HTMLGump::SendButton), 0);
    // Counted right before Send, which keeps the traffic of opening the windows out of the
    // comparison.
    const std::size_t before = Sent().size();
    Press(composer, HTMLGump::SendButton);
    // The two placeholders are treated differently: the one in the subject goes out as an empty
    // subject, while the one in the body has blocked Send until now.
    EXPECT_EQ(SentSince(before),
              Lines{Mail(u"To: <7@host> \"Bob\" (friend)\r\n" + std::u16string(kFrom) + u"Subject: \r\n\r\nHello Bob")});
    EXPECT_EQ(ComposerWindow(), nullptr);
    EXPECT_EQ(Disabled(list, HTMLGump::NewMessageButton), 0);
}

TEST_F(Compose, AReplyToAStoredSenderShowsTheCardAndSendsAtOnceWithItsQuote) {
    CMessageListGump* list = Open();
    list->messageList->Select(1, 1);
    std::size_t before = Sent().size();
    Press(list, HTMLGump::ReplyButton);
    auto* reply = dynamic_cast<CMessageComposeGump*>(ComposerWindow());
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(SentSince(before), Lines{u"/j 1 1\r\n"}) << "the replied message is read";
    EXPECT_EQ(reply->title, u"Reply To Message");
    // The recipient of this reply is settled, so there is a fixed text in place of the box that
    // opens the picker.
    EXPECT_EQ(reply->toBox, nullptr);
    // The name and description come from the stored card, not from the name "Ann" in the message
    // header.
    EXPECT_EQ(reply->toText, u"Sender (card)");
    EXPECT_EQ(reply->subjectBox->document->runs.at(0).text, u"Re: hello");
    EXPECT_EQ(reply->checkBoxCaption, u"Include Original Message");
    // A reply may go out with its body untouched, unlike a new message.
    EXPECT_EQ(Disabled(reply, HTMLGump::SendButton), 0);
    EXPECT_EQ(Disabled(list, HTMLGump::ReplyButton), 1);
    EXPECT_EQ(Disabled(list, HTMLGump::ForwardButton), 1);
    const std::u16string head = u"To: <5@host> \"Sender\" (card)\r\n" + std::u16string(kFrom) + u"Subject: Re: hello\r\n\r\n";
    // The first run goes out bare and each later one inside its own BQ pair with a line break
    // added before the closing tag. The quote's text run already ends in two breaks, so three
    // stand there, and the empty last run leaves a pair with only the break.
    const std::u16string quoted = head + std::u16string(kPlaceholderLine) + u"<BQ>\nthe first body\n\n\n</BQ><BQ>\n</BQ>";
    EXPECT_EQ(reply->MailText(), quoted);

    // The check box hides the quote and leaves it out, and brings it back.
    Click(reply->buttons[HTMLGump::CheckBoxButton]);
    EXPECT_FALSE(reply->quoteIncluded);
    // Unticking only sets a flag that limits the document to its first run. The quoted runs stay
    // in the document, so ticking again gives exactly the same mail.
    EXPECT_TRUE(reply->mainBox->document->flags & HTMLBoxFlags::FirstRunOnly);
    EXPECT_EQ(reply->MailText(), head + std::u16string(kPlaceholderLine));
    Click(reply->buttons[HTMLGump::CheckBoxButton]);
    EXPECT_FALSE(reply->mainBox->document->flags & HTMLBoxFlags::FirstRunOnly);
    EXPECT_EQ(reply->MailText(), quoted);

    before = Sent().size();
    Press(reply, HTMLGump::SendButton);
    EXPECT_EQ(SentSince(before), Lines{Mail(quoted)});
    EXPECT_EQ(ComposerWindow(), nullptr);
}

TEST_F(Compose, AReplyToASenderNotStoredCannotBeSent) {
    // With the body already stored, Reply opens the composer at once; without it the window would
    // first have to ask for the text.
    Messenger::SetMessageBody(u"2\r\n\r\nb");
    CMessageListGump* list = Open();
    list->messageList->Select(2, 2);
    // The new list holds one entry that does not match the sender, so a reply that simply took the
    // first card would be caught.
    Messenger::ClearAddresses();
    Messenger::ParseAddresses(u"<8@host> \"Other\" (x)\r\n.");
    Press(list, HTMLGump::ReplyButton);
    CComposerBase* reply = ComposerWindow();
    ASSERT_NE(reply, nullptr);
    // The window opens all the same, but with no recipient it shows the placeholder and keeps Send
    // greyed.
    EXPECT_FALSE(reply->recipient);
    EXPECT_EQ(reply->toText, u"[Click here to select recipient.]");
    EXPECT_EQ(Disabled(reply, HTMLGump::SendButton), 1);
}

TEST_F(Compose, AForwardOfFormattedTextQuotesEveryRunAndItsLinksStayDead) {
    // Bold text and a link split the body into several runs, which the quote has to wrap one by
    // one.
    Messenger::SetMessageBody(u"2\r\n\r\nplain <B>bold</B> <A INT HREF=\"page\">link</A>");
    auto* forward = new CMessageComposeGump(Open(), 0, 0, 450, 400, std::nullopt, std::nullopt, 2);
    EXPECT_EQ(forward->title, u"Forward Message");
    EXPECT_EQ(forward->subjectBox->document->runs.at(0).text, u"Fwd: other");
    EXPECT_EQ(forward->mainBox->flags, HTMLBoxFlags::NoLinks);
    // A forward always carries its quote, so it has no check box to leave it out.
    EXPECT_EQ(forward->buttons[HTMLGump::CheckBoxButton], nullptr);
    // A forward starts without a recipient, unlike a reply to a stored sender.
    Choose(forward, u"7@host");
    const auto& runs = forward->mainBox->document->runs;
    std::u16string body(kPlaceholderLine);
    // Starts at 1 because run 0 is the placeholder, which is sent without quote tags. The expected
    // text is built from the document itself and so follows the way the body was split.
    for (std::size_t i = 1; i < runs.size(); ++i) body += u"<BQ>" + runs[i].text + u"\n</BQ>";
    // Makes sure that the loop had several runs to wrap; a body that came through as one block
    // would otherwise pass unnoticed.
    EXPECT_GE(runs.size(), 4u);
    EXPECT_EQ(forward->MailText(),
              u"To: <7@host> \"Bob\" (friend)\r\n" + std::u16string(kFrom) + u"Subject: Fwd: other\r\n\r\n" + body);
    EXPECT_NE(body.find(u"<BQ>bold\n</BQ>"), std::u16string::npos);

    // The quoted link is no link: a click on it asks for no page.
    EXPECT_TRUE(forward->mainBox->document->links.empty());
    const std::size_t before = Sent().size();
    // Clicks down the whole height in steps of 6 pixels, so the link's line is hit wherever the
    // layout has put it.
    for (int y = 0; y < forward->mainBox->height; y += 6) {
        forward->mainBox->OnLButtonDown(30, y);
        forward->mainBox->OnLButtonUp(30, y);
    }
    EXPECT_EQ(SentSince(before), Lines{});
}

TEST_F(Compose, SendWithTheConnectionClosedOrFullKeepsTheWindowAndItsDraft) {
    // The entry is given at construction, so only the body is missing before Send is allowed.
    auto* composer = new CMessageComposeGump(Open(), 5, 5, 450, 400, *Messenger::AddressAt(AddressIndex(u"7@host")),
                                             std::nullopt, std::nullopt);
    Type(composer->mainBox, u"draft");
    EXPECT_EQ(Disabled(composer, HTMLGump::SendButton), 0);
    // Full: the mail does not fit the send buffer.
    ASSERT_TRUE(g_pGMSSock->QueueMessage(std::u16string(CGMSSock::kBufferSize / 2 - 10, u'f')));
    Press(composer, HTMLGump::SendButton);
    // The window closes only after the mail was accepted for sending. Closing it on a failure
    // would lose the draft.
    EXPECT_EQ(ComposerWindow(), composer);
    EXPECT_EQ(composer->mainBox->document->runs.at(0).text, u"draft");
    // Closed: Send is greyed and does nothing.
    g_pGMSSock->Close();
    EXPECT_EQ(Disabled(composer, HTMLGump::SendButton), 1);
    // Press gets past the greyed button, so this shows that the handler checks the connection
    // itself.
    Press(composer, HTMLGump::SendButton);
    EXPECT_EQ(ComposerWindow(), composer);
}

TEST_F(Compose, TheChosenEntryIsSentToAfterTheAddressStoreWasReplaced) {
    auto* composer = new CMessageComposeGump(Open(), 5, 5, 450, 400, std::nullopt, std::nullopt, std::nullopt);
    Choose(composer, u"7@host");
    Type(composer->mainBox, u"hi");
    // The answer replaces the whole store with two other cards, so Bob's entry is gone before
    // Send. The composer must have its own copy, since an index or pointer into the store would
    // now reach someone else or nothing.
    Reply(u"/b\r\n<1@host> \"Ann\" (a)\r\n<2@host> \"Cid\" (c)\r\n.");
    const std::size_t before = Sent().size();
    Press(composer, HTMLGump::SendButton);
    EXPECT_EQ(SentSince(before),
              Lines{Mail(u"To: <7@host> \"Bob\" (friend)\r\n" + std::u16string(kFrom) + u"Subject: \r\n\r\nhi")});
}

TEST_F(Compose, ThePickersOkSetsRecipientToAndFromAndCancelChangesNothing) {
    auto* composer = new CMessageComposeGump(Open(), 5, 5, 450, 400, std::nullopt, std::nullopt, std::nullopt);
    Press(composer, kPickerTag);
    CAddressPickerGump* picker = CAddressPickerGump::Instance();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->title, u"Addresses");
    EXPECT_EQ((std::array{picker->x, picker->y, picker->width, picker->height}), (std::array{112, 100, 400, 200}));
    picker->addressList->SelectIndex(AddressIndex(u"7@host"));
    // An entry is selected at this point, so the cancel shows that a selection alone does not
    // change the composer; only OK does.
    Press(picker, HTMLGump::CancelButton);
    EXPECT_EQ(CAddressPickerGump::Instance(), nullptr);
    EXPECT_FALSE(composer->recipient);
    EXPECT_EQ(composer->toBox->document->runs.at(0).text, u"[Click here to select recipient.]");

    // A flagged entry: the mail goes out as the account.
    Choose(composer, u"3@gm");
    ASSERT_TRUE(composer->recipient);
    EXPECT_EQ(std::u16string(composer->recipient->address), u"3@gm");
    // For a flagged entry the box shows the name alone, without the description mark.
    EXPECT_EQ(composer->toBox->document->runs.at(0).text, u"Gm");
    EXPECT_EQ(composer->fromText, u"tester");
    Choose(composer, u"7@host");
    EXPECT_EQ(composer->toBox->document->runs.at(0).text, u"Bob (friend)");
    // The sender is worked out again at each choice, so an ordinary card after a flagged one
    // brings the character's name back.
    EXPECT_EQ(composer->fromText, u"Hero of Shard One");
    EXPECT_EQ(CAddressPickerGump::Instance(), nullptr);
}

TEST_F(Compose, APickerWhoseComposerHasGoneReportsNothing) {
    auto* first = new CMessageComposeGump(Open(), 5, 5, 450, 400, std::nullopt, std::nullopt, std::nullopt);
    Press(first, kPickerTag);
    ASSERT_NE(CAddressPickerGump::Instance(), nullptr);
    // A second composer closes the first, without a question, and its picker.
    auto* second = new CMessageComposeGump(CMessageListGump::Instance(), 5, 5, 450, 400, std::nullopt, std::nullopt,
                                           std::nullopt);
    EXPECT_FALSE(MemoryManager::isLive(first));
    EXPECT_EQ(CAddressPickerGump::Instance(), nullptr);
    EXPECT_EQ(ComposerWindow(), second);

    // A picker left owned by a window that is not the composer answers nothing.
    auto* stray = new CAddressPickerGump(first, 0, 0, 400, 200);
    // An entry is selected so that OK has something to report. The recipient then stays unset
    // because of the picker's owner, not because nothing was chosen.
    stray->addressList->SelectIndex(0);
    Press(stray, HTMLGump::OkButton);
    EXPECT_FALSE(second->recipient);
    // The picker closes on OK even though its answer went nowhere.
    EXPECT_EQ(CAddressPickerGump::Instance(), nullptr);
    // The composer's own picker goes with it.
    Press(second, kPickerTag);
    CGumpManager::DeleteGump(second);
    EXPECT_EQ(CAddressPickerGump::Instance(), nullptr);
}

TEST_F(Compose, CancelAsksBeforeDiscarding) {
    auto* composer = new CMessageComposeGump(Open(), 5, 5, 450, 400, std::nullopt, std::nullopt, std::nullopt);
    Press(composer, HTMLGump::CancelButton);
    CMessengerNoticeGump* question = Notice(composer);
    ASSERT_NE(question, nullptr);
    // The tag tells the composer which question an answer belongs to.
    EXPECT_EQ(question->tag, CComposerBase::kDiscardTag);
    EXPECT_EQ(question->notice, u"You have not sent this message. Are you sure you want to discard it?");
    // Centred in the composer, in its own coordinates: 225 - 130 = 95 across and 200 - 95 = 105
    // down.
    EXPECT_EQ((std::array{question->x, question->y, question->width, question->height}),
              (std::array{450 / 2 - 130, 400 / 2 - 95, 260, 190}));
    // Cancel here answers the question and not the composer, so the message is kept and the next
    // Cancel has to ask again.
    Press(question, HTMLGump::CancelButton);
    EXPECT_EQ(ComposerWindow(), composer);
    Press(composer, HTMLGump::CancelButton);
    Press(Notice(composer), HTMLGump::OkButton);
    EXPECT_EQ(ComposerWindow(), nullptr);
    EXPECT_FALSE(MemoryManager::isLive(composer));
}

TEST_F(Compose, TabInTheSubjectGoesToTheBody) {
    auto* composer = new CMessageComposeGump(Open(), 5, 5, 450, 400, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(composer->subjectBox->userValue, 1);
    // Moving on to the body gives it the focus, which removes the placeholder as a click into it
    // would.
    composer->OnTabKey();
    EXPECT_EQ(CGumpManager::textFocusGump, composer->mainBox);
    EXPECT_EQ(composer->mainBox->document->runs.at(0).text, u"") << "the placeholder goes";
}

TEST_F(Compose, PreparedMessagesWithAPresetOrAChosenRecipient) {
    Open();
    // Preset recipient: the "dummy" description, the given subject; Send once the body is written.
    ASSERT_TRUE(GMSSendMail(false, u"9@help", u"Helper", false, false, u"Stuck", true, u"", u"Help Email", nullptr));
    auto* preset = dynamic_cast<CNewMessageGump*>(ComposerWindow());
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->title, u"Help Email");
    EXPECT_EQ(preset->toText, u"Helper");
    EXPECT_EQ(preset->toBox, nullptr);
    EXPECT_EQ(preset->subjectBox->flags, 0x137);
    // No flags leave the body open for typing; the second window below gets a read-only one
    // because its text is given.
    EXPECT_EQ(preset->mainBox->flags, 0);
    EXPECT_EQ(Disabled(preset, HTMLGump::SendButton), 1);
    Type(preset->mainBox, u"help me");
    EXPECT_EQ(Disabled(preset, HTMLGump::SendButton), 0);
    std::size_t before = Sent().size();
    Press(preset, HTMLGump::SendButton);
    // The window shows only "Helper", but the mail carries the fixed description "dummy", since a
    // preset recipient has no card to take one from.
    EXPECT_EQ(SentSince(before), Lines{Mail(u"To: <9@help> \"Helper\" (dummy)\r\n" + std::u16string(kFrom) +
                                            u"Subject: Stuck\r\n\r\nhelp me")});
    EXPECT_EQ(ComposerWindow(), nullptr);

    // Chosen recipient, sent as the account until a card is chosen; a given body is sent as it is.
    ASSERT_TRUE(GMSSendMail(true, u"", u"", true, true, u"", false, u"the body", u"", nullptr));
    auto* chosen = dynamic_cast<CNewMessageGump*>(ComposerWindow());
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->title, u"Send Message");
    EXPECT_EQ(chosen->fromText, u"tester");
    EXPECT_EQ(chosen->mainBox->flags, HTMLBoxFlags::ReadOnly);
    // The given body counts as written, so the missing recipient is all that holds Send back.
    EXPECT_EQ(Disabled(chosen, HTMLGump::SendButton), 1);
    Choose(chosen, u"7@host");
    EXPECT_EQ(chosen->toBox->document->runs.at(0).text, u"Bob (friend)");
    EXPECT_EQ(Disabled(chosen, HTMLGump::SendButton), 0);
    before = Sent().size();
    Press(chosen, HTMLGump::SendButton);
    // The window was opened to send as the account, yet choosing an ordinary card changes the
    // sender to the character.
    EXPECT_EQ(SentSince(before), Lines{Mail(u"To: <7@host> \"Bob\" (friend)\r\n" + std::u16string(kFrom) +
                                            u"Subject: \r\n\r\nthe body")});
}

TEST_F(Compose, TheMessageWindowsButtonsOpenTheWindowsAndFollowAComposer) {
    Messenger::SetMessageBody(u"2\r\n\r\nsecond");
    CMessageListGump* list = Open();
    Press(list, HTMLGump::AddressesButton);
    CAddressBookGump* book = CAddressBookGump::Instance();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->title, u"Addresses");
    EXPECT_EQ((std::array{book->x, book->y, book->width, book->height}), (std::array{100, 100, 400, 400}));

    // A body that arrives for a pending reply opens the composer over the window that asked.
    auto* read = new CReadMessageGump(nullptr, 0, 0, 450, 300, 1);
    // Clearing the store and reading the header again drops the loaded body while the read window
    // stays open on message 1. Reply then has to ask for the text and wait.
    Messenger::ClearMessages();
    Messenger::ParseMessages(Header(1, u"Ann", u"x", u"hello"));
    Press(read, HTMLGump::ReplyButton);
    EXPECT_EQ(ComposerWindow(), nullptr);
    // The body arrives for the message that was waiting, and only now does the composer open.
    Reply(u"/r\r\n1\r\n\r\nnew body");
    auto* reply = dynamic_cast<CMessageComposeGump*>(ComposerWindow());
    ASSERT_NE(reply, nullptr);
    // The composer belongs to the window whose Reply was pressed and not to the list, even though
    // the answer came in later.
    EXPECT_EQ(reply->parent, read);
    EXPECT_TRUE(reply->replying);
    EXPECT_EQ(Disabled(read, HTMLGump::ReplyButton), 1);
    EXPECT_EQ(Disabled(read, HTMLGump::ForwardButton), 1);
    // An open composer blocks only what would start another one; deleting stays possible.
    EXPECT_EQ(Disabled(read, HTMLGump::DeleteButton), 0);
    EXPECT_EQ(Disabled(book, HTMLGump::SendButton), 1);

    // A press in the composer brings its picker along to the front.
    Press(reply, kPickerTag);
    CAddressPickerGump* picker = CAddressPickerGump::Instance();
    ASSERT_NE(picker, nullptr);
    // Another window is put in front first, so that the press has an order to change.
    read->BringToFront(false);
    reply->OnLButtonDown(2, 2);
    reply->OnLButtonUp(2, 2);
    EXPECT_EQ(CGumpManager::frontGump, picker);

    // Closing the Messages window takes all of them along.
    CGumpManager::DeleteGump(list);
    EXPECT_EQ(ComposerWindow(), nullptr);
    EXPECT_EQ(CAddressBookGump::Instance(), nullptr);
    EXPECT_EQ(CAddressPickerGump::Instance(), nullptr);
}

class Book : public Compose {
protected:
    // Opens the book with the list's own button, so these tests take the same way in as a player.
    CAddressBookGump* OpenBook() {
        Press(Open(), HTMLGump::AddressesButton);
        return CAddressBookGump::Instance();
    }
};

TEST_F(Book, DeletingAGivenCardSendsItsEntryThenAsksForTheList) {
    CAddressBookGump* book = OpenBook();
    ASSERT_NE(book, nullptr);
    book->addressList->SelectIndex(AddressIndex(u"7@host"));
    Press(book, HTMLGump::DeleteCardButton);
    CMessengerNoticeGump* question = Notice(book);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->notice,
              u"This will permanently delete the greeting card you gave Bob (friend). Are you sure you want to do this?");
    const std::size_t before = Sent().size();
    Press(question, HTMLGump::OkButton);
    // The order matters: the deletion goes out before the request for a fresh list, so the list
    // that comes back no longer has the card.
    EXPECT_EQ(SentSince(before), (Lines{u"/v <7@host> \"Bob\" (friend)\r\n", u"/s \r\n"}));
    EXPECT_EQ(AddressIndex(u"7@host"), -1);
    // The entry leaves the local store at once, three down to two, without waiting for the
    // service's answer.
    EXPECT_EQ(Messenger::AddressCount(), 2);
}

TEST_F(Book, EditingADescriptionStoresItAndSendsItWithTheOwnAddress) {
    CAddressBookGump* book = OpenBook();
    book->addressList->SelectIndex(AddressIndex(u"7@host"));
    Press(book, HTMLGump::EditDescriptionButton);
    auto* editor = dynamic_cast<CEditDescriptionGump*>(book->firstChild);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title, u"Edit Description");
    // The name is fixed text; only the description is in the box and can be edited.
    EXPECT_EQ(editor->notice, u"Bob");
    EXPECT_EQ(editor->mainBox->document->runs.at(0).text, u"friend");
    EXPECT_EQ((std::array{editor->x, editor->y, editor->width, editor->height}), (std::array{75, 125, 250, 150}));
    // Set directly in the document, because typing at the start would add to "friend" and not
    // replace it.
    editor->mainBox->document->runs[0].text = u"best friend";
    const std::size_t before = Sent().size();
    Press(editor, HTMLGump::OkButton);
    // The own address comes first, then the whole entry with its new description.
    EXPECT_EQ(SentSince(before),
              Lines{u"/a <-1@messenger.quendaro.invalid> <7@host> \"Bob\" (best friend)\r\n"});
    EXPECT_EQ(std::u16string(Messenger::AddressAt(AddressIndex(u"7@host"))->description), u"best friend");
    EXPECT_EQ(book->addressList->Selection(), AddressIndex(u"7@host")) << "still chosen";
    EXPECT_FALSE(MemoryManager::isLive(editor));

    // Cancel sends nothing.
    Press(book, HTMLGump::EditDescriptionButton);
    Press(book->firstChild, HTMLGump::CancelButton);
    // One more than before is the /a command above, so the second editor has added nothing.
    EXPECT_EQ(Sent().size(), before + 1);
}

TEST_F(Book, AnswersAfterTheStoreShrankActOnlyOnTheEntryAskedAbout) {
    CAddressBookGump* book = OpenBook();
    book->addressList->SelectIndex(AddressIndex(u"7@host"));
    Press(book, HTMLGump::DeleteCardButton);
    CMessengerNoticeGump* question = Notice(book);
    ASSERT_NE(question, nullptr);
    // The question is still about Bob, but the store now holds only Ann. The answer must look for
    // the entry it asked about and, finding none, neither send nor delete.
    Reply(u"/b\r\n<1@host> \"Ann\" (a)\r\n.");
    std::size_t before = Sent().size();
    Press(question, HTMLGump::OkButton);
    EXPECT_EQ(SentSince(before), Lines{});
    EXPECT_EQ(Messenger::AddressCount(), 1);

    // Asked about Ann's card; the store then holds Bob alone at Ann's index.
    book->addressList->SelectIndex(0);
    Press(book, HTMLGump::EditDescriptionButton);
    auto* editor = dynamic_cast<CEditDescriptionGump*>(book->firstChild);
    ASSERT_NE(editor, nullptr);
    // Bob now stands at index 0, where Ann was when the editor opened. Going by index would give
    // him Ann's description "a", so the entry has to be compared as well.
    Reply(u"/b\r\n<7@host> \"Bob\" (friend)\r\n.");
    before = Sent().size();
    Press(editor, HTMLGump::OkButton);
    EXPECT_EQ(SentSince(before), Lines{});
    EXPECT_EQ(std::u16string(Messenger::AddressAt(0)->description), u"friend");
    // Deleting with the store emptied under the question.
    book->addressList->SelectIndex(0);
    Press(book, HTMLGump::DeleteCardButton);
    question = Notice(book);
    Messenger::ClearAddresses();
    Press(question, HTMLGump::OkButton);
    // The count dates from before the editor's OK, so this covers that answer and the deletion
    // together.
    EXPECT_EQ(SentSince(before), Lines{});
}

TEST_F(Book, AFlaggedEntryCanBeWrittenToButNotDeletedOrEdited) {
    CAddressBookGump* book = OpenBook();
    // Gives Send, Delete and Edit in that order, each refreshed at the call, so the same lambda
    // serves after every change of selection.
    auto states = [book] {
        return std::vector<int>{Disabled(book, HTMLGump::SendButton), Disabled(book, HTMLGump::DeleteCardButton),
                                Disabled(book, HTMLGump::EditDescriptionButton)};
    };
    EXPECT_EQ(states(), (std::vector<int>{1, 1, 1})) << "nothing chosen";
    book->addressList->SelectIndex(AddressIndex(u"3@gm"));
    EXPECT_EQ(states(), (std::vector<int>{0, 1, 1}));
    // Both buttons are greyed for a flagged entry, but Press reaches the handler anyway, which has
    // to refuse by itself.
    Press(book, HTMLGump::DeleteCardButton);
    Press(book, HTMLGump::EditDescriptionButton);
    // The book's own boxes and buttons are children too, so the whole chain is walked and only a
    // child that is an HTML window would count as a question.
    for (CGump* c = book->firstChild; c; c = c->nextSibling) EXPECT_EQ(HTMLGump::Of(c), nullptr) << "no question asked";
    book->addressList->SelectIndex(AddressIndex(u"7@host"));
    EXPECT_EQ(states(), (std::vector<int>{0, 0, 0}));

    // Send Message writes to the entry, and is greyed while the composer is open.
    Press(book, HTMLGump::SendButton);
    CComposerBase* composer = ComposerWindow();
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(composer->parent, book);
    // The recipient is taken from the selected entry, without a visit to the picker.
    EXPECT_EQ(std::u16string(composer->recipient->address), u"7@host");
    // Only Send follows the open composer; the selected card can still be deleted or edited
    // meanwhile.
    EXPECT_EQ(states(), (std::vector<int>{1, 0, 0}));
}

} // namespace
