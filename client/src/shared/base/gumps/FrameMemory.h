#pragma once
// Memory of large frames, kept mapped from one window to the next. The first touch of fresh pages
// costs many times more than clearing pages already mapped, and a window of the largest size has
// frames of 32 MB: what a closed window gives back is kept, up to a bound, for the next window's
// frames. Smaller blocks come from the heap as any other memory.
#include <cstddef>
#include <cstdint>
#include <span>

struct FrameBitmap;

// A bitmap of the same size and pixels as source, not cleared first (beside AllocFrameBitmap, which
// takes large bitmaps from here too).
FrameBitmap* CopyFrameBitmap(const FrameBitmap& source);

namespace FrameMemory {

// Blocks from this size on are kept when given back.
inline constexpr std::size_t kKeptFrom = std::size_t{1} << 20;
// What is kept while no window holds it, at most: the frames of one window of the largest size.
inline constexpr std::size_t kKeptAtMost = std::size_t{128} << 20;

// At least `bytes` of memory, its contents as they are: the caller clears what it shows.
void* Take(std::size_t bytes);
// Memory from Take or from the memory manager; null does nothing.
void Give(void* block, const char* label);
// Frees what is kept (the gump manager's end).
void Release();
// Bytes kept for the next window.
std::size_t Kept();

// Memory of `bytes` bytes cleared to 0, given back when it goes.
class Block {
public:
    explicit Block(std::size_t bytes);
    ~Block();
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    std::span<std::uint8_t> Bytes() const { return {data_, size_}; }

private:
    std::uint8_t* data_;
    std::size_t size_;
};

} // namespace FrameMemory
