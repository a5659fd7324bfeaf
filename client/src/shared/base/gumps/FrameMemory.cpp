#include "gumps/FrameMemory.h"

#include "core/MemoryManager.h"

#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

namespace {

struct Pool {
    std::mutex mutex;
    std::unordered_map<void*, std::size_t> taken; // kept-size blocks in use, by their size
    std::multimap<std::size_t, void*> kept;        // blocks given back, by size
    std::size_t keptBytes = 0;
};

Pool& pool() {
    static auto* p = new Pool(); // outlives the exit list
    return *p;
}

} // namespace

namespace FrameMemory {

void* Take(std::size_t bytes) {
    if (bytes < kKeptFrom) return MemoryManager::GetMem(static_cast<long>(bytes));
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    // The smallest kept block that fits, unless it is more than twice the size asked for: a block
    // that large is left for a frame of its own size.
    void* block = nullptr;
    std::size_t size = bytes;
    if (auto it = p.kept.lower_bound(bytes); it != p.kept.end() && it->first / 2 <= bytes) {
        size = it->first;
        block = it->second;
        p.keptBytes -= size;
        p.kept.erase(it);
    } else {
        block = MemoryManager::GetMem(static_cast<long>(bytes));
    }
    p.taken.emplace(block, size);
    return block;
}

void Give(void* block, const char* label) {
    if (!block) return;
    Pool& p = pool();
    {
        std::lock_guard lock(p.mutex);
        if (auto it = p.taken.find(block); it != p.taken.end()) {
            const std::size_t size = it->second;
            p.taken.erase(it);
            if (p.keptBytes + size <= kKeptAtMost) {
                p.kept.emplace(size, block);
                p.keptBytes += size;
                return;
            }
        }
    }
    MemoryManager::FreeMem(block, label);
}

void Release() {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    for (auto& [size, block] : p.kept) MemoryManager::FreeMem(block, "kept frame");
    p.kept.clear();
    p.keptBytes = 0;
}

std::size_t Kept() {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    return p.keptBytes;
}

Block::Block(std::size_t bytes)
    : data_(static_cast<std::uint8_t*>(Take(bytes ? bytes : 1))), size_(bytes) {
    std::memset(data_, 0, size_);
}

Block::~Block() { Give(data_, "frame block"); }

} // namespace FrameMemory
