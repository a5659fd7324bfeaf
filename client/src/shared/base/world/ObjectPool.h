#pragma once
// A pool of objects of one class that grows by whole blocks and never shrinks, so streaming statics,
// items and land makes no heap calls after warm-up. A free slot holds no object: taking one constructs
// the object in it, giving it back destroys the object, so the live-object registry only ever knows
// taken objects and a pointer to a given-back one fails validation.
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

template <class T, std::size_t BlockSize>
class ObjectPool {
public:
    template <class... Args>
    T* Take(Args&&... args) {
        if (!free_) Grow();
        Slot* s = free_;
        free_ = s->nextFree;
        ++live_;
        return ::new (static_cast<void*>(s->storage)) T(std::forward<Args>(args)...);
    }

    // Destroys the object and puts its slot on the free list.
    void Give(T* object) {
        object->~T();
        Slot* s = reinterpret_cast<Slot*>(object);
        s->nextFree = free_;
        free_ = s;
        --live_;
    }

    std::size_t live() const { return live_; }
    std::size_t allocated() const { return blocks_.size() * BlockSize; }

private:
    union Slot {
        Slot* nextFree;
        alignas(T) unsigned char storage[sizeof(T)];
    };

    void Grow() {
        blocks_.push_back(std::make_unique<Slot[]>(BlockSize));
        Slot* block = blocks_.back().get();
        for (std::size_t i = BlockSize; i-- > 0;) {
            block[i].nextFree = free_;
            free_ = &block[i];
        }
    }

    Slot* free_ = nullptr;
    std::size_t live_ = 0;
    std::vector<std::unique_ptr<Slot[]>> blocks_;
};
