#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {

std::atomic<Clock*> g_clock{nullptr};

std::uint32_t systemTicks() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

std::uint32_t GetTickCount() {
    Clock* c = g_clock.load();
    return c ? c->ticks() : systemTicks();
}

std::time_t CurrentTime() {
    Clock* c = g_clock.load();
    return c ? c->seconds() : std::time(nullptr);
}

void Sleep(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void SetClock(Clock* clock) { g_clock.store(clock); }

void FakeClock::advance(std::uint32_t ms) {
    ticks_ += ms;
    msCarry_ += ms;
    seconds_ += msCarry_ / 1000;
    msCarry_ %= 1000;
}

} // namespace platform
