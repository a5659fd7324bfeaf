/*
 * Wraps malloc and free with checks and keeps a set of live CValidated objects against which
 * pointers can be tested. Objects enter through registerLive and leave through unregisterLive, and
 * validateRawPointer consults the set. One mutex guards the set. The started flag affects only
 * start and shutdown, so allocation and registration do not depend on it.
 */
#include "core/MemoryManager.h"

#include "core/QXReport.h"

#include <cstdlib>
#include <mutex>
#include <unordered_set>

namespace {

bool g_started = false;

struct LiveSet {
    std::mutex mutex;
    std::unordered_set<const CValidated*> objects;
};

LiveSet& live() {
    static LiveSet* s = new LiveSet; // outlives every static object that unregisters at exit
    return *s;
}

} // namespace

void MemoryManager::start() {
    QXReport::output("MemoryManager::start\n");
    if (!g_started) {
        g_started = true;
        QXReport::output("MemoryManager::started\n");
    }
}

void MemoryManager::shutdown() {
    QXReport::output("MemoryManager::shutdown: stopping...\n");
    if (g_started) {
        QXReport::output("MemoryManager::report:\n");
        QXReport::output(" MemoryManager__OVERLOAD_GLOBAL_NEW_AND_DELETE not defined. nothing to report.\n");
        g_started = false;
        QXReport::output("MemoryManager::stopped.\n");
    }
}

void* MemoryManager::GetMem(long size) {
    if (size <= 0) QXReport::error("MemoryManager::GetMem: size <= 0\n");
    // A size of 0 or less still gets one byte, because malloc(0) may return null and that would be
    // reported as fatal below.
    void* m = std::malloc(size > 0 ? static_cast<std::size_t>(size) : 1);
    if (!m) QXReport::fatal("MemoryManager::GetMem: m == 0\n");
    return m;
}

void MemoryManager::FreeMem(void* p, const char*) {
    // Null and the freed-memory fill value are ignored, so neither reaches free.
    if (!p || reinterpret_cast<std::uintptr_t>(p) == FREED_FILL) return;
    std::free(p);
}

bool MemoryManager::validateRawPointer(const CValidated* p, const char* file, int line) {
    if (!p) {
        QXReport::warning("MemoryManager::validateRawPointer: p == 0, from file '%s', line '%d'\n", file, line);
        return false;
    }
    if (reinterpret_cast<std::uintptr_t>(p) == FREED_FILL) {
        QXReport::warning("MemoryManager::validateRawPointer: p == 0xdddddddd, from file '%s', line '%d'\n", file,
                          line);
        return false;
    }
    // The set is asked first: for an unregistered address the test ends there, and validationCode
    // is not read through a possibly dead pointer.
    if (!isLive(p) || p->validationCode != VALID_OBJECT_BIT_PATTERN) {
        QXReport::warning("MemoryManager::validateRawPointer: validation_code != "
                          "MemoryManager::VALID_OBJECT_BIT_PATTERN, from file '%s', line '%d'\n",
                          file, line);
        return false;
    }
    return true;
}

void MemoryManager::registerLive(const CValidated* p) {
    auto& s = live();
    std::lock_guard lock(s.mutex);
    s.objects.insert(p);
}

void MemoryManager::unregisterLive(const CValidated* p) {
    auto& s = live();
    std::lock_guard lock(s.mutex);
    s.objects.erase(p);
}

// Compares addresses only and never dereferences p, so it can be asked about an object that is
// already gone.
bool MemoryManager::isLive(const CValidated* p) {
    auto& s = live();
    std::lock_guard lock(s.mutex);
    return s.objects.count(p) != 0;
}

std::size_t MemoryManager::liveCount() {
    auto& s = live();
    std::lock_guard lock(s.mutex);
    return s.objects.size();
}
