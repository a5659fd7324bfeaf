// The action-animation list: mobiles playing an action advance once per drawn frame.
#include "render/DrawManager.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"

namespace {

ActionAnimNode g_sentinel{&g_sentinel, &g_sentinel, nullptr};
int g_count = 0;
// The node the running update steps to next. A step may release other mobiles than its own (the
// newest dying mobile of a shared serial when a death link ends), so a node leaving moves it on.
ActionAnimNode* g_nextNode = nullptr;

} // namespace

int ActionAnimCount() { return g_count; }

void CMobile::StartActionAnim() {
    if (actionAnimSlot == 1) return;
    actionNode.mobile = this;
    actionNode.prev = g_sentinel.prev;
    actionNode.next = &g_sentinel;
    g_sentinel.prev->next = &actionNode;
    g_sentinel.prev = &actionNode;
    ++g_count;
    actionAnimSlot = 1;
}

bool CMobile::StopActionAnim(bool keep) {
    if (actionAnimSlot == 1) {
        const bool wasListed = listed != 0;
        if (wasListed) RemoveFromDrawList();
        animating = 0;
        if (wasListed) AddToDrawList();
        if (g_nextNode == &actionNode) g_nextNode = actionNode.next;
        actionNode.prev->next = actionNode.next;
        actionNode.next->prev = actionNode.prev;
        actionNode = {};
        --g_count;
        actionAnimSlot = -1;
        // The recorded step waiting on this action has ended.
        if (actionSequence) CSequence::Continue(std::move(actionSequence));
    }
    if (!(action & 0x80) || IsPlayer()) return false;
    // The corpse takes over; without keep this mobile is released inside RemoveDeathLink.
    const std::uint32_t dyingSerial = serial;
    if (!CObjectManager::IsDeathLinked(0, dyingSerial)) return false;
    CObjectManager::RemoveDeathLink(0, dyingSerial, keep);
    return true;
}

bool CMobile::AdvanceActionAnim() {
    const int last = actionFrameCount - 1;
    int frame = actionFrame, repetition = actionRepeatsLeft;
    bool backward = actionBackwards != 0, bounce = actionRepeat != 0;
    if (!backward) {
        if (frame < last) {
            ++frame;
        } else if (repetition != actionRepeatCount - 1) {
            ++repetition;
            frame = 0;
        } else if (bounce) {
            backward = true;
            bounce = false;
            if (frame > 0) --frame;
        } else {
            return StopActionAnim(false);
        }
    } else if (frame != 0 && frame <= actionFrameCount) {
        --frame;
    } else if (repetition != 0) {
        --repetition;
        frame = last;
    } else if (bounce) {
        backward = false;
        bounce = false;
        if (frame < last) ++frame;
    } else {
        return StopActionAnim(false);
    }
    const bool wasListed = listed != 0;
    if (wasListed) RemoveFromDrawList();
    actionFrame = static_cast<std::uint16_t>(frame);
    actionRepeatsLeft = static_cast<std::int16_t>(repetition);
    actionBackwards = backward ? 1 : 0;
    actionRepeat = bounce ? 1 : 0;
    if (wasListed) AddToDrawList();
    actionSubCounter = 0;
    return false;
}

void DrawManager::UpdateAnimations() {
    for (ActionAnimNode* node = g_sentinel.next; node != &g_sentinel; node = g_nextNode) {
        CMobile* m = node->mobile;
        // Taken first: the step may end the action or release the mobile, or others.
        g_nextNode = node->next;
        if (m->actionSubCounter++ > m->actionDelay) m->AdvanceActionAnim();
    }
    g_nextNode = nullptr;
}
