#pragma once
// Allocation front end and the validity test of objects that others hold by pointer.
#include <cstddef>
#include <cstdint>

class CValidated;

class MemoryManager {
public:
    static constexpr std::uint32_t VALID_OBJECT_BIT_PATTERN = 0xFEEDBEEF;
    static constexpr std::uintptr_t FREED_FILL = 0xDDDDDDDD;

    static void start();
    static void shutdown();
    static void* GetMem(long size);
    static void FreeMem(void* p, const char* label);

    // True when p is a live object whose validity word is intact. Liveness is answered by the
    // registry of live objects before any field of p is read, so a dangling pointer is never followed.
    static bool validateRawPointer(const CValidated* p, const char* file, int line);

    static void registerLive(const CValidated* p);
    static void unregisterLive(const CValidated* p);
    static bool isLive(const CValidated* p);
    static std::size_t liveCount();
};

// Base of gumps, draw items and world objects: the validity word in the second field (after the
// vtable pointer) from construction to destruction, and an entry in the live-object registry.
class CValidated {
public:
    CValidated() { MemoryManager::registerLive(this); }
    CValidated(const CValidated&) : CValidated() {}
    CValidated& operator=(const CValidated&) { return *this; }
    virtual ~CValidated() {
        validationCode = 0;
        MemoryManager::unregisterLive(this);
    }

    std::uint32_t validationCode = MemoryManager::VALID_OBJECT_BIT_PATTERN;
};

#define QX_VALID(p) MemoryManager::validateRawPointer((p), __FILE__, __LINE__)
