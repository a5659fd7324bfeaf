// The paperdoll on one-colour test art: the drawing orders, covered layers, the female art, body 987
// and its hues, monster bodies, the half-blended wear preview, the layer under a point, the mouse
// (moving the window, picking up a worn item), the buttons and their packets, war mode, the log-out
// question, the packet 0x88, and the drags onto a paperdoll with what they send.
#include "audio/SoundManager.h"
#include "audio/StreamBuf.h"
#include "comm/ChatProtocol.h"
#include "comm/ServiceTestSupport.h"
#include "comm/GMChatGump.h"
#include "comm/WebPageGump.h"
#include "comm/Messenger.h"
#include "core/BusyLock.h"
#include "core/ByteOrder.h"
#include "core/CApp.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/Names.h"
#include "core/QXReport.h"
#include "fixtures/ArtWriter.h"
#include "fixtures/DesktopFiles.h"
#include "fixtures/TileDataWriter.h"
#include "fixtures/WorldWriter.h"
#include "gumps/BarkGump.h"
#include "gumps/ButtonGump.h"
#include "gumps/Desktop.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "login/FrontEnd.h"
#include "login/IconSlots.h"
#include "login/LogOut.h"
#include "login/YesNoGump.h"
#include "net/ClientSock.h"
#include "net/DispatchTable.h"
#include "net/GMSSock.h"
#include "net/NetInfo.h"
#include "platform/clock.h"
#include "render/Blitters.h"
#include "render/DrawManager.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/HueManager.h"
#include "render/UnicodeFont.h"
#include "support/ClientLogin.h"
#include "support/GumpTestSupport.h"
#include "support/LoopbackListener.h"
#include "support/LoginShard.h"
#include "support/ShardPaperdoll.h"
#include "support/TestEnvironment.h"
#include "support/TestShard.h"
#include "support/WorldPackets.h"
#include "windows/DragGump.h"
#include "windows/OptionsGump.h"
#include "windows/PaperdollGump.h"
#include "windows/StatusGump.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"
#include "world/TileData.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using qxtest::Bytes;
using qxfix::rgb;

// 0x1000 and 0x1001 are the mobiles' serials. Items get theirs from nextSerial(), above
// 0x40000000, so the two can't collide.
constexpr std::uint32_t kPlayer = 0x1000, kOther = 0x1001;
constexpr std::uint16_t kBackground = rgb(4, 4, 4), kOtherBackground = rgb(5, 5, 5);
// Each grey has three equal parts, 16 or 20. A hue table lookup therefore lands on colour 16 for
// the male figure and 20 for the female one, which lets the body 987 test tell them apart.
constexpr std::uint16_t kGrey = rgb(16, 16, 16), kFemaleGrey = rgb(20, 20, 20), kFemaleShirt = rgb(31, 0, 31);
constexpr int kFigureW = 100, kFigureH = 150;
constexpr int kDollX = 300, kDollY = 20;
// Worn items: graphic 0x3000 + layer on that layer with animation 600 + layer; the alternates of
// layers 13 and 19, and graphic 8270 on layer 22.
constexpr int kAlt13 = 0x3100, kAlt19 = 0x3101, kCovering22 = 8270, kNoAnim = 0x3102, kPack = 3701;

int itemOf(int layer) { return 0x3000 + layer; }
int animOf(int layer) { return 600 + layer; }
// The first two parts add up to 31, so they are never equal and no layer's colour is a grey. The
// partial hue test relies on this. The low bit set keeps the colour from being 0, which layerArt
// uses for empty pixels.
std::uint16_t colourOf(int layer) { return static_cast<std::uint16_t>(rgb(layer, 31 - layer, (layer * 3) % 32) | 1); }

// Each layer's art has a cell of its own (its place in a 5-wide grid) and a shared strip below.
bool inCell(int layer, int x, int y) {
    // Cells are 14 pixels square with a gap of 4 between them. Layer 13 is in column 3, row 2, so
    // its cell starts at (56, 38). Layer 25 has the lowest cell, rows 92 to 105, which stays above
    // the shared strip that starts at 132.
    const int cx = (layer % 5) * 18 + 2, cy = (layer / 5) * 18 + 2;
    return x >= cx && x < cx + 14 && y >= cy && y < cy + 14;
}
// A point six pixels inside the layer's cell. For layer 13 it is (62, 44), in the cell that starts
// at (56, 38).
std::pair<int, int> cellPoint(int layer) { return {(layer % 5) * 18 + 8, (layer / 5) * 18 + 8}; }
// A row inside the strip of rows 132 to 147. Each shared art fills it, so a pixel here shows which
// layer was drawn last, while a cell shows whether one layer was drawn at all.
constexpr int kSharedY = 140;

// Paints the colour in the layer's cell and, when shared, across the strip. The rest is 0, which
// lets the figure or a lower layer show through.
std::vector<std::uint16_t> layerArt(int layer, bool shared, std::uint16_t colour) {
    return qxfix::picture(kFigureW, kFigureH, [=](int x, int y) {
        return inCell(layer, x, y) || (shared && y >= 132 && y < 148) ? colour : std::uint16_t{0};
    });
}

// The gump art the tests draw with, one flat colour for each part so that a single pixel tells
// which art is on top. Wear art is numbered 50000 plus the animation and female wear art 60000
// plus the animation: layer 5 has animation 605, so 50605 and 60605.
std::vector<gumptest::Art> arts() {
    using A = gumptest::Art;
    // Art 50000 is what animation 0 would lead to. It fills the whole figure, so if an item
    // without an animation were looked up by mistake, it would be hit at every point of the
    // figure.
    std::vector<A> a{A(2000, 262, 300, {}, kBackground), A(2001, 262, 300, {}, kOtherBackground),
                     A(2002, 14, 14, {}, rgb(2, 2, 20)), A(2030, 80, 20, {}, rgb(9, 9, 9)),
                     A(12, kFigureW, kFigureH, {}, kGrey), A(13, kFigureW, kFigureH, {}, kFemaleGrey),
                     A(50000, kFigureW, kFigureH, {}, rgb(31, 31, 0))};
    // Art 2030 is left out because it is already in the list above with a size of 80 by 20. The
    // others are 20 by 20, so a click 4 pixels inside a button lands on it.
    for (int art = 2006; art <= 2033; ++art)
        if (art != 2030) a.emplace_back(art, 20, 20, std::vector<std::uint16_t>{}, static_cast<std::uint16_t>(art));
    for (int layer = 1; layer <= 25; ++layer)
        a.emplace_back(50000 + animOf(layer), kFigureW, kFigureH, layerArt(layer, true, colourOf(layer)));
    // The alternates of layers 13 and 19 reuse the cell and colour of the ordinary layer. A test
    // can then expect colourOf(13) or colourOf(19) whichever graphic is worn, and only the order
    // differs.
    a.emplace_back(50538, kFigureW, kFigureH, layerArt(13, true, colourOf(13)));
    a.emplace_back(50528, kFigureW, kFigureH, layerArt(19, true, colourOf(19)));
    // The female shirt only has its cell; the hit test goes by the male art's shared strip.
    a.emplace_back(60000 + animOf(5), kFigureW, kFigureH, layerArt(5, false, kFemaleShirt));
    // Body 987's overlay covers the lower half of the figure.
    a.emplace_back(50987, kFigureW, kFigureH,
                   qxfix::picture(kFigureW, kFigureH, [](int, int y) { return y >= 75 ? kGrey : std::uint16_t{0}; }));
    return a;
}

// Adds the wearable items to the world's tile data. Each entry ties a graphic to its layer and
// animation, for example 0x3005 to layer 5 and animation 605, which leads to art 50605.
qxfix::TileDataFixture tiles() {
    qxfix::TileDataFixture t = qxfix::WorldTileData();
    const auto wear = [&](int graphic, int layer, int anim, std::uint32_t extra = 0) {
        t.items[graphic] = {0x400000 | extra, 1, static_cast<std::uint8_t>(layer), 0, static_cast<std::uint16_t>(anim),
                            0, 0, 1, "worn"};
    };
    // Layer 20 alone gets the extra flag 0x40000, the partial hue that
    // AHuedItemAndAnEntryPastTheTable checks.
    for (int layer = 1; layer <= 25; ++layer) wear(itemOf(layer), layer, animOf(layer), layer == 20 ? 0x40000 : 0);
    wear(kAlt13, 13, 538);
    wear(kAlt19, 19, 528);
    // Graphic 8270 has the same animation as the ordinary layer 22 item. A difference in what the
    // two cover can come only from the graphic.
    wear(kCovering22, 22, animOf(22));
    wear(kNoAnim, 7, 0);
    // The backpack graphic already has an entry in the world's tile data, so its flags are added
    // to and only the layer and the animation are replaced.
    t.items[kPack].flags |= 0x400000;
    t.items[kPack].quality = 21;
    t.items[kPack].word1 = static_cast<std::uint16_t>(animOf(21));
    return t;
}

// The packets the client code has sent since the last clear, in order. Tests compare the whole
// list, so a packet too many fails as surely as a missing one.
std::vector<Bytes> g_sent;
// Copies the bytes, because the span is only a view of the sender's buffer.
void capture(std::span<std::uint8_t> p) { g_sent.emplace_back(p.begin(), p.end()); }

// The packet that wears an item, 10 bytes: 0x13, the item's serial, the layer, and the serial of
// the mobile that wears it.
Bytes wearBytes(std::uint32_t item, int layer, std::uint32_t mobile) {
    Bytes b{0x13};
    qxtest::put32(b, item);
    qxtest::put8(b, static_cast<std::uint32_t>(layer));
    qxtest::put32(b, mobile);
    return b;
}

// The 10-byte request 0x34. Type 4 is what the status button sends and type 5 what the skills
// button sends; the four bytes after the id are a fixed pattern.
Bytes statusRequest(int type, std::uint32_t serial) {
    Bytes b{0x34};
    qxtest::put32(b, 0xEDEDEDED);
    qxtest::put8(b, static_cast<std::uint32_t>(type));
    qxtest::put32(b, serial);
    return b;
}

// Runs the real gump, mouse, sound and object code in the test process with the player standing at
// (100, 100). Mouse events go in through MouseManager, server packets through the handlers or
// CObjectManager, and what the client sends is gathered in g_sent.
class Paperdoll : public ::testing::Test {
protected:
    // The art and tile data are loaded before the player and its items exist, since what they draw
    // is looked up there. g_sent is cleared after the sink is set and the player added, so each
    // test starts with an empty list.
    void SetUp() override {
        gumptest::Start(arts());
        TileData::LoadImage(qxfix::MakeTileDataFile(tiles()));
        g_pBusyLock = new BusyLock;
        SoundManager::CSoundManager();
        SoundManager::Init(1);
        MouseManager::startup();
        pPlayerObject = new CPlayerMobile(kPlayer, 400, 0);
        MapManager::position = {100, 100, 0};
        pPlayerObject->AddToWorld(100, 100, 0);
        DrawManager::RecenterTable();
        SetWorldPacketSink(&capture);
        g_sent.clear();
        CGumpManager::RebuildDC();
    }
    // These are globals that outlive the fixture, so they are put back here. Some tests end with
    // an item still in hand or logged in, and the next one would start from that state.
    void TearDown() override {
        gumptest::CloseWindowsAndWorld();
        CObjectManager::holding = false;
        SetWorldPacketSink(nullptr);
        SoundManager::shutdown();
        cfg::EnableMessenger = false;
        g_bInWorld = g_bLoggedIn = false;
    }

    // Brings the second mobile into the world one tile from the player, by the same path as a
    // server update. The result is null when the object is missing or is not a mobile, so a test
    // with an unusual body checks it first.
    static CMobile* Other(int body = 400) {
        CObjectManager::HandleMove(kOther, body, 0, 0, 101, 100, 0, 0, 0, 0);
        CDynamicObj* o = CObjectManager::FindObject(kOther);
        return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
    }
    // The counter is static and goes up before it is returned: the first serial is 0x40000001 and
    // none repeats within the process, even across tests.
    static std::uint32_t nextSerial() {
        static std::uint32_t serial = 0x40000000;
        return ++serial;
    }
    // The mobile puts on an item of the graphic (0x2E); its serial.
    static std::uint32_t Wear(CMobile* m, int graphic, int layer, std::uint16_t hue = 0) {
        // The layer is handed to HandleEquip by the caller and not taken from the tile data, so a
        // test that passes a graphic must pass the layer that belongs to it.
        const std::uint32_t serial = nextSerial();
        CObjectManager::HandleEquip(serial, graphic, 0, layer, m->serial, hue);
        return serial;
    }
    static std::uint32_t WearLayer(CMobile* m, int layer, std::uint16_t hue = 0) {
        return Wear(m, itemOf(layer), layer, hue);
    }
    static CPaperdollGump* Open(CMobile* m, std::string_view name = "Hero", std::uint8_t flags = 0) {
        return AsPaperdoll(OpenPaperdollGump(m, name, flags, kDollX, kDollY));
    }
    // Frame 0's pixel at a point of the figure (art coordinates).
    static Color16 Figure(CPaperdollGump* doll, int x, int y) {
        // The window is redrawn first, so the pixel shows the state of this moment. That also
        // clears needsRedraw, so a test of that flag must not read pixels in between.
        doll->Redraw();
        const FrameBitmap* f = doll->Frame(0);
        return f->Pixels()[(y + CPaperdollGump::kFigureY) * f->width + x + CPaperdollGump::kFigureX];
    }
    static Color16 Cell(CPaperdollGump* doll, int layer) {
        const auto [x, y] = cellPoint(layer);
        return Figure(doll, x, y);
    }
    // The colour a grey pixel turns into under a hue: the entry's table is indexed by the pixel's
    // top five bits. Entries count from 0 and hue numbers from 1, so hue 40 is entry 39 and hue
    // 1002 is entry 1001.
    static Color16 Hued(int entry, Color16 grey) { return HueManager::Find(entry)->colors[(grey >> 10) & 31]; }
    // Buttons are found by their place in the column at x 185: options at y 71, log-out at 98,
    // skills at 151, chat at 179 and status at 233. The result is null when there is none, so a
    // moved button shows up as a failure here.
    static CButtonGump* ButtonAt(CGump* doll, int y) {
        for (CGump* c = doll->firstChild; c; c = c->nextSibling)
            if (c->IsButtonGump() && c->y == y && c->x == 185) return static_cast<CButtonGump*>(c);
        return nullptr;
    }
    // The mouse is moved to the point before the button goes down, so the press and the position
    // belong together.
    static void Press(int x, int y) {
        MouseManager::OnMouseMove(x, y);
        MouseManager::OnLButtonDown(x, y);
    }
    // This helper also runs MouseManager::Update, which Press and Release don't. A test that needs
    // a drag or a wear preview to have taken effect moves with it before releasing.
    static void MoveTo(int x, int y) {
        MouseManager::OnMouseMove(x, y);
        MouseManager::Update();
    }
    static void Release(int x, int y) {
        MouseManager::OnMouseMove(x, y);
        MouseManager::OnLButtonUp(x, y);
    }
    // A window point of the figure as a screen point.
    static std::pair<int, int> Screen(const CPaperdollGump* doll, std::pair<int, int> figurePoint) {
        // Adds the window's place and the figure's offset in it to the art point. For layer 5,
        // whose cell point is (8, 26), a window at (300, 20) gives (300 + kFigureX + 8, 20 +
        // kFigureY + 26).
        return {doll->x + CPaperdollGump::kFigureX + figurePoint.first,
                doll->y + CPaperdollGump::kFigureY + figurePoint.second};
    }
    // An item lying beside the player, picked up whole with the mouse at the point.
    static CDragGump* PickUpNew(int graphic, int mx, int my, std::uint16_t hue = 0) {
        // The mouse is put at the point before the pick-up, so the drag starts there. The packet
        // the pick-up sends is cleared away, and a test sees only what its drop sends.
        const std::uint32_t serial = nextSerial();
        CObjectManager::HandleMove(serial, graphic, 0, 1, 100, 101, 0, 0, hue, 0);
        MouseManager::OnMouseMove(mx, my);
        CObjectManager::GetObject(CObjectManager::FindObject(serial), 0);
        g_sent.clear();
        CGump* g = g_pDragGump;
        // The pointer is checked for being live before the virtual call, because a call through a
        // freed window would be undefined. A null result means that nothing was picked up.
        return g && MemoryManager::isLive(g) && g->IsDragGump() ? static_cast<CDragGump*>(g) : nullptr;
    }
    // True when at least one voice holds the sound. The voices are searched because a sound may
    // have been given to a different one each time.
    static bool Playing(int sound) {
        for (int i = 0; i < SoundManager::kVoices; ++i)
            if (SoundManager::Voice(i)->Sound() == sound) return true;
        return false;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the whole test runs on
    // this clock. Clicks with no advance between them fall at the same moment and count as a
    // double click; tests advance it to keep clicks apart.
    platform::ScopedFakeClock clock{100000};
};

// In the default order layer 13 is drawn over 19, in the alternate order 19 over 13. The alternate
// graphic on either layer is enough to switch. The shared strip shows the one drawn last.
TEST_F(Paperdoll, LayersFollowTheDefaultOrAlternateOrder) {
    struct Case {
        int graphic13, graphic19, top;
    };
    for (const Case c : {Case{itemOf(13), itemOf(19), 13}, Case{kAlt13, itemOf(19), 19}, Case{itemOf(13), kAlt19, 19}}) {
        CPaperdollGump* doll = Open(pPlayerObject);
        const std::uint32_t a = Wear(pPlayerObject, c.graphic13, 13), b = Wear(pPlayerObject, c.graphic19, 19);
        EXPECT_EQ(Figure(doll, 50, kSharedY), colourOf(c.top)) << c.graphic13 << " " << c.graphic19;
        EXPECT_EQ(doll->LayerAtPoint(CPaperdollGump::kFigureX + 50, CPaperdollGump::kFigureY + kSharedY, false), 19)
            << "the hit test always walks the alternate order";
        // Both layers are emptied before the next case, which wears other graphics on them, and
        // the window is closed so that Open makes a new one.
        CObjectManager::HandleDelete(a);
        CObjectManager::HandleDelete(b);
        CGumpManager::DeleteGump(doll);
    }
}

// Looks at each layer's own cell, where no other layer paints, so a missing colour means the layer
// was skipped and not painted over. The figure's grey shows there instead.
TEST_F(Paperdoll, CoveredLayersAreNotDrawn) {
    struct Case {
        int coverLayer, coverGraphic;
        std::vector<int> hidden, shown;
    };
    // Layer 24 hides 3 and 4, and layer 22 hides 13 and 19. With graphic 8270 on layer 22, layer
    // 11 goes as well. The shown lists make sure that nothing more is hidden.
    const Case cases[] = {{24, itemOf(24), {3, 4}, {13, 19, 11}},
                          {22, itemOf(22), {13, 19}, {3, 4, 11}},
                          {22, kCovering22, {11, 13, 19}, {3, 4}}};
    for (const Case& c : cases) {
        CPaperdollGump* doll = Open(pPlayerObject);
        std::vector<std::uint32_t> worn;
        for (int layer : {3, 4, 11, 13, 19}) worn.push_back(WearLayer(pPlayerObject, layer));
        worn.push_back(Wear(pPlayerObject, c.coverGraphic, c.coverLayer));
        for (int layer : c.hidden) EXPECT_EQ(Cell(doll, layer), kGrey) << "layer " << layer << " under " << c.coverGraphic;
        for (int layer : c.shown) EXPECT_EQ(Cell(doll, layer), colourOf(layer)) << "layer " << layer;
        for (const std::uint32_t s : worn) CObjectManager::HandleDelete(s);
        CGumpManager::DeleteGump(doll);
    }
}

// Body 401 draws wear art from the 60000 range when there is some and falls back to the 50000
// range when there is none. The hit test uses the male art in both cases, so the strip answers 5
// although only bare figure is drawn there.
TEST_F(Paperdoll, AFemaleFigureShowsItsOwnArtButIsHitByTheMaleArt) {
    pPlayerObject->graphic = 401;
    CPaperdollGump* doll = Open(pPlayerObject);
    WearLayer(pPlayerObject, 5);
    EXPECT_EQ(Cell(doll, 5), kFemaleShirt);
    EXPECT_EQ(Figure(doll, 50, kSharedY), kFemaleGrey) << "the female art has no strip";
    EXPECT_EQ(doll->LayerAtPoint(CPaperdollGump::kFigureX + 50, CPaperdollGump::kFigureY + kSharedY, false), 5)
        << "the male art's strip is hit";
    WearLayer(pPlayerObject, 6);
    EXPECT_EQ(Cell(doll, 6), colourOf(6)) << "no female art: the male one";
}

// The overlay starts at row 75, so row 20 shows the figure and row 100 the overlay. Without a hue
// both stay grey. With hue 40 the figure takes entry 1001 and the overlay entry 39, each at colour
// 16; the female figure's grey then moves the lookup to colour 20.
TEST_F(Paperdoll, Body987TakesHue1002AndTheOwnersHueOnItsOverlay) {
    pPlayerObject->graphic = 987;
    CPaperdollGump* doll = Open(pPlayerObject);
    EXPECT_EQ(Figure(doll, 50, 20), kGrey);
    EXPECT_EQ(Figure(doll, 50, 100), kGrey);
    pPlayerObject->hue = 40;
    EXPECT_EQ(Figure(doll, 50, 20), Hued(1001, kGrey));
    EXPECT_EQ(Figure(doll, 50, 100), Hued(39, kGrey));
    pPlayerObject->status |= 0x02;
    EXPECT_EQ(Figure(doll, 50, 20), Hued(1001, kFemaleGrey)) << "the female figure by status flag 0x02";
}

// For such a body no figure is drawn, so the window's background shows through where the figure
// and the shirt would be. The background is the second one, art 2001, because the window belongs
// to another mobile.
TEST_F(Paperdoll, AMonsterBodyShowsOnlyLayer21) {
    CMobile* m = Other(0x33);
    ASSERT_NE(m, nullptr);
    CPaperdollGump* doll = Open(m);
    WearLayer(m, 5);
    Wear(m, kPack, 21);
    EXPECT_EQ(Figure(doll, 50, 20), kOtherBackground);
    EXPECT_EQ(Cell(doll, 5), kOtherBackground);
    EXPECT_EQ(Cell(doll, 21), colourOf(21));
}

// One item for each outcome. Layer 20's partial hue finds no grey pixel and changes nothing, layer
// 6 takes hue 30 as entry 29, and on layer 7 the number 0 less one wraps to 0x3FFF, for which the
// table has no entry.
TEST_F(Paperdoll, AHuedItemAndAnEntryPastTheTable) {
    CPaperdollGump* doll = Open(pPlayerObject);
    WearLayer(pPlayerObject, 20, 30); // partial hue: only grey pixels take it
    WearLayer(pPlayerObject, 6, 30);
    WearLayer(pPlayerObject, 7, 0x8000); // number 0 with a flag: entry 0x3FFF
    EXPECT_EQ(Cell(doll, 20), colourOf(20));
    EXPECT_EQ(Cell(doll, 6), Hued(29, colourOf(6)));
    EXPECT_EQ(Cell(doll, 7), colourOf(7)) << "an entry past the table draws unhued";
}

// The window is not drawn at once when equipment changes; it is only marked. The second Redraw
// clears the mark that the shirt set, so the last check can only see the one set by the removal.
TEST_F(Paperdoll, EquipmentChangesMarkThePaperdollForRedraw) {
    CPaperdollGump* doll = Open(pPlayerObject);
    doll->Redraw();
    EXPECT_EQ(doll->needsRedraw, 0);
    const std::uint32_t shirt = WearLayer(pPlayerObject, 5);
    EXPECT_EQ(doll->needsRedraw, 1);
    doll->Redraw();
    CObjectManager::HandleDelete(shirt);
    EXPECT_EQ(doll->needsRedraw, 1);
}

TEST_F(Paperdoll, LayerAtPoint) {
    CPaperdollGump* doll = Open(pPlayerObject);
    // Layer 24 is worn together with layer 3, which it hides in the drawing, to show that the hit
    // test pays no heed to covering.
    for (int layer : {3, 5, 11, 16, 20, 24}) WearLayer(pPlayerObject, layer);
    Wear(pPlayerObject, kPack, 21);
    Wear(pPlayerObject, kNoAnim, 7);
    const auto at = [&](int layer) {
        const auto [x, y] = cellPoint(layer);
        return std::pair{x + CPaperdollGump::kFigureX, y + CPaperdollGump::kFigureY};
    };
    struct Case {
        std::pair<int, int> point;
        bool with21;
        int expected;
        const char* what;
    };
    // The points given as plain numbers take the figure to start at (8, 19) in the window: 58 is
    // art column 50, 19 + 140 is the shared strip, and 7 is one pixel left of the figure. The item
    // without an animation is worn throughout, so each -1 inside the figure also shows that it
    // isn't hit.
    const Case cases[] = {
        {at(5), false, 5, "its own cell"},
        {at(3), false, 3, "a covered layer is still hit"},
        {at(11), false, -1, "hair is never hit"},
        {at(16), false, -1, "nor the beard"},
        {at(21), false, -1, "the backpack only when asked"},
        {at(21), true, 21, "the backpack"},
        {{58, 19 + kSharedY}, false, 24, "the last of the alternate order first"},
        {at(7), false, -1, "animation 0 is never hit"},
        {at(8), false, -1, "an empty layer"},
        {{7, 30}, false, -1, "left of the figure"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doll->LayerAtPoint(c.point.first, c.point.second, c.with21), c.expected) << c.what;
    MinimizeGump(doll);
    EXPECT_EQ(doll->LayerAtPoint(at(5).first, at(5).second, false), -1) << "minimized";
}

// While an item is held over the paperdoll it is drawn on its layer as a preview, which goes when
// the mouse leaves. The point (10, 400) where the item is picked up lies outside the window.
TEST_F(Paperdoll, ThePreviewIsBlendedHalfAndHalf) {
    CPaperdollGump* doll = Open(pPlayerObject);
    CDragGump* drag = PickUpNew(itemOf(6), 10, 400);
    ASSERT_NE(drag, nullptr);
    const auto [sx, sy] = Screen(doll, cellPoint(6));
    MoveTo(sx, sy);
    EXPECT_EQ(drag->previewPaperdoll, doll);
    EXPECT_EQ(doll->pressedLayer, 6);
    const Color16 c = colourOf(6);
    // The mask 0x7BDE clears the low bit of each five-bit part, so the sum can't spill into the
    // next part, and the shift halves all three at once. Parts 16 and 25 give (16 + 24) / 2 = 20.
    // The last bit is set so that the result is never 0.
    EXPECT_EQ(Cell(doll, 6), static_cast<Color16>((((kGrey & 0x7BDE) + (c & 0x7BDE)) >> 1) | 1));
    MoveTo(10, 400);
    EXPECT_EQ(drag->previewPaperdoll, nullptr);
    EXPECT_EQ(doll->pressedLayer, -1);
    EXPECT_EQ(Cell(doll, 6), kGrey);
}

// With nothing worn there is no layer under the press, so the drag belongs to the window and
// shifts it by the mouse's way, 30 left and 10 down. No packet goes out.
TEST_F(Paperdoll, APressAndMoveOnAnEmptySpotMovesTheWindow) {
    CPaperdollGump* doll = Open(pPlayerObject);
    const auto [sx, sy] = Screen(doll, {50, 20});
    Press(sx, sy);
    MoveTo(sx - 30, sy + 10);
    Release(sx - 30, sy + 10);
    EXPECT_EQ(doll->x, kDollX - 30);
    EXPECT_EQ(doll->y, kDollY + 10);
    EXPECT_TRUE(g_sent.empty());
}

// On a worn item the same gesture lifts the item instead of moving the window. The client sends
// 0x07 and empties the layer at once, without waiting for the server. The new drag starts over the
// paperdoll, so the preview is already on.
TEST_F(Paperdoll, APressOnAWornItemAndFivePixelsPicksItUpWithThePreview) {
    CPaperdollGump* doll = Open(pPlayerObject);
    const std::uint32_t shirt = WearLayer(pPlayerObject, 5);
    const auto [sx, sy] = Screen(doll, cellPoint(5));
    Press(sx, sy);
    MoveTo(sx + 5, sy);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0][0], 0x07);
    EXPECT_EQ(ReadBE32(g_sent[0].data() + 1), shirt);
    auto* drag = static_cast<CDragGump*>(g_pDragGump);
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->previewPaperdoll, doll);
    EXPECT_EQ(doll->x, kDollX) << "the window stays";
    EXPECT_EQ(pPlayerObject->layers[5], nullptr);

    // Put on again where it came from: 0x13 for the player.
    g_sent.clear();
    // The layer was freed by the pick-up, so the drop at the same spot can wear the item again.
    Release(sx + 5, sy);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], wearBytes(shirt, 5, kPlayer));
    EXPECT_EQ(g_pDragGump, nullptr);
}

// The way of 6 pixels is more than the 5 that lift an item in the test above, so distance can't be
// the reason why nothing happens. The first window is fully gone before the second opens at the
// same place.
TEST_F(Paperdoll, PickUpsFromAnotherMobileOrAsAGhostAreIgnored) {
    CMobile* m = Other();
    CPaperdollGump* other = Open(m);
    WearLayer(m, 5);
    const auto [ox, oy] = Screen(other, cellPoint(5));
    Press(ox, oy);
    MoveTo(ox + 6, oy);
    Release(ox + 6, oy);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_FALSE(CObjectManager::holding);
    CGumpManager::DeleteGump(other);
    CGumpManager::DrainDeferredDeletes();

    // Body 402 is the ghost. The paperdoll is the player's own this time, so the refusal comes
    // from the body alone.
    pPlayerObject->graphic = 402;
    CPaperdollGump* own = Open(pPlayerObject);
    WearLayer(pPlayerObject, 5);
    const auto [px, py] = Screen(own, cellPoint(5));
    Press(px, py);
    MoveTo(px + 6, py);
    Release(px + 6, py);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_NE(pPlayerObject->layers[5], nullptr);
}

// The two clicks have no clock step between them and so make a double click. For a ghost it ends
// in a text over the player's head instead of the 0x06 that would use the item.
TEST_F(Paperdoll, AGhostsDoubleClickOnAWornItemSaysItIsDead) {
    pPlayerObject->graphic = 402;
    CPaperdollGump* doll = Open(pPlayerObject);
    WearLayer(pPlayerObject, 5);
    const auto [sx, sy] = Screen(doll, cellPoint(5));
    for (int i = 0; i < 2; ++i) {
        Press(sx, sy);
        Release(sx, sy);
    }
    EXPECT_TRUE(g_sent.empty());
    ASSERT_NE(pPlayerObject->overheadTexts, nullptr);
    EXPECT_EQ(pPlayerObject->overheadTexts->text, "I am dead and cannot do that.");
}

// The first click sends nothing by itself, since it may be half of a double click: after two
// clicks the list holds only the 0x06. A lone click is answered with 0x09 from HandleMouseTick
// once the time for a second click has run out.
TEST_F(Paperdoll, ADoubleClickUsesAWornItemAndASingleClickAsksForItsName) {
    CPaperdollGump* doll = Open(pPlayerObject);
    const std::uint32_t shirt = WearLayer(pPlayerObject, 5);
    const auto [sx, sy] = Screen(doll, cellPoint(5));
    Press(sx, sy);
    Release(sx, sy);
    Press(sx, sy);
    Release(sx, sy);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0][0], 0x06);
    EXPECT_EQ(ReadBE32(g_sent[0].data() + 1), shirt);

    g_sent.clear();
    // Keeps the next press from pairing with the double click before it. The second advance lets
    // the wait for another click run out before the tick.
    clock->advance(5000);
    Press(sx, sy);
    Release(sx, sy);
    clock->advance(5000);
    doll->HandleMouseTick();
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0][0], 0x09);
}

// The first press opens the window and asks for the status. A later press asks again but reuses
// the window: it is restored from its minimized form and brought to the front.
TEST_F(Paperdoll, TheStatusButtonOpensOrFrontsTheStatusWindow) {
    CPaperdollGump* doll = Open(pPlayerObject);
    CButtonGump* status = ButtonAt(doll, 233);
    ASSERT_NE(status, nullptr);
    status->callback(doll);
    const auto windows = CStatusGump::WindowsOf(pPlayerObject);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_FALSE(windows[0]->minimized) << "the player's is the full form";
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], statusRequest(4, kPlayer));

    MinimizeGump(windows[0]);
    // The paperdoll is put in front first, so that finding the status window in front afterwards
    // is the button's doing.
    doll->BringToFront(false);
    status->callback(doll);
    EXPECT_EQ(CStatusGump::WindowsOf(pPlayerObject).size(), 1u);
    EXPECT_FALSE(windows[0]->minimized);
    EXPECT_EQ(CGumpManager::frontGump, windows[0]);
    EXPECT_EQ(g_sent.size(), 2u);

    g_sent.clear();
    ButtonAt(doll, 151)->callback(doll);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], statusRequest(5, kPlayer)) << "the skills button";
}

// The whole list of children is compared, so an extra button at another place would fail too. The
// status request carries the other mobile's serial, not the player's.
TEST_F(Paperdoll, AnotherMobilesPaperdollHasOnlyTheStatusButton) {
    CMobile* m = Other();
    CPaperdollGump* doll = Open(m);
    std::vector<int> ys;
    for (CGump* c = doll->firstChild; c; c = c->nextSibling) ys.push_back(c->y);
    EXPECT_EQ(ys, std::vector<int>{233});
    EXPECT_EQ(doll->warButton, nullptr);
    ButtonAt(doll, 233)->callback(doll);
    const auto bars = CStatusGump::WindowsOf(m);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_TRUE(bars[0]->minimized) << "another mobile's is a bar";
    EXPECT_EQ(g_sent.back(), statusRequest(4, kOther));
}

// The button has two sets of three pictures, normal, pressed and hover: 2021 to 2023 for peace and
// 2024 to 2026 for war. An open window follows a change by the flag byte, by SetWarMode and by the
// packet 0x72.
TEST_F(Paperdoll, WarModeSwitchesTheArtSet) {
    CPaperdollGump* doll = Open(pPlayerObject, "Hero", 1);
    ASSERT_NE(doll->warButton, nullptr);
    EXPECT_EQ(doll->warButton->art, 2024) << "the flag byte chose war";
    CApp::SetWarMode(0);
    EXPECT_EQ(doll->warButton->art, 2021);
    EXPECT_EQ(doll->warButton->pressedArt, 2022);
    EXPECT_EQ(doll->warButton->hoverArt, 2023);
    const Bytes war = qxtest::AsHandled(Bytes{0x72, 0x01, 0x00, 0x32, 0x00});
    GetPacketHandler(war[0])(war);
    EXPECT_EQ(doll->warButton->art, 2024);
    EXPECT_EQ(doll->warButton->hoverArt, 2026);
}

// The waiting messenger message shows whether the desktop was saved: its count drops to 0 with the
// save. That must happen when the question is asked, before the player has answered.
TEST_F(Paperdoll, TheLogOutButtonSavesAndAsks) {
    OwnMessengerNumber = 7;
    Messenger::ParseMessages(u"5\r\nSubject: kept until the desktop is saved\r\n");
    ASSERT_EQ(Messenger::MessageCount(), 1);
    CPaperdollGump* doll = Open(pPlayerObject);
    g_bInWorld = true; // the desktop is saved only from the world
    ButtonAt(doll, 98)->callback(doll);
    EXPECT_EQ(Messenger::MessageCount(), 0) << "the desktop was saved";
    CGump* box = CGumpManager::modalGump;
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->name, "YesNo gump");
    // The actions are gathered from the box's buttons without regard to their order or place; both
    // the log-out and the plain close must be there.
    std::vector<ButtonCallback> actions;
    for (CGump* c = box->firstChild; c; c = c->nextSibling)
        if (c->IsButtonGump()) actions.push_back(static_cast<CButtonGump*>(c)->callback);
    EXPECT_NE(std::find(actions.begin(), actions.end(), &OnLogOutConfirmed), actions.end());
    EXPECT_NE(std::find(actions.begin(), actions.end(), &CloseYesNoGump), actions.end());
    OwnMessengerNumber = -1;

    // Set just before the answer, so that the flag found false afterwards was cleared by the
    // log-out. The windows are deleted late, and the drain makes them really go before the checks.
    g_bLoggedIn = true;
    OnLogOutConfirmed(box);
    CGumpManager::DrainDeferredDeletes();
    ASSERT_NE(g_pMainMenuGump, nullptr);
    EXPECT_TRUE(MemoryManager::isLive(g_pMainMenuGump));
    EXPECT_FALSE(g_bLoggedIn);
    EXPECT_EQ(AsPaperdoll(pPlayerObject->openGump), nullptr) << "the game's windows are gone";
}

// The paperdoll's name on its strip; the log-out button's question, clicked through the mouse:
// "Quit" alone on the first line (its run of blanks fills it) and the game's name on the second.
TEST_F(Paperdoll, TheQuitQuestionPutsTheGamesNameOnItsSecondLine) {
    CPaperdollGump* doll = Open(pPlayerObject);
    // The name, written from y 264 in font 1, stands below the font's blank rows: in the middle of
    // the name strip (262 to 279) the install's art has there.
    doll->Redraw();
    const FrameBitmap* d = doll->Frame(0);
    // Looks for written pixels, those that are neither empty nor background, in rows from 255 down
    // and columns 39 to 224. It keeps the first and the last row found; they must stay within rows
    // 267 to 277.
    int top = d->height, bottom = -1;
    for (int py = 255; py < d->height; ++py)
        for (int px = 39; px < 225; ++px)
            if (const Color16 p = d->Pixels()[py * d->width + px]; p != 0 && p != kBackground) {
                top = std::min(top, py);
                bottom = std::max(bottom, py);
            }
    EXPECT_GE(top, 264 + 3);
    EXPECT_LE(bottom, 279 - 2);
    const CButtonGump* logOut = ButtonAt(doll, 98);
    ASSERT_NE(logOut, nullptr);
    Press(doll->x + logOut->x + 4, doll->y + logOut->y + 4);
    Release(doll->x + logOut->x + 4, doll->y + logOut->y + 4);
    CGump* box = CGumpManager::modalGump;
    ASSERT_NE(box, nullptr);
    ASSERT_STREQ(box->name, "YesNo gump");
    int w = 0, lineHeight = 0, baseline = 0;
    FontManager::GetStringExtent(1, "Quendaro Online?", w, lineHeight, baseline);
    const FrameBitmap* f = box->Frame(0);
    // The rightmost changed column of the rows [top, bottom), -1 when none changed.
    const auto right = [&](int top, int bottom) {
        int r = -1;
        for (int py = top; py < bottom && py < f->height; ++py)
            for (int px = 0; px < f->width; ++px)
                if (f->Pixels()[py * f->width + px] != GetGumpArtPixel(2070, px, py)) r = std::max(r, px);
        return r;
    };
    // The first line starts at row 30 and the second one line height below, both at column 33. The
    // first must end before the width of "Quit" alone, so no part of the name is on it. The second
    // must reach as far as the name, and nothing may stand below it.
    const int first = right(30, 30 + lineHeight), second = right(30 + lineHeight, 30 + 2 * lineHeight);
    EXPECT_GE(first, 33);
    EXPECT_LT(first, 33 + FontManager::GetStringWidth(1, 4, "Quit"));
    EXPECT_GE(second, 33 + FontManager::GetStringWidth(1, 15, "Quendaro Online?"));
    EXPECT_EQ(right(30 + 2 * lineHeight, f->height - 40), -1) << "two lines";
}

// The yes button of the yes/no box in front, as a screen point.
std::pair<int, int> YesButtonOf(CGump* box) {
    // The button is found by its callback, so the test doesn't depend on the box's layout. A null
    // box and a box without the button both give (-1, -1), which no click point on the screen can
    // be.
    for (CGump* c = box ? box->firstChild : nullptr; c; c = c->nextSibling)
        if (c->IsButtonGump() && static_cast<CButtonGump*>(c)->callback == &OnLogOutConfirmed)
            return {box->x + c->x + 4, box->y + c->y + 4};
    return {-1, -1};
}

// A GM chat and the web page open over the service connection; the player logs out as a player does
// (the paperdoll's log-out button, then yes): the chat's end (command 11) and the page's leaving line
// reach the service before the connection goes.
TEST_F(Paperdoll, LoggingOutEndsTheGMChatAndLeavesTheWebPageOnTheService) {
    CNetInfo net;
    qxtest::LoopbackListener service{0x7F000006};
    // Undoes the session's globals even when an ASSERT leaves the test early. It is declared after
    // the listener and so destroyed before it, which matters because the connect step holds a
    // reference to the listener.
    struct ServiceSession {
        ~ServiceSession() {
            CGMSSock::SetConnectStep({});
            Messenger::gmRequestId = 0;
            std::fill(std::begin(Messenger::gmRequestName), std::end(Messenger::gmRequestName), u'\0');
        }
    } session;
    // Replaces the way the service socket connects: it hands over a socket already joined to the
    // local listener, so no outside address is used.
    CGMSSock::SetConnectStep([&service](std::uint16_t, platform::SOCKET& socket) {
        socket = service.ConnectTo();
        return socket != platform::INVALID_SOCKET;
    });
    delete g_pGMSSock;
    g_pGMSSock = new CGMSSock;
    ASSERT_TRUE(g_pGMSSock->Connect(CGMSSock::kServicePort));
    ASSERT_TRUE(service.Accept());
    // The request's number and name come back in the chat's closing line, "/e 42 Aria". Only the
    // four letters are copied; the zero after them is the one already in the array.
    Messenger::gmRequestId = 42;
    std::copy_n(u"Aria", 4, Messenger::gmRequestName);
    g_bLoggedIn = g_bInWorld = true;
    CGumpManager::OpenGMChatGump();
    CGumpManager::OpenWebPageGump();
    ASSERT_NE(g_pGMChatGump, nullptr);
    ASSERT_NE(CWebPageGump::Instance(), nullptr);
    std::vector<std::uint8_t> received;
    // The bytes may arrive in pieces, so they are collected and the whole collection is split into
    // commands anew on each call.
    const auto receivedCommands = [&] {
        const std::vector<std::uint8_t> more = service.ReadAvailable();
        received.insert(received.end(), more.begin(), more.end());
        return servicetest::Commands(received);
    };
    // What the windows sent as they opened goes out on the main loop's poll.
    g_pGMSSock->SelectPoll();
    // Waits for what the two windows said on opening and drops it, so the list at the end holds
    // only the lines sent by the log-out.
    ASSERT_TRUE(qxtest::WaitUntil([&] { return receivedCommands().size() >= 2; }));
    received.clear();

    CPaperdollGump* doll = Open(pPlayerObject);
    const CButtonGump* logOut = ButtonAt(doll, 98);
    ASSERT_NE(logOut, nullptr);
    Press(doll->x + logOut->x + 4, doll->y + logOut->y + 4);
    Release(doll->x + logOut->x + 4, doll->y + logOut->y + 4);
    const auto [yesX, yesY] = YesButtonOf(CGumpManager::modalGump);
    ASSERT_GE(yesX, 0) << "the yes/no box is up";
    Press(yesX, yesY);
    Release(yesX, yesY);
    CGumpManager::DrainDeferredDeletes();
    ASSERT_NE(g_pMainMenuGump, nullptr) << "logged out to the main menu";
    EXPECT_FALSE(g_bLoggedIn);
    EXPECT_EQ(g_pGMChatGump, nullptr);
    EXPECT_EQ(CWebPageGump::Instance(), nullptr);

    // The order counts: first the chat's end, then the page's leaving line. The comparison uses
    // the bytes gathered by the last wait and reads no more.
    const std::vector<std::u16string> expected{u"/e 42 Aria\r\n", u"ECHO: leaving\r\n"};
    EXPECT_TRUE(qxtest::WaitUntil([&] { return receivedCommands().size() >= expected.size(); }));
    EXPECT_EQ(servicetest::Commands(received), expected);
}

// The chat button asks the server for chat over an open game connection only: with the connection
// closed, as a log-out leaves it, or with none, it sends nothing.
TEST_F(Paperdoll, TheChatButtonAsksForChatOnlyOverAnOpenConnection) {
    // Turns the chat feature on for the length of the test and back off on every way out,
    // including a failed ASSERT. The button must not be disabled, or the empty results below would
    // prove nothing.
    struct FeatureWord {
        FeatureWord() { SetFeatureFlags(1); }
        ~FeatureWord() { SetFeatureFlags(0); }
    } chatOn;
    CPaperdollGump* doll = Open(pPlayerObject);
    const CButtonGump* chat = ButtonAt(doll, 179);
    ASSERT_NE(chat, nullptr);
    ASSERT_FALSE(chat->disabled);
    // Each call starts from an empty list and returns a copy of what this one click sent, so the
    // cases don't mix.
    const auto pressChat = [&] {
        g_sent.clear();
        Press(doll->x + chat->x + 4, doll->y + chat->y + 4);
        Release(doll->x + chat->x + 4, doll->y + chat->y + 4);
        return g_sent;
    };
    // Two ways to be without a connection: a socket object that was never connected, and no object
    // at all. Both must be handled, as the button is there either way.
    delete g_pClientSock;
    g_pClientSock = new CClientSock; // closed, as after a log-out
    EXPECT_TRUE(pressChat().empty());
    delete g_pClientSock;
    g_pClientSock = nullptr;
    EXPECT_TRUE(pressChat().empty());

    qxtest::TestShard shard;
    ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    // The expected bytes come from the same builder the program has, called with an empty name.
    // The click must send exactly one such packet.
    std::uint8_t open[64];
    const int n = BuildOpenChat(open, u"");
    ASSERT_GT(n, 0);
    EXPECT_EQ(pressChat(), std::vector<Bytes>{Bytes(open, open + n)});
    delete g_pClientSock;
    g_pClientSock = nullptr;
}

// The configuration read at start-up and gone since: Apply and the log-out write nothing and the
// game goes on.
TEST_F(Paperdoll, AConfigurationGoneSinceStartUpIsNotWrittenByApplyOrLogOut) {
    // The file is written and read first, so the program has a configuration loaded and a path to
    // save to, and only then removed.
    const std::string path = std::string(FileManager::getHDPath()) + "qx.cfg";
    ASSERT_TRUE(qxtest::WriteFile(path, "Sound=on\r\n"));
    CApp::readConfig("qx.cfg", false);
    ASSERT_TRUE(std::filesystem::remove(path));
    g_bInWorld = g_bLoggedIn = true;

    CPaperdollGump* doll = Open(pPlayerObject);
    ButtonAt(doll, 71)->callback(doll);
    CGump* options = CGumpManager::optionsGump;
    ASSERT_NE(options, nullptr);
    CGump* apply = nullptr;
    for (CGump* c = options->firstChild; c; c = c->nextSibling)
        if (c->IsButtonGump() && static_cast<CButtonGump*>(c)->buttonId == OptionsGump::kApply) apply = c;
    ASSERT_NE(apply, nullptr);
    // The report may already hold the same line from earlier, so its length is noted and the
    // search starts there. Only a line written by this click counts.
    const std::size_t logStart = qxtest::ReadFile(QXReport::reportFilePath()).size();
    Press(options->x + apply->x + 4, options->y + apply->y + 4);
    Release(options->x + apply->x + 4, options->y + apply->y + 4);
    EXPECT_NE(qxtest::ReadFile(QXReport::reportFilePath()).find("OptionsGump::Apply: save config options.", logStart),
              std::string::npos);

    // Logging out would save the configuration too. It must reach the main menu all the same, and
    // must not create the file again.
    ButtonAt(doll, 98)->callback(doll);
    OnLogOutConfirmed(CGumpManager::modalGump);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_NE(g_pMainMenuGump, nullptr) << "the log-out went on to the main menu";
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(Paperdoll, TheNameIsCutAt59Characters) {
    // 70 characters go in and the first 59 come back, so the cut is at the end and the text stays
    // terminated.
    const std::string name(70, 'n');
    CPaperdollGump* doll = Open(pPlayerObject, name);
    EXPECT_EQ(std::string(doll->paperdollName), name.substr(0, 59));
}

// The same packet twice must lead to one window: the second finds the open one, here minimized,
// and restores it. Opening gump 10 for the player returns that window as well.
TEST_F(Paperdoll, Packet88OpensOnePaperdollPerMobile) {
    const Bytes open = qxtest::AsHandled(qxtest::OpenPaperdollPacket(kPlayer, "Hero, the Brave", 0));
    GetPacketHandler(open[0])(open);
    CPaperdollGump* doll = AsPaperdoll(pPlayerObject->openGump);
    ASSERT_NE(doll, nullptr);
    EXPECT_STREQ(doll->paperdollName, "Hero, the Brave");
    EXPECT_EQ(doll->ownPaperdoll, 1);
    MinimizeGump(doll);
    GetPacketHandler(open[0])(open);
    EXPECT_FALSE(doll->minimized) << "restored";
    int count = 0;
    for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling) count += g->IsPaperdollGump();
    EXPECT_EQ(count, 1);
    EXPECT_EQ(AsPaperdoll(CGumpManager::OpenGump(pPlayerObject, 10, nullptr, false)), doll) << "gump 10 too";
}

// One saved paperdoll record is waiting. The other mobile's window opens first and must leave it
// alone; the player's then takes its place and its minimized state, and uses the record up.
TEST_F(Paperdoll, OnlyThePlayersOwnPaperdollTakesTheRestoredPlace) {
    ASSERT_EQ(RestoreDesktop(qxfix::DesktopFile(kPlayer).Paperdoll(40, 50, true).Bytes()), 1);
    CPaperdollGump* other = Open(Other(), "Someone");
    EXPECT_EQ(other->x, kDollX);
    EXPECT_FALSE(other->minimized);
    CPaperdollGump* own = Open(pPlayerObject);
    EXPECT_EQ(own->restoreX, 40);
    EXPECT_EQ(own->restoreY, 50);
    EXPECT_TRUE(own->minimized);
    EXPECT_FALSE(TakeRestoreRecord(DSK_PAPERDOLL).has_value()) << "the record is taken once";
}

// The saved y is the largest int, so a bounds check that added the window's height to it would
// overflow. The place ends at x 0 and at the screen's height less the window's.
TEST_F(Paperdoll, ASavedPlaceWhereNothingShowsIsBroughtOntoTheScreen) {
    ASSERT_EQ(RestoreDesktop(qxfix::DesktopFile(kPlayer).Paperdoll(-3000, 2147483647, true).Bytes()), 1);
    CPaperdollGump* own = Open(pPlayerObject);
    ASSERT_TRUE(own->minimized);
    // The saved place is where it opens from its icon: on the screen, as far down as it fits.
    EXPECT_EQ(own->restoreX, 0);
    EXPECT_EQ(own->restoreY, g_screenHeight - own->height);
    EXPECT_TRUE(RectsOverlap(own->ScreenRectangle(true), {0, 0, g_screenWidth, g_screenHeight})) << "and its icon";
}

// The spot (50, 20) is not in layer 6's cell. The layer comes from the held item's tile data, so a
// drop anywhere on the figure wears it there.
TEST_F(Paperdoll, ADropOnAFreeLayerPreviewsAndWears) {
    CPaperdollGump* doll = Open(pPlayerObject);
    CDragGump* drag = PickUpNew(itemOf(6), 10, 400);
    ASSERT_NE(drag, nullptr);
    const std::uint32_t serial = CObjectManager::pickUp.serial;
    const auto [sx, sy] = Screen(doll, {50, 20});
    MoveTo(sx, sy);
    EXPECT_EQ(doll->pressedLayer, 6);
    Release(sx, sy);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], wearBytes(serial, 6, kPlayer));
    EXPECT_EQ(g_pDragGump, nullptr);
    EXPECT_EQ(doll->pressedLayer, -1);
}

// With layer 6 taken there is no preview, and the drop sends nothing and plays sound 81. The item
// stays in hand, so the player can still drop it somewhere else.
TEST_F(Paperdoll, ADropOnATakenLayerIsRefused) {
    CPaperdollGump* doll = Open(pPlayerObject);
    WearLayer(pPlayerObject, 6);
    CDragGump* drag = PickUpNew(itemOf(6), 10, 400);
    ASSERT_NE(drag, nullptr);
    const auto [sx, sy] = Screen(doll, {50, 20});
    MoveTo(sx, sy);
    EXPECT_EQ(drag->previewPaperdoll, nullptr);
    Release(sx, sy);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(g_pDragGump, drag) << "still in hand";
    EXPECT_TRUE(Playing(81));
}

TEST_F(Paperdoll, ADropOverTheWornBackpackGoesIntoIt) {
    CPaperdollGump* doll = Open(pPlayerObject);
    // Layer 6 is taken on purpose: the item could not be worn, so the drop can only succeed by
    // going into the backpack.
    WearLayer(pPlayerObject, 6);
    const std::uint32_t pack = Wear(pPlayerObject, kPack, 21);
    CDragGump* drag = PickUpNew(itemOf(6), 10, 400);
    ASSERT_NE(drag, nullptr);
    const std::uint32_t serial = CObjectManager::pickUp.serial;
    const auto [sx, sy] = Screen(doll, cellPoint(21));
    MoveTo(sx, sy);
    Release(sx, sy);
    // The drop packet, 14 bytes: 0x08, the item, x and y of 0xFFFF, z 0, and the backpack's serial
    // as the container.
    Bytes expected{0x08};
    qxtest::put32(expected, serial);
    qxtest::put16(expected, 0xFFFF);
    qxtest::put16(expected, 0xFFFF);
    qxtest::put8(expected, 0);
    qxtest::put32(expected, pack);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], expected);
}

// The drag keeps a pointer to the paperdoll it previews on. Closing the window must clear that
// pointer, or the next mouse move would use freed memory. The move and the release afterwards go
// over the place where the window was.
TEST_F(Paperdoll, APaperdollClosedDuringADragIsNeverTouchedAgain) {
    CPaperdollGump* doll = Open(pPlayerObject);
    CDragGump* drag = PickUpNew(itemOf(6), 10, 400);
    ASSERT_NE(drag, nullptr);
    const auto [sx, sy] = Screen(doll, {50, 20});
    MoveTo(sx, sy);
    ASSERT_EQ(drag->previewPaperdoll, doll);
    CGumpManager::DeleteGump(doll);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(drag->previewPaperdoll, nullptr);
    MoveTo(sx + 3, sy);
    Release(sx + 3, sy);
    CGumpManager::DeleteGump(drag);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(g_pDragGump, nullptr);
}

TEST_F(Paperdoll, NameAreasShowTheirLabels) {
    CPaperdollGump* doll = Open(pPlayerObject);
    Wear(pPlayerObject, kPack, 21);
    // A label is for a single click, so it appears only when the clock has passed the wait for a
    // second click and the tick has run.
    const auto clickAt = [&](int x, int y) {
        Press(doll->x + x, doll->y + y);
        Release(doll->x + x, doll->y + y);
        clock->advance(5000);
        doll->HandleMouseTick();
    };
    const auto labels = [] {
        std::vector<std::string> out;
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling)
            if (g->IsBarkGump()) out.push_back(static_cast<CBarkGump*>(g)->text);
        return out;
    };
    // The two areas are 20 pixels apart in the same row. The second check looks only at the front
    // label, since the first one may still be open behind it.
    clickAt(25, 200);
    EXPECT_EQ(labels(), std::vector<std::string>{"Character Profile"});
    clickAt(45, 200);
    EXPECT_EQ(labels().front(), "Party Manifest") << "over the player's own paperdoll";
    CGumpManager::DeleteGump(doll);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_TRUE(labels().empty()) << "the labels go with the window";
}

// The client program: into the world, a double click on the player asks the shard (0x06), whose
// 0x88 opens the paperdoll at the play area's right edge; its status button asks for the status.
TEST(ClientPaperdoll, DoubleClickingThePlayerOpensThePaperdollWhoseStatusButtonAsks) {
    qxtest::LoginShard shard;
    const std::uint32_t player = shard.Script().world.serial;
    qxtest::ClientRunOptions run = qxtest::ClientRunOn(shard);
    run.script = qxtest::LogInLines();
    for (const std::string& line : qxtest::EnterWorldLines()) run.script.push_back(line);
    // A double click (both clicks in one step) on the player's body, 40 pixels above its tile's
    // point; the status button at (185, 233) of the window the shard sends, which stands at
    // (640 - 260, 0). The close waits until the shard has the request.
    for (const std::string& line :
         std::vector<std::string>{"7000 click 319 202", "7000 click 319 202", "7000 await sent-88", "7000 frame",
                                  "8500 click 575 240", "8500 await got-34-2", "9000 close"})
        run.script.push_back(line);
    const auto result = qxtest::RunClient(run);
    EXPECT_EQ(result.exitCode, 0);
    bool asked = false, status = false;
    // Goes through all the packets the shard received, so others in between do no harm. The double
    // click must name the player's serial, and the status request must match byte for byte.
    for (const Bytes& p : shard.Game().ReceivedPackets()) {
        asked = asked || (p.size() == 5 && p[0] == 0x06 && ReadBE32(p.data() + 1) == player);
        status = status || p == statusRequest(4, player);
    }
    EXPECT_TRUE(asked) << result.log();
    EXPECT_TRUE(status) << result.log();
}

} // namespace
