#pragma once
// The calling thread's scheduling priority, given as a Win32 thread priority (THREAD_PRIORITY_IDLE
// -15, LOWEST -2 to HIGHEST 2, TIME_CRITICAL 15), and the processors it may run on.
#include <cstdint>

namespace platform {

constexpr int THREAD_PRIORITY_IDLE = -15, THREAD_PRIORITY_NORMAL = 0, THREAD_PRIORITY_TIME_CRITICAL = 15;

// A lower priority than normal is always granted; a higher one only where the system permits it.
// False when the system refused.
bool SetCurrentThreadPriority(int priority);
// The calling thread's priority in the same terms (as far as the system keeps it).
int GetCurrentThreadPriority();

// The processors the calling thread may run on, as a mask (bit n for processor n, the first 64);
// 0 when the system does not tell. Threads it starts from then on take the same.
std::uint64_t GetCurrentThreadAffinity();
// Keeps the calling thread to the processors of the mask. False when the system refused.
bool SetCurrentThreadAffinity(std::uint64_t mask);

} // namespace platform
