// The container window on the generated world's containers: click timing, drops, composition,
// sounds, the world model's calls and the window's life.
#include "audio/SoundManager.h"
#include "audio/StreamBuf.h"
#include "core/BusyLock.h"
#include "core/CApp.h"
#include "core/Config.h"
#include "fixtures/ContainerArt.h"
#include "fixtures/TileDataWriter.h"
#include "fixtures/WorldWriter.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "net/ClientSock.h"
#include "net/DispatchTable.h"
#include "net/WorldHandlers.h"
#include "platform/clock.h"
#include "render/DrawManager.h"
#include "render/HueManager.h"
#include "support/GumpTestSupport.h"
#include "support/WorldPackets.h"
#include "windows/ContainerGump.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"
#include "world/TileData.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

namespace {

using namespace qxfix::containers;
using Bytes = std::vector<std::uint8_t>;

// Packets sent by the client, oldest first. Tests clear it before each step so that back() or the
// size speaks for that step alone.
std::vector<Bytes> g_sent;
// Copies the bytes, since the span only refers to the sender's buffer.
void capture(std::span<std::uint8_t> p) { g_sent.emplace_back(p.begin(), p.end()); }

constexpr std::uint32_t kPack = 0x40000100, kCoinSerial = 0x40000101, kBottleSerial = 0x40000102;

// Fixture with the player at (100, 100), sound running and outgoing packets captured. Pack() and
// Put() create items through the world model's own handlers, and Open() puts a window on a
// container. Most tests then call the window directly with coordinates inside it; those about
// mouse routing go through MouseManager with screen coordinates.
class Container : public ::testing::Test {
protected:
    void SetUp() override { StartWith({}); }
    // Kept apart from SetUp so that a derived fixture can start with additional gump art.
    void StartWith(const std::vector<gumptest::Art>& arts) {
        gumptest::Start(arts);
        TileData::LoadImage(qxfix::MakeTileDataFile(qxfix::WorldTileData()));
        g_pBusyLock = new BusyLock;
        SoundManager::CSoundManager();
        // Sound has to run before a window is made, because opening and closing a container both
        // play one.
        SoundManager::Init(1);
        SetWorldPacketSink(&capture);
        g_sent.clear();
        pPlayerObject = new CPlayerMobile(0x1000, 400, 0);
        MapManager::position = {100, 100, 0};
        pPlayerObject->AddToWorld(100, 100, 0);
        DrawManager::RecenterTable();
    }
    void TearDown() override {
        // Closing the windows comes first, while the packet sink and the sound manager are still
        // there for whatever closing sends or plays.
        gumptest::CloseWindowsAndWorld();
        SetWorldPacketSink(nullptr);
        SoundManager::shutdown();
    }

    // Places the item on the ground one tile east of the player unless told otherwise. The result
    // is null if the object is missing or is not a container, since the cast would be wrong then.
    static CContainerObj* Pack(std::uint32_t serial = kPack, int x = 101, int y = 100, int graphic = kBackpack) {
        CObjectManager::HandleMove(serial, graphic, 0, 1, x, y, 0, 0, 0, 0);
        CDynamicObj* o = CObjectManager::FindObject(serial);
        return o && o->IsContainerLike() ? static_cast<CContainerObj*>(o) : nullptr;
    }
    // The x and y are positions inside the container's window, not tiles. The container must
    // already exist, and by default it is the one Pack() makes.
    static CDynamicObj* Put(std::uint32_t serial, int graphic, int x, int y, std::uint32_t into = kPack, int amount = 1,
                            std::uint16_t hue = 0) {
        CObjectManager::HandleAddToContainer(serial, graphic, 0, amount, x, y, into, hue);
        return CObjectManager::FindObject(serial);
    }
    static CContainerGump* Open(CContainerObj* c, int art = kBackpackArt) {
        return static_cast<CContainerGump*>(CGumpManager::OpenGump(c, art, nullptr, true));
    }
    // Lists the sound number of each voice in use, in voice order. A sound stays in the list until
    // its voice is freed.
    static std::vector<int> SoundsPlaying() {
        std::vector<int> out;
        for (int i = 0; i < SoundManager::kVoices; ++i)
            if (SoundManager::Voice(i)->Sound() != CStreamBuf::kFree) out.push_back(SoundManager::Voice(i)->Sound());
        return out;
    }
    // Reads the window's composed picture, frame 0, and does not look at the screen.
    static Color16 Pixel(CContainerGump* g, int x, int y) {
        const FrameBitmap* f = g->Frame(0);
        return f->Pixels()[y * f->width + x];
    }

    // Click timing depends only on the advances made in the tests, and never on how fast they run.
    platform::ScopedFakeClock clock{100000};
};

// The press at the bottle's centre; the bottle lies at (100, 90), 12 x 22.
constexpr int kBottleX = 106, kBottleY = 101;

// One window, three outcomes told apart by time: a short click asks for the name (0x09), two
// clicks use the item (0x06) and a long press picks it up (0x07).
TEST_F(Container, ClicksComeFromTheTickUseFromTwoPressesAndAHeldPressPicksUp) {
    CContainerObj* pack = Pack();
    Put(kBottleSerial, kBottle, 100, 90);
    CContainerGump* g = Open(pack);
    ASSERT_NE(g, nullptr);
    const auto press = [g] { g->OnLButtonDown(kBottleX, kBottleY); };
    const auto release = [g] { g->OnLButtonUp(kBottleX, kBottleY); };
    // Gives the id of the last packet, or 0 if nothing was sent.
    const auto sent = [] { return g_sent.empty() ? 0 : g_sent.back()[0]; };

    press();
    clock->advance(100);
    release();
    g->HandleMouseTick();
    EXPECT_EQ(sent(), 0); // released early: the click waits for the double-click time
    // 550 milliseconds after the press the double-click time is over, so the tick sends the click
    // that was held back.
    clock->advance(450);
    g->HandleMouseTick();
    EXPECT_EQ(sent(), 0x09);

    g_sent.clear();
    // A long pause, so that the next press is not taken as the second half of the click before it.
    clock->advance(1000);
    press();
    clock->advance(50);
    release();
    clock->advance(50);
    press();
    clock->advance(50);
    release();
    EXPECT_EQ(sent(), 0x06); // two presses use the item
    // The tick runs once more, well after the double click, to show that no held-back single click
    // is sent in addition.
    clock->advance(1000);
    g->HandleMouseTick();
    EXPECT_EQ(g_sent.size(), 1u);

    g_sent.clear();
    press();
    clock->advance(600);
    g->HandleMouseTick();
    EXPECT_EQ(sent(), 0x07); // held past the double-click time: picked up
}

TEST_F(Container, AReleaseAfterTheDoubleClickTimeClicksAtOnceAndTargetingHandsTheItemOver) {
    CContainerObj* pack = Pack();
    CDynamicObj* bottle = Put(kBottleSerial, kBottle, 100, 90);
    CContainerGump* g = Open(pack);
    // Held without moving while the tick has nothing to do (an item in hand), released late.
    g->OnLButtonDown(kBottleX, kBottleY);
    clock->advance(600);
    // Resets the press by hand to the state of a window whose tick has done nothing, so the late
    // release alone must produce the click.
    g->click.dragStarted = false;
    g->click.state = 0;
    g->OnLButtonUp(kBottleX, kBottleY);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0][0], 0x09);

    // The callback is a lambda without captures, which can reach a static variable but not an
    // ordinary local.
    static CDynamicObj* picked;
    picked = nullptr; // a repeat finds the last run's pick
    CApp::BeginTargeting();
    CApp::SetTargetCallback([](CDynamicObj* o, int, int, int) { picked = o; });
    g_sent.clear();
    g->OnLButtonDown(kBottleX, kBottleY);
    g->OnLButtonUp(kBottleX, kBottleY);
    g->OnLButtonDown(kBottleX, kBottleY);
    g->OnLButtonUp(kBottleX, kBottleY); // a double click does nothing while targeting
    // Both lists stay empty: while targeting, the pair neither uses the item nor hands it over.
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(picked, nullptr);
    // Separates the next press from the two before it, so it counts as a single click.
    clock->advance(1000);
    g->OnLButtonDown(kBottleX, kBottleY);
    g->OnLButtonUp(kBottleX, kBottleY);
    clock->advance(600);
    g->HandleMouseTick();
    // The click that would otherwise ask for the name goes to the callback instead, and only once
    // the double-click time has passed.
    EXPECT_EQ(picked, bottle);
    EXPECT_TRUE(g_sent.empty());
    // The callback is static and would otherwise stay set for the tests that follow.
    CApp::SetTargetCallback(nullptr);
    CApp::EndTargeting();
}

TEST_F(Container, AMoveOfMoreThanFourPixelsPicksUpAtOnce) {
    CContainerObj* pack = Pack();
    Put(kBottleSerial, kBottle, 100, 90);
    CContainerGump* g = Open(pack);
    g->OnLButtonDown(kBottleX, kBottleY);
    // Four pixels on both axes at once is not enough, though the diagonal is about 5.7. Each axis
    // is therefore measured by itself, and the fifth pixel on one of them starts the pick-up.
    g->HandleMouseDrag(kBottleX + 4, kBottleY - 4);
    EXPECT_TRUE(g_sent.empty());
    g->HandleMouseDrag(kBottleX + 5, kBottleY);
    ASSERT_FALSE(g_sent.empty());
    EXPECT_EQ(g_sent.back()[0], 0x07);
}

// A drag window of 30 x 30 stands for the picture in hand.
struct Dragging {
    // Stands in for an item being dragged: a window as the picture and a filled pickUp record. The
    // record is emptied first so that nothing remains from the previous case.
    explicit Dragging(std::uint32_t serial, int graphic, int amount = 1, std::uint16_t hue = 0, int w = 30, int h = 30) {
        gump = gumptest::TopLevel("drag", 0, 0, w, h);
        g_pDragGump = gump;
        CObjectManager::pickUp = {};
        CObjectManager::pickUp.serial = serial;
        CObjectManager::pickUp.graphic = static_cast<std::uint16_t>(graphic);
        CObjectManager::pickUp.amount = static_cast<std::uint16_t>(amount);
        CObjectManager::pickUp.hue = hue;
        CObjectManager::pickUp.tileFlags = TileData::Item(graphic).flags;
    }
    // Clears only the global pointer. The window still belongs to the test, which deletes it
    // before this object goes out of scope.
    ~Dragging() { g_pDragGump = nullptr; }
    CGump* gump;
};

// The drop packet: id, item serial, x, y, z and the target's serial, 1 + 4 + 2 + 2 + 1 + 4 = 14
// bytes.
Bytes dropBytes(std::uint32_t serial, int x, int y, int z, std::uint32_t into) {
    Bytes b{0x08};
    qxtest::put32(b, serial);
    qxtest::put16(b, static_cast<std::uint32_t>(x));
    qxtest::put16(b, static_cast<std::uint32_t>(y));
    qxtest::put8(b, static_cast<std::uint32_t>(z));
    qxtest::put32(b, into);
    return b;
}

TEST_F(Container, DropsPlaceInTheItemAreaOrOntoPilesAndContainers) {
    CContainerObj* pack = Pack(); // art 60: item area (44, 65) .. (186, 159)
    Put(kCoinSerial, kCoins, 150, 130, kPack, 40);
    Put(0x40000105, kBackpack, 50, 120); // a small bag inside: its item area is the backpack's
    CContainerGump* g = Open(pack);
    // The picture is centred on the mouse and then pushed into the item area. At (155, 134) a 30 x
    // 30 picture starts at (140, 119); at (200, 200) it is held back to 186 - 30 = 156 and 159 -
    // 30 = 129. A drop on a matching pile takes the pile's position, and one into the bag sends
    // 0xFFFF for both. The last case fails because 150 is wider than the area's 142.
    const struct {
        const char* name;
        int x, y, graphic, amount, hue, w, h;
        int result;
        Bytes bytes;
    } cases[] = {
        {"near the top left corner", 5, 5, kBottle, 1, 0, 30, 30, 1, dropBytes(0x40000200, 44, 65, 0, kPack)},
        {"past the bottom right corner", 200, 200, kBottle, 1, 0, 30, 30, 1, dropBytes(0x40000200, 156, 129, 0, kPack)},
        {"larger than the area", 100, 100, kBottle, 1, 0, 300, 300, 1, dropBytes(0x40000200, 44, 65, 0, kPack)},
        {"a matching pile", 155, 134, kCoins, 5, 0, 30, 30, 1, dropBytes(0x40000200, 150, 130, 0, kCoinSerial)},
        {"coins of another hue", 155, 134, kCoins, 5, 7, 30, 30, 1, dropBytes(0x40000200, 140, 119, 0, kPack)},
        {"into the bag", 60, 130, kBottle, 1, 0, 30, 30, 1, dropBytes(0x40000200, 0xFFFF, 0xFFFF, 0, 0x40000105)},
        {"too big for the bag", 60, 130, kBottle, 1, 0, 150, 30, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_sent.clear();
        Dragging d(0x40000200, c.graphic, c.amount, static_cast<std::uint16_t>(c.hue), c.w, c.h);
        EXPECT_EQ(g->DropDraggedItem(c.x, c.y), c.result);
        if (c.result) {
            ASSERT_EQ(g_sent.size(), 1u);
            EXPECT_EQ(g_sent[0], c.bytes);
        } else {
            // A refused drop must send nothing at all, so the item stays in hand.
            EXPECT_TRUE(g_sent.empty());
        }
        CGumpManager::DeleteGump(d.gump);
    }
}

TEST_F(Container, CompositionDrawsTailToHeadHoverAndTheGumpItemsMargin) {
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        // Set before the window is opened, since the window composes its picture in the format in
        // force at that time.
        cfg::use565 = wide;
        CContainerObj* pack = Pack();
        Put(kBottleSerial, kBottle, 100, 90);
        Put(0x40000103, kCloak, 95, 75, kPack, 1, kCloakHue); // newer: at the head, drawn on top
        CContainerGump* g = Open(pack);
        // Expected colours are written in 555 and widened only in the 565 round, so both rounds
        // share the same checks.
        const auto format = [wide](Color16 p) { return wide ? Widen555To565(p) : p; };
        // Items count their hues from 1 while the table is searched from 0, hence the subtraction.
        const HueRecord* cloakHue = HueManager::Find(kCloakHue - 1);
        ASSERT_NE(cloakHue, nullptr);
        // The cloak's grey interior takes its hue (partial hue recolours grey).
        EXPECT_EQ(Pixel(g, 106, 100), format(cloakHue->colors[18]));
        // Both items cover this point. The hit test has to agree with the drawing, where the newer
        // cloak lies on top.
        EXPECT_EQ(g->ItemAtPoint(106, 100)->graphic, kCloak);
        // The bottle's lower part, below the cloak.
        EXPECT_EQ(Pixel(g, 106, 108), format(static_cast<Color16>((20 << 10) | (20 << 5) | 20)));
        g->HandleMouseMove(106, 108);
        EXPECT_EQ(g->Hovered()->graphic, kBottle);
        const HueRecord* hover = HueManager::Find(53);
        // The bottle's pixel is grey of level 20, and that level is the index into the hover hue's
        // colours.
        EXPECT_EQ(Pixel(g, 106, 108), format(hover->colors[20]));
        g->HandleMouseMoveAway();
        EXPECT_EQ(Pixel(g, 106, 108), format(static_cast<Color16>((20 << 10) | (20 << 5) | 20)));
        // Outside the art nothing is hit; the container art is not an item.
        EXPECT_EQ(g->ItemAtPoint(5, 5), nullptr);
        EXPECT_FALSE(g->IsPointInside(1, 1));
        EXPECT_TRUE(g->IsPointInside(100, 90));
        CGumpManager::DeleteGump(g);
        // The next round creates the same serials again, so the objects go as well, after the
        // window that shows them.
        CObjectManager::DeleteAll();
    }
    // The setting is global, and other tests expect 555.
    cfg::use565 = false;
}

// The gump-art containers draw and hit their pieces as gump art (graphic - 11369) at the pieces'
// own x, y; art 2330 alone stands 20 pixels lower in a window 20 pixels taller.
class GumpArtContainer : public Container {
protected:
    // The same start as the base fixture with three plain gump arts added: two 100 x 80 containers
    // and one 10 x 10 piece, each in a single colour so that a pixel tells which one was drawn.
    void SetUp() override {
        StartWith({{2330, 100, 80, {}, kArt}, {2350, 100, 80, {}, kArt}, {kPieceArt, 10, 10, {}, kPiece}});
    }
    static constexpr Color16 kArt = 0x1234, kPiece = 0x7C00;
    static constexpr int kPieceArt = 919;
};

// Clicked and hovered through the mouse manager: a click on the piece's gump art asks for its name,
// a click beside it asks for nothing; the hover recomposes the piece's gump-art rectangle (art 2330,
// with its margin, recomposes the whole window).
TEST_F(GumpArtContainer, PiecesStandAtTheirOwnPointAreClickedThereAndRecomposeTheirOwnRectangle) {
    MouseManager::startup();
    for (const int art : {2330, 2350}) {
        SCOPED_TRACE(art);
        const int margin = art == 2330 ? 20 : 0;
        CContainerObj* pack = Pack();
        // 919 + 11369 = 12288 is the item graphic that stands for gump art 919.
        Put(kBottleSerial, kPieceArt + 11369, 30, 40);
        CContainerGump* g = Open(pack, art);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->height, 80 + margin);
        // With the margin, row 5 lies above the art and is empty. Without it, the art starts at
        // row 0.
        EXPECT_EQ(Pixel(g, 5, 5), margin ? 0 : kArt);
        EXPECT_EQ(Pixel(g, 5, 5 + margin), kArt);
        EXPECT_EQ(Pixel(g, 35, 45), kPiece);
        // Moved down by 20, the piece would cover rows 60 to 69, so finding the container's colour
        // here shows that it stayed at y 40.
        EXPECT_EQ(Pixel(g, 35, 65), kArt) << "the piece does not move down with the art";

        // A complete single click through the mouse manager. Moving and updating first lets it
        // find what lies under the mouse. The first 600 milliseconds let the click fall due, and
        // the second 600 keep it apart from the next one.
        const auto click = [&](int px, int py) {
            g_sent.clear();
            MouseManager::OnMouseMove(g->x + px, g->y + py);
            MouseManager::Update();
            MouseManager::OnLButtonDown(g->x + px, g->y + py);
            MouseManager::OnLButtonUp(g->x + px, g->y + py);
            clock->advance(600);
            MouseManager::Update();
            clock->advance(600);
            return g_sent;
        };
        Bytes name{0x09};
        qxtest::put32(name, kBottleSerial);
        // (35, 45) lies on the piece, which covers 30 to 39 across and 40 to 49 down. The two
        // clicks after it miss by one pixel, below and to the left.
        EXPECT_EQ(click(35, 45), std::vector<Bytes>{name});
        EXPECT_TRUE(click(35, 50).empty()) << "below the piece's art";
        EXPECT_TRUE(click(29, 45).empty()) << "left of it";

        // Markers just inside and just outside the piece's rectangle (30, 40) .. (39, 49), then the hover.
        FrameBitmap* f = g->Frame(0);
        const auto mark = [f](int px, int py) { f->Pixels()[py * f->width + px] = 0x0421; };
        for (const auto& [px, py] : {std::pair{39, 49}, std::pair{40, 45}, std::pair{35, 50}, std::pair{29, 45}})
            mark(px, py);
        // The last click left the mouse at (29, 45), beside the piece, so this move is a new hover
        // and causes a recomposition.
        MouseManager::OnMouseMove(g->x + 35, g->y + 45);
        MouseManager::Update();
        ASSERT_NE(g->Hovered(), nullptr);
        EXPECT_NE(Pixel(g, 35, 45), kPiece) << "the hovered piece takes the hover hue";
        EXPECT_NE(Pixel(g, 39, 49), 0x0421) << "inside the rectangle: recomposed";
        // A marker that survives shows that its pixel was not composed again. Without the margin
        // all three survive; art 2330 recomposes the whole window and wipes them out.
        for (const auto& [px, py] : {std::pair{40, 45}, std::pair{35, 50}, std::pair{29, 45}})
            EXPECT_EQ(Pixel(g, px, py) == 0x0421, margin == 0) << px << ", " << py;
        // On the container's art but off the piece, so the hover ends and the piece gets its own
        // colour back.
        MouseManager::OnMouseMove(g->x + 60, g->y + 60 + margin);
        MouseManager::Update();
        EXPECT_EQ(g->Hovered(), nullptr);
        EXPECT_EQ(Pixel(g, 35, 45), kPiece);
        CGumpManager::DeleteGump(g);
        CObjectManager::DeleteAll();
    }
}

TEST_F(Container, TheOpenAndCloseSoundsFollowTheArt) {
    // Each row gives an art with its opening and closing sound, and -1 means that the art has
    // none.
    const struct {
        int art, open, close;
    } cases[] = {{60, 72, 88}, {62, 47, 46}, {63, 79, 88}, {66, 45, 44}, {9, -1, -1}};
    std::uint32_t serial = 0x40000300;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.art);
        EXPECT_EQ(ContainerOpenSound(c.art), c.open);
        EXPECT_EQ(ContainerCloseSound(c.art), c.close);
    }
    CContainerGump* g = Open(Pack(serial));
    EXPECT_EQ(SoundsPlaying(), std::vector<int>{72});
    // Frees the voice of the opening sound, so that the list after closing holds the closing sound
    // alone.
    SoundManager::Voice(0)->Free();
    CGumpManager::DeleteGump(g);
    EXPECT_EQ(SoundsPlaying(), std::vector<int>{88});
}

TEST_F(Container, ClosingKeepsACorpsesContentsAndDeletesTheOthers) {
    CContainerObj* pack = Pack();
    Put(kBottleSerial, kBottle, 100, 90);
    // Opened and closed at once: closing the window is what empties the backpack and deletes the
    // bottle.
    CGumpManager::DeleteGump(Open(pack));
    EXPECT_EQ(pack->contents.count, 0u);
    EXPECT_EQ(CObjectManager::FindObject(kBottleSerial), nullptr);

    CObjectManager::HandleMove(0x40000400, kCorpseGraphic, 0, 400, 101, 101, 0, 0, 0, 0);
    auto* corpse = static_cast<CContainerObj*>(CObjectManager::FindObject(0x40000400));
    ASSERT_TRUE(corpse && corpse->IsCorpse());
    Put(0x40000401, kBottle, 30, 30, 0x40000400);
    CGumpManager::DeleteGump(Open(corpse, 9));
    // The same steps with a corpse leave its item in place, so closing has to tell the two kinds
    // of container apart.
    EXPECT_EQ(corpse->contents.count, 1u);
}

// Both windows have to advance on their own counters, so running one must not hold the other back.
TEST_F(Container, TwoDefaultWindowsBothAnimate) {
    CContainerGump* a = Open(Pack(0x40000500), kDefaultArt);
    CContainerGump* b = Open(Pack(0x40000501, 101, 101), kDefaultArt);
    for (int i = 0; i < 20; ++i) a->Update();
    EXPECT_EQ(a->animationFrame, 1);
    b->animationCount = 100; // already past any new interval
    b->Update();
    EXPECT_EQ(b->animationFrame, 1);
    // One pixel inside the animation art's corner, which shows that the new frame was drawn and
    // not merely counted.
    EXPECT_EQ(Pixel(b, 46, 31), static_cast<Color16>((31 << 5) | 31)); // art 70 at (45, 30)
}

TEST_F(Container, TheContentsPacketKeepsTheWindowAndRecomposesOnce) {
    CContainerObj* pack = Pack();
    CContainerGump* g = Open(pack);
    HandleContainerContents(qxtest::AsHandled(qxtest::ContentsPacket(
        {{kBottleSerial, static_cast<std::uint16_t>(kBottle), 0, 1, 100, 90, kPack, 0},
         {kCoinSerial, static_cast<std::uint16_t>(kCoins), 0, 3, 60, 80, kPack, 0}})));
    // The window that was open before the packet must still be the container's window, not a
    // replacement.
    ASSERT_EQ(pack->openGump, g);
    EXPECT_EQ(pack->contents.count, 2u);
    EXPECT_NE(g->ItemAtPoint(kBottleX, kBottleY), nullptr);
    // The first point lies on the bottle and the second on bare container art, so they differ only
    // if the bottle was drawn.
    EXPECT_NE(Pixel(g, kBottleX, kBottleY + 5), Pixel(g, 30, 30));
    // 0x25 recomposes its item's area only.
    FrameBitmap* f = g->Frame(0);
    f->Pixels()[10 * f->width + 100] = 0x1234; // a marker far from the new item
    HandleContainerAddItem(qxtest::AsHandled(qxtest::ContainerAddPacket(
        {0x40000106, static_cast<std::uint16_t>(kBottle), 0, 1, 150, 120, kPack, 0})));
    EXPECT_EQ(f->Pixels()[10 * f->width + 100], 0x1234);
    EXPECT_NE(g->ItemAtPoint(156, 130), nullptr);
}

// Many changes between two drawings must cost one composition, or filling a large container would
// recompose its window for every packet.
TEST_F(Container, ItemsComingAndGoingAreComposedOnceAtTheNextDrawing) {
    CContainerObj* pack = Pack();
    CContainerGump* g = Open(pack);
    const int before = g->compositions;
    // Pixels of the empty window, kept to tell later whether something was drawn there.
    const Color16 emptyLeft = Pixel(g, 40, 70), emptyRight = Pixel(g, 156, 130);
    const auto dispatch = [](const Bytes& p) { GetPacketHandler(p[0])(qxtest::AsHandled(p)); };
    const auto bottle = [](std::uint32_t serial, int x, int y) {
        return qxtest::ContainerAddPacket({serial, static_cast<std::uint16_t>(kBottle), 0, 1,
                                           static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), kPack, 0});
    };
    // A bottle at (40, 60) and a row of overlapping ones to its right, one more at (150, 120), and
    // the first deleted.
    dispatch(bottle(0x40000200, 40, 60));
    // 299 bottles at x 41 to 80. None reaches column 40, so that column belongs to the first
    // bottle alone and shows whether its deletion took effect.
    for (std::uint32_t i = 1; i < 300; ++i) dispatch(bottle(0x40000200 + i, 41 + static_cast<int>(i % 40), 60));
    dispatch(bottle(0x40000400, 150, 120));
    dispatch(qxtest::DeletePacket(0x40000200));
    EXPECT_EQ(g->compositions, before) << "nothing is composed before the drawing";
    EXPECT_EQ(Pixel(g, 156, 130), emptyRight);

    CGumpManager::DrawAllGumps({0, 0, 640, 480}, false);
    // The 301 additions and the deletion together add just one to the counter.
    EXPECT_EQ(g->compositions, before + 1);
    EXPECT_EQ(Pixel(g, 156, 130), Pixel(g, 60, 70)) << "the last bottle is drawn as the row is";
    EXPECT_NE(Pixel(g, 156, 130), emptyRight);
    EXPECT_EQ(Pixel(g, 40, 70), emptyLeft) << "the deleted bottle is gone";
    CGumpManager::DrawAllGumps({0, 0, 640, 480}, false);
    EXPECT_EQ(g->compositions, before + 1) << "nothing changed since";
}

TEST_F(Container, AHoveredItemDeletedByTheServerLeavesNothingHovered) {
    CContainerObj* pack = Pack();
    Put(kBottleSerial, kBottle, 100, 90);
    CContainerGump* g = Open(pack);
    g->HandleMouseMove(kBottleX, kBottleY);
    ASSERT_NE(g->Hovered(), nullptr);
    // Kept only to compare addresses. The object is deleted by the next call, so the pointer must
    // not be dereferenced after that.
    const CObj* hovered = g->Hovered();
    CObjectManager::HandleDelete(kBottleSerial);
    EXPECT_EQ(g->Hovered(), nullptr);
    // Another item in the freed object's place is not the hovered one.
    Put(kBottleSerial + 1, kBottle, 100, 90);
    EXPECT_EQ(CObjectManager::FindObject(kBottleSerial + 1), hovered) << "the pool gives the slot again";
    // The new bottle has the old one's address and place in the window. Comparing pointers alone
    // would take it for the hovered item.
    EXPECT_EQ(g->Hovered(), nullptr);
    // Nothing is checked from here on: leaving and clicking must simply get through when the
    // hovered item has been deleted.
    g->HandleMouseMoveAway();
    g->OnLButtonDown(kBottleX, kBottleY);
    g->OnLButtonUp(kBottleX, kBottleY);
}

TEST_F(Container, WalkingOutOfReachClosesTheWindow) {
    // Three tiles away, which is still within reach, so the first call must leave the window open.
    CContainerObj* pack = Pack(kPack, 103, 100);
    Open(pack);
    GetWorldWindows().CloseContainersOutOfReach();
    CGumpManager::DrainDeferredDeletes();
    ASSERT_NE(pack->openGump, nullptr);
    // One step west makes the distance four. The map position and the player are moved together so
    // that they stay on the same tile.
    MapManager::position = {99, 100, 0};
    pPlayerObject->AddToWorld(99, 100, 0);
    GetWorldWindows().CloseContainersOutOfReach();
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(pack->openGump, nullptr);
}

TEST_F(Container, TheWornBackpacksWindowClosesOnThePlayersUpdateAndDeletesItsOwnerOnce) {
    // Worn by the player, serial 0x1000, on layer 29, and not lying on the ground like the other
    // containers.
    CObjectManager::HandleEquip(0x40000600, kBackpack, 0, 29, 0x1000, 0);
    auto* worn = static_cast<CContainerObj*>(CObjectManager::FindObject(0x40000600));
    ASSERT_NE(worn, nullptr);
    Put(0x40000601, kBottle, 100, 90, 0x40000600);
    CContainerGump* g = Open(worn);
    ASSERT_EQ(g_pWornContainerGump, g);
    // The window, the backpack and its contents go together, and the layer's slot is cleared so
    // that it does not point to a deleted object.
    GetWorldWindows().CloseWornContainerGump();
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(g_pWornContainerGump, nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x40000600), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x40000601), nullptr);
    EXPECT_EQ(pPlayerObject->layers[29], nullptr);
}

TEST_F(Container, AReleaseLetsTheMouseGoSoTheNextPressReachesWhatIsUnderIt) {
    CContainerGump* g = Open(Pack());
    // The mouse manager works in screen coordinates, so the window's own position is added.
    const int x = g->x + kBottleX, y = g->y + kBottleY;
    MouseManager::OnMouseMove(x, y);
    MouseManager::OnLButtonDown(x, y);
    // The window holds the mouse from press to release. If it kept it afterwards, later presses
    // would still come here wherever the mouse was.
    EXPECT_EQ(MouseManager::GetCapture(), g);
    MouseManager::OnLButtonUp(x, y);
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);
}

TEST_F(Container, TheBackpackMinimizesToItsIconAndADoubleClickRestoresIt) {
    CContainerGump* g = Open(Pack());
    const int x = g->x, y = g->y;
    ASSERT_NE(g->Frame(1), nullptr);
    CGump* button = CGumpManager::GetGumpAt(x + 110, y + 170);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->IsButtonGump());
    // The button lies at (103, 161) in the window and takes coordinates relative to itself, so
    // (110, 170) becomes (7, 9).
    button->OnLButtonDown(110 - 103, 170 - 161);
    button->OnLButtonUp(110 - 103, 170 - 161);
    EXPECT_EQ(g->minimized, 1);
    EXPECT_EQ(g->x, 16);
    EXPECT_EQ(g->y, 16);
    // The shape for hit tests is now the icon's, and the clicks below use this same point.
    EXPECT_TRUE(g->IsPointInside(20, 18));
    // Two clicks with no time between them make the double click that restores the window.
    g->OnLButtonDown(20, 18);
    g->OnLButtonUp(20, 18);
    g->OnLButtonDown(20, 18);
    g->OnLButtonUp(20, 18);
    EXPECT_EQ(g->minimized, 0);
    // The place from before minimizing has to be remembered, since the window stood at (16, 16) in
    // the meantime.
    EXPECT_EQ(g->x, x);
    EXPECT_EQ(g->y, y);
}

} // namespace
