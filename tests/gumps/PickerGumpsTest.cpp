// The server's menus and text query, headless: the object picker's hover, choice, closing and
// scrolling over art of every width, the text menu's radio group and OK, and the query's answers.
#include "support/GumpTestSupport.h"

#include "core/Config.h"
#include "core/LanguageManager.h"
#include "core/WinApp.h"
#include "fixtures/ArtWriter.h"
#include "fixtures/InstallWriter.h"
#include "fixtures/WorldWriter.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/PickerGumps.h"
#include "gumps/ToggleControlGump.h"
#include "login/ButtonCallbacks.h"
#include "net/ClientSock.h"
#include "platform/clock.h"
#include "render/FontManager.h"
#include "support/TestEnvironment.h"
#include "support/TestShard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using qxtest::Bytes;

// Item art widths by graphic; graphic 0 is the stand-in for items without art unless told.
constexpr std::uint16_t kNormal = 0x100, kEight = 0x101, kNine = 0x102, kTwo = 0x103, kMissing = 0x104;
// kMissing has no entry, so no art is written for it. Tests that use it see the fallback width: 20
// from graphic 0, or 44 once graphic 0 is left out as well.
const std::map<int, int> kWidths{{0, 20}, {kNormal, 30}, {kEight, 8}, {kNine, 9}, {kTwo, 2}};

// The art goes into a temporary install folder before StartInstalledData runs, and the screen
// starts last, after fonts and language. With standIn false graphic 0 is left out too, so an item
// without art has nothing to be drawn with.
void StartWithItemArt(bool standIn = true) {
    qxfix::InstallOptions options;
    auto& art = options.gameData.items[4];
    for (auto [graphic, width] : kWidths) {
        if (graphic == 0 && !standIn) continue;
        // Item art is filed under 0x4000 + graphic, so kNormal goes to 0x4100. Each picture is 20
        // rows of the single colour 0x1234, which the pixel checks look for.
        qxfix::SetItem(art, 0x4000 + graphic,
                       qxfix::IndexedItem::Of(qxfix::MakeStaticArtFromPixels(
                           width, 20, std::vector<std::uint16_t>(static_cast<std::size_t>(width) * 20, 0x1234))));
    }
    qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"), options);
    qxtest::StartInstalledData();
    FontManager::startup();
    LanguageManager::startup();
    gumptest::StartScreen();
}

// High byte first: the bytes 0x01 0x02 give 0x102. The caller must make sure that the packet
// reaches at + 1.
std::uint16_t get16(const Bytes& p, std::size_t at) { return static_cast<std::uint16_t>((p[at] << 8) | p[at + 1]); }

// The menu choices (0x7D) the shard received: index, graphic, hue.
struct Choice {
    // index counts from 1, and a menu closed without a choice sends 0 in all three. For the text
    // menu, graphic carries the entry's own number, such as 13.
    std::uint16_t index, graphic, hue;
    bool operator==(const Choice&) const = default;
};

// Connects a logged-in client to a test shard, so that a test can act on a gump and compare what
// it sent. Received packets pile up during a test, so a later comparison lists the earlier answers
// too.
class Pickers : public ::testing::Test {
protected:
    void SetUp() override {
        StartWithItemArt();
        g_bLoggedIn = true;
        ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    }
    void TearDown() override {
        // Gumps go first, because deleting a picker can send its answer, which needs the socket.
        // The pointer is cleared right after the delete so that nothing later reaches the old
        // socket.
        CGumpManager::shutdown();
        delete g_pClientSock;
        g_pClientSock = nullptr;
        CClientSock::DeleteRetired();
    }

    std::vector<Bytes> Received(std::uint8_t id, std::size_t atLeast) {
        std::vector<Bytes> out;
        qxtest::PollClientUntil([&] {
            // The predicate can run many times and rescans the whole packet list, so without this
            // clear the same packet would be collected again at each poll.
            out.clear();
            for (const Bytes& p : shard.ReceivedPackets())
                if (p[0] == id) out.push_back(p);
            return out.size() >= atLeast;
        }, atLeast ? 3000 : 200);
        // After a timeout this holds whatever did arrive, and the caller's comparison then shows
        // the difference.
        return out;
    }
    std::vector<Choice> Choices(std::size_t atLeast) {
        std::vector<Choice> out;
        // Three 16-bit fields from byte 7 on, so a packet must be at least 13 bytes long.
        for (const Bytes& p : Received(0x7D, atLeast)) out.push_back({get16(p, 7), get16(p, 9), get16(p, 11)});
        return out;
    }

    static ObjPickerGump* Picker(std::vector<MenuEntry> entries) {
        auto* p = new ObjPickerGump(0, 0, "Which one?", 0xBEE, 7, std::move(entries));
        p->AddToParent(nullptr);
        return p;
    }
    // The strip's middle row at the left edge of item i when nothing scrolls.
    static int ItemX(const ObjPickerGump* p, int i) {
        // With Three() and firstShown 0, item 2 starts 30 + 9 = 39 pixels right of the strip's
        // left edge. An item before firstShown gets the strip's left edge itself.
        int x = ObjPickerGump::kStrip.left;
        for (int k = p->firstShown; k < i; ++k) x += p->ItemWidth(k);
        return x;
    }
    static constexpr int kStripY = 60;

    // Declared before the shard, so the time is already faked when the shard is built and stays so
    // until the shard is destroyed.
    platform::ScopedFakeClock clock{100000};
    qxtest::TestShard shard;
};

// Widths 30, 9 and 8, each with its own hue, so an answer tells which item was taken.
std::vector<MenuEntry> Three() {
    return {{kNormal, 0, "a sword"}, {kNine, 0x21, "a shield"}, {kEight, 0x35, "a helm"}};
}

TEST_F(Pickers, ARightClickSendsChoiceZeroAndADoubleClickTheItemUnderIt) {
    ObjPickerGump* first = Picker(Three());
    first->OnRButtonUp(5, 5);
    // Carries out the delete that the click queued, so the picker is gone before the answer is
    // checked.
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(Choices(1), (std::vector<Choice>{{0, 0, 0}}));

    ObjPickerGump* second = Picker(Three());
    const int x = ItemX(second, 2) + 3;
    // Two presses and releases at one point, with the fake clock not advanced by the test in
    // between, count as a double click.
    for (int i = 0; i < 2; ++i) {
        second->OnLButtonDown(x, kStripY);
        second->OnLButtonUp(x, kStripY);
    }
    CGumpManager::DrainDeferredDeletes();
    // The first picker's answer still leads the list. The second sends 3 for the item at position
    // 2, with that item's graphic and hue.
    EXPECT_EQ(Choices(2), (std::vector<Choice>{{0, 0, 0}, {3, kEight, 0x35}}));
}

TEST_F(Pickers, HoverNamesTheItemUnderThePointAndClearsBetweenThem) {
    ObjPickerGump* p = Picker({{kNormal, 0, "a sword"}, {kMissing, 0, ""}});
    EXPECT_STREQ(p->name, "objpicker gump");
    p->HandleMouseMove(ItemX(p, 0) + 1, kStripY);
    EXPECT_STREQ(p->nameField->text, "a sword");
    p->HandleMouseMove(ItemX(p, 0) + 1, ObjPickerGump::kStrip.bottom + 2);
    EXPECT_STREQ(p->nameField->text, "");
    EXPECT_EQ(p->hovered, -1);
    // An item without art is as wide as the stand-in art drawn for it, and named by its tile data.
    EXPECT_EQ(p->ItemWidth(1), 20);
    // Item 1 is 20 wide, so offset 19 is its last column and offset 20, tried next, is already
    // past the last item.
    p->HandleMouseMove(ItemX(p, 1) + 19, kStripY);
    EXPECT_EQ(p->hovered, 1);
    EXPECT_STREQ(p->nameField->text, p->items[1].text.c_str());
    p->HandleMouseMove(ItemX(p, 1) + 20, kStripY);
    EXPECT_EQ(p->hovered, -1);
}

TEST_F(Pickers, TheStripShowsItemsOnGreyAndAnItemWithoutArtIsChosenAsDrawn) {
    ObjPickerGump* p = Picker({{kMissing, 0x10, "dust"}, {kNormal, 0, "a sword"}});
    const FrameBitmap* f = p->Frame(0);
    const auto at = [&](int x, int y) { return f->Pixels()[y * f->width + x]; };
    // Level 8 in each five-bit channel, 0x2108, which differs from both 0x1234 and the transparent
    // 0.
    const Color16 grey = (8 << 10) | (8 << 5) | 8;
    // Art 20 rows high is centred in the 44-row strip.
    EXPECT_EQ(at(ItemX(p, 1) + 1, ObjPickerGump::kStrip.top + 1), grey);
    EXPECT_EQ(at(ItemX(p, 1) + 1, kStripY), 0x1234);
    EXPECT_EQ(at(ItemX(p, 1) + 30, kStripY), grey);
    EXPECT_NE(at(ItemX(p, 0) + 1, kStripY), grey) << "the stand-in art is drawn, hued";
    const int x = ItemX(p, 0) + 19;
    for (int i = 0; i < 2; ++i) {
        p->OnLButtonDown(x, kStripY);
        p->OnLButtonUp(x, kStripY);
    }
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(Choices(1), (std::vector<Choice>{{1, kMissing, 0x10}}));
}

TEST_F(Pickers, EveryArrowScrollEndsWhateverTheArtWidth) {
    for (std::uint16_t graphic : {kNormal, kEight, kNine, kTwo, kMissing}) {
        ObjPickerGump* p = Picker({{graphic, 0, "a"}, {graphic, 0, "b"}, {kNormal, 0, "c"}});
        const auto run = [&] {
            // The limit of 100 ticks turns a scroll that never reaches its end into a failed check
            // instead of a hang.
            for (int tick = 0; tick < 100 && p->scrolling; ++tick) p->Update();
            return !p->scrolling;
        };
        ObjPickerScrollRight(p);
        ObjPickerScrollRight(p); // ignored while the scroll runs
        EXPECT_TRUE(run()) << "right over graphic " << graphic;
        EXPECT_EQ(p->firstShown, 1) << graphic;
        ObjPickerScrollLeft(p);
        // Scrolling left moves firstShown at once, before any Update, while scrolling right is
        // checked only after the scroll has run out.
        EXPECT_EQ(p->firstShown, 0) << graphic;
        EXPECT_TRUE(run()) << "left over graphic " << graphic;
        EXPECT_EQ(p->scrollOffset, 0);
        // A later press is taken.
        ObjPickerScrollRight(p);
        EXPECT_EQ(p->scrolling, 1) << graphic;
        CGumpManager::DeleteGump(p);
    }
}

TEST_F(Pickers, AnItemWithNoArtAtAllIsFortyFourWide) {
    CGumpManager::shutdown();
    StartWithItemArt(false);
    ObjPickerGump* p = Picker({{kMissing, 0, "a"}, {kNormal, 0, "b"}});
    EXPECT_EQ(p->ItemWidth(0), 44);
    // The 44 columns are offsets 0 to 43, so offset 44 belongs to the next item.
    p->HandleMouseMove(ObjPickerGump::kStrip.left + 43, kStripY);
    EXPECT_EQ(p->hovered, 0);
    p->HandleMouseMove(ObjPickerGump::kStrip.left + 44, kStripY);
    EXPECT_EQ(p->hovered, 1);
    ObjPickerScrollRight(p);
    EXPECT_EQ(p->scrollOffset, 1);
    EXPECT_EQ(p->scrollStep, 9);
}

TEST_F(Pickers, APickerClosedWithAllGumpsOrWithoutTheGameSendsNothing) {
    Picker(Three());
    CGumpManager::CloseAllGumps(); // log-out and quit close every window so
    ObjPickerGump* quitting = Picker(Three());
    // Deleting a picker normally sends its answer, and this flag holds it back. The flag is
    // global, so it must be reset before the last picker is made.
    g_bQuitting = true;
    CGumpManager::DeleteGump(quitting);
    CGumpManager::DrainDeferredDeletes();
    g_bQuitting = false;
    ObjPickerGump* last = Picker(Three());
    // chosen counts from 1, so 2 is the shield. This last answer also marks the end of the stream:
    // one sent by the earlier pickers would have arrived before it and made the list longer.
    last->chosen = 2;
    CGumpManager::DeleteGump(last);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(Choices(1), (std::vector<Choice>{{2, kNine, 0x21}}));
}

StringPickerGump* TextMenu() {
    auto* menu = new StringPickerGump("Where to?", 0xBEE, 9, {{11, 0, "North"}, {12, 0, "South"}, {13, 0, "East"}});
    menu->AddToParent(nullptr);
    // Set by hand here, since the checks on the menu's closing expect modalGump to go back to
    // null.
    CGumpManager::modalGump = menu;
    return menu;
}

// Calls the handlers directly with points relative to the gump, so neither hit testing nor mouse
// capture takes part.
void Click(CGump* g) {
    g->OnLButtonDown(1, 1);
    g->OnLButtonUp(1, 1);
}

TEST_F(Pickers, TheTextMenuIsARadioGroupAndItsOkNeedsAChoice) {
    StringPickerGump* menu = TextMenu();
    EXPECT_STREQ(menu->name, "stringpicker gump");
    EXPECT_EQ(menu->width, 400);
    EXPECT_EQ(menu->x, (640 - menu->width) / 2);
    ASSERT_EQ(menu->boxes.size(), 3u);
    OnMenuAccept(menu);
    // OK without a choice keeps the menu and puts a waiting box in front as the modal gump. The
    // box must be deleted before the test goes on with the menu.
    ASSERT_TRUE(CGumpManager::modalGump && CGumpManager::modalGump->IsWaitingGump());
    EXPECT_TRUE(MemoryManager::isLive(menu));
    CGumpManager::DeleteGump(CGumpManager::modalGump);

    Click(menu->boxes[0]);
    Click(menu->boxes[2]);
    EXPECT_EQ((std::vector<int>{menu->boxes[0]->checked, menu->boxes[1]->checked, menu->boxes[2]->checked}),
              (std::vector<int>{0, 0, 1}));
    Click(menu->boxes[2]); // clicking the checked box keeps it checked
    EXPECT_EQ(menu->boxes[2]->checked, 1);
    OnMenuAccept(menu);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_FALSE(MemoryManager::isLive(menu));
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
    // Box 2 answers as choice 3, with 13 from its entry.
    EXPECT_EQ(Choices(1), (std::vector<Choice>{{3, 13, 0}}));

    TextMenu()->OnRButtonUp(1, 1);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(Choices(2), (std::vector<Choice>{{3, 13, 0}, {0, 0, 0}}));
}

struct Reply {
    std::uint32_t serial;
    std::uint16_t id;
    // 1 when the query was accepted with Enter, 0 when it was cancelled with Escape.
    std::uint8_t answer;
    std::string text;
    bool operator==(const Reply&) const = default;
};

TEST_F(Pickers, TheQueryAnswersItsTextOrNumberAndEscapeOnlyWithACancelButton) {
    auto* none = new CStringQueryGump(0x11, 1, "Anything?", 0, 3, 10, "");
    none->AddToParent(nullptr);
    EXPECT_STREQ(none->name, "Stringquery gump");
    EXPECT_EQ(none->field, nullptr);
    EXPECT_EQ(CGumpManager::modalGump, none);
    none->OnEscapeKey(); // no cancel button: nothing
    CGumpManager::DrainDeferredDeletes();
    EXPECT_TRUE(MemoryManager::isLive(none));
    // Enter accepts even without a field, and the answer then carries an empty text.
    none->OnEnterKey();

    auto* number = new CStringQueryGump(0x22, 2, "How many?", 1, 2, 100, "1 to 100");
    number->AddToParent(nullptr);
    ASSERT_NE(number->field, nullptr);
    EXPECT_EQ(CGumpManager::textFocusGump, number->field);
    for (int key : {'2', '5'}) number->field->OnKey(key);
    number->OnEnterKey();

    auto* text = new CStringQueryGump(0x33, 3, "Name?", 1, 1, 5, "");
    text->AddToParent(nullptr);
    for (char c : std::string("Dobbin")) text->field->OnKey(c);
    EXPECT_STREQ(text->field->text, "Dobbi") << "cut to the query's limit";
    // With a cancel button Escape closes the query. The answer is 0 but still carries the text
    // typed so far.
    text->OnEscapeKey();
    CGumpManager::DrainDeferredDeletes();

    std::vector<Reply> replies;
    for (const Bytes& p : Received(0xAC, 3)) {
        std::string t;
        // The text starts at byte 12 and ends at the first zero or at the packet's end, whichever
        // comes first.
        for (std::size_t i = 12; i < p.size() && p[i]; ++i) t.push_back(static_cast<char>(p[i]));
        replies.push_back({static_cast<std::uint32_t>((p[3] << 24) | (p[4] << 16) | (p[5] << 8) | p[6]), get16(p, 7),
                           p[9], t});
    }
    EXPECT_EQ(replies, (std::vector<Reply>{{0x11, 1, 1, ""}, {0x22, 2, 1, "25"}, {0x33, 3, 0, "Dobbi"}}));
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
}

} // namespace
