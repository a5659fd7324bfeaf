#pragma once
// The client in the world for long stretches of game time on the headless backend, sound on: a
// player among mobiles that walk to and fro, a sound at one of them every second over an ambient
// loop, the world drawn at each game step and the mixer advanced as the audio thread advances it.
#include "platform/clock.h"
#include "support/WorldScene.h"

#include <cstddef>
#include <memory>

namespace qxtest {

class LongPlay {
public:
    LongPlay();
    ~LongPlay();
    LongPlay(const LongPlay&) = delete;
    LongPlay& operator=(const LongPlay&) = delete;

    // That many seconds of game time.
    void Play(int seconds);
    // The samples the sound device keeps of what it played: every buffer's and the mix.
    static std::size_t RecordedSamples();
    // Voices that held a sound at the end of a second.
    int VoicesHeard() const { return voicesHeard_; }

private:
    void startSecond();
    void tick();

    platform::ScopedFakeClock clock_;
    std::unique_ptr<WorldScene> scene_;
    bool ownsBusyLock_ = false;
    int seconds_ = 0, voicesHeard_ = 0;
    std::uint32_t lastGameStep_ = 0;
};

} // namespace qxtest
