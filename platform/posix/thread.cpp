#include "platform/thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

// Each step of priority is five steps of niceness; idle and time-critical take the ends.
int niceOf(int priority) {
    if (priority <= THREAD_PRIORITY_IDLE) return 19;
    if (priority >= THREAD_PRIORITY_TIME_CRITICAL) return -20;
    return std::clamp(-5 * priority, -20, 19);
}

id_t currentThread() { return static_cast<id_t>(::syscall(SYS_gettid)); }

} // namespace

bool SetCurrentThreadPriority(int priority) {
    return ::setpriority(PRIO_PROCESS, currentThread(), niceOf(priority)) == 0;
}

int GetCurrentThreadPriority() {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, currentThread());
    if (nice == -1 && errno != 0) return THREAD_PRIORITY_NORMAL;
    if (nice >= 19) return THREAD_PRIORITY_IDLE;
    if (nice <= -20) return THREAD_PRIORITY_TIME_CRITICAL;
    return -nice / 5;
}

} // namespace platform
