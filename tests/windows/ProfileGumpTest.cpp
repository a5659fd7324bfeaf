// The profile window and its packet: the server's profile read within the packet, one window per
// serial, the caret only in the player's own body, the key table, the scroll and its rules in the
// frame, the height-only resize, and the update the window sends to the test peer when it closes.
#include "core/ByteOrder.h"
#include "core/CApp.h"
#include "core/Config.h"
#include "core/TextFunctions.h"
#include "fixtures/ProfileArt.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "login/IconSlots.h"
#include "net/ClientSock.h"
#include "net/DispatchTable.h"
#include "net/PacketManager.h"
#include "platform/clock.h"
#include "render/Blitters.h"
#include "support/ClientLogin.h"
#include "support/ClientProcess.h"
#include "support/GumpTestSupport.h"
#include "support/LoginShard.h"
#include "support/ShardProfile.h"
#include "support/TestShard.h"
#include "support/WorldPackets.h"
#include "windows/PaperdollSeams.h"
#include "windows/ProfileGump.h"
#include "world/Mobiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

using qxtest::Bytes;

constexpr std::uint32_t kPlayer = 0x1000, kOther = 0x2222;
// OnKey takes these codes and typed characters through the same argument, so the tests pass 'x',
// 8, 13 or 27 beside them.
constexpr int kKeyEnd = 0xE023, kKeyHome = 0xE024, kKeyLeft = 0xE025, kKeyUp = 0xE026, kKeyRight = 0xE027,
              kKeyDown = 0xE028, kKeyDelete = 0xE02E;

// Copies a zero-terminated buffer into a string, so that the checks compare the units and not the
// addresses.
std::u16string text(const char16_t* t) { return t; }

// Opens profiles by handing packets to the registered handler, then works on the windows directly.
// The player has the serial kPlayer, which makes that profile the editable one; kOther stands for
// anybody else.
class Profile : public ::testing::Test {
protected:
    void SetUp() override {
        gumptest::Start();
        pPlayerObject = new CPlayerMobile(kPlayer, 400, 0);
    }
    // The windows go before the socket because a profile that closes may send an update through
    // it. Clearing the pointer keeps the next test from meeting a deleted socket; in tests without
    // a connection the delete does nothing.
    void TearDown() override {
        gumptest::CloseWindowsAndWorld();
        delete g_pClientSock;
        g_pClientSock = nullptr;
    }

    // The packet is first put into the form handlers receive, then the handler is picked by its
    // first byte, the packet's id.
    static void Dispatch(const Bytes& packet) {
        const Bytes p = qxtest::AsHandled(packet);
        GetPacketHandler(p[0])(p);
    }
    // Returns whatever window the serial has after the packet, which is not always a new one: for
    // a serial already open it is the earlier window.
    static ProfileGump* Open(std::uint32_t serial, const std::string& header, const std::u16string& footer,
                             const std::u16string& body) {
        Dispatch(qxtest::ProfilePacket(serial, header, footer, body));
        return FindProfileGump(serial);
    }
    // Deleting is deferred by the manager, so the queue is drained to have the window gone on
    // return. The caller's pointer is dead afterwards.
    static void Close(ProfileGump* g) {
        CGumpManager::DeleteGump(g);
        CGumpManager::DrainDeferredDeletes();
    }
    // A press and release at one place, by default in the text of an open window. Two calls close
    // together in time make a double click, so tests that want two single clicks advance the clock
    // between them.
    static void Click(ProfileGump* g, int x = 100, int y = 150) {
        g->OnLButtonDown(x, y);
        g->OnLButtonUp(x, y);
    }
    // Counts over the whole frame, decorations included, so a colour is a usable mark only where
    // nothing else in the window has it, or when two counts are compared.
    static int CountPixels(ProfileGump* g, Color16 colour) {
        const FrameBitmap* f = g->Frame(0);
        int n = 0;
        for (int i = 0; i < f->width * f->height; ++i) n += f->Pixels()[i] == colour;
        return n;
    }
    // Time stands still unless a test advances it, which leaves the gap between two clicks
    // entirely to the test.
    platform::ScopedFakeClock clock{100000};
};

TEST_F(Profile, TheWindowOpensAtItsPlaceWithItsArtAndChildren) {
    ProfileGump* g = Open(kPlayer, "Hero", u"foot", u"body");
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->name, "profile gump");
    EXPECT_EQ(g->x, 170);
    EXPECT_EQ(g->y, 90);
    EXPECT_EQ(g->width, GumpArtWidth(2080));
    EXPECT_EQ(g->height, 300);
    EXPECT_EQ(g->minimizedWidth, qxfix::profile::kMinimizedWidth);
    EXPECT_EQ(g->minimizedHeight, qxfix::profile::kMinimizedHeight);
    ASSERT_NE(g->thumb, nullptr);
    EXPECT_EQ(g->thumb->x, 256);
    EXPECT_EQ(g->thumb->y, 72);
    EXPECT_EQ(g->thumb->maxY, 300 - GumpArtHeight(2094) - 56 - GumpArtHeight(31));
    std::vector<std::pair<int, int>> buttons;
    // The child list holds more than buttons, the thumb for one, so it is filtered, and the places
    // are looked up without relying on the order of the siblings.
    for (CGump* c = g->firstChild; c; c = c->nextSibling)
        if (c->IsButtonGump()) buttons.emplace_back(c->x, c->y);
    EXPECT_EQ(buttons.size(), 2u);
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), std::pair{137, 0}), buttons.end());
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), std::pair{137, 300 - GumpArtHeight(2094) - 3}), buttons.end());
    EXPECT_EQ(g->caret, 4) << "the caret starts at the end of the body";
    EXPECT_EQ(CGumpManager::frontGump, g);
}

// One packet and the lengths its three texts must have in the window, counted in units without the
// closing zero.
struct Received {
    const char* name;
    Bytes packet;
    int headerUnits, footerUnits, bodyUnits;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in place of its
// raw bytes.
void PrintTo(const Received& r, std::ostream* os) { *os << r.name; }

class ReceivedTexts : public Profile, public ::testing::WithParamInterface<Received> {};

// Without the closing zero the text runs on to whatever follows it or to the packet's end, which
// is what the unterminated cases need.
Bytes wide(const std::u16string& s, bool terminated) {
    Bytes b;
    for (char16_t c : s) qxtest::put16(b, c);
    if (terminated) qxtest::put16(b, 0);
    return b;
}

// A zero always follows the text here, so the case with an unterminated header writes its bytes
// directly.
Bytes narrow(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_P(ReceivedTexts, AreReadWithinThePacketAndCut) {
    const Received& r = GetParam();
    Dispatch(r.packet);
    ProfileGump* g = FindProfileGump(kOther);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(WideLen(g->header), r.headerUnits);
    EXPECT_EQ(WideLen(g->footer), r.footerUnits);
    EXPECT_EQ(WideLen(g->body), r.bodyUnits);
    // The copies kept as received must be cut exactly like the texts shown, or a text that was
    // merely too long would look edited.
    EXPECT_EQ(WideCmp(g->footer, g->footerAsReceived), 0);
    EXPECT_EQ(WideCmp(g->body, g->bodyAsReceived), 0);
}

// Puts the serial of kOther in front of the given bytes and wraps them as packet 0xB8, so a case
// can stop at any byte after the serial.
Bytes rawProfile(const Bytes& rest) {
    Bytes payload;
    qxtest::put32(payload, kOther);
    payload.insert(payload.end(), rest.begin(), rest.end());
    return qxtest::Variable(0xB8, payload);
}

// Header, footer and body are read in that order, each up to its own zero or the packet's end, and
// texts after that end stay empty. In the odd case the footer has 5 bytes left: "ab" takes 4 of
// them, and the last one, half a unit, is not read.
INSTANTIATE_TEST_SUITE_P(
    Packets, ReceivedTexts,
    ::testing::Values(
        Received{"Plain", rawProfile(join({narrow("Name"), wide(u"ft", true), wide(u"body", true)})), 4, 2, 4},
        Received{"LongTextsCutAt1023",
                 rawProfile(join({narrow(std::string(1500, 'h')), wide(std::u16string(1100, u'f'), true),
                                  wide(std::u16string(2000, u'b'), true)})),
                 1023, 1023, 1023},
        Received{"UnterminatedBodyEndsAtThePacketsEnd",
                 rawProfile(join({narrow("N"), wide(u"ft", true), wide(u"open", false)})), 1, 2, 4},
        Received{"UnterminatedFooterTakesTheRest", rawProfile(join({narrow("N"), wide(u"rest", false)})), 1, 4, 0},
        Received{"AnOddLastByteIsNoUnit", rawProfile(join({narrow("N"), wide(u"ab", false), Bytes{0x41}})), 1, 2, 0},
        Received{"UnterminatedHeaderTakesTheRest", rawProfile(Bytes{'a', 'b', 'c'}), 3, 0, 0},
        Received{"NothingAfterTheSerial", rawProfile({}), 0, 0, 0}),
    [](const ::testing::TestParamInfo<Received>& i) { return std::string(i.param.name); });

TEST_F(Profile, APacketTooShortForItsSerialOpensNothing) {
    // The payload has 3 bytes where a serial takes 4. With no serial to search by, the loop looks
    // at every top-level window instead.
    Dispatch(qxtest::Variable(0xB8, {0x00, 0x00, 0x22}));
    for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling) EXPECT_FALSE(g->IsProfileGump());
}

TEST_F(Profile, TheHeaderIsWidenedThroughCodePage1252) {
    // Byte 0x80 is the euro sign in code page 1252, so it must become U+20AC; widening the byte
    // unchanged would give U+0080. The space also ends the hex escape, which would otherwise take
    // in the 5.
    ProfileGump* g = Open(kOther, "\x80 5", u"", u"");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(text(g->header), u"\u20AC 5");
}

TEST_F(Profile, ASecondProfileForAnOpenSerialIsDroppedAndAnotherSerialGetsItsOwnWindow) {
    ProfileGump* g = Open(kOther, "First", u"f1", u"b1");
    ASSERT_NE(g, nullptr);
    // Open finds the first window again, and the texts checked below are still those of the first
    // packet.
    EXPECT_EQ(Open(kOther, "Second", u"f2", u"b2"), g);
    EXPECT_EQ(text(g->header), u"First");
    EXPECT_EQ(text(g->footer), u"f1");
    EXPECT_EQ(text(g->body), u"b1");
    int windows = 0;
    for (CGump* w = CGumpManager::frontGump; w; w = w->nextSibling) windows += w->IsProfileGump();
    EXPECT_EQ(windows, 1);
    ProfileGump* own = Open(kPlayer, "Hero", u"", u"mine");
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, g);
}

TEST_F(Profile, OnlyThePlayersProfileIsEditableAndAnotherNeverTakesTheCaret) {
    ProfileGump* other = Open(kOther, "Other", u"their footer", u"their body");
    ProfileGump* own = Open(kPlayer, "Hero", u"footer", u"my body");
    ASSERT_TRUE(other && own);
    EXPECT_TRUE(own->editable);
    // EditText is compared by address: the player's own profile edits the body, while another's
    // hands back its footer. That is why the other caret is 12, the length of "their footer".
    EXPECT_EQ(own->EditText(), own->body);
    EXPECT_FALSE(other->editable);
    EXPECT_EQ(other->EditText(), other->footer);
    EXPECT_EQ(other->caret, 12);

    Click(other);
    EXPECT_FALSE(other->editing);
    EXPECT_NE(CGumpManager::textFocusGump, other);
    // The fixed clock would otherwise put both clicks at the same moment, which could count as a
    // double click.
    clock->advance(1000);
    Click(own);
    EXPECT_TRUE(own->editing);
    EXPECT_EQ(CGumpManager::textFocusGump, own);
    // A click on the other profile takes the front and so the focus away from the own one.
    clock->advance(1000);
    Click(other);
    EXPECT_FALSE(own->editing);
    EXPECT_FALSE(other->editing);
    EXPECT_NE(CGumpManager::textFocusGump, other);
}

// A starting body, the keys pressed in order, and the body and caret they must leave. The caret is
// a position in units, from 0 before the first to the length after the last.
struct KeyCase {
    const char* name;
    std::u16string body;
    std::vector<int> keys;
    std::u16string expected;
    int caret;
};

void PrintTo(const KeyCase& k, std::ostream* os) { *os << k.name; }

class Keys : public Profile, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(Keys, EditTheBodyAtTheCaret) {
    const KeyCase& k = GetParam();
    ProfileGump* g = Open(kPlayer, "Hero", u"", k.body);
    ASSERT_NE(g, nullptr);
    // The click starts the edit and leaves the caret at the end of the body, the place from which
    // each case's keys are traced.
    Click(g);
    ASSERT_TRUE(g->editing);
    for (int key : k.keys) g->OnKey(key);
    EXPECT_EQ(text(g->body), k.expected);
    EXPECT_EQ(g->caret, k.caret);
    // None of the keys in the table ends the edit, not even Enter, Tab or an unknown code.
    EXPECT_TRUE(g->editing);
}

// In the Left and Right case the caret goes from 2 to 0 and stays there, 'x' gives "xab" with the
// caret at 1, three steps right stop at 3, and 'y' makes "xaby" with the caret at 4. In the last
// case a body of 510 units still takes 'y'; at 511 the 'z' is refused, so text and caret stay.
INSTANTIATE_TEST_SUITE_P(
    Table, Keys,
    ::testing::Values(KeyCase{"TypingAppends", u"ab", {'c', 'd'}, u"abcd", 4},
                      KeyCase{"BackspaceAtTheEnd", u"abc", {8}, u"ab", 2},
                      KeyCase{"BackspaceAtZeroDoesNothing", u"abc", {kKeyHome, 8}, u"abc", 0},
                      KeyCase{"EnterInserts13", u"ab", {kKeyLeft, 13}, u"a\rb", 2},
                      KeyCase{"HomeAndUpGoToTheStart", u"abc", {kKeyUp, 'x', kKeyHome, 'y'}, u"yxabc", 1},
                      KeyCase{"EndAndDownGoToTheEnd", u"abc", {kKeyHome, kKeyEnd, 'x', kKeyHome, kKeyDown, 'y'},
                              u"abcxy", 5},
                      KeyCase{"LeftStopsAtZeroRightAtTheEnd", u"ab",
                              {kKeyLeft, kKeyLeft, kKeyLeft, 'x', kKeyRight, kKeyRight, kKeyRight, 'y'}, u"xaby", 4},
                      KeyCase{"DeleteRemovesTheUnitAtTheCaret", u"abc", {kKeyHome, kKeyDelete, kKeyEnd, kKeyDelete},
                              u"bc", 2},
                      KeyCase{"TabAndOtherKeysAreIgnored", u"ab", {9, 0xE021, 0x0001}, u"ab", 2},
                      KeyCase{"TypingStopsPast510Units", std::u16string(510, u'x'), {'y', 'z'},
                              std::u16string(510, u'x').append(1, u'y'), 511}),
    [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

TEST_F(Profile, EscapeAndTheFocusLostThroughTheManagerEndTheEdit) {
    ProfileGump* g = Open(kPlayer, "Hero", u"", u"body");
    ASSERT_NE(g, nullptr);
    Click(g);
    ASSERT_TRUE(g->editing);
    g->OnKey(27);
    EXPECT_FALSE(g->editing);
    EXPECT_EQ(CGumpManager::textFocusGump, nullptr);

    // Enough time passes that the next click counts as a single one and starts a new edit.
    clock->advance(1000);
    Click(g);
    ASSERT_TRUE(g->editing);
    CGump* other = gumptest::TopLevel("other", 0, 0, 10, 10);
    // The profile is not told directly: giving the focus to another window must end the edit by
    // way of the manager.
    CGumpManager::SetTextFocus(other);
    EXPECT_FALSE(g->editing);
}

TEST_F(Profile, ADoubleClickRestoresTheMinimizedWindowAndASingleClickThereTakesNoFocus) {
    ProfileGump* g = Open(kPlayer, "Hero", u"", u"body");
    ASSERT_NE(g, nullptr);
    MinimizeGump(g);
    ASSERT_TRUE(g->minimized);
    // The minimized size is exclusive at its far edges: the pixel at width - 1 belongs to the
    // window, the one at width does not.
    EXPECT_TRUE(g->IsPointInside(g->minimizedWidth - 1, g->minimizedHeight - 1));
    EXPECT_FALSE(g->IsPointInside(g->minimizedWidth, 0));
    Click(g, 5, 5);
    EXPECT_FALSE(g->editing);
    // At 100 ms after the first click the second completes a double click, where the 1000 ms used
    // in other tests keeps clicks apart.
    clock->advance(100);
    Click(g, 5, 5);
    EXPECT_FALSE(g->minimized);
    EXPECT_EQ(g->x, 170);
    // Back at 0, so the next click begins a new count and does not join the double click just
    // handled.
    EXPECT_EQ(g->clickState, 0);
}

TEST_F(Profile, ARightReleaseClosesAndTheWindowFollowsTheMouseWhileHeld) {
    ProfileGump* g = Open(kOther, "Other", u"", u"");
    ASSERT_NE(g, nullptr);
    g->OnLButtonDown(50, 50);
    // The window moves by as much as the mouse did since the press: 10 right and 5 up take it from
    // (170, 90) to (180, 85).
    g->HandleMouseDrag(60, 45);
    EXPECT_EQ(g->x, 180);
    EXPECT_EQ(g->y, 85);
    g->OnLButtonUp(60, 45);
    g->HandleMouseDrag(80, 80);
    EXPECT_EQ(g->x, 180) << "released: no longer moving";
    g->OnRButtonUp(5, 5);
    // The right release leaves the deletion to the queue, so it is drained before the window is
    // searched for.
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(FindProfileGump(kOther), nullptr);
}

TEST_F(Profile, AnEmptyFooterDrawsNoSecondRule) {
    const Color16 footerRule = GetGumpArtPixel(95, 0, 0), headerRule = GetGumpArtPixel(92, 0, 0);
    // The rule is recognised by its colour, and a value of 0 would also match empty pixels of the
    // frame.
    ASSERT_NE(footerRule, 0);
    // The header's rule lies below the top edge of the text only under a header of two lines.
    const std::string header = "Hero of the Northern Roads and the Lantern Inn";
    ProfileGump* with = Open(kOther, header, u"a footer", u"body");
    ProfileGump* without = Open(kPlayer, header, u"", u"body");
    ASSERT_TRUE(with && without);
    EXPECT_GT(CountPixels(with, headerRule), 0);
    EXPECT_GT(CountPixels(with, footerRule), 0);
    // The window without a footer must still show the header's rule, which proves it was drawn and
    // makes the 0 below mean something.
    EXPECT_GT(CountPixels(without, headerRule), 0);
    EXPECT_EQ(CountPixels(without, footerRule), 0);
}

TEST_F(Profile, TheBodyIsDrawnInItsColourWithTheCaretOnlyWhileEditing) {
    ProfileGump* g = Open(kPlayer, "Hero", u"", u"");
    ASSERT_NE(g, nullptr);
    const auto c = static_cast<Color16>(cfg::ProfileColor2 & 0x7FFF);
    // The colour from the settings has 15 bits and is widened when the screen uses 565, so that it
    // equals the pixels in the frame.
    const Color16 ink = cfg::use565 ? Widen555To565(c) : c;
    // The body is empty, but the count is taken as a starting value, since the same colour may
    // occur elsewhere in the window.
    const int blank = CountPixels(g, ink);
    Click(g);
    const int withCaret = CountPixels(g, ink);
    EXPECT_GT(withCaret, blank) << "the \"_\" of the caret";
    g->EndEdit();
    EXPECT_EQ(CountPixels(g, ink), blank);
}

TEST_F(Profile, ALongBodyScrollsToTheCaretWhileTypingAndTheThumbScrollsWithinTheMaximum) {
    std::u16string lines;
    // Thirty lines are more than the 300 pixel window can show, so the text needs scrolling; the
    // window nevertheless opens at the top, with the caret out of view at the end.
    for (int i = 0; i < 30; ++i) lines += u"line\r";
    ProfileGump* g = Open(kPlayer, "Hero", u"footer", lines);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->scroll, 0);
    EXPECT_GT(g->maximumScroll, 0);
    Click(g);
    EXPECT_GT(g->scroll, 0) << "the caret at the end is brought into view";
    EXPECT_LE(g->scroll, g->maximumScroll);
    const int before = g->scroll;
    // Enter and a letter add a line below the last one, which raises the maximum, and the scroll
    // has to follow the caret there.
    g->OnKey(13);
    g->OnKey('x');
    EXPECT_GT(g->scroll, before);
    EXPECT_LE(g->scroll, g->maximumScroll);

    g->EndEdit();
    g->OnThumbMove(0, 100, g->thumb);
    EXPECT_EQ(g->scroll, 0);
    g->OnThumbMove(100, 100, g->thumb);
    EXPECT_EQ(g->scroll, g->maximumScroll);
    // The scroll is the thumb's share of its range applied to the maximum: 50 of 100 gives half,
    // rounded down. A range of 0, tried next, must not reach the division.
    g->OnThumbMove(50, 100, g->thumb);
    EXPECT_EQ(g->scroll, g->maximumScroll / 2);
    g->OnThumbMove(5, 0, g->thumb);
    EXPECT_EQ(g->scroll, 0) << "an empty range scrolls to the start";

    // A short body has nothing to scroll: the scroll comes back to 0 with the redraw.
    ProfileGump* shortOne = Open(kOther, "Other", u"", u"short");
    ASSERT_NE(shortOne, nullptr);
    // The value is forced beyond what the text allows, so the redraw has to bring it back within
    // the maximum of 0.
    shortOne->scroll = 40;
    shortOne->Redraw();
    EXPECT_EQ(shortOne->maximumScroll, 0);
    EXPECT_EQ(shortOne->scroll, 0);
}

TEST_F(Profile, ResizeMovesTheLowerChildrenAndTheTrackAndKeepsTheWidth) {
    ProfileGump* g = Open(kPlayer, "Hero", u"", u"body");
    ASSERT_NE(g, nullptr);
    // The places are noted before the resize because the lower button and the track's end are
    // measured from the bottom edge: growing from 300 to 400 must move both by exactly 100.
    const int width = g->width, trackEnd = g->thumb->maxY, resizeY = 300 - GumpArtHeight(2094) - 3;
    g->Resize(width + 40, 400, 0);
    EXPECT_EQ(g->width, width);
    EXPECT_EQ(g->height, 400);
    // The frame has to grow with the window, or drawing in the new lower part would run past its
    // pixels.
    EXPECT_EQ(g->Frame(0)->height, 400);
    EXPECT_EQ(g->thumb->x, 256);
    EXPECT_EQ(g->thumb->y, 72);
    EXPECT_EQ(g->thumb->maxY, trackEnd + 100);
    std::vector<std::pair<int, int>> buttons;
    for (CGump* c = g->firstChild; c; c = c->nextSibling)
        if (c->IsButtonGump()) buttons.emplace_back(c->x, c->y);
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), std::pair{137, 0}), buttons.end());
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), std::pair{137, resizeY + 100}), buttons.end());
}

TEST(ProfilePackets, TheRequestAndTheUpdateBytes) {
    std::uint8_t request[8];
    ASSERT_EQ(BuildProfileRequest(request, 0x01020304), 8);
    // The length is kept in the machine's order until sending, so it is read through
    // PacketStoredLength and the plain byte comparison starts after it, at offset 3.
    EXPECT_EQ(PacketStoredLength(request), 8);
    EXPECT_EQ(Bytes(request + 3, request + 8), (Bytes{0x00, 0x01, 0x02, 0x03, 0x04}));

    std::uint8_t update[32];
    // An update has 12 fixed bytes and 2 for each unit: two units make 16, and the empty body
    // checked at the end makes 12. The serial, the count and the text go high byte first, so
    // U+20AC ends as 0x20, 0xAC.
    ASSERT_EQ(BuildProfileUpdate(update, 0x01020304, u"A\u20AC"), 16);
    EXPECT_EQ(PacketStoredLength(update), 16);
    EXPECT_EQ(Bytes(update + 3, update + 16),
              (Bytes{0x01, 0x01, 0x02, 0x03, 0x04, 0x00, 0x01, 0x00, 0x02, 0x00, 0x41, 0x20, 0xAC}));
    ASSERT_EQ(BuildProfileUpdate(update, 7, u""), 12);
}

TEST_F(Profile, ClosingSendsTheUpdateOnlyWhenTheBodyChanged) {
    // Without a connection nothing is sent and closing is safe.
    Close(Open(kPlayer, "Hero", u"", u"changed offline"));
    // A real edit this time, so the window has something to send on closing but no socket to send
    // it through.
    ProfileGump* offline = Open(kPlayer, "Hero", u"", u"x");
    Click(offline);
    offline->OnKey('y');
    Close(offline);

    qxtest::TestShard shard;
    ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    Close(Open(kPlayer, "Hero", u"", u"unchanged"));
    ProfileGump* back = Open(kPlayer, "Hero", u"", u"same");
    Click(back);
    // The letter is typed and removed again, so the body equals the received one and nothing may
    // go out: what counts is the text, not that keys were pressed.
    back->OnKey('!');
    back->OnKey(8);
    Close(back);
    ProfileGump* other = Open(kOther, "Other", u"foot", u"theirs");
    // Another's profile is not being edited, so the key must neither change its body nor cause an
    // update.
    other->OnKey('!');
    Close(other);
    ProfileGump* changed = Open(kPlayer, "Hero", u"", u"Hi");
    Click(changed);
    changed->OnKey('!');
    Close(changed);

    // The length 18 is the 12 fixed bytes and 6 for the three units of "Hi!"; the fourth byte, 1,
    // marks the update, where a request has 0.
    Bytes expected{0xB8, 0x00, 18, 0x01};
    qxtest::put32(expected, kPlayer);
    qxtest::put16(expected, 1);
    qxtest::put16(expected, 3);
    for (char16_t c : std::u16string(u"Hi!")) qxtest::put16(expected, c);
    // The shard receives packets in the order they were sent, so one wrongly sent by an earlier
    // close would be first in the list.
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return !shard.ReceivedPackets().empty(); }));
    EXPECT_EQ(shard.ReceivedPackets(), std::vector<Bytes>{expected}) << "nothing went before the real change";
}

TEST_F(Profile, ThePaperdollsProfileAreaSendsTheRequestForItsOwner) {
    auto* other = new CMobile(kOther, 400, 0);
    GetPaperdollEntryPoints().RequestProfile(other); // no connection: nothing, no crash
    qxtest::TestShard shard;
    ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    // Repeats the earlier call with a connection. The shard must get exactly one request, so the
    // call made offline was not kept for later.
    GetPaperdollEntryPoints().RequestProfile(other);
    Bytes expected{0xB8, 0x00, 0x08, 0x00};
    qxtest::put32(expected, kOther);
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return !shard.ReceivedPackets().empty(); }));
    EXPECT_EQ(shard.ReceivedPackets(), std::vector<Bytes>{expected});
    delete other;
}

// The client program: into the world, the paperdoll by a double click on the player, a double
// click on its profile icon asks the shard, whose profile opens; a click in it, a few letters and
// a right click to close send the new body to the shard.
TEST(ClientProfile, TheShardsProfileOpensFromThePaperdollAndTheEditedBodyReachesTheShard) {
    // The script starts with the lines that log in and enter the world; the steps below are added
    // after them, since the paperdoll needs a player standing in the world.
    qxtest::LoginShard shard;
    qxtest::ClientRunOptions run = qxtest::ClientRunOn(shard);
    run.script = qxtest::LogInLines();
    for (const std::string& line : qxtest::EnterWorldLines()) run.script.push_back(line);
    // Double clicks have both clicks in one step. The paperdoll stands at (380, 0); its profile
    // icon is the 14 x 14 art at (23, 196) in it. The close waits until the shard has the update.
    for (const std::string& line :
         std::vector<std::string>{"7000 click 319 202", "7000 click 319 202", "7000 await sent-88", "7000 frame",
                                  "8500 click 410 203", "8500 click 410 203", "8500 await sent-b8", "8500 frame",
                                  "10000 click 300 250", "10000 frame", "10300 text Hi", "10800 rclick 300 250",
                                  "10800 await got-b8-2", "11000 close"})
        run.script.push_back(line);
    const auto result = qxtest::RunClient(run);
    EXPECT_EQ(result.exitCode, 0);
    const std::vector<Bytes> updates = shard.Profile().Updates();
    ASSERT_EQ(updates.size(), 1u) << result.log();
    // The caret starts at the end of the body, so the typed letters follow the shard's own text.
    EXPECT_EQ(shard.Profile().Body(), std::u16string(qxtest::kProfileBody) + u"Hi");
    // The serial starts at offset 4, after the id, the two length bytes and the byte that marks an
    // update.
    EXPECT_EQ(ReadBE32(updates[0].data() + 4), shard.Script().world.serial);
}

} // namespace
