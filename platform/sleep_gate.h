#pragma once
// A test's hold on the sleeps of worker threads (platform/clock.h's Sleep).
#include <cstdint>

namespace platform {

// Takes over the sleeps of every thread but the one that made it, so a test can run a worker's
// rounds one at a time: each of those sleeps waits until the owner lets it pass. When the owner
// itself sleeps it lets one waiting sleep pass, then sleeps as usual. Destroying the gate lets every
// sleep pass.
class SleepGate {
public:
    SleepGate();
    ~SleepGate();
    SleepGate(const SleepGate&) = delete;
    SleepGate& operator=(const SleepGate&) = delete;

    // Waits up to timeoutMs until some thread waits in a sleep.
    bool WaitForSleeper(std::uint32_t timeoutMs);
    // Lets one waiting sleep pass and waits up to timeoutMs until a thread sleeps again: one round.
    bool Step(std::uint32_t timeoutMs);
    // Sleeps entered under the gate so far by the other threads.
    std::uint32_t SleepsEntered() const;
    // The owner's own sleeps of that length so far.
    std::uint32_t OwnerSleeps(std::uint32_t ms) const;
};

} // namespace platform
