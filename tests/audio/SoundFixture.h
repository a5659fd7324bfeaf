#pragma once
// A headless sound module over a small install of counting sounds: the recorded mixer runs at the
// voices' own rate, so one advanced frame moves a voice's play cursor by one sample.
#include "audio/SoundManager.h"
#include "audio/StreamBuf.h"
#include "core/BusyLock.h"
#include "core/Config.h"
#include "fixtures/InstallWriter.h"
#include "fixtures/SoundWriter.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/headless_sound.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace soundtest {

namespace hl = platform::headless;

// Sounds of the fixture install, by id.
constexpr int kShort = 10, kMiddle = 11, kLong = 12, kLoopShort = 13, kReplaced = 14, kReplacing = 15;
constexpr int kHeaderOnly = 20, kOneSample = 21, kAbsent = 2, kPastTheEnd = 5;
constexpr std::size_t kShortSamples = 5000, kMiddleSamples = 24000, kLongSamples = 40000, kLoopShortSamples = 3000;
constexpr std::int16_t kReplacingFirst = -30000;
// Write cursor lead of the headless device, in samples.
constexpr std::uint32_t kLeadSamples = 330;

inline qxfix::GameData SoundData() {
    qxfix::GameData data = qxfix::DefaultGameData();
    auto& items = data.items[8];
    auto set = [&](int id, qxfix::Bytes bytes) { qxfix::SetItem(items, id, qxfix::IndexedItem::Of(std::move(bytes))); };
    set(kShort, qxfix::CountingSound(kShortSamples));
    set(kMiddle, qxfix::CountingSound(kMiddleSamples));
    set(kLong, qxfix::CountingSound(kLongSamples));
    set(kLoopShort, qxfix::CountingSound(kLoopShortSamples));
    set(kReplaced, qxfix::CountingSound(30000));
    set(kReplacing, qxfix::CountingSound(20000, kReplacingFirst));
    set(kHeaderOnly, qxfix::Bytes(40, 0));
    set(kOneSample, qxfix::CountingSound(1));
    for (int id = 30; id < 40; ++id) set(id, qxfix::CountingSound(2000, static_cast<std::int16_t>(id * 1000)));
    qxfix::AddWorldSounds(items);
    return data;
}

class Sound : public ::testing::Test {
protected:
    hl::ScopedSoundRecording recording;
    void SetUp() override {
        qxfix::InstallOptions options;
        options.gameData = SoundData();
        options.frontEndArt = false;
        qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"), options);
        qxtest::StartInstalledData();
        g_pBusyLock = new BusyLock;
        std::srand(7);
        cfg::Sound = true;
        cfg::SoundVol = 255;
        cfg::ReverseSpeakers = false;
    }
    void TearDown() override {
        SoundManager::shutdown();
        delete g_pBusyLock;
        g_pBusyLock = nullptr;
    }

    // The module with its device and eight voices.
    static void StartSound() {
        SoundManager::CSoundManager();
        SoundManager::Init(1);
        ASSERT_NE(SoundManager::GetPrimaryBuffer(), nullptr);
    }
    static CStreamBuf& VoiceAt(int i) { return *SoundManager::Voice(i); }
    static const std::vector<std::int16_t>& Heard(int voice) { return hl::HeardSamples(VoiceAt(voice).Buffer()); }
    // Advances the mixer in steps, refilling after each, as the main loop does.
    static void Play(std::uint32_t samples, std::uint32_t step = 512) {
        while (samples > 0) {
            const std::uint32_t n = std::min(samples, step);
            hl::AdvanceSound(n);
            SoundManager::Update();
            samples -= n;
        }
    }
    static std::uint32_t PlayCursor(int voice) {
        std::uint32_t play = 0, write = 0;
        VoiceAt(voice).Buffer()->GetCurrentPosition(&play, &write);
        return play;
    }
};

} // namespace soundtest
