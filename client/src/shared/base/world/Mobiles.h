#pragma once
// Creatures and characters, and the player's own mobile.
#include "render/Sequence.h"
#include "world/Objects.h"

#include <cstdint>
#include <memory>

// One queued step of a mobile, as the server's records give it.
struct MobileStep {
    std::int16_t x = 0, y = 0, z = 0;
    std::uint16_t body = 0;
    std::uint8_t direction = 0; // bit 0x80: running
    std::uint8_t status = 0;
};

class CMobile;

// A node of the circular action-animation list; the list's sentinel points to no mobile.
struct ActionAnimNode {
    ActionAnimNode* prev = nullptr;
    ActionAnimNode* next = nullptr;
    CMobile* mobile = nullptr;
};

class CMobile : public CContainerObj {
public:
    static constexpr int kMaxSteps = 4;

    CMobile(std::uint32_t serial, int body, int increment);
    ~CMobile() override;

    bool IsMobile() const override { return true; }
    std::uint32_t GetTileFlags() const override { return 0; }
    int GetHeight() const override { return 15; }
    int GetTileWord() const override { return 1; }
    int GetArt() const override;
    bool IsMovable() const override { return false; }
    void AddToDrawList() override;
    void RemoveFromDrawList() override;
    void UpdateRect() override;
    void DrawClip(const ScreenRect& clip) override;
    bool IsHidden() const override;
    void GetScreenPos(int* x, int* y) const override;
    // The body's rectangle without the shadow's margin.
    void UpdateBodyTop(ScreenRect* out);
    // Redraws the light shapes of the worn lights, and the circle of transparency about the player
    // (render/Lighting.cpp); before and after the mobile moves.
    void DirtyLightRects();
    // Seated on a chair (world/SeatedMobiles.cpp): the rectangle, the drawing, and the pixel of
    // the seated figure at a world pixel (0: a miss).
    void UpdateSittingRect();
    void DrawSitting(const ScreenRect& clip);
    virtual std::uint16_t HitTestSitting(int x, int y) const;

    virtual int GetActionFrame() const { return animating ? actionFrame : -1; }
    // The height the mobile is drawn at: on stairs it follows the step (world/Walking.cpp).
    virtual void UpdateDrawZ();
    virtual bool IsGhost() const { return graphic == 402 || graphic == 403; }
    virtual void SetNotoriety(int value);
    // Footstep sounds of the walk or run frame shown; called whenever the mobile is listed.
    virtual void PlayFootsteps();
    virtual bool CanHarmFreely() const { return GetNotoriety() != 1; }
    virtual bool CanHelpFreely() const {
        const int n = GetNotoriety();
        return n < 4 || n > 6;
    }

    // The notoriety class: the stored value modulo 100.
    int GetNotoriety() const;
    // Frames of one step; a body of 1000 or more becomes body 50. Never 0 or less.
    int GetMovesPerTile();
    // repeat is the bounce flag: the action plays forward, then back to its first frame. While a
    // sequence records, the call is recorded as its step instead.
    void PlayAction(int action, int frameCount, int delay, int repeatCount, bool backwards, bool repeat);
    // Starts the action whether or not a sequence records (a recorded step being played).
    void StartAction(int action, int frameCount, int delay, int repeatCount, bool backwards, bool repeat);
    void PlayDeath(std::uint32_t corpseSerial, bool flag);
    // True when the action was a death whose corpse took over: the mobile is released.
    bool StopAction();
    // The action-animation list (render/ActionAnimations.cpp). StopActionAnim and AdvanceActionAnim
    // return true when a death action handed over to its corpse; unless keep is set the mobile was
    // then released and must not be touched again.
    void StartActionAnim();
    bool StopActionAnim(bool keep = false);
    bool AdvanceActionAnim();
    // Idle actions of a mobile that has stood still for a while.
    void ChooseIdleAction();
    // The location of the last queued step, or the location.
    WorldLoc DestinationLoc() const;

    // Keeps an item that another took off its layer, out of the world, until the server puts it
    // somewhere again or the mobile goes.
    void KeepTakenOff(CDynamicObj* item);
    // Releases every item it keeps so (the mobile going, a world reset).
    void ReleaseTakenOff();

    ObjLinks<CMobile> mobileLinks;
    CDynamicObj* layers[kLayerCount] = {};
    ObjList<CDynamicObj, &CDynamicObj::takenOffLinks> takenOff;
    std::int32_t framesLeft = 0;
    std::int32_t frameCounter = 0;
    std::int32_t running = 0;
    std::int32_t idle = 0;
    std::uint32_t lastMoveTime = 0;
    std::uint32_t warMode = 0;
    MobileStep steps[kMaxSteps];
    WorldLoc previousLoc;
    std::int32_t cellBucket = -1; // MobileCells: the bucket it is filed in, -1 none
    std::int32_t queuedSteps = 0;
    std::int32_t stepOffsetX = 0, stepOffsetY = 0;
    std::int32_t drawZ = 0;
    std::int32_t falling = 0, fallHeight = 0;
    // Action animation: the frame index, frame count, action (bit 0x80: a death), delay counter,
    // delay, reverse flag, bounce flag, repetition total and repetition index.
    std::int32_t animating = 0;
    std::uint16_t actionFrame = 0, actionFrameCount = 0, action = 0, actionSubCounter = 0, actionDelay = 0;
    std::int16_t actionBackwards = 0, actionRepeat = 0, actionRepeatCount = 0, actionRepeatsLeft = 0;
    // The head of the effects fixed on the mobile (render/MissileGump.cpp), drawn with it.
    CGump* attachedEffects = nullptr;
    // The sequence whose step waits for the action to end; the end of the action continues it.
    std::unique_ptr<CSequence> actionSequence;
    // 1 while on the action-animation list, else -1.
    std::int32_t actionAnimSlot = -1;
    ActionAnimNode actionNode;
    CGump* tradeGump = nullptr;
    std::int32_t notoriety = 0;
    // Frames of the animation last chosen for the body.
    std::int32_t animFrameCount = 0;
};

// Mobiles on the action-animation list.
int ActionAnimCount();

// Worn layers that others cover: 3 and 4 under layer 24, 13 and 19 under layer 22, and 11 while
// the layer-22 item is graphic 8270.
bool IsLayerCovered(int layer, const CDynamicObj* const layers[kLayerCount]);

// True until a notoriety of 100 or more was read; it chooses the wording of the targeting warning.
bool NotorietyWarningFlag();
// A new start-up has seen no notoriety of 100 or more yet.
void ForgetNotorietyWarning();

class CPlayerMobile : public CMobile {
public:
    CPlayerMobile(std::uint32_t serial = 0, int body = 0, int increment = 0);
    ~CPlayerMobile() override;

    bool IsPlayer() const override { return true; }
    void SetNotoriety(int value) override;
    bool CanHarmFreely() const override { return true; }
    bool CanHelpFreely() const override { return true; }
    // The same with the walk state's step (world/Walking.cpp).
    void UpdateDrawZ() override;

    // Fast-walk keys: stored in the first empty of five slots (none when all are used), or in slot
    // 0 .. 4; the first stored one is taken out of its slot (one goes with each walk request), 0
    // when none is stored.
    void AddWalkKey(std::uint32_t key);
    void SetWalkKey(std::uint32_t key, int slot);
    std::uint32_t TakeWalkKey();
    // In war mode: turns toward the mobile the last fight swing named (world/ObjectManager.cpp).
    void FaceCombatant();

    // Hits, mana and stamina as the status packets give them.
    std::int32_t hits = 0, maxHits = 0;
    std::int32_t mana = 0, maxMana = 0;
    std::int32_t stamina = 0, maxStamina = 0;
    std::int32_t following = 0;
    std::uint32_t followedSerial = 0;
    std::int32_t followDx = 0, followDy = 0;
    std::uint32_t fastWalkKeys[5] = {};
    // The last strength, dexterity and intelligence the server gave, against which stat changes are
    // reported; -1 until the first status.
    std::int32_t rememberedStats[3] = {-1, -1, -1};
};
