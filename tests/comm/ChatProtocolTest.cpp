// The chat conference packets: 0xB5 and 0xB3 byte for byte, the 0xB2 messages against a stand-in
// chat window, malformed packets, late translations, and the prompt dialog with and without a parent.
#include "comm/ChatDialog.h"
#include "comm/ChatProtocol.h"
#include "comm/ChatTextBox.h"

#include "CommTestSupport.h"
#include "core/LanguageManager.h"
#include "core/MemoryManager.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "net/ClientSock.h"
#include "net/PacketManager.h"
#include "platform/socket.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using commtest::SpyWindow;

namespace {

// Drives the chat packet code and the prompt dialog from both ends: packets built by hand go into
// the handlers, and what comes out is read back as bytes, box lines or recorded calls. Message()
// builds a 0xB2 packet, the handlers find their window through g_chatWindow, which FakeChat sets
// to itself, and FakeChat keeps the resulting calls for comparison. Dialog answers go to a
// DialogParent if there is one; without a parent they leave as a packet, which Capture() copies
// into Sent(). commtest::Start() runs before anything else in each test, and ParentlessDialog adds
// the connection object and the packet sink.
std::vector<std::vector<std::uint8_t>>& Sent() {
    static std::vector<std::vector<std::uint8_t>> sent;
    return sent;
}
// The span only views the sender's buffer, so the bytes are copied to outlive the call.
void Capture(std::span<std::uint8_t> packet) { Sent().emplace_back(packet.begin(), packet.end()); }

// Units go out high byte first, so U+0141 becomes 01 41. With terminate false the closing zero
// unit is left off, which makes a text that runs to the packet's end.
void PutUnits(std::vector<std::uint8_t>& out, std::u16string_view text, bool terminate = true) {
    for (char16_t u : text) {
        out.push_back(static_cast<std::uint8_t>(u >> 8));
        out.push_back(static_cast<std::uint8_t>(u));
    }
    if (terminate) out.insert(out.end(), {0, 0});
}

// Call this after the last byte is in place: it stores the size at that moment, high byte first,
// in bytes 1 and 2. The field has 16 bits, so a packet must stay below 65536 bytes.
void SetLength(std::vector<std::uint8_t>& p) {
    p[1] = static_cast<std::uint8_t>(p.size() >> 8);
    p[2] = static_cast<std::uint8_t>(p.size());
}

// Nine bytes come before the texts: the id, two for the length, two for the number and the
// language code with its zero. Number 1000 is stored as 03 E8. Only the second text can be left
// open, since an open first one would run into it.
std::vector<std::uint8_t> Message(int number, std::u16string_view first, std::u16string_view second,
                                  bool terminate = true) {
    std::vector<std::uint8_t> p{0xB2, 0, 0, static_cast<std::uint8_t>(number >> 8), static_cast<std::uint8_t>(number),
                                'E', 'N', 'U', 0};
    PutUnits(p, first);
    PutUnits(p, second, terminate);
    SetLength(p);
    return p;
}

// The chat window's entry points over three text boxes of a plain family window.
class FakeChat : public ChatWindowEntries {
public:
    FakeChat() {
        window = new SpyWindow(nullptr, 400, 300);
        messages = new ChatTextBox(window, 1, 0, 100, 1, 0);
        users = new ChatTextBox(window, 0, 1, 100, 2, 0);
        // Capacity 1: a new caption pushes out the old one, so the box holds one line at most.
        caption = new ChatTextBox(window, 0, 0, 1, 3, 0);
        for (ChatTextBox* b : {messages, users, caption}) b->SetRect(0, 0, 200, 100);
        // From here the handlers reach this object; without it they take the path for a closed
        // chat.
        g_chatWindow = this;
    }
    // The object lives on a test's stack, so the global must be cleared before a later test could
    // follow it.
    ~FakeChat() { g_chatWindow = nullptr; }
    CGump* WindowGump() override { return window; }
    ChatTextBox* MessageBox() override { return messages; }
    ChatTextBox* UserList() override { return users; }
    ChatTextBox* ConferenceCaption() override { return caption; }
    const std::u16string& OwnChatName() const override { return own; }
    // A null tag is kept as an empty string, because a std::string must not be built from null.
    void AddMessageLine(const char16_t* text, int type, int rangeStart, int rangeEnd, const char* tag) override {
        lines.push_back({text, type, rangeStart, rangeEnd, tag ? tag : ""});
    }
    void AddConference(const char16_t* name, bool password) override { conferences.push_back({name, password}); }
    void RemoveConference(const char16_t* name) override { removed.emplace_back(name); }
    void MarkNewLine() override { ++marks; }

    // The defaulted comparison lets a test check text, type, range and tag in one go.
    struct Line {
        std::u16string text;
        int type, rangeStart, rangeEnd;
        std::string tag;
        bool operator==(const Line&) const = default;
    };
    SpyWindow* window;
    ChatTextBox *messages, *users, *caption;
    std::u16string own = u"Me";
    std::vector<Line> lines;
    std::vector<std::pair<std::u16string, bool>> conferences;
    std::vector<std::u16string> removed;
    int marks = 0;
};

std::u16string Last(const ChatTextBox* box) { return box->LineCount() ? box->Lines().back().text : u"<none>"; }

TEST(ChatPackets, OpenChatAndChatLineByteForByte) {
    commtest::Start();
    std::array<std::uint8_t, 64> b{};
    // 64 bytes are the id, one zero byte, 30 units of two bytes from offset 2, and a closing zero
    // unit at 62 and 63.
    ASSERT_EQ(BuildOpenChat(b, u""), 64);
    EXPECT_EQ(b[0], 0xB5);
    for (int i = 1; i < 64; ++i) EXPECT_EQ(b[static_cast<std::size_t>(i)], 0) << i;

    // The two bytes of U+0141 differ, so a swapped byte order would show.
    const std::u16string thirty(30, u'\u0141');
    ASSERT_EQ(BuildOpenChat(b, thirty), 64);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(b[static_cast<std::size_t>(2 + 2 * i)], 0x01);
        EXPECT_EQ(b[static_cast<std::size_t>(3 + 2 * i)], 0x41);
    }
    EXPECT_EQ(b[62], 0);
    EXPECT_EQ(b[63], 0);
    std::array<std::uint8_t, 64> longer{};
    BuildOpenChat(longer, thirty + u"X");
    EXPECT_EQ(longer, b) << "a 31st character is not sent";

    std::array<std::uint8_t, 64> line{};
    // The sum is id and length (3), the language code with its zero (4), three units (6) and the
    // closing zero unit (2), 15 in all.
    ASSERT_EQ(BuildChatLine(line, u"aHi"), 3 + 4 + 6 + 2);
    EXPECT_EQ(line[0], 0xB3);
    EXPECT_EQ(PacketStoredLength(line.data()), 15);
    // The code is taken from the running setting, so the expected bytes follow whatever language
    // is in force.
    const std::string code = LanguageManager::getUserLanguageCodeString();
    const std::vector<std::uint8_t> expected{static_cast<std::uint8_t>(code[0]), static_cast<std::uint8_t>(code[1]),
                                             static_cast<std::uint8_t>(code[2]), 0, 0, 'a', 0, 'H', 0, 'i', 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(line.begin() + 3, line.begin() + 15), expected);
}

TEST(ChatPackets, MessagesBecomeLinesColoursAndWindowCalls) {
    commtest::Start();
    FakeChat chat;
    HandleChatMessage(Message(1, u"Ann", u"x"));
    EXPECT_EQ(Last(chat.messages), u"Note 21: Ann x");
    EXPECT_EQ(chat.messages->Lines().back().colour, cfg::ChatColorSystemMessage);
    EXPECT_EQ(chat.messages->Lines().back().rangeStart, -1) << "system lines have no range";

    // Bob is put into the list directly, so that removal by message 3 is tested apart from the
    // adding done by 1006.
    chat.users->AddLine(u"Bob", 1, 1, -1, -1, nullptr);
    HandleChatMessage(Message(3, u"Nobody", u""));
    EXPECT_EQ(chat.users->LineCount(), 1) << "an absent user: the line shows, nothing is removed";
    HandleChatMessage(Message(3, u"Bob", u""));
    EXPECT_EQ(chat.users->LineCount(), 0);

    // The second text is the password flag: "0" gives false and "1" gives true.
    HandleChatMessage(Message(1000, u"Lobby", u"0"));
    HandleChatMessage(Message(1000, u"Den", u"1"));
    HandleChatMessage(Message(1001, u"Lobby", u""));
    EXPECT_EQ(chat.conferences, (std::vector<std::pair<std::u16string, bool>>{{u"Lobby", false}, {u"Den", true}}));
    EXPECT_EQ(chat.removed, std::vector<std::u16string>{u"Lobby"});

    // The first character is the user's type and chooses the colour; the rest is the name. The
    // digit is not stored, which is why 1007 can later remove "Plain" without it.
    HandleChatMessage(Message(1006, u"1Op", u""));
    HandleChatMessage(Message(1006, u"2Quiet", u""));
    HandleChatMessage(Message(1006, u"0Plain", u""));
    ASSERT_EQ(chat.users->LineCount(), 3);
    EXPECT_EQ(chat.users->Lines()[0].colour, cfg::ChatColorOpsName);
    EXPECT_EQ(chat.users->Lines()[1].colour, cfg::ChatColorMutedName);
    EXPECT_EQ(chat.users->Lines()[2].colour, cfg::ChatColorName);
    HandleChatMessage(Message(1007, u"Plain", u""));
    EXPECT_EQ(chat.users->LineCount(), 2);

    HandleChatMessage(Message(1009, u"Den", u""));
    EXPECT_EQ(Last(chat.caption), u"Den");
    EXPECT_EQ(Last(chat.messages), u"You joined Den.");
    // Leaving a conference empties the user list, here of the two users still in it, and puts the
    // caption back to its default text.
    HandleChatMessage(Message(1008, u"", u""));
    EXPECT_EQ(Last(chat.caption), u"Chat");
    EXPECT_EQ(chat.caption->LineCount(), 1);
    EXPECT_EQ(chat.users->LineCount(), 0);

    for (int unknown : {0, 42, 999, 1002, 1010})
        HandleChatMessage(Message(unknown, u"a", u"b"));
    EXPECT_EQ(Last(chat.messages), u"Error");
    EXPECT_EQ(chat.messages->Lines().back().colour, cfg::ChatColorText);

    // The leading digit is the type and is cut off before the line is composed. The range covers
    // the name with both ends included: "Ann" is 0 to 2.
    HandleChatMessage(Message(37, u"0Ann", u"hello"));
    // The sender equals OwnChatName(), so type 3 is replaced by 4, the type with the self colours.
    HandleChatMessage(Message(39, u"3Me", u"psst"));
    ASSERT_EQ(chat.lines.size(), 2u);
    EXPECT_EQ(chat.lines[0], (FakeChat::Line{u"Ann: hello", 0, 0, 2, "ENU"}));
    EXPECT_EQ(chat.lines[1], (FakeChat::Line{u"Me (private): psst", 4, 0, 1, "ENU"})) << "own name: self colours";
    // Just one of the two messages asks for the new-line mark.
    EXPECT_EQ(chat.marks, 1);
    EXPECT_EQ(ChatColoursOfType(4).text, cfg::ChatColorSelfText);
    EXPECT_EQ(ChatColoursOfType(3).name, cfg::ChatColorOpsName);
    // A type without colours of its own falls back to the plain text colour.
    EXPECT_EQ(ChatColoursOfType(9).text, cfg::ChatColorText);

    // After the language code comes the type as a two-byte unit, here 2, which selects the muted
    // text colour; the text follows it.
    std::vector<std::uint8_t> text{0xB3, 0, 0, 'E', 'N', 'U', 0, 0, 2};
    PutUnits(text, u"line");
    SetLength(text);
    HandleChatText(text);
    EXPECT_EQ(Last(chat.messages), u"line");
    EXPECT_EQ(chat.messages->Lines().back().colour, cfg::ChatColorMutedText);

    // This has to stay last: the boxes go with their window, so chat's pointers must not be
    // followed afterwards. The check below only asks about the address.
    HandleChatMessage(Message(1004, u"", u""));
    EXPECT_FALSE(MemoryManager::isLive(chat.window)) << "1004 closes the window";
}

TEST(ChatPackets, WithoutAWindowOnly1003ActsAndItOpensTheChatNamePrompt) {
    commtest::Start();
    // Dropped without a window (1005 would open one).
    for (int n : {1, 3, 37, 39, 1000, 1001, 1004, 1006, 1008, 1009, 5000}) HandleChatMessage(Message(n, u"1a", u"b"));
    // The packet carries the id 0xB2, but with no window open it is dropped before that could
    // matter.
    HandleChatText(Message(1, u"x", u"y"));
    EXPECT_EQ(CGumpManager::frontGump, nullptr);
    HandleChatMessage(Message(1003, u"", u""));
    // The cast gives null both for no gump and for a gump of another type, so one assertion covers
    // the two cases.
    auto* dialog = dynamic_cast<ChatDialog*>(CGumpManager::frontGump);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->dialogId, -1);
    EXPECT_EQ(dialog->parent, nullptr);
    EXPECT_EQ(Last(dialog->titleBox), u"Chat name");
    EXPECT_EQ(Last(dialog->prompt1), u"Your chat name:");
    // No second prompt means no second input line; code that reads input2 must expect null.
    EXPECT_EQ(dialog->input2, nullptr);
}

TEST(ChatPackets, MalformedPacketsAreReadWithinThePacket) {
    commtest::Start();
    FakeChat chat;
    // Texts without their end, cut short, empty and over-long; a final '%' in the chat string.
    HandleChatMessage(Message(37, u"0Ann", u"open", false));
    EXPECT_EQ(chat.lines.back().text, u"Ann: open");
    // The added byte makes the last text end on half a unit. It must be ignored, neither shown as
    // a character nor completed from beyond the packet.
    std::vector<std::uint8_t> odd = Message(37, u"0B", u"xy", false);
    odd.push_back(0x41); // half a unit
    SetLength(odd);
    HandleChatMessage(odd);
    EXPECT_EQ(chat.lines.back().text, u"B: xy");
    // There is no type digit to read, so the type is 0. The range end is the name's length less
    // one, which gives -1 for an empty name.
    HandleChatMessage(Message(37, u"", u"who"));
    EXPECT_EQ(chat.lines.back(), (FakeChat::Line{u": who", 0, 0, -1, "ENU"})) << "an empty sender: type 0, no name";
    const std::size_t before = chat.users->LineCount();
    // An empty name has neither type nor text, and no user is added for it.
    HandleChatMessage(Message(1006, u"", u""));
    EXPECT_EQ(static_cast<std::size_t>(chat.users->LineCount()), before);

    const std::u16string huge(5000, u'w');
    // The digit counts towards the limit on the sender. A kept text of 1023 characters leaves 1022
    // for the name, whose last index is 1021, or kChatTextLimit - 2. The composed line is then cut
    // again at kChatLineLimit.
    HandleChatMessage(Message(37, u"0" + huge, huge));
    EXPECT_EQ(chat.lines.back().text.size(), static_cast<std::size_t>(kChatLineLimit));
    EXPECT_EQ(chat.lines.back().rangeEnd, kChatTextLimit - 2) << "texts are kept to 1023 characters";

    // Each cut, from 1 to 8 bytes, ends before the first text starts at byte 9. The length field
    // still states the full size, so the handlers have to go by the span's own size. Nothing is
    // compared here; the calls only have to return without reading past the end.
    for (std::size_t cut = 1; cut < 9; ++cut) {
        std::vector<std::uint8_t> shortPacket = Message(37, u"0A", u"b");
        shortPacket.resize(cut);
        HandleChatMessage(shortPacket);
        HandleChatText(shortPacket);
        HandleOpenChatReply(shortPacket);
    }
    int start = -1, end = -1;
    EXPECT_EQ(ComposeChatLine(9999, u"n", u"t", start, end), u"") << "a missing string composes an empty line";
}

TEST(ChatPackets, ATranslationForAClosedBoxIsDropped) {
    commtest::Start();
    // The window owns the box: deleting it below frees the box as well.
    auto* window = new SpyWindow();
    auto* box = new ChatTextBox(window, 1, 0, 10, 0, 0);
    box->SetRect(0, 0, 100, 50);
    AddTranslatedChatLine(box, 1, u"Ann", u"hola");
    EXPECT_EQ(Last(box), u"Ann: hola");
    EXPECT_STREQ(box->Lines().back().tag, LanguageManager::getUserLanguageCodeString());
    // With both name and text empty there is nothing to show, so the line count stays at 1.
    AddTranslatedChatLine(box, 1, u"", u"");
    EXPECT_EQ(box->LineCount(), 1);
    CGumpManager::DeleteGump(window);
    // The pointer is now only an address; it has to be recognised as dead before anything is read
    // through it.
    AddTranslatedChatLine(box, 1, u"Ann", u"late"); // under the sanitizer build: no read of the freed box
}

// Records each answer in order. The dialog pointer may be dead by the time a test looks at the
// list, so it is good for comparison only.
class DialogParent : public SpyWindow {
public:
    DialogParent() : SpyWindow(nullptr, 400, 300) {}
    void OnDialogCancel(CGump* d) override { answers.push_back({d, u"cancel", u""}); }
    void OnDialogOK(CGump* d, const char16_t* first, const char16_t* second) override {
        // A dialog with one input passes null as the second text, which is stored as a marker.
        answers.push_back({d, first, second ? second : u"<none>"});
    }
    struct Answer {
        CGump* dialog;
        std::u16string first, second;
    };
    std::vector<Answer> answers;
};

// The keys go to the dialog, which hands them to its focused input, so the focus decides which
// line receives the text.
void Type(ChatDialog* d, std::u16string_view text) {
    for (char16_t c : text) d->OnKey(c);
}

TEST(ChatDialog, EnterInTheSecondLineAnswersOkWithBothTextsAsTheOkButtonDoes) {
    commtest::Start();
    for (bool byButton : {false, true}) {
        auto* parent = new DialogParent();
        auto* d = new ChatDialog(parent, -1, u"New Conference", u"Name:", u"Password:");
        // The dialog is 200 wide and is centred on its parent: 400 / 2 = 200, less 100.
        EXPECT_EQ(d->x, 200 - 100);
        EXPECT_EQ(d->y, 150 - d->height / 2);
        Type(d, u"Den");
        // Without this click the focus would still be on the first line and "pw" would be added to
        // "Den".
        d->OnLButtonUp(10, d->input2->y + 2);
        EXPECT_EQ(d->focused, d->input2) << "the focused input follows the click";
        Type(d, u"pw");
        {
            // The dialog is not destroyed inside its own key or button handler but when this scope
            // ends, so the scope closes before isLive() is asked.
            GumpCallbackScope scope;
            if (byButton) {
                d->okButton->OnLButtonDown(1, 1);
                d->okButton->OnLButtonUp(1, 1);
            } else {
                d->OnKey(13);
            }
        }
        ASSERT_EQ(parent->answers.size(), 1u);
        EXPECT_EQ(parent->answers[0].first, u"Den");
        EXPECT_EQ(parent->answers[0].second, u"pw");
        EXPECT_FALSE(MemoryManager::isLive(d));
        CGumpManager::DeleteGump(parent);
    }
}

TEST(ChatDialog, RightClickCloseButtonAndClosingByTheParentReportCancel) {
    commtest::Start();
    auto* parent = new DialogParent();
    for (int way = 0; way < 3; ++way) {
        // The null second prompt gives a dialog with a single input line, which keeps the focus
        // after a click elsewhere.
        auto* d = new ChatDialog(parent, 3, u"T", u"P", nullptr);
        d->OnLButtonUp(5, 5);
        EXPECT_EQ(d->focused, d->input1);
        // Declared inside the loop, so each dialog is gone before the next one is made.
        GumpCallbackScope scope;
        if (way == 0) d->prompt1->OnRButtonUp(1, 1); // a widget's right release reaches the dialog
        if (way == 1) {
            d->closeButton->OnLButtonDown(1, 1);
            d->closeButton->OnLButtonUp(1, 1);
        }
        if (way == 2) CGumpManager::DeleteGump(d);
    }
    ASSERT_EQ(parent->answers.size(), 3u);
    for (const auto& a : parent->answers) EXPECT_EQ(a.first, u"cancel");
    new ChatDialog(parent, 3, u"T", u"P", nullptr);
    // Nothing is compared after this; the parent has to be deletable while its dialog is still
    // open.
    CGumpManager::DeleteGump(parent); // torn down with its window
}

class ParentlessDialog : public testing::Test {
protected:
    void SetUp() override {
        commtest::Start();
        g_pClientSock = new CClientSock;
        SetWorldPacketSink(&Capture);
        // Sent() is static and outlives a test, so packets from an earlier one are thrown away.
        Sent().clear();
    }
    // The sink is taken out first. A test may already have deleted the socket object and left
    // null, which delete accepts.
    void TearDown() override {
        SetWorldPacketSink(nullptr);
        delete g_pClientSock;
        g_pClientSock = nullptr;
    }
};

TEST_F(ParentlessDialog, OkSendsOpenChatOnceFromTheDestruction) {
    auto* d = new ChatDialog(nullptr, -1, u"Chat name", u"Your chat name:", nullptr);
    // Without a parent the dialog is centred on the point 320, 240: 320 less half of 200 is 220.
    EXPECT_EQ(d->x, 220);
    EXPECT_EQ(d->y, 240 - d->height / 2);
    Type(d, u"Zed");
    {
        GumpCallbackScope scope;
        // With a single input line, Enter answers OK at once.
        d->OnKey(13);
        EXPECT_TRUE(Sent().empty()) << "sent from the destruction, after the callback";
    }
    ASSERT_EQ(Sent().size(), 1u);
    std::array<std::uint8_t, 64> expected{};
    // The layout itself is checked byte for byte elsewhere; here it is enough that the dialog
    // sends what BuildOpenChat() makes of the typed name.
    BuildOpenChat(expected, u"Zed");
    EXPECT_EQ(Sent()[0], std::vector<std::uint8_t>(expected.begin(), expected.end()));
}

// A connection object with a socket of its own: open as far as the client asks.
struct OpenSock : CClientSock {
    // The socket is created but not connected, which is enough for IsOpen(). WSAStartup() must
    // have run before.
    OpenSock() { m_sock = platform::socket(); }
};

TEST_F(ParentlessDialog, ChatOpensOnlyOverAnOpenGameConnection) {
    platform::WSADATA data{};
    ASSERT_EQ(platform::WSAStartup(0x0101, &data), 0);
    OpenChat();
    EXPECT_TRUE(Sent().empty()) << "a connection object that is not open";
    delete g_pClientSock;
    g_pClientSock = new OpenSock;
    ASSERT_TRUE(g_pClientSock->IsOpen());
    OpenChat();
    EXPECT_EQ(Sent().size(), 1u);
    // EXPECT does not stop the test, so the index below needs its own guard against an empty list.
    if (!Sent().empty()) {
        EXPECT_EQ(Sent()[0][0], 0xB5);
    }
    delete g_pClientSock; // its socket goes before the sockets' start-up is undone
    g_pClientSock = nullptr;
    platform::WSACleanup();
}

TEST_F(ParentlessDialog, CancelAndTeardownSendNothing) {
    auto* d = new ChatDialog(nullptr, -1, u"Chat name", u"Your chat name:", nullptr);
    Type(d, u"Zed");
    // Closing without an answer counts as cancel, so the typed name is dropped.
    CGumpManager::DeleteGump(d);
    d = new ChatDialog(nullptr, -1, u"Chat name", u"Your chat name:", nullptr);
    Type(d, u"Zed");
    // This puts the dialog in the state it has after OK. Even so, closing all gumps must not send
    // the packet, unlike the single destruction that follows an answer.
    d->cancelled = 0;
    CGumpManager::CloseAllGumps();
    EXPECT_TRUE(Sent().empty());
}

TEST(ChatDialog, AThreeRowTitleMakesTheDialog36PixelsTaller) {
    commtest::Start();
    auto* one = new ChatDialog(nullptr, -1, u"Short", u"P", nullptr);
    // 6 pixels a character in a box of 200 less the borders and margins (180): 30 a row.
    auto* three = new ChatDialog(nullptr, -1, std::u16string(80, u'w').c_str(), u"P", nullptr);
    // 80 characters at 30 a row fill rows of 30, 30 and 20. Each row is 18 pixels high, so the
    // title grows from 18 to 54 and the dialog by the 36 between them.
    EXPECT_EQ(three->height - one->height, 36);
    EXPECT_EQ(three->titleBox->height, 54);
}

} // namespace
