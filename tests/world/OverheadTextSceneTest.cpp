// Overhead texts in a drawn world with the gump manager: barks over a mobile follow its moves and
// the view, texts of a re-created item come back unjournalled, UTF-16 texts share the stack, labels
// stand where the game view was pressed or over the container gump, and the death fade's text.
#include "support/TestEnvironment.h"
#include "support/WorldPackets.h"
#include "support/WorldScene.h"

#include "core/Config.h"
#include "gumps/BarkGump.h"
#include "gumps/GumpManager.h"
#include "gumps/MapGump.h"
#include "gumps/TextManager.h"
#include "net/ClientSock.h"
#include "net/WorldHandlers.h"
#include "platform/clock.h"
#include "render/DrawManager.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/UnicodeFont.h"
#include "world/ObjectManager.h"

#include <gtest/gtest.h>

namespace {

using qxtest::WorldScene;
namespace w = qxfix::world;

constexpr std::uint32_t kGuard = 0x2000;
// The box is created with the backpack graphic, the only one that Options flags as a container,
// and the gem is put into it. The stone lies on the ground and uses the plain graphic, as the gem
// does.
constexpr std::uint32_t kBox = 0x40000100, kGem = 0x40000101, kStone = 0x40000102;
constexpr int kBackpack = 0x0E75, kPlain = 0x1000;

qxfix::InstallOptions Options() {
    qxfix::InstallOptions o;
    o.tileData.items[kBackpack] = {TileFlags::Container, 3, 0, 0, 0, 0, 0, 0, "backpack"};
    o.tileData.items[kPlain] = {0, 2, 0, 0, 0, 0, 0, 1, "plain thing"};
    return o;
}

// Members are built in declaration order, so the fake clock is in place before the scene is made
// and goes after it. The managers start in SetUp before the scene is entered.
class OverheadScene : public ::testing::Test {
protected:
    void SetUp() override {
        CGumpManager::startup();
        FontManager::startup();
        LoadUnicodeFont();
        TextManager::startup();
        scene.Enter(w::kStartX, w::kStartY, w::kStartZ);
    }
    // TearDown runs before the members are destroyed, so the gumps are shut down while the scene
    // and the fake clock still exist.
    void TearDown() override { CGumpManager::shutdown(); }

    // The head of an object's text list is its newest text, so this gives the bark added last. It
    // gives null for a null object or one without texts.
    static CBarkGump* NewestBark(CObj* o) {
        return o && o->overheadTexts ? static_cast<CBarkGump*>(o->overheadTexts->bark) : nullptr;
    }

    // The anchor of a mobile's barks.
    static void MobileAnchor(CMobile* m, int& x, int& y) {
        // The mobile's rect and body top are in world pixels, and subtracting the view origin
        // gives game area pixels. With left 100, right 144 and g_viewX 20, x is 122 - 20 = 102.
        // The anchor lies 4 pixels below the top of the body.
        ScreenRect body{};
        m->UpdateBodyTop(&body);
        x = (m->rect.left + m->rect.right) / 2 - g_viewX;
        y = body.top + 4 - g_viewY;
    }

    platform::ScopedFakeClock clock{50000};
    WorldScene scene{Options()};
};

TEST_F(OverheadScene, AMobilesBarkFollowsItsMovesAndTheView) {
    CMobile* guard = scene.AddMobile(kGuard, 400, w::kStartX + 2, w::kStartY, w::kStartZ, 4);
    ASSERT_NE(guard, nullptr);
    guard->AddOverheadText("HALT", 0, 3, nullptr, false);
    CBarkGump* bark = NewestBark(guard);
    ASSERT_NE(bark, nullptr);
    int ax = 0, ay = 0;
    MobileAnchor(guard, ax, ay);
    // A bark is centred on the anchor and its bottom edge rests on it, so a taller text grows
    // upwards. The half width is an integer division, as a width of 41 shifts the bark by 20.
    EXPECT_EQ(bark->x, ax - bark->width / 2);
    EXPECT_EQ(bark->y + bark->height, ay);
    EXPECT_TRUE(bark->IsGameAreaRelative());

    // The server moves it one tile south-east; its steps carry the bark along.
    const int startY = bark->y;
    qxtest::MobileRecord moved{kGuard, 400, static_cast<std::uint16_t>(w::kStartX + 3),
                               static_cast<std::uint16_t>(w::kStartY + 1), static_cast<std::int8_t>(w::kStartZ), 3};
    // The packet goes through the same handler as one from the server, and the bark is not touched
    // directly. What moves it has to come from the mobile's own steps below.
    HandleMobileMoving(qxtest::AsHandled(qxtest::MobileMovingPacket(moved)));
    // Forty rounds of 80 ms give the move 3200 ms of fake time, without waiting in real time.
    for (int i = 0; i < 40; ++i) {
        clock->advance(80);
        CObjectManager::UpdateMovement();
    }
    EXPECT_EQ(guard->location.x, w::kStartX + 3);
    MobileAnchor(guard, ax, ay);
    EXPECT_EQ(bark->x, ax - bark->width / 2);
    EXPECT_GT(bark->y, startY) << "one tile south-east is lower on the screen";

    // The view scrolls 44 pixels right: the stack is laid out again.
    const int before = bark->x;
    g_viewX += 44;
    CGumpManager::LayoutBarks();
    // The bark's x is relative to the view, so a view 44 pixels further right leaves it 44 pixels
    // further left.
    EXPECT_EQ(bark->x, before - 44);

    // A UTF-16 text joins the same stack, the older one moving up.
    const int olderY = bark->y;
    // The newest text takes the place at the anchor and pushes the older one up by exactly its own
    // height, so the older y has to be noted before this call.
    guard->AddOverheadTextWide(u"WIDE", 0, 3, "deu", nullptr);
    auto* wide = NewestBark(guard);
    ASSERT_NE(wide, bark);
    EXPECT_TRUE(wide->unicode);
    EXPECT_STREQ(wide->language, "deu");
    EXPECT_EQ(bark->newer, wide);
    EXPECT_EQ(bark->y, olderY - wide->height);
    EXPECT_EQ(TextManager::Newest()->wide, u"WIDE");
}

TEST_F(OverheadScene, ARecreatedItemBringsItsTextsBackWithoutASecondJournalLine) {
    // The deletion and the return below use the same serial, graphic and place, so the second
    // object is the same item to the client.
    CObjectManager::HandleMove(kStone, kPlain, 0, 1, w::kStartX + 1, w::kStartY + 1, w::kStartZ, 0, 0, 0);
    CDynamicObj* stone = CObjectManager::FindObject(kStone);
    ASSERT_NE(stone, nullptr);
    // One text of each kind is added, so that both forms have to survive the deletion.
    stone->AddOverheadText("OLD", 0, 3, nullptr, false);
    stone->AddOverheadTextWide(u"NEW", 0, 3, nullptr, nullptr);
    EXPECT_EQ(TextManager::Count(), 2);
    // The value is copied before the deletion, because the bark is reached through an object that
    // HandleDelete removes.
    const std::uint32_t lifetime = NewestBark(stone)->lifetime;
    CObjectManager::HandleDelete(kStone);
    EXPECT_EQ(CObjectManager::SavedTextCount(), 2);
    // A second passes while the item is gone, and the lifetime compared below must still equal the
    // value noted before.
    clock->advance(1000);
    CObjectManager::HandleMove(kStone, kPlain, 0, 1, w::kStartX + 1, w::kStartY + 1, w::kStartZ, 0, 0, 0);
    stone = CObjectManager::FindObject(kStone);
    ASSERT_NE(stone, nullptr);
    ASSERT_EQ(stone->OverheadTextCount(), 2);
    CBarkGump* newest = NewestBark(stone);
    ASSERT_NE(newest, nullptr);
    EXPECT_TRUE(newest->unicode) << "the UTF-16 form is kept";
    EXPECT_EQ(newest->wideText, u"NEW");
    EXPECT_EQ(newest->lifetime, lifetime) << "the saved lifetime goes on";
    EXPECT_EQ(TextManager::Count(), 2) << "no second journal line";
    // The text manager must not stay suspended once the texts are back.
    EXPECT_FALSE(TextManager::IsSuspended());
}

TEST_F(OverheadScene, LabelsStandAtThePressPointOrOverTheContainerGump) {
    GraphicManager::pMapGump = new CMapGump;
    // The press point is set by hand in place of a mouse press. The label for an item on the
    // ground is centred on x 200 with its bottom edge at y 150.
    GraphicManager::pMapGump->pressX = 200;
    GraphicManager::pMapGump->pressY = 150;
    CObjectManager::HandleMove(kStone, kPlain, 0, 1, w::kStartX + 1, w::kStartY, w::kStartZ, 0, 0, 0);
    CDynamicObj* stone = CObjectManager::FindObject(kStone);
    // The kind is set again before each label in this test, so nothing here relies on it lasting
    // beyond one text.
    TextManager::SetBarkKind(TextManager::Label);
    stone->AddOverheadText("a stone", 0, 3, nullptr, false);
    CBarkGump* label = NewestBark(stone);
    EXPECT_EQ(label->x, 200 - label->width / 2);
    EXPECT_EQ(label->y + label->height, 150);
    // The journal line carries the "You see: " prefix.
    EXPECT_EQ(TextManager::Newest()->text, "You see: a stone");

    CObjectManager::HandleMove(kBox, kBackpack, 0, 1, w::kStartX, w::kStartY + 1, w::kStartZ, 0, 0, 0);
    // The gem gets the box as its parent, so the map's press point no longer applies to its
    // labels. No gump is opened for the box at first.
    CObjectManager::HandleAddToContainer(kGem, kPlain, 0, 1, 40, 50, kBox, 0);
    CDynamicObj* gem = CObjectManager::FindObject(kGem);
    ASSERT_NE(gem, nullptr);
    ASSERT_NE(gem->parent, nullptr);

    // Closed: journalled, never shown, and gone with its text on the next update.
    TextManager::SetBarkKind(TextManager::Label);
    // The null gump stands for a closed container. The bark is still created, but it is hidden.
    gem->AddOverheadText("a gem", 0, 3, nullptr, false);
    EXPECT_EQ(TextManager::Newest()->text, "You see: a gem");
    CBarkGump* hidden = NewestBark(gem);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->visible, 0);
    clock->advance(1);
    CGumpManager::Update();
    // The bark may already be freed, so its address is only looked up and never read through. Its
    // text must leave the gem's list along with it.
    EXPECT_FALSE(MemoryManager::isLive(hidden));
    EXPECT_EQ(gem->OverheadTextCount(), 0);

    // Open: over the gump, at its press point, in screen pixels.
    auto* shown = new CGump(100, 60, nullptr, 1, 150, 150);
    shown->AddToParent(nullptr);
    // The press point counts from the gump's own corner, so with the gump at (100, 60) the label's
    // anchor is (100 + 30, 60 + 40) = (130, 100).
    shown->pressX = 30;
    shown->pressY = 40;
    TextManager::SetBarkKind(TextManager::Label);
    gem->AddOverheadText("a gem", 0, 3, shown, false);
    CBarkGump* over = NewestBark(gem);
    EXPECT_TRUE(over->visible);
    EXPECT_FALSE(over->IsGameAreaRelative());
    EXPECT_EQ(over->x, 130 - over->width / 2);
    EXPECT_EQ(over->y + over->height, 100);
    shown->MoveBy(10, 5, false);
    EXPECT_EQ(over->x, 140 - over->width / 2) << "the label moves with its gump";
    // The test made this map gump and has to delete it. The global is cleared so that no later
    // test finds a dangling pointer.
    delete GraphicManager::pMapGump;
    GraphicManager::pMapGump = nullptr;
}

TEST_F(OverheadScene, TheDeathFadeShowsYouAreDeadFromFrameSixteen) {
    g_pClientSock = new CClientSock;
    // The fade counter starts at 1 and each frame drawn adds one, so the 14 frames below end at
    // 15, the last value without the text.
    g_deathFadeFrame = 1;
    for (int i = 0; i < 14; ++i) GraphicManager::DrawFrame();
    EXPECT_EQ(CBarkGump::MessageAreaNewest(), nullptr);
    GraphicManager::DrawFrame(); // the fade frame becomes 16
    CBarkGump* dead = CBarkGump::MessageAreaNewest();
    ASSERT_NE(dead, nullptr);
    EXPECT_EQ(dead->text, "You are dead.");
    // This message is centred on (320, 240) in both directions, unlike the barks, whose bottom
    // edge stands on their anchor.
    EXPECT_EQ(dead->x, 320 - dead->width / 2);
    EXPECT_EQ(dead->y, 240 - dead->height / 2);
    EXPECT_EQ(TextManager::Newest()->text, "You are dead.");
    GraphicManager::DrawFrame();
    // The same pointer shows that frame 17 did not add a second message.
    EXPECT_EQ(CBarkGump::MessageAreaNewest(), dead);
    EXPECT_EQ(dead->y, 240 - dead->height / 2) << "it stands where it was put";
    delete g_pClientSock;
    g_pClientSock = nullptr;
    // The counter is a global and would otherwise carry the fade into the next scene that draws
    // frames.
    g_deathFadeFrame = 0;
}

} // namespace
