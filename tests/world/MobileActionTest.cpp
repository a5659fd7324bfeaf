// Action animations over drawn frames, the death hand-over to the corpse, footsteps and notoriety.
#include "WorldFixture.h"

#include "core/Config.h"
#include "world/Mobiles.h"

#include <string>

namespace {

using namespace worldtest;

// Each drawn frame's repetition and frame ("rf") until the action ends.
std::string DrawnFrames(CMobile* m) {
    std::string out;
    // The bound of 200 draws ends the loop when an action never does, so such an action shows up
    // as a wrong string and not as a hang.
    for (int i = 0; i < 200 && m->animating; ++i) {
        if (!out.empty()) out += ' ';
        // Taken before the update, so the first entry is the frame PlayAction set, and the update
        // that ends the action adds none. The two digits can be read apart because no case reaches
        // ten frames or repetitions.
        out += std::to_string(m->actionRepeatsLeft) + std::to_string(m->actionFrame);
        DrawManager::UpdateAnimations();
    }
    return out;
}

struct ActionCase {
    const char* name;
    int frames, delay, repetitions;
    bool backwards, bounce;
    const char* drawn;
};

// A frame stays for delay + 2 draws: twice at delay 0, three times at delay 1. Forwards the
// repetition counts up from 0; backwards both numbers count down, so two repetitions of three
// frames begin at 12 and end at 00. A bounce shows its turning frame once (0 1 2 1 0), and counts
// of 0 are taken as 1.
TEST_F(World, ActionsPlayTheirFramesOverDrawnFramesThenEnd) {
    const ActionCase cases[] = {
        {"two repetitions", 5, 0, 2, false, false, "00 00 01 01 02 02 03 03 04 04 10 10 11 11 12 12 13 13 14 14"},
        {"bounce", 3, 0, 1, false, true, "00 00 01 01 02 02 01 01 00 00"},
        {"backwards", 3, 0, 2, true, false, "12 12 11 11 10 10 02 02 01 01 00 00"},
        {"backwards bounce", 3, 0, 1, true, true, "02 02 01 01 00 00 01 01 02 02"},
        {"delay 1", 2, 1, 1, false, false, "00 00 00 01 01 01"},
        {"counts of 0 play once", 0, 0, 0, false, false, "00 00"},
    };
    for (const ActionCase& c : cases) {
        // Made anew for each row and released at its end, so the count of running actions starts
        // from 0 every time.
        CMobile* m = Mobile(0x60);
        ASSERT_NE(m, nullptr);
        m->PlayAction(9, c.frames, c.delay, c.repetitions, c.backwards, c.bounce);
        EXPECT_EQ(ActionAnimCount(), 1) << c.name;
        EXPECT_EQ(DrawnFrames(m), c.drawn) << c.name;
        EXPECT_EQ(m->animating, 0) << c.name;
        // Slot -1 marks a mobile that has no entry among the running actions.
        EXPECT_EQ(m->actionAnimSlot, -1) << c.name;
        EXPECT_EQ(ActionAnimCount(), 0) << c.name;
        EXPECT_NE(m->listed, 0) << c.name; // drawn at rest
        m->Release();
    }
}

TEST_F(World, StoppingAnActionTakesTheMobileOffTheListAndOnlyOnce) {
    CMobile* a = Mobile(0x61);
    CMobile* b = Mobile(0x62, 103, 102);
    a->PlayAction(9, 5, 0, 1, false, false);
    a->PlayAction(10, 5, 0, 1, false, false); // a new action while one runs: still one entry
    b->PlayAction(9, 5, 0, 1, false, false);
    EXPECT_EQ(ActionAnimCount(), 2);
    // Takes out a's entry and leaves b's. The second stop below finds a without an entry and must
    // not remove b's in its place.
    EXPECT_FALSE(a->StopAction());
    EXPECT_EQ(a->animating, 0);
    EXPECT_EQ(ActionAnimCount(), 1);
    EXPECT_FALSE(a->StopActionAnim());
    EXPECT_EQ(ActionAnimCount(), 1);

    // A mobile released mid-action leaves the list; the others go on.
    b->Release();
    EXPECT_EQ(ActionAnimCount(), 0);
    DrawManager::UpdateAnimations();

    // A step of the mobile ends its action.
    a->PlayAction(9, 5, 0, 1, false, false);
    // Set by hand, this stands for a step under way, so UpdateMovement has a frame to advance
    // without a queued record.
    a->framesLeft = 2;
    CObjectManager::UpdateMovement();
    EXPECT_EQ(a->animating, 0);
    EXPECT_EQ(ActionAnimCount(), 0);
}

struct DeathCase {
    int body;
    bool flag;
    int action, frames;
};

TEST_F(World, DeathActionsFollowTheBody) {
    // The rows stand on both sides of the changes. The flag picks between 130 and 131 below body
    // 150, and between 149 and 150 at 401. Bodies 150 and 190 both get action 136 with 15 frames,
    // one without the flag and one with it, while 200 gets 136 with only 5.
    const DeathCase cases[] = {{100, true, 130, 5}, {149, false, 131, 5}, {150, false, 136, 15}, {190, true, 136, 15},
                               {200, true, 136, 5}, {399, false, 140, 5}, {401, true, 149, 5}, {401, false, 150, 5}};
    std::uint32_t serial = 0x70;
    for (const DeathCase& c : cases) {
        CObjectManager::HandleMove(serial, c.body, 0, 0, 102, 102, 0, 0, 0, 0);
        auto* m = static_cast<CMobile*>(CObjectManager::FindObject(serial));
        ASSERT_NE(m, nullptr);
        // Corpse serial 0: there is nothing to hand over to, so only the choice of the action is
        // looked at.
        m->PlayDeath(0, c.flag);
        EXPECT_EQ(m->action, c.action) << c.body;
        EXPECT_EQ(m->actionFrameCount, c.frames) << c.body;
        EXPECT_EQ(m->actionRepeatCount, 1) << c.body;
        EXPECT_EQ(m->actionDelay, 0) << c.body;
        m->Release();
        ++serial;
    }
}

// The corpse the server sends with a death: graphic 0x2006, its amount the body.
CDynamicObj* Corpse(std::uint32_t serial, int body, int direction) {
    CObjectManager::HandleMove(serial | kItemSerialBit, kCorpseGraphic, 0, body, 102, 102, 0, direction, 0, 0);
    return CObjectManager::FindObject(serial | kItemSerialBit);
}

// The corpse is made facing 0 and the mobile facing 3, so the corpse's final direction can only
// have come from the mobile. The other mobile's longer action runs beside the death, to show that
// releasing one mobile in the middle of an animation pass doesn't disturb the rest of it.
TEST_F(World, ADeathHandsOverToTheCorpseAndReleasesTheMobile) {
    for (const bool flag : {false, true}) {
        CMobile* dying = Mobile(0x80, 102, 102, 0, 3);
        CMobile* other = Mobile(0x81, 103, 102);
        CDynamicObj* corpse = Corpse(0x90, kHumanBody, 0);
        ASSERT_NE(corpse, nullptr);
        dying->PlayDeath(corpse->serial, flag);
        other->PlayAction(9, 20, 0, 1, false, false);
        // PlayDeath sets the top bit of the mobile's serial, so the link is looked up by the
        // serial it has now and not by 0x80.
        EXPECT_EQ(CObjectManager::FindDeathLinkedObject(dying->serial), corpse);

        // At delay 0 a frame lasts two passes, so a death of 5 frames is over after 10 of these
        // 12, and the other mobile has reached frame 12 / 2 = 6.
        for (int i = 0; i < 12; ++i) DrawManager::UpdateAnimations();
        EXPECT_FALSE(MemoryManager::isLive(dying));
        EXPECT_FALSE(CObjectManager::IsDeathLinked(corpse->serial, 0));
        // Bit 0x80 is added to the direction when the flag is false: 3 becomes 0x83.
        EXPECT_EQ(corpse->direction, flag ? 3 : 0x83);
        EXPECT_NE(corpse->listed, 0);
        EXPECT_EQ(ActionAnimCount(), 1);
        EXPECT_EQ(other->actionFrame, 6); // went on through the frame the death ended in

        // Nothing reads the released mobile afterwards.
        for (int i = 0; i < 30; ++i) DrawManager::UpdateAnimations();
        CObjectManager::UpdateMovement();
        // The other action needs 20 frames of two passes, 40 in all, and has had 12 + 30 = 42, so
        // it has ended as well.
        EXPECT_EQ(ActionAnimCount(), 0);
        // The next round makes the same serials again, so both must be gone by then. The dying
        // mobile was already released by its death.
        other->Release();
        corpse->Release();
    }
}

TEST_F(World, DyingMobilesOfOneSerialEndInOneFrameWhicheverOfThemTheEndReleases) {
    // One serial killed twice into one corpse: the first death's end releases the newest mobile of
    // the serial, the one after it among the actions of that frame.
    CDynamicObj* corpse = Corpse(0x93, kHumanBody, 0);
    CMobile* first = Mobile(0x84);
    first->PlayDeath(corpse->serial, true);
    CMobile* second = Mobile(0x84);
    // The first death moved that mobile to another serial, so 0x84 is free and a new object is
    // made instead of the old one being found.
    ASSERT_NE(second, first);
    // A corpse takes one link only, so this second death adds none, but both mobiles now share the
    // same dying serial.
    second->PlayDeath(corpse->serial, true);
    for (int i = 0; i < 12; ++i) DrawManager::UpdateAnimations();
    EXPECT_TRUE(MemoryManager::isLive(first));
    EXPECT_FALSE(MemoryManager::isLive(second));
    EXPECT_FALSE(CObjectManager::IsDeathLinked(corpse->serial, 0));
    EXPECT_EQ(ActionAnimCount(), 0);
    // Its link went with the end of the first death, so nothing else releases this mobile.
    first->Release();
    corpse->Release();
}

TEST_F(World, ADyingMobileThatStepsIsReleasedAndTheMovementGoesOn) {
    CMobile* dying = Mobile(0x82);
    CMobile* walker = Mobile(0x83, 103, 102);
    CDynamicObj* corpse = Corpse(0x91, kHumanBody, 0);
    dying->PlayDeath(corpse->serial, true);
    // A step ends a running action, and here the action is the death: the mobile is released while
    // UpdateMovement is still going through the mobiles. The walker's frame counter shows that the
    // pass went on.
    dying->framesLeft = 2;
    walker->framesLeft = 2;
    const int before = walker->frameCounter;
    CObjectManager::UpdateMovement();
    EXPECT_FALSE(MemoryManager::isLive(dying));
    EXPECT_EQ(walker->frameCounter, before + 1);
    EXPECT_EQ(ActionAnimCount(), 0);
}

// The action ends and leaves the list like that of any mobile, but the hand-over must not release
// the player's object, which the rest of the program reaches through pPlayerObject.
TEST_F(World, ThePlayersDeathReleasesNothing) {
    CDynamicObj* corpse = Corpse(0x92, kHumanBody, 0);
    pPlayerObject->PlayDeath(corpse->serial, false);
    for (int i = 0; i < 12; ++i) DrawManager::UpdateAnimations();
    EXPECT_TRUE(MemoryManager::isLive(pPlayerObject));
    EXPECT_EQ(pPlayerObject->animating, 0);
    EXPECT_EQ(ActionAnimCount(), 0);
}

// One record for both calls of the sound interface. A field the call doesn't have stays 0: pan and
// volume for PlaySoundAt, scale and the place for PlaySound.
struct Played {
    int sound;
    bool at; // the PlaySoundAt form
    int pan, volume;
    float scale;
    bool loop;
    int variation;
    bool restart;
    WorldLoc where;
};

// Keeps the calls in the order they come and plays nothing, so a test can count them and read
// their arguments.
struct RecordingSound : WorldSound {
    std::vector<Played> played;
    void PlaySoundAt(int s, const WorldLoc& at, float scale, bool loop, int variation, bool restart) override {
        played.push_back({s, true, 0, 0, scale, loop, variation, restart, at});
    }
    void PlaySound(int s, int pan, int volume, bool loop, int variation, bool restart) override {
        played.push_back({s, false, pan, volume, 0, loop, variation, restart, {}});
    }
};

class Footsteps : public World {
protected:
    void SetUp() override {
        World::SetUp();
        SetWorldSound(&sound);
    }
    void TearDown() override {
        // Taken out before the base class tears the world down, so that nothing there can still
        // sound a step into this fixture's member. The option is put back because it is global and
        // one test switches it off.
        SetWorldSound(nullptr);
        cfg::Footsteps = true;
        World::TearDown();
    }

    // "counter:sound" for every frame counter of the cycle that plays a sound.
    std::string Cycle(CMobile* m) {
        std::string out;
        for (int counter = 0; counter < 9; ++counter) {
            // Cleared for each counter, so that a sound is written down under the counter that
            // caused it.
            sound.played.clear();
            // Set directly instead of by walking. The mobile is left with counter 8 afterwards, so
            // a test that needs another value has to set it.
            m->frameCounter = counter;
            m->PlayFootsteps();
            for (const Played& p : sound.played) out += (out.empty() ? "" : " ") + std::to_string(counter) + ":" +
                                                        std::to_string(p.sound);
        }
        return out;
    }

    RecordingSound sound;
};

// On foot, walking and running sound alike at counters 1 and 6. With something on layer 25 the
// mobile counts as mounted: four sounds at a run, and the walking sound 299 twice at a walk.
TEST_F(Footsteps, TheGroupAndFrameChooseTheSound) {
    CDynamicObj* candle = Item(0x300, kCandle);
    CDynamicObj* mount = Item(0x301, kPlain);
    ASSERT_NE(mount, nullptr);
    ASSERT_NE(candle, nullptr);

    CMobile* m = Mobile(0x84);
    EXPECT_EQ(Cycle(m), "1:299 6:300") << "on foot";
    m->running = 1;
    EXPECT_EQ(Cycle(m), "1:299 6:300") << "running on foot";
    // Assigned straight to the layer and not through Equip, so the item knows nothing of being
    // worn and the layer has to be emptied by hand afterwards.
    m->layers[25] = mount;
    EXPECT_EQ(Cycle(m), "1:297 3:298 5:297 7:298") << "mounted running";
    m->running = 0;
    EXPECT_EQ(Cycle(m), "1:299 5:299") << "mounted walking";
    m->layers[25] = nullptr;

    // The player's light in hand: groups 2 and 6 over ten frames.
    pPlayerObject->layers[1] = candle;
    EXPECT_EQ(Cycle(pPlayerObject), "1:299 6:300") << "lit player walking";
    pPlayerObject->running = 1;
    EXPECT_EQ(Cycle(pPlayerObject), "1:299 6:300") << "lit player running";
    pPlayerObject->layers[1] = nullptr;

    // During an action the action's group and frame count: walking frames sound, an attack does not.
    m->PlayAction(0, 9, 0, 1, false, false);
    // The action's frame is used and not the frame counter, so the answer is the same for all nine
    // counters. Frame 6 of action 0 sounds 300, as counter 6 does on foot.
    m->actionFrame = 6;
    EXPECT_EQ(Cycle(m), "0:300 1:300 2:300 3:300 4:300 5:300 6:300 7:300 8:300");
    m->PlayAction(9, 9, 0, 1, false, false);
    // Frame 1 would sound 299 on foot, so the silence comes from the action and not from the
    // frame.
    m->actionFrame = 1;
    EXPECT_EQ(Cycle(m), "");
    m->StopAction();
}

// Each reason for silence is set alone and undone before the next. Otherwise an earlier one could
// keep the mobile quiet and hide that a later one no longer works.
TEST_F(Footsteps, SomeMobilesAndTheOptionPlayNothing) {
    CMobile* m = Mobile(0x85);
    cfg::Footsteps = false;
    EXPECT_EQ(Cycle(m), "") << "option off";
    cfg::Footsteps = true;
    m->graphic = 402;
    EXPECT_EQ(Cycle(m), "") << "ghost";
    m->graphic = kHumanBody;
    m->status = CDynamicObj::StatusHidden;
    EXPECT_EQ(Cycle(m), "") << "hidden";
    m->status = 0;
    m->idle = 1;
    EXPECT_EQ(Cycle(m), "") << "idle";
    m->idle = 0;
    m->graphic = 200;
    EXPECT_EQ(Cycle(m), "") << "creature";
    m->graphic = 1000;
    EXPECT_EQ(Cycle(m), "") << "past the bodies";
}

TEST_F(Footsteps, ThePlayerSoundsCentredAndOthersAtTheirPlace) {
    pPlayerObject->frameCounter = 1;
    pPlayerObject->AddToDrawList(); // listing is what sounds the step
    CMobile* m = Mobile(0x86, 103, 101, 5);
    // Drops what the player's listing sounded, so that the size of 1 below counts the other
    // mobile's step alone.
    sound.played.clear();
    m->frameCounter = 6;
    m->AddToDrawList();
    ASSERT_EQ(sound.played.size(), 1u);
    const Played& other = sound.played[0];
    EXPECT_TRUE(other.at);
    EXPECT_EQ(other.sound, 300);
    EXPECT_EQ(other.where.x, 103);
    EXPECT_EQ(other.where.y, 101);
    EXPECT_EQ(other.where.z, 5);
    EXPECT_FLOAT_EQ(other.scale, 1.0f);
    EXPECT_FALSE(other.loop);
    EXPECT_EQ(other.variation, 14);
    EXPECT_TRUE(other.restart);

    sound.played.clear();
    pPlayerObject->frameCounter = 1;
    pPlayerObject->AddToDrawList();
    ASSERT_EQ(sound.played.size(), 1u);
    const Played& own = sound.played[0];
    // The player's step uses the form without a place: centred by pan 0 and at a fixed volume,
    // while the others are placed by their cell.
    EXPECT_FALSE(own.at);
    EXPECT_EQ(own.sound, 299);
    EXPECT_EQ(own.pan, 0);
    EXPECT_EQ(own.volume, -1000);
    EXPECT_FALSE(own.loop);
    EXPECT_EQ(own.variation, 14);
    EXPECT_TRUE(own.restart);
}

TEST_F(World, ANotorietyOf100OrMoreCountsModuloAndChangesTheWarning) {
    CMobile* m = Mobile(0x87);
    m->SetNotoriety(1);
    EXPECT_TRUE(NotorietyWarningFlag());
    EXPECT_FALSE(m->CanHarmFreely());
    // 101 % 100 leaves 1, so the mobile is judged as before; what the hundred changes is the
    // warning flag.
    m->SetNotoriety(101);
    EXPECT_EQ(m->GetNotoriety(), 1);
    EXPECT_FALSE(m->CanHarmFreely());
    EXPECT_FALSE(NotorietyWarningFlag()); // "This will lower notoriety !" from now on
    m->SetNotoriety(5);
    EXPECT_FALSE(m->CanHelpFreely());
    // A value below 100 leaves the flag as it stands: it was true after the 1 above and stays
    // false after this 5.
    EXPECT_FALSE(NotorietyWarningFlag());
}

} // namespace
