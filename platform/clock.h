#pragma once
// The one clock every tick count is read from; tests replace it.
#include <atomic>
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
    // A paced worker (below) starts (its time on this clock) and ends on this clock, and sleeps by
    // it until its wake, moved on by ms first, unless it is let go: true when the clock kept it
    // asleep until then; false for a plain sleep, with the wake set to the clock's time.
    virtual std::uint64_t workerStarted() { return 0; }
    virtual void workerEnded() {}
    virtual bool takeWorkerSleep(std::uint64_t&, std::uint32_t, const std::atomic<bool>&) { return false; }
};

std::uint32_t GetTickCount();
std::time_t CurrentTime();
void Sleep(std::uint32_t ms);
// A sleep between looks at what another thread answers: as Sleep, but never taken by the clock as
// its time (a scripted run's clock runs by the main thread's sleeps), so it passes on the wall
// clock, as the other thread does.
void SleepAwaitingThread(std::uint32_t ms);

// A worker thread whose rounds the main thread waits for (the movie's sound feeder). Where the
// clock is a scripted run's, the worker's sleeps follow one another on the client's clock from the
// time it was made, and the client's clock lets the workers due take their rounds before it goes
// on: what they answer comes at the same time of the script however loaded the machine is.
// Elsewhere its sleeps are plain sleeps.
class PacedWorker {
public:
    // Made by the thread that starts the worker, before it starts it.
    PacedWorker();
    ~PacedWorker();
    PacedWorker(const PacedWorker&) = delete;
    PacedWorker& operator=(const PacedWorker&) = delete;
    // On the worker.
    void Sleep(std::uint32_t ms);
    // The worker's last call, as it ends (the destructor ends it when it did not).
    void End();
    // From any thread: the worker's sleeps pass on the wall clock from now on (one under way ends),
    // and the clock no longer waits for it; for a thread about to wait for the worker without
    // running the client's clock.
    void LetGo();

private:
    Clock* clock_;
    std::uint64_t wake_ = 0;
    std::atomic<bool> ended_{false}, letGo_{false};
};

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
