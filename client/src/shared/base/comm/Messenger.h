#pragma once
// The messenger's stores: the message headers (with bodies once fetched) and the address list of
// greeting cards, filled from the game-master service's "/s", "/r" and "/b" replies, and the
// service state the message list shows. Every operation holds the lock while it reads or changes a
// table. Windows keep a message's number or an address's entry, never an index: a reply or a
// desktop save replaces the tables while they are open.
#include "platform/sync.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct MessengerMessage {
    static constexpr int kFieldSize = 256;
    char16_t toName[kFieldSize] = {};
    char16_t toAddress[kFieldSize] = {};
    char16_t fromName[kFieldSize] = {};
    char16_t fromAddress[kFieldSize] = {};
    char16_t subject[kFieldSize] = {};
    // "M/D/YY"; empty when the date did not parse.
    char16_t date[kFieldSize] = {};
    // Seconds with 365-day years from 1900; 0 when the date did not parse.
    std::int64_t timeKey = 0;
    std::int32_t number = 0;
    std::uint8_t bodyLoaded = 0;
    std::u16string body;
    std::int32_t read = 0;
};

struct MessengerAddress {
    static constexpr int kFieldSize = 256;
    char16_t address[kFieldSize] = {};
    char16_t name[kFieldSize] = {};
    char16_t description[kFieldSize] = {};
    // The description begins with a code from 1 to 5.
    std::uint8_t flag = 0;
};

class Messenger {
public:
    static constexpr int kTableSize = 2000;
    static constexpr int kMaxStored = kTableSize - 1;
    enum State { NotAvailable = 0, WaitingForList = 1, ListStored = 2, ProcessingList = 3 };

    static void ParseMessages(std::u16string_view payload);
    // Reads one message's header lines from text; where the next message begins.
    static std::size_t ParseMessageHeader(std::u16string_view text, std::int32_t number);
    // The message's index, or -1 (no such message, or one the service no longer has).
    static int SetMessageBody(std::u16string_view payload);
    static void DeleteMessage(int index);
    static void ClearMessages();
    static void ResetMessages();
    static int CountUnread();
    // Sets the stored message's read flag; false when it is no longer stored.
    static bool MarkRead(std::int32_t number);
    static void RefreshGumps();

    static void ParseAddresses(std::u16string_view payload);
    static void ParseAddressLine(std::u16string_view line);
    static void DeleteAddress(int index);
    // The stored entry's description (cut to its field); false when no entry is stored there.
    static bool SetAddressDescription(int index, std::u16string_view description);
    static void ClearAddresses();
    static void ResetAddresses();

    // Lookups by identity, under the lock: a copy of the stored record, or none.
    static std::optional<MessengerMessage> FindMessage(std::int32_t number);
    static int FindMessageIndex(std::int32_t number);
    static std::optional<MessengerAddress> FindAddress(std::u16string_view address, std::u16string_view name,
                                                       std::u16string_view description);
    static int FindAddressIndex(std::u16string_view address, std::u16string_view name,
                                std::u16string_view description);

    // For the list views, which hold the lock while they build their rows.
    static int MessageCount();
    static const MessengerMessage* MessageAt(int index);
    static int AddressCount();
    static const MessengerAddress* AddressAt(int index);

    static platform::CriticalSection lock;
    static int state;
    static int newAddressSeen;

    // The last GM chat request, and the action the message windows asked a body for.
    static int gmRequestId;
    static char16_t gmRequestName[256];
    enum Action { NoAction = 0, Reply = 7, Forward = 10, Read = 49 };
    static int pendingAction;
    static std::uint8_t requestFromList, requestFromRead;
};
