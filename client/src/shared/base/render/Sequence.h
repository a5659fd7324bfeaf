#pragma once
// A recorded series of effects, mobile actions and sounds, replayed step after step a number of
// times. Whoever waits on the current step (an effect, a mobile's action) holds the sequence and
// hands it on when the step ends; a holder that goes for another reason deletes it.
#include "render/DrawItem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Step codes: 0 .. 6 the effects of 0x70 (fixed at a location, fixed on an object, lightning,
// location to location, location to object, object to location, object to object), 7 a mobile
// action, 8 a sound, 9 .. 15 the hued forms of 0 .. 6.
inline constexpr int kActionStep = 7;
inline constexpr int kHuedStepBase = 9;
inline constexpr int kLastStepCode = 15;

// The parameters of an effect step; objects by serial (0: none).
struct EffectStep {
    std::int32_t type = 0, graphic = 0;
    std::uint32_t source = 0, target = 0;
    WorldLoc from, to;
    std::int32_t speed = 0, duration = 0;
    std::uint8_t backwards = 0, pingPong = 0, fixedDirection = 0, explode = 0;
    std::uint32_t hue = 0, renderMode = 0;
};

// The six arguments of CMobile::PlayAction and the mobile's serial.
struct ActionStep {
    std::uint32_t serial = 0;
    std::int32_t action = 0, frameCount = 0, delay = 0, repeatCount = 0;
    std::uint8_t backwards = 0, repeat = 0;
};

// The step code of an effect step: by type and which ends are objects; -1 for a step not made.
int EffectStepCode(const EffectStep& step, bool hued);

class CSequence {
public:
    CSequence();
    ~CSequence();
    CSequence(const CSequence&) = delete;
    CSequence& operator=(const CSequence&) = delete;

    // Steps a recording holds: a real server records a few, so a server that never stops recording
    // cannot fill memory. Past it a step is not recorded (one logged error for the recording).
    static constexpr std::size_t kMaxSteps = 4096;

    void Append(int code, std::span<const std::uint8_t> data);
    std::size_t StepCount() const { return steps_.size(); }

    // Plays the first step with plays left set to plays; a sequence without steps is deleted.
    static void Play(std::unique_ptr<CSequence> sequence, int plays);
    // The step being waited on ended: the next step, or the next play, or the end.
    static void Continue(std::unique_ptr<CSequence> sequence);

    int playsLeft = 0;

private:
    struct Step {
        int code;
        std::vector<std::uint8_t> data;
    };
    // Performs the current step; true when a holder now waits on it (and owns the sequence).
    static bool PlayStep(std::unique_ptr<CSequence>& sequence);
    // Plays on from the current step until a step waits or the plays run out.
    static void Run(std::unique_ptr<CSequence> sequence);

    std::vector<Step> steps_;
    std::size_t current_ = 0;
    bool full_ = false;
};
