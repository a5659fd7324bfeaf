// Conversation lines in another language than the player's go through the translation link and
// arrive translated in the message box; lines in the player's language go in at once.
#include "comm/ChatProtocol.h"
#include "comm/ChatTextBox.h"

#include "CommTestSupport.h"
#include "core/TranslationServer.h"
#include "platform/clock.h"
#include "platform/markers.h"
#include "platform/socket.h"
#include "support/LoopbackListener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

using commtest::SpyWindow;
using LTS = LanguageTranslationServer;

namespace {

// Builds one conversation packet: the id byte, a 16-bit length, the value 37, four language bytes,
// then sender and text as zero-terminated 16-bit strings with the high byte first. The language
// must have four readable bytes; a three-letter literal gives its terminator as the fourth.
std::vector<std::uint8_t> conversation(const char* language, std::u16string_view sender, std::u16string_view text) {
    std::vector<std::uint8_t> p{0xB2, 0, 0, 0, 37};
    for (int i = 0; i < 4; ++i) p.push_back(static_cast<std::uint8_t>(language[i]));
    for (std::u16string_view part : {sender, text}) {
        for (char16_t u : part) p.insert(p.end(), {static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)});
        p.insert(p.end(), {0, 0});
    }
    // The length counts the whole packet, header included, so it can be filled in only after the
    // last append. "ENU", "0Bob" and "hi all" give 5 + 4 + 10 + 14 = 33.
    p[1] = static_cast<std::uint8_t>(p.size() >> 8);
    p[2] = static_cast<std::uint8_t>(p.size());
    return p;
}

// Runs the translation link by hand until the condition holds or ten seconds pass. The condition
// is asked once more at the end, so it must stay true once met; the request reader does, as its
// buffer only grows.
bool pump(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < end) {
        LTS::update();
        platform::Sleep(5);
    }
    return done();
}

class Chat : public ChatWindowEntries {
public:
    // The message handler finds this window through the global pointer, and one box plays all the
    // text box roles.
    Chat() {
        window = new SpyWindow(nullptr, 400, 300);
        messages = new ChatTextBox(window, 1, 0, 100, 1, 0);
        messages->SetRect(0, 0, 200, 100);
        g_chatWindow = this;
    }
    ~Chat() { g_chatWindow = nullptr; }
    CGump* WindowGump() override { return window; }
    ChatTextBox* MessageBox() override { return messages; }
    ChatTextBox* UserList() override { return messages; }
    ChatTextBox* ConferenceCaption() override { return messages; }
    const std::u16string& OwnChatName() const override { return own; }
    // Lines that skip the translation link land here; translated ones go into the message box
    // instead, which lets the test tell the two ways apart.
    void AddMessageLine(const char16_t* text, int, int, int, const char*) override { direct.emplace_back(text); }
    void AddConference(const char16_t*, bool) override {}
    void RemoveConference(const char16_t*) override {}
    void MarkNewLine() override {}

    SpyWindow* window;
    ChatTextBox* messages;
    std::u16string own = u"Me";
    std::vector<std::u16string> direct;
};

TEST(ChatTranslation, AForeignConversationLineArrivesTranslated) {
    commtest::Start();
    cfg::TranslationServerAutomatic = true;
    platform::WSADATA wsa;
    platform::WSAStartup(0x0101, &wsa);
    qxtest::LoopbackListener program(platform::kLoopbackAddress);
    const auto marker = platform::NamedMarker::Create(LTS::kMarkerName, nullptr);
    LTS::shutdown();
    LTS::enable();
    LTS::setServerPort(program.Port());
    LTS::install();
    LTS::setUserLanguageCode("enu");
    ASSERT_TRUE(LTS::isConnected());
    ASSERT_TRUE(program.Accept());

    Chat chat;
    // "ENU" against the user's "enu" shows that letter case does not make a language foreign.
    HandleChatMessage(conversation("ENU", u"0Bob", u"hi all"));
    ASSERT_EQ(chat.direct.size(), 1u) << "the player's language goes in at once";

    HandleChatMessage(conversation("esp", u"0Ann", u"hola"));
    EXPECT_EQ(chat.direct.size(), 1u) << "the translated line comes later";
    std::vector<std::uint8_t> request;
    ASSERT_TRUE(pump([&] {
        const auto more = program.ReadAvailable();
        request.insert(request.end(), more.begin(), more.end());
        // Twelve leading bytes, then "hola" and its terminator as five 16-bit units, 10 bytes.
        return request.size() >= 12 + 10;
    }));
    // The reply starts with the request's own first twelve bytes; its text has the low byte first,
    // unlike the packet's.
    std::vector<std::uint8_t> reply(request.begin(), request.begin() + 12);
    for (char16_t u : std::u16string_view(u"hello")) reply.insert(reply.end(), {static_cast<std::uint8_t>(u), 0});
    reply.insert(reply.end(), {0, 0});
    program.Write(reply);
    ASSERT_TRUE(pump([&] { return chat.messages->LineCount() == 1; }));
    // The 0 in front of the sender's name is not shown.
    EXPECT_EQ(chat.messages->Lines().back().text, u"Ann: hello");
    LTS::shutdown();
    platform::WSACleanup();
}

} // namespace
