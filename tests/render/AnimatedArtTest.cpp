// Season remaps of statics, animated item art from "animdata.mul" and the multi placement preview,
// on the generated world.
#include "render/AnimatedArt.h"

#include "core/Config.h"
#include "core/FileManager.h"
#include "fixtures/SeasonArt.h"
#include "gumps/GumpManager.h"
#include "login/LogOut.h"
#include "net/ClientSock.h"
#include "net/DispatchTable.h"
#include "net/GMSSock.h"
#include "net/NetInfo.h"
#include "net/PacketBuilders.h"
#include "net/WorldHandlers.h"
#include "render/DrawManager.h"
#include "render/ObjectPlacement.h"
#include "support/LoginShard.h"
#include "support/ShardSeasons.h"
#include "support/ShardSpeech.h"
#include "support/TestShard.h"
#include "support/WorldPackets.h"
#include "support/WorldScene.h"
#include "world/MapManager.h"
#include "world/ObjectManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

namespace {

using namespace qxfix::world;
using namespace qxfix::seasons;

// Tests three ways in which item art changes on screen, against a generated world: the remap of
// statics by season, frames that advance with ticks, and the translucent preview of a multi being
// placed. The season is a global, and this guard puts it back to 1 when a test ends, also when an
// ASSERT leaves early. A season packet does not swap the statics at once; they change when
// MapManager::ApplyStream runs. Animation tests load records and call animCrap::Update once for a
// tick, then read graphicIncrement from the objects. Preview tests load a component list, place it
// as objects for one frame and remove them again.
struct SeasonGuard {
    ~SeasonGuard() { g_season = 1; }
};

// The start block holds one static, graphic 3239, at its cell (1, 1).
qxfix::InstallOptions OneStaticInstall() {
    qxfix::InstallOptions options;
    // Blocks are 8 by 8 cells and numbered down columns of 512, so cell (16, 24) would lie in
    // block 2 * 512 + 3 = 1027.
    qxfix::SetItem(options.gameData.items[2], (kStartX >> 3) * 512 + (kStartY >> 3),
                   qxfix::IndexedItem::Of(qxfix::MakeStaticsBlock({{3239, 1, 1, 0, 0}})));
    return options;
}

// Gives the first match in the world list, or null. A season change replaces the statics, so
// callers look the object up again after the stream is applied instead of keeping the pointer.
CObj* staticAt(int x, int y) {
    for (CObj* o = g_objects.world.head; o; o = g_objects.world.Next(o))
        if (!o->IsServerObject() && o->location.x == x && o->location.y == y) return o;
    return nullptr;
}

TEST(SeasonRemap, StaticsTakeTheirSeasonsArt) {
    SeasonGuard guard;
    // Where shown equals graphic, the season has no entry for it: 3148 becomes 6934 in season 4
    // but stays as it is in season 2.
    struct Case {
        int season, graphic, shown;
    } cases[] = {
        {0, 3239, 3204}, {0, 3347, 3375}, {2, 3212, 3270}, {2, 3481, 3483}, {4, 3233, 7086}, {4, 3241, 4651},
        {4, 3148, 6934}, {4, 7038, 7732}, {1, 3239, 3239}, {3, 3239, 3239}, {0, 3300, 3300}, {2, 3148, 3148},
    };
    for (const Case& c : cases) {
        g_season = c.season;
        EXPECT_EQ(RemapStaticForSeason(c.graphic), c.shown) << "season " << c.season << " graphic " << c.graphic;
        CObj* o = NewStaticObj(c.graphic);
        // The remap is applied when the object is made, so a static carries the art of the season
        // it was created in.
        EXPECT_EQ(o->graphic, c.shown);
        o->Release();
    }
}

TEST(SeasonRemap, TheSeasonPacketReloadsTheStaticsInTheNewArt) {
    SeasonGuard guard;
    qxtest::WorldScene scene(OneStaticInstall());
    scene.Enter(kStartX, kStartY, 0);
    // Clearing the low three bits gives the first cell of the block, and the static lies one cell
    // in: 1003 would give 1000 + 1 = 1001.
    const int x = (kStartX & ~7) + 1, y = (kStartY & ~7) + 1;
    ASSERT_NE(staticAt(x, y), nullptr);
    EXPECT_EQ(staticAt(x, y)->graphic, 3239);
    HandleSeasonChange(qxtest::AsHandled(qxtest::SeasonPacket(2, 0)));
    EXPECT_EQ(staticAt(x, y)->graphic, 3239) << "the statics come again with the next frame's stream";
    MapManager::ApplyStream();
    ASSERT_NE(staticAt(x, y), nullptr);
    EXPECT_EQ(staticAt(x, y)->graphic, 3144);
    HandleSeasonChange(qxtest::AsHandled(qxtest::SeasonPacket(0, 0)));
    MapManager::ApplyStream();
    // The remap starts again from the 3239 in the file, not from the 3144 shown until now;
    // otherwise going from one season to another would lose the original graphic.
    EXPECT_EQ(staticAt(x, y)->graphic, 3204);
}

// Leaving the world and entering it again starts in the first season: desolation is not kept, so
// a later season packet without the desolation flag is taken.
TEST(SeasonRemap, ALogOutAndANewEntryStartInTheFirstSeason) {
    SeasonGuard guard;
    qxtest::WorldScene scene(OneStaticInstall());
    scene.Enter(kStartX, kStartY, 0);
    CNetInfo net;
    const int x = (kStartX & ~7) + 1, y = (kStartY & ~7) + 1;
    // Finds the handler by the packet's first byte, as received packets are handled, and then
    // applies the stream so that the statics can be checked straight away.
    const auto dispatch = [](const qxtest::Bytes& packet) {
        const qxtest::Bytes handled = qxtest::AsHandled(packet);
        GetPacketHandler(handled[0])(handled);
        MapManager::ApplyStream(); // the next frame's stream
    };
    cfg::Desolation = true;
    dispatch(qxtest::SeasonPacket(4, 0));
    ASSERT_EQ(g_season, 4);
    ASSERT_NE(staticAt(x, y), nullptr);
    EXPECT_EQ(staticAt(x, y)->graphic, 7068);

    LogOutToMainMenu();
    EXPECT_EQ(g_season, 1);
    qxtest::EnterWorld entry;
    entry.x = kStartX, entry.y = kStartY, entry.z = 0;
    dispatch(qxtest::EnterWorldPacket(entry));
    // Checked before the next season packet arrives, so the 1 comes from the logout and the entry
    // alone.
    EXPECT_EQ(g_season, 1);
    ASSERT_NE(staticAt(x, y), nullptr);
    EXPECT_EQ(staticAt(x, y)->graphic, 3239);

    dispatch(qxtest::SeasonPacket(2, 0));
    EXPECT_EQ(g_season, 2);
    EXPECT_EQ(staticAt(x, y)->graphic, 3144);

    // Undoes by hand what the logout and the new entry leave in globals. The gumps are closed
    // before the deferred deletes are drained, since closing may add to them, and the socket
    // pointers are cleared so that later tests do not find deleted objects.
    g_bInWorld = false;
    cfg::Desolation = false;
    MapManager::area = {};
    CGumpManager::CloseAllGumps();
    CGumpManager::DrainDeferredDeletes();
    delete g_pClientSock;
    g_pClientSock = nullptr;
    delete g_pGMSSock;
    g_pGMSSock = nullptr;
}

// The test shard's word "winter" reaches the season handler: the world's trees go bare.
TEST(SeasonRemap, TheShardsWordWinterLeavesTheTreesUndrawn) {
    SeasonGuard guard;
    qxtest::WorldScene scene;
    CPlayerMobile* p = scene.Enter(kStartX, kStartY, 0);
    CNetInfo net;
    qxtest::SpeechResponder speech;
    qxtest::TestShard shard; // stops before the responder goes
    // The callback holds the responder by reference, which is why the shard must be the first of
    // the two to go.
    shard.OnPacket([&](qxtest::TestShard& s, const qxtest::Bytes& packet) { speech.Answer(s, packet); });
    ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    speech.Enter(shard, {p->serial, 400, kStartX, kStartY, 0, 0, 0, 0, 1}, "Hero");
    // Looks the tree up anew on each call and accepts a missing one as not listed.
    const auto treeListed = [] {
        const CObj* tree = staticAt(20, 20);
        return tree && tree->graphic == kTree && tree->listed;
    };
    // Without this the check at the end could pass for a tree that was never drawn.
    ASSERT_TRUE(treeListed());

    std::uint8_t buffer[256];
    const int n = BuildAsciiSpeech(buffer, 0, "winter");
    g_pClientSock->Send(std::span<std::uint8_t>(buffer, static_cast<std::size_t>(n)));
    // The season arrives over the socket after the shard has answered, so the client is polled
    // until it changes.
    ASSERT_TRUE(qxtest::PollClientUntil([] { return g_season == qxtest::kWinter; }));
    // The object must still exist; otherwise the next check would pass for a tree that is gone
    // rather than undrawn.
    ASSERT_NE(staticAt(20, 20), nullptr);
    EXPECT_FALSE(treeListed());

    delete g_pClientSock;
    g_pClientSock = nullptr;
}

// The statics come back with the season, and the roof over the player's head with them.
TEST(SeasonRemap, TheSeasonPacketFindsTheRoofOverThePlayerAgain) {
    SeasonGuard guard;
    qxtest::WorldScene scene;
    CPlayerMobile* p = scene.Enter(kCandleX, kCandleY, 0);
    ASSERT_EQ(g_roofCutoffZ, kRoofZ);
    // Spoils the value on purpose, so that the cutoff found at the end can come from the handler
    // only.
    g_roofCutoffZ = kNoRoofCutoff;
    const qxtest::Bytes packet = qxtest::AsHandled(qxtest::SeasonPacket(2, 0));
    GetPacketHandler(packet[0])(packet);
    EXPECT_TRUE(p->IsPlaced());
    // The test does not apply the stream itself: the roof has to be found again by the time the
    // handler returns.
    EXPECT_EQ(g_roofCutoffZ, kRoofZ);
}

// ---------------------------------------------------------------- animated art

class AnimatedArt : public ::testing::Test {
protected:
    // The tests name exact tick numbers, so the global counter has to start from 0.
    void SetUp() override {
        scene.Enter(kStartX, kStartY, 0);
        animCrap::tick = 0;
    }
    // The records are global and outlive the scene; clearing them keeps one test's animation out
    // of the next.
    void TearDown() override {
        for (AnimDataRecord& r : g_animData) r = {};
        animCrap::tick = 0;
    }

    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // on disk before Load reads it. The folder is joined without a separator and must bring its
    // own.
    void writeAnimData(const qxfix::Bytes& bytes) {
        std::ofstream(scene.folder + "animdata.mul", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        animCrap::Load();
    }

    CObj* animatedAt(int x, int y) {
        CObj* o = NewStaticObj(kAnimated);
        o->AddToWorld(x, y, 0);
        return o;
    }

    qxtest::WorldScene scene;
};

TEST_F(AnimatedArt, AnItemAdvancesOnItsTicksAndItemsOfOneGraphicShareTheFrame) {
    qxfix::AnimDataRecord r;
    // The offsets equal their index, so graphicIncrement tells directly which frame is showing.
    r.offsets[0] = 0, r.offsets[1] = 1, r.offsets[2] = 2;
    r.frameCount = 3;
    r.interval = 4;
    r.startDelay = 1;
    writeAnimData(qxfix::MakeAnimDataFile({{kAnimated, r}}));
    CObj* first = animatedAt(kStartX + 1, kStartY - 1);
    CObj* second = animatedAt(kStartX - 1, kStartY + 1);
    std::vector<int> advancedOn, frames;
    int last = 0;
    for (int t = 1; t <= 12; ++t) {
        animCrap::Update();
        EXPECT_EQ(first->graphicIncrement, second->graphicIncrement) << "tick " << t;
        if (first->graphicIncrement != last) advancedOn.push_back(t);
        last = first->graphicIncrement;
        frames.push_back(last);
    }
    // With interval 4 and start delay 1 the first advance comes on tick 3 and the others four
    // ticks apart. The frames go to 1, 2 and back to 0.
    EXPECT_EQ(advancedOn, (std::vector<int>{3, 7, 11}));
    EXPECT_EQ(frames.back(), 0) << "three frames wrap to the first";
    EXPECT_EQ(animCrap::Record(kAnimated).lastTick, 11u);
    EXPECT_TRUE(first->listed);
}

TEST_F(AnimatedArt, AMissingOrShortFileAndOutsizedRecordsAnimateNothingUnsafe) {
    // A file the file manager opened once must stay; start it afresh so the file was never seen.
    std::remove((scene.folder + "animdata.mul").c_str());
    FileManager::shutdown();
    FileManager::startup();
    animCrap::Load();
    // A record that the file does not supply has interval 8 and no frames.
    EXPECT_EQ(animCrap::Record(kAnimated).interval, 8);
    EXPECT_EQ(animCrap::Record(kAnimated).frameCount, 0);
    CObj* lamp = animatedAt(kStartX + 1, kStartY);
    // Three times the default interval of 8, so an advance would have come due.
    for (int t = 0; t < 24; ++t) animCrap::Update();
    EXPECT_EQ(lamp->graphicIncrement, 0);

    // Count 0 never advances; count 200 is held to the 64 offsets and index 100 to the count.
    qxfix::AnimDataRecord none, outsized;
    none.interval = 1;
    // An offset of 5 would show up as graphicIncrement 5 if a record without frames were ever
    // applied.
    none.offsets[0] = 5;
    outsized.frameCount = 200;
    outsized.currentIndex = 100;
    outsized.interval = 1;
    // Repeating 0, 1, 2 lets the expected increment be worked out from the index alone, as its
    // remainder by 3.
    for (int k = 0; k < 64; ++k) outsized.offsets[k] = static_cast<std::int8_t>(k % 3);
    writeAnimData(qxfix::MakeAnimDataFile({{kAnimated, outsized}, {kAnimated + 1, none}}));
    EXPECT_EQ(animCrap::Record(kAnimated).frameCount, 64);
    // At interval 1 this is more than two rounds of 64 frames, so the wrap at the end of the
    // offsets is crossed, and the index is checked after each tick.
    for (int t = 0; t < 130; ++t) {
        animCrap::Update();
        ASSERT_LT(animCrap::Record(kAnimated).currentIndex, 64);
    }
    EXPECT_EQ(lamp->graphicIncrement, animCrap::Record(kAnimated).currentIndex % 3);

    CObj* still = NewStaticObj(kAnimated + 1);
    still->AddToWorld(kStartX, kStartY + 1, 0);
    g_objects.animated.PushFront(still); // its tile flags lack the bit; the record decides
    for (int t = 0; t < 8; ++t) animCrap::Update();
    EXPECT_EQ(still->graphicIncrement, 0);

    // A file of 100 records: the ones after it are as for a missing file.
    writeAnimData(qxfix::MakeAnimDataFile({{kAnimated, outsized}}, 100));
    // The previous load left 64 here, so 0 shows that loading also resets the records a short file
    // does not reach.
    EXPECT_EQ(animCrap::Record(kAnimated).frameCount, 0);
    EXPECT_EQ(animCrap::Record(kAnimated).interval, 8);
    // Record 99 is the last one in the file and is taken as stored, with interval 0 and not the
    // default 8.
    EXPECT_EQ(animCrap::Record(99).interval, 0);
}

TEST_F(AnimatedArt, TheGeneratedLampCyclesItsFrames) {
    animCrap::Load();
    CObj* lamp = staticAt(kAnimatedX, kAnimatedY);
    ASSERT_NE(lamp, nullptr);
    // Nothing in this test puts the lamp on the animated list, so it must have got there when the
    // world's statics were made.
    EXPECT_TRUE(g_objects.animated.Contains(lamp));
    std::vector<int> shown;
    // Exactly one full cycle: the list starts with the 0 seen before the first advance and ends
    // with the 0 after the wrap.
    for (int t = 0; t < kAnimatedFrames * kAnimatedInterval; ++t) {
        animCrap::Update();
        if (shown.empty() || shown.back() != lamp->graphicIncrement) shown.push_back(lamp->graphicIncrement);
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 0}));
}

// ---------------------------------------------------------------- the placement preview

class Preview : public ::testing::Test {
protected:
    void SetUp() override { scene.Enter(kStartX, kStartY, 0); }

    // Returns the objects in list order, which the height test relies on to match them to the
    // components. The pointers last only until the preview removes or replaces its objects.
    static std::vector<const CPreviewObj*> previewObjects() {
        std::vector<const CPreviewObj*> out;
        for (const CPreviewObj* o = g_objects.preview.head; o; o = g_objects.preview.Next(o)) out.push_back(o);
        return out;
    }

    qxtest::WorldScene scene;
    // Declared after the scene, so it is destroyed first, while the world its objects belong to
    // still stands.
    MultiPreview preview;
};

TEST_F(Preview, ThirtyComponentsAreMadeUnderTheMouseEachFrameAndGoAfterIt) {
    ASSERT_EQ(preview.LoadMulti(kThirtyComponents, 0, 0, 0), 1);
    EXPECT_EQ(preview.Name(), "multi");
    EXPECT_EQ(preview.Components().size(), static_cast<std::size_t>(kThirtyRecords));
    // Taken after loading and before the first placement, so a difference at the end means that
    // placing frames used up or gave back static objects.
    const std::size_t statics = StaticPoolCounts().live;
    for (int frame = 0; frame < 3; ++frame) {
        preview.Place(kStartX - 4 + frame, kStartY + 4);
        const auto objects = previewObjects();
        ASSERT_EQ(objects.size(), static_cast<std::size_t>(kThirtyRecords));
        for (const CPreviewObj* o : objects) {
            EXPECT_TRUE(o->listed);
            // Preview objects have a list of their own, so searches of the world list do not meet
            // them.
            EXPECT_FALSE(g_objects.world.Contains(o));
        }
        preview.RemoveObjects();
        EXPECT_TRUE(previewObjects().empty());
    }
    EXPECT_EQ(StaticPoolCounts().live, statics);
}

TEST_F(Preview, ComponentsStandOnTheTopOfTheirCellWhateverTheirHeight) {
    // Two components, the second raised by 7; a wall of height 20 under the second, the hill under a third.
    const std::vector<std::int32_t> records{kFloor, 0, 10, 10, 0, kFloor, 0, 11, 10, 7, kFloor, 0, 15, 3, 7};
    // A component's last three numbers are x, y and z, and the base point (10, 10) is taken off:
    // (11, 10) becomes one cell east, and (15, 3) becomes five columns on and seven rows back.
    preview.LoadObjectList(3, records, 10, 10, 0);
    EXPECT_EQ(preview.Name(), "objlist");
    const int x = kStartX - 2, y = kStartY;
    CObj* wall = NewStaticObj(kWall);
    wall->AddToWorld(x + 1, y, 0);
    preview.Place(x, y);
    const auto objects = previewObjects();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0]->location.z, 0);
    EXPECT_EQ(objects[1]->location.x, x + 1);
    // The top of the wall alone, 20 and not 27: the component's own height of 7 is not added.
    EXPECT_EQ(objects[1]->location.z, 20);
    EXPECT_EQ(objects[2]->location.z, GetTopZAt(x + 5, y - 7));
    EXPECT_GT(objects[2]->location.z, 0) << "on the hill's slope";
    // Unlike RemoveObjects, this drops the component list as well, so nothing is left to place
    // again.
    preview.Clear();
    EXPECT_TRUE(previewObjects().empty());
    EXPECT_TRUE(preview.Components().empty());
}

TEST_F(Preview, AMultiWithoutDataKeepsThePreviousList) {
    ASSERT_EQ(preview.LoadMulti(kSmallHouse, 1, 0, 0), 1);
    const std::size_t count = preview.Components().size();
    EXPECT_EQ(preview.Components()[0].dx, -1) << "offsets are relative to the base point";
    for (int missing : {kSmallHouse + 100, 2, -1}) {
        // A failed load reports 0 and must leave the list and name as they were, so a loader may
        // not empty them before it knows that the data exists.
        EXPECT_EQ(preview.LoadMulti(missing, 0, 0, 0), 0);
        EXPECT_EQ(preview.Components().size(), count);
        EXPECT_EQ(preview.Name(), "multi");
    }
}

TEST_F(Preview, ComponentsAreDrawnTranslucent) {
    const int x = kStartX - 3, y = kStartY + 3;
    const auto centre = [&](const CDrawItem* o) {
        return scene.Pixel(qxtest::WorldScene::PlayX((o->rect.left + o->rect.right) / 2),
                           qxtest::WorldScene::PlayY((o->rect.top + o->rect.bottom) / 2));
    };
    CObj* floor = NewStaticObj(kFloor);
    floor->AddToWorld(x, y, 0);
    scene.Redraw();
    const std::uint16_t opaque = centre(floor);
    // The opaque floor goes before the preview is placed on the same cell; left there, it would be
    // the background the preview blends with.
    floor->Release();

    const std::vector<std::int32_t> one{kFloor, 0, 0, 0, 0};
    preview.LoadObjectList(1, one, 0, 0, 0);
    preview.Place(x, y);
    const CPreviewObj* shown = g_objects.preview.head;
    ASSERT_NE(shown, nullptr);
    scene.Redraw();
    const std::uint16_t blended = centre(shown);
    EXPECT_NE(blended, opaque);
    // Black would also differ from the opaque colour, so this second check is needed to show a
    // real blend.
    EXPECT_NE(blended, 0);
    // Tile flags are shared by all items of the graphic, so a flag left set after the draw would
    // turn ordinary floors translucent too.
    EXPECT_EQ(ItemTileData[kFloor].flags & TileFlags::Translucent, 0u) << "the flag is restored after the draw";
    preview.RemoveObjects();
}

} // namespace
