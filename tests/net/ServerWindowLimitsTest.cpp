// A stream of packets that each open a window: every kind stops at its limit of open windows (one
// logged error for the stream) and opens again once one of them closes, and so do the windows of
// objects (boards, their messages and the shops of sell lists among them), whose open ones still
// answer their packets; the lines of the open boards stop at their bound together; server gumps
// stop at their count, bytes and drawing; the tip numbers reach qx.cfg a few times in a row and the
// newest at the end, and web pages start the browser a few times in a row.
#include "support/TestEnvironment.h"
#include "support/WorldScene.h"

#include "core/Config.h"
#include "core/LanguageManager.h"
#include "core/QXReport.h"
#include "gumps/GenericGump.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "gumps/ServerWindowLimits.h"
#include "gumps/MouseManager.h"
#include "gumps/TextManager.h"
#include "windows/BulletinBoard.h"
#include "net/DispatchTable.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "support/ShardBoard.h"
#include "support/ShardGumps.h"
#include "support/ShardShop.h"
#include "support/ShardSkills.h"
#include "support/ShardSpeech.h"
#include "gumps/BarkGump.h"
#include "render/GraphicManager.h"
#include "support/WorldPackets.h"
#include "fixtures/ContainerArt.h"
#include "world/ObjectManager.h"
#include "world/TileData.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using qxtest::Bytes;
using qxtest::put16;
using qxtest::put32;
using qxtest::put8;
namespace w = qxfix::world;

constexpr std::uint32_t kMap = 0x40000002, kGuard = 0x2000;
constexpr int kMapGraphic = 0x0FAF;

qxfix::InstallOptions Options() {
    qxfix::InstallOptions o;
    o.tileData.items[kMapGraphic] = {TileFlags::OwnGump | TileFlags::ArticleA, 1, 0, 0, 0, 0, 0, 1, "map"};
    return o;
}

void putZ(Bytes& b, const std::string& text) {
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
}

void putWideZ(Bytes& b, std::u16string_view text) {
    for (char16_t c : text) put16(b, c);
    put16(b, 0);
}

Bytes Tip(std::uint8_t kind, std::uint32_t number) {
    Bytes b;
    put8(b, kind);
    put32(b, number);
    put16(b, 4);
    putZ(b, "Tip");
    return qxtest::Variable(0xA6, b);
}

Bytes Sign(int) {
    Bytes b;
    put32(b, 0);
    put16(b, 100);
    for (const char* text : {"Ye Olde Inn", "Rooms"}) {
        put16(b, static_cast<std::uint32_t>(std::string(text).size() + 1));
        putZ(b, text);
    }
    return qxtest::Variable(0x8B, b);
}

Bytes CourseMap(int width, int height) {
    Bytes b{0x90};
    put32(b, kMap);
    put16(b, 5021);
    for (int v : {0, 0, 512, 512, width, height}) put16(b, static_cast<std::uint32_t>(v));
    return b;
}

Bytes Trade(int i) {
    Bytes b;
    put8(b, 0);
    put32(b, kGuard);
    put32(b, 0x40000A00 + 2 * i);
    put32(b, 0x40000A01 + 2 * i);
    put8(b, 0);
    return qxtest::Variable(0x6F, b);
}

Bytes Menu(std::uint16_t graphic) {
    Bytes b;
    put32(b, 1);
    put16(b, 2);
    put8(b, 4);
    b.insert(b.end(), {'M', 'e', 'n', 'u'});
    put8(b, 2);
    for (const std::string text : {"First", "Second"}) {
        put16(b, graphic);
        put16(b, 0);
        put8(b, static_cast<std::uint32_t>(text.size()));
        b.insert(b.end(), text.begin(), text.end());
    }
    return qxtest::Variable(0x7C, b);
}

Bytes HuePicker(int i) {
    Bytes b{0x95};
    put32(b, static_cast<std::uint32_t>(i));
    put16(b, 1);
    put16(b, 0x0EED);
    return b;
}

Bytes StringQuery(int i) {
    Bytes b;
    put32(b, static_cast<std::uint32_t>(i));
    put16(b, 1);
    put16(b, 6);
    putZ(b, "Name?");
    put8(b, 1);
    put8(b, 1);
    put32(b, 30);
    put16(b, 0);
    putZ(b, "");
    return qxtest::Variable(0xAB, b);
}

Bytes ArtGump(int) {
    Bytes b{0x24};
    put32(b, 0xFFFFFFFF);
    put16(b, 100);
    return b;
}

Bytes Profile(int i) {
    Bytes b;
    put32(b, 0x3000 + static_cast<std::uint32_t>(i));
    putZ(b, "Name");
    putWideZ(b, u"footer");
    putWideZ(b, u"body");
    return qxtest::Variable(0xB8, b);
}

Bytes WebPage(int) {
    Bytes b;
    putZ(b, "https://example.invalid/");
    return qxtest::Variable(0xA5, b);
}

Bytes OpenContainer(std::uint32_t serial, std::uint16_t id) {
    Bytes b{0x24};
    put32(b, serial);
    put16(b, id);
    return b;
}

Bytes BookHeader(std::uint32_t serial) {
    Bytes b{0x93};
    put32(b, serial);
    put8(b, 1);
    put8(b, 0);
    put16(b, 2);
    for (std::size_t size : {60u, 30u}) b.insert(b.end(), size, 'a');
    return b;
}

Bytes Paperdoll(std::uint32_t serial) {
    Bytes b{0x88};
    put32(b, serial);
    b.insert(b.end(), 60, 'a');
    put8(b, 0);
    return b;
}

Bytes ChatNameQuery(int) {
    Bytes b{0xB2, 0, 0, 0x03, 0xEB, 'E', 'N', 'U', 0};
    put16(b, 0);
    put16(b, 0);
    b[1] = static_cast<std::uint8_t>(b.size() >> 8);
    b[2] = static_cast<std::uint8_t>(b.size());
    return b;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class ServerWindows : public ::testing::Test {
protected:
    void SetUp() override {
        CGumpManager::startup();
        FontManager::startup();
        TextManager::startup();
        LanguageManager::startup();
        scene.Enter(w::kStartX, w::kStartY, w::kStartZ);
        scene.AddMobile(kGuard, 400, w::kStartX + 2, w::kStartY, w::kStartZ, 4);
        Dispatch(qxtest::GroundItemPacket(kMap, kMapGraphic, w::kStartX + 1, w::kStartY + 1));
    }
    void TearDown() override { CGumpManager::shutdown(); }

    static void Dispatch(const Bytes& packet) {
        const Bytes p = qxtest::AsHandled(packet);
        GetPacketHandler(p[0])(p);
    }
    static std::string LogSince(std::size_t at) { return qxtest::ReadFile(QXReport::reportFilePath()).substr(at); }
    static std::size_t LogSize() { return qxtest::ReadFile(QXReport::reportFilePath()).size(); }
    static int OpenCount(const std::string& name) {
        int n = 0;
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling) n += name == g->name;
        return n;
    }
    static CGump* FirstNamed(const std::string& name) {
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling)
            if (name == g->name) return g;
        return nullptr;
    }
    static std::string Stored(ConfigKey key) {
        char value[16] = {};
        return getQXCfgDirective(key, value, sizeof value) ? value : "";
    }

    platform::ScopedFakeClock clock{100000};
    qxtest::WorldScene scene{Options()};
};

// Another character's list (type 1): each opens a window of its own.
Bytes SkillList(int i) {
    const qxtest::ShardSkill skill[] = {{static_cast<std::uint16_t>(i), 0, 0}};
    return qxtest::SkillListPacket(1, skill);
}

struct OpenerCase {
    const char* name; // of the gump
    const char* handler;
    std::function<Bytes(int)> packet;
    int limit = ServerWindowLimits::kPerKind;
    std::uint32_t gapMs = 0; // of the clock before each packet
};

TEST_F(ServerWindows, EveryKindAPacketOpensStopsAtItsLimitAndOpensAgainWhenOneCloses) {
    cfg::CurrentVer = 0;
    // No browser: each web page the start limit lets through shows its notice.
    const qxtest::ScopedEnvironment path("PATH", qxtest::MakeTempDir("nobrowser"));
    const std::vector<OpenerCase> cases{
        {"tips gump", "HandleTipWindow", [](int i) { return Tip(0, 100 + i); }},
        {"sign gump", "HandleSignGump", Sign},
        {"Course gump", "HandleMapGump", [](int) { return CourseMap(200, 200); }, ServerWindowLimits::kCourseMaps},
        {"trade gump", "HandleSecureTrade", Trade},
        {"objpicker gump", "HandleItemMenu", [](int) { return Menu(0x0EED); }},
        {"stringpicker gump", "HandleItemMenu", [](int) { return Menu(0); }},
        {"hue gump", "HandleHuePickerRequest", HuePicker},
        {"Stringquery gump", "HandleStringQuery", StringQuery},
        {"art gump", "CGumpManager::OpenGump", ArtGump},
        {"profile gump", "HandleProfilePacket", Profile},
        {"chat dialog", "HandleChatMessage", ChatNameQuery},
        {"separate skill gump", "HandleSkills", [](int i) { return SkillList(i); }},
        {"waiting gump", "HandleSequence", [](int) { return Bytes{0x7B, 1}; }}, // "not sequencing!"
        {"waiting gump", "OpenURL", WebPage, ServerWindowLimits::kPerKind, 5000},  // "Web browser not found!"
    };
    for (const OpenerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = LogSize();
        for (int i = 0; i < 2 * c.limit; ++i) {
            clock->advance(c.gapMs);
            Dispatch(c.packet(i));
        }
        EXPECT_EQ(OpenCount(c.name), c.limit);
        EXPECT_EQ(Occurrences(LogSince(before), std::string(c.handler) + ": " + std::to_string(c.limit) +
                                                    " windows of this kind are open"),
                  1u);
        CGump* one = FirstNamed(c.name);
        ASSERT_TRUE(one);
        CGumpManager::DeleteGump(one);
        CGumpManager::DrainDeferredDeletes();
        clock->advance(c.gapMs);
        Dispatch(c.packet(2 * c.limit));
        EXPECT_EQ(OpenCount(c.name), c.limit) << "one closed, one more opens";
        CGumpManager::modalGump = nullptr;
        CGumpManager::CloseAllGumps();
        CGumpManager::DrainDeferredDeletes();
        while (CGump* left = FirstNamed(c.name)) delete left;
    }
}

struct ObjectWindowCase {
    const char* name; // of the gump
    const char* handler;
    bool mobiles;     // else items
    std::function<Bytes(std::uint32_t)> packet;
    bool toFront;     // the packet of an open window brings it to the front
    int limit = ServerWindowLimits::kObjectWindows;
};

Bytes BoardMessage(std::uint32_t serial) {
    return qxtest::BoardMessagePacket(0, {serial, 0, "Aldric", "Lost cat", "Day 3", {"Seen by the pond"}});
}

Bytes SellList(std::uint32_t vendor) { return qxtest::SellListPacket(vendor, {{0x40300000, 0x0EED, 5, 0, 10, "a sword"}}); }

// Each object opens its own window: past the limit a new one is refused, while the open ones still
// answer their packets, and a window closed makes room for another object's.
TEST_F(ServerWindows, WindowsOfObjectsStopAtTheirLimitAndTheOpenOnesStillAnswer) {
    constexpr int kLimit = ServerWindowLimits::kObjectWindows;
    const auto serialOf = [](bool mobile, int i) { return (mobile ? 0x10000u : 0x40100000u) + i; };
    for (int i = 0; i <= kLimit; ++i) {
        Dispatch(qxtest::GroundItemPacket(serialOf(false, i), qxfix::containers::kBackpack, w::kStartX + 1,
                                          w::kStartY));
        qxtest::MobileRecord m;
        m.serial = serialOf(true, i);
        m.body = 400;
        m.x = static_cast<std::uint16_t>(w::kStartX - 1);
        m.y = static_cast<std::uint16_t>(w::kStartY);
        Dispatch(qxtest::MobileIncomingPacket(m, {}));
    }
    const std::vector<ObjectWindowCase> cases{
        {"container gump", "HandleOpenContainer", false,
         [](std::uint32_t s) { return OpenContainer(s, qxfix::containers::kBackpackArt); }, true},
        {"spellbook gump", "HandleOpenContainer", false, [](std::uint32_t s) { return OpenContainer(s, 0xFFFF); },
         false},
        {"book gump", "HandleBookHeader", false, BookHeader, false},
        {"paperdoll gump", "HandleOpenPaperdoll", true, Paperdoll, true},
        {"paperdoll gump", "HandleOpenContainer", true, [](std::uint32_t s) { return OpenContainer(s, 10); }, true},
        {"bulletinboard gump", "HandleBulletinBoard", false,
         [](std::uint32_t s) { return qxtest::BoardOpenPacket(s, "Town Board"); }, true},
        {"bbmsg gump", "HandleBulletinBoard", false, BoardMessage, true},
        // The shop's bill comes to the front with it.
        {"shop gump", "HandleSellList", true, SellList, false, ServerWindowLimits::kPerKind},
    };
    for (const ObjectWindowCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of " + c.handler);
        const std::size_t before = LogSize();
        for (int i = 0; i <= c.limit; ++i) Dispatch(c.packet(serialOf(c.mobiles, i)));
        EXPECT_EQ(OpenCount(c.name), c.limit);
        const std::string refusal = std::string(c.handler) + ": " + std::to_string(c.limit) + " windows of this kind";
        EXPECT_EQ(Occurrences(LogSince(before), refusal), 1u);

        CDynamicObj* first = CObjectManager::FindObject(serialOf(c.mobiles, 0));
        ASSERT_TRUE(first);
        Dispatch(c.packet(serialOf(c.mobiles, 0)));
        EXPECT_EQ(OpenCount(c.name), c.limit);
        if (c.toFront) {
            EXPECT_EQ(CGumpManager::frontGump->owner, first) << "the open window comes to the front";
        }

        CGumpManager::DeleteGump(FirstNamed(c.name));
        CGumpManager::DrainDeferredDeletes();
        Dispatch(c.packet(serialOf(c.mobiles, c.limit)));
        EXPECT_EQ(OpenCount(c.name), c.limit) << "one closed, the refused object's opens";
        ASSERT_TRUE(FirstNamed(c.name));
        EXPECT_EQ(FirstNamed(c.name)->owner, CObjectManager::FindObject(serialOf(c.mobiles, c.limit)));
        EXPECT_EQ(Occurrences(LogSince(before), refusal), 1u);
        CGumpManager::CloseAllGumps();
        CGumpManager::DrainDeferredDeletes();
        EXPECT_EQ(OpenCount(c.name), 0);
    }
}

// The subject lines of the open boards count together: past the bound a line is not added (one
// logged error for the stream) while a line already there still answers, and a message the server
// takes away makes room for the one refused.
TEST_F(ServerWindows, BoardLinesStopAtTheirBoundTogetherAndOneTakenAwayMakesRoom) {
    constexpr int kLines = ServerWindowLimits::kBoardLines;
    constexpr std::uint32_t kBoards[] = {0x40100000, 0x40100001}, kMessages = 0x40200000;
    for (std::uint32_t board : kBoards) {
        Dispatch(qxtest::GroundItemPacket(board, qxfix::containers::kBackpack, w::kStartX + 1, w::kStartY));
        Dispatch(qxtest::BoardOpenPacket(board, "Town Board"));
    }
    const auto boardOf = [&](std::uint32_t board) {
        auto* item = static_cast<CContainerObj*>(CObjectManager::FindObject(board));
        return item && item->openGump && item->openGump->IsBBGump() ? static_cast<CBBGump*>(item->openGump) : nullptr;
    };
    ASSERT_TRUE(boardOf(kBoards[0]) && boardOf(kBoards[1]));
    // Every second message answers the one before it, on the same board.
    const auto summary = [&](int i) {
        const std::uint32_t board = kBoards[i / 2 % 2];
        return qxtest::BoardSummaryPacket(board, {kMessages + i, i % 2 ? kMessages + i - 1 : 0, "Aldric", "Lost cat",
                                                  "Day 3", {}});
    };
    const std::size_t before = LogSize();
    for (int i = 0; i <= kLines; ++i) {
        Dispatch(qxtest::ContainerAddPacket({kMessages + i, 0x0EB1, 0, 1, 40, 40, kBoards[i / 2 % 2], 0}));
        Dispatch(summary(i));
    }
    const auto lines = [&] { return boardOf(kBoards[0])->Lines().size() + boardOf(kBoards[1])->Lines().size(); };
    const std::string refusal = "CBBGump::AddLine: " + std::to_string(kLines) + " lines are on the open boards";
    EXPECT_EQ(lines(), std::size_t{kLines});
    EXPECT_EQ(Occurrences(LogSince(before), refusal), 1u);
    CBBGump* refusedBoard = boardOf(kBoards[kLines / 2 % 2]);
    EXPECT_FALSE(refusedBoard->LineOf(kMessages + kLines));
    Dispatch(summary(0));
    EXPECT_EQ(lines(), std::size_t{kLines});
    EXPECT_EQ(Occurrences(LogSince(before), refusal), 1u) << "a line already there is no refusal";

    Dispatch(qxtest::DeletePacket(kMessages + 2));
    EXPECT_EQ(lines(), std::size_t{kLines - 1});
    Dispatch(summary(kLines));
    EXPECT_EQ(lines(), std::size_t{kLines});
    EXPECT_TRUE(refusedBoard->LineOf(kMessages + kLines)) << "the refused line is added";
    EXPECT_EQ(Occurrences(LogSince(before), refusal), 1u);
}

// System text without a speaker stacks in the message area: past the play window's height its oldest
// barks go, and the journal still gets every line.
TEST_F(ServerWindows, SystemTextKeepsTheMessageAreaWithinThePlayWindow) {
    constexpr std::uint32_t kNoSpeaker = 0xFFFFFFFF;
    const int rows = GraphicManager::getGameplayWindowPixelHeight();
    for (int i = 0; i < rows; ++i) {
        const std::string line = "Line " + std::to_string(i);
        const std::u16string wide(line.begin(), line.end());
        if (i % 3 == 0) Dispatch(qxtest::AsciiSpeechPacket(kNoSpeaker, 0, 0, 0, 3, "", line));
        if (i % 3 == 1) Dispatch(qxtest::UnicodeSpeechPacket(kNoSpeaker, 0, 0, 0, 3, "enu", "", wide));
        if (i % 3 == 2)
            Dispatch(qxtest::LocalizedMessagePacket(kNoSpeaker, 0, 0, 0, 3, qxtest::kGreetingMessage, "", wide));
        const JournalEntry* newest = TextManager::Newest();
        ASSERT_TRUE(newest);
        EXPECT_NE((newest->unicode ? std::string(newest->wide.begin(), newest->wide.end()) : newest->text).find(line),
                  std::string::npos);
    }
    int listed = 0, height = 0;
    for (const CBarkGump* b = CBarkGump::MessageAreaNewest(); b; b = b->older) {
        ++listed;
        height += b->height;
    }
    EXPECT_LE(height, rows - 1);
    EXPECT_LT(listed, rows / 10);
    EXPECT_EQ(OpenCount("bark gump") + OpenCount("unicode bark gump"), listed) << "only the listed barks are open";
}

// A frame of the largest size holds the course maps' pixels.
TEST_F(ServerWindows, CourseMapsStopAtThePixelsOfOneLargestFrame) {
    const std::size_t before = LogSize();
    for (int i = 0; i < 2; ++i) Dispatch(CourseMap(4096 - 44, 4096 - 61));
    EXPECT_EQ(OpenCount("Course gump"), 1);
    EXPECT_EQ(Occurrences(LogSince(before), "HandleMapGump: 1 windows of this kind are open (16777216 pixels)"), 1u);
}

// A tip past the limit is not shown, so its number is not taken as seen.
TEST_F(ServerWindows, ATipNotShownKeepsTheLastNumber) {
    cfg::LastTip = 0;
    for (int i = 1; i <= ServerWindowLimits::kPerKind + 1; ++i) Dispatch(Tip(0, static_cast<std::uint32_t>(i)));
    EXPECT_EQ(cfg::LastTip, ServerWindowLimits::kPerKind);
}

TEST_F(ServerWindows, ServerGumpsStopAtTheirCountBytesAndDrawing) {
    struct GumpCase {
        const char* name;
        std::string layout;
        int sent, open;
    };
    const std::vector<GumpCase> cases{
        // One serial and type id throughout: each is a gump of its own, as the server may close them all.
        {"count", "{gumppic 0 0 100}", ServerWindowLimits::kGenericGumps + 1, ServerWindowLimits::kGenericGumps},
        {"drawing: one frame of the largest size", "{resizepic 0 0 100 4096 4096}", 2, 1},
        {"bytes: two boxes of the largest size", "{htmlgump 0 0 4096 4096 0 0 0}", 3, 2},
    };
    for (const GumpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = LogSize();
        for (int i = 0; i < c.sent; ++i)
            Dispatch(qxtest::GenericGumpPacket(0x11223344, 0x77, 0, 0, c.layout, {u"x"}));
        EXPECT_EQ(OpenCount("generic gump"), c.open);
        EXPECT_EQ(Occurrences(LogSince(before), "HandleGenericGump: "), 1u);
        CGumpManager::CloseGenericGump(0x77, 0);
        CGumpManager::DrainDeferredDeletes();
        EXPECT_EQ(OpenCount("generic gump"), 0);
    }
}

// Server gumps at the places of a grid of cells (x, y), row after row, each holding a switch of
// button art; the open ones come newest first, so each press reaches a gump before one that opened
// earlier comes over it.
struct GumpGrid {
    static constexpr int kButtonArt = 5042;
    int cellWidth = 0, cellHeight = 0;

    GumpGrid() {
        GetGumpArtSize(kButtonArt, cellWidth, cellHeight);
        ++cellWidth;
        ++cellHeight;
    }
    std::pair<int, int> Place(int i) const {
        const int across = 600 / cellWidth;
        return {1 + i % across * cellWidth, 1 + i / across * cellHeight};
    }
    void Send(int i, const std::string& layout) const {
        const auto [x, y] = Place(i);
        const Bytes p = qxtest::AsHandled(qxtest::GenericGumpPacket(0x11223344, 0x77, static_cast<std::uint32_t>(x),
                                                                     static_cast<std::uint32_t>(y), layout, {u"x"}));
        GetPacketHandler(p[0])(p);
    }
    static std::vector<GenericGump*> Open() {
        std::vector<GenericGump*> open;
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling)
            if (g->IsGenericGump()) open.push_back(static_cast<GenericGump*>(g));
        return open;
    }
    // A click as the mouse manager passes it to the gump under the point.
    static void Press(const CGump& g) {
        MouseManager::OnMouseMove(g.x + 1, g.y + 1);
        MouseManager::OnLButtonDown(g.x + 1, g.y + 1);
        MouseManager::OnLButtonUp(g.x + 1, g.y + 1);
    }
};

// A page turn makes the frame of another page: a gump counts with the largest frame of its pages
// from the time it opens, so a press on each keeps the frames within the bytes of the open gumps.
TEST_F(ServerWindows, PageTurnsKeepServerGumpsWithinTheirBytes) {
    const GumpGrid grid;
    ASSERT_GT(grid.cellWidth, 1);
    const std::string layout = "{button 0 0 5042 5043 0 2 0}{page 2}{resizepic 0 0 100 4096 4096}";
    const std::size_t before = LogSize();
    for (int i = 0; i < ServerWindowLimits::kGenericGumps; ++i) grid.Send(i, layout);
    const std::vector<GenericGump*> open = GumpGrid::Open();
    ASSERT_FALSE(open.empty());
    EXPECT_EQ(Occurrences(LogSince(before), "HandleGenericGump: "), 1u);
    constexpr std::size_t kLargest = std::size_t{4096} * 4096 * sizeof(Color16);
    std::size_t frames = 0;
    for (GenericGump* g : open) {
        EXPECT_LT(g->Frame(0)->width, 4096) << "the first page is its button";
        GumpGrid::Press(*g);
        EXPECT_EQ(g->currentPage, 2);
        frames += sizeof(Color16) * g->Frame(0)->width * g->Frame(0)->height;
    }
    EXPECT_EQ(frames, open.size() * kLargest);
    EXPECT_LE(frames, ServerWindowLimits::kGenericGumpBytes + kLargest) << "one gump past the bound at most";
    grid.Send(0, layout);
    EXPECT_EQ(GumpGrid::Open().size(), open.size());
}

// A press repaints a part of the frame, and the gump still counts with the drawing of its whole frame.
TEST_F(ServerWindows, PressesKeepTheDrawingOfWholeFramesInTheTotal) {
    const GumpGrid grid;
    ASSERT_GT(grid.cellWidth, 1);
    // A quarter of the drawing that the open gumps may hold.
    const std::string layout = "{resizepic 0 0 100 2048 2048}{checkbox 0 0 5042 5043 0 1}";
    for (int i = 0; i < ServerWindowLimits::kGenericGumps; ++i) grid.Send(i, layout);
    const std::vector<GenericGump*> open = GumpGrid::Open();
    ASSERT_EQ(open.size(), 4u);
    for (GenericGump* g : open) {
        GumpGrid::Press(*g);
        EXPECT_EQ(g->elements[1]->state, 1);
        EXPECT_LT(g->repaintedArea, std::size_t{2048} * 2048);
        EXPECT_GE(g->frameWork, std::size_t{2048} * 2048);
    }
    for (int i = 0; i < 4; ++i) grid.Send(i, layout);
    EXPECT_EQ(GumpGrid::Open().size(), 4u);
}

TEST_F(ServerWindows, AStreamOfTipNumbersWritesAFewTimesAndTheNewestAtTheEnd) {
    cfg::CurrentVer = 1000;
    // Notices already seen open nothing, and each stores its number.
    for (int n = 100; n > 0; --n) Dispatch(Tip(1, static_cast<std::uint32_t>(n)));
    EXPECT_EQ(cfg::CurrentVer, 1);
    EXPECT_EQ(Stored(ConfigKey::CurrentVer), "93") << "eight writes in a row, then the newest waits";
    clock->advance(2000);
    Dispatch(Tip(1, 0));
    EXPECT_EQ(Stored(ConfigKey::CurrentVer), "0") << "a write a couple of seconds later goes out";
    Dispatch(Tip(1, 5000)); // shown
    Dispatch(Tip(0, 77));
    EXPECT_EQ(Stored(ConfigKey::CurrentVer), "0");
    CGumpManager::shutdown();
    EXPECT_EQ(Stored(ConfigKey::CurrentVer), "5000") << "the end writes what waited";
    EXPECT_EQ(Stored(ConfigKey::LastTip), "77");
    CGumpManager::startup();
}

// Each web page starts a program of its own: a stream starts a few, then one for every gap.
TEST_F(ServerWindows, AStreamOfWebPagesStartsTheBrowserAFewTimes) {
    const qxtest::ScopedEnvironment path("PATH", qxtest::StandInBrowserFolder());
    const std::size_t before = LogSize();
    Bytes page;
    putZ(page, "https://example.invalid/");
    for (int i = 0; i < 10; ++i) Dispatch(qxtest::Variable(0xA5, page));
    EXPECT_EQ(platform::headless::StartedPrograms().size(), 4u);
    EXPECT_EQ(Occurrences(LogSince(before), "HandleOpenWebPage: web pages come faster"), 1u);
    clock->advance(5000);
    for (int i = 0; i < 3; ++i) Dispatch(qxtest::Variable(0xA5, page));
    EXPECT_EQ(platform::headless::StartedPrograms().size(), 5u);
}

} // namespace
