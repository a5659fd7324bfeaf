// The server's requests for a choice: target requests and their answers for land, objects, statics
// and cancels, the flags reaching the criminal question, placement targets, trade, shop lists and
// prices, item menus, names, hues, queries and server gumps, and packets whose counts lie.
#include "core/CApp.h"
#include "core/Config.h"
#include "core/MemoryManager.h"
#include "fixtures/WorldWriter.h"
#include "gumps/GumpManager.h"
#include "gumps/HueGumps.h"
#include "gumps/InputControlGump.h"
#include "gumps/MapGump.h"
#include "gumps/MouseManager.h"
#include "gumps/PickerGumps.h"
#include "gumps/TargetGump.h"
#include "gumps/ToggleControlGump.h"
#include "gumps/WaitingGump.h"
#include "login/ButtonCallbacks.h"
#include "login/YesNoGump.h"
#include "net/ClientSock.h"
#include "net/DispatchTable.h"
#include "net/NetInfo.h"
#include "net/TargetHandlers.h"
#include "platform/clock.h"
#include "render/DrawManager.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/Surfaces.h"
#include "support/ShardChoices.h"
#include "support/TestShard.h"
#include "support/WorldPackets.h"
#include "support/WorldScene.h"
#include "world/LandTiles.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using qxtest::Bytes;
using qxtest::put16;
using qxtest::put32;
using qxtest::put8;
namespace world = qxfix::world;

// The recorder's strings print numbers in decimal, so this mobile shows up there as 8192. The
// cursor value goes out in each target request and is expected back unchanged in the answer.
constexpr std::uint32_t kOther = 0x2000, kCursor = 0x11223344;

// Stands in for three window interfaces at once and turns each call into one line of text, so a
// test can compare the calls, their arguments and their order with a single vector. Nothing here
// clears the list; a test that wants a fresh start clears it.
struct Recorder : ShopTradeWindows, PlacementPreview, GenericGumps {
    std::vector<std::string> calls;
    // Copies of the last list and the last texts. The spans handed in own nothing, so their
    // contents are taken over before the call returns.
    std::vector<std::int32_t> values;
    std::vector<std::u16string> texts;

    // Two entries priced 12 and 13 give "sell 8192 gold@12 gold@13".
    void OpenSellList(CMobile* vendor, std::span<const SellEntry> entries) override {
        std::string call = "sell " + std::to_string(vendor->serial);
        for (const SellEntry& e : entries) call += " " + e.name + "@" + std::to_string(e.price);
        calls.push_back(call);
    }
    void EmptyBills(CMobile*) override { calls.push_back("empty bills"); }
    // The flag is read at the moment of the call, which shows whether the handler raised it around
    // the call even if it is lowered again before the test can look.
    void CloseShops(CMobile*) override { calls.push_back(g_bQuitting ? "close shops quietly" : "close shops"); }
    // A missing name prints as "(none)", which keeps it apart from a name that is present but
    // empty.
    void OpenTrade(CMobile* partner, std::uint32_t first, std::uint32_t second,
                   std::optional<std::string_view> name) override {
        calls.push_back("trade " + std::to_string(partner->serial) + " " + std::to_string(first) + " " +
                        std::to_string(second) + " " + (name ? std::string(*name) : "(none)"));
    }
    void LoadMulti(int multi, int x, int y, int z) override {
        calls.push_back("multi " + std::to_string(multi) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                        std::to_string(z));
    }
    // Only the three coordinates go into the line; the component values are kept apart so that
    // their widening can be checked.
    void LoadObjectList(std::span<const std::int32_t> v, int a, int b, int c) override {
        values.assign(v.begin(), v.end());
        calls.push_back("objects " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    }
    void Open(int x, int y, std::string_view layout, std::span<const std::u16string> t, std::uint32_t serial,
              std::uint32_t id) override {
        texts.assign(t.begin(), t.end());
        calls.push_back("gump " + std::to_string(x) + "," + std::to_string(y) + " " + std::string(layout) + " " +
                        std::to_string(serial) + " " + std::to_string(id));
    }
};

// Builds the 19 bytes expected from the client: id, type, cursor, flags and serial, then x, y, z
// and graphic as 16 bits each.
Bytes Response(std::uint8_t type, std::uint8_t flags, std::uint32_t serial, int x, int y, int z, int graphic) {
    Bytes b{0x6C, type};
    put32(b, kCursor);
    put8(b, flags);
    put32(b, serial);
    // The mask keeps the low 16 bits, so a negative height turns into its two's complement form:
    // -1 becomes 0xFFFF.
    for (int v : {x, y, z, graphic}) put16(b, static_cast<std::uint32_t>(v) & 0xFFFF);
    return b;
}

// Sets up a drawn world with the player and one other mobile, a client connected to a shard in the
// same process, and the recorder in place of the windows. Packets are handed straight to their
// handlers, while the client's answers travel over the connection and are read back from the
// shard.
class ServerChoices : public ::testing::Test {
protected:
    void SetUp() override {
        player = scene.Enter(world::kStartX, world::kStartY, world::kStartZ);
        // Two tiles from the player on the same row, with its own spot on the screen, so that a
        // click can pick it out.
        other = scene.AddMobile(kOther, world::kHumanBody, world::kStartX - 2, world::kStartY, 0, 4);
        ASSERT_NE(other, nullptr);
        // Innocent standing together with the notoriety query switched on below is what makes a
        // harmful pick raise the criminal question.
        other->SetNotoriety(1); // innocent
        MouseManager::startup();
        CGumpManager::startup();
        FontManager::startup();
        g_bLoggedIn = true;
        cfg::AllowWindowResize = false;
        cfg::NotorietyQuery = true;
        GraphicManager::pMapGump = new CMapGump;
        // The clicks are resolved against what has been drawn, so the scene is drawn once both
        // mobiles are in it.
        scene.Draw();
        // If this fails, the test body is skipped but TearDown still runs, so TearDown has to cope
        // with a setup that stopped here.
        ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
        // These hand out plain pointers to a member of the fixture; TearDown takes them back
        // before the member is destroyed.
        SetShopTradeWindows(&recorder);
        SetPlacementPreview(&recorder);
        SetGenericGumps(&recorder);
    }
    void TearDown() override {
        // The recorder is unhooked before the windows close, so nothing that happens during the
        // closing is recorded or reaches it later.
        SetShopTradeWindows(nullptr);
        SetPlacementPreview(nullptr);
        SetGenericGumps(nullptr);
        CGumpManager::CloseAllGumps();
        delete GraphicManager::pMapGump;
        delete g_pClientSock;
        g_pClientSock = nullptr;
        CClientSock::DeleteRetired();
    }

    // Runs the handler directly, chosen by the packet's first byte, without going through the
    // connection. Its effects on the client can be checked on return; an answer it sends has to be
    // waited for with Received.
    static void Dispatch(const Bytes& packet) {
        const Bytes p = qxtest::AsHandled(packet);
        GetPacketHandler(p[0])(p);
    }
    // The packets of an id the shard has received, once there are at least that many.
    std::vector<Bytes> Received(std::uint8_t id, std::size_t atLeast) {
        // Rebuilt from the shard's whole log on each poll, so packets are not counted twice. The
        // log keeps growing during a test: later callers get the earlier answers too, in the order
        // sent. On a timeout the shorter list is returned, which is why callers check its size.
        std::vector<Bytes> out;
        qxtest::PollClientUntil([&] {
            out.clear();
            for (const Bytes& p : shard.ReceivedPackets())
                if (p[0] == id) out.push_back(p);
            return out.size() >= atLeast;
        }, atLeast ? 3000 : 300);
        return out;
    }
    // One tile along x moves 22 pixels right and 22 down, one tile along y 22 left and 22 down.
    // These two give a point on a mobile standing at height 0: the 40 taken off in bodyY lifts it
    // from the ground to the body.
    static int bodyX(int x, int y) { return qxtest::WorldScene::PlayX(22 * (x - y + 6144) + 1); }
    static int bodyY(int x, int y) { return qxtest::WorldScene::PlayY(22 * (x + y) + 20 - 40); }
    // The clock is fake and moves only when told to. Advancing it before Update lets anything that
    // waits for time to pass settle within this call, and keeps two clicks in a row 600 apart.
    void click(int x, int y) {
        MouseManager::OnMouseMove(x, y);
        MouseManager::OnLButtonDown(x, y);
        MouseManager::OnLButtonUp(x, y);
        clock->advance(600);
        MouseManager::Update();
    }
    // Walks the top level only, so a window nested in another is not counted. Names are compared
    // by their text, not by pointer.
    static int TopLevel(const char* name) {
        int n = 0;
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling) n += std::string(g->name) == name;
        return n;
    }

    // Members are built in this order and destroyed in reverse: the clock is there before the
    // network, scene and shard, and outlives them.
    platform::ScopedFakeClock clock{100000};
    CNetInfo net;
    qxtest::WorldScene scene;
    qxtest::TestShard shard;
    CPlayerMobile* player = nullptr;
    CMobile* other = nullptr;
    // Declared last and so destroyed first, which is one more reason for TearDown to unhook it.
    Recorder recorder;
};

// Makes four requests in turn and compares the four answers together at the end, so the order of
// the answers is checked as well.
TEST_F(ServerChoices, TargetRequestsAreAnsweredForLandObjectsStaticsAndCancels) {
    // Land through the game view: a location request lets the click take the ground.
    Dispatch(qxtest::TargetRequestPacket(1, kCursor, 0));
    EXPECT_TRUE(CApp::IsTargeting());
    EXPECT_EQ(CApp::GetTargetKind(), 1);
    // A tile near the start whose top is bare ground.
    int groundX = 0, groundY = 0;
    CDrawItem* land = nullptr;
    // Tries up to five tiles, three rows below the start, until the thing drawn at the point is
    // land. A static or mobile covering the ground would otherwise take the click and change the
    // answer.
    for (int d = 1; d < 6 && !(land && land->IsLand()); ++d) {
        const int tx = world::kStartX + d, ty = world::kStartY + 3;
        groundX = bodyX(tx, ty);
        // 22 pixels below the tile's upper corner is the middle of a flat tile, away from its
        // neighbours.
        groundY = qxtest::WorldScene::PlayY(22 * (tx + ty) + 22);
        land = DrawManager::GetDrawItemAtScreenLoc(groundX, groundY, false);
    }
    ASSERT_TRUE(land && land->IsLand());
    // Copied before the click, because the draw item belongs to the draw manager and the location
    // is needed again when the answers are compared.
    const WorldLoc at = land->location;
    click(groundX, groundY);
    EXPECT_FALSE(CApp::IsTargeting());
    EXPECT_EQ(g_lastTarget.kind, LastTarget::Location);

    // A server object: a mobile other than the player also gets the target bar.
    Dispatch(qxtest::TargetRequestPacket(0, kCursor, 2));
    EXPECT_EQ(CApp::GetTargetFlags(), 2);
    // Completes the target directly instead of clicking, so no hit test decides what is picked.
    CApp::CompleteTarget(other, other->location.x, other->location.y, other->location.z);
    EXPECT_EQ(g_lastTarget.kind, LastTarget::Object);
    EXPECT_EQ(g_lastTarget.serial, kOther);
    ASSERT_EQ(OpenTargetGumps().size(), 1u);
    EXPECT_EQ(OpenTargetGumps()[0]->serial, kOther);
    EXPECT_EQ(CApp::GetTargetFlags(), 0) << "the stored flags are cleared";

    // A static of the map.
    Dispatch(qxtest::TargetRequestPacket(1, kCursor, 1));
    // A local object stands for the static. It is passed apart from the target, which is null, so
    // the answer has serial 0 and carries the graphic instead.
    CObj stone;
    stone.graphic = 0x1234;
    stone.location = {30, 31, 7};
    CApp::CompleteTarget(nullptr, 30, 31, 7, &stone);
    EXPECT_EQ(g_lastTarget.kind, LastTarget::Static);
    EXPECT_EQ(g_lastTarget.graphic, 0x1234);

    // A cancel answers with nothing picked and forgets the callback.
    Dispatch(qxtest::TargetRequestPacket(0, kCursor, 1));
    SendTargetCancel();
    EXPECT_FALSE(CApp::IsTargeting());
    EXPECT_FALSE(CApp::HasTargetCallback());

    const std::vector<Bytes> sent = Received(0x6C, 4);
    ASSERT_EQ(sent.size(), 4u);
    // Land and statics both answer with type 1 and serial 0; only the graphic tells them apart, 0
    // here and 0x1234 for the static.
    EXPECT_EQ(sent[0], Response(1, 0, 0, at.x, at.y, at.z, 0));
    EXPECT_EQ(sent[1], Response(0, 2, kOther, other->location.x, other->location.y, other->location.z, other->graphic));
    EXPECT_EQ(sent[2], Response(1, 1, 0, 30, 31, 7, 0x1234));
    // The cancel keeps the type and flags of its request, with 0xFFFF for both x and y and no
    // serial.
    EXPECT_EQ(sent[3], Response(0, 1, 0, 0xFFFF, 0xFFFF, 0, 0));
}

TEST_F(ServerChoices, AHarmfulRequestAsksAboutAnInnocentAndAPlayerPickDoesNot) {
    Dispatch(qxtest::TargetRequestPacket(0, kCursor, 1));
    // The request carries flag 1, and the click lands on the innocent mobile.
    click(bodyX(world::kStartX - 2, world::kStartY), bodyY(world::kStartX - 2, world::kStartY));
    ASSERT_NE(dynamic_cast<CYesNoGump*>(CGumpManager::modalGump), nullptr) << "This may flag you criminal!";
    EXPECT_FALSE(CApp::IsTargeting());
    // The box is removed without a yes or a no, so that the next part starts with no modal window
    // to catch its clicks.
    CGumpManager::DeleteGump(CGumpManager::modalGump);

    // A pick-a-player field wants only a name: an object pick without flags.
    auto* field = new CInputControlGump(0, 0, nullptr, 100, 20, 0, 30, 1, 0, true, false, false);
    field->pickPlayer = 1;
    field->AddToParent(nullptr);
    for (int i = 0; i < 2; ++i) {
        field->OnLButtonDown(2, 2);
        field->OnLButtonUp(2, 2);
    }
    ASSERT_TRUE(CApp::IsTargeting());
    EXPECT_EQ(CApp::GetTargetKind(), 2);
    EXPECT_EQ(CApp::GetTargetFlags(), 0);
    // The same click on the same mobile as before. The pick now has flags 0, and that alone keeps
    // the question away.
    click(bodyX(world::kStartX - 2, world::kStartY), bodyY(world::kStartX - 2, world::kStartY));
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
    // The mobile's name has to be asked for, so the field shows this text until the reply arrives,
    // and g_nameQueryField remembers which field is waiting.
    EXPECT_STREQ(field->text, "(mobile)");
    EXPECT_EQ(g_nameQueryField, field);
    ASSERT_EQ(Received(0x98, 1).size(), 1u);

    // The name reply fills the waiting field once; another reply finds none.
    Bytes name;
    // The reply's payload is the serial, then the name ended by a zero.
    put32(name, kOther);
    for (char c : std::string("Aldric")) put8(name, static_cast<std::uint8_t>(c));
    put8(name, 0);
    Dispatch(qxtest::Variable(0x98, name));
    EXPECT_STREQ(field->text, "Aldric");
    EXPECT_EQ(g_nameQueryField, nullptr);
    // The second reply carries the same name as the first, so the text is changed in between;
    // otherwise an unwanted second fill would go unnoticed.
    field->SetText("kept");
    Dispatch(qxtest::Variable(0x98, name));
    EXPECT_STREQ(field->text, "kept");
}

TEST_F(ServerChoices, TheCriminalQuestionsYesForAGoneMobileSendsNothingAndItsNoCancels) {
    const int x = bodyX(world::kStartX - 2, world::kStartY), y = bodyY(world::kStartX - 2, world::kStartY);
    Dispatch(qxtest::TargetRequestPacket(0, kCursor, 1));
    click(x, y);
    auto* box = dynamic_cast<CYesNoGump*>(CGumpManager::modalGump);
    ASSERT_NE(box, nullptr);
    // Serial 0x2001 belongs to nobody in the scene. Changing the stored serial has the same effect
    // as the mobile leaving while the question is open.
    g_questionSerial = kOther + 1; // no such mobile (any more)
    ConfirmCriminalAction(box);
    // The box is only marked for deletion by its own callback, so the queue is drained before its
    // absence is checked.
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(CGumpManager::modalGump, nullptr) << "the question closes";
    EXPECT_TRUE(CApp::HasTargetCallback()) << "the request stays open: the player may still pick or cancel";

    // The first request is still open here; a new one is put in its place so that the question can
    // be raised again.
    Dispatch(qxtest::TargetRequestPacket(0, kCursor, 1));
    click(x, y);
    box = dynamic_cast<CYesNoGump*>(CGumpManager::modalGump);
    ASSERT_NE(box, nullptr);
    CancelCriminalAction(box);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
    EXPECT_FALSE(CApp::HasTargetCallback());
    // One packet is enough to wait for: the connection keeps the order, so an answer sent by the
    // earlier yes would come in ahead of the cancel and make the comparison fail.
    const std::vector<Bytes> sent = Received(0x6C, 1);
    // Only the cancel, with the flags the question cleared.
    EXPECT_EQ(sent, (std::vector<Bytes>{Response(0, 0, 0, 0xFFFF, 0xFFFF, 0, 0)}));
}

TEST_F(ServerChoices, PlacementTargetsStartTargetingAndLoadThePreview) {
    // Set by hand beforehand, since the placement packet is expected to leave the flags alone,
    // unlike a target request, which brings its own.
    CApp::SetTargetFlags(2);
    Bytes multi{0x99, 1};
    put32(multi, kCursor);
    // The six bytes written so far are padded with zeros to 18, where the multi's number and its
    // three coordinates begin. 0x13EC is the 5100 in the recorded line.
    multi.resize(18, 0);
    for (int v : {0x13EC, 1, 2, 3}) put16(multi, static_cast<std::uint32_t>(v));
    Dispatch(multi);
    EXPECT_TRUE(CApp::IsTargeting());
    EXPECT_EQ(CApp::GetTargetFlags(), 2) << "the flags stay as they were";
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"multi 5100 1 2 3"}));

    // The count the packet claims and the components it really holds are separate arguments, so a
    // lying packet can be built. Each component is five 16-bit values: list(3, 2) claims 15 values
    // and carries 10.
    const auto list = [](int count, int components) {
        Bytes b{1};
        put32(b, kCursor);
        for (int v : {10, 20, 30, count}) put16(b, static_cast<std::uint32_t>(v));
        // The values start at 0xFFF0, with the top bit set, so widening them with a sign would
        // give -16 instead of 65520.
        for (int i = 0; i < components * 5; ++i) put16(b, static_cast<std::uint32_t>(0xFFF0 + i % 16));
        return qxtest::Variable(0xB4, b);
    };
    // Ends the targeting left over from the multi, so that targeting seen after the next packet
    // must come from that packet.
    SendTargetCancel();
    Dispatch(list(2, 2));
    EXPECT_TRUE(CApp::IsTargeting());
    ASSERT_EQ(recorder.values.size(), 10u);
    EXPECT_EQ(recorder.values[0], 0xFFF0) << "widened without sign";
    EXPECT_EQ(recorder.calls.back(), "objects 10 20 30");
    SendTargetCancel();
    recorder.calls.clear();
    Dispatch(list(3, 2)); // a count past the packet's end
    EXPECT_FALSE(CApp::IsTargeting());
    EXPECT_TRUE(recorder.calls.empty());
}

// Builds a trade packet. A null name writes 0 in the flag byte and no text, but the closing zero
// is written either way.
Bytes Trade(std::uint8_t action, std::uint32_t serial, std::uint32_t first, std::uint32_t second, const char* name) {
    Bytes b;
    put8(b, action);
    put32(b, serial);
    put32(b, first);
    put32(b, second);
    put8(b, name ? 1 : 0);
    if (name)
        for (const char* c = name; *c; ++c) put8(b, static_cast<std::uint8_t>(*c));
    put8(b, 0);
    return qxtest::Variable(0x6F, b);
}

TEST_F(ServerChoices, TradeFromAnIgnoredPartnerIsClosedAtOnce) {
    Dispatch(Trade(0, kOther, 0x40000A01, 0x40000A02, "Aldric"));
    // No mobile has this serial, so there is no partner to open a window for, and only the first
    // trade is recorded.
    Dispatch(Trade(0, 0x2FFF, 0x40000A01, 0x40000A02, nullptr)); // nobody
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"trade 8192 1073744385 1073744386 Aldric"}));

    // The list is shared by the whole program, so it is emptied again at the end to keep the entry
    // out of later tests.
    CApp::ignoreList.push_back({"Aldric", kOther});
    recorder.calls.clear();
    Dispatch(Trade(0, kOther, 0x40000A01, 0x40000A02, "Aldric"));
    EXPECT_TRUE(recorder.calls.empty());
    const std::vector<Bytes> sent = Received(0x6F, 1);
    ASSERT_EQ(sent.size(), 1u);
    // The length 0x0011 is 17: id, two length bytes, action, three serials of four bytes and the
    // name flag. Action 1 is the close, and the trade is named by the first of its two container
    // serials.
    Bytes close{0x6F, 0x00, 0x11, 0x01};
    put32(close, 0x40000A01);
    put32(close, 0);
    put32(close, 0);
    put8(close, 0);
    EXPECT_EQ(sent[0], close);
    CApp::ignoreList.clear();
}

TEST_F(ServerChoices, SellListsAndBuyStatesReachTheShopWindows) {
    // Takes the claimed count and the entries written separately. Entry i costs 12 + i, and its
    // name is preceded by its length and has no closing zero.
    const auto sell = [](std::uint32_t vendor, int count, int entries) {
        Bytes b;
        put32(b, vendor);
        put16(b, static_cast<std::uint32_t>(count));
        for (int i = 0; i < entries; ++i) {
            put32(b, 0x40000F00u + static_cast<std::uint32_t>(i));
            for (int v : {0x0EED, 0, 5, 12 + i}) put16(b, static_cast<std::uint32_t>(v));
            put16(b, 4);
            for (char c : std::string("gold")) put8(b, static_cast<std::uint8_t>(c));
        }
        return qxtest::Variable(0x9E, b);
    };
    // The first three lists must open nothing: one is empty, one names vendor 0 and one claims
    // more entries than it has.
    Dispatch(sell(kOther, 0, 0));
    Dispatch(sell(0, 1, 1));
    Dispatch(sell(kOther, 2, 1)); // one entry short
    EXPECT_TRUE(recorder.calls.empty());
    Dispatch(sell(kOther, 2, 2));
    const auto state = [](std::uint8_t s) {
        Bytes b;
        put32(b, kOther);
        put8(b, s);
        return qxtest::Variable(0x3B, b);
    };
    // Three states are sent but just two calls are expected after the sell list, so one state
    // reaches no window at all.
    Dispatch(state(1));
    Dispatch(state(0));
    Dispatch(state(5));
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"sell 8192 gold@12 gold@13", "empty bills", "close shops quietly"}));
    // The recorded "quietly" shows the flag was up during the call; here it must be down again, or
    // the client would go on as if it were quitting.
    EXPECT_FALSE(g_bQuitting);
}

TEST_F(ServerChoices, ShopPricesGoToTheStockInListOrder) {
    qxtest::WorldItem pack;
    pack.serial = 0x40000E00;
    pack.graphic = static_cast<std::uint16_t>(0x0E75);
    pack.x = static_cast<std::uint16_t>(world::kStartX + 1);
    pack.y = static_cast<std::uint16_t>(world::kStartY);
    Dispatch(qxtest::WorldItemPacket(pack));
    std::vector<qxtest::ContainedItem> stock;
    // Three items in the container, with serials 0x40000E01 to 0x40000E03.
    for (std::uint32_t i = 1; i <= 3; ++i) stock.push_back({0x40000E00 + i, 0x0EED, 0, 1, 10, 10, 0x40000E00, 0});
    Dispatch(qxtest::ContentsPacket(stock));
    auto* container = static_cast<CContainerObj*>(CObjectManager::FindObject(0x40000E00));
    ASSERT_TRUE(container && container->IsContainerLike());
    // Collected in the container's own list order. The price packet names only the container, not
    // the items, so a price belongs to an item purely by its position.
    std::vector<CDynamicObj*> items;
    for (CObj* o = container->contents.head; o; o = decltype(container->contents)::Next(o))
        items.push_back(static_cast<CDynamicObj*>(o));
    ASSERT_EQ(items.size(), 3u);
    // An old price and name on the item the coming two-entry list does not reach, to show that
    // such leftovers are cleared.
    items[2]->price = 99;
    items[2]->stockName = "old";

    const auto prices = [](std::vector<std::pair<std::uint32_t, std::string>> entries, int count) {
        Bytes b;
        put32(b, 0x40000E00);
        put8(b, static_cast<std::uint32_t>(count));
        for (const auto& [price, name] : entries) {
            put32(b, price);
            put8(b, static_cast<std::uint32_t>(name.size()));
            for (char c : name) put8(b, static_cast<std::uint8_t>(c));
        }
        return qxtest::Variable(0x74, b);
    };
    // The explicit length 10 keeps the zero inside the string: five characters, the zero and four
    // more. All ten are sent, but the item's name must stop at the zero.
    Dispatch(prices({{5, "a mace"}, {7, std::string("a bow\0junk", 10)}}, 2));
    EXPECT_EQ(items[0]->ShopPrice(), 5u);
    EXPECT_EQ(items[0]->ShopName(), "a mace");
    EXPECT_EQ(items[1]->ShopName(), "a bow") << "ended at its zero";
    EXPECT_EQ(items[2]->ShopPrice(), 0u) << "cleared first";
    EXPECT_EQ(items[2]->ShopName(), "");
    // The count says 3 and one entry follows. The first item still costs 5 and not 1, so the
    // packet is refused as a whole instead of being applied up to its end.
    Dispatch(prices({{1, "x"}}, 3)); // entries past the packet's end change nothing
    EXPECT_EQ(items[0]->ShopPrice(), 5u);
    // Fewer prices again: the items past them have none, also once taken out; one put in keeps its own.
    Dispatch(prices({{3, "a club"}}, 1));
    EXPECT_EQ(items[0]->ShopPrice(), 3u);
    // This item had the price 7 from the earlier list.
    EXPECT_EQ(items[1]->ShopPrice(), 0u);
    EXPECT_EQ(items[1]->ShopName(), "");
    items[1]->RemoveFromWorld();
    // Reads the stored field where ShopPrice was read before: the old 7 must not come back once
    // the item has left the container.
    EXPECT_EQ(items[1]->price, 0u);
    // Given a price while outside. The container's last list had one entry, yet that must not wipe
    // the price of an item put in after it.
    items[1]->price = 8;
    items[1]->PutInContainer(container, 10, 10, 0);
    EXPECT_EQ(items[1]->ShopPrice(), 8u);
}

TEST_F(ServerChoices, ItemMenusOpenTheirPickerByTheFirstGraphic) {
    // The first graphic is not 0, so the picture picker opens, and it is not modal.
    Dispatch(qxtest::ItemMenuPacket(0xBEE, 1, "Take one", {{0x0EED, 0, "coins"}, {0x0F0E, 0, ""}}));
    EXPECT_EQ(TopLevel("objpicker gump"), 1);
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
    // The first graphic is 0, so the modal text picker opens even though the second entry has a
    // graphic. That graphic is kept in ids, as the answer has to return it.
    Dispatch(qxtest::ItemMenuPacket(0xBEE, 2, "Go where?", {{0, 0, "north"}, {0x0EED, 0, "south"}}));
    ASSERT_NE(CGumpManager::modalGump, nullptr);
    EXPECT_STREQ(CGumpManager::modalGump->name, "stringpicker gump");
    auto* menu = static_cast<StringPickerGump*>(CGumpManager::modalGump);
    EXPECT_EQ(menu->ids, (std::vector<std::uint16_t>{0, 0x0EED}));
}

// The text menu through the mouse: its check boxes are a radio group, OK needs a choice, CANCEL
// and a right click answer 0, and a list longer than the screen is cut so its buttons stay on it.
TEST_F(ServerChoices, TheTextMenuIsAnsweredCancelledAndClosedWithTheMouse) {
    // The fields of a 0x7D answer, with a generated comparison so that whole answers can be
    // matched at once.
    struct Answer {
        std::uint32_t serial;
        std::uint16_t menu, choice, graphic, hue;
        bool operator==(const Answer&) const = default;
    };
    // Puts the fields together from big-endian bytes, so 0x0B 0xEE reads as 0x0BEE. The result
    // includes the answers of earlier menus, hence the use of back() further down.
    const auto answers = [&](std::size_t n) {
        std::vector<Answer> out;
        for (const Bytes& p : Received(0x7D, n))
            out.push_back({static_cast<std::uint32_t>((p[1] << 24) | (p[2] << 16) | (p[3] << 8) | p[4]),
                           static_cast<std::uint16_t>((p[5] << 8) | p[6]), static_cast<std::uint16_t>((p[7] << 8) | p[8]),
                           static_cast<std::uint16_t>((p[9] << 8) | p[10]),
                           static_cast<std::uint16_t>((p[11] << 8) | p[12])});
        return out;
    };
    // Entry 0 gets graphic 0, which selects the text picker; the others get 0x100 plus their
    // index, so an answer's graphic shows which entry it came from.
    const auto open = [&](std::uint16_t menuId, int count) {
        std::vector<qxtest::MenuItem> items;
        for (int i = 0; i < count; ++i)
            items.push_back({static_cast<std::uint16_t>(i == 0 ? 0 : 0x100 + i), 0, "entry " + std::to_string(i + 1)});
        Dispatch(qxtest::ItemMenuPacket(0xBEE, menuId, "Where shall we go?", items));
        auto* menu = dynamic_cast<StringPickerGump*>(CGumpManager::modalGump);
        EXPECT_NE(menu, nullptr);
        return menu;
    };
    const auto centre = [](CGump* g) {
        const ScreenRect r = g->ScreenRectangle();
        return std::pair{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    // Clicks the middle of a gump on the screen, so it is found by hit testing like a real click.
    // A window closed by the click is destroyed in the drain, and pointers to it must not be used
    // after that.
    const auto press = [&](CGump* g) {
        const auto [x, y] = centre(g);
        click(x, y);
        CGumpManager::DrainDeferredDeletes();
    };
    // Walks the children from last to first, which gives CANCEL at index 0 and OK at index 1.
    const auto buttons = [](StringPickerGump* menu) {
        std::vector<CGump*> out; // cancel, OK
        for (CGump* c = menu->lastChild; c; c = c->prevSibling)
            if (c->IsButtonGump()) out.push_back(c);
        return out;
    };

    StringPickerGump* menu = open(1, 3);
    ASSERT_NE(menu, nullptr);
    const auto [mx, my] = centre(menu);
    EXPECT_EQ(CGumpManager::GetGumpAt(mx, my, nullptr, true), menu) << "the mouse reaches the picker, not the world";
    press(buttons(menu)[0]);
    EXPECT_EQ(TopLevel("stringpicker gump"), 0) << "CANCEL closes it";
    EXPECT_EQ(answers(1), (std::vector<Answer>{{0xBEE, 1, 0, 0, 0}}));

    menu = open(2, 3);
    press(buttons(menu)[1]);
    auto* box = dynamic_cast<CWaitingGump*>(CGumpManager::modalGump);
    ASSERT_NE(box, nullptr) << "OK with nothing checked";
    EXPECT_EQ(box->text8, "Must choose one to continue.");
    // The message must leave the menu alive, because the same menu pointer is used for the choices
    // below.
    EXPECT_TRUE(MemoryManager::isLive(menu));
    press(box->Button());
    EXPECT_EQ(TopLevel("waiting gump"), 0);
    // Checks the second box and then the third; the second must go off again by itself.
    press(menu->boxes[1]);
    press(menu->boxes[2]);
    EXPECT_EQ((std::vector<int>{menu->boxes[0]->checked, menu->boxes[1]->checked, menu->boxes[2]->checked}),
              (std::vector<int>{0, 0, 1}));
    press(menu->boxes[2]); // the checked box stays checked
    EXPECT_EQ(menu->boxes[2]->checked, 1);
    press(buttons(menu)[1]);
    EXPECT_EQ(TopLevel("stringpicker gump"), 0);
    // Choices count from 1, leaving 0 for a cancel: the box at index 2 answers 3, with graphic
    // 0x100 + 2 = 0x102.
    EXPECT_EQ(answers(2).back(), (Answer{0xBEE, 2, 3, 0x102, 0}));

    menu = open(3, 3);
    // Pressed over a check box and not over the empty frame, so the right click must cancel from
    // there too.
    const auto [rx, ry] = centre(menu->boxes[0]);
    MouseManager::OnRButtonDown(rx, ry);
    MouseManager::OnRButtonUp(rx, ry);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(TopLevel("stringpicker gump"), 0) << "a right click cancels";
    EXPECT_EQ(answers(3).back(), (Answer{0xBEE, 3, 0, 0, 0}));

    // 200 entries: as many as fit with the buttons under them; the last shown one answers.
    menu = open(4, 200);
    ASSERT_NE(menu, nullptr);
    EXPECT_GE(menu->y, 0);
    EXPECT_LE(menu->y + menu->height, g_screenHeight);
    EXPECT_GT(menu->boxes.size(), 3u);
    EXPECT_LT(menu->boxes.size(), 200u);
    for (CGump* b : buttons(menu)) EXPECT_LE(b->ScreenRectangle().bottom, g_screenHeight);
    // Saved now because accepting destroys the menu. As choices count from 1, the number of boxes
    // is also the answer of the last one: with 20 shown it would be choice 20 and graphic 0x100 +
    // 19 = 0x113.
    const std::size_t last = menu->boxes.size();
    press(menu->boxes.back());
    press(buttons(menu)[1]);
    EXPECT_EQ(answers(4).back(), (Answer{0xBEE, 4, static_cast<std::uint16_t>(last),
                                         static_cast<std::uint16_t>(0x100 + last - 1), 0}));
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
}

TEST_F(ServerChoices, HuesQueriesAndServerGumpsOpenTheirWindows) {
    Dispatch(qxtest::HuePickerPacket(0x40000D00, 0x0FAB, 0x0EED));
    ASSERT_EQ(TopLevel("hue gump"), 1);
    // The newest window is in front, and the count just above shows it is the hue window, which
    // the unchecked cast relies on.
    auto* hue = static_cast<CHueGump*>(CGumpManager::frontGump);
    EXPECT_TRUE(hue->dyeMode);
    EXPECT_EQ(hue->serial, 0x40000D00u);
    EXPECT_EQ(hue->echoed, 0x0FAB);

    Dispatch(qxtest::StringQueryPacket(0x33, 4, "Name?", 1, 2, 500, "a number"));
    ASSERT_NE(CGumpManager::modalGump, nullptr);
    auto* query = static_cast<CStringQueryGump*>(CGumpManager::modalGump);
    EXPECT_STREQ(query->name, "Stringquery gump");
    EXPECT_EQ(query->style, 1);
    EXPECT_EQ(query->inputKind, 2);
    ASSERT_NE(query->field, nullptr);
    EXPECT_EQ(query->field->maximum, 500);

    Bytes g;
    put32(g, 0x77);
    put32(g, 0x1234);
    put32(g, 50);
    put32(g, 60);
    const std::string layout = "{ page 0 }";
    // The length includes the closing zero: 11 for these ten characters. The zero itself must not
    // show up in the recorded layout.
    put16(g, static_cast<std::uint32_t>(layout.size() + 1));
    for (char c : layout) put8(g, static_cast<std::uint8_t>(c));
    put8(g, 0);
    // The empty text in the middle must keep its place, or the third text would move to the second
    // index.
    const std::vector<std::u16string> texts{u"first", u"", u"third text"};
    put16(g, 3);
    for (const auto& t : texts) {
        // The length counts characters, not bytes: "first" is sent as 5 and takes ten bytes.
        put16(g, static_cast<std::uint32_t>(t.size()));
        for (char16_t c : t) put16(g, c);
    }
    Dispatch(qxtest::Variable(0xB0, g));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"gump 50,60 { page 0 } 119 4660"}));
    EXPECT_EQ(recorder.texts, texts);
}

// Counts and lengths that run past the packet: nothing opens, nothing is sent, nothing breaks.
TEST_F(ServerChoices, ShortAndOverlongPacketsAreSkipped) {
    // Drops bytes from the end and writes the new size into the length field, so the packet agrees
    // with itself and only its contents are cut short. 0x95 has no length field; its bytes there
    // are data and stay as they are.
    const auto cut = [](Bytes p, std::size_t drop) {
        p.resize(p.size() - drop);
        if (p[0] != 0x95) {
            p[1] = static_cast<std::uint8_t>(p.size() >> 8);
            p[2] = static_cast<std::uint8_t>(p.size());
        }
        return p;
    };
    const std::vector<Bytes> whole = {
        qxtest::ItemMenuPacket(1, 1, "t", {{0x0EED, 0, "a"}, {0, 0, "b"}}),
        qxtest::StringQueryPacket(1, 1, "q", 1, 1, 10, "d"),
        qxtest::HuePickerPacket(1, 1, 1),
    };
    // Cuts 1, 3, 5 and so on bytes off each packet, with at least four left, so the id and the
    // length field are still whole.
    for (const Bytes& p : whole)
        for (std::size_t drop = 1; drop < p.size() - 3; drop += 2) {
            const Bytes shortened = cut(p, drop);
            if (shortened[0] == 0xAB && drop <= 2) continue; // only the description's end is lost
            const Bytes handled = qxtest::AsHandled(shortened);
            GetPacketHandler(handled[0])(handled);
        }
    // The map gump from SetUp is the only top-level window, so it must still be the front one.
    EXPECT_EQ(CGumpManager::frontGump, GraphicManager::pMapGump) << "no window opened";
    EXPECT_FALSE(CApp::IsTargeting());

    // Counts far past the packet for every counted id.
    for (std::uint8_t id : {0x74, 0x7C, 0x9E, 0xAB, 0xB0, 0xB4}) {
        // With the first 24 bytes all 0xFF, a count read there is as large as its field allows,
        // far more than the 28 bytes of payload could hold.
        Bytes b(24, 0xFF);
        put32(b, 0);
        Dispatch(qxtest::Variable(id, b));
    }
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(CGumpManager::frontGump, GraphicManager::pMapGump);
    EXPECT_TRUE(Received(0x6C, 0).empty());
}

// Global because a packet handler is a plain function and cannot capture the test's own variables.
std::vector<std::string> g_lines;
void recordLine(std::span<const std::uint8_t> p) {
    std::string text;
    // The spoken text starts at byte 44 and ends at its zero or at the packet's end, whichever
    // comes first.
    for (std::size_t i = 44; i < p.size() && p[i]; ++i) text.push_back(static_cast<char>(p[i]));
    g_lines.push_back(text);
}

// Runs each choice in both directions: a word makes the shard send its request, the client
// answers, and the shard says in speech what it understood. That speech is compared, so the
// answers are judged from the shard's side.
TEST_F(ServerChoices, TheShardsWordsOpenEachChoiceAndItTellsTheAnswersBack) {
    shard.OnPacket([](qxtest::TestShard& s, const Bytes& p) { qxtest::AnswerChoice(s, p); });
    // The handler table outlives this test, so the replaced handler is kept and put back at the
    // end.
    const PacketHandler speech = SetPacketHandler(0x1C, &recordLine);
    g_lines.clear();
    // Sends the word and waits until the window or the targeting it should bring has appeared.
    const auto ask = [&](const char* word, const std::function<bool()>& shown) {
        EXPECT_TRUE(qxtest::SendChoiceRequest(shard, word));
        EXPECT_TRUE(qxtest::PollClientUntil(shown)) << word;
    };
    // Lines pile up over the test, so each step asks for one more than the last and looks at the
    // newest.
    const auto lines = [&](std::size_t n) {
        qxtest::PollClientUntil([&] { return g_lines.size() >= n; });
        return g_lines;
    };
    ask("target", [] { return CApp::IsTargeting(); });
    SendTargetCancel();
    EXPECT_EQ(lines(1).back(), "You cancelled the target.");
    ask("menu", [&] { return TopLevel("objpicker gump") == 1; });
    CGumpManager::frontGump->OnRButtonUp(1, 1);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(lines(2).back(), "You chose nothing.");
    ask("choose", [&] { return TopLevel("stringpicker gump") == 1; });
    auto* menu = static_cast<StringPickerGump*>(CGumpManager::modalGump);
    // Pressed through the box's own methods, with no hit test. Index 1 is the second entry, which
    // the shard reports as "entry 2".
    menu->boxes[1]->OnLButtonDown(1, 1);
    menu->boxes[1]->OnLButtonUp(1, 1);
    OnMenuAccept(menu);
    EXPECT_EQ(lines(3).back(), "You chose entry 2.");
    ask("query", [&] { return TopLevel("Stringquery gump") == 1; });
    auto* query = static_cast<CStringQueryGump*>(CGumpManager::modalGump);
    for (char c : std::string("Star")) query->field->OnKey(c);
    // Key 13 is Enter, which sends the typed text.
    query->field->OnKey(13);
    EXPECT_EQ(lines(4).back(), "You answered: Star");
    ask("dye", [&] { return TopLevel("hue gump") == 1; });
    static_cast<CHueGump*>(CGumpManager::frontGump)->Accept();
    EXPECT_EQ(lines(5).back(), "You chose hue 3.");
    // A word that stands for no choice is turned down when it is sent, so there is nothing to wait
    // for.
    EXPECT_FALSE(qxtest::SendChoiceRequest(shard, "hello"));
    SetPacketHandler(0x1C, speech);
}

} // namespace
