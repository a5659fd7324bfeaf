/*
 * Runs callbacks after a delay, once or repeatedly. Each timer sits in a shared table under its
 * id; with a real backend it gets a thread running runTimer, while under the headless one
 * FireTimers calls the callbacks on its own caller's thread. timeKillEvent takes the timer out of
 * the table, sets its stop flag and waits for a running callback. The table lock is not held
 * during callbacks, so they can set and kill timers themselves.
 */
#include "platform/timer.h"

#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/internal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

struct Timer {
    std::uint32_t id;
    std::uint32_t delay;
    TimerCallback callback;
    std::uintptr_t user;
    bool periodic;
    std::thread thread;
    std::mutex m;
    std::condition_variable cv;
    bool stop = false;
    // Headless callbacks run by FireTimers on the calling thread, and the threads running them.
    int firing = 0;
    std::vector<std::thread::id> firingThreads;
};

struct Timers {
    std::mutex mutex;
    std::map<std::uint32_t, std::shared_ptr<Timer>> live;
    std::uint32_t nextId = 1;
    // Kills waiting for a callback that FireTimers runs.
    std::atomic<int> killsWaiting{0};
};

// Never destroyed: the exit list stops timers after static objects may already be gone.
Timers& timers() {
    static auto* t = new Timers;
    return *t;
}

void runTimer(std::shared_ptr<Timer> t) {
    // Deadlines add up from the start, not from the end of each callback, so lateness does not
    // pile up: a delay of 10 is due at 10, 20 and 30 ms even if callbacks take 4.
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        next += std::chrono::milliseconds(t->delay);
        {
            std::unique_lock lock(t->m);
            if (t->cv.wait_until(lock, next, [&] { return t->stop; })) return;
        }
        t->callback(t->id, 0, t->user, 0, 0);
        if (!t->periodic) return;
    }
}

} // namespace

std::uint32_t timeSetEvent(std::uint32_t delayMs, std::uint32_t, TimerCallback callback, std::uintptr_t user,
                           std::uint32_t flags) {
    if (!callback || delayMs == 0) return 0;
    auto& ts = timers();
    auto t = std::make_shared<Timer>();
    t->delay = delayMs;
    t->callback = callback;
    t->user = user;
    t->periodic = (flags & TIME_PERIODIC) != 0;
    {
        std::lock_guard lock(ts.mutex);
        t->id = ts.nextId++;
        ts.live[t->id] = t;
    }
    if (GetBackendKind() != BackendKind::Headless) t->thread = std::thread(runTimer, t);
    return t->id;
}

void timeKillEvent(std::uint32_t timerId) {
    std::shared_ptr<Timer> t;
    {
        auto& ts = timers();
        std::lock_guard lock(ts.mutex);
        // A second kill of the same id finds nothing here and returns at once, without waiting.
        auto it = ts.live.find(timerId);
        if (it == ts.live.end()) return;
        t = it->second;
        ts.live.erase(it);
    }
    {
        std::lock_guard lock(t->m);
        t->stop = true;
    }
    t->cv.notify_all();
    {
        // A callback that FireTimers is running must end first, unless it is the caller itself.
        std::unique_lock lock(t->m);
        const auto self = std::this_thread::get_id();
        const auto ended = [&] {
            return t->firing == 0 ||
                   std::find(t->firingThreads.begin(), t->firingThreads.end(), self) != t->firingThreads.end();
        };
        if (!ended()) {
            ++timers().killsWaiting;
            t->cv.wait(lock, ended);
            --timers().killsWaiting;
        }
    }
    if (t->thread.joinable()) {
        // A callback that kills its own timer cannot join the thread it runs on. Detaching is
        // enough, as runTimer holds its own shared pointer and ends by itself.
        if (t->thread.get_id() == std::this_thread::get_id())
            t->thread.detach();
        else
            t->thread.join();
    }
}

namespace headless {

void FireTimers() {
    std::vector<std::shared_ptr<Timer>> copy;
    {
        auto& ts = timers();
        std::lock_guard lock(ts.mutex);
        for (auto& [id, t] : ts.live) copy.push_back(t);
    }
    const auto self = std::this_thread::get_id();
    for (auto& t : copy) {
        {
            std::lock_guard lock(t->m);
            // Stop is tested and firing raised under one lock, so a kill either prevents this
            // callback or sees it and waits.
            if (t->stop) continue;
            ++t->firing;
            t->firingThreads.push_back(self);
        }
        t->callback(t->id, 0, t->user, 0, 0);
        {
            std::lock_guard lock(t->m);
            --t->firing;
            // Takes out one entry, since a callback that calls FireTimers may have its thread
            // listed twice.
            t->firingThreads.erase(std::find(t->firingThreads.begin(), t->firingThreads.end(), self));
        }
        t->cv.notify_all();
    }
}

int TimerKillsWaiting() { return timers().killsWaiting.load(); }

} // namespace headless

namespace detail {

void resetTimers() {
    std::vector<std::uint32_t> ids;
    {
        auto& ts = timers();
        std::lock_guard lock(ts.mutex);
        // The ids are gathered first because timeKillEvent locks the same mutex and erases from
        // the map.
        for (auto& [id, t] : ts.live) ids.push_back(id);
    }
    for (auto id : ids) timeKillEvent(id);
}

} // namespace detail
} // namespace platform
