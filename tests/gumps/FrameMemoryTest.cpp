// Frames of a megabyte and more are kept when a window gives them back, for the next frames: taken
// again cleared, left to frames of about their size, and kept only up to the bound.
#include "gumps/FrameMemory.h"
#include "gumps/Gump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(FrameMemory, LargeFramesAreTakenAgainClearedAndKeptWithinTheBound) {
    FrameMemory::Release();
    FrameBitmap* drawn = AllocFrameBitmap(1200, 600);
    std::fill_n(drawn->Pixels(), 1200 * 600, Color16{0x7FFF});
    FreeFrameBitmap(drawn, "test");
    const std::size_t kept = FrameMemory::Kept();
    EXPECT_GE(kept, std::size_t{1} << 20);

    FrameBitmap* small = AllocFrameBitmap(100, 100);
    EXPECT_EQ(FrameMemory::Kept(), kept) << "a small frame comes from the heap";
    FrameBitmap* larger = AllocFrameBitmap(1300, 600);
    EXPECT_EQ(FrameMemory::Kept(), kept) << "a frame larger than the kept one is made anew";
    FrameBitmap* again = AllocFrameBitmap(1100, 550);
    ASSERT_EQ(again, drawn) << "a frame of about its size takes it";
    EXPECT_EQ(FrameMemory::Kept(), 0u);
    EXPECT_EQ(again->width, 1100);
    EXPECT_EQ(again->height, 550);
    EXPECT_TRUE(std::all_of(again->Pixels(), again->Pixels() + 1100 * 550, [](Color16 p) { return p == 0; }));
    for (FrameBitmap* f : {small, larger, again}) FreeFrameBitmap(f, "test");

    // Blocks of the largest frames, untouched: past the bound they are freed.
    FrameMemory::Release();
    constexpr std::size_t kBlock = std::size_t{32} << 20;
    std::vector<void*> blocks;
    for (std::size_t i = 0; i <= FrameMemory::kKeptAtMost / kBlock; ++i) blocks.push_back(FrameMemory::Take(kBlock));
    for (void* b : blocks) FrameMemory::Give(b, "test");
    EXPECT_EQ(FrameMemory::Kept(), FrameMemory::kKeptAtMost);
    FrameMemory::Release();
    EXPECT_EQ(FrameMemory::Kept(), 0u);
}

} // namespace
