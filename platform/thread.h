#pragma once
// The calling thread's scheduling priority, given as a Win32 thread priority (THREAD_PRIORITY_IDLE
// -15, LOWEST -2 to HIGHEST 2, TIME_CRITICAL 15).

namespace platform {

constexpr int THREAD_PRIORITY_IDLE = -15, THREAD_PRIORITY_NORMAL = 0, THREAD_PRIORITY_TIME_CRITICAL = 15;

// A lower priority than normal is always granted; a higher one only where the system permits it.
// False when the system refused.
bool SetCurrentThreadPriority(int priority);
// The calling thread's priority in the same terms (as far as the system keeps it).
int GetCurrentThreadPriority();

} // namespace platform
