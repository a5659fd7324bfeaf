// The drag window on the generated world: its picture, where a release drops the item in hand (or
// refuses it with sound 81, or does nothing), the right button walking through it, the greeting
// card, the server's answers and the window's life.
#include "audio/SoundManager.h"
#include "audio/StreamBuf.h"
#include "core/CApp.h"
#include "core/BusyLock.h"
#include "core/CDHDCache.h"
#include "core/FileManager.h"
#include "core/Config.h"
#include "fixtures/ArtWriter.h"
#include "fixtures/ContainerArt.h"
#include "fixtures/InstallWriter.h"
#include "fixtures/WorldWriter.h"
#include "gumps/GumpManager.h"
#include "gumps/MapGump.h"
#include "gumps/MouseManager.h"
#include "net/ClientSock.h"
#include "net/WorldHandlers.h"
#include "platform/clock.h"
#include "render/DrawManager.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "support/GumpTestSupport.h"
#include "support/ShardItems.h"
#include "support/TestShard.h"
#include "support/WorldPackets.h"
#include "support/WorldScene.h"
#include "windows/ContainerGump.h"
#include "windows/DragGump.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"
#include "world/TileData.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace {

using namespace qxfix::containers;
using qxfix::world::kStartX;
using qxfix::world::kStartY;
using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> g_sent;
// The bytes are copied because the span only views the sender's buffer. Tests read them after the
// call has returned.
void capture(std::span<std::uint8_t> p) { g_sent.emplace_back(p.begin(), p.end()); }

constexpr std::uint32_t kGuard = 0x00000BEE;
constexpr int kRug = 0x0AB0; // 150 x 40: wider than the backpack's item area
constexpr int kPlainPile = 0x0AB2, kSurfacePile = 0x0AB4, kNoArt = 0x0AB6;
// Land whose corners (x + 1, y) and (x, y + 1) lie at 5 and -2.
constexpr int kSlopeX = kStartX - 2, kSlopeY = kStartY + 2;

// The map cell's height in the generated map (blocks of 8 x 8 cells behind a 4-byte header).
void setMapZ(Bytes& map, int x, int y, std::int8_t z) {
    // Blocks run down the map first, 512 to a column, and take 196 bytes: the header and 64 cells
    // of 3 bytes, the height last. For x 9, y 2 the block is 512 and the cell 2 * 8 + 1 = 17, so
    // the height is at 512 * 196 + 4 + 51 + 2 = 100409. A height of -2 is stored as 0xFE.
    const std::size_t block = static_cast<std::size_t>((x >> 3) * 512 + (y >> 3));
    map[block * 196 + 4 + static_cast<std::size_t>(((y & 7) * 8 + (x & 7)) * 3) + 2] = static_cast<std::uint8_t>(z);
}

qxfix::InstallOptions installOptions() {
    qxfix::InstallOptions options;
    auto& art = options.gameData.items[4];
    // One non-zero colour fills the whole rectangle, so the art has no transparent holes and its
    // size alone decides where it can be hit.
    const auto square = [](int w, int h) {
        return qxfix::IndexedItem::Of(
            qxfix::MakeStaticArtFromPixels(w, h, std::vector<std::uint16_t>(static_cast<std::size_t>(w) * h, 0x1234)));
    };
    // Art for a graphic is stored at 0x4000 plus its number. kNoArt gets none, so it has to fall
    // back on the art of graphic 0 set below.
    qxfix::SetItem(art, 0x4000 + kRug, square(150, 40));
    qxfix::SetItem(art, 0x4000 + kPlainPile, square(30, 20));
    qxfix::SetItem(art, 0x4000 + kSurfacePile, square(30, 20));
    qxfix::SetItem(art, 0x4000, square(9, 7)); // what an item without art of its own shows
    options.tileData.items[kRug] = {0, 5, 0, 0, 0, 0, 0, 0, "rug"};
    options.tileData.items[kPlainPile] = {0x800, 1, 0, 0, 0, 0, 0, 1, "ingot"};
    // The number before the name is the height. The boards differ from the ingots by the 0x200
    // flag and a height of 2, and that 2 is the z expected when something is put on top of them at
    // z 0.
    options.tileData.items[kSurfacePile] = {0x800 | 0x200, 1, 0, 0, 0, 0, 0, 2, "board"};
    // The drop on this tile is expected at z 1: the corners 5 and -2 have a mean of 1.5, which is
    // cut to a whole number.
    setMapZ(options.gameData.map, kSlopeX + 1, kSlopeY, 5);
    setMapZ(options.gameData.map, kSlopeX, kSlopeY + 1, -2);
    return options;
}

std::vector<int> soundsPlaying() {
    std::vector<int> out;
    // A sound held by two voices is listed twice, so comparing with a one-element list also proves
    // that nothing else is playing.
    for (int i = 0; i < SoundManager::kVoices; ++i)
        if (SoundManager::Voice(i)->Sound() != CStreamBuf::kFree) out.push_back(SoundManager::Voice(i)->Sound());
    return out;
}

// 0x08 with its fields, as BuildDropItem lays it out.
Bytes dropBytes(std::uint32_t serial, int x, int y, int z, std::uint32_t container) {
    // The packet has 1 + 4 + 2 + 2 + 1 + 4 = 14 bytes. In the cases below a drop on the ground has
    // 0xFFFFFFFF as its container, and a drop onto a body or into a backpack has 0xFFFF for both
    // coordinates.
    Bytes b{0x08};
    qxtest::put32(b, serial);
    qxtest::put16(b, static_cast<std::uint32_t>(x));
    qxtest::put16(b, static_cast<std::uint32_t>(y));
    qxtest::put8(b, static_cast<std::uint32_t>(z));
    qxtest::put32(b, container);
    return b;
}

// Gives a test an entered world with the player at the start tile, a game view and a sink that
// records packets instead of sending them. A typical test creates items, picks one up, releases it
// through ReleaseAt and checks the Outcome.
class Drag : public ::testing::Test {
protected:
    void SetUp() override {
        // The data of an install an earlier test started would stay in use.
        CDHDCache::shutdown();
        FileManager::shutdown();
        scene = std::make_unique<qxtest::WorldScene>(installOptions());
        g_pBusyLock = new BusyLock;
        SoundManager::CSoundManager();
        SoundManager::Init(1);
        // Set before the mouse manager starts, because the tests feed it moves and buttons by
        // hand.
        cfg::MouseThread = false;
        MouseManager::startup();
        CGumpManager::startup();
        GraphicManager::pMapGump = new CMapGump;
        // The sink is in place before the player enters, so packets from entering land in g_sent
        // as well; PickUp and ReleaseAt clear the list before anything is counted.
        SetWorldPacketSink(&capture);
        g_bLoggedIn = true;
        Enter(kStartX, kStartY);
    }
    void TearDown() override {
        // Windows go first, while the game view and the world they may refer to still exist; the
        // scene is released after them.
        CGumpManager::CloseAllGumps();
        CGumpManager::DrainDeferredDeletes();
        delete GraphicManager::pMapGump;
        CObjectManager::holding = false;
        scene.reset();
        // Enter looks at this pointer to choose between building the world and moving the player,
        // so it must be null again before the next test's SetUp.
        pPlayerObject = nullptr;
        SetWorldPacketSink(nullptr);
        SoundManager::shutdown();
        // The greeting card test turns this on, and as a global it would otherwise stay on for
        // later tests.
        cfg::EnableMessenger = false;
    }

    // The first call enters the world; later ones move the player within what is streamed.
    void Enter(int x, int y) {
        if (!pPlayerObject) {
            scene->Enter(x, y, 0);
            return;
        }
        pPlayerObject->AddToWorld(x, y, 0);
        // Moving the player object does not go through the scene, so the map's own position is set
        // to match by hand.
        MapManager::position = pPlayerObject->location;
    }
    static CDynamicObj* Item(std::uint32_t serial, int graphic, int x, int y, int z = 0, int amount = 1,
                             std::uint16_t hue = 0) {
        // The object is created by the client's own handling and then looked up by serial, so a
        // null result means that it never came to be. Tests assert on that before using it.
        CObjectManager::HandleMove(serial, graphic, 0, amount, x, y, z, 0, hue, 0);
        return CObjectManager::FindObject(serial);
    }
    // Picks the item up: the pick-up request goes out and the drag window comes.
    CDragGump* PickUp(CDynamicObj* item, int amount = 0) {
        CObjectManager::GetObject(item, amount);
        // Drops the pick-up request from the record, so that a test which reads g_sent afterwards
        // sees just what the release sent.
        g_sent.clear();
        CGump* g = g_pDragGump;
        // The pointer is checked for being set, live and a drag window before the cast. A pick-up
        // that opened no window gives null, which callers assert on.
        return g && MemoryManager::isLive(g) && g->IsDragGump() ? static_cast<CDragGump*>(g) : nullptr;
    }
    // A new item beside the player, the whole of it picked up.
    CDragGump* PickUpNew(int graphic, int amount = 1, std::uint16_t hue = 0) {
        // The serial follows from the graphic, so a test can work out the expected packet: the
        // rug, 0x0AB0, gets 0x40000900 + 0x0AB0 = 0x400013B0. Cases that use the same graphic
        // reuse the serial, which works because the earlier item left the world when it was picked
        // up.
        return PickUp(Item(0x40000900 + static_cast<std::uint32_t>(graphic), graphic, kStartX, kStartY - 1, 0, amount,
                           hue),
                      amount);
    }
    static void Release(int x, int y) {
        // The move comes first so that the manager already has the mouse at the release point when
        // the button goes up.
        MouseManager::OnMouseMove(x, y);
        MouseManager::OnLButtonUp(x, y);
    }
    // A play-window point where the object is the one picked, rows from its middle down, then up.
    static std::pair<int, int> On(const CObj* o) {
        // The middle of the rectangle may be transparent or covered by something nearer, so points
        // are tried until the client's own picking returns this object.
        const ScreenRect r = o->PlayRect();
        const int middle = (r.top + r.bottom) / 2;
        for (int i = 0; i < r.bottom - r.top; ++i) {
            // Rows go down from the middle, then up from just above it. With top 10 and bottom 15
            // the middle is 12 and the order is 12, 13, 14, 11, 10, so each row is tried once.
            const int y = middle + i < r.bottom ? middle + i : middle - (i - (r.bottom - middle)) - 1;
            for (int x = r.left; x < r.right; ++x)
                if (CObjectManager::GetObjAtScreenLoc(x, y) == o) return {x, y};
        }
        // This marks the test failed without stopping it, so the caller goes on with the point 0,
        // 0.
        ADD_FAILURE() << "the object is picked nowhere";
        return {0, 0};
    }
    // A point on a surface whose ground probe (the drag window's half less 22) falls on it too.
    static std::pair<int, int> OnWithProbe(const CObj* o, const CGump* drag) {
        const ScreenRect r = o->PlayRect();
        // Halves are whole numbers. A window of 25 by 15 gives 12 - 22 = -10 and 7 - 22 = -15, so
        // for a picture smaller than 44 pixels the probe lies up and to the left of the mouse.
        const int dx = drag->width / 2 - 22, dy = drag->height / 2 - 22;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (CObjectManager::GetObjAtScreenLoc(x, y) == o && DrawManager::GetDrawItemAtScreenLoc(x + dx, y + dy, 0) == o)
                    return {x, y};
        ADD_FAILURE() << "no point of the object probes it";
        return {0, 0};
    }
    static std::pair<int, int> Middle(const CDrawItem* e) {
        const ScreenRect r = e->PlayRect();
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    static CDrawItem* LandAt(int x, int y) {
        // The table is indexed by the low six bits of the coordinates, so tiles 64 apart share a
        // chain (x 70 and x 6, for example). The full coordinates are therefore compared, and
        // non-land entries skipped. Null means that the tile is not loaded.
        for (CDrawItem* e = DrawMapThingie::table[y & 63][x & 63]; e; e = e->next)
            if (e->IsLand() && e->location.x == x && e->location.y == y) return e;
        return nullptr;
    }
    // The release point whose ground probe falls on the middle of the tile's land.
    static std::pair<int, int> OnGround(const CGump* drag, int x, int y) {
        const auto [lx, ly] = Middle(LandAt(x, y));
        // Takes off the offset that the window adds for its probe, so the probe ends on the middle
        // of the land. The tile has to be loaded, as LandAt's result is used directly.
        return {lx - (drag->width / 2 - 22), ly - (drag->height / 2 - 22)};
    }

    // What one release led to: the packets sent, whether sound 81 and no other was playing, and
    // whether a drag window still exists. A release that does nothing has no packets, no refusal
    // and the item still in hand.
    struct Outcome {
        std::vector<Bytes> sent;
        bool refused = false;
        bool inHand = false;
    };
    Outcome ReleaseAt(std::pair<int, int> at) {
        g_sent.clear();
        // Voices are freed first, so a sound left from picking up or from an earlier case cannot
        // be taken for this release's answer.
        for (int i = 0; i < SoundManager::kVoices; ++i) SoundManager::Voice(i)->Free();
        Release(at.first, at.second);
        // A finished window may only be queued for deletion, so the queue is drained before
        // g_pDragGump is read.
        CGumpManager::DrainDeferredDeletes();
        Outcome o;
        o.sent = g_sent;
        o.refused = soundsPlaying() == std::vector<int>{81};
        o.inHand = g_pDragGump != nullptr;
        return o;
    }

    std::unique_ptr<qxtest::WorldScene> scene;
    // Being a member, the fake clock is in place before SetUp runs and stays until after TearDown,
    // so the client's time starts from the same value in each test.
    platform::ScopedFakeClock clock{100000};
};

TEST_F(Drag, DropsOnObjectsSendTheirRequestsOrRefuse) {
    CMobile* guard = scene->AddMobile(kGuard, 400, kStartX + 1, kStartY + 1, 0, 4);
    CDynamicObj* pack = Item(0x40000100, kBackpack, kStartX - 1, kStartY - 2);
    CDynamicObj* far = Item(0x40000101, kBackpack, kStartX - 1, kStartY + 4);
    CDynamicObj* ingots = Item(0x40000102, kPlainPile, kStartX - 1, kStartY + 1, 0, 4);
    CDynamicObj* blue = Item(0x40000103, kPlainPile, kStartX + 1, kStartY - 2, 0, 4, 5);
    CDynamicObj* boards = Item(0x40000104, kSurfacePile, kStartX - 2, kStartY - 1, 0, 4, 5);
    ASSERT_TRUE(guard && pack && far && ingots && blue && boards);
    // These points are found once, before anything is dragged. They stay good for all cases, since
    // nothing answers the requests and the targets do not move.
    const auto player = On(pPlayerObject);
    const auto onPack = On(pack), onFar = On(far), onIngots = On(ingots), onBlue = On(blue),
               onGuard = On(guard);
    const std::uint32_t me = pPlayerObject->serial;
    const int tx = kStartX - 2, ty = kStartY - 1;
    struct Case {
        const char* what;
        int graphic, amount;
        std::pair<int, int> at; // {-1, -1}: on the boards where the ground probe meets them
        std::optional<Bytes> sent; // none: refused with sound 81
    };
    const std::uint32_t dragged = 0x40000900;
    // The two piles of another hue show the difference a surface makes. Ingots will not merge with
    // the blue ones and are refused, but on the boards they go down as a ground drop on top, at z
    // 2. The matching pile is named as the container, with its own tile as the coordinates.
    const Case cases[] = {
        {"the player's own body", kBottle, 1, player, dropBytes(dragged + kBottle, 0xFFFF, 0xFFFF, 0, me)},
        {"a mobile", kBottle, 1, onGuard, dropBytes(dragged + kBottle, 0xFFFF, 0xFFFF, 0, kGuard)},
        {"a backpack", kBottle, 1, onPack, dropBytes(dragged + kBottle, 0xFFFF, 0xFFFF, 0, 0x40000100)},
        {"a backpack too small for the rug", kRug, 1, onPack, std::nullopt},
        {"a backpack out of reach", kBottle, 1, onFar, std::nullopt},
        {"a matching pile", kPlainPile, 3, onIngots,
         dropBytes(dragged + kPlainPile, kStartX - 1, kStartY + 1, 0, 0x40000102)},
        {"a pile of another hue", kPlainPile, 3, onBlue, std::nullopt},
        {"a surface pile of another hue", kPlainPile, 3, {-1, -1},
         dropBytes(dragged + kPlainPile, tx, ty, 2, 0xFFFFFFFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDragGump* drag = PickUpNew(c.graphic, c.amount);
        ASSERT_NE(drag, nullptr);
        // The probe depends on the size of the drag window, so the point on the boards can be
        // worked out only after the pick-up. A negative x marks that case.
        const Outcome o = ReleaseAt(c.at.first < 0 ? OnWithProbe(boards, drag) : c.at);
        if (c.sent) {
            ASSERT_EQ(o.sent.size(), 1u);
            EXPECT_EQ(o.sent[0], *c.sent);
            EXPECT_FALSE(o.inHand);
            EXPECT_FALSE(CObjectManager::holding);
        } else {
            EXPECT_TRUE(o.sent.empty());
            EXPECT_TRUE(o.refused);
            EXPECT_TRUE(o.inHand) << "a refusal keeps the item in hand";
            EXPECT_TRUE(CObjectManager::holding);
            // A refused item would stay in hand and get in the way of the next pick-up, so the
            // window is ended by hand.
            CGumpManager::DeleteGump(drag);
        }
        CGumpManager::DrainDeferredDeletes();
    }
}

TEST_F(Drag, GroundDropsKeepToReachAndSightAndTakeTheHeightUnderThem) {
    CDynamicObj* table = Item(0x40000120, kTable, kStartX + 2, kStartY - 2, 10);
    ASSERT_NE(table, nullptr);
    struct Case {
        const char* what;
        int x, y;
        std::optional<int> z; // none: refused
    };
    // The first two cases mark the limit of reach from the player's tile: 3 is accepted and 4
    // refused. The third is two tiles off, so there only the height is in question.
    const Case cases[] = {
        {"three tiles away", kStartX, kStartY - 3, 0},
        {"four tiles away", kStartX, kStartY - 4, std::nullopt},
        {"land with corners 5 and -2", kSlopeX, kSlopeY, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDragGump* drag = PickUpNew(kBottle);
        ASSERT_NE(drag, nullptr);
        const Outcome o = ReleaseAt(OnGround(drag, c.x, c.y));
        if (c.z) {
            ASSERT_EQ(o.sent.size(), 1u);
            EXPECT_EQ(o.sent[0], dropBytes(drag == nullptr ? 0 : 0x40000900 + kBottle, c.x, c.y, *c.z, 0xFFFFFFFF));
        } else {
            EXPECT_TRUE(o.sent.empty());
            EXPECT_TRUE(o.refused);
            CGumpManager::DeleteGump(drag);
        }
        CGumpManager::DrainDeferredDeletes();
    }
    // The table's top: z 10 and height 6.
    CDragGump* drag = PickUpNew(kBottle);
    // The table is two tiles away, within reach. Mouse and probe both have to meet it, and the
    // item then lies on its top, at 10 + 6 = 16.
    const Outcome o = ReleaseAt(OnWithProbe(table, drag));
    ASSERT_EQ(o.sent.size(), 1u);
    EXPECT_EQ(o.sent[0], dropBytes(0x40000900 + kBottle, kStartX + 2, kStartY - 2, 16, 0xFFFFFFFF));
    (void)drag;
}

TEST_F(Drag, AWallOnTheLineRefusesTheGround) {
    using namespace qxfix::world;
    // The world is already entered, so this only moves the player, to two tiles on one side of the
    // wall. The target is one tile beyond it, 3 tiles from the player and within reach, which
    // leaves the wall as the reason for the refusal.
    Enter(kGapWallX + 2, kGapWallY0 + 1);
    CDragGump* drag = PickUpNew(kBottle);
    ASSERT_NE(drag, nullptr);
    const Outcome o = ReleaseAt(OnGround(drag, kGapWallX - 1, kGapWallY0 + 1));
    EXPECT_TRUE(o.sent.empty());
    EXPECT_TRUE(o.refused);
    EXPECT_TRUE(o.inHand);
}

TEST_F(Drag, AnItemWithoutArtShowsTheFallbackArt) {
    CDragGump* drag = PickUpNew(kNoArt);
    ASSERT_NE(drag, nullptr);
    // 9 by 7 is the size given to the art of graphic 0 in installOptions, and no other art made
    // there has it.
    EXPECT_EQ(drag->width, 9);
    EXPECT_EQ(drag->height, 7);
    // Index 3 * 9 + 4 is the pixel at x 4, y 3, the centre of the picture. It shows that the art
    // was drawn and not just measured.
    EXPECT_NE(drag->Frame(0)->Pixels()[3 * 9 + 4], 0);
}

TEST_F(Drag, AReleaseOverNoGumpOrANonTargetDoesNothing) {
    CDragGump* drag = PickUpNew(kBottle);
    ASSERT_NE(drag, nullptr);
    // With the game view hidden there is no gump at the point, so the release has no one to ask.
    // The item stays in hand without the refusal sound.
    GraphicManager::pMapGump->visible = 0; // nothing under the point
    Outcome o = ReleaseAt({300, 200});
    EXPECT_TRUE(o.sent.empty());
    EXPECT_FALSE(o.refused);
    EXPECT_TRUE(o.inHand);
    GraphicManager::pMapGump->visible = 1;
    // This gump runs from 280 to 340 across and 180 to 240 down, so it covers the release point in
    // front of the game view, which is visible again.
    gumptest::TopLevel("not a target", 280, 180, 60, 60);
    o = ReleaseAt({300, 200});
    EXPECT_TRUE(o.sent.empty());
    EXPECT_FALSE(o.refused);
    EXPECT_TRUE(o.inHand);
}

TEST_F(Drag, TheRightButtonWalksThroughTheWindowAndThePressStaysWithIt) {
    CDragGump* drag = PickUpNew(kBottle);
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(MouseManager::GetCapture(), drag);
    MouseManager::OnMouseMove(400, 300);
    // The drag window has the capture and so gets the press first. It must note the press as its
    // own and also hand it to the game view; the checks below cover both sides.
    MouseManager::OnRButtonDown(400, 300);
    EXPECT_EQ(drag->rightButtonHeld, 1);
    EXPECT_TRUE(GraphicManager::pMapGump->rightHeld) << "the game view took the press";
    MouseManager::Update();
    // The window is centred on the mouse: its left edge plus half its width gives the mouse's x
    // again. Update is what moves it, even while the right button is held.
    EXPECT_EQ(drag->x + drag->width / 2, 400) << "the picture follows the mouse";
    MouseManager::OnRButtonUp(400, 300);
    EXPECT_EQ(drag->rightButtonHeld, 0);
    EXPECT_FALSE(GraphicManager::pMapGump->rightHeld);
    EXPECT_EQ(MouseManager::GetCapture(), drag) << "the game view leaves a drag window's capture alone";
}

TEST_F(Drag, TheGreetingCardGreetsAMobileOnlyWithTheMessenger) {
    CMobile* guard = scene->AddMobile(kGuard, 400, kStartX + 1, kStartY + 1, 0, 4);
    ASSERT_NE(guard, nullptr);
    cfg::EnableMessenger = true;
    for (const bool overMobile : {true, false}) {
        MouseManager::OnMouseMove(10, 10);
        // The card is made directly instead of through a pick-up, so no item of the world is
        // involved and ending it has nothing to put back.
        auto* card = new CDragGump(kStackOk);
        card->greetingCard = 1;
        // The second round releases at 20, 20, away from the guard. The card ends there as well,
        // but sends nothing.
        const Outcome o = ReleaseAt(overMobile ? On(guard) : std::pair{20, 20});
        EXPECT_FALSE(o.inHand);
        EXPECT_FALSE(MemoryManager::isLive(card)) << "a release always ends the card";
        if (overMobile) {
            ASSERT_EQ(o.sent.size(), 1u);
            EXPECT_EQ(o.sent[0][0], 0xBB);
        } else {
            EXPECT_TRUE(o.sent.empty());
        }
    }
}

TEST_F(Drag, TheServersRefusalPutsTheItemBackAndALateOneOnlyLowersTheFlag) {
    CDynamicObj* bottle = Item(0x40000130, kBottle, kStartX - 1, kStartY, 0, 1, kBottleHue);
    CDragGump* drag = PickUp(bottle);
    ASSERT_NE(drag, nullptr);
    // Picking up takes the object out of the world, so the old pointer must not be used from here
    // on. The item is looked up again by serial once the refusal has been handled.
    EXPECT_EQ(CObjectManager::FindObject(0x40000130), nullptr);
    // The packet is handed straight to its handler, with no connection involved. The second byte
    // is the reason, and the two calls in this test use different ones.
    HandlePickupRefused(qxtest::AsHandled(Bytes{0x27, 1}));
    CGumpManager::DrainDeferredDeletes();
    EXPECT_FALSE(MemoryManager::isLive(drag));
    EXPECT_FALSE(CObjectManager::holding);
    CDynamicObj* back = CObjectManager::FindObject(0x40000130);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->location.x, kStartX - 1);
    EXPECT_EQ(back->hue, kBottleHue);

    // Dropped before the refusal came: the window has gone and nothing comes back.
    drag = PickUp(back);
    // The drop ends the window and sends its request, but no server is there to put the item down.
    // The refusal that follows therefore finds no window and must not bring the item back.
    ReleaseAt(OnGround(drag, kStartX, kStartY - 1));
    HandlePickupRefused(qxtest::AsHandled(Bytes{0x27, 9}));
    EXPECT_FALSE(CObjectManager::holding);
    EXPECT_EQ(CObjectManager::FindObject(0x40000130), nullptr);
}

TEST_F(Drag, ALostConnectionDeletesTheDragWindow) {
    CDragGump* drag = PickUpNew(kBottle);
    ASSERT_NE(drag, nullptr);
    // The socket is never connected; it exists so that ConnectionLost can be called on it. The
    // loss has to end the drag window and lower the holding flag.
    g_pClientSock = new CClientSock;
    g_bConnectionExpected = true;
    g_pClientSock->ConnectionLost("test");
    CGumpManager::DrainDeferredDeletes();
    EXPECT_FALSE(MemoryManager::isLive(drag));
    EXPECT_EQ(g_pDragGump, nullptr);
    EXPECT_FALSE(CObjectManager::holding);
    // The base TearDown leaves these globals alone, so the test restores them itself.
    g_bConnectionExpected = false;
    delete g_pClientSock;
    g_pClientSock = nullptr;
}

// Against the test shard: the pick-up refused with 0x27, and a pile taken in part, put down,
// merged again and dropped into the backpack.
class DragOnShard : public Drag {
protected:
    void SetUp() override {
        Drag::SetUp();
        // Packets must now go out through the socket, so the recording sink is taken away.
        // Outcome::sent stays empty in these tests, and they check the world instead.
        SetWorldPacketSink(nullptr);
        // The responder is attached before the client connects, so that no early packet goes
        // unanswered.
        shard.OnPacket([this](qxtest::TestShard& s, const Bytes& p) { items.Answer(s, p); });
        ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
        items.Reset(kStartX, kStartY, 0);
        items.Enter(shard);
        // Arrival is not immediate, so the client is polled until the table is in the world. A
        // failed assert here keeps the test body from running on a half-filled scene.
        ASSERT_TRUE(qxtest::PollClientUntil([] { return CObjectManager::FindObject(qxtest::kTableSerial) != nullptr; }));
    }
    void TearDown() override {
        // The socket goes before the base TearDown, so no packet can arrive for a world that is
        // being taken down.
        delete g_pClientSock;
        g_pClientSock = nullptr;
        Drag::TearDown();
    }
    static CDynamicObj* Find(std::uint32_t serial) { return CObjectManager::FindObject(serial); }

    qxtest::ItemResponder items;
    qxtest::TestShard shard; // stops before the responder goes
};

TEST_F(DragOnShard, TheRefusedItemReturnsWhereItLay) {
    CDynamicObj* bottle = Find(qxtest::kBoltedBottleSerial);
    ASSERT_NE(bottle, nullptr);
    // A copy, because the object leaves the world on the pick-up and its own location can no
    // longer be read afterwards.
    const WorldLoc was = bottle->location;
    CDragGump* drag = PickUp(bottle);
    ASSERT_NE(drag, nullptr);
    // The shard's refusal is what lowers the flag here, as nothing has been released.
    ASSERT_TRUE(qxtest::PollClientUntil([] { return !CObjectManager::holding; }));
    CGumpManager::DrainDeferredDeletes();
    EXPECT_FALSE(MemoryManager::isLive(drag));
    CDynamicObj* back = Find(qxtest::kBoltedBottleSerial);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->location.x, was.x);
    EXPECT_EQ(back->location.y, was.y);
}

TEST_F(DragOnShard, APartOfThePileComesAwayGoesDownMergesAndGoesIntoTheBackpack) {
    CDynamicObj* coins = Find(qxtest::kGroundCoinsSerial);
    ASSERT_NE(coins, nullptr);
    // 120 coins are taken from a pile of 500. The part in hand keeps the pile's serial, and the
    // 380 left behind get a new one from the shard.
    CObjectManager::GetObject(coins, 120);
    CGump* drag = g_pDragGump;
    ASSERT_NE(drag, nullptr);
    // The rest stays behind under a serial of its own.
    CDynamicObj* rest = nullptr;
    ASSERT_TRUE(qxtest::PollClientUntil([&] {
        // The new serial is not known beforehand, so the rest is recognised by its graphic and its
        // amount, 500 - 120 = 380.
        for (CDynamicObj* o = g_objects.dynamic.head; o; o = g_objects.dynamic.Next(o))
            if (o->graphic == kCoins && o->amount == 380) rest = o;
        return rest != nullptr;
    }));
    // The serial is kept instead of the pointer, because the object is replaced or removed in the
    // steps that follow.
    const std::uint32_t restSerial = rest->serial;

    // Three tiles up is the furthest the ground still accepts. The part comes back under the
    // original serial once the shard has answered.
    ReleaseAt(OnGround(drag, kStartX, kStartY - 3));
    ASSERT_TRUE(qxtest::PollClientUntil([] { return Find(qxtest::kGroundCoinsSerial) != nullptr; }));
    EXPECT_EQ(Find(qxtest::kGroundCoinsSerial)->amount, 120);
    EXPECT_EQ(Find(qxtest::kGroundCoinsSerial)->location.y, kStartY - 3);

    drag = PickUp(Find(qxtest::kGroundCoinsSerial), 120);
    ASSERT_NE(drag, nullptr);
    // Dropped on the matching pile, the 120 join the 380 to make 500 again. The rest's serial
    // survives and the dropped one disappears.
    ReleaseAt(On(Find(restSerial)));
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return Find(restSerial) && Find(restSerial)->amount == 500; }));
    EXPECT_EQ(Find(qxtest::kGroundCoinsSerial), nullptr);

    drag = PickUp(Find(restSerial), 500);
    ASSERT_NE(drag, nullptr);
    ReleaseAt(On(Find(qxtest::kGroundBackpackSerial)));
    // The pile is found by serial again, now with a parent, which shows that it lies in a
    // container and not on the ground. The next check names that container.
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return Find(restSerial) && Find(restSerial)->parent; }));
    EXPECT_EQ(static_cast<CDynamicObj*>(Find(restSerial)->parent)->serial, qxtest::kGroundBackpackSerial);
    EXPECT_FALSE(CObjectManager::holding);
}

class DragPicture : public ::testing::Test {
protected:
    void SetUp() override {
        gumptest::Start();
        // Tile data is needed even without a world, because Picture copies the item's flags from
        // it into the pick-up record.
        TileData::LoadImage(qxfix::MakeTileDataFile(qxfix::WorldTileData()));
    }
    void TearDown() override {
        CGumpManager::CloseAllGumps();
        CGumpManager::DrainDeferredDeletes();
        CObjectManager::holding = false;
    }
    static CDragGump* Picture(int graphic, int amount) {
        // The record is cleared and filled as a pick-up would leave it, since the drag window's
        // constructor takes no arguments and gets the item from here. Nothing has to be in the
        // world.
        CObjectManager::pickUp = {};
        CObjectManager::pickUp.serial = 0x40000001;
        CObjectManager::pickUp.graphic = static_cast<std::uint16_t>(graphic);
        CObjectManager::pickUp.amount = static_cast<std::uint16_t>(amount);
        CObjectManager::pickUp.tileFlags = TileData::Item(graphic).flags;
        return new CDragGump;
    }
    // Pixels lie row by row, so x and y must be inside the gump; for a window 25 wide, the pixel
    // at 22, 10 has index 10 * 25 + 22 = 272.
    static Color16 Pixel(const CGump* g, int x, int y) { return g->Frame(0)->Pixels()[y * g->width + x]; }
};

TEST_F(DragPicture, CoinsGoByAmountAndPilesAreDrawnTwice) {
    CDragGump* one = Picture(kCoins, 1);
    EXPECT_EQ(one->width, 10);
    EXPECT_EQ(one->height, 8);
    // Coins change picture with the amount: one shows art of 10 by 8, while three show the next
    // art, 16 by 12, with 5 pixels added each way for the second copy.
    CDragGump* three = Picture(kCoins, 3);
    EXPECT_EQ(three->width, 16 + 5) << "art + 1, drawn twice";
    EXPECT_EQ(three->height, 12 + 5);
    CDragGump* arrows = Picture(kArrows, 10);
    ASSERT_EQ(arrows->width, 25);
    ASSERT_EQ(arrows->height, 15);
    EXPECT_NE(Pixel(arrows, 10, 5), 0) << "the first copy";
    // One copy is 20 by 10, so the point 22, 10 lies outside the first and can only come from the
    // second. The point 0, 14 below is outside both: the second starts at x 5, and the first ends
    // at row 9.
    EXPECT_NE(Pixel(arrows, 22, 10), 0) << "the second copy, 5 pixels on";
    EXPECT_EQ(Pixel(arrows, 0, 14), 0) << "the key colour stays";
    EXPECT_EQ(std::string(arrows->name), "drag gump");
    EXPECT_FALSE(arrows->IsClosable());
    CDragGump* single = Picture(kArrows, 1);
    EXPECT_EQ(single->width, 20) << "one arrow is drawn once";
    for (CDragGump* g : {one, three, arrows, single}) CGumpManager::DeleteGump(g);
}

TEST_F(DragPicture, OnlyTheNewestWindowIsTheDragWindow) {
    CDragGump* first = Picture(kBottle, 1);
    CDragGump* second = Picture(kBottle, 1);
    EXPECT_EQ(g_pDragGump, second);
    // A window's end may clear g_pDragGump only if it names that same window. Otherwise deleting
    // the older one would make the client lose track of the item still being dragged.
    CGumpManager::DeleteGump(first);
    EXPECT_EQ(g_pDragGump, second) << "an older window's end leaves the newer one named";
    CGumpManager::DeleteGump(second);
    EXPECT_EQ(g_pDragGump, nullptr);
}

} // namespace
