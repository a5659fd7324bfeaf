// Minutes in the world with sound on: what the process keeps after the first minute stays as it was,
// and the sound device keeps nothing of what it played unless a test asks it to.
#include "core/MemoryManager.h"
#include "platform/headless_sound.h"
#include "support/LongPlay.h"

#include <gtest/gtest.h>

namespace {

TEST(LongPlay, WhatIsKeptStaysFlatAfterTheFirstMinute) {
    qxtest::LongPlay play;
    play.Play(60);
    ASSERT_GT(play.VoicesHeard(), 0) << "sound plays";
    const std::size_t live = MemoryManager::liveCount();
    EXPECT_EQ(qxtest::LongPlay::RecordedSamples(), 0u);
    play.Play(4 * 60);
    EXPECT_EQ(MemoryManager::liveCount(), live);
    EXPECT_EQ(qxtest::LongPlay::RecordedSamples(), 0u);
}

TEST(LongPlay, ATestThatAsksForTheRecordGetsItAndLeavesItOff) {
    qxtest::LongPlay play;
    {
        platform::headless::ScopedSoundRecording recording;
        play.Play(1);
        EXPECT_GE(qxtest::LongPlay::RecordedSamples(), 2u * 22048) << "a second of the mix at least";
    }
    EXPECT_FALSE(platform::headless::SoundRecording());
}

} // namespace
