#pragma once
// The game-master service's line protocol: commands out (a prefix, a payload, CR LF), mail texts,
// and the handler of the service's replies, which feeds the messenger stores and windows.
#include <string>
#include <string_view>

// The host of the messenger addresses (the own address, the From line of a mail). The client never
// connects to it.
inline constexpr std::u16string_view kMessengerHost = u"messenger.quendaro.invalid";
// The longest command the senders queue, in units before its 0 unit.
inline constexpr std::size_t kMaxCommandUnits = 32000;
// Longer replies are dropped unhandled.
inline constexpr std::size_t kMaxReplyUnits = 30000;

std::u16string DecimalText(int n);

// Appends the command (prefix, text, CR LF) to buffer; code 9 also sets the messenger state to 1.
void GMSComposeCommand(std::u16string* buffer, int code, std::u16string_view text);
// Whether the command was queued: false without a service connection, for a command longer than
// kMaxCommandUnits (refused whole, never cut) or when the send buffer is full.
bool GMSSendCommandW(int code, std::u16string_view text);
bool GMSSendCommandA(int code, const char* text);

// Whether the service connection's socket is open.
bool ServiceConnectionOpen();
// The From line's name: the account name, or the character " of " the shard ("Nowhere" without one).
std::u16string MessengerSenderText(bool sendAsAccount);
// The mail text of command 7 to the entry (address, name, description); the sender address is the own
// messenger number when none is given.
std::u16string GMSComposeMailText(std::u16string_view recipientAddress, std::u16string_view recipientName,
                                  std::u16string_view recipientDescription, std::u16string_view fromText,
                                  std::u16string_view subject, std::u16string_view body,
                                  const char16_t* senderAddress = nullptr);
// The mail text of command 7: To, From, Subject, an empty line, the body.
std::u16string GMSComposeMail(std::u16string_view recipientAddress, std::u16string_view recipientName,
                              bool sendAsAccount, std::u16string_view subject, std::u16string_view body,
                              const char16_t* senderAddress);
// Opens the prepared-message window over an open Messages window when a part is to be chosen or
// edited; else queues the mail as command 7. Whether the mail went to the window or was queued.
bool GMSSendMail(bool chooseRecipient, std::u16string_view recipientAddress, std::u16string_view recipientName,
                 bool sendAsAccount, bool editSubject, std::u16string_view subject, bool editBody,
                 std::u16string_view body, std::u16string_view title, const char16_t* senderAddress);
