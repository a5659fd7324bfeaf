// Server-defined gumps, headless over fixed-advance fonts and plain art: layouts become element
// trees and frames, malformed layouts stay safe, presses, releases and keys change the elements,
// and the reply (0xB1) reaches a loopback shard byte for byte.
#include "support/GumpTestSupport.h"

#include "core/Config.h"
#include "core/FileManager.h"
#include "core/QXReport.h"
#include "fixtures/FontWriter.h"
#include "fixtures/WorldWriter.h"
#include "comm/HtmlBox.h"
#include "gumps/GenericGump.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "net/ClientSock.h"
#include "platform/clock.h"
#include "render/Blitters.h"
#include "render/HueManager.h"
#include "render/Surfaces.h"
#include "render/UnicodeFont.h"
#include "support/ShardChoices.h"
#include "support/ShardGumps.h"
#include "support/TestEnvironment.h"
#include "support/TestShard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using qxtest::Bytes;
using Kind = GenericGumpElement::Kind;

// Plain art: a 20 x 20 picture, 30 x 10 buttons (up, down), 10 x 10 switches (off, on) and a frame
// of nine 16 x 16 pieces.
constexpr int kPicture = 7000, kUp = 7001, kDown = 7002, kOff = 7003, kOn = 7004, kFrame = 7010;
// A 12 x 12 picture with every other pixel transparent.
constexpr int kHoles = 7020;
// Each picture has a flat colour of its own, so one pixel read from a frame tells which art and
// which state was painted there. None of them is 0, the value the frames use for a pixel nothing
// has painted.
constexpr Color16 kPictureColour = 0x1111, kUpColour = 0x2222, kDownColour = 0x3333, kOffColour = 0x0C0C,
                  kOnColour = 0x0D0D, kFrameColour = 0x0E0E;
// Glyphs of the fixed-advance fonts: 5 wide with a gap of 1.
constexpr int kAdvance = 6;

// Every picture but the last gives no pixels and is filled with its colour. The last one brings
// its own pixel list, because the painting test needs art that later and earlier elements show
// through.
std::vector<gumptest::Art> Arts() {
    std::vector<gumptest::Art> arts{{kPicture, 20, 20, {}, kPictureColour}, {kUp, 30, 10, {}, kUpColour},
                                    {kDown, 30, 10, {}, kDownColour},       {kOff, 10, 10, {}, kOffColour},
                                    {kOn, 10, 10, {}, kOnColour}};
    for (int i = 0; i < 9; ++i) arts.push_back({kFrame + i, 16, 16, {}, kFrameColour});
    std::vector<std::uint16_t> holes(12 * 12, 0);
    // The opaque pixels are those where row plus column is odd: i = 1 (row 0, column 1) gets
    // 0x0401, while i = 0 and i = 13 (row 1, column 1) stay 0 and transparent. No two opaque
    // pixels share a value, so a picture painted one pixel off, or cut on the wrong side, changes
    // the comparison.
    for (std::size_t i = 0; i < holes.size(); ++i)
        if ((i / 12 + i % 12) % 2) holes[i] = static_cast<std::uint16_t>(0x0400 + i);
    arts.push_back({kHoles, 12, 12, holes});
    return arts;
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Reads a number of up to four bytes, highest byte first, as the packets carry them: 00 00 00 14
// gives 20. The checked at() throws when a reply is shorter than expected, so the test fails
// instead of reading past the packet.
std::uint32_t Get(const Bytes& p, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | p.at(at + i);
    return v;
}

// Each test gets a new fixture, so the clock, the shard and the client's globals are set up
// afresh. Gumps are plain pointers: a test deletes its own, or lets a reply button, a right click
// or the server close them and then asks MemoryManager::isLive before touching them again.
class GenericGumps : public ::testing::Test {
protected:
    void SetUp() override {
        gumptest::Start(Arts());
        std::string folder = FileManager::getHDPath();
        if (!folder.empty() && folder.back() != '/') folder += '/';
        // The font files have to be in the folder before LoadUnicodeFont reads them. The widths
        // the tests expect, 6 pixels a character, follow from these fonts.
        qxfix::WriteFixedAdvanceFonts(folder, 5, 5, 5);
        LoadUnicodeFont();
        UnicodeSetFont(0);
        g_bLoggedIn = true;
    }
    // The colour mode is put back here and not in the tests that set it, since a failed ASSERT
    // leaves a test early. The socket pointer is cleared after the delete so that the next test
    // starts offline; for a test that did not connect, deleting null does nothing.
    void TearDown() override {
        cfg::use565 = false;
        CGumpManager::shutdown();
        delete g_pClientSock;
        g_pClientSock = nullptr;
        CClientSock::DeleteRetired();
    }

    // Builds the gump straight from its layout, without a packet, and the new gump becomes the
    // manager's front gump. The default serial is not 0, because a gump with serial 0 closes
    // without a reply.
    static GenericGump* Open(const std::string& layout, const std::vector<std::u16string>& texts = {}, int x = 0,
                             int y = 0, std::uint32_t serial = 0x11223344, std::uint32_t type = 0x77) {
        return new GenericGump(x, y, layout, texts, serial, type);
    }
    // Goes to the gump directly, in coordinates counted from its top-left corner, so it works
    // wherever the gump stands. A reply button may destroy the gump during the release; after such
    // a click the pointer is good only for an isLive check.
    static void Click(GenericGump* g, int x, int y) {
        g->OnLButtonDown(x, y);
        g->OnLButtonUp(x, y);
    }
    // Rows follow one another at the frame's width. Nothing is checked here, so the point has to
    // lie inside the frame, whose size depends on the elements that show.
    static Color16 Pixel(const GenericGump* g, int x, int y) {
        const FrameBitmap* f = g->Frame(0);
        return f->Pixels()[y * f->width + x];
    }
    // Covers just the list it is given, not the children of groups in it. A test looks into a
    // group by passing that group's children.
    static std::vector<int> Kinds(const std::vector<std::unique_ptr<GenericGumpElement>>& list) {
        std::vector<int> kinds;
        for (const auto& e : list) kinds.push_back(e->kind);
        return kinds;
    }

    // Tests that expect replies call this before the gump closes. A gump that closes without a
    // connection sends nothing.
    void Connect() { ASSERT_TRUE(qxtest::ConnectPlainClient(shard)); }
    // Sends the layout as 0xB0 and waits for the gump it opens.
    GenericGump* Receive(const std::string& layout, const std::vector<std::u16string>& texts, std::uint32_t x = 0,
                         std::uint32_t y = 0) {
        // Serial and type are the ones Open uses by default, so gumps from either path can be
        // compared. The place travels as unsigned 32-bit numbers; a negative one is cast by the
        // caller and keeps its bits.
        shard.SendPacket(qxtest::GenericGumpPacket(0x11223344, 0x77, x, y, layout, texts));
        GenericGump* g = nullptr;
        // Any generic gump in front ends the wait, also one from before the packet. A test that
        // receives several in a row therefore gets rid of each before the next call. When none
        // arrives the result is null, which is why the callers assert it.
        qxtest::PollClientUntil([&] {
            g = CGumpManager::frontGump && CGumpManager::frontGump->IsGenericGump()
                    ? static_cast<GenericGump*>(CGumpManager::frontGump)
                    : nullptr;
            return g != nullptr;
        });
        return g;
    }
    // The replies the shard has, once there are at least that many (or after a short wait for none).
    std::vector<Bytes> Replies(std::size_t atLeast) {
        // The list is started over on each poll, because ReceivedPackets hands out the earlier
        // packets again and they would be counted twice.
        std::vector<Bytes> out;
        qxtest::PollClientUntil([&] {
            out.clear();
            for (const Bytes& p : shard.ReceivedPackets())
                if (p[0] == 0xB1) out.push_back(p);
            // With atLeast 0 this is false however many replies there are, so the wait runs its
            // full 300 and whatever came in the meantime is returned. That gives an unwanted reply
            // time to arrive before a test states that there is none.
            return atLeast > 0 && out.size() >= atLeast;
        }, atLeast ? 10000 : 300);
        return out;
    }

    platform::ScopedFakeClock clock{100000};
    qxtest::TestShard shard;
};

// One layout and what it must become. A group counts as a single kind here, for its children are
// not on the top level, and the size is expected of both the frame and the gump.
struct LayoutCase {
    const char* name;
    std::string layout;
    std::vector<int> kinds; // top level
    int width, height;      // of the frame
    int x = 0, y = 0;       // of the gump
};

TEST_F(GenericGumps, LayoutsBecomeElementTreesAndFrames) {
    const std::string pic = std::to_string(kPicture), button = std::to_string(kUp) + " " + std::to_string(kDown);
    // The frame reaches to the right and bottom edge of what shows: a picture to 20 and a button
    // at 40, 30 wide, give 70 x 20. An empty text is still 2 x 20 for its outline, so one at y 30
    // gives 2 x 50. In the layout with 1100 spaces the art number lies past the cut and is read as
    // 0, which leaves an element without size at 10, 10. A gump with nothing to show keeps a 1 x 1
    // frame.
    const std::vector<LayoutCase> cases{
        {"empty", "", {}, 1, 1},
        {"text outside braces, unknown and empty commands", "junk {frobnicate 1 2}{}{  }", {}, 1, 1},
        {"page 0 and page 1 both show at the start", "{gumppic 0 0 " + pic + "}{page 1}{button 40 0 " + button + " 1 0 5}",
         {Kind::GumpPicture, Kind::Button}, 70, 20},
        {"another page does not show", "{gumppic 0 0 " + pic + "}{page 2}{button 40 0 " + button + " 1 0 5}",
         {Kind::GumpPicture, Kind::Button}, 20, 20},
        {"keywords are case-blind", "{GUMPPIC 0 0 " + pic + "}{GumpPic 30 0 " + pic + "}{ gumppic 60 0 " + pic + " }",
         {Kind::GumpPicture, Kind::GumpPicture, Kind::GumpPicture}, 80, 20},
        {"grows to 300 x 200 wherever the gump stands", "{gumppic 280 0 " + pic + "}{gumppic 0 180 " + pic + "}",
         {Kind::GumpPicture, Kind::GumpPicture}, 300, 200, 500, 400},
        {"missing numbers are 0", "{gumppic}{resizepic 5 6}", {Kind::GumpPicture, Kind::ResizableFrame}, 5, 6},
        {"a command without its brace runs to the end", "{gumppic 30 40 " + pic, {Kind::GumpPicture}, 50, 60},
        {"a command past 1023 characters is cut", "{gumppic 10 10" + std::string(1100, ' ') + pic + "}",
         {Kind::GumpPicture}, 10, 10},
        {"pixels at negative positions are clipped", "{gumppic -10 -5 " + pic + "}", {Kind::GumpPicture}, 10, 15},
        {"negative sizes make no element",
         "{croppedtext 0 0 -1 10 0 0}{textentry 0 0 10 -1 0 1 0}{resizepic 0 0 7010 -4 4}{htmlgump 0 0 -1 5 0 0 0}",
         {}, 1, 1},
        {"huge sizes stop at 4096", "{resizepic 0 0 7010 99999999999 5000}", {Kind::ResizableFrame}, 4096, 4096},
        {"a bad text index gives an empty text", "{text 0 0 0 5}{text 0 30 0 -1}", {Kind::Text, Kind::Text}, 2, 50},
        {"a group nests the elements after it", "{group 1}{gumppic 0 0 " + pic + "}", {Kind::Group}, 20, 20},
    };
    // Every gump is opened with one text, so the indexes 5 and -1 both lie outside the list. The
    // gump's place is passed as well, since a frame must be measured from the gump's corner and
    // not from the screen's.
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        GenericGump* g = Open(c.layout, {u"A"}, c.x, c.y);
        EXPECT_EQ(Kinds(g->elements), c.kinds);
        EXPECT_EQ(g->Frame(0)->width, c.width);
        EXPECT_EQ(g->Frame(0)->height, c.height);
        EXPECT_EQ(g->width, c.width);
        EXPECT_EQ(g->height, c.height);
        EXPECT_EQ(g->currentPage, 1);
        EXPECT_EQ(CGumpManager::frontGump, g);
        delete g;
    }
}

TEST_F(GenericGumps, ElementsTakeTheirFieldsFromTheLayout) {
    // Each number differs from its neighbours, so a field filled from the wrong position shows up.
    // The text indexes at the ends of the entry and the text pick different strings for the same
    // reason.
    GenericGump* g = Open("{nodispose}{nomove}{noclose}{button 1 2 7001 7002 3 4 5}{checkbox 6 7 7003 7004 1 8}"
                          "{textentry 9 10 40 16 11 12 0}{text 0 40 13 1}",
                          {u"ab", u"cd"});
    EXPECT_FALSE(g->IsClosable());
    EXPECT_EQ(g->movable, 0);
    EXPECT_EQ(g->closable, 0);
    const auto& e = g->elements;
    ASSERT_EQ(e.size(), 4u);
    // The 3 in the layout sets both flags at once: such a button turns a page and also replies.
    EXPECT_EQ(e[0]->buttonFlags, GenericGumpElement::ReplyButton | GenericGumpElement::PageButton);
    // Width and height are not in the layout; they come from the 30 x 10 art of the button. The
    // two numbers after the flags are the page it turns to (4) and the id it replies with (5).
    EXPECT_EQ((std::vector<int>{e[0]->x, e[0]->y, e[0]->width, e[0]->height, e[0]->parameter, e[0]->id}),
              (std::vector<int>{1, 2, 30, 10, 4, 5}));
    EXPECT_EQ((std::vector<int>{e[1]->state, e[1]->parameter, e[1]->id, e[1]->secondArt}),
              (std::vector<int>{1, 1, 8, kOn}));
    // An entry is 2 pixels wider and higher than the layout says, 40 x 16 becoming 42 x 18, to
    // hold the outline around its text.
    EXPECT_EQ((std::vector<int>{e[2]->width, e[2]->height, e[2]->art, e[2]->id}), (std::vector<int>{42, 18, 11, 12}));
    EXPECT_EQ(e[2]->text, u"ab");
    // A plain text takes its size from the string: two characters of 6 pixels and 2 for the
    // outline give 14.
    EXPECT_EQ((std::vector<int>{e[3]->width, e[3]->height, e[3]->art}),
              (std::vector<int>{2 * kAdvance + 2, kUnicodeLineHeight + 2, 13}));
    // The frame holds the art of each state: the check box starts on.
    EXPECT_EQ(Pixel(g, 2, 3), kUpColour);
    EXPECT_EQ(Pixel(g, 7, 8), kOnColour);
    delete g;
}

TEST_F(GenericGumps, NestedGroupsKeepTheirRadioButtonsApart) {
    // The second group opens inside the first, as nothing has ended that one, so the outer group
    // holds two radio buttons and the inner group. Both start with their first button on, which is
    // allowed because they are separate sets.
    GenericGump* g = Open("{group 1}{radio 0 0 7003 7004 1 10}{radio 20 0 7003 7004 0 11}"
                          "{group 2}{radio 0 20 7003 7004 1 20}{radio 20 20 7003 7004 0 21}");
    ASSERT_EQ(Kinds(g->elements), (std::vector<int>{Kind::Group}));
    GenericGumpElement& outer = *g->elements[0];
    ASSERT_EQ(Kinds(outer.children), (std::vector<int>{Kind::RadioButton, Kind::RadioButton, Kind::Group}));
    GenericGumpElement& inner = *outer.children[2];
    ASSERT_EQ(Kinds(inner.children), (std::vector<int>{Kind::RadioButton, Kind::RadioButton}));
    EXPECT_EQ(inner.parentGroup, &outer);
    // Gives the four states in the order outer left, outer right, inner left, inner right. The
    // elements are referred to and not copied, so each call sees the result of the last click.
    auto states = [&] {
        return std::vector<int>{outer.children[0]->state, outer.children[1]->state, inner.children[0]->state,
                                inner.children[1]->state};
    };
    EXPECT_EQ(states(), (std::vector<int>{1, 0, 1, 0}));
    // The point lies on the outer group's second button, at x 20 to 29. The button beside it must
    // go off while the inner pair, which also has its first one on, stays as it is.
    Click(g, 25, 5);
    EXPECT_EQ(states(), (std::vector<int>{0, 1, 1, 0}));
    EXPECT_EQ(Pixel(g, 25, 5), kOnColour);
    EXPECT_EQ(Pixel(g, 5, 5), kOffColour);
    Click(g, 25, 25);
    EXPECT_EQ(states(), (std::vector<int>{0, 1, 0, 1}));
    // Picking one that is on changes nothing.
    Click(g, 25, 25);
    EXPECT_EQ(states(), (std::vector<int>{0, 1, 0, 1}));
    delete g;
}

TEST_F(GenericGumps, CroppedTextEndsInDotsAndTextHasADarkOutline) {
    // Ten characters take 60 pixels: too many for the box of 40, which is cut and dotted, and
    // within the box of 80, which shows them all.
    GenericGump* g = Open("{croppedtext 0 0 40 16 0 0}{croppedtext 0 30 80 16 0 0}", {u"ABCDEFGHIJ"});
    EXPECT_EQ(g->elements[0]->ShownText(), u"ABCD...");
    EXPECT_EQ(g->elements[1]->ShownText(), u"ABCDEFGHIJ");
    const Color16 ink = HueManager::Find(0)->colors[30];
    // Glyphs are blocks on rows 3 to 12 drawn at (1, 1); dots only on rows 11 and 12.
    const int fifth = 1 + 4 * kAdvance + 1;
    // This column, 1 + 4 * 6 + 1 = 26, lies in the fifth character. The cropped text has its first
    // dot there, with ink only low down, so row 6 is empty; the second text, 30 rows lower, has a
    // whole glyph in the same column and ink at that height.
    EXPECT_EQ(Pixel(g, fifth, 12), ink);
    EXPECT_EQ(Pixel(g, fifth, 6), 0);
    EXPECT_EQ(Pixel(g, fifth, 30 + 6), ink);
    // The outline reaches the scratch buffer's edge but no further.
    EXPECT_EQ(Pixel(g, 0, 6), 1);
    // Drawn at (1, 1), glyph row 3 falls on frame row 4. Row 3 of the frame is therefore the dark
    // outline, value 1, and row 2 above it is untouched.
    EXPECT_EQ(Pixel(g, 1, 3), 1);
    EXPECT_EQ(Pixel(g, 1, 2), 0);
    delete g;
}

TEST_F(GenericGumps, PicturesFramesAndTextsAreWidenedFor565) {
    // Set before the gump is opened, for the constructor already paints the frame.
    cfg::use565 = true;
    const int tile = qxtest::kMenuGraphics[0];
    const ArtItem art = GetArtItem(0x4000 + tile);
    const SpriteSize size = GetRleSpriteSize(art);
    ASSERT_GT(size.width, 0);
    int sx = 0, sy = 0;
    // Looks along the top row for the first pixel that is not transparent. The column is raised
    // and checked before the next read, so a row with nothing in it ends at size.width, which the
    // ASSERT below catches, and no pixel past the row is read.
    while (GetRleSpritePixel(art, sx, sy) == 0 && ++sx < size.width) {}
    ASSERT_LT(sx, size.width);
    GenericGump* g = Open("{tilepic 0 0 " + std::to_string(tile) + "}{resizepic 0 100 7010 12 12}{text 0 120 0 0}" +
                              "{gumppic 0 140 7000}",
                          {u"A"});
    EXPECT_EQ(g->elements[0]->width, size.width);
    EXPECT_EQ(g->elements[0]->height, size.height);
    // The expected colour is read from the art itself and widened once. A picture left in 5:5:5 or
    // widened twice would not match.
    EXPECT_EQ(Pixel(g, sx, sy), Widen555To565(GetRleSpritePixel(art, sx, sy)));
    EXPECT_EQ(Pixel(g, 5, 105), Widen555To565(kFrameColour));
    EXPECT_EQ(Pixel(g, 2, 126), Widen555To565(HueManager::Find(0)->colors[30]));
    EXPECT_EQ(Pixel(g, 5, 145), Widen555To565(kPictureColour));
    delete g;
}

TEST_F(GenericGumps, HtmlBoxesAreChildGumpsShownWithTheirPage) {
    // The second box names its text by the number 500001 and not by an index into the gump's own
    // list, which holds one string. It stands on page 2, so it exists from the start but does not
    // show.
    GenericGump* g = Open("{htmlgump 10 10 100 50 0 1 0}{page 2}{xmfhtmlgump 10 70 100 50 500001 0 1}",
                          {u"<b>hi</b>"});
    ASSERT_EQ(Kinds(g->elements), (std::vector<int>{Kind::HtmlBox, Kind::HtmlBox}));
    auto& first = static_cast<GenericGumpHtmlElement&>(*g->elements[0]);
    auto& second = static_cast<GenericGumpHtmlElement&>(*g->elements[1]);
    ASSERT_TRUE(first.box && second.box);
    EXPECT_EQ(first.box->parent, g);
    EXPECT_EQ(first.box->flags, 0x2002 | HTMLBoxFlags::NoScrollBar);
    EXPECT_EQ(second.box->flags, 0x2082);
    EXPECT_EQ((std::vector<int>{first.box->x, first.box->y, first.box->width, first.box->height}),
              (std::vector<int>{10, 10, 100, 50}));
    EXPECT_EQ(first.box->visible, 1);
    EXPECT_EQ(second.box->visible, 0);
    // The box is a gump of its own and lies above its parent, so the manager finds the box at this
    // point and not the generic gump.
    EXPECT_EQ(CGumpManager::GetGumpAt(20, 20), first.box);
    // A hidden box must not make the gump solid: until page 2 shows, the point over the second box
    // belongs to nothing.
    EXPECT_FALSE(g->IsPointInside(20, 80));
    // Setting the page alone changes nothing on the screen; the rebuild is what shows and hides
    // the boxes.
    g->currentPage = 2;
    g->Rebuild();
    EXPECT_EQ(second.box->visible, 1);
    EXPECT_TRUE(g->IsPointInside(20, 80));
    delete g;
}

TEST_F(GenericGumps, MalformedAndRandomLayoutsStaySafe) {
    // Groups nested as deep as a packet's layout allows, and elements addressed to them.
    std::string deep;
    // Commands of 9 to 12 characters fill 60000 after about 5090 groups, each inside the one
    // before. Whatever walks the tree (measuring, painting, finding an element, deleting) has to
    // manage that depth.
    for (int i = 1; deep.size() < 60000; ++i) deep += "{group " + std::to_string(i) + "}";
    deep += "{checkbox 0 0 7003 7004 0 1}{textentry 0 20 50 16 0 2 0}";
    GenericGump* g = Open(deep);
    Click(g, 5, 5);
    g->OnKey('x');
    // The entry in the deepest group is 50 wide and 2 more for its outline, so its size has come
    // up through all the groups.
    EXPECT_EQ(g->width, 52);
    delete g;

    // The seed is fixed, and the standard defines the numbers this generator gives, so each run
    // builds the same layouts and a failing one can be run again. Plain remainders are used below
    // because the library's distributions may differ from one platform to another.
    std::mt19937 random(29);
    const std::vector<std::string> words{"page",   "nodispose", "nomove",      "noclose",  "group",    "gumppic",
                                         "tilepic", "text",     "croppedtext", "textentry", "radio",   "button",
                                         "checkbox", "resizepic", "htmlgump",   "xmfhtmlgump", "GumpPic", "x"};
    // Mostly small numbers; art ids and huge values (a frame of the largest size) now and then.
    const std::vector<std::string> small{"0", "1", "2", "-1", "-99999", "5", "40", "", "abc", "12x"};
    const std::vector<std::string> large{"7000", "7003", "7010", "99999999999", "3000"};
    auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    for (int round = 0; round < 60; ++round) {
        std::string layout;
        for (int c = 0; c < 30; ++c) {
            // One command in ten gets no opening brace, and one in ten no closing brace further
            // down. Its words then lie outside a command or run into the next one.
            layout += random() % 10 ? "{" : "";
            layout += pick(words);
            // Between 0 and 8 arguments whatever the command needs, so that it gets too few as
            // well as too many. About one in twelve is an art id or a huge value; more would make
            // nearly every frame the largest size and the test slow.
            for (int n = static_cast<int>(random() % 9); n > 0; --n) layout += " " + pick(random() % 12 ? small : large);
            layout += random() % 10 ? "}" : " ";
        }
        GenericGump* r = Open(layout, {u"one", u"two"});
        ASSERT_LE(r->width, GenericGump::kMaxFrameSide);
        ASSERT_LE(r->height, GenericGump::kMaxFrameSide);
        // As the mouse does: a button that closes the gump closes it once the calls are over.
        GumpCallbackScope scope;
        // Press, move, key and release follow each other on the same gump, although any release
        // may hit a reply button. The scope above keeps the gump in place until the calls are
        // done.
        for (int k = 0; k < 3; ++k) {
            const int x = static_cast<int>(random() % 120), y = static_cast<int>(random() % 120);
            r->OnLButtonDown(x, y);
            r->HandleMouseMove(x, y);
            r->OnKey('a');
            r->OnLButtonUp(static_cast<int>(random() % 120), y);
        }
        // Goes through the manager and not through a plain delete, since one of the presses may
        // already have closed the gump within the scope.
        CGumpManager::DeleteGump(r);
    }
}

// Returns a copy. The repainting tests need that: a rebuild may paint into the same bitmap, and a
// pointer to it would compare the new picture with itself.
std::vector<Color16> FramePixels(const GenericGump* g) {
    const FrameBitmap* f = g->Frame(0);
    return {f->Pixels(), f->Pixels() + static_cast<std::size_t>(f->width) * f->height};
}

// Overlapping elements of every painted kind, some partly transparent, some past the frame's edges:
// the frame is what painting each element alone, one over the other in layout order, gives.
TEST_F(GenericGumps, ElementsPaintAsIfDrawnOneOverTheOtherInOrder) {
    const std::string holes = std::to_string(kHoles), frame = std::to_string(kFrame);
    // The entry reaches furthest right, 90 + 60 + 2 = 152, and the last picture furthest down, 75
    // + 12 = 87, so parts of both lie outside the 120 x 80 background. The text at x -7 is cut on
    // the left, and the second frame covers elements that come before it.
    const std::vector<std::string> commands{
        "{resizepic 0 0 " + frame + " 120 80}", "{gumppic 10 10 " + holes + "}", "{text 5 5 0 0}",
        "{resizepic 30 20 " + frame + " 60 40}", "{gumppic 36 26 " + holes + "}", "{croppedtext 20 30 40 12 0 1}",
        "{text -7 50 0 0}", "{button 80 60 " + std::to_string(kUp) + " " + std::to_string(kDown) + " 1 0 1}",
        "{gumppic 70 70 " + holes + "}", "{textentry 90 2 60 14 0 4 0}", "{checkbox 100 60 " +
        std::to_string(kOff) + " " + std::to_string(kOn) + " 1 2}", "{gumppic 115 75 " + holes + "}"};
    const std::vector<std::u16string> texts{u"Hello there", u"a text much wider than its box"};
    for (const bool use565 : {false, true}) {
        SCOPED_TRACE(use565 ? "5:6:5" : "5:5:5");
        cfg::use565 = use565;
        std::string layout;
        for (const std::string& c : commands) layout += c;
        GenericGump* whole = Open(layout, texts);
        const int w = whole->Frame(0)->width, h = whole->Frame(0)->height;
        std::vector<Color16> expected(static_cast<std::size_t>(w) * h, 0);
        // Builds the expected picture without relying on how the gump decides what is covered:
        // each command is opened as a gump of its own and its pixels are laid over those of the
        // commands before it.
        for (const std::string& c : commands) {
            GenericGump* alone = Open(c, texts);
            const FrameBitmap* f = alone->Frame(0);
            // An element alone has a frame only as large as itself, so rows and columns are
            // counted to the smaller of the two sizes. A pixel of 0 is one the element did not
            // paint, and what lies under it stays.
            for (int y = 0; y < std::min<int>(h, f->height); ++y)
                for (int x = 0; x < std::min<int>(w, f->width); ++x)
                    if (const Color16 p = f->Pixels()[y * f->width + x]) expected[static_cast<std::size_t>(y) * w + x] = p;
            delete alone;
        }
        EXPECT_EQ(FramePixels(whole), expected);
        // Each pixel is worked through about once: nothing is painted over and over.
        EXPECT_LT(whole->rebuildWork, static_cast<std::size_t>(2 * w * h));
        delete whole;
    }
}

// For an opaque case maxWork is the exact amount and not just a limit. The logged text is looked
// for as a part of the log, so the beginning of a line is enough.
struct HostileCase {
    const char* name;
    std::string layout;
    std::vector<std::u16string> texts;
    std::size_t maxWork;        // what a rebuild works through at most
    const char* logged;         // a line the log gains, or null
    std::string sameAs;         // a layout drawn the same, or empty
    bool opaque = false;        // its last element covers the frame with the frame art
};

// Layouts that fit one packet and ask for the largest frames many times over are built within the
// bounds of work and memory, and draw what their last elements show.
TEST_F(GenericGumps, HostileLayoutsStayWithinTheBoundsOfWorkAndMemory) {
    const std::string frame = std::to_string(kFrame);
    const std::u16string long500(500, u'W');
    constexpr std::size_t kWhole = GenericGump::kMaxRebuildWork;
    // The largest frame has 4096 * 4096 = 16777216 pixels, and the bound on work named in the log
    // is that number. In the last case the text at 4000 shows 96 columns and one more for its
    // outline, worked through twice over 20 rows: 97 * 40. The 100 on top covers the characters
    // read, and the text at 5000 costs nothing.
    const std::vector<HostileCase> cases{
        {"opaque frames of the largest size: only the last is painted",
         Repeat("{resizepic 0 0 " + frame + " 4096 4096}", 900), {}, 4096u * 4096u, nullptr, "", true},
        {"frames of missing art paint nothing and stop at the bound", Repeat("{resizepic 0 0 1 4096 4096}", 900), {},
         kWhole, "GenericGump::Rebuild: elements past 16777216 pixels of drawing are not drawn.", ""},
        {"text entries and cropped texts of the largest size",
         Repeat("{textentry 0 0 4096 4096 0 1 0}", 500) + Repeat("{croppedtext 0 0 4096 4096 0 0}", 500),
         {long500}, kWhole, nullptr, "{textentry 0 0 4096 4096 0 1 0}{croppedtext 0 0 4096 4096 0 0}"},
        {"one long text under many elements", Repeat("{text 0 0 0 0}", 2000), {long500}, kWhole,
         "GenericGump::Rebuild: elements past", "{text 0 0 0 0}"},
        {"text past the frame's edge is not drawn", "{text 4000 20 0 0}{text 5000 40 0 0}",
         {long500}, 97u * 40u + 100u, nullptr, ""},
    };
    Connect();
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A packet states its length in sixteen bits, so a layout has to stay below 65536 bytes to
        // arrive in one piece. These come through the shard to show that a single packet can ask
        // for this much.
        ASSERT_LT(c.layout.size(), 0xFF00u);
        // The log goes on growing through the whole run. Its length beforehand lets the check look
        // only at what this case adds; a line from an earlier case would otherwise pass for its
        // own.
        const std::size_t before = qxtest::ReadFile(QXReport::reportFilePath()).size();
        GenericGump* g = Receive(c.layout, c.texts);
        ASSERT_TRUE(g);
        EXPECT_LE(g->rebuildWork, c.maxWork);
        EXPECT_LE(g->elementBytes, GenericGump::kMaxElementBytes);
        if (c.opaque) {
            EXPECT_EQ(g->rebuildWork, c.maxWork);
            for (const int at : {0, 2048, 4095}) EXPECT_EQ(Pixel(g, at, at), kFrameColour);
        }
        if (c.logged) {
            EXPECT_NE(qxtest::ReadFile(QXReport::reportFilePath()).substr(before).find(c.logged), std::string::npos);
        }
        // Hundreds of equal elements over each other must look like one of each. The short layout
        // gives the expected picture without coming near the bound.
        if (!c.sameAs.empty()) {
            GenericGump* plain = Open(c.sameAs, c.texts);
            EXPECT_TRUE(FramePixels(g) == FramePixels(plain));
            delete plain;
        }
        // Has to happen before the next case, for Receive would otherwise take this gump for the
        // one it waits for.
        delete g;
    }
}

// Every HTML box keeps within the largest frame, and the boxes of one gump within its memory: the
// boxes past it are dropped, as a malformed layout's elements are.
TEST_F(GenericGumps, HtmlBoxesKeepWithinTheFrameAndTheGumpsMemory) {
    Connect();
    const std::size_t before = qxtest::ReadFile(QXReport::reportFilePath()).size();
    // A box of 4096 x 4096 takes 33554432 bytes at two bytes a pixel, half of the 67108864 one
    // gump may have. One of the 64 is kept and the other 63 are dropped; with the two boxes that
    // begin past the frame's edge that makes the 65 in the log. Of the 68 boxes three remain: one
    // large and two small.
    GenericGump* g = Receive(Repeat("{htmlgump 0 0 4096 4096 0 1 1}", 64) + "{htmlgump 4000 10 4096 100 0 1 1}" +
                                 "{htmlgump 4096 0 10 10 0 1 1}{htmlgump 0 5000 10 10 0 1 1}{htmlgump 0 0 300 200 0 1 1}",
                             {u"<b>hi</b>"});
    ASSERT_TRUE(g);
    std::size_t bitmapBytes = 0;
    std::vector<std::vector<int>> smallBoxes;
    for (const auto& e : g->elements) {
        const HTMLBox* box = static_cast<GenericGumpHtmlElement&>(*e).box;
        ASSERT_TRUE(box && box->Frame(0));
        // Counts the bitmaps themselves, two bytes a pixel, so that the bound is checked against
        // the real frames and not just against the gump's own sum.
        bitmapBytes += 2u * box->Frame(0)->width * box->Frame(0)->height;
        EXPECT_LE(box->x + box->width, GenericGump::kMaxFrameSide);
        if (box->width < 4096) smallBoxes.push_back({box->x, box->y, box->width, box->height});
    }
    EXPECT_LE(bitmapBytes, GenericGump::kMaxElementBytes);
    EXPECT_LE(g->elementBytes, GenericGump::kMaxElementBytes);
    // The box at 4000 is cut at the frame's edge; those past it are not made; the last one fits.
    EXPECT_EQ(smallBoxes, (std::vector<std::vector<int>>{{4000, 10, 96, 100}, {0, 0, 300, 200}}));
    EXPECT_NE(qxtest::ReadFile(QXReport::reportFilePath()).substr(before).find(
                  "GenericGump::GenericGump: 65 elements past the largest frame or past the 67108864 bytes of one gump "
                  "are dropped."),
              std::string::npos);
    delete g;
}

TEST_F(GenericGumps, TheWorkedReplyGoesOutByteForByte) {
    Connect();
    // The check box with id 3 is off and must be absent from the reply. The ids 7 and 20 come from
    // a check box and a radio button, which the reply lists together as switches.
    GenericGump* g = Open("{checkbox 0 0 7003 7004 0 3}{checkbox 20 0 7003 7004 1 7}{radio 40 0 7003 7004 1 20}"
                          "{textentry 0 20 100 16 0 5 0}{button 0 50 7001 7002 1 0 2}",
                          {u"ab"}, 0, 0, 0x11223344, 0x55667788);
    Click(g, 5, 55);
    EXPECT_FALSE(MemoryManager::isLive(g));
    const std::vector<Bytes> replies = Replies(1);
    ASSERT_EQ(replies.size(), 1u);
    // The length 0x27 is 39: 3 bytes of id and length, 12 of serial, type and button, 4 for the
    // number of switches and 8 for the two switches, 4 for the number of entries, then 2 for the
    // entry's id, 2 for its length in characters and 4 for its text.
    const Bytes expected{0xB1, 0x00, 0x27, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0, 0, 0, 2,
                         0,    0,    0,    2,    0,    0,    0,    7,    0,    0,    0,    20,   0, 0, 0,
                         1,    0x00, 0x05, 0x00, 0x02, 0x00, 'a',  0x00, 'b'};
    EXPECT_EQ(replies[0], expected);
}

TEST_F(GenericGumps, SwitchesAndEntriesOfTheWholeTreeAreListedChildrenFirst) {
    Connect();
    // Switches and entries stand on the top level, in a group, in a group within it and on a page
    // that does not show. All of them belong in the reply, whether they can be seen or not.
    GenericGump* g = Open("{textentry 0 40 50 16 0 1 0}{group 1}{checkbox 0 0 7003 7004 1 30}{page 2}"
                          "{textentry 0 60 50 16 0 2 1}{group 2}{checkbox 20 0 7003 7004 1 31}{page 0}{group 0}"
                          "{checkbox 40 0 7003 7004 1 32}",
                          {u"x", u"y"});
    g->CloseById(0x77, 9);
    const std::vector<Bytes> replies = Replies(1);
    ASSERT_EQ(replies.size(), 1u);
    const Bytes& p = replies[0];
    // The button id is at 11 and the number of switches at 15, with four bytes for each switch
    // from 19 on. After three switches the number of entries is at 31; each one-character entry
    // then takes six bytes: id, length, character.
    EXPECT_EQ(Get(p, 11, 4), 9u);
    ASSERT_EQ(Get(p, 15, 4), 3u);
    EXPECT_EQ((std::vector<std::uint32_t>{Get(p, 19, 4), Get(p, 23, 4), Get(p, 27, 4)}),
              (std::vector<std::uint32_t>{30, 31, 32}));
    ASSERT_EQ(Get(p, 31, 4), 2u);
    EXPECT_EQ((std::vector<std::uint32_t>{Get(p, 35, 2), Get(p, 39, 2), Get(p, 41, 2), Get(p, 45, 2)}),
              (std::vector<std::uint32_t>{1, 'x', 2, 'y'}));
}

TEST_F(GenericGumps, AReplyPastAPacketsLengthIsNotSentButTheGumpCloses) {
    Connect();
    const std::u16string full(GenericGumpElement::kEntryLimit, u'z');
    // Each entry would take 4 bytes and two more for every character. Even at 239 characters that
    // is 482 bytes, and 3000 entries come to well over a million, while a packet's length stops at
    // 65535.
    GenericGump* big = Open(Repeat("{textentry 0 0 10 10 0 1 0}", 3000) + "{button 0 50 7001 7002 1 0 4}", {full});
    Click(big, 5, 55);
    EXPECT_FALSE(MemoryManager::isLive(big));
    // The second gump shows that the connection still works after the reply that was not sent. Its
    // button 6 in the only reply proves that nothing of the large one reached the shard.
    GenericGump* small = Open("{button 0 0 7001 7002 1 0 6}");
    Click(small, 5, 5);
    const std::vector<Bytes> replies = Replies(1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(Get(replies[0], 11, 4), 6u);
}

TEST_F(GenericGumps, TheReleasePointDecidesAndThePressPointFinds) {
    Connect();
    GenericGump* g = Open("{button 0 0 7001 7002 1 0 3}{gumppic 0 20 7000}");
    g->OnLButtonDown(5, 5);
    EXPECT_EQ(g->elements[0]->state, 1);
    EXPECT_EQ(Pixel(g, 5, 5), kDownColour);
    // Released over the picture: the button comes up again and does not act, although the press
    // was on it.
    g->OnLButtonUp(5, 30);
    EXPECT_EQ(g->elements[0]->state, 0);
    EXPECT_EQ(Pixel(g, 5, 5), kUpColour);
    // Pressed elsewhere and released on the button: nothing either.
    g->OnLButtonDown(5, 30);
    g->OnLButtonUp(5, 5);
    EXPECT_TRUE(Replies(0).empty());
    // An ASSERT, because the click below uses the gump and must not run on one that is gone. That
    // last click shows that the two half clicks left nothing behind that blocks a whole one.
    ASSERT_TRUE(MemoryManager::isLive(g));
    Click(g, 5, 5);
    EXPECT_FALSE(MemoryManager::isLive(g));
    ASSERT_EQ(Replies(1).size(), 1u);
}

TEST_F(GenericGumps, ARightReleaseRepliesZeroUnlessNoClose) {
    Connect();
    // This gump uses the default serial and the other one 0x42, so the one reply can be traced to
    // the gump that may close.
    GenericGump* kept = Open("{noclose}{gumppic 0 0 7000}");
    kept->OnRButtonUp(5, 5);
    EXPECT_TRUE(MemoryManager::isLive(kept));
    GenericGump* closed = Open("{gumppic 0 0 7000}", {}, 0, 0, 0x42, 0x43);
    closed->OnRButtonUp(5, 5);
    EXPECT_FALSE(MemoryManager::isLive(closed));
    const std::vector<Bytes> replies = Replies(1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ((std::vector<std::uint32_t>{Get(replies[0], 3, 4), Get(replies[0], 7, 4), Get(replies[0], 11, 4)}),
              (std::vector<std::uint32_t>{0x42, 0x43, 0}));
}

TEST_F(GenericGumps, WithoutAConnectionOrASerialNothingIsSentAndTheGumpCloses) {
    // Clicked before Connect, and the order matters: with a connection this gump, whose serial is
    // not 0, would reply.
    GenericGump* offline = Open("{button 0 0 7001 7002 1 0 3}");
    Click(offline, 5, 5);
    EXPECT_FALSE(MemoryManager::isLive(offline));
    Connect();
    GenericGump* unnamed = Open("{button 0 0 7001 7002 1 0 3}", {}, 0, 0, 0);
    Click(unnamed, 5, 5);
    EXPECT_FALSE(MemoryManager::isLive(unnamed));
    EXPECT_TRUE(Replies(0).empty());
}

TEST_F(GenericGumps, DraggingMovesOnlyAMovableGumpFromOutsideItsSwitches) {
    GenericGump* g = Open("{gumppic 0 0 7000}{button 0 20 7001 7002 0 0 1}", {}, 100, 100);
    // The drag is measured from the press: from (5, 5) to (15, 12) is 10 to the right and 7 down,
    // so the gump goes from 100, 100 to 110, 107.
    g->OnLButtonDown(5, 5);
    g->HandleMouseDrag(15, 12);
    EXPECT_EQ(g->x, 110);
    EXPECT_EQ(g->y, 107);
    g->OnLButtonUp(5, 5);
    g->OnLButtonDown(5, 25);
    // The press was on the button, so the same kind of drag moves nothing and the gump keeps the
    // place of the first one.
    g->HandleMouseDrag(25, 45);
    EXPECT_EQ(g->x, 110);
    g->OnLButtonUp(5, 25);
    GenericGump* fixed = Open("{nomove}{gumppic 0 0 7000}", {}, 100, 100);
    fixed->OnLButtonDown(5, 5);
    fixed->HandleMouseDrag(15, 12);
    EXPECT_EQ(fixed->x, 100);
    EXPECT_EQ(fixed->y, 100);
}

TEST_F(GenericGumps, PageButtonsTurnTheGumpOrOnlyTheirGroup) {
    // The picture stands on page 3 and does not count at first: the frame is as high as the
    // button, 10. Once the page is turned it reaches 20 + 20 = 40, while the button, which comes
    // before the page command, goes on showing.
    GenericGump* top = Open("{button 0 0 7001 7002 0 3 0}{page 3}{gumppic 0 20 7000}");
    EXPECT_EQ(top->height, 10);
    Click(top, 5, 5);
    EXPECT_EQ(top->currentPage, 3);
    EXPECT_EQ(top->height, 40);
    EXPECT_EQ(top->elements[0]->state, 0);

    // The same layout inside a group turns the group's own page. The gump stays on page 1, yet its
    // frame grows, since the picture in the group now shows.
    GenericGump* grouped = Open("{group 1}{button 0 0 7001 7002 0 3 0}{page 3}{gumppic 0 20 7000}");
    Click(grouped, 5, 5);
    EXPECT_EQ(grouped->currentPage, 1);
    EXPECT_EQ(grouped->elements[0]->groupPage, 3);
    EXPECT_EQ(grouped->height, 40);
}

// Entries stacked under one point each take the press, and the gump is rebuilt once for it.
TEST_F(GenericGumps, APressOnStackedEntriesRebuildsOnceAndFocusesTheLast) {
    GenericGump* g = Open(Repeat("{textentry 0 0 200 16 0 1 0}", 50), {u""});
    // Opening the gump has already counted a rebuild, so only the difference is compared. One
    // rebuild for each of the 50 entries would make a press cost more with every element stacked
    // there.
    const std::size_t before = g->rebuilds;
    g->OnLButtonDown(5, 5);
    EXPECT_EQ(g->rebuilds, before + 1);
    EXPECT_EQ(g->focusedEntry, g->elements.back().get());
    EXPECT_EQ(CGumpManager::textFocusGump, g);
    g->OnLButtonUp(5, 5);
    // An entry with the focus shows a mark after its text, which is all there is to see of an
    // empty one. The mark is not part of the text itself.
    EXPECT_EQ(g->elements.back()->ShownText(), u"_");
    delete g;
}

TEST_F(GenericGumps, KeysReachTheFocusedEntryUpTo239Characters) {
    GenericGump* g = Open("{textentry 0 0 200 16 0 1 0}{gumppic 0 30 7000}", {u""});
    GenericGumpElement& entry = *g->elements[0];
    // No entry has the focus yet, so the key must be dropped, even though the gump has just one
    // entry it could go to.
    g->OnKey('a');
    EXPECT_EQ(entry.text, u"");
    Click(g, 5, 5);
    EXPECT_EQ(g->focusedEntry, &entry);
    EXPECT_EQ(CGumpManager::textFocusGump, g);
    EXPECT_EQ(entry.ShownText(), u"_");
    // Taking a character from an empty text has to leave it empty.
    g->OnKey(8);
    EXPECT_EQ(entry.text, u"");
    // Five more keys than the entry holds; the text must stop at the limit and drop the rest.
    for (int i = 0; i < GenericGumpElement::kEntryLimit + 5; ++i) g->OnKey('a' + i % 26);
    EXPECT_EQ(entry.text.size(), static_cast<std::size_t>(GenericGumpElement::kEntryLimit));
    // This key and the 8 after it each take one character away, which gives the limit less 2. The
    // three keys that follow must neither add nor remove any: if one of them were put in as a
    // character, the size would show it.
    g->OnKey(0xE02E);
    g->OnKey(8);
    g->OnKey(0x4E01); // no glyph
    g->OnKey(0xE025); // an arrow
    g->OnKey(9);
    EXPECT_EQ(entry.text.size(), static_cast<std::size_t>(GenericGumpElement::kEntryLimit - 2));
    // Return gives up the focus in the gump, in the entry and in the manager alike. If one of the
    // three kept it, later keys would still go to an entry that no longer shows its mark.
    g->OnKey(13);
    EXPECT_EQ(g->focusedEntry, nullptr);
    EXPECT_EQ(entry.state, 0);
    EXPECT_EQ(CGumpManager::textFocusGump, nullptr);
    delete g;
}

TEST_F(GenericGumps, TheServerClosesEveryGumpOfATypeIdAndEachReplies) {
    Connect();
    GenericGump* first = Open("{gumppic 0 0 7000}", {}, 0, 0, 1, 0x99);
    GenericGump* second = Open("{gumppic 0 0 7000}", {}, 50, 0, 2, 0x99);
    GenericGump* other = Open("{gumppic 0 0 7000}", {}, 100, 0, 3, 0x42);
    // Two gumps share the type 0x99 under different serials, so closing must go on after the first
    // match. The third, of another type, has to stay open.
    CGumpManager::CloseGenericGump(0x99, 4);
    EXPECT_FALSE(MemoryManager::isLive(first));
    EXPECT_FALSE(MemoryManager::isLive(second));
    EXPECT_TRUE(MemoryManager::isLive(other));
    const std::vector<Bytes> replies = Replies(2);
    ASSERT_EQ(replies.size(), 2u);
    std::vector<std::uint32_t> serials;
    for (const Bytes& r : replies) {
        serials.push_back(Get(r, 3, 4));
        EXPECT_EQ(Get(r, 11, 4), 4u);
    }
    // Sorted because the order in which the gumps close is not part of what is tested.
    std::sort(serials.begin(), serials.end());
    EXPECT_EQ(serials, (std::vector<std::uint32_t>{1, 2}));
}

TEST_F(GenericGumps, TheShardsGumpArrivesAndItsReplyIsToldBack) {
    // Set before the client connects, so that the shard has its answers ready for the first
    // packet.
    shard.OnPacket([](qxtest::TestShard& s, const Bytes& p) { qxtest::AnswerServerGump(s, p); });
    Connect();
    qxtest::SendServerGump(shard, "gump");
    GenericGump* g = nullptr;
    ASSERT_TRUE(qxtest::PollClientUntil([&] {
        g = CGumpManager::frontGump && CGumpManager::frontGump->IsGenericGump()
                ? static_cast<GenericGump*>(CGumpManager::frontGump)
                : nullptr;
        return g != nullptr;
    }));
    EXPECT_EQ((std::vector<int>{g->x, g->y, g->width, g->height}), (std::vector<int>{120, 80, 380, 250}));
    EXPECT_EQ(g->serial, qxtest::kServerGumpSerial);
    EXPECT_EQ(g->gumpTypeId, qxtest::kServerGumpType);
    std::vector<int> kinds = Kinds(g->elements);
    for (int kind : {Kind::GumpPicture, Kind::TilePicture, Kind::ResizableFrame, Kind::Text, Kind::CroppedText,
                     Kind::CheckBox, Kind::TextEntry, Kind::Button, Kind::Group})
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end()) << kind;
    const GenericGumpElement* cropped = nullptr;
    for (const auto& e : g->elements)
        if (e->kind == Kind::CroppedText) cropped = e.get();
    ASSERT_TRUE(cropped);
    EXPECT_EQ(cropped->ShownText().substr(cropped->ShownText().size() - 3), u"...");

    // The points are counted from the gump's corner and have to fit the layout the shard sends, so
    // a change of that layout has to be followed here. The click on OK comes last, because it
    // closes the gump.
    Click(g, 25, 80);   // the check box
    Click(g, 30, 182);  // the entry
    g->OnKey('X');
    Click(g, 310, 205); // OK
    // Reading the packets in this wait does not take them away; the loop after it goes through the
    // same list again.
    ASSERT_TRUE(qxtest::PollClientUntil([&] {
        for (const Bytes& p : shard.ReceivedPackets())
            if (p[0] == 0xB1) return true;
        return false;
    }));
    for (const Bytes& p : shard.ReceivedPackets()) {
        if (p[0] != 0xB1) continue;
        EXPECT_EQ(qxtest::DescribeGumpReply(p), "Gump reply: button 1, switches 1 10, entry \"Your nameX\".");
    }
}

// A click as the mouse manager passes it to the gump under the point.
void Press(int x, int y) {
    // These are screen coordinates. They match the gump's own only while the gump stands at 0, 0,
    // as the ones that Receive opens without a place do. The move comes first, as it would with a
    // real mouse.
    MouseManager::OnMouseMove(x, y);
    MouseManager::OnLButtonDown(x, y);
    MouseManager::OnLButtonUp(x, y);
}

// Each distinct text is measured once while parsing, however many elements name it.
TEST_F(GenericGumps, EachTextIsMeasuredOnceHoweverManyElementsNameIt) {
    Connect();
    const std::u16string longText(20000, u'W'), shortText(500, u'W');
    // The long text is named by 300 texts, the cropped text and the entry, the short one by 300
    // texts. Measured for each element that would be more than 6 million characters; measured once
    // each it is 20500.
    GenericGump* g = Receive(Repeat("{text 0 0 0 0}", 300) + Repeat("{text 0 30 0 1}", 300) +
                                 "{croppedtext 0 60 40 16 0 0}{textentry 0 80 40 16 0 1 0}",
                             {longText, shortText});
    ASSERT_TRUE(g);
    EXPECT_EQ(g->measuredUnits, longText.size() + shortText.size());
    // The measured width, 120002, is kept although it is far beyond the largest frame. Only the
    // frame is limited, not the element.
    EXPECT_EQ(g->elements[0]->width, 6 * 20000 + 2);
    EXPECT_EQ(g->elements[300]->width, 6 * 500 + 2);
    delete g;
}

struct PlaceCase {
    const char* name;
    std::int32_t x, y; // as sent
    int placedX, placedY;
};

// A place where none of the gump shows is brought onto the screen, its top-left corner inside and
// all of it shown; a place that shows any part of it stays. Either way a right click reaches it
// and closes it.
TEST_F(GenericGumps, AGumpPlacedWhollyOffTheScreenIsBroughtOnAndOnePartlyOnStays) {
    const int w = g_screenWidth, h = g_screenHeight, right = w - 20, bottom = h - 20; // a 20 x 20 picture
    // A place is moved only when no pixel would show. At x = w the gump lies just outside and is
    // brought to w - 20; at x = -19 its last column still shows and it stays there. The extreme
    // values check that adding the size to the place does not overflow.
    const std::vector<PlaceCase> cases{
        {"far right", 70000, 10, right, 10},
        {"far left", -70000, 10, 0, 10},
        {"far below", 10, 100000, 10, bottom},
        {"far above", 10, -100000, 10, 0},
        {"at 65,536 either way", 65536, 65536, right, bottom},
        {"the least 32-bit place", INT32_MIN, INT32_MIN, 0, 0},
        {"the greatest", INT32_MAX, INT32_MAX, right, bottom},
        {"just past the right edge", w, 30, right, 30},
        {"just above the top", 30, -20, 30, 0},
        {"a column on the left", -19, 10, -19, 10},
        {"a row at the bottom", 10, h - 1, 10, h - 1},
        {"the bottom-right pixel", w - 1, h - 1, w - 1, h - 1},
        {"its top-left corner off", -10, -10, -10, -10},
    };
    Connect();
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        GenericGump* g = Receive("{gumppic 0 0 7000}", {}, static_cast<std::uint32_t>(c.x), static_cast<std::uint32_t>(c.y));
        ASSERT_TRUE(g);
        EXPECT_EQ(g->x, c.placedX);
        EXPECT_EQ(g->y, c.placedY);
        // Picks a point that is both on the screen and on the gump. For a gump at -10, -10 it is
        // the screen's corner, the gump's own pixel 10, 10; for one that lies inside it is the
        // gump's top-left corner.
        const int px = std::clamp(g->x, 0, w - 1), py = std::clamp(g->y, 0, h - 1);
        MouseManager::OnMouseMove(px, py);
        MouseManager::OnRButtonDown(px, py);
        MouseManager::OnRButtonUp(px, py);
        EXPECT_FALSE(MemoryManager::isLive(g)) << "closed by the right click";
        // Reached only when the check above has failed. The gump is removed so that the next case
        // does not mistake it for its own.
        if (MemoryManager::isLive(g)) delete g;
    }
    EXPECT_EQ(Replies(cases.size()).size(), cases.size()) << "each replied with button 0";
}

// Where the least and the greatest amount are equal the charge is known exactly. The least amount
// also keeps a case from passing because nothing was painted at all.
struct TextReadCase {
    const char* name;
    std::string layout;
    std::size_t minWork, maxWork;
    std::string sameAs; // a layout drawn the same, or empty
};

// A text off the frame or under later elements is not read; one that shows is read as far as it
// reaches the frame's columns; what is read is charged to the rebuild.
TEST_F(GenericGumps, TextsAreReadOnlyAsFarAsTheyShowAndWhatIsReadIsCharged) {
    // At 6 pixels a character, 800 of them reach 4800, past the edge at 4096. The short text
    // therefore looks the same in the frame as the one of 20000.
    const std::u16string longText(20000, u'W'), head(800, u'W');
    // A text at 0 reaches one column past the frame (4096) for its outline; the walk stops once the
    // pen is 128 past that: 704 characters of 6 pixels.
    constexpr std::size_t kLine = 2 * 4097 * 20, kWalked = 704;
    // The picture alone is 20 * 20 = 400 pixels. Texts and entries of 18 x 18 are 20 x 20 with
    // their outline and vanish wholly under it, so 800 of them add nothing. The long text is
    // charged 2 * 4097 * 20 = 163880 for its area and 2 for each of the 704 characters walked,
    // together 165288.
    const std::vector<TextReadCase> cases{
        {"texts past the largest frame", Repeat("{text 5000 0 0 0}", 1000) + "{gumppic 0 0 7000}", 400, 400, ""},
        {"texts and entries under a picture",
         Repeat("{croppedtext 0 0 18 18 0 0}", 400) + Repeat("{textentry 0 0 18 18 0 1 0}", 400) + "{gumppic 0 0 7000}",
         400, 400, ""},
        {"a long text up to the frame's columns", "{text 0 0 0 0}", kLine + 2 * kWalked, kLine + 2 * kWalked,
         "{text 0 0 0 1}"},
        {"a long cropped text up to its width", "{croppedtext 0 0 60 16 0 0}", 1, 2 * 62 * 18 + 2 * 20,
         "{croppedtext 0 0 60 16 0 1}"},
    };
    Connect();
    for (const TextReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        GenericGump* g = Receive(c.layout, {longText, head});
        ASSERT_TRUE(g);
        EXPECT_GE(g->rebuildWork, c.minWork);
        EXPECT_LE(g->rebuildWork, c.maxWork);
        if (!c.sameAs.empty()) {
            GenericGump* plain = Open(c.sameAs, {longText, head});
            EXPECT_TRUE(FramePixels(g) == FramePixels(plain));
            delete plain;
        }
        delete g;
    }
}

// Presses and keys on the entry of a gump over many long texts repaint the entry's rectangle in the
// frame the gump has, and the picture is what a whole rebuild gives.
TEST_F(GenericGumps, PressesOnAnEntryOverLongTextsRepaintOnlyTheEntry) {
    Connect();
    // A thousand texts of 20000 characters would make a whole rebuild costly. They lie in the rows
    // above the entry, which starts at y 40, so a repaint of the entry has no need of them.
    GenericGump* g = Receive(Repeat("{text 0 0 0 0}", 1000) + "{textentry 0 40 200 16 0 1 1}", {std::u16string(20000, u'W'), u"name"});
    ASSERT_TRUE(g);
    const FrameBitmap* frame = g->Frame(0);
    const std::size_t before = g->rebuilds;
    constexpr std::size_t kEntry = 202 * 18;
    Press(5, 45);
    EXPECT_EQ(g->focusedEntry, g->elements.back().get());
    g->OnKey('x');
    CGumpManager::ReleaseTextFocus();
    EXPECT_EQ(g->elements.back()->text, u"namex");
    // One for taking the focus, one for the key and one for giving the focus up. The release of
    // the mouse adds none.
    EXPECT_EQ(g->rebuilds, before + 3);
    // The area is that of the last repaint: the entry's 200 x 16 with its outline, 202 * 18 = 3636
    // pixels.
    EXPECT_EQ(g->repaintedArea, kEntry);
    EXPECT_LE(g->rebuildWork, 2 * kEntry + 20);
    EXPECT_EQ(g->Frame(0), frame);
    // The picture left by the small repaints is kept before the whole rebuild paints over it. If
    // the two differ, a repaint has left something stale or painted outside the entry.
    const std::vector<Color16> redrawn = FramePixels(g);
    g->Rebuild();
    EXPECT_TRUE(FramePixels(g) == redrawn);
    delete g;
}

struct PressCase {
    const char* name;
    int x, y;
    std::size_t repainted; // pixels of the frame painted anew
};

// On a frame of the largest size, a press on an entry, a check box or a radio button repaints what
// changed, in the bitmap the frame has; a page button makes the frame anew. Each picture is what a
// whole rebuild gives.
TEST_F(GenericGumps, APressRepaintsWhatChangedInTheFrameItHas) {
    Connect();
    // The background starts at y 6 and is 4090 high, so the frame is exactly 4096 x 4096. All the
    // other elements lie over it, and a repaint of one of them has to bring the background back
    // underneath.
    GenericGump* g = Receive("{resizepic 0 6 7010 4096 4090}{textentry 10 10 200 20 0 1 0}{checkbox 300 10 7003 7004 0 5}"
                             "{radio 320 10 7003 7004 1 6}{radio 340 10 7003 7004 0 7}{button 400 10 7001 7002 0 2 0}"
                             "{page 2}{gumppic 0 0 7000}",
                             {u"name"});
    ASSERT_TRUE(g);
    const FrameBitmap* frame = g->Frame(0);
    const std::vector<PressCase> cases{
        {"an entry takes the focus", 15, 15, 202 * 22},
        {"a check box", 305, 15, 10 * 10},
        {"a radio button and the one it turns off", 345, 15, 30 * 10},
        {"a page button", 405, 15, std::size_t{4096} * 4096},
    };
    // The cases run in order on one gump, each starting from the picture the one before it left.
    // The page button comes last, because it changes what the gump shows.
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = g->rebuilds;
        MouseManager::OnMouseMove(c.x, c.y);
        MouseManager::OnLButtonDown(c.x, c.y);
        // Some elements change on the press and others on the release. The press may therefore
        // cause one rebuild at most, and the two together at least one.
        EXPECT_LE(g->rebuilds, before + 1);
        MouseManager::OnLButtonUp(c.x, c.y);
        EXPECT_GE(g->rebuilds, before + 1);
        // The radio buttons at 320 and 340 are repainted as one rectangle that takes in the gap
        // between them, 30 x 10. The entry counts with its outline, 202 x 22.
        EXPECT_EQ(g->repaintedArea, c.repainted);
        EXPECT_LE(g->rebuildWork, 3 * c.repainted);
        EXPECT_EQ(g->Frame(0), frame);
        const std::vector<Color16> pressed = FramePixels(g);
        g->Rebuild();
        EXPECT_TRUE(FramePixels(g) == pressed);
    }
    EXPECT_EQ(g->currentPage, 2);
    delete g;
}

// Each box is laid out once it has its rectangle, and looks as one given its text first; the texts
// of one gump's boxes stay within their bound, and the boxes past it are not made.
TEST_F(GenericGumps, HtmlBoxesAreLaidOutOnceWithinTheTextOfOneGump) {
    Connect();
    const std::u16string words = u"<b>Some</b> words of a box that wrap across <i>its</i> lines and scroll beyond it";
    // The first box has no background and a scroll bar, the second a background and no scroll bar.
    // The text wraps and runs past the height of a box, so a layout made for another width would
    // show in maxScroll.
    GenericGump* g = Receive("{htmlgump 10 10 150 80 0 0 1}{htmlgump 10 100 150 80 0 1 0}", {words});
    ASSERT_TRUE(g);
    ASSERT_EQ(g->elements.size(), 2u);
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "with a background" : "without");
        const HTMLBox* box = static_cast<GenericGumpHtmlElement&>(*g->elements[background ? 1 : 0]).box;
        // The box to compare with gets its text first and its rectangle after, the other way round
        // from the boxes of the gump. Flags, colour and place have to match what the gump gives
        // its own box, or the pictures differ for another reason.
        HTMLBox plain(nullptr, 0, background ? 0x2002 | HTMLBoxFlags::NoScrollBar : 0x2082, 0, false);
        plain.SetHTML(words.c_str(), background ? 1 : 0x7BDE);
        plain.SetRect(10, background ? 100 : 10, 150, 80);
        EXPECT_EQ(box->maxScroll, plain.maxScroll);
        const FrameBitmap* a = box->Frame(0);
        const FrameBitmap* b = plain.Frame(0);
        // An ASSERT, since the comparison below reads as many pixels from the second bitmap as the
        // first one has.
        ASSERT_EQ(a->width * a->height, b->width * b->height);
        EXPECT_TRUE(std::equal(a->Pixels(), a->Pixels() + a->width * a->height, b->Pixels()));
    }
    // Both boxes use the same string and it counts twice: the bound is on the text laid out, not
    // on the distinct texts.
    EXPECT_EQ(g->htmlText, 2 * words.size());
    delete g;

    // The layout takes 640 * 24 = 15360 bytes and the text 2 * 25074 = 50148, together 65508, just
    // under the 65535 a packet's length can state. So this is about as much HTML text as one
    // packet can ask for.
    const std::u16string longText(25074, u'W');
    const std::size_t before = qxtest::ReadFile(QXReport::reportFilePath()).size();
    g = Receive(Repeat("{htmlgump 0 0 1 1 0 0 0}", 640), {longText});
    ASSERT_TRUE(g);
    // 262144 / 25074 gives 10 whole texts, 250740 units; an eleventh would go past the bound. The
    // other 630 boxes are dropped whole, for no box is given a shortened text.
    const std::size_t made = GenericGump::kMaxHtmlText / longText.size();
    EXPECT_EQ(g->elements.size(), made);
    EXPECT_EQ(g->htmlText, made * longText.size());
    EXPECT_NE(qxtest::ReadFile(QXReport::reportFilePath()).substr(before).find(
                  "GenericGump::GenericGump: " + std::to_string(640 - made) +
                  " HTML boxes past the 262144 text units of one gump are dropped."),
              std::string::npos);
    delete g;
}

} // namespace
