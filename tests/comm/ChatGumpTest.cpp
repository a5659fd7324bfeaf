// The chat window: typed lines and their command letters, its layout, the two menus and their
// prompts, the user list, opening by message 1005, leaving, the new-line icon and desktop record 10.
#include "comm/ChatGump.h"

#include "CommTestSupport.h"
#include "comm/ChatBorder.h"
#include "comm/ChatDialog.h"
#include "comm/ChatMenu.h"
#include "comm/ChatProtocol.h"
#include "comm/ChatScrollBar.h"
#include "comm/ChatTextBox.h"
#include "gumps/ButtonGump.h"
#include "gumps/Desktop.h"
#include "gumps/GumpManager.h"
#include "login/IconSlots.h"
#include "net/ClientSock.h"
#include "platform/text.h"
#include "world/Mobiles.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using gumptest::Art;

namespace {

// The two icons have their own colours, so that a single pixel of the minimized frame tells which
// art was drawn there last. The other arts are checked by size alone and need no colour.
constexpr std::uint16_t kIconColour = 0x0421, kNewLineColour = 0x7C00;

// Strips and buttons of sizes that no two dimensions share (bh 3, bw 4); the menu button 252 and
// the track 256 are the install's 16 x 16.
const std::vector<Art> kArts = {Art(2700, 10, 3),  Art(2701, 4, 10), Art(2708, 20, 14),
                                Art(2710, 18, 12), Art(2703, 12, 10), Art(2642, 64, 32, {}, kIconColour),
                                Art(2643, 8, 8, {}, kNewLineColour)};

// Position and size of one window part. The defaulted equality compares all four numbers, which
// lets one EXPECT_EQ check a whole part.
struct Rect {
    int x, y, width, height;
    bool operator==(const Rect&) const = default;
};

// GoogleTest finds this operator through the namespace of Rect and uses it in failure messages.
// Without it a mismatch would be shown as raw bytes.
std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}

// A hidden part has no size.
Rect Shown(const CGump* g) { return {g->x, g->y, g->visible ? g->width : 0, g->visible ? g->height : 0}; }

// The lines captured so far, in sending order. The static outlives a single test, so SetUp must
// empty it, or lines of an earlier test would show up in the next one.
std::vector<std::u16string>& Sent() {
    static std::vector<std::u16string> sent;
    return sent;
}

// The line of each 0xB3 sent; any other packet as "<other>".
void Capture(std::span<std::uint8_t> packet) {
    // A packet that is empty or of another kind still leaves an entry, so that unexpected traffic
    // breaks a comparison instead of passing unseen.
    if (packet.empty() || packet[0] != 0xB3) {
        Sent().push_back(u"<other>");
        return;
    }
    std::u16string line;
    // The text starts at byte 7 as big-endian 16-bit units and ends at a zero unit or when fewer
    // than two bytes are left. The command letter is the first unit: 00 62 00 44 becomes "bD",
    // which is why expected lines read like "bDen".
    for (std::size_t i = 7; i + 1 < packet.size() && (packet[i] | packet[i + 1]); i += 2)
        line.push_back(static_cast<char16_t>(packet[i] << 8 | packet[i + 1]));
    Sent().push_back(line);
}

// Builds a server chat message: the id 0xB2, two length bytes, the number, four language bytes,
// then both texts as big-endian units, each closed by a zero unit. An empty text still takes its
// two zero bytes. Message(1005, u"Me", u"") is 9 + 6 + 2 = 17 bytes long.
std::vector<std::uint8_t> Message(int number, std::u16string_view first, std::u16string_view second) {
    // The number goes out high byte first: 1005 is 0x03ED and gives 3 and 237. The two zeros after
    // the id hold the place of the length.
    std::vector<std::uint8_t> p{0xB2, 0, 0, static_cast<std::uint8_t>(number >> 8), static_cast<std::uint8_t>(number),
                                'E', 'N', 'U', 0};
    for (std::u16string_view text : {first, second}) {
        for (char16_t u : text) p.insert(p.end(), {static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)});
        p.insert(p.end(), {0, 0});
    }
    // The length can be filled in only now that both texts are appended. It counts the whole
    // packet, id and length bytes included.
    p[1] = static_cast<std::uint8_t>(p.size() >> 8);
    p[2] = static_cast<std::uint8_t>(p.size());
    return p;
}

std::u16string InputLine(const ChatGump* window) { return window->InputBox()->GetLastLineText(); }

// Searches the direct children of the window and gives back the first visible dialog, or null when
// no prompt is up. Hidden dialogs are passed over, so the result is the prompt a player would see.
ChatDialog* PromptOf(const ChatGump* window) {
    for (CGump* g = window->firstChild; g; g = g->nextSibling)
        if (auto* dialog = dynamic_cast<ChatDialog*>(g); dialog && g->visible) return dialog;
    return nullptr;
}

// Types into the dialog's focused line and presses Enter, as a callback of the framework.
void Answer(ChatDialog* dialog, std::u16string_view text) {
    // The scope ends with this function, so the callers look at the window and at the sent lines
    // after the callback is over.
    GumpCallbackScope scope;
    for (char16_t c : text) dialog->OnKey(c);
    dialog->OnKey(13);
}

// Plays the part of a list that reports a clicked line. The source gump decides how the window
// treats the text, so a test passes the menu or the user list it means.
void Choose(ChatGump* window, std::u16string_view text, CGump* from) {
    GumpCallbackScope scope;
    // A string_view need not end in a zero, while OnItemChosen is given a plain pointer. The copy
    // supplies the terminator and lives until the call returns.
    const std::u16string chosen(text);
    window->OnItemChosen(chosen.c_str(), from);
}

// Gives each test a fresh connection object, an empty list of sent lines and no remembered window
// place. Tests that open a window must use this fixture, because the window sends through the
// connection object and takes its size from the remembered place.
class Chat : public ::testing::Test {
protected:
    void SetUp() override {
        commtest::Start(kArts);
        RememberedPlaces() = {};
        cfg::TranslationServerAutomatic = false;
        // Lines are sent only while this object exists. It need not be connected, because the
        // packets end up in Capture.
        g_pClientSock = new CClientSock;
        SetWorldPacketSink(&Capture);
        Sent().clear();
    }
    void TearDown() override {
        // The flag is lowered before the windows are closed, since closing a chat window while
        // logged in sends a leave line. The sink and the connection object are removed after the
        // windows that may use them.
        g_bLoggedIn = false;
        gumptest::CloseWindowsAndWorld();
        SetWorldPacketSink(nullptr);
        // Some tests delete the object themselves and set the pointer to null, which makes this
        // second delete harmless. A test that left the old pointer behind would free it twice.
        delete g_pClientSock;
        g_pClientSock = nullptr;
        RememberedPlaces() = {};
    }

    // Opens the window the way the server does, by message 1005, so the message handler is
    // exercised too. If a window is already open the same one comes back with the new name; a test
    // that needs a new window must delete the old one first.
    static ChatGump* Open(std::u16string_view name = u"Me") {
        HandleChatMessage(Message(1005, name, u""));
        return g_pChatGump;
    }
};

// The cases fix the matching rules. A command word is compared as a prefix without regard to case,
// one blank after it is swallowed, and the rest is the argument. So "/join  two blanks" keeps its
// second blank and "/leaveNow" is a leave with the argument "Now". Text that matches no word goes
// out whole under the letter a, slash included.
TEST(ChatLine, TypedTextsGiveTheirLetterAndArgument) {
    commtest::Start();
    struct Case {
        std::u16string typed;
        TypedChatLine expected;
    };
    const std::vector<Case> cases = {
        {u"hello there", {u'a', u"hello there"}},
        {u"", {u'a', u""}},
        {u"/join Tavern", {u'b', u"Tavern"}},
        {u"/JoIn Tavern", {u'b', u"Tavern"}},
        {u"/join\"Tavern\"", {u'b', u"\"Tavern\""}},
        {u"/join  two blanks", {u'b', u" two blanks"}},
        {u"/msg Bob hi", {u'e', u"Bob hi"}},
        {u"/leave", {u'i', u""}},
        {u"/leaveNow", {u'i', u"Now"}},
        {u"/exit", {u'z', u""}},
        {u"/bye", {u'z', u""}},
        {u"/help me", {u'A', u"me"}},
        {u"/jo", {u'a', u"/jo"}},
        {u"join Tavern", {u'a', u"join Tavern"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseTypedChatLine(c.typed), c.expected) << platform::Utf16ToUtf8(c.typed);
}

// Uses its own word table to reach cases the usual words do not have. If a one-character word such
// as "/" could match, it would claim "/x" as well. The word "/m " matches "/m" too, so its closing
// blank is not required of the player.
TEST(ChatLine, WordsShorterThanTwoCharactersOrMissingMatchNothing) {
    // The table is static because the lookup below captures nothing and could not name an ordinary
    // local. It also keeps the returned pointers valid.
    static const std::map<int, std::u16string> words = {{65, u"/"}, {66, u""}, {68, u"/m "}};
    const ChatWordLookup lookup = [](int number) -> const char16_t* {
        const auto it = words.find(number);
        return it == words.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(ParseTypedChatLine(u"/x", lookup), (TypedChatLine{u'a', u"/x"}));
    EXPECT_EQ(ParseTypedChatLine(u"", lookup), (TypedChatLine{u'a', u""}));
    EXPECT_EQ(ParseTypedChatLine(u"/M Bob", lookup), (TypedChatLine{u'e', u"Bob"}));
    EXPECT_EQ(ParseTypedChatLine(u"/m", lookup), (TypedChatLine{u'e', u""}));
    EXPECT_EQ(ParseTypedChatLine(u"/", lookup), (TypedChatLine{u'a', u"/"}));
    // Here the lookup itself is missing, not just a word. Every line then counts as plain talk,
    // even one that starts with "/msg".
    EXPECT_EQ(ParseTypedChatLine(u"/msg", nullptr), (TypedChatLine{u'a', u"/msg"}));
}

TEST_F(Chat, TypedLinesGoOutWithTheirLetterAndTheBoxStartsANewLine) {
    ChatGump* window = Open();
    ASSERT_NE(window, nullptr);
    {
        GumpCallbackScope scope;
        for (char16_t c : std::u16string(u"/JOIN Den")) window->OnKey(c);
        window->OnKey(13);
        for (char16_t c : std::u16string(u"hi")) window->OnKey(c);
        window->OnKey(13);
    }
    EXPECT_EQ(Sent(), (std::vector<std::u16string>{u"bDen", u"ahi"}));
    EXPECT_EQ(InputLine(window), u"");
    // Two finished lines stay in the box and the empty one being typed is the third, so Enter adds
    // a line and does not clear the box.
    EXPECT_EQ(window->InputBox()->LineCount(), 3);

    // Typing must still work when the connection object is gone. The pointer is set to null
    // because both the sending code and TearDown look at it.
    delete g_pClientSock;
    g_pClientSock = nullptr;
    {
        GumpCallbackScope scope;
        window->OnKey('x');
        window->OnKey(13);
    }
    EXPECT_EQ(Sent().size(), 2u) << "no connection object: nothing is sent";
}

// One layout case: the resizes to apply and the places expected afterwards. A part that is hidden
// for lack of room is listed with its position but with size 0 x 0, as Shown reports it.
struct LayoutRow {
    const char* what;
    std::vector<std::pair<int, int>> resizes; // in order, each with the split flag of the same index
    std::vector<int> splits;
    std::vector<Rect> borders;
    std::vector<Rect> buttons; // resize, split, close, minimize, conference, command
    std::vector<Rect> bars;    // messages, users
    std::vector<Rect> boxes;   // conference caption, command caption, messages, input, users
};

// Because the art sizes all differ, a width used for a height or one button taken for another
// gives a wrong number in some rectangle. The expected places count from the corner of the window.
TEST_F(Chat, BordersAndControlsFollowTheSplitAtEverySize) {
    // The split is the window size less the kept pane size. By default 640 - 200 gives x 440 and
    // 480 - 120 gives y 360. Moving the split to 150 x 200 makes the panes 490 and 280, so at 300
    // x 300 the results would be -190 and 20 and are held at 34 and 90. In the smallest window the
    // command caption would run from x 54 to the minimize button at 51, so it is hidden.
    const std::vector<LayoutRow> rows = {
        {"640 x 480 with the default panes",
         {},
         {},
         {{0, 0, 640, 3}, {0, 477, 640, 3}, {4, 19, 632, 3}, {4, 360, 436, 3}, {0, 3, 4, 474}, {636, 3, 4, 474},
          {440, 3, 4, 474}, {4, 3, 16, 16}, {444, 3, 16, 16}},
         {{624, 467, 12, 10}, {428, 350, 12, 10}, {616, 3, 20, 14}, {598, 3, 18, 12}, {4, 3, 16, 16},
          {444, 3, 16, 16}},
         {{4, 22, 16, 338}, {444, 22, 16, 455}},
         {{20, 3, 420, 16}, {460, 3, 138, 16}, {20, 22, 420, 338}, {4, 363, 436, 114}, {460, 22, 176, 455}}},
        {"the split moved to 150 x 200",
         {{150, 200}},
         {1},
         {{0, 0, 640, 3}, {0, 477, 640, 3}, {4, 19, 632, 3}, {4, 200, 146, 3}, {0, 3, 4, 474}, {636, 3, 4, 474},
          {150, 3, 4, 474}, {4, 3, 16, 16}, {154, 3, 16, 16}},
         {{624, 467, 12, 10}, {138, 190, 12, 10}, {616, 3, 20, 14}, {598, 3, 18, 12}, {4, 3, 16, 16},
          {154, 3, 16, 16}},
         {{4, 22, 16, 178}, {154, 22, 16, 455}},
         {{20, 3, 130, 16}, {170, 3, 428, 16}, {20, 22, 130, 178}, {4, 203, 146, 274}, {170, 22, 466, 455}}},
        {"then 300 x 300: the split held at x 34 and y 90",
         {{150, 200}, {300, 300}},
         {1, 0},
         {{0, 0, 300, 3}, {0, 297, 300, 3}, {4, 19, 292, 3}, {4, 90, 30, 3}, {0, 3, 4, 294}, {296, 3, 4, 294},
          {34, 3, 4, 294}, {4, 3, 16, 16}, {38, 3, 16, 16}},
         {{284, 287, 12, 10}, {22, 80, 12, 10}, {276, 3, 20, 14}, {258, 3, 18, 12}, {4, 3, 16, 16},
          {38, 3, 16, 16}},
         {{4, 22, 16, 68}, {38, 22, 16, 275}},
         {{20, 3, 14, 16}, {54, 3, 204, 16}, {20, 22, 14, 68}, {4, 93, 30, 204}, {54, 22, 242, 275}}},
        {"the smallest window, 93 x 98: the command caption has no room",
         {{93, 98}},
         {0},
         {{0, 0, 93, 3}, {0, 95, 93, 3}, {4, 19, 85, 3}, {4, 90, 30, 3}, {0, 3, 4, 92}, {89, 3, 4, 92},
          {34, 3, 4, 92}, {4, 3, 16, 16}, {38, 3, 16, 16}},
         {{77, 85, 12, 10}, {22, 80, 12, 10}, {69, 3, 20, 14}, {51, 3, 18, 12}, {4, 3, 16, 16}, {38, 3, 16, 16}},
         {{4, 22, 16, 68}, {38, 22, 16, 73}},
         {{20, 3, 14, 16}, {54, 3, 0, 0}, {20, 22, 14, 68}, {4, 93, 30, 2}, {54, 22, 35, 73}}},
    };
    for (const LayoutRow& row : rows) {
        SCOPED_TRACE(row.what);
        ChatGump* window = Open();
        ASSERT_NE(window, nullptr);
        // The order matters: the third row resizes a window whose panes were set by the step
        // before. A flag of 1 moves the split to the given point, a flag of 0 changes the window
        // size and keeps the panes.
        for (std::size_t i = 0; i < row.resizes.size(); ++i)
            window->Resize(row.resizes[i].first, row.resizes[i].second, row.splits[i]);
        for (std::size_t i = 0; i < row.borders.size(); ++i)
            EXPECT_EQ(Shown(window->Borders()[i]), row.borders[i]) << "border " << i;
        const std::vector<CGump*> buttons = {window->ResizeButton(),  window->SplitButton(),
                                             window->CloseButton(),   window->MinimizeButton(),
                                             window->ConferenceButton(), window->CommandButton()};
        for (std::size_t i = 0; i < buttons.size(); ++i) EXPECT_EQ(Shown(buttons[i]), row.buttons[i]) << "button " << i;
        EXPECT_EQ(Shown(window->MessageScrollBar()), row.bars[0]);
        EXPECT_EQ(Shown(window->UserScrollBar()), row.bars[1]);
        const std::vector<CGump*> boxes = {window->ConferenceCaption(), window->CommandCaption(), window->MessageBox(),
                                           window->InputBox(), window->UserList()};
        for (std::size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(Shown(boxes[i]), row.boxes[i]) << "box " << i;
        // Without this the next row's Open would return the same window, still carrying the sizes
        // of this row.
        CGumpManager::DeleteGump(window);
    }
}

// The ending of an item's command decides what choosing it does. A command that ends in "$" is
// complete and is sent without that sign; one that ends in a blank is put in the input line to be
// finished. For a conference, "1" as second text means a password and gives the blank, "0" gives
// the "$".
TEST_F(Chat, ConferencesAreListedOnceAndChosenItemsSendOrWait) {
    ChatGump* window = Open();
    ASSERT_NE(window, nullptr);
    HandleChatMessage(Message(1000, u"Tavern", u"0"));
    HandleChatMessage(Message(1000, u"Guild", u"1"));
    HandleChatMessage(Message(1000, u"Tavern", u"1"));
    // A reference, so the later checks see each change the messages make to the list.
    const auto& items = window->Conferences();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].display, u"New Conference");
    EXPECT_EQ(items[1].command, u"/join \"Tavern\" ") << "the second announcement only marks the password";
    EXPECT_EQ(items[2].command, u"/join \"Guild\" ");
    // Announcing a known name again rewrites its command in place, and the item keeps its position
    // in the list.
    HandleChatMessage(Message(1000, u"Tavern", u"0"));
    EXPECT_EQ(items[1].command, u"/join \"Tavern\"$");
    HandleChatMessage(Message(1001, u"Nowhere", u""));
    HandleChatMessage(Message(1001, u"New Conference", u""));
    EXPECT_EQ(items.size(), 3u) << "an unlisted name and item 0 stay";

    window->OnButtonPressed(0);
    CChatMenu* menu = window->ConferenceMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Box()->LineCount(), 3);
    EXPECT_EQ(menu->x, 0);
    EXPECT_EQ(menu->y, 3 + 16) << "just under the header row";
    // The stored command "/join "Tavern"$" goes through the same parsing as a typed line, hence
    // the letter b and the quotes kept around the name.
    Choose(window, u"Tavern", menu);
    EXPECT_EQ(Sent(), std::vector<std::u16string>{u"b\"Tavern\""}) << "no password: sent at once";
    EXPECT_EQ(window->ConferenceMenu(), nullptr);
    // The menu is gone by now, so the old pointer serves only as an address to look up and must
    // not be followed.
    EXPECT_FALSE(MemoryManager::isLive(menu));
    EXPECT_EQ(CGumpManager::textFocusGump, window);

    window->OnButtonPressed(0);
    Choose(window, u"Guild", window->ConferenceMenu());
    EXPECT_EQ(Sent().size(), 1u) << "a password is waited for";
    EXPECT_EQ(InputLine(window), u"/join \"Guild\" ");
    {
        // The password is typed behind the prepared text, so the finished line is "/join "Guild"
        // pw" and the quotes separate name and password.
        GumpCallbackScope scope;
        for (char16_t c : std::u16string(u"pw")) window->OnKey(c);
        window->OnKey(13);
    }
    EXPECT_EQ(Sent().back(), u"b\"Guild\" pw");

    window->OnButtonPressed(0);
    Choose(window, u"Nothing like it", window->ConferenceMenu());
    EXPECT_EQ(window->ConferenceMenu(), nullptr) << "an unknown text only closes the menu";
    window->OnButtonPressed(0);
    window->OnButtonPressed(0);
    EXPECT_EQ(window->ConferenceMenu(), nullptr) << "the button toggles the menu";

    // Removing Tavern moves Guild from index 2 to 1, while New Conference stays at index 0.
    HandleChatMessage(Message(1001, u"Tavern", u""));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].display, u"Guild");
}

// Choosing item 0 opens a prompt with two input lines instead of sending anything. The name and
// password are joined into one line, with the password in braces; an empty password drops the
// braces as well.
TEST_F(Chat, ANewConferenceIsCreatedFromThePromptWithOrWithoutItsPassword) {
    ChatGump* window = Open();
    ASSERT_NE(window, nullptr);
    for (const std::u16string password : {u"s3cret", u""}) {
        window->OnButtonPressed(0);
        Choose(window, u"New Conference", window->ConferenceMenu());
        EXPECT_EQ(window->ConferenceMenu(), nullptr);
        ChatDialog* prompt = PromptOf(window);
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->dialogId, -1);
        EXPECT_EQ(prompt->titleBox->GetLastLineText(), std::u16string(u"New Conference"));
        EXPECT_EQ(prompt->prompt1->GetLastLineText(), std::u16string(u"Conference name:"));
        ASSERT_NE(prompt->input2, nullptr);
        {
            GumpCallbackScope scope;
            for (char16_t c : std::u16string(u"Den")) prompt->OnKey(c);
            // Keys go to the line that has the focus, which is the name at first. The click just
            // inside the second line moves it there; without it the password would be added to the
            // name.
            prompt->OnLButtonDown(5, prompt->input2->y + 1);
            prompt->OnLButtonUp(5, prompt->input2->y + 1);
            for (char16_t c : password) prompt->OnKey(c);
            // Button 1 accepts the prompt, as Enter does in Answer, and button 0 cancels it.
            prompt->OnButtonPressed(1);
        }
        EXPECT_EQ(CGumpManager::textFocusGump, window);
    }
    EXPECT_EQ(Sent(), (std::vector<std::u16string>{u"cDen{s3cret}", u"cDen"}));
}

// Commands follow the same endings as conferences: "/list$" is complete, while "/msg " still needs
// an argument. Such an item opens a prompt with a single input line, and the answer is appended to
// the command. The private message is the exception among the items tried here, because after the
// name it still lacks its text.
TEST_F(Chat, CommandItemsWithAnArgumentAskForItInTheirOwnPrompt) {
    ChatGump* window = Open();
    ASSERT_NE(window, nullptr);
    const auto& commands = window->Commands();
    EXPECT_EQ(commands[0].display, u"Private message");
    EXPECT_EQ(commands[0].command, u"/msg ");
    EXPECT_EQ(commands[9].command, u"/list$");

    // Button 1 of the window opens the command menu, which is placed at the split, where the
    // command header begins.
    window->OnButtonPressed(1);
    ASSERT_NE(window->CommandMenu(), nullptr);
    EXPECT_EQ(window->CommandMenu()->x, window->GetSplitX());
    Choose(window, u"Leave", window->CommandMenu());
    EXPECT_EQ(Sent(), std::vector<std::u16string>{u"i"}) << "a complete command is sent";
    EXPECT_EQ(window->CommandMenu(), nullptr);

    // Rename is item 6; the three before it that take an argument make its title chat string 99.
    window->OnButtonPressed(1);
    Choose(window, u"Rename", window->CommandMenu());
    ChatDialog* prompt = PromptOf(window);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->dialogId, 13);
    EXPECT_EQ(prompt->titleBox->GetLastLineText(), std::u16string(u"New chat name?"));
    EXPECT_EQ(prompt->input2, nullptr);
    Answer(prompt, u"Zed");
    EXPECT_EQ(Sent().back(), u"jZed");

    window->OnButtonPressed(1);
    Choose(window, u"Private message", window->CommandMenu());
    prompt = PromptOf(window);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->dialogId, 1);
    EXPECT_EQ(prompt->titleBox->GetLastLineText(), std::u16string(u"Message to whom?"));
    Answer(prompt, u"Bob");
    EXPECT_EQ(Sent().size(), 2u) << "the private message waits for its text";
    EXPECT_EQ(InputLine(window), u"/msg Bob ");
    // The caret stands behind the prepared text, 5 characters of "/msg ", 3 of "Bob" and 1 blank,
    // so the player can go on typing.
    EXPECT_EQ(window->InputBox()->Caret(), 9);
    EXPECT_EQ(CGumpManager::textFocusGump, window);

    window->OnButtonPressed(1);
    Choose(window, u"Voice", window->CommandMenu());
    prompt = PromptOf(window);
    ASSERT_NE(prompt, nullptr);
    {
        GumpCallbackScope scope;
        // The line prepared by the earlier prompt is still in the input box, which lets the check
        // below show that cancelling neither clears nor extends it.
        prompt->OnButtonPressed(0);
    }
    EXPECT_EQ(InputLine(window), u"/msg Bob ") << "a cancelled prompt changes nothing";
}

// A click on a name only prepares text and sends nothing. On an empty line it writes the start of
// a private message; on a line with text it adds the bare name, with no blank before or after.
TEST_F(Chat, AUserClickedMakesAPrivateLineOrIsAppendedToTheLineBeingTyped) {
    ChatGump* window = Open();
    ASSERT_NE(window, nullptr);
    // The leading digit is not part of the name: the list entry is chosen as "Bob" below.
    HandleChatMessage(Message(1006, u"0Bob", u""));
    HandleChatMessage(Message(1006, u"1Ann", u""));
    ASSERT_EQ(window->UserList()->LineCount(), 2);
    Choose(window, u"Bob", window->UserList());
    EXPECT_EQ(InputLine(window), u"/msg Bob ");
    EXPECT_EQ(CGumpManager::textFocusGump, window);
    {
        GumpCallbackScope scope;
        for (char16_t c : std::u16string(u"hi and ")) window->OnKey(c);
    }
    Choose(window, u"Ann", window->UserList());
    EXPECT_EQ(InputLine(window), u"/msg Bob hi and Ann");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(Chat, Message1005OpensOneWindowWhichTakesTheLatestNameAndTheServersLines) {
    ChatGump* window = Open(u"Ann");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Shown(window), (Rect{0, 0, 640, 480}));
    EXPECT_EQ(CGumpManager::frontGump, window);
    EXPECT_EQ(g_chatWindow, window);
    EXPECT_EQ(window->MessageBox()->GetLastLineText(), std::u16string(u"Welcome to the chat."));
    EXPECT_EQ(window->ConferenceCaption()->GetLastLineText(), std::u16string(u"Chat"));
    EXPECT_EQ(window->CommandCaption()->GetLastLineText(), std::u16string(u"Commands"));
    EXPECT_EQ(window->InputBox()->Caret(), -1) << "opening takes no focus";

    // Another window is put in front first, so that the second 1005 has to raise the chat window
    // and not merely leave it where it was.
    auto* other = gumptest::TopLevel("other", 10, 10, 20, 20);
    EXPECT_EQ(CGumpManager::frontGump, other);
    EXPECT_EQ(Open(u"Bob"), window) << "a second 1005 keeps the window";
    EXPECT_EQ(window->OwnChatName(), u"Bob");
    EXPECT_EQ(CGumpManager::frontGump, window);
    int chats = 0;
    // IsChatGump yields true or false, which adds 1 or 0, so the sum is the number of chat windows
    // at the top level.
    for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling) chats += g->IsChatGump();
    EXPECT_EQ(chats, 1);

    // The sender is now Bob, the name set by the second 1005. Had the window kept Ann, the line
    // would still read "Bob: mine" but lack the player's own colour.
    HandleChatMessage(Message(37, u"0Bob", u"mine"));
    EXPECT_EQ(window->MessageBox()->GetLastLineText(), std::u16string(u"Bob: mine"));
    EXPECT_EQ(window->MessageBox()->Lines().back().colour, cfg::ChatColorSelfText) << "the new name is the player's";
    HandleChatMessage(Message(1009, u"Den", u""));
    EXPECT_EQ(window->ConferenceCaption()->GetLastLineText(), std::u16string(u"Den"));
    // Message 1004 closes the window and clears both global pointers, so the line that follows
    // finds no window and must be dropped without touching the old one.
    HandleChatMessage(Message(1004, u"", u""));
    EXPECT_EQ(g_pChatGump, nullptr);
    EXPECT_EQ(g_chatWindow, nullptr);
    HandleChatMessage(Message(37, u"0Bob", u"late")); // dropped
}

TEST_F(Chat, ClosingSendsTheLeaveLineOnlyWhenLoggedIn) {
    struct Case {
        bool loggedIn, connection;
        std::vector<std::u16string> sent;
    };
    // The case without a connection has to come last, because the deleted object is not created
    // again within this test.
    for (const Case& c : {Case{true, true, {u"X"}}, Case{false, true, {}}, Case{true, false, {}}}) {
        Sent().clear();
        g_bLoggedIn = c.loggedIn;
        if (!c.connection) {
            delete g_pClientSock;
            g_pClientSock = nullptr;
        }
        ChatGump* window = Open();
        ASSERT_NE(window, nullptr);
        {
            GumpCallbackScope scope;
            window->CloseButton()->OnLButtonDown(1, 1);
            window->CloseButton()->OnLButtonUp(1, 1);
        }
        EXPECT_EQ(g_pChatGump, nullptr);
        EXPECT_EQ(Sent(), c.sent) << c.loggedIn << c.connection;
    }
}

// The mark needs both a minimized window and message 39; message 38 leaves the icon as it was.
// Restoring clears the mark and also redraws the icon frame, so an old mark cannot show at the
// next minimize.
TEST_F(Chat, Message39MarksTheMinimizedIconUntilADoubleClickRestores) {
    ChatGump* window = Open();
    ASSERT_NE(window, nullptr);
    // Fetches the frame anew at each call, so it reads the current picture after a redraw. The
    // pixels lie row by row: (2, 2) in the 64 wide icon is index 130. That point lies within the 8
    // x 8 mark, while (20, 20) lies outside it.
    const auto pixel = [window](int px, int py) { return window->Frame(1)->Pixels()[py * window->Frame(1)->width + px]; };
    HandleChatMessage(Message(39, u"0Bob", u"psst"));
    EXPECT_FALSE(window->NewLineMarked()) << "an open window has no mark";

    {
        GumpCallbackScope scope;
        window->MinimizeButton()->OnLButtonDown(1, 1);
        window->MinimizeButton()->OnLButtonUp(1, 1);
    }
    ASSERT_TRUE(window->minimized);
    EXPECT_EQ(window->minimizedWidth, 64);
    EXPECT_EQ(pixel(2, 2), kIconColour);
    HandleChatMessage(Message(38, u"0Bob", u"not private"));
    EXPECT_FALSE(window->NewLineMarked());
    HandleChatMessage(Message(39, u"0Bob", u"psst"));
    EXPECT_TRUE(window->NewLineMarked());
    EXPECT_EQ(pixel(2, 2), kNewLineColour);
    EXPECT_EQ(pixel(20, 20), kIconColour) << "the mark is drawn over the icon";

    window->OnLButtonDown(5, 5);
    window->OnLButtonUp(5, 5);
    EXPECT_TRUE(window->NewLineMarked()) << "a single click restores nothing";
    // The second click follows at the same point and makes a double click with the first, which is
    // what restores the window.
    window->OnLButtonDown(5, 5);
    window->OnLButtonUp(5, 5);
    EXPECT_FALSE(window->minimized);
    EXPECT_FALSE(window->NewLineMarked());
    EXPECT_EQ(pixel(2, 2), kIconColour);
}

// The points are taken from the default layout: (30, 5) lies in the conference caption, (470, 5)
// in the command caption and (100, 400) in the input box. Opening a menu leaves the text focus
// alone; a caret of -1 means that it is hidden, and 0 is the start of the empty line.
TEST_F(Chat, ClicksOnTheCaptionsToggleTheirMenusAndElsewhereTakeTheFocus) {
    ChatGump* window = Open();
    ASSERT_NE(window, nullptr);
    const auto click = [window](int px, int py) {
        GumpCallbackScope scope;
        window->OnLButtonDown(px, py);
        window->OnLButtonUp(px, py);
    };
    click(30, 5);
    EXPECT_NE(window->ConferenceMenu(), nullptr);
    click(30, 5);
    EXPECT_EQ(window->ConferenceMenu(), nullptr);
    click(470, 5);
    EXPECT_NE(window->CommandMenu(), nullptr);
    EXPECT_EQ(CGumpManager::textFocusGump, nullptr);
    click(100, 400);
    EXPECT_EQ(CGumpManager::textFocusGump, window);
    EXPECT_EQ(window->InputBox()->Caret(), 0);
    CGumpManager::ReleaseTextFocus();
    EXPECT_EQ(window->InputBox()->Caret(), -1) << "losing the focus hides the caret";
}

TEST_F(Chat, Record10IsWrittenAndReadBackThroughTheDesktop) {
    pPlayerObject = new CPlayerMobile(0x1234, 400, 0);
    ChatGump* window = Open();
    ASSERT_NE(window, nullptr);
    window->Resize(500, 300, 0);
    // With the window at 500 x 300, a split at 380 x 200 leaves panes of 120 and 100. The record
    // holds these pane sizes, not the split point.
    window->Resize(380, 200, 1);
    window->x = 25;
    window->y = 35;
    const std::vector<std::uint8_t> file = ComposeDesktop();
    std::vector<std::int32_t> fields;
    // The records begin after the first 4 bytes. Each is a type byte followed by as many bytes as
    // DesktopRecordSize gives for it, so records of other types are stepped over by their size.
    // The chat record is read as little-endian 32-bit numbers.
    for (std::size_t pos = 4; pos < file.size();) {
        const std::uint8_t type = file[pos];
        if (type == DSK_CHAT)
            for (std::size_t at = pos + 1; at + 4 <= pos + 1 + DesktopRecordSize(type); at += 4)
                fields.push_back(static_cast<std::int32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
                                                           std::uint32_t(file[at + 3]) << 24));
        pos += 1 + DesktopRecordSize(type);
    }
    EXPECT_EQ(fields, (std::vector<std::int32_t>{25, 35, 500, 300, 120, 100, 0, 1}));

    // The window and the remembered places are removed first, so that the values checked below can
    // have come only from the file.
    CGumpManager::DeleteGump(window);
    RememberedPlaces() = {};
    Sent().clear();
    RestoreDesktop(file);
    const ChatPlace& place = RememberedPlaces().chat;
    EXPECT_EQ((std::vector<int>{place.x, place.y, place.width, place.height, place.rightPane, place.lowerPane,
                                place.minimized, place.open}),
              (std::vector<int>{25, 35, 500, 300, 120, 100, 0, 1}));
    EXPECT_TRUE(Sent().empty()) << "no open game connection: nothing is asked for";
    CGumpManager::helpTextX = CGumpManager::helpTextY = 0;

    // The minimized state is set by hand to cover it as well. The window then keeps its full size
    // of 500 x 300, and the saved corner is found in restoreX and restoreY, the place it returns
    // to.
    RememberedPlaces().chat.minimized = 1;
    window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->width, 500);
    EXPECT_EQ(window->height, 300);
    EXPECT_EQ(window->RightPaneWidth(), 120);
    EXPECT_EQ(window->LowerPaneHeight(), 100);
    EXPECT_TRUE(window->minimized);
    EXPECT_EQ(window->restoreX, 25);
    EXPECT_EQ(window->restoreY, 35);
}

// Values from a file may be anything, so each is brought into range when the window opens: width
// 100000 becomes 640, height -5 becomes 1, right pane -100000 becomes 0 and lower pane 1 << 30
// becomes 480. The split is then 640 - 0 = 640 across, and 1 - 480 = -479 down, held at 90 even
// though the window is only 1 high.
TEST_F(Chat, ASavedPlaceFromTheFileIsKeptWithinTheScreen) {
    RememberedPlaces().chat = {10, 20, 100000, -5, -100000, 1 << 30, 0, 1};
    ChatGump* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->width, 640);
    EXPECT_EQ(window->height, 1);
    EXPECT_EQ(window->RightPaneWidth(), 0);
    EXPECT_EQ(window->LowerPaneHeight(), 480);
    EXPECT_EQ(window->GetSplitX(), 640);
    EXPECT_EQ(window->GetSplitY(), 90);
}

} // namespace
