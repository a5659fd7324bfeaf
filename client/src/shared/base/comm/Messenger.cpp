/*
 * Parses the service's text replies into two sorted tables, one of message headers and one of
 * address entries, and answers lookups over them. A list reply enters at ParseMessages, which
 * hands each numbered block to ParseMessageHeader to be inserted in order; a body reply enters at
 * SetMessageBody, which finds its message by number and attaches the text. The parsers add to what
 * is already stored, so clearing a table first is up to the caller. An index holds only until the
 * next insert or delete, which is why lookups start from a message number or an entry's three
 * strings.
 */
#include "comm/Messenger.h"

#include "comm/GMSProtocol.h"
#include "comm/MailHeader.h"
#include "comm/MessengerSeams.h"
#include "core/QXReport.h"
#include "core/TextFunctions.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

// Holds nest: MarkRead, FindMessage and ResetMessages call methods that take this lock again, so
// it must be one that the same thread can enter twice.
platform::CriticalSection Messenger::lock;
int Messenger::state = Messenger::NotAvailable;
int Messenger::newAddressSeen = 0;
int Messenger::gmRequestId = 0;
char16_t Messenger::gmRequestName[256] = {};
int Messenger::pendingAction = Messenger::NoAction;
std::uint8_t Messenger::requestFromList = 0;
std::uint8_t Messenger::requestFromRead = 0;

namespace {

// Slots below g_messageCount hold a record and the slots from there on are null. Inserts and
// deletes must keep it so, because the loops below dereference without a test. The address table
// follows the same rule.
std::array<std::unique_ptr<MessengerMessage>, Messenger::kTableSize> g_messages;
int g_messageCount = 0;
std::array<std::unique_ptr<MessengerAddress>, Messenger::kTableSize> g_addresses;
int g_addressCount = 0;

// From the placeholder sender the service's own notices come.
constexpr std::u16string_view kPlaceholderSender = u"\"0\"<0@0>(0)";

// The text's leading decimal number, read as WideAtoi reads it.
int leadingNumber(std::u16string_view text) {
    // The signs and digits are copied out because a view has no terminator for WideAtoi to stop
    // at. "12\r\nFrom: " yields 12; a line that starts with a letter yields an empty string.
    std::u16string number;
    for (const char16_t c : text) {
        if (c != u'-' && c != u'+' && !WideIsDigit(c)) break;
        number += c;
    }
    return WideAtoi(number.c_str());
}

bool startsNoCase(std::u16string_view text, std::u16string_view key) {
    if (text.size() < key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (WideCaseFold(text[i]) != WideCaseFold(key[i])) return false;
    return true;
}

// One line from pos: its text up to CR or LF; pos moves past one CR, LF or CR LF after it.
std::u16string_view nextLine(std::u16string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    std::size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string_view::npos) end = text.size();
    pos = end;
    // CR is tested before LF, so CR LF counts as one line end while LF CR counts as two. A blank
    // line still moves pos, which keeps the callers' loops from standing still.
    if (pos < text.size() && text[pos] == u'\r') ++pos;
    if (pos < text.size() && text[pos] == u'\n') ++pos;
    return text.substr(start, end - start);
}

// At most 255 units and a terminator.
void copyField(char16_t (&field)[MessengerMessage::kFieldSize], std::u16string_view text) {
    const std::size_t n = std::min<std::size_t>(text.size(), MessengerMessage::kFieldSize - 1);
    std::copy_n(text.begin(), n, field);
    field[n] = 0;
}

void setDate(MessengerMessage& m) {
    char narrow[MessengerMessage::kFieldSize] = {};
    // The date field is both input and output, so its text is copied out before the field is
    // cleared. A failed parse then leaves an empty date and key 0.
    WideToAsciiLow(narrow, m.date);
    std::tm t{};
    m.date[0] = 0;
    m.timeKey = 0;
    if (ParseMailDate(&t, narrow) != 0) {
        QXReport::warning("Messenger: message %d has a date that does not read; shown without one.\n", m.number);
        return;
    }
    char text[48];
    // tm_year counts from 1900: 9 March 2005 has tm_mon 2 and tm_year 105 and gives "3/9/05".
    // Adding 100 before the second remainder keeps a year before 1900 from printing a minus sign:
    // -1 becomes 99.
    std::snprintf(text, sizeof text, "%d/%d/%02d", t.tm_mon + 1, t.tm_mday, (t.tm_year % 100 + 100) % 100);
    AsciiToWide(m.date, text);
    // The key uses tm_yday, so ParseMailDate must fill that as well as month and day. The LL
    // factors keep the sum in 64 bits: with tm_year 105 the last term alone is 3,311,280,000, too
    // large for a 32-bit int.
    m.timeKey = t.tm_sec + 60LL * t.tm_min + 3600LL * t.tm_hour + 86400LL * t.tm_yday + 31536000LL * t.tm_year;
}

int compareAddresses(const MessengerAddress& a, const MessengerAddress& b) {
    const int byName = WideCmp(a.name, b.name);
    return byName ? byName : WideCmp(a.description, b.description);
}

} // namespace

void Messenger::ParseMessages(std::u16string_view payload) {
    // Cleared once for the whole payload, so several address notices in it lead to a single
    // command 2 after the loop.
    newAddressSeen = 0;
    std::size_t pos = 0;
    while (pos < payload.size()) {
        const int number = leadingNumber(payload.substr(pos));
        std::size_t after = payload.find(u'\n', pos);
        after = after == std::u16string_view::npos ? payload.size() : after + 1;
        // ParseMessageHeader returns an offset into the text it was given, hence the addition of
        // after. A line without a positive leading number is skipped.
        pos = number > 0 ? after + ParseMessageHeader(payload.substr(after), number) : after;
    }
    if (newAddressSeen) GMSSendCommandW(2, u"");
    MessengerWindows& windows = GetMessengerWindows();
    if (windows.MessagesWindow() && windows.MessagesShowsList()) windows.RedrawMessageList();
}

std::size_t Messenger::ParseMessageHeader(std::u16string_view text, std::int32_t number) {
    // With the table full, claiming the whole text as consumed ends the loop in ParseMessages and
    // drops the remaining messages.
    if (MessageCount() >= kMaxStored) return text.size();

    auto m = std::make_unique<MessengerMessage>();
    m->number = number;
    bool notice = false;
    char16_t description[MessengerMessage::kFieldSize];
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        // The number is tested before the line is taken, so pos still points at the next message's
        // number line when the loop ends. Blank lines and unknown keywords are consumed and
        // ignored.
        if (leadingNumber(text.substr(start)) > 0) break;
        const std::u16string_view line = nextLine(text, pos);
        if (startsNoCase(line, u"To: ")) {
            const std::u16string_view rest = line.substr(4);
            ExtractDelimitedField(m->toAddress, rest, u'<', MessengerMessage::kFieldSize);
            ExtractDelimitedField(m->toName, rest, u'"', MessengerMessage::kFieldSize);
            ExtractDelimitedField(description, rest, u'(', MessengerMessage::kFieldSize);
        } else if (startsNoCase(line, u"From: ")) {
            const std::u16string_view rest = line.substr(6);
            ExtractDelimitedField(m->fromAddress, rest, u'<', MessengerMessage::kFieldSize);
            ExtractDelimitedField(m->fromName, rest, u'"', MessengerMessage::kFieldSize);
            ExtractDelimitedField(description, rest, u'(', MessengerMessage::kFieldSize);
            notice = rest.starts_with(kPlaceholderSender);
        } else if (startsNoCase(line, u"Date: ")) {
            copyField(m->date, line.substr(6));
        } else if (startsNoCase(line, u"Subject: ")) {
            copyField(m->subject, line.substr(9));
        } else if (startsNoCase(line, u"Read: ")) {
            // A line that stops after the keyword leaves the message unread.
            m->read = line.size() > 6 ? line[6] - u'0' : 0;
        }
    }

    // Both the placeholder sender and the subject must match, so a message from another sender
    // with this subject is stored as usual. A notice is not stored; pos is still returned so that
    // parsing goes on after it.
    if (notice && startsNoCase(m->subject, u"NEW_ADDRESS")) {
        newAddressSeen = 1;
        GMSSendCommandW(8, DecimalText(number));
        return pos;
    }
    setDate(*m);

    platform::CriticalSectionLock hold(lock);
    // The count is checked again because the lock was not held while the lines were parsed, and
    // another thread may have filled the table since.
    if (g_messageCount >= kMaxStored) return text.size();
    int at = 0;
    while (at < g_messageCount) {
        const int byName = WideCmp(g_messages[at]->toName, m->toName);
        // Sorted by recipient name, then by ascending time. The comparison is strict, so a new
        // message goes after those with an equal key: keys 10, 20, 20 and a new 20 give position
        // 3. The message list needs equal recipients side by side to form its groups.
        if (byName > 0 || (byName == 0 && g_messages[at]->timeKey > m->timeKey)) break;
        ++at;
    }
    // The ranges overlap and shift upwards, so the move must run from the back. The end, one past
    // the count, stays within the array because kMaxStored is one less than kTableSize.
    std::move_backward(g_messages.begin() + at, g_messages.begin() + g_messageCount,
                       g_messages.begin() + g_messageCount + 1);
    g_messages[at] = std::move(m);
    ++g_messageCount;
    return pos;
}

int Messenger::SetMessageBody(std::u16string_view payload) {
    const int index = FindMessageIndex(leadingNumber(payload));
    if (index < 0) return -1;
    const std::size_t lineEnd = payload.find(u"\r\n");
    // A reply such as "12\r\nDEAD\r\n" carries no body. Command 9 is sent, the stored message is
    // left as it is, and the caller gets -1.
    if (lineEnd != std::u16string_view::npos && payload.substr(lineEnd).starts_with(u"\r\nDEAD\r\n")) {
        GMSSendCommandW(9, u"");
        return -1;
    }
    std::u16string body;
    if (lineEnd != std::u16string_view::npos) {
        // The search starts at the first line's end, so "12\r\n\r\nHi" yields "Hi" even with no
        // header lines between. Without a blank line the body stays empty, yet the message counts
        // as loaded.
        const std::size_t blank = payload.find(u"\r\n\r\n", lineEnd);
        if (blank != std::u16string_view::npos) body = payload.substr(blank + 4);
    }
    // Removes the closing dot line, five units with its line ends: "Hi\r\n.\r\n" becomes "Hi".
    if (body.size() >= 5 && body.ends_with(u"\r\n.\r\n")) body.resize(body.size() - 5);

    platform::CriticalSectionLock hold(lock);
    MessengerMessage& m = *g_messages[index];
    m.bodyLoaded = 1;
    m.body = std::move(body);
    return index;
}

void Messenger::DeleteMessage(int index) {
    platform::CriticalSectionLock hold(lock);
    if (index < 0 || index >= g_messageCount) return;
    // Moving the later pointers down frees the removed record, since its slot is assigned over.
    // For the last message nothing moves, and the reset below frees it instead.
    std::move(g_messages.begin() + index + 1, g_messages.begin() + g_messageCount, g_messages.begin() + index);
    g_messages[--g_messageCount].reset();
}

void Messenger::ClearMessages() {
    platform::CriticalSectionLock hold(lock);
    for (int i = 0; i < g_messageCount; ++i) g_messages[i].reset();
    g_messageCount = 0;
}

void Messenger::ResetMessages() {
    platform::CriticalSectionLock hold(lock);
    // From here the message list draws "Processing..." in place of rows until another state is
    // set.
    state = ProcessingList;
    ClearMessages();
}

int Messenger::CountUnread() {
    platform::CriticalSectionLock hold(lock);
    return static_cast<int>(std::count_if(g_messages.begin(), g_messages.begin() + g_messageCount,
                                          [](const auto& m) { return m->read == 0; }));
}

bool Messenger::MarkRead(std::int32_t number) {
    platform::CriticalSectionLock hold(lock);
    const int i = FindMessageIndex(number);
    if (i < 0) return false;
    g_messages[i]->read = 1;
    return true;
}

void Messenger::RefreshGumps() { GetMessengerWindows().RefreshGumps(); }

void Messenger::ParseAddresses(std::u16string_view payload) {
    std::size_t pos = 0;
    // A line that begins with a dot ends the list. The open views are redrawn once after the loop,
    // not for each line.
    while (pos < payload.size() && payload[pos] != u'.') {
        const std::u16string_view line = nextLine(payload, pos);
        if (line.empty())
            QXReport::warning("Messenger::ParseAddresses: an empty address line skipped.\n");
        else
            ParseAddressLine(line);
    }
    GetMessengerWindows().RedrawAddressLists();
}

void Messenger::ParseAddressLine(std::u16string_view line) {
    platform::CriticalSectionLock hold(lock);
    if (g_addressCount >= kMaxStored) return;
    auto a = std::make_unique<MessengerAddress>();
    ExtractDelimitedField(a->address, line, u'<', MessengerAddress::kFieldSize);
    ExtractDelimitedField(a->name, line, u'"', MessengerAddress::kFieldSize);
    ExtractDelimitedField(a->description, line, u'(', MessengerAddress::kFieldSize);
    // The test is on the character values 1 to 5, not on the digits '1' to '5'.
    a->flag = a->description[0] >= 1 && a->description[0] <= 5;

    int at = 0;
    while (at < g_addressCount) {
        const MessengerAddress& stored = *g_addresses[at];
        // Flagged entries form a sorted block ahead of the sorted unflagged ones. A new flagged
        // entry stops at the first unflagged one at the latest; an unflagged one passes the whole
        // flagged block before it compares names.
        if (a->flag ? (!stored.flag || compareAddresses(stored, *a) > 0)
                    : (!stored.flag && compareAddresses(stored, *a) > 0))
            break;
        ++at;
    }
    std::move_backward(g_addresses.begin() + at, g_addresses.begin() + g_addressCount,
                       g_addresses.begin() + g_addressCount + 1);
    g_addresses[at] = std::move(a);
    ++g_addressCount;
}

void Messenger::DeleteAddress(int index) {
    platform::CriticalSectionLock hold(lock);
    if (index < 0 || index >= g_addressCount) return;
    std::move(g_addresses.begin() + index + 1, g_addresses.begin() + g_addressCount, g_addresses.begin() + index);
    g_addresses[--g_addressCount].reset();
}

bool Messenger::SetAddressDescription(int index, std::u16string_view description) {
    platform::CriticalSectionLock hold(lock);
    if (index < 0 || index >= g_addressCount) return false;
    char16_t(&field)[MessengerAddress::kFieldSize] = g_addresses[index]->description;
    const std::size_t n = std::min<std::size_t>(description.size(), MessengerAddress::kFieldSize - 1);
    // Zeroing the whole field supplies the terminator and leaves nothing of a longer old text. The
    // description is part of the entry's identity, so a lookup with the old text no longer finds
    // this entry.
    std::fill(std::begin(field), std::end(field), u'\0');
    std::copy_n(description.begin(), n, field);
    return true;
}

void Messenger::ClearAddresses() {
    platform::CriticalSectionLock hold(lock);
    for (int i = 0; i < g_addressCount; ++i) g_addresses[i].reset();
    g_addressCount = 0;
}

void Messenger::ResetAddresses() { ClearAddresses(); }

int Messenger::FindMessageIndex(std::int32_t number) {
    platform::CriticalSectionLock hold(lock);
    for (int i = 0; i < g_messageCount; ++i)
        if (g_messages[i]->number == number) return i;
    return -1;
}

std::optional<MessengerMessage> Messenger::FindMessage(std::int32_t number) {
    // One hold covers both the search and the copy, so the index cannot shift between them.
    platform::CriticalSectionLock hold(lock);
    const int i = FindMessageIndex(number);
    if (i < 0) return std::nullopt;
    return *g_messages[i];
}

int Messenger::FindAddressIndex(std::u16string_view address, std::u16string_view name,
                                std::u16string_view description) {
    platform::CriticalSectionLock hold(lock);
    for (int i = 0; i < g_addressCount; ++i) {
        const MessengerAddress& a = *g_addresses[i];
        // All three strings must match exactly, case included; among equal entries the first is
        // returned.
        if (address == a.address && name == a.name && description == a.description) return i;
    }
    return -1;
}

std::optional<MessengerAddress> Messenger::FindAddress(std::u16string_view address, std::u16string_view name,
                                                       std::u16string_view description) {
    platform::CriticalSectionLock hold(lock);
    const int i = FindAddressIndex(address, name, description);
    if (i < 0) return std::nullopt;
    return *g_addresses[i];
}

int Messenger::MessageCount() {
    platform::CriticalSectionLock hold(lock);
    return g_messageCount;
}

const MessengerMessage* Messenger::MessageAt(int index) {
    platform::CriticalSectionLock hold(lock);
    // The pointer leads into the table, and a delete or clear frees the record, so the caller must
    // itself hold the lock for as long as it uses the result.
    return index >= 0 && index < g_messageCount ? g_messages[index].get() : nullptr;
}

int Messenger::AddressCount() {
    platform::CriticalSectionLock hold(lock);
    return g_addressCount;
}

const MessengerAddress* Messenger::AddressAt(int index) {
    platform::CriticalSectionLock hold(lock);
    return index >= 0 && index < g_addressCount ? g_addresses[index].get() : nullptr;
}
