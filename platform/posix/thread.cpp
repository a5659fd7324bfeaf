/*
 * Maps Windows-style thread priorities and affinity masks onto Linux niceness and CPU sets. All
 * four public calls act on the calling thread alone.
 */
#include "platform/thread.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

// Each step of priority is five steps of niceness; idle and time-critical take the ends.
int niceOf(int priority) {
    // The ends are tested first, so the formula sees only values between: priority 1 gives -5, and
    // -2 gives 10.
    if (priority <= THREAD_PRIORITY_IDLE) return 19;
    if (priority >= THREAD_PRIORITY_TIME_CRITICAL) return -20;
    return std::clamp(-5 * priority, -20, 19);
}

// Linux keeps niceness per thread, so the kernel's thread id is needed; the process id would name
// the main thread.
id_t currentThread() { return static_cast<id_t>(::syscall(SYS_gettid)); }

} // namespace

bool SetCurrentThreadPriority(int priority) {
    return ::setpriority(PRIO_PROCESS, currentThread(), niceOf(priority)) == 0;
}

int GetCurrentThreadPriority() {
    // -1 is also a valid niceness, so only errno tells an error apart.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, currentThread());
    if (nice == -1 && errno != 0) return THREAD_PRIORITY_NORMAL;
    if (nice >= 19) return THREAD_PRIORITY_IDLE;
    if (nice <= -20) return THREAD_PRIORITY_TIME_CRITICAL;
    // Division drops the remainder: niceness 7 reads as priority -1, and 3 as 0.
    return -nice / 5;
}

std::uint64_t GetCurrentThreadAffinity() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    std::uint64_t mask = 0;
    // The mask has room for processors 0 to 63; higher ones are left out.
    for (int cpu = 0; cpu < 64; ++cpu)
        if (CPU_ISSET(cpu, &set)) mask |= std::uint64_t{1} << cpu;
    return mask;
}

bool SetCurrentThreadAffinity(std::uint64_t mask) {
    if (mask == 0) return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < 64; ++cpu)
        if (mask >> cpu & 1) CPU_SET(cpu, &set);
    return ::sched_setaffinity(0, sizeof set, &set) == 0;
}

} // namespace platform
