/*
 * Wraps a recursive mutex, a scope guard that holds it from construction to destruction, and
 * sequentially consistent atomic operations on 32-bit counters.
 */
#pragma once
// Critical sections (re-entrant on one thread) and interlocked counters.
#include <atomic>
#include <cstdint>
#include <mutex>

namespace platform {

class CriticalSection {
public:
    void enter() { m_.lock(); }
    // Can also succeed when this thread already owns the section; each success needs its own
    // leave.
    bool tryEnter() { return m_.try_lock(); }
    void leave() { m_.unlock(); }

private:
    std::recursive_mutex m_;
};

class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection& cs) : cs_(cs) { cs_.enter(); }
    ~CriticalSectionLock() { cs_.leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CriticalSection& cs_;
};

// Returns the value after the step, whereas InterlockedExchange returns the one before it.
inline std::int32_t InterlockedIncrement(std::atomic<std::int32_t>& v) { return ++v; }
inline std::int32_t InterlockedDecrement(std::atomic<std::int32_t>& v) { return --v; }
inline std::int32_t InterlockedExchange(std::atomic<std::int32_t>& v, std::int32_t n) { return v.exchange(n); }

} // namespace platform
