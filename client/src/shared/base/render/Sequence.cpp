/*
 * Replays recorded steps by passing ownership of the sequence along. Play resets the counters and
 * enters Run, which calls PlayStep until a step gives the sequence to a mobile or an effect that
 * waits. That holder later calls for Continue, which moves to the next step and enters Run again.
 * When the plays run out, the sequence is destroyed with the pointer that holds it.
 */
#include "render/Sequence.h"

#include "core/QXReport.h"
#include "net/EffectHandlers.h"
#include "render/MissileGump.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/WorldSeams.h"

#include <cstring>
#include <type_traits>

namespace {

// The size must match exactly, so a step recorded with another structure is refused rather than
// half read. The copy also avoids any alignment demand on the bytes.
template <typename T>
bool readStep(std::span<const std::uint8_t> data, T& out) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (data.size() != sizeof(T)) return false;
    std::memcpy(&out, data.data(), sizeof(T));
    return true;
}

// The kind is checked before the cast; an object that is not a mobile counts as not found.
CMobile* findMobile(std::uint32_t serial) {
    CDynamicObj* o = serial ? CObjectManager::FindObject(serial) : nullptr;
    return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

} // namespace

int EffectStepCode(const EffectStep& step, bool hued) {
    // Type 0 with both ends objects gives 3 + 2 + 1 = 6, or 15 when hued. A step that is not made
    // stays -1 whether hued or not.
    int code = -1;
    switch (step.type) {
    case 0: code = 3 + (step.source ? 2 : 0) + (step.target ? 1 : 0); break;
    case 1: code = step.source ? 2 : -1; break;
    case 2: code = 0; break;
    case 3: code = step.source ? 1 : -1; break;
    default: break;
    }
    return code < 0 || !hued ? code : code + kHuedStepBase;
}

CSequence::CSequence() { QXReport::message("CSequence::CSequence(): begin.\n"); }

CSequence::~CSequence() = default;

void CSequence::Append(int code, std::span<const std::uint8_t> data) {
    if (steps_.size() >= kMaxSteps) {
        if (!full_)
            QXReport::error("CSequence::Append: %zu steps are recorded, as many as a sequence holds. the steps "
                            "past them are not recorded.\n",
                            steps_.size());
        full_ = true;
        return;
    }
    steps_.push_back({code, std::vector<std::uint8_t>(data.begin(), data.end())});
}

void CSequence::Play(std::unique_ptr<CSequence> sequence, int plays) {
    if (!sequence || sequence->steps_.empty() || plays <= 0) return;
    sequence->playsLeft = plays;
    sequence->current_ = 0;
    Run(std::move(sequence));
}

void CSequence::Continue(std::unique_ptr<CSequence> sequence) {
    if (!sequence) return;
    // With 3 steps and 2 plays left, the end of step 2 wraps to step 0 with 1 play left; the next
    // wrap reaches 0 and the sequence is deleted.
    if (++sequence->current_ >= sequence->steps_.size()) {
        sequence->current_ = 0;
        if (--sequence->playsLeft <= 0) return;
    }
    Run(std::move(sequence));
}

// A loop, not recursion: a long run of sound steps or skipped steps never deepens the stack.
void CSequence::Run(std::unique_ptr<CSequence> sequence) {
    while (sequence && !sequence->steps_.empty()) {
        // True means the pointer has been moved away, so the sequence must not be touched again
        // here.
        if (PlayStep(sequence)) return;
        if (++sequence->current_ < sequence->steps_.size()) continue;
        sequence->current_ = 0;
        if (--sequence->playsLeft <= 0) return;
    }
}

// Takes the pointer by reference and moves from it only on success; after a false return Run still
// owns the sequence and skips to the next step.
bool CSequence::PlayStep(std::unique_ptr<CSequence>& sequence) {
    const Step& step = sequence->steps_[sequence->current_];
    if (step.code == kActionStep) {
        ActionStep a;
        if (!readStep(step.data, a)) return false;
        CMobile* m = findMobile(a.serial);
        if (!m) return false;
        m->StartAction(a.action, a.frameCount, a.delay, a.repeatCount, a.backwards != 0, a.repeat != 0);
        m->actionSequence = std::move(sequence);
        return true;
    }
    if (step.code == kSoundStep) {
        SoundStep s;
        if (!readStep(step.data, s)) return false;
        const WorldLoc at{static_cast<std::int16_t>(s.x), static_cast<std::int16_t>(s.y), static_cast<std::int16_t>(s.z)};
        GetWorldSound().PlaySoundAt(s.id, at, 1.0f, false, 0, false);
        // Nothing waits on a sound, so the next step starts at once.
        return false;
    }
    EffectStep e;
    // Codes 7 and 8 were handled above, so the range left holds effects only.
    if (step.code < 0 || step.code > kLastStepCode || !readStep(step.data, e)) return false;
    CMissileGump* effect = MakeEffect(e);
    if (!effect) return false;
    effect->sequence = std::move(sequence);
    return true;
}
