/*
 * Turns numbered commands into the service's slash-led text and acts on the lines that come back.
 * Outgoing text runs through GMSSendCommandW, which has GMSComposeCommand build it, checks its
 * length and queues it on the socket; mail is composed first and goes as command 7. Incoming lines
 * enter at GMSHandleLine, whose second character picks what happens to the Messenger data or the
 * windows. Messenger::state follows the message list from WaitingForList to ListStored, and
 * pendingAction tells handleBody which window a fetched body was wanted for.
 */
#include "comm/GMSProtocol.h"

#include "comm/Messenger.h"
#include "comm/MessengerSeams.h"
#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "core/QXReport.h"
#include "core/TextFunctions.h"
#include "login/FrontEndLists.h"
#include "net/GMSSock.h"
#include "render/Surfaces.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::u16string_view kLineEnd = u"\r\n";

std::u16string_view prefixOf(int code) {
    switch (code) {
    case 1: return u"/g ";
    case 2: return u"/b ";
    case 3: return u"/a ";
    case 4: return u"/d ";
    case 5: return u"/v ";
    case 6: return u"/r ";
    // The line end belongs to this prefix, so the mail's To header starts on a line of its own.
    case 7: return u"/x\r\n";
    case 8: return u"/o ";
    case 9: return u"/s ";
    case 10: return u"/i ";
    case 11: return u"/e ";
    case 12: return u"/m ";
    case 13: return u"/y ";
    case 14: return u"/j ";
    case 15: return u"/q ";
    default: return u"ECHO: ";
    }
}

std::u16string widen(const char* text) {
    if (!text) return {};
    std::vector<char16_t> wide(std::strlen(text) + 1);
    AsciiToWide(wide.data(), text);
    return wide.data();
}

std::u16string_view cutAt255(std::u16string_view text) { return text.substr(0, 255); }

void handleGMRequest(std::u16string_view payload) {
    MessengerWindows& windows = GetMessengerWindows();
    // A second question would accept whichever request came last.
    if (windows.GMChatWindow() || windows.GMChatQuestionOpen()) return;
    // The payload "7 Mara" gives the digits "7", so the id is 7 and the name is what follows the
    // next blank, "Mara"; without a blank the name is empty.
    std::u16string digits;
    for (const char16_t c : payload) {
        if (c != u'-' && c != u'+' && !WideIsDigit(c)) break;
        digits += c;
    }
    Messenger::gmRequestId = WideAtoi(digits.c_str());
    const std::size_t blank = payload.find(u' ', digits.size());
    const std::u16string_view name = blank == std::u16string_view::npos ? u"" : cutAt255(payload.substr(blank + 1));
    std::copy(name.begin(), name.end(), Messenger::gmRequestName);
    // The name has at most 255 units, so the closing 0 lands at index 255 at the latest and the
    // array must hold 256.
    Messenger::gmRequestName[name.size()] = 0;
    windows.AskForGMChat({g_screenWidth / 2 - 75, g_screenHeight / 2 - 50, 150, 100}, 51,
                         "A GM is requesting a chat session.");
}

// With the payload "7 Mara hello" at unit 4, the blanks at 5 and 10 give nameAt 6 and textAt 11.
// An absent blank puts its offset at the end of the message, which leaves the part after it empty.
void handleChatLine(std::u16string_view message, std::size_t payloadAt) {
    MessengerWindows& windows = GetMessengerWindows();
    if (!windows.GMChatWindow()) return;
    std::size_t nameAt = message.find(u' ', payloadAt);
    nameAt = nameAt == std::u16string_view::npos ? message.size() : nameAt + 1;
    std::size_t textAt = message.find(u' ', nameAt);
    textAt = textAt == std::u16string_view::npos ? message.size() : textAt + 1;
    windows.AddGMChatLine(message, nameAt, textAt);
}

void handleChatEnd() {
    MessengerWindows& windows = GetMessengerWindows();
    const auto chat = windows.GMChatWindow();
    if (!chat) return;
    // Centres the notice on the chat: a window at x 100 with width 300 gives 100 + 150 - 75 = 175.
    // The rectangle is read before CloseGMChat.
    windows.ShowInformation({chat->x + chat->width / 2 - 75, chat->y + chat->height / 2 - 50, 150, 100},
                            "The GM has ended this chat session.");
    windows.CloseGMChat();
}

void handleMessageList(std::u16string_view payload) {
    // Clearing first makes the new list replace the old one, and the state is set before
    // RefreshGumps so that the windows refresh with ListStored in place.
    Messenger::ResetMessages();
    Messenger::ParseMessages(payload);
    Messenger::state = Messenger::ListStored;
    Messenger::RefreshGumps();
    if (Messenger::CountUnread() > 0) GetMessengerWindows().SystemMessage("You have a new message.", 0, 3);
}

void handleSystemText(std::u16string_view message) {
    std::size_t end = message.find_first_of(u"\r\n", 1);
    if (end == std::u16string_view::npos) end = message.size();
    // "/k hello\r\n" has its line end at 8, so the five units from 3 are shown. An end of 3 leaves
    // no text, and below 3 the unsigned end - 3 would wrap round.
    if (end <= 3) return;
    const std::u16string text(message.substr(3, end - 3));
    GetMessengerWindows().SystemTextWide(text.c_str(), 43, 3);
}

void handleBody(std::u16string_view payload) {
    MessengerWindows& windows = GetMessengerWindows();
    const auto messages = windows.MessagesWindow();
    if (!messages) return;
    const int index = Messenger::SetMessageBody(payload);
    const MessengerMessage* message = Messenger::MessageAt(index);
    if (!message) return;
    const std::int32_t number = message->number;
    const int action = Messenger::pendingAction;
    const MessengerRect overMessages{0, 0, messages->width, messages->height};
    bool done = false;
    if (action == Messenger::Read && Messenger::requestFromList) {
        windows.OpenReadWindow(overMessages, number);
        done = true;
    } else if (action == Messenger::Forward || action == Messenger::Reply) {
        // A request from the list is served first; the read window is the parent when the request
        // came from it and it is still open. If neither applies, pendingAction stays set.
        if (Messenger::requestFromList) {
            windows.OpenComposeWindow(MessengerParent::Messages, overMessages, number, action);
            done = true;
        } else if (const auto read = windows.ReadWindow(); Messenger::requestFromRead && read) {
            windows.OpenComposeWindow(MessengerParent::Read, {0, 0, read->width, read->height}, number, action);
            done = true;
        }
    }
    // Once only: a repeated body would open a second window over the first.
    if (done) Messenger::pendingAction = Messenger::NoAction;
}

char16_t fold(char16_t c) { return WideCaseFold(c); }

} // namespace

std::u16string DecimalText(int n) {
    // The longest value, -2147483648, takes 11 units and the closing 0 the twelfth.
    char16_t digits[12];
    WideItoa(n, digits, 10);
    return digits;
}

void GMSComposeCommand(std::u16string* buffer, int code, std::u16string_view text) {
    if (!buffer) return;
    *buffer += prefixOf(code);
    // Commands 2, 9 and 13 go out without text even when some is given.
    if (code != 2 && code != 9 && code != 13) *buffer += text;
    *buffer += kLineEnd;
    // Set while composing, so the list counts as awaited before the command is queued.
    if (code == 9) Messenger::state = Messenger::WaitingForList;
}

// True means queued, not delivered. The limit counts the prefix and the line end too, and a
// command of exactly kMaxCommandUnits still goes.
bool GMSSendCommandW(int code, std::u16string_view text) {
    if (!g_pGMSSock) return false;
    std::u16string command;
    GMSComposeCommand(&command, code, text);
    if (command.size() > kMaxCommandUnits) {
        QXReport::error("GMSSendCommandW: command %d of %zu units is longer than %zu; not sent.\n", code,
                        command.size(), kMaxCommandUnits);
        return false;
    }
    return g_pGMSSock->QueueMessage(command);
}

bool GMSSendCommandA(int code, const char* text) { return GMSSendCommandW(code, widen(text)); }

bool ServiceConnectionOpen() { return g_pGMSSock && g_pGMSSock->IsOpen(); }

std::u16string MessengerSenderText(bool sendAsAccount) {
    if (sendAsAccount) return widen(CApp::acctID);
    const int slot = CApp::characterSlot;
    const char* name = slot >= 0 && slot < 5 ? g_characterSlots.slots[slot].name : "";
    const char* source = *name ? name : CApp::name;
    // strnlen stops at the size of a slot's name field, so a slot name that fills its field
    // without a closing 0 is not read past its end.
    const std::string character(source, strnlen(source, sizeof g_characterSlots.slots[0].name));
    const std::string shard(ShardName, strnlen(ShardName, sizeof ShardName));
    return widen(character.c_str()) + u" of " + (shard.empty() ? std::u16string(u"Nowhere") : widen(shard.c_str()));
}

// The recipient's address is written as given, while the sender's gets '@' and kMessengerHost
// added, so senderAddress must be just the part before the '@'; null means OwnMessengerNumber. The
// empty line after Subject parts the headers from the body.
std::u16string GMSComposeMailText(std::u16string_view recipientAddress, std::u16string_view recipientName,
                                  std::u16string_view recipientDescription, std::u16string_view fromText,
                                  std::u16string_view subject, std::u16string_view body,
                                  const char16_t* senderAddress) {
    std::u16string mail;
    mail += u"To: <";
    mail += recipientAddress;
    mail += u"> \"";
    mail += recipientName;
    mail += u"\" (";
    mail += recipientDescription;
    mail += u")\r\nFrom: <";
    mail += senderAddress ? std::u16string(senderAddress) : DecimalText(OwnMessengerNumber);
    mail += u'@';
    mail += kMessengerHost;
    mail += u"> \"";
    mail += fromText;
    mail += u"\"\r\nSubject: ";
    mail += subject;
    mail += u"\r\n\r\n";
    mail += body;
    return mail;
}

std::u16string GMSComposeMail(std::u16string_view recipientAddress, std::u16string_view recipientName,
                              bool sendAsAccount, std::u16string_view subject, std::u16string_view body,
                              const char16_t* senderAddress) {
    return GMSComposeMailText(recipientAddress, recipientName, u"dummy", MessengerSenderText(sendAsAccount), subject,
                              body, senderAddress);
}

bool GMSSendMail(bool chooseRecipient, std::u16string_view recipientAddress, std::u16string_view recipientName,
                 bool sendAsAccount, bool editSubject, std::u16string_view subject, bool editBody,
                 std::u16string_view body, std::u16string_view title, const char16_t* senderAddress) {
    MessengerWindows& windows = GetMessengerWindows();
    // Anything left to edit needs the messages window; without it the mail is sent at once with
    // the values given. True from this branch means that a window was opened, not that mail was
    // queued.
    if (chooseRecipient || editSubject || editBody) {
        if (const auto messages = windows.MessagesWindow()) {
            PreparedMail mail{chooseRecipient, sendAsAccount, editSubject, editBody, recipientAddress, recipientName,
                              subject,         body,          title,       senderAddress ? senderAddress : u""};
            windows.OpenPreparedMessage(*messages, mail);
            return true;
        }
    }
    return GMSSendCommandW(7, GMSComposeMail(recipientAddress, recipientName, sendAsAccount, subject, body,
                                             senderAddress));
}

void GMSHandleLine(std::u16string_view line) {
    line = line.substr(0, line.find(u'\0'));
    if (line.size() > kMaxReplyUnits) {
        QXReport::warning("GMSHandleLine: a reply of %zu units is longer than %zu; dropped.\n", line.size(),
                          kMaxReplyUnits);
        return;
    }
    if (line.size() < 2 || line[0] != u'/') return;
    // A line of four units or fewer has an empty payload. The 'm' and 'k' handlers get the whole
    // line instead, since they work with offsets into it.
    const std::u16string_view payload = line.size() > 4 ? line.substr(4) : std::u16string_view{};
    MessengerWindows& windows = GetMessengerWindows();
    switch (fold(line[1])) {
    case u'h':
        if (windows.WebPageOpen()) windows.SetWebPage(payload);
        break;
    case u'f':
        if (windows.WebPageOpen()) windows.SetWebPage(u"Cannot load the requested page.");
        break;
    case u'e': handleChatEnd(); break;
    case u'i': handleGMRequest(payload); break;
    case u'm': handleChatLine(line, 4); break;
    case u'p':
        // Set here as well because GMSSendCommandW returns before composing when there is no
        // socket. handleMessageList later moves the state on to ListStored.
        Messenger::state = Messenger::WaitingForList;
        GMSSendCommandW(9, u"");
        break;
    case u'b':
        Messenger::ResetAddresses();
        Messenger::ParseAddresses(payload);
        break;
    case u's': handleMessageList(payload); break;
    case u'k': handleSystemText(line); break;
    case u'r': handleBody(payload); break;
    default: break;
    }
}
