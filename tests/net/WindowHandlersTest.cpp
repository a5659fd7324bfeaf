// Packets that open windows: each branch of 0x24, the paperdoll, signs, course maps and their
// edits, books, bulletin boards, tips and notices, web pages, and their length fields.
#include "support/TestEnvironment.h"
#include "support/TestShard.h"
#include "support/WorldScene.h"

#include "core/Config.h"
#include "core/MemoryManager.h"
#include "fixtures/ContainerArt.h"
#include "fixtures/SimpleWindowArt.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "gumps/TextManager.h"
#include "net/DispatchTable.h"
#include "net/WindowHandlers.h"
#include "support/ShardSpeech.h"
#include "support/WorldPackets.h"
#include "platform/headless.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"
#include "world/TileData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qxtest::Bytes;
using qxtest::put16;
using qxtest::put32;
using qxtest::put8;
namespace hl = platform::headless;
namespace w = qxfix::world;

// Serials with this bit name items and serials without it, such as kGuard, name mobiles, so or-ing
// in a small number gives each test object its own item serial.
constexpr std::uint32_t kItemBit = 0x40000000;
constexpr std::uint32_t kBook = kItemBit | 1, kMap = kItemBit | 2, kPack = kItemBit | 3, kStone = kItemBit | 4,
                        kSpellbook = kItemBit | 5, kBoard = kItemBit | 6, kNote = kItemBit | 7;
constexpr std::uint32_t kGuard = 0x2000;
// Options() gives the first three of these graphics tile data that sets their kind. kStoneGraphic
// gets no entry there, so kBook, kStone and kNote are made as plain objects.
constexpr int kMapGraphic = 0x0FAF, kSpellbookGraphic = 3834, kBoardGraphic = 0x1E5E, kStoneGraphic = 0x1000;

struct Gump : CGump {
    explicit Gump(CObj* shown = nullptr) { owner = shown; }
};

// Records every call and makes a plain gump for each window it is asked to open.
struct RecordingOpeners : WindowOpeners {
    std::vector<std::string> calls;
    // FindBookGump and FindBoardGump return these two pointers as they stand. They stay null until
    // a test sets them, so the test decides whether a window counts as already open.
    CGump* book = nullptr;
    CGump* board = nullptr;
    std::vector<std::vector<std::string>> pages;
    std::vector<std::string> tipLines;
    BoardMessage message;

    // Logs the call, then puts a new gump into the top-level list. Tests rely on that: right after
    // an open they read the new window from CGumpManager::frontGump.
    CGump* Made(const std::string& call, CObj* owner = nullptr) {
        calls.push_back(call);
        auto* g = new Gump(owner);
        g->AddToParent(nullptr);
        return g;
    }
    // Storing the gump in openGump is what lets a second packet for the same book take the
    // rerender branch. An opener that only returned it would be asked to open again.
    CGump* OpenSpellbook(CContainerObj* b) override { return b->openGump = Made("spellbook", b); }
    void RerenderSpellbook(CGump*) override { calls.push_back("rerender spellbook"); }
    CGump* OpenPaperdoll(CMobile* m, std::string_view title, std::uint8_t flags, int art, int x, int y) override {
        return Made("paperdoll " + std::string(title) + " " + std::to_string(flags) + " " + std::to_string(art) + " " +
                        std::to_string(x) + "," + std::to_string(y),
                    m);
    }
    CGump* OpenCourseMap(CGumpItemObj* item, const CourseMapRequest& m) override {
        return item->openMapGump = Made("course " + std::to_string(m.art) + " " + std::to_string(m.width), item);
    }
    void RedrawCourseMap(CGump*) override { calls.push_back("redraw map"); }
    void SetCourseEditMode(CGump*, bool on) override { calls.push_back(on ? "edit on" : "edit off"); }
    CGump* FindBookGump(CObj*) override { return book; }
    void SetBookHeader(CGump*, std::string_view title, std::string_view author) override {
        calls.push_back("header " + std::string(title) + " by " + std::string(author));
    }
    CGump* OpenBook(CObj* b, const BookHeader& h) override {
        // The words " whole" and " writable" appear only when their flags are set, so an expected
        // string without one of them also checks that the flag is clear.
        return Made("book " + h.title + " by " + h.author + " " + std::to_string(h.pageCount) +
                        (h.holdsAllPages ? " whole" : "") + (h.writable ? " writable" : ""),
                    b);
    }
    void SetBookPage(CGump*, int number, std::span<const std::string> lines) override {
        calls.push_back("page " + std::to_string(number));
        pages.emplace_back(lines.begin(), lines.end());
    }
    // Leaves no entry in calls, so a repeated open packet that only fronts the board shows up as
    // an unchanged log.
    bool FrontBoardGumps(CObj*) override { return board != nullptr; }
    CGump* OpenBoard(CContainerObj* b, std::string_view name) override { return Made("board " + std::string(name), b); }
    CGump* FindBoardGump(CObj*) override { return board; }
    void AddBoardLine(CGump*, CObj* m, CObj* parent, std::string_view poster, std::string_view subject,
                      std::string_view time) override {
        // A reply has a non-null parent and gains " reply". A null message object gains " none",
        // so a plain expected line also proves that the handler passed an object.
        calls.push_back("line " + std::string(poster) + "|" + std::string(subject) + "|" + std::string(time) +
                        (parent ? " reply" : "") + (m ? "" : " none"));
    }
    CGump* OpenBoardMessage(CObj* m, const BoardMessage& content) override {
        // Copies the content, because the reference is only good for the length of the call and
        // the test reads the fields after Dispatch has returned.
        message = content;
        return Made("message", m);
    }
    CGump* OpenTips(std::span<const std::string> lines, bool tip) override {
        tipLines.assign(lines.begin(), lines.end());
        return Made(tip ? "tip" : "notice");
    }
};

// Lives at file level because the openers are plain functions or lambdas without captures, which
// cannot reach a fixture member. SetUp clears it, since it outlasts each test.
std::vector<std::string> g_opened;

CGump* recordOpen(const GumpOpenRequest& r) {
    g_opened.push_back("gump " + std::to_string(r.id));
    return new Gump(r.owner);
}

// The flags decide which kind of object each graphic becomes: OwnGump lets the map item take
// course maps, and Container makes the spellbook and the board containers. Without these entries
// the handlers would turn the packets for them away.
qxfix::InstallOptions Options() {
    qxfix::InstallOptions o;
    o.tileData.items[kMapGraphic] = {TileFlags::OwnGump | TileFlags::ArticleA, 1, 0, 0, 0, 0, 0, 1, "map"};
    o.tileData.items[kSpellbookGraphic] = {TileFlags::Container | TileFlags::ArticleA, 3, 0, 0, 0, 0, 0, 1, "book"};
    o.tileData.items[kBoardGraphic] = {TileFlags::Container | TileFlags::ArticleA, 3, 0, 0, 0, 0, 0, 1, "board"};
    return o;
}

// Takes the payload by value, so the caller's bytes stay as they were and can be sent again; the
// paperdoll and book tests do that. It adds the id and no length, so it suits only packets of a
// fixed size.
Bytes Fixed(std::uint8_t id, Bytes payload) {
    payload.insert(payload.begin(), id);
    return payload;
}

// Writes exactly size bytes, padding short text with zeros and cutting long text. "Travels" in 60
// bytes is 7 letters and 53 zeros; text that fills the field gets no closing zero.
void putText(Bytes& b, const std::string& text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) b.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

// Asking for one byte more than the text holds makes putText add a single zero.
void putZ(Bytes& b, const std::string& text) { putText(b, text, text.size() + 1); }

// A byte-sized length that counts the zero, then the text.
void putCounted(Bytes& b, const std::string& text) {
    // "Hero" is sent as 5 followed by five bytes. The count has to fit in a byte, so text must
    // stay below 255 characters.
    put8(b, static_cast<std::uint32_t>(text.size() + 1));
    putZ(b, text);
}

Bytes OpenContainer(std::uint32_t serial, std::uint16_t id) {
    Bytes b;
    put32(b, serial);
    put16(b, id);
    return Fixed(0x24, b);
}

// With firstLength left at -1 the true length is sent, counting the zero: 12 for "Ye Olde Inn".
// Any value from 0 up replaces that number but not the text, which makes a length that lies.
Bytes Sign(std::uint32_t serial, const std::string& first, const std::string& second, int firstLength = -1) {
    Bytes b;
    put32(b, serial);
    put16(b, qxfix::kSignArt);
    put16(b, firstLength >= 0 ? firstLength : static_cast<int>(first.size() + 1));
    putZ(b, first);
    put16(b, static_cast<std::uint32_t>(second.size() + 1));
    putZ(b, second);
    return qxtest::Variable(0x8B, b);
}

// Unlike in a sign, the length here leaves out a closing zero and none is sent. A length from 0 up
// is sent in place of the true one.
Bytes Tip(std::uint8_t kind, std::uint32_t number, const std::string& text, int length = -1) {
    Bytes b;
    put8(b, kind);
    put32(b, number);
    put16(b, length >= 0 ? length : static_cast<int>(text.size()));
    putText(b, text, text.size());
    return qxtest::Variable(0xA6, b);
}

class WindowPackets : public ::testing::Test {
protected:
    void SetUp() override {
        CGumpManager::startup();
        FontManager::startup();
        TextManager::startup();
        scene.Enter(w::kStartX, w::kStartY, w::kStartZ);
        scene.AddMobile(kGuard, 400, w::kStartX + 2, w::kStartY, w::kStartZ, 4);
        // The objects are made by real world item packets, one tile diagonally from the player and
        // so within range. This has to follow scene.Enter, which puts the player there.
        for (auto [serial, graphic] : {std::pair{kBook, kStoneGraphic}, {kMap, kMapGraphic},
                                       {kPack, qxfix::containers::kBackpack}, {kStone, kStoneGraphic},
                                       {kSpellbook, kSpellbookGraphic}, {kBoard, kBoardGraphic}, {kNote, kStoneGraphic}}) {
            qxtest::WorldItem item;
            item.serial = serial;
            item.graphic = static_cast<std::uint16_t>(graphic);
            item.x = static_cast<std::uint16_t>(w::kStartX + 1);
            item.y = static_cast<std::uint16_t>(w::kStartY + 1);
            Dispatch(qxtest::WorldItemPacket(item));
        }
        // Set only after the scene is built, with the log cleared next, so each test starts with
        // empty records.
        SetWindowOpeners(&openers);
        g_opened.clear();
        for (int id : {10, 48, 5010, 5011}) CGumpManager::RegisterOpener(id, &recordOpen);
        // Container gumps have no opener of their own per id; this one gets whatever id the packet
        // carried and logs it. The unary plus turns the lambda into a plain function pointer.
        CGumpManager::RegisterContainerOpener(+[](const GumpOpenRequest& r) -> CGump* {
            g_opened.push_back("container " + std::to_string(r.id));
            return new Gump(r.owner);
        });
    }
    void TearDown() override {
        // The global pointer leads to a fixture member that is destroyed soon after this, so it
        // must be cleared first.
        SetWindowOpeners(nullptr);
        CGumpManager::shutdown();
    }

    // Looks the handler up by the packet's first byte, so these tests also check that the id is
    // registered in the dispatch table. The local copy keeps the bytes alive while the handler
    // reads them.
    static void Dispatch(const Bytes& packet) {
        const Bytes p = qxtest::AsHandled(packet);
        GetPacketHandler(p[0])(p);
    }
    // Walks only the sibling chain from the front gump, so children are not counted. Each match
    // adds 1, because the bool result converts to a number.
    static int TopLevel(bool (CGump::*kind)() const) {
        int n = 0;
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling) n += (g->*kind)();
        return n;
    }

    // Options() runs while the fixture is constructed, so the tile data is in place before SetUp
    // sends the first item packet.
    qxtest::WorldScene scene{Options()};
    RecordingOpeners openers;
};

TEST_F(WindowPackets, OpenContainerTakesEachBranchOfTheGumpId) {
    // This serial is -1 when read as signed. It names no object, and the id alone picks the
    // window.
    Dispatch(OpenContainer(0xFFFFFFFF, 7));
    EXPECT_EQ(TopLevel(&CGump::IsTextGump), 1) << "serial -1 with 7 opens the journal";

    struct Case {
        std::uint32_t serial;
        std::uint16_t id;
        std::vector<std::string> opened;
    };
    // Ids 10, 48 and 5010 go to their registered openers. Id 60 has none, so it falls to the
    // container opener, and only when the serial belongs to a container-like object; the last two
    // rows each fail that in a different way.
    const Case cases[] = {
        {kGuard, 10, {"gump 10"}},
        {kGuard, 48, {"gump 48"}},
        {1, 5010, {"gump 5010"}},
        {kPack, 60, {"container 60"}},
        {kStone, 60, {}}, // not container-like
        {0x4000EEEE, 60, {}}, // no such object
    };
    for (const Case& c : cases) {
        // Cleared for each row, so the comparison sees only what this packet opened.
        g_opened.clear();
        Dispatch(OpenContainer(c.serial, c.id));
        EXPECT_EQ(g_opened, c.opened) << std::hex << c.serial << " " << std::dec << c.id;
    }
}

TEST_F(WindowPackets, RadarOpensBySerialOneAndClosesBySerialZero) {
    // Replaces the opener from SetUp with one that also stores the gump in radarGump, the pointer
    // that shows whether a radar is open.
    CGumpManager::RegisterOpener(5011, +[](const GumpOpenRequest& r) -> CGump* {
        return CGumpManager::radarGump = recordOpen(r);
    });
    Dispatch(OpenContainer(1, 5011));
    ASSERT_NE(CGumpManager::radarGump, nullptr);
    // Keeps the address, because radarGump is already null when the test asks whether the gump was
    // really freed and not just forgotten.
    CGump* radar = CGumpManager::radarGump;
    Dispatch(OpenContainer(0, 5011));
    EXPECT_EQ(CGumpManager::radarGump, nullptr);
    EXPECT_FALSE(MemoryManager::isLive(radar));
}

TEST_F(WindowPackets, ASpellbookWithAnOpenGumpIsRerenderedNotOpenedTwice) {
    Dispatch(OpenContainer(kSpellbook, 0xFFFF));
    Dispatch(OpenContainer(kSpellbook, 0xFFFF));
    // A stone is no spellbook, so the same id adds nothing to the log.
    Dispatch(OpenContainer(kStone, 0xFFFF));
    EXPECT_EQ(openers.calls, (std::vector<std::string>{"spellbook", "rerender spellbook"}));
}

TEST_F(WindowPackets, APaperdollOpensAtThePlayAreasRightEdgeOrIsRestored) {
    Bytes b;
    put32(b, kGuard);
    putText(b, "a guard, the Stalwart", 60);
    put8(b, 3);
    Dispatch(Fixed(0x88, b));
    int width = 0, height = 0;
    // The expected x is worked out from the art itself: 640 minus its width, so art 260 pixels
    // wide would give 380. The y is 0.
    GetGumpArtSize(11, width, height);
    EXPECT_EQ(openers.calls, (std::vector<std::string>{"paperdoll a guard, the Stalwart 3 11 " +
                                                       std::to_string(640 - width) + ",0"}));

    // The gump made by the recorder is a plain one and does not report itself as a paperdoll. This
    // type does, so the handler can find it as the guard's open window.
    struct Doll : Gump {
        using Gump::Gump;
        bool IsPaperdollGump() const override { return true; }
    };
    auto* real = new Doll(CObjectManager::FindObject(kGuard));
    // Starts minimized so that the 0 checked below can only come from the handler restoring it.
    real->minimized = 1;
    real->AddToParent(nullptr);
    Dispatch(Fixed(0x88, b));
    EXPECT_EQ(openers.calls.size(), 1u) << "no second paperdoll";
    EXPECT_EQ(real->minimized, 0);
    EXPECT_EQ(CGumpManager::frontGump, real);

    Bytes nobody;
    put32(nobody, kStone);
    putText(nobody, "", 60);
    put8(nobody, 0);
    Dispatch(Fixed(0x88, nobody));
    EXPECT_EQ(openers.calls.size(), 1u) << "only mobiles have paperdolls";
}

TEST_F(WindowPackets, ASignShowsBothTextsAndNotASecondTime) {
    Dispatch(Sign(kStone, "Ye Olde Inn", "Rooms to let"));
    Dispatch(Sign(kStone, "Ye Olde Inn", "Rooms to let"));
    EXPECT_EQ(TopLevel(&CGump::IsSignGump), 1);
    // An empty second text still has a length of 1, for its zero.
    Dispatch(Sign(0, "A notice", ""));
    Dispatch(Sign(0, "A notice", ""));
    // One sign remains from the stone's two packets, and the two packets with serial 0 add one
    // each: 1 + 2 = 3.
    EXPECT_EQ(TopLevel(&CGump::IsSignGump), 3) << "signs of no object are never matched";
}

TEST_F(WindowPackets, CourseMapsOpenFromArt5021OnGumpItemsAndTakeTheirEdits) {
    const auto map = [](std::uint32_t serial, std::uint16_t art) {
        Bytes b;
        put32(b, serial);
        put16(b, art);
        // Four corner values and then the size on screen; the last pair is where the 200 in the
        // logged call comes from.
        for (int v : {0, 0, 512, 512, 200, 200}) put16(b, v);
        return Fixed(0x90, b);
    };
    // The first packet has the right item with the wrong art, the second the right art on an item
    // without a map gump. Both conditions must hold before a map opens.
    Dispatch(map(kMap, 5020));
    Dispatch(map(kStone, 5021));
    EXPECT_TRUE(openers.calls.empty());
    Dispatch(map(kMap, 5021));
    EXPECT_EQ(openers.calls, (std::vector<std::string>{"course 5021 200"}));

    const auto edit = [](int command, int value, int x, int y) {
        Bytes b;
        put32(b, kMap);
        put8(b, command);
        put8(b, value);
        put16(b, x);
        put16(b, y);
        return Fixed(0x56, b);
    };
    openers.calls.clear();
    // Traced by x: two appends give 10, 30; command 3 moves pin 0, giving 50, 30; command 4
    // removes pin 1, leaving 50; command 2 inserts at 0, giving 70, 50. Any other order would
    // leave different pins.
    Dispatch(edit(1, 0, 10, 20));
    Dispatch(edit(1, 0, 30, 40));
    Dispatch(edit(3, 0, 50, 60));
    Dispatch(edit(4, 1, 0, 0));
    Dispatch(edit(2, 0, 70, 80));
    Dispatch(edit(7, 1, 0, 0));
    Dispatch(edit(7, 0, 0, 0));
    // An unknown command adds no call, so the log ends with the two edit modes.
    Dispatch(edit(9, 0, 0, 0));
    auto* item = static_cast<CGumpItemObj*>(CObjectManager::FindObject(kMap));
    ASSERT_EQ(item->pinCount, 2);
    // Pins are stored shifted by 24 across and 31 down from the packet's values, so x 70 becomes
    // 94 and y 60 becomes 91.
    EXPECT_EQ(item->PinAt(0)->x, 70 + 24);
    EXPECT_EQ(item->PinAt(1)->x, 50 + 24);
    EXPECT_EQ(item->PinAt(1)->y, 60 + 31);
    EXPECT_EQ(openers.calls, (std::vector<std::string>{"redraw map", "redraw map", "redraw map", "redraw map",
                                                       "redraw map", "edit on", "edit off"}));
    Dispatch(edit(5, 0, 0, 0));
    EXPECT_EQ(item->pinCount, 0);
    Dispatch(edit(8, 0, 0, 0));
    // Stops here when no text was made, because the next line reads through the pointer.
    ASSERT_NE(TextManager::Newest(), nullptr);
    EXPECT_STREQ(TextManager::Newest()->text.c_str(), "Request to edit denied.");
}

TEST_F(WindowPackets, BookHeadersOpenOrRenameAndPagesKeepTwentyLinesOf79) {
    Bytes h;
    put32(h, kBook);
    put8(h, 1);
    put8(h, 0);
    put16(h, 4);
    putText(h, "Travels", 60);
    putText(h, "Anonymous", 30);
    Dispatch(Fixed(0x93, h));
    ASSERT_EQ(openers.calls, (std::vector<std::string>{"book Travels by Anonymous 4 whole"}));
    // The recorder never sets this itself. Setting it makes the book count as open, so the same
    // packet now renames it instead of opening a second one.
    openers.book = CGumpManager::frontGump;
    Dispatch(Fixed(0x93, h));
    ASSERT_FALSE(openers.calls.empty());
    EXPECT_EQ(openers.calls.back(), "header Travels by Anonymous");

    Bytes p;
    put32(p, kBook);
    put16(p, 2);
    put16(p, 3);
    // Page 3 announces 25 lines and 20 are kept. The handler must still read past the other five,
    // or page 4 would be taken from the middle of them.
    put16(p, 25);
    putZ(p, std::string(200, 'x'));
    for (int i = 1; i < 25; ++i) putZ(p, "line " + std::to_string(i));
    put16(p, 4);
    // A page without lines is still delivered, as an empty one.
    put16(p, 0);
    Dispatch(qxtest::Variable(0x66, p));
    ASSERT_EQ(openers.pages.size(), 2u);
    EXPECT_EQ(openers.pages[0].size(), 20u);
    EXPECT_EQ(openers.pages[0][0], std::string(79, 'x'));
    EXPECT_EQ(openers.pages[0][19], "line 19");
    EXPECT_TRUE(openers.pages[1].empty());

    openers.pages.clear();
    // Page 3 is still whole in this packet. That no page arrives at all shows that the whole
    // packet is checked before the first page is set.
    p.resize(p.size() - 3); // the second page's line count cut short
    Dispatch(qxtest::Variable(0x66, p));
    EXPECT_TRUE(openers.pages.empty()) << "a short packet changes no page";
}

TEST_F(WindowPackets, BoardsOpenOrComeToFrontAndTakeLinesOnlyWhenOpen) {
    Bytes open;
    // The first byte picks the action: 0 opens the board, 1 adds a line and 2 shows a message.
    put8(open, 0);
    put32(open, kBoard);
    putZ(open, "Town board");
    Dispatch(qxtest::Variable(0x71, open));
    EXPECT_EQ(openers.calls, (std::vector<std::string>{"board Town board"}));

    Bytes line;
    put8(line, 1);
    put32(line, kBoard);
    put32(line, kNote);
    // A zero parent makes this a message of its own, so the logged line has no " reply".
    put32(line, 0);
    putCounted(line, "Hero");
    putCounted(line, "Lost cat");
    // The time comes last and has no count before it here, while in the full message below it has
    // one.
    putZ(line, "Day 3");
    openers.calls.clear();
    Dispatch(qxtest::Variable(0x71, line));
    EXPECT_TRUE(openers.calls.empty()) << "no board gump open";
    openers.board = CGumpManager::frontGump;
    Dispatch(qxtest::Variable(0x71, line));
    // With the board set as open, this packet only brings it to the front, which is why the log
    // holds the line alone.
    Dispatch(qxtest::Variable(0x71, open));
    EXPECT_EQ(openers.calls, (std::vector<std::string>{"line Hero|Lost cat|Day 3"}));

    Bytes overlong = line;
    // Offset 13 is the poster's count: 1 byte of action and three serials of 4 bytes come before
    // it. The board is still open, so the empty log is due to the length alone.
    overlong[13] = 200; // the poster's length past the packet's end
    openers.calls.clear();
    Dispatch(qxtest::Variable(0x71, overlong));
    EXPECT_TRUE(openers.calls.empty());

    Bytes msg;
    put8(msg, 2);
    put32(msg, kBoard);
    put32(msg, kNote);
    putCounted(msg, "Hero");
    putCounted(msg, "Lost cat");
    putCounted(msg, "Day 3");
    put16(msg, 0x190);
    put16(msg, 33);
    put8(msg, 1);
    put16(msg, 0x1517);
    put16(msg, 5);
    put8(msg, 90);
    for (int i = 0; i < 90; ++i) putCounted(msg, "body " + std::to_string(i));
    Dispatch(qxtest::Variable(0x71, msg));
    EXPECT_EQ(openers.calls, (std::vector<std::string>{"message"}));
    EXPECT_EQ(openers.message.subject, "Lost cat");
    EXPECT_EQ(openers.message.bodyHue, 33);
    ASSERT_EQ(openers.message.pieces.size(), 1u);
    EXPECT_EQ(openers.message.pieces[0].art, 0x1517);
    // The packet brings 90 lines and the message keeps the first 80, so the last one kept is "body
    // 79".
    EXPECT_EQ(openers.message.lines.size(), 80u);
    EXPECT_EQ(openers.message.lines[79], "body 79");
}

TEST_F(WindowPackets, TipsWrapAndNoticesShowOnlyANewerNumber) {
    // These options are global and keep their values between tests. A number left over from
    // another test could make the notices below count as already seen.
    cfg::CurrentVer = 0;
    cfg::LastTip = 0;
    const std::string words = "The quick brown fox jumps over the lazy dog and keeps on running far away";
    // The carriage return ends a paragraph. The long sentence must wrap at least once, which with
    // the second paragraph gives three lines or more.
    Dispatch(Tip(0, 7, words + "\rSecond paragraph"));
    ASSERT_EQ(openers.calls, (std::vector<std::string>{"tip"}));
    ASSERT_GE(openers.tipLines.size(), 3u);
    for (const std::string& line : openers.tipLines) {
        int width = 0, height = 0, baseline = 0;
        FontManager::GetStringExtent(6, line.c_str(), width, height, baseline);
        EXPECT_LE(width, 214) << line;
    }
    ASSERT_FALSE(openers.tipLines.empty());
    EXPECT_EQ(openers.tipLines.back(), "Second paragraph");
    // Tips and notices keep separate numbers: notice 3 below is shown even though tip 7 came
    // first.
    EXPECT_EQ(cfg::LastTip, 7);

    Dispatch(Tip(1, 3, "News"));
    // The same number is not newer, so no second notice opens.
    Dispatch(Tip(1, 3, "News"));
    EXPECT_EQ(openers.calls, (std::vector<std::string>{"tip", "notice"}));
    char stored[16] = {};
    // Reads the number back as configuration text, which shows that the handler saved it.
    ASSERT_TRUE(getQXCfgDirective(ConfigKey::CurrentVer, stored, sizeof stored));
    EXPECT_STREQ(stored, "3");
    Dispatch(Tip(1, 4, "More news"));
    EXPECT_EQ(openers.calls.back(), "notice");
    ASSERT_TRUE(getQXCfgDirective(ConfigKey::CurrentVer, stored, sizeof stored));
    EXPECT_STREQ(stored, "4");
}

TEST(TipText, LinesFitTheirSlotsAndTheWindowsHundred) {
    // The fixture above starts the fonts and its TearDown leaves them running, so they have to be
    // shut down here for the result not to depend on test order.
    FontManager::shutdown(); // no font: only the slot size breaks lines
    const std::vector<std::string> many = BreakTipText(std::string(150, '\r'));
    EXPECT_EQ(many.size(), kTipLines);
    const std::vector<std::string> unbroken = BreakTipText(std::string(200, 'y')); // no font: no pixel breaks
    // Two full lines and a shorter or equal rest make 200 characters, so this holds only while
    // kTipLineChars lies between 67 and 99.
    ASSERT_EQ(unbroken.size(), 3u);
    EXPECT_EQ(unbroken[0].size(), kTipLineChars);
    EXPECT_EQ(unbroken[2].size(), 200 - 2 * kTipLineChars);
}

TEST_F(WindowPackets, LengthFieldsPastThePacketSkipIt) {
    // The first text claims 400 bytes, far more than the packet holds, and so no sign is made from
    // the part that did arrive.
    Dispatch(Sign(kStone, "Ye Olde Inn", "Rooms", 400));
    EXPECT_EQ(TopLevel(&CGump::IsSignGump), 0);
    Dispatch(Tip(0, 9, "short", 5000));
    Bytes pages;
    put32(pages, kBook);
    // Announces 60000 pages and sends none.
    put16(pages, 60000);
    openers.book = CGumpManager::frontGump;
    Dispatch(qxtest::Variable(0x66, pages));
    EXPECT_TRUE(openers.calls.empty());
    EXPECT_TRUE(openers.pages.empty());
}

TEST_F(WindowPackets, OnlyWebAddressesReachTheBrowser) {
    const qxtest::ScopedEnvironment path("PATH", qxtest::StandInBrowserFolder());
    // Only the two web schemes pass. The address with a leading dash must fail too, because a
    // command line program could read it as an option.
    for (const char* address : {"http://example.invalid/a", "https://example.invalid/b", "file:///etc/passwd",
                                "-http://example.invalid/", "mailto:someone@example.invalid"}) {
        Bytes b;
        putZ(b, address);
        Dispatch(qxtest::Variable(0xA5, b));
    }
    // Stops on a wrong count, since the next lines index the list.
    ASSERT_EQ(hl::StartedPrograms().size(), 2u);
    EXPECT_EQ(hl::StartedPrograms()[0], (std::vector<std::string>{"xdg-open", "http://example.invalid/a"}));
    EXPECT_EQ(hl::StartedPrograms()[1], (std::vector<std::string>{"xdg-open", "https://example.invalid/b"}));
}

} // namespace
