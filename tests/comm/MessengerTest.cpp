// The messenger stores filled from service payloads: sorted inserts, the table's limit, notices,
// dates, bodies, addresses, lookups by identity and emptying at log-out.
#include "comm/GMSProtocol.h"
#include "comm/Messenger.h"
#include "comm/ServiceTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using servicetest::Header;
using servicetest::Sent;

// Shared by many headers so that their time keys tie; with equal recipient names too, the arrival
// order decides the place.
constexpr std::u16string_view kDate = u"Mon, Dec 13 10:00:00 1999 EST";

// Cycles through the 37 names n0 to n36, so 2100 headers give many equal names arriving far apart.
// The names sort as text, n10 before n2, which differs from both the number order and the arrival
// order. The digits are widened one by one because a u16string cannot be built from a std::string.
std::u16string nameOf(int i) {
    std::u16string n = u"n";
    for (const char c : std::to_string(i % 37)) n += static_cast<char16_t>(c);
    return n;
}

class Stores : public servicetest::Service {};

TEST_F(Stores, TwoThousandOneHundredHeadersKeepTheFirst1999EachInItsSortedPlace) {
    std::u16string payload;
    // 2100 headers are 101 more than the limit of 1999. The surplus is refused by arrival, not by
    // sort order: 1999 is found below and 2000 is not, although its name n2 (2000 % 37 = 2) would
    // sort ahead of many stored names.
    for (int i = 1; i <= 2100; ++i) payload += Header(i, nameOf(i), kDate, u"s");
    Messenger::ParseMessages(payload);
    ASSERT_EQ(Messenger::MessageCount(), Messenger::kMaxStored);
    // Numbers rise in arrival order and the dates are equal, so comparing names and then numbers
    // checks both the sort and the stability of the insert.
    for (int i = 1; i < Messenger::MessageCount(); ++i) {
        const MessengerMessage& a = *Messenger::MessageAt(i - 1);
        const MessengerMessage& b = *Messenger::MessageAt(i);
        const std::u16string an = a.toName, bn = b.toName;
        ASSERT_TRUE(an < bn || (an == bn && a.number < b.number)) << "equal names and keys keep arrival order";
    }
    EXPECT_EQ(Messenger::FindMessageIndex(1999) >= 0, true);
    EXPECT_EQ(Messenger::FindMessageIndex(2000), -1);
    // 37 is the first number divisible by 37 and so the first to carry n0, the lowest name; the
    // later ones, 74, 111 and so on, must come behind it.
    EXPECT_EQ(Messenger::MessageAt(0)->number, 37) << "n0 comes first";
}

TEST_F(Stores, MessagesToOneRecipientSortByDateAcrossCenturies) {
    // The headers arrive newest first, so arrival order alone would fail. The two around the turn
    // of the century are an hour apart once the zone is applied: 06:00 without a zone sorts before
    // 07:00, although its written day is later.
    Messenger::ParseMessages(Header(1, u"Ann", u"Tue, Mar 01 00:00:00 2005", u"new") +
                             Header(2, u"Ann", u"Fri, Dec 31 23:00:00 1999 PST", u"old") +
                             Header(3, u"Ann", u"Sat, Jan 01 06:00:00 2000", u"middle"));
    ASSERT_EQ(Messenger::MessageCount(), 3);
    EXPECT_EQ(Messenger::MessageAt(0)->number, 3) << "Dec 31 23:00 PST is Jan 1 07:00 UT";
    EXPECT_EQ(Messenger::MessageAt(1)->number, 2);
    EXPECT_EQ(Messenger::MessageAt(2)->number, 1);
    // The shown date is taken after the zone shift too: the header says Dec 31, the store says
    // 1/1/00. Month and day have no leading zero, while the year keeps two digits.
    EXPECT_EQ(std::u16string(Messenger::MessageAt(1)->date), u"1/1/00");
    EXPECT_EQ(std::u16string(Messenger::MessageAt(2)->date), u"3/1/05");
    // The key counts seconds from 1900 in years of 365 days, without leap days: 105 years to 2005,
    // then 31 + 28 = 59 days to March 1. It serves for ordering and is not a real epoch time.
    EXPECT_EQ(Messenger::MessageAt(2)->timeKey, 31536000LL * 105 + 86400LL * 59);
}

TEST_F(Stores, HeaderFieldsKeywordsInAnyCaseAndTheReadValue) {
    // The second header follows with no empty line between; its number line alone separates the
    // two. It also ends its lines with a bare line feed, which must work like the CR LF pairs of
    // the first.
    Messenger::ParseMessages(u"7\r\nto: <1@h> \"Bob\" (x)\r\nFROM: <2@h> \"Cy\" (y)\r\nsubject: Hi there\r\n"
                             u"DATE: Mon, Dec 13 10:00:00 1999\r\nRead: 1\r\nX-Other: skipped\r\n"
                             u"8\nSubject: second\n");
    ASSERT_EQ(Messenger::MessageCount(), 2);
    const auto m = Messenger::FindMessage(7);
    ASSERT_TRUE(m);
    EXPECT_EQ(std::u16string(m->toName), u"Bob");
    EXPECT_EQ(std::u16string(m->toAddress), u"1@h");
    EXPECT_EQ(std::u16string(m->fromName), u"Cy");
    EXPECT_EQ(std::u16string(m->fromAddress), u"2@h");
    EXPECT_EQ(std::u16string(m->subject), u"Hi there");
    EXPECT_EQ(std::u16string(m->date), u"12/13/99");
    EXPECT_EQ(m->read, 1);
    EXPECT_EQ(m->bodyLoaded, 0);
    // Message 8 has no Read line and counts as unread; message 7 came with the value 1 and does
    // not.
    EXPECT_EQ(Messenger::CountUnread(), 1);
}

TEST_F(Stores, ABadDateGivesNoDateAndAPayloadWithoutLineEndsIsReadToItsEnd) {
    // Message 5 ends in the middle of its subject line, so the parser has to stop at the end of
    // the payload. Of the 400 units it keeps 255.
    Messenger::ParseMessages(Header(4, u"Ann", u"yesterday", u"s") + u"5\r\nSubject: " + std::u16string(400, u'x'));
    ASSERT_EQ(Messenger::MessageCount(), 2);
    const auto bad = Messenger::FindMessage(4);
    EXPECT_EQ(std::u16string(bad->date), u"");
    // A date that cannot be parsed leaves key 0, which sorts before real dates of the same
    // recipient; the message itself is still stored.
    EXPECT_EQ(bad->timeKey, 0);
    const auto cut = Messenger::FindMessage(5);
    EXPECT_EQ(std::u16string(cut->subject), std::u16string(255, u'x'));
    Messenger::ResetMessages();
    Messenger::ParseMessages(u"12");
    EXPECT_EQ(Messenger::MessageCount(), 1) << "a number line alone is a header with no fields";
}

TEST_F(Stores, ANewAddressNoticeIsNotStoredDeletedAndAsksForAddressesOnceAfterTheList) {
    // Starts with the line end so that a number can be put in front. Sender and subject together
    // mark the notice.
    const std::u16string notice = u"\r\nFrom: \"0\"<0@0>(0)\r\nSubject: new_address\r\n";
    Messenger::ParseMessages(u"21" + notice + Header(22, u"Ann", kDate, u"kept") + u"23" + notice);
    EXPECT_EQ(Messenger::MessageCount(), 1);
    EXPECT_EQ(Messenger::newAddressSeen, 1);
    // Each notice is deleted by its own number while the list is read, but the addresses are
    // requested a single time, behind the last deletion.
    EXPECT_EQ(Sent(), (std::vector<std::u16string>{u"/o 21\r\n", u"/o 23\r\n", u"/b \r\n"}));
    // The placeholder sender with another subject is an ordinary message.
    Messenger::ParseMessages(u"24\r\nFrom: \"0\"<0@0>(0)\r\nSubject: hello\r\n");
    // The flag describes the latest payload: parsing one without a notice sets it back to 0. The
    // stored messages do add up, 22 from before and 24 now.
    EXPECT_EQ(Messenger::newAddressSeen, 0);
    EXPECT_EQ(Messenger::MessageCount(), 2);
}

TEST_F(Stores, ParsingRedrawsAnOpenListView) {
    Messenger::ParseMessages(Header(1, u"A", kDate, u"s"));
    // No messages window is open yet, so storing the first header must not ask for a redraw.
    EXPECT_EQ(windows.listRedraws, 0);
    windows.messages = MessengerRect{10, 10, 300, 200};
    windows.showsList = true;
    Messenger::ParseMessages(Header(2, u"A", kDate, u"s"));
    EXPECT_EQ(windows.listRedraws, 1);
}

TEST_F(Stores, BodiesDeadMessagesAndTheTrailingDotLine) {
    Messenger::ParseMessages(Header(3, u"A", kDate, u"s") + Header(4, u"B", kDate, u"s"));
    // The body starts after the first empty line, so the header line is skipped. The closing dot
    // line goes, and with it the line end before it.
    EXPECT_EQ(Messenger::SetMessageBody(u"4\r\nheader: x\r\n\r\nHello\r\nworld\r\n.\r\n"), 1);
    EXPECT_EQ(Messenger::FindMessage(4)->body, u"Hello\r\nworld");
    EXPECT_EQ(Messenger::FindMessage(4)->bodyLoaded, 1);
    EXPECT_EQ(Messenger::SetMessageBody(u"4\r\n\r\nagain"), 1);
    EXPECT_EQ(Messenger::FindMessage(4)->body, u"again") << "a new body replaces the old one";
    // Without an empty line there is no body to find: the result is 0 and the text stays empty, as
    // distinct from -1 for a number that is not stored.
    EXPECT_EQ(Messenger::SetMessageBody(u"3\r\nno empty line"), 0);
    EXPECT_EQ(Messenger::FindMessage(3)->body, u"");
    EXPECT_EQ(Messenger::SetMessageBody(u"99\r\n\r\nnobody"), -1);
    EXPECT_TRUE(Sent().empty());

    EXPECT_EQ(Messenger::SetMessageBody(u"3\r\nDEAD\r\n"), -1);
    // A DEAD reply also returns -1, like an unknown number, but it requests the whole list again
    // and moves the state to waiting for it.
    EXPECT_EQ(Sent(), std::vector<std::u16string>{u"/s \r\n"});
    EXPECT_EQ(Messenger::state, Messenger::WaitingForList);
    // The flag is 1 although the text of message 3 is empty, so a loaded body must not be judged
    // by its length.
    EXPECT_EQ(Messenger::FindMessage(3)->bodyLoaded, 1) << "the earlier body stays";
}

TEST_F(Stores, DeletingMovesTheLaterRecordsUpAndIgnoresIndicesOutside) {
    Messenger::ParseMessages(Header(1, u"A", kDate, u"s") + Header(2, u"B", kDate, u"s") + Header(3, u"C", kDate, u"s"));
    Messenger::DeleteMessage(-1);
    // Index 3 is one past the last of three records, the nearest wrong value above the range.
    Messenger::DeleteMessage(3);
    EXPECT_EQ(Messenger::MessageCount(), 3);
    Messenger::DeleteMessage(0);
    EXPECT_EQ(Messenger::MessageCount(), 2);
    EXPECT_EQ(Messenger::MessageAt(0)->number, 2);
    // The slot that held the third record is now outside the count and yields null, not the old
    // record.
    EXPECT_EQ(Messenger::MessageAt(2), nullptr);
}

TEST_F(Stores, AddressesFlaggedFirstThenByNameAndDescriptionEqualOnesAfter) {
    // The input mixes the cases: codes 1 and 3 at the start of a description set the flag while 6
    // does not, one line ends in a bare line feed, an empty line is skipped, and the dot line ends
    // the list before After.
    Messenger::ParseAddresses(u"<1@h> \"Zed\" (plain)\r\n"
                              u"<2@h> \"Amy\" (plain)\r\n"
                              u"<3@h> \"Moe\" (\u0003gm)\r\n"
                              u"<4@h> \"Amy\" (alpha)\r\n"
                              u"<5@h> \"Amy\" (plain)\r\n"
                              u"<6@h> \"Bob\" (\u0001x)\n"
                              u"\r\n"
                              u"<7@h> \"Cat\" (\u0006not flagged)\r\n"
                              u".\r\n<8@h> \"After\" (end)\r\n");
    ASSERT_EQ(Messenger::AddressCount(), 7);
    // Flagged Bob and Moe come first by name. Among the three Amys alpha precedes plain, and the
    // two plain ones keep their arrival order, 2 before 5.
    const char16_t* order[] = {u"6@h", u"3@h", u"4@h", u"2@h", u"5@h", u"7@h", u"1@h"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(std::u16string(Messenger::AddressAt(i)->address), order[i]) << i;
    EXPECT_EQ(Messenger::AddressAt(1)->flag, 1);
    EXPECT_EQ(Messenger::AddressAt(5)->flag, 0);
    EXPECT_EQ(windows.addressRedraws, 1);

    Messenger::ResetAddresses();
    // A line that begins with a dot ends the list even with an entry behind the dot, so nothing is
    // stored.
    Messenger::ParseAddresses(u".<1@h> \"A\" (b)\r\n");
    EXPECT_EQ(Messenger::AddressCount(), 0);
}

TEST_F(Stores, AddressesStopAt1999) {
    std::u16string payload;
    // The entries are identical, which shows that duplicates are not merged: 2050 arrive and 1999
    // stay.
    for (int i = 0; i < 2050; ++i) payload += u"<a> \"n\" (d)\r\n";
    Messenger::ParseAddresses(payload);
    EXPECT_EQ(Messenger::AddressCount(), Messenger::kMaxStored);
}

TEST_F(Stores, LookupsByNumberAndEntryFollowAReplacement) {
    Messenger::ParseMessages(Header(10, u"B", kDate, u"s") + Header(11, u"C", kDate, u"s"));
    Messenger::ParseAddresses(u"<1@h> \"Bob\" (friend)\r\n");
    EXPECT_EQ(Messenger::FindMessageIndex(11), 1);
    // A new list puts another message in front: the number still finds the right one.
    Messenger::ResetMessages();
    Messenger::ParseMessages(Header(9, u"A", kDate, u"s") + Header(11, u"C", kDate, u"s"));
    EXPECT_EQ(Messenger::FindMessageIndex(11), 1);
    EXPECT_EQ(Messenger::FindMessage(10), std::nullopt);
    EXPECT_EQ(std::u16string(Messenger::FindMessage(9)->toName), u"A");

    Messenger::ResetAddresses();
    Messenger::ParseAddresses(u"<0@h> \"Ann\" (x)\r\n<1@h> \"Bob\" (friend)\r\n");
    // Bob was at index 0 in the old list and is at 1 now that Ann sorts before him, so an index
    // must not be kept across a reload.
    EXPECT_EQ(Messenger::FindAddressIndex(u"1@h", u"Bob", u"friend"), 1);
    EXPECT_EQ(std::u16string(Messenger::FindAddress(u"1@h", u"Bob", u"friend")->name), u"Bob");
    // All three parts must match; the right address and name with another description find
    // nothing.
    EXPECT_EQ(Messenger::FindAddress(u"1@h", u"Bob", u"enemy"), std::nullopt);
}

TEST_F(Stores, ResetSetsTheProcessingStateAndClearsLeaveItAlone) {
    Messenger::ParseMessages(Header(1, u"A", kDate, u"s"));
    // The state is set by hand because it is static and may hold a value left by an earlier test.
    Messenger::state = Messenger::ListStored;
    Messenger::ClearMessages();
    EXPECT_EQ(Messenger::state, Messenger::ListStored);
    Messenger::ResetMessages();
    EXPECT_EQ(Messenger::state, Messenger::ProcessingList);
}

} // namespace
