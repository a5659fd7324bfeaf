#pragma once
// The one clock every tick count is read from; tests replace it.
#include <cstdint>
#include <ctime>
#include <thread>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint32_t ticks() = 0;   // milliseconds, wrapping
    virtual std::time_t seconds() = 0;   // calendar time
    // A clock may take the calling thread's sleep in place of waiting: true when it did.
    virtual bool takeSleep(std::uint32_t) { return false; }
};

std::uint32_t GetTickCount();
std::time_t CurrentTime();
void Sleep(std::uint32_t ms);
// A sleep between looks at what another thread answers: as Sleep, but never taken by the clock as
// its time (a scripted run's clock runs by the main thread's sleeps), so it passes on the wall
// clock, as the other thread does.
void SleepAwaitingThread(std::uint32_t ms);

// Installs a clock (nullptr restores the system clock). Not owned.
void SetClock(Clock* clock);

class FakeClock final : public Clock {
public:
    explicit FakeClock(std::uint32_t startTicks = 1000, std::time_t startSeconds = 1'000'000) noexcept
        : ticks_(startTicks), seconds_(startSeconds) {}
    std::uint32_t ticks() override { return ticks_; }
    std::time_t seconds() override { return seconds_; }
    // Moves both the tick count and calendar time, keeping them in step.
    void advance(std::uint32_t ms);
    void setTicks(std::uint32_t t) { ticks_ = t; }
    // Off by default. On, the calling thread's sleeps advance the clock at once instead of waiting;
    // other threads still sleep.
    void advanceOnSleep(bool on);
    bool takeSleep(std::uint32_t ms) override;

private:
    std::uint32_t ticks_;
    std::time_t seconds_;
    std::uint32_t msCarry_ = 0;
    std::thread::id sleeper_; // no thread: the option is off
};

// Installs a FakeClock for the life of the object.
class ScopedFakeClock {
public:
    explicit ScopedFakeClock(std::uint32_t startTicks = 1000) : clock_(startTicks) { SetClock(&clock_); }
    ~ScopedFakeClock() { SetClock(nullptr); }
    ScopedFakeClock(const ScopedFakeClock&) = delete;
    ScopedFakeClock& operator=(const ScopedFakeClock&) = delete;
    FakeClock& operator*() { return clock_; }
    FakeClock* operator->() { return &clock_; }

private:
    FakeClock clock_;
};

} // namespace platform
