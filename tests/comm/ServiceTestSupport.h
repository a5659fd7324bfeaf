/*
 * Lets a test stand in for both the server and the user interface of the messenger. The Service
 * fixture puts a new socket and the spy windows where the messenger looks for them, so both exist
 * before a test calls Sent or Reply. Text for the messenger is built with Header and parsed
 * directly, or goes through Reply as bytes into the socket's receive buffer. What the messenger
 * does in return is read from the socket with Sent or from the lists and counters of SpyWindows.
 */
#pragma once
// The game-master service held in memory: a connection whose queued commands are read from its send
// buffer and whose replies are placed in its receive buffer; messenger windows that record what
// reaches them, each open or closed as a test sets it.
#include "comm/Messenger.h"
#include "comm/MessengerSeams.h"
#include "net/GMSSock.h"
#include "net/NetInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace servicetest {

// The commands in a stream of UTF-16 units, each up to its 0 unit.
inline std::vector<std::u16string> Commands(std::span<const std::uint8_t> bytes) {
    // Begins with one empty command so that back() is valid for the first unit.
    std::vector<std::u16string> commands(1);
    // The low byte comes first. The bound i + 1 leaves out a lone last byte.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
        if (unit == 0)
            commands.emplace_back();
        else
            commands.back() += unit;
    }
    // Drops whatever follows the last 0 unit: the empty string after a complete command, or a
    // command not yet finished. The units "a", 0, "b", 0 give {a, b, empty} and then {a, b}; an
    // empty stream gives no commands.
    commands.pop_back();
    return commands;
}

// The queued commands.
inline std::vector<std::u16string> Sent() { return Commands(g_pGMSSock->Queued()); }

// Places the reply and its 0 unit in the receive buffer and hands what is complete to the handler.
inline void Reply(std::u16string_view text) {
    std::vector<std::uint8_t> bytes;
    for (const char16_t u : text) {
        bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    bytes.insert(bytes.end(), {0, 0});
    // A failed ASSERT leaves Reply but not the calling test, which goes on with its next
    // statement.
    ASSERT_EQ(g_pGMSSock->PlaceReceived(bytes), static_cast<int>(bytes.size()));
    g_pGMSSock->ProcessIncoming();
}

struct SpyWindows : MessengerWindows {
    struct Opened {
        std::string kind;
        MessengerRect at;
        std::int32_t number;
        // Holds the action of a compose window or the tag of a question; entries of other kinds
        // store 0.
        int action;
    };
    bool WebPageOpen() override { return webPageOpen; }
    void SetWebPage(std::u16string_view page) override { pages.emplace_back(page); }
    std::optional<MessengerRect> GMChatWindow() override { return chat; }
    void AddGMChatLine(std::u16string_view message, std::size_t nameAt, std::size_t textAt) override {
        chatLines.emplace_back(message);
        // Both pieces run to the end of the line, so chatNames holds the name and all that follows
        // it. An offset beyond the line's length makes substr throw.
        chatNames.emplace_back(message.substr(nameAt));
        chatTexts.emplace_back(message.substr(textAt));
    }
    void CloseGMChat() override {
        // Closing has an effect on later calls: GMChatWindow reports no window until a test sets
        // chat again.
        chat.reset();
        ++chatsClosed;
    }
    bool GMChatQuestionOpen() override { return questionOpen; }
    void AskForGMChat(const MessengerRect& at, int tag, const char* text) override {
        questions.push_back({text, at, 0, tag});
    }
    void ShowInformation(const MessengerRect& at, const char* text) override { informations.push_back({text, at, 0, 0}); }
    std::optional<MessengerRect> MessagesWindow() override { return messages; }
    bool MessagesShowsList() override { return showsList; }
    void RedrawMessageList() override { ++listRedraws; }
    std::optional<MessengerRect> ReadWindow() override { return read; }
    void OpenReadWindow(const MessengerRect& at, std::int32_t number) override { opened.push_back({"read", at, number, 0}); }
    void OpenComposeWindow(MessengerParent parent, const MessengerRect& at, std::int32_t number, int action) override {
        opened.push_back({parent == MessengerParent::Messages ? "compose over list" : "compose over read", at, number,
                          action});
    }
    void OpenPreparedMessage(const MessengerRect& at, const PreparedMail& mail) override {
        opened.push_back({"prepared", at, 0, 0});
        // Subject and title are copied, and a second prepared message overwrites them, while
        // opened keeps an entry for both.
        preparedSubject = mail.subject;
        preparedTitle = mail.title;
    }
    void RedrawAddressLists() override { ++addressRedraws; }
    void RefreshGumps() override { ++refreshes; }
    void SystemMessage(const char* text, int hue, int font) override {
        systemMessages.push_back(text);
        // Shared by narrow and wide system texts, so its entries follow the order of arrival over
        // both lists; an index into one text list need not fit here.
        systemHueFont.emplace_back(hue, font);
    }
    void SystemTextWide(const char16_t* text, int hue, int font) override {
        systemTexts.emplace_back(text);
        systemHueFont.emplace_back(hue, font);
    }

    // With these defaults everything starts closed, and a test opens just the windows it needs.
    bool webPageOpen = false, questionOpen = false, showsList = false;
    std::optional<MessengerRect> chat, messages, read;
    std::vector<std::u16string> pages, chatLines, chatNames, chatTexts, systemTexts;
    std::vector<std::string> systemMessages;
    std::vector<std::pair<int, int>> systemHueFont;
    std::vector<Opened> questions, informations, opened;
    std::u16string preparedSubject, preparedTitle;
    int chatsClosed = 0, listRedraws = 0, addressRedraws = 0, refreshes = 0;
};

// A service connection in memory and the spy windows installed.
class Service : public testing::Test {
protected:
    void SetUp() override {
        g_pGMSSock = new CGMSSock;
        SetMessengerWindows(&windows);
    }
    void TearDown() override {
        // The windows are detached before this fixture, which owns them, is destroyed; otherwise
        // the messenger would keep a dangling pointer.
        SetMessengerWindows(nullptr);
        delete g_pGMSSock;
        g_pGMSSock = nullptr;
        // The stores are static and outlive the fixture, so leftovers would show up in the next
        // test's counts.
        Messenger::ClearMessages();
        Messenger::ClearAddresses();
    }

    // As a fixture member it is built before SetUp creates the socket and destroyed after TearDown
    // has deleted it.
    CNetInfo net;
    SpyWindows windows;
};

// One header of a "/s" payload.
inline std::u16string Header(int number, std::u16string_view to, std::u16string_view date,
                             std::u16string_view subject, std::u16string_view extra = u"") {
    std::u16string h;
    for (const char c : std::to_string(number)) h += static_cast<char16_t>(c);
    h += u"\r\nTo: <9@host> \"";
    h += to;
    h += u"\" (card)\r\nFrom: <5@host> \"Sender\" (card)\r\nDate: ";
    h += date;
    h += u"\r\nSubject: ";
    h += subject;
    h += u"\r\n";
    // Goes in as it is, after the Subject line, so the caller has to pass complete lines with
    // their line ends.
    h += extra;
    return h;
}

} // namespace servicetest
