#pragma once
// Periodic multimedia-style timer running its callback on its own thread.
#include <cstdint>

namespace platform {

using TimerCallback = void (*)(std::uint32_t timerId, std::uint32_t message, std::uintptr_t user,
                               std::uintptr_t reserved1, std::uintptr_t reserved2);

constexpr std::uint32_t TIME_ONESHOT = 0;
constexpr std::uint32_t TIME_PERIODIC = 1;

// Returns the timer id, 0 on failure. Under the headless backend timers only fire from FireTimers.
std::uint32_t timeSetEvent(std::uint32_t delayMs, std::uint32_t resolutionMs, TimerCallback callback,
                           std::uintptr_t user, std::uint32_t flags);
// Stops the timer and waits until no callback of it runs.
void timeKillEvent(std::uint32_t timerId);

} // namespace platform
