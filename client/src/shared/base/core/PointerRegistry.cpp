/*
 * Frees the registry's node list and offers a pointer test that compares the address without
 * reading through it.
 */
#include "core/PointerRegistry.h"

#include "core/MemoryManager.h"

#include <cstdint>

PointerRegistry* g_pPointerRegistry = nullptr;

void PointerRegistry::Clear() {
    while (head_) {
        Node* next = head_->next;
        delete head_;
        head_ = next;
    }
}

bool IsLivePointer(const void* p) {
    return p != nullptr && reinterpret_cast<std::uintptr_t>(p) != MemoryManager::FREED_FILL;
}
