#pragma once
// The busy flag that keeps the cursor timer's drawing out of song opening and sound refills.
// CApp creates and deletes its critical section; the timer takes the flag without waiting.
#include "platform/sync.h"

struct BusyLock {
    platform::CriticalSection section;
    bool busy = false;

    // Takes the flag when it is free; false when another holder has it.
    bool tryTake() {
        platform::CriticalSectionLock lock(section);
        if (busy) return false;
        busy = true;
        return true;
    }
    void release() {
        platform::CriticalSectionLock lock(section);
        busy = false;
    }
};

extern BusyLock* g_pBusyLock;
