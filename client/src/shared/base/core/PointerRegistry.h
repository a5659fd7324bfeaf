#pragma once
// The holder whose presence switches on the object debug hook; nothing is ever added to it.

class PointerRegistry {
public:
    PointerRegistry() = default;
    ~PointerRegistry() { Clear(); }
    PointerRegistry(const PointerRegistry&) = delete;
    PointerRegistry& operator=(const PointerRegistry&) = delete;
    void Clear();

private:
    struct Node {
        Node* next;
    };
    Node* head_ = nullptr;
};

extern PointerRegistry* g_pPointerRegistry;

// Cheap pointer test: false for null and for the freed-memory fill.
bool IsLivePointer(const void* p);
