// The GM chat window over a service connection to a loopback peer: the commands it sends while it
// opens, takes lines and closes, the service's lines it shows, its layout, focus, scrolling,
// minimizing, late translations and its desktop record.
#include "comm/GMChatGump.h"

#include "CommTestSupport.h"
#include "comm/ChatProtocol.h"
#include "ServiceTestSupport.h"
#include "comm/Messenger.h"
#include "core/LanguageManager.h"
#include "core/TranslationServer.h"
#include "core/WinApp.h"
#include "gumps/ButtonGump.h"
#include "gumps/Desktop.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "login/ButtonCallbacks.h"
#include "net/GMSSock.h"
#include "platform/clock.h"
#include "platform/markers.h"
#include "render/Blitters.h"
#include "support/LoopbackListener.h"
#include "world/Mobiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using gumptest::Art;
using LTS = LanguageTranslationServer;

namespace {

// Frame strips and buttons of sizes that no two dimensions share; the scroll bar's pieces are the
// install's own (16 x 16).
const std::vector<Art> kArts = {Art(2700, 10, 3),  Art(2701, 4, 10),  Art(2708, 20, 14),
                                Art(2710, 18, 12), Art(2703, 12, 10), Art(2642, 64, 32)};

// The four-value comparison lets a whole place be checked with one EXPECT_EQ, so a wrong width
// can't hide behind a right position.
struct Rect {
    int x, y, width, height;
    bool operator==(const Rect&) const = default;
};

Rect RectOf(const CGump* g) { return {g->x, g->y, g->width, g->height}; }

// GoogleTest finds this through the argument's namespace and prints a failed comparison as "(4,
// 22, 18 x 338)" instead of raw bytes, so it has to stay in the same namespace as Rect.
std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}

// Commands end in CR LF, and the tests compare the whole string, so a missing or doubled line end
// fails them too.
std::u16string Command(std::u16string_view text) { return std::u16string(text) + u"\r\n"; }

int CountOf(const std::vector<std::u16string>& sent, const std::u16string& command) {
    return static_cast<int>(std::count(sent.begin(), sent.end(), command));
}

// The press and release go straight to the gump's handlers, without the mouse manager's search for
// what lies under the pointer. The coordinates are therefore g's own, not the screen's.
void Click(CGump* g, int px, int py) {
    g->OnLButtonDown(px, py);
    g->OnLButtonUp(px, py);
}

// The listener is a member, so it exists before SetUp connects to it and outlives TearDown, in
// which closing windows may still send.
class GMChat : public ::testing::Test {
protected:
    void SetUp() override {
        commtest::Start(kArts);
        // The step stands in for the real connection: it ignores the port and hands over a socket
        // to the fixture's listener. It must be set before Connect, which depends on it.
        CGMSSock::SetConnectStep([this](std::uint16_t, platform::SOCKET& socket) {
            socket = service.ConnectTo();
            return socket != platform::INVALID_SOCKET;
        });
        g_pGMSSock = new CGMSSock;
        ASSERT_TRUE(g_pGMSSock->Connect(CGMSSock::kServicePort));
        ASSERT_TRUE(g_pGMSSock->IsOpen());
        // The expected commands in the tests spell out this id and name, as in "/i 42 Aria".
        SetRequest(42, u"Aria");
        // Remembered places are global. Cleared, they make the window open at 0, 0 with 640 x 480,
        // which the opening test expects.
        RememberedPlaces() = {};
        cfg::TranslationServerAutomatic = false;
    }
    // The order matters: a closing chat window sends its end command through g_pGMSSock, so the
    // windows go before the socket is deleted. The connect step holds this fixture's address and
    // must be cleared before the fixture is destroyed.
    void TearDown() override {
        gumptest::CloseWindowsAndWorld();
        CGMSSock::SetConnectStep({});
        delete g_pGMSSock;
        g_pGMSSock = nullptr;
        SetRequest(0, u"");
        RememberedPlaces() = {};
    }

    // The array is zeroed first, so a short name is terminated and keeps no tail of a longer one.
    // The copy has no bound of its own: name must be shorter than the array, leaving room for the
    // final zero.
    static void SetRequest(int id, std::u16string_view name) {
        Messenger::gmRequestId = id;
        std::fill(std::begin(Messenger::gmRequestName), std::end(Messenger::gmRequestName), u'\0');
        std::copy(name.begin(), name.end(), Messenger::gmRequestName);
    }

    // Returns the window that is open after the call, which may be one opened earlier, or null if
    // none could be opened.
    static CGMChatGump* Open() {
        CGumpManager::OpenGMChatGump();
        return g_pGMChatGump;
    }

    // The list grows through the whole test. Tests therefore compare it from its start or note its
    // size before the step they check.
    static std::vector<std::u16string> Sent() { return servicetest::Sent(); }

    CNetInfo net;
    qxtest::LoopbackListener service{0x7F000006};
};

TEST_F(GMChat, OpeningAcceptsTheChatOnceAndShowsTheTitleAndGreeting) {
    CGMChatGump* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(RectOf(window), (Rect{0, 0, 640, 480}));
    EXPECT_EQ(window->parent, nullptr);
    EXPECT_EQ(CGumpManager::frontGump, window);
    // Comparing the whole list, not just its last entry, also proves that opening sends nothing
    // besides the accept command.
    EXPECT_EQ(Sent(), std::vector<std::u16string>{Command(u"/i 42 Aria")});

    // The second call must not send "/i" again, as the service would then see the same chat
    // accepted twice; the count stays at 1.
    CGumpManager::OpenGMChatGump();
    EXPECT_EQ(g_pGMChatGump, window) << "an open window only comes to the front";
    EXPECT_EQ(Sent().size(), 1u);

    EXPECT_EQ(window->TitleBox()->Lines().back().text, u"QUENDARO ONLINE GM CHAT");
    EXPECT_EQ(window->MessageBox()->Lines().back().text, u"Welcome to Quendaro Online GM chat!");
    EXPECT_EQ(window->MessageBox()->Lines().back().colour, cfg::ChatColorSystemMessage);
    // The input box holds one empty line from the start, which typed keys then extend.
    ASSERT_EQ(window->InputBox()->LineCount(), 1);
    EXPECT_EQ(window->InputBox()->Lines().back().text, u"");
    EXPECT_EQ(window->InputBox()->Lines().back().colour, cfg::ChatColorInput);
    EXPECT_EQ(window->InputBox()->Caret(), -1) << "opening takes no focus";

    EXPECT_TRUE(window->IsGMChatGump());
    // A part of the window answers yes to IsGMChatPart, but just the window itself answers yes to
    // IsGMChatGump. Code that needs the window must not take a border or box for it.
    for (CGump* part : std::vector<CGump*>{window, window->Borders()[0], window->MessageBox(), window->ScrollBar()}) {
        EXPECT_TRUE(part->IsGMChatPart()) << part->name;
        EXPECT_FALSE(part->IsTextWindowGump()) << part->name;
        EXPECT_EQ(part->IsGMChatGump(), part == window) << part->name;
    }
    EXPECT_TRUE(window->IsClosable());
    EXPECT_FALSE(window->IsColorKeyed());
}

TEST_F(GMChat, ASavedPlaceGivesPlaceSizeAndMinimizedStateAndNoConnectionOpensNothing) {
    // The values are x, y, width, height and the minimized flag. The window opens minimized here,
    // so 30 and 40 are checked as the place it will return to.
    RememberedPlaces().gmChat = {30, 40, 300, 200, 1};
    CGMChatGump* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->width, 300);
    EXPECT_EQ(window->height, 200);
    EXPECT_TRUE(window->minimized);
    EXPECT_EQ(window->restoreX, 30);
    EXPECT_EQ(window->restoreY, 40);
    // The first window has to go before the connection closes. Otherwise Open would return it, and
    // the null check below would prove nothing.
    CGumpManager::DeleteGump(window);

    g_pGMSSock->Close();
    // Counted after the first window's end command, so an equal count later means that the refused
    // opening sent nothing.
    const std::size_t before = Sent().size();
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(Sent().size(), before);
}

TEST_F(GMChat, TypedLinesGoOutAsCommand12AndShowOnlyWhenTheServiceEchoesThem) {
    CGMChatGump* window = Open();
    ASSERT_NE(window, nullptr);
    // Key 13 is Enter. The first one sends "hi" and the second sends an empty line, which with the
    // accept command makes three entries.
    for (int key : {int('h'), int('i'), 13}) window->OnKey(key);
    window->OnKey(13);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1], Command(u"/m 42 Aria hi"));
    EXPECT_EQ(sent[2], Command(u"/m 42 Aria ")) << "an empty line ends with the blank after the name";
    EXPECT_EQ(window->MessageBox()->LineCount(), 1) << "no local echo";
    EXPECT_EQ(window->InputBox()->Lines().back().text, u"") << "a new empty input line";

    // The body is split into id, name and text, and missing parts count as empty. "42 Aria" thus
    // shows as "Aria: " and "42" alone as ": ".
    servicetest::Reply(u"/m\r\n42 Aria hi there");
    servicetest::Reply(u"/m\r\n42 Aria");
    servicetest::Reply(u"/m\r\n42");
    // This refers to the box's live list, so the check after the very long line sees that line
    // without fetching the list again.
    const auto& lines = window->MessageBox()->Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].text, u"Aria: hi there");
    EXPECT_EQ(lines[1].colour, cfg::ChatColorText);
    // A start of -1 means that no part of the line has a colour of its own.
    EXPECT_EQ(lines[1].rangeStart, -1);
    EXPECT_EQ(lines[2].text, u"Aria: ");
    EXPECT_EQ(lines[3].text, u": ");

    // A line of any length from the service is cut, and nothing breaks.
    servicetest::Reply(u"/m\r\n42 Aria " + std::u16string(20000, u'x'));
    // The limit covers the shown line, with the "Aria: " in front of the text counted in it.
    EXPECT_EQ(lines.back().text.size(), static_cast<std::size_t>(kChatLineLimit));

    // A chosen text ending in '$' is sent at once, and the window takes the focus.
    window->OnItemChosen(u"yes$", nullptr);
    // The '$' marks the text for sending and is not part of it, so "yes$" goes out as "yes".
    EXPECT_EQ(Sent().back(), Command(u"/m 42 Aria yes"));
    EXPECT_EQ(CGumpManager::textFocusGump, window);
    // The sent text has left the input box, so the caret stands at 0 on an empty line.
    EXPECT_EQ(window->InputBox()->Caret(), 0);
}

TEST_F(GMChat, LineTypesTakeTheirColourPairs) {
    CGMChatGump* window = Open();
    ASSERT_NE(window, nullptr);
    for (int type : {0, 1, 2, 3, 4, 5, 9}) {
        // Positions 0 to 2 are the three letters of "Bob", which take the name colour while the
        // rest takes the text colour.
        window->AddMessageLine(u"Bob: x", type, 0, 2, "deu");
        const ChatTextLine& line = window->MessageBox()->Lines().back();
        // The expected pair comes from the shared function, so the test ties the window to that
        // mapping and not to fixed colour values. Type 9 lies apart from the run 0 to 5 and must
        // follow it as well.
        const ChatLineColours expected = ChatColoursOfType(type);
        EXPECT_EQ(line.colour, expected.text) << type;
        EXPECT_EQ(line.rangeColour, expected.name) << type;
        EXPECT_EQ(line.rangeEnd, 2);
        EXPECT_STREQ(line.tag, "deu");
    }
}

TEST_F(GMChat, EveryWayOfClosingEndsTheChatExactlyOnce) {
    struct Way {
        const char* name;
        std::function<void(CGMChatGump*)> close;
    };
    // Each entry closes a freshly opened window by another route. The routes can overlap inside
    // the window, so the end command could be sent twice or be missed on one of them.
    const std::vector<Way> ways = {
        {"close button", [](CGMChatGump* w) { Click(w->CloseButton(), 1, 1); }},
        {"the service's end", [](CGMChatGump*) { servicetest::Reply(u"/e\r\n"); }},
        {"closing all gumps", [](CGMChatGump*) { CGumpManager::CloseAllGumps(); }},
        {"closing the closable gumps", [](CGMChatGump*) { CGumpManager::CloseAllClosable(); }},
        {"the program's end",
         [](CGMChatGump*) {
             // The flag is global and is put back at once, so the next way runs under normal
             // conditions. The same holds for shuttingDown below.
             g_closing = true;
             CGumpManager::CloseAllGumps();
             g_closing = false;
         }},
        {"the gump manager shutting down",
         [](CGMChatGump* w) {
             CGumpManager::shuttingDown = true;
             CGumpManager::DeleteGump(w);
             CGumpManager::shuttingDown = false;
         }},
    };
    const std::u16string end = Command(u"/e 42 Aria");
    for (const Way& way : ways) {
        const int before = CountOf(Sent(), end);
        CGMChatGump* window = Open();
        ASSERT_NE(window, nullptr) << way.name;
        way.close(window);
        // Deletes that were put off are carried out here, so the checks hold both for ways that
        // delete at once and for ways that defer it.
        CGumpManager::DrainDeferredDeletes();
        EXPECT_EQ(g_pGMChatGump, nullptr) << way.name;
        // A difference of exactly one catches a missing end command as well as one sent both by
        // the close and by the window's destruction.
        EXPECT_EQ(CountOf(Sent(), end), before + 1) << way.name;
    }
    const std::size_t before = Sent().size();
    servicetest::Reply(u"/e\r\n");
    servicetest::Reply(u"/m\r\n42 Aria late");
    EXPECT_EQ(Sent().size(), before) << "the service's lines for a closed window do nothing";
}

TEST_F(GMChat, ALongGMNameIsCutTo255InAllThreeCommands) {
    // The service's own request replaces the fixture's 42 and Aria, so the long name passes
    // through the normal path of an incoming request.
    servicetest::Reply(u"/i\r\n7 " + std::u16string(300, u'g'));
    ASSERT_EQ(Messenger::gmRequestId, 7);
    CGMChatGump* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GMName().size(), 255u);
    window->OnKey('a');
    window->OnKey(13);
    CGumpManager::DeleteGump(window);
    const std::u16string name(255, u'g');
    // All three commands must carry the same 255 letters. If one cut the name elsewhere, the
    // service would get different names for one chat.
    EXPECT_EQ(Sent(), (std::vector<std::u16string>{Command(u"/i 7 " + name), Command(u"/m 7 " + name + u" a"),
                                                   Command(u"/e 7 " + name)}));

    // The window cuts what it is given itself, too.
    auto* direct = new CGMChatGump(0, 0, 300, 200, 8, std::u16string(300, u'h'));
    EXPECT_EQ(direct->GMName(), std::u16string(255, u'h'));
    CGumpManager::DeleteGump(direct);
}

struct LayoutRow {
    int width, height;
    std::vector<Rect> borders; // top, bottom, under the title, above the input, left, right, title end
    Rect resize, close, minimize, title, bar, messages, input;
};

// For 640 x 480, the right border is at 640 - 4 = 636, close at 636 - 20 = 616 and minimize at 616
// - 18 = 598. The input box ends at 477 and is 114 high, so it starts at 363 and its border at
// 360. At height 200 that border would land at 80; it is held at 90, which leaves 197 - 93 = 104
// for the input box.
TEST_F(GMChat, BordersAndControlsTakeTheirPlacesAtEverySize) {
    // bh 3 (art 2700), bw 4 (art 2701), the install's arrow 252 and track 256 16 x 16; close 20 x 14,
    // minimize 18 x 12, resize 12 x 10. Below 210 the input pane's top stays at 90.
    const std::vector<LayoutRow> rows = {
        {640, 480,
         {{0, 0, 640, 3}, {0, 477, 640, 3}, {4, 19, 632, 3}, {4, 360, 632, 3}, {0, 3, 4, 474}, {636, 3, 4, 474},
          {4, 3, 16, 16}},
         {624, 467, 12, 10}, {616, 3, 20, 14}, {598, 3, 18, 12}, {4, 3, 594, 16}, {4, 22, 18, 338},
         {22, 22, 614, 338}, {4, 363, 632, 114}},
        {400, 211,
         {{0, 0, 400, 3}, {0, 208, 400, 3}, {4, 19, 392, 3}, {4, 91, 392, 3}, {0, 3, 4, 205}, {396, 3, 4, 205},
          {4, 3, 16, 16}},
         {384, 198, 12, 10}, {376, 3, 20, 14}, {358, 3, 18, 12}, {4, 3, 354, 16}, {4, 22, 18, 69},
         {22, 22, 374, 69}, {4, 94, 392, 114}},
        {300, 200,
         {{0, 0, 300, 3}, {0, 197, 300, 3}, {4, 19, 292, 3}, {4, 90, 292, 3}, {0, 3, 4, 194}, {296, 3, 4, 194},
          {4, 3, 16, 16}},
         {284, 187, 12, 10}, {276, 3, 20, 14}, {258, 3, 18, 12}, {4, 3, 254, 16}, {4, 22, 18, 68},
         {22, 22, 274, 68}, {4, 93, 292, 104}},
        {93, 98,
         {{0, 0, 93, 3}, {0, 95, 93, 3}, {4, 19, 85, 3}, {4, 90, 85, 3}, {0, 3, 4, 92}, {89, 3, 4, 92},
          {4, 3, 16, 16}},
         {77, 85, 12, 10}, {69, 3, 20, 14}, {51, 3, 18, 12}, {4, 3, 47, 16}, {4, 22, 18, 68}, {22, 22, 67, 68},
         {4, 93, 85, 2}},
    };
    CGMChatGump* window = Open();
    ASSERT_NE(window, nullptr);
    for (const LayoutRow& row : rows) {
        // One window goes through all the sizes, so each row also shows that nothing of the
        // previous layout stays behind.
        window->Resize(row.width, row.height, 0);
        SCOPED_TRACE(testing::Message() << row.width << " x " << row.height);
        EXPECT_EQ(RectOf(window), (Rect{0, 0, row.width, row.height}));
        for (std::size_t i = 0; i < row.borders.size(); ++i)
            EXPECT_EQ(RectOf(window->Borders()[i]), row.borders[i]) << "border " << i;
        EXPECT_EQ(RectOf(window->ResizeButton()), row.resize);
        EXPECT_EQ(RectOf(window->CloseButton()), row.close);
        EXPECT_EQ(RectOf(window->MinimizeButton()), row.minimize);
        EXPECT_EQ(RectOf(window->TitleBox()), row.title);
        EXPECT_EQ(RectOf(window->ScrollBar()), row.bar);
        EXPECT_EQ(RectOf(window->MessageBox()), row.messages);
        EXPECT_EQ(RectOf(window->InputBox()), row.input);
        // A resize changes how much of the text fits, so the position has to be set again to keep
        // the newest line in view.
        EXPECT_EQ(window->MessageBox()->ScrollPosition(), window->MessageBox()->ScrollRange()) << "at its last line";
    }
    EXPECT_EQ(window->ResizeButton()->callback, &ResizeGMChatWindow);
}

TEST_F(GMChat, TheScrollBarIsTwoPixelsWiderThanItsTrackWithTwoBlackColumns) {
    CGMChatGump* window = Open();
    ASSERT_NE(window, nullptr);
    const FrameBitmap* bar = window->ScrollBar()->Frame(0);
    ASSERT_NE(bar, nullptr);
    const GumpArt track = GetGumpArt(ChatScrollBar::kTrackArt);
    ASSERT_EQ(bar->width, track.width + 2);
    // The track art is 16 high, so rows 15 and 16 lie on both sides of the join between two
    // copies. The first and last rows cover the ends.
    for (int row : {0, 15, 16, bar->height - 1})
        for (int column = 0; column < bar->width; ++column) {
            // Pixels are stored row by row without padding: with a width of 18, row 1 begins at
            // index 18. Columns 16 and 17 are the black ones.
            const Color16 pixel = bar->Pixels()[row * bar->width + column];
            if (column < track.width)
                EXPECT_NE(pixel, 0) << row << ", " << column;
            else
                EXPECT_EQ(pixel, 0) << row << ", " << column;
        }
}

TEST_F(GMChat, TheBoxesMeasureWithASixPixelSpaceAndNoOutlineWhateverTheChatOptionsSay) {
    CGMChatGump* window = Open();
    ASSERT_NE(window, nullptr);
    // One blank between two letters is enough to make the measured width depend on the space
    // width.
    window->InputBox()->SetLastLineText(u"a b");
    auto* chatBox = new ChatTextBox(window, 1, 0, 1, 3, 0);
    chatBox->AddLine(u"a b", 0, 0, -1, -1, nullptr);
    const int sixPixelSpace = chatBox->GetLastLineWidth();
    // Both boxes must agree before the options change, or the later difference could come from
    // something other than the options.
    ASSERT_EQ(window->InputBox()->GetLastLineWidth(), sixPixelSpace);

    cfg::ChatSpaceWidth = 12;
    cfg::ChatAntiAlias = true;
    EXPECT_GT(chatBox->GetLastLineWidth(), sixPixelSpace) << "a chat box follows the options";
    EXPECT_EQ(window->InputBox()->GetLastLineWidth(), sixPixelSpace);
    // Space width and outline are global text settings. The chat window's boxes use their own
    // values while measuring, and leaving those behind would alter how other text is measured.
    EXPECT_EQ(UnicodeGetSpaceWidth(), 6) << "the settings come back after";
    EXPECT_EQ(UnicodeGetOutline(), 0);
}

TEST_F(GMChat, TheTitleRowTakesNoFocusAndAnyOtherClickGivesTheInputBoxTheCaret) {
    CGMChatGump* window = Open();
    ASSERT_NE(window, nullptr);
    CGMChatTextBox* input = window->InputBox();
    // The point 10, 5 lies in the title row, which at this size covers y 3 to 18 and x 4 to 597.
    Click(window, 10, 5);
    EXPECT_NE(CGumpManager::textFocusGump, window);
    EXPECT_EQ(input->Caret(), -1);

    window->InputBox()->SetLastLineText(u"abc");
    // A press on the message box reaches the window in its coordinates.
    Click(window->MessageBox(), 20, 20);
    EXPECT_EQ(CGumpManager::textFocusGump, window);
    EXPECT_EQ(input->Caret(), 3) << "at the end of the line";

    Click(window, 10, 5);
    EXPECT_EQ(CGumpManager::textFocusGump, window) << "the focus stays where it was";

    // Focus moves here without any click on the chat window, so the caret must go because of the
    // loss of focus itself.
    auto* other = gumptest::TopLevel("other", 500, 400, 20, 20);
    CGumpManager::SetTextFocus(other);
    EXPECT_EQ(input->Caret(), -1) << "the caret goes with the focus";

    // At 640 x 480 this point is inside the message pane, yet it is the input box that gets the
    // caret.
    Click(window, 300, 300);
    ASSERT_EQ(input->Caret(), 3);
    // Key 27 is Escape, which gives up the text focus altogether instead of passing it to another
    // window.
    window->OnKey(27);
    EXPECT_EQ(CGumpManager::textFocusGump, nullptr);
    EXPECT_EQ(input->Caret(), -1);
}

TEST_F(GMChat, TheScrollBarMovesTheMessageBoxAndNewLinesFollowOnlyAtTheEnd) {
    // At 300 x 200 the message box is just 68 pixels high, so the greeting and twenty lines
    // overflow it and there is something to scroll.
    RememberedPlaces().gmChat = {0, 0, 300, 200, 0};
    CGMChatGump* window = Open();
    ASSERT_NE(window, nullptr);
    CGMChatTextBox* box = window->MessageBox();
    CGMChatScrollBar* bar = window->ScrollBar();
    for (int i = 0; i < 20; ++i) window->AddMessageLine((u"line " + std::u16string(1, char16_t(u'a' + i))).c_str(), 0, -1, -1, nullptr);
    const int end = box->ScrollRange();
    ASSERT_GT(end, 0);
    ASSERT_EQ(box->ScrollPosition(), end);
    EXPECT_EQ(bar->Thumb()->y, bar->Thumb()->maxY) << "the thumb shows the end";

    Click(bar->UpArrow(), 1, 1);
    // One click on an arrow moves the view by one text row.
    EXPECT_EQ(box->ScrollPosition(), end - ChatTextBox::kRowHeight);
    EXPECT_LT(bar->Thumb()->y, bar->Thumb()->maxY);

    window->AddMessageLine(u"new while scrolled up", 0, -1, -1, nullptr);
    EXPECT_EQ(box->ScrollPosition(), end - ChatTextBox::kRowHeight) << "the view holds";

    CThumbGump* thumb = bar->Thumb();
    thumb->OnLButtonDown(2, 2);
    // The drag goes 1000 pixels up, far beyond the track, so the thumb must stop at its top and
    // the position at 0 instead of turning negative.
    thumb->HandleMouseDrag(2, 2 - 1000);
    thumb->OnLButtonUp(2, 2 - 1000);
    EXPECT_EQ(box->ScrollPosition(), 0) << "the thumb at the top shows the first line";

    // There are 22 messages by now, so 40 clicks run past the end, and the extra ones must leave
    // the position at the range.
    for (int i = 0; i < 40; ++i) Click(bar->DownArrow(), 1, 1);
    EXPECT_EQ(box->ScrollPosition(), box->ScrollRange());
    window->AddMessageLine(u"followed", 0, -1, -1, nullptr);
    EXPECT_EQ(box->ScrollPosition(), box->ScrollRange()) << "at the end, the view follows";
}

TEST_F(GMChat, TheMinimizeButtonShowsTheIconAndADoubleClickRestores) {
    RememberedPlaces().gmChat = {50, 60, 300, 200, 0};
    CGMChatGump* window = Open();
    ASSERT_NE(window, nullptr);
    Click(window->MinimizeButton(), 1, 1);
    ASSERT_TRUE(window->minimized);
    // The minimized size is that of icon art 2642, 64 x 32. Points inside run from 0 to 63 and 0
    // to 31, so 63, 31 is the last one in and x 64 is already out.
    EXPECT_EQ(window->minimizedWidth, 64);
    EXPECT_EQ(window->minimizedHeight, 32);
    EXPECT_TRUE(window->IsPointInside(63, 31));
    EXPECT_FALSE(window->IsPointInside(64, 10));
    // The icon covers the place of the controls, so a hit there must give the window itself and
    // not a child hidden by minimizing.
    EXPECT_EQ(window->GetGumpAt(5, 5, nullptr), window);

    Click(window, 5, 5);
    EXPECT_TRUE(window->minimized) << "a single click does not restore";
    // This follows the single click at the same point directly, so the two together count as the
    // double click.
    Click(window, 5, 5);
    EXPECT_FALSE(window->minimized);
    EXPECT_EQ(window->x, 50);
    EXPECT_EQ(window->y, 60);
}

// The translation program on loopback, for one test: it answers every request it reads with reply.
class Translator {
public:
    // Any earlier translation state is shut down first. The port must be set before install, since
    // the client then has to find this listener. The object counts as connected when the client
    // reports it and the listener has accepted it.
    Translator() : marker_(platform::NamedMarker::Create(LTS::kMarkerName, nullptr)) {
        LTS::shutdown();
        LTS::enable();
        LTS::setServerPort(program_.Port());
        LTS::install();
        LTS::setUserLanguageCode("enu");
        connected_ = LTS::isConnected() && program_.Accept();
    }
    // The client is shut down while the listener still exists, since members are destroyed after
    // this body.
    ~Translator() { LTS::shutdown(); }
    bool Connected() const { return connected_; }

    // Waits for the whole request for asked and answers it with text.
    bool Answer(std::u16string_view asked, std::u16string_view text) {
        std::vector<std::uint8_t> request;
        // TCP may deliver a request in pieces, so they are gathered until it is complete: a
        // 12-byte header, then two bytes per character and a two-byte terminator. For "hola" that
        // makes 12 + 2 * 5 = 22 bytes.
        const bool came = Pump([&] {
            const auto more = program_.ReadAvailable();
            request.insert(request.end(), more.begin(), more.end());
            return request.size() >= 12 + 2 * (asked.size() + 1);
        });
        if (!came) return false;
        // The reply repeats the request's header, which ties the answer to the question, and then
        // carries its text low byte first with a closing zero unit.
        std::vector<std::uint8_t> reply(request.begin(), request.begin() + 12);
        for (char16_t u : text) reply.insert(reply.end(), {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8)});
        reply.insert(reply.end(), {0, 0});
        return program_.Write(reply);
    }

    // The client does its work inside update(), so waiting without these calls would get nowhere.
    // After ten seconds the loop gives up, and done is asked once more, so it must bear being
    // called again after it has returned true.
    static bool Pump(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end) {
            LTS::update();
            platform::Sleep(5);
        }
        return done();
    }

private:
    qxtest::LoopbackListener program_{platform::kLoopbackAddress};
    std::unique_ptr<platform::NamedMarker> marker_;
    bool connected_ = false;
};

TEST_F(GMChat, AClickOnAForeignLineAsksForItsTranslationWhichAClosedWindowNeverReceives) {
    Translator translator;
    ASSERT_TRUE(translator.Connected());
    CGMChatGump* window = Open();
    ASSERT_NE(window, nullptr);
    CGMChatTextBox* box = window->MessageBox();
    // The tag "esp" differs from the user's "enu", which makes the line foreign.
    window->AddMessageLine(u"hola", 0, -1, -1, "esp");
    // The newest line lies at the bottom of the message box.
    int mx = box->width / 2, my = box->height - ChatTextBox::kRowHeight / 2;
    // The conversion changes mx and my in place. The mouse position is in screen coordinates,
    // while the click below uses the box's own.
    CGump::GumpToScreenCoords(box, mx, my);
    MouseManager::OnMouseMove(mx, my);
    Click(box, box->width / 2, box->height - 5);
    ASSERT_TRUE(translator.Answer(u"hola", u"hello"));
    // The three lines are the greeting, the original and its translation, which is added below and
    // replaces nothing.
    ASSERT_TRUE(Translator::Pump([&] { return box->LineCount() == 3; }));
    EXPECT_EQ(box->Lines().back().text, u"hello");
    // The translation carries the user's own language tag, so it no longer counts as foreign.
    EXPECT_STREQ(box->Lines().back().tag, LanguageManager::getUserLanguageCodeString());

    box->AddLine(u"adios", 0, 0, -1, -1, "esp");
    MouseManager::OnMouseMove(mx, my);
    Click(box, box->width / 2, box->height - 5);
    // The window goes while the second request is still unanswered, so the reply arrives for a box
    // that no longer exists.
    CGumpManager::DeleteGump(window);
    ASSERT_TRUE(translator.Answer(u"adios", u"goodbye"));
    // No condition marks the arrival of a dropped answer, so the client gets twenty rounds, about
    // 100 ms, to read it. Reaching the end without a crash is part of the check.
    for (int i = 0; i < 20; ++i) {
        LTS::update();
        platform::Sleep(5);
    }
    EXPECT_EQ(g_pGMChatGump, nullptr);
}

TEST_F(GMChat, TheTranslationCallbackAddsNameAndTextToALiveBoxOnly) {
    CGMChatGump* window = Open();
    ASSERT_NE(window, nullptr);
    CGMChatTextBox* box = window->MessageBox();
    AddTranslatedGMChatLine(static_cast<CValidated*>(box), 1, u"Aria", u"hello");
    // A null name leaves out the "name: " prefix, and a null text in the next call adds no line.
    // Three calls thus add two lines to the greeting.
    AddTranslatedGMChatLine(static_cast<CValidated*>(box), 2, nullptr, u"plain");
    AddTranslatedGMChatLine(static_cast<CValidated*>(box), 3, u"", nullptr);
    ASSERT_EQ(box->LineCount(), 3);
    EXPECT_EQ(box->Lines()[1].text, u"Aria: hello");
    EXPECT_EQ(box->Lines()[1].colour, cfg::ChatColorText);
    EXPECT_EQ(box->Lines()[2].text, u"plain");

    CGumpManager::DeleteGump(window);
    // The pointer now refers to a deleted box, and the next call passes null. The callback has to
    // drop both lines, as a real answer can come after the window has closed.
    AddTranslatedGMChatLine(static_cast<CValidated*>(box), 4, u"Aria", u"late");
    AddTranslatedGMChatLine(nullptr, 5, u"Aria", u"none");
    EXPECT_EQ(g_pGMChatGump, nullptr);
}

TEST_F(GMChat, DesktopRecord12IsWrittenAndReadBackAndLoadingItOpensNothing) {
    pPlayerObject = new CPlayerMobile(0x1234, 400, 0);
    CGMChatGump* window = Open();
    ASSERT_NE(window, nullptr);
    window->Resize(300, 200, 0);
    window->x = 25;
    window->y = 35;
    const std::vector<std::uint8_t> file = ComposeDesktop();
    std::vector<std::int32_t> fields;
    // The data starts with four bytes that are skipped here. Each record is a type byte and a body
    // whose length depends on the type, so other records can be stepped over without being
    // understood.
    for (std::size_t pos = 4; pos < file.size();) {
        const std::uint8_t type = file[pos];
        if (type == DSK_GMCHAT)
            for (std::size_t at = pos + 1; at + 4 <= pos + 1 + DesktopRecordSize(type); at += 4)
                fields.push_back(static_cast<std::int32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
                                                           std::uint32_t(file[at + 3]) << 24));
        pos += 1 + DesktopRecordSize(type);
    }
    // The first five fields are x, y, width, height and the minimized flag, in the order in which
    // they are read back below.
    EXPECT_EQ(fields, (std::vector<std::int32_t>{25, 35, 300, 200, 0, 1}));

    CGumpManager::DeleteGump(window);
    // Cleared after the window has gone, so the values found later can come from nowhere but the
    // desktop data.
    RememberedPlaces() = {};
    const std::size_t sent = Sent().size();
    RestoreDesktop(file);
    const WindowPlace& place = RememberedPlaces().gmChat;
    EXPECT_EQ((std::vector<int>{place.x, place.y, place.width, place.height, place.minimized}),
              (std::vector<int>{25, 35, 300, 200, 0}));
    EXPECT_EQ(g_pGMChatGump, nullptr);
    // The count was taken after the end command, so equality shows that restoring the record sends
    // no accept command.
    EXPECT_EQ(Sent().size(), sent);
    CGumpManager::helpTextX = CGumpManager::helpTextY = 0;

    // Loading just fills in the remembered place; the next opening is what puts it to use.
    window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(RectOf(window), (Rect{25, 35, 300, 200}));
}

} // namespace
