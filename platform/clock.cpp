/*
 * Serves ticks, calendar time and sleeps from the installed clock, or from the system when there
 * is none. A sleep is first offered to the clock; if refused it goes to gatedSleep(), which really
 * sleeps or, under a SleepGate, holds threads other than the gate's owner until they get a permit.
 * A PacedWorker stays with the clock that was installed when it was made.
 */
#include "platform/clock.h"
#include "platform/internal.h"
#include "platform/sleep_gate.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform {
namespace {

// A function's static, so that a tick read during start-up already finds a scripted run's clock.
std::atomic<Clock*>& installed() {
    static std::atomic<Clock*> clock{detail::startClock()};
    return clock;
}

std::uint32_t systemTicks() {
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the count wraps after about 49.7 days.
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The one gate, under one mutex: a sleeper counts itself in before it waits, so the gate's
// destructor can wait until none is left inside.
struct GateState {
    std::mutex m;
    std::condition_variable cv;
    bool installed = false;
    std::thread::id owner;
    // waiting counts blocked sleepers and permits the passes granted but not yet taken, so waiting
    // > permits means some sleeper has no pass yet.
    std::uint32_t entered = 0, waiting = 0, permits = 0, inside = 0;
    std::vector<std::uint32_t> ownerSleeps; // lengths in ms
};

GateState& gate() {
    static auto* g = new GateState(); // outlives the exit list
    return *g;
}

std::atomic<bool> g_gateOn{false};

void realSleep(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Lets one waiting sleeper pass. Under the mutex.
bool releaseOne(GateState& g) {
    // With waiting 1 and permits 1 the sleeper already has its pass; a second permit would stay
    // behind and let a later sleep through unasked.
    if (g.waiting <= g.permits) return false;
    ++g.permits;
    g.cv.notify_all();
    return true;
}

// A sleep, or under a test's gate the wait for the owner to let it pass.
void gatedSleep(std::uint32_t ms) {
    if (!g_gateOn.load()) return realSleep(ms);
    GateState& g = gate();
    std::unique_lock lock(g.m);
    // Checked again under the mutex, since the gate may have gone after g_gateOn was read.
    if (!g.installed) {
        lock.unlock();
        return realSleep(ms);
    }
    if (std::this_thread::get_id() == g.owner) {
        g.ownerSleeps.push_back(ms);
        // The owner's sleep also frees one waiting thread; otherwise an owner that polls for a
        // gated thread's answer would wait for ever.
        releaseOne(g);
        lock.unlock();
        return realSleep(ms);
    }
    ++g.inside;
    ++g.entered;
    ++g.waiting;
    g.cv.notify_all();
    g.cv.wait(lock, [&] { return g.permits > 0 || !g.installed; });
    // A sleeper freed by the gate's removal may find no permit, and the unsigned count must not
    // drop below 0.
    if (g.permits > 0) --g.permits;
    --g.waiting;
    --g.inside;
    g.cv.notify_all();
}

} // namespace

std::uint32_t GetTickCount() {
    Clock* c = installed().load();
    return c ? c->ticks() : systemTicks();
}

std::time_t CurrentTime() {
    Clock* c = installed().load();
    return c ? c->seconds() : std::time(nullptr);
}

void Sleep(std::uint32_t ms) {
    if (Clock* c = installed().load(); c && c->takeSleep(ms)) return;
    gatedSleep(ms);
}

void SleepAwaitingThread(std::uint32_t ms) { gatedSleep(ms); }

PacedWorker::PacedWorker() : clock_(installed().load()) {
    if (clock_) wake_ = clock_->workerStarted();
}

PacedWorker::~PacedWorker() { End(); }

void PacedWorker::End() {
    // The exchange lets End(), LetGo() and the destructor all come here while workerEnded() runs
    // once.
    if (ended_.exchange(true) || !clock_) return;
    clock_->workerEnded();
}

void PacedWorker::Sleep(std::uint32_t ms) {
    if (clock_ && !letGo_.load() && clock_->takeWorkerSleep(wake_, ms, letGo_)) return;
    gatedSleep(ms);
}

void PacedWorker::LetGo() {
    // Set before End(), so a sleep begun after the clock stops counting this worker no longer goes
    // to that clock.
    letGo_ = true;
    End();
}

SleepGate::SleepGate() {
    GateState& g = gate();
    std::lock_guard lock(g.m);
    g.installed = true;
    g.owner = std::this_thread::get_id();
    g.entered = g.waiting = g.permits = 0;
    g.ownerSleeps.clear();
    g_gateOn.store(true);
}

SleepGate::~SleepGate() {
    GateState& g = gate();
    std::unique_lock lock(g.m);
    g.installed = false;
    g_gateOn.store(false);
    g.cv.notify_all();
    // The wait gives up the mutex, which the freed sleepers need to count themselves out.
    g.cv.wait(lock, [&] { return g.inside == 0; });
    g.permits = 0;
}

bool SleepGate::WaitForSleeper(std::uint32_t timeoutMs) {
    GateState& g = gate();
    std::unique_lock lock(g.m);
    return g.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return g.waiting > g.permits; });
}

bool SleepGate::Step(std::uint32_t timeoutMs) {
    GateState& g = gate();
    std::unique_lock lock(g.m);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!g.cv.wait_until(lock, deadline, [&] { return g.waiting > g.permits; })) return false;
    const std::uint32_t before = g.entered;
    releaseOne(g);
    // Succeeds once a further sleep has begun and is held. With one worker, entered 5 and waiting
    // 1, the permit lets it go; when it sleeps again entered is 6 and waiting 1 > permits 0. Both
    // waits share one deadline.
    return g.cv.wait_until(lock, deadline, [&] { return g.entered > before && g.waiting > g.permits; });
}

std::uint32_t SleepGate::OwnerSleeps(std::uint32_t ms) const {
    GateState& g = gate();
    std::lock_guard lock(g.m);
    return static_cast<std::uint32_t>(std::count(g.ownerSleeps.begin(), g.ownerSleeps.end(), ms));
}

std::uint32_t SleepGate::SleepsEntered() const {
    GateState& g = gate();
    std::lock_guard lock(g.m);
    return g.entered;
}

void SetClock(Clock* clock) { installed().store(clock); }

void FakeClock::advance(std::uint32_t ms) {
    ticks_ += ms;
    msCarry_ += ms;
    // The carry keeps fractions of a second: two advances of 600 ms add 0 and then 1 second,
    // leaving 200 ms.
    seconds_ += msCarry_ / 1000;
    msCarry_ %= 1000;
}

void FakeClock::advanceOnSleep(bool on) { sleeper_ = on ? std::this_thread::get_id() : std::thread::id{}; }

bool FakeClock::takeSleep(std::uint32_t ms) {
    if (sleeper_ == std::thread::id{} || sleeper_ != std::this_thread::get_id()) return false;
    advance(ms);
    return true;
}

} // namespace platform
