// Eight looping voices with pan, volume and resampling mixed into 48,000-per-second stereo, as the
// audio callback does; reported in seconds of audio mixed per second.
#include "platform/backend.h"
#include "platform/headless_sound.h"
#include "platform/sound.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

namespace {

// Measures the cost of software mixing without a real sound card. It starts a primary buffer,
// fills eight secondary buffers with generated samples, gives each its own pan, volume and rate,
// and loops them all. The timed loop then only advances the headless device.
void BM_MixEightVoices(benchmark::State& state) {
    using namespace platform;
    UseHeadlessBackend();
    headless::SetSoundDeviceRate(48000);
    headless::SetSoundRecording(false);
    SoundDevice* device = nullptr;
    if (DirectSoundCreate(&device) != DS_OK) {
        state.SkipWithError("no device");
        return;
    }
    SoundBuffer* primary = nullptr;
    SoundBufferDesc pd{DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME, 0, nullptr};
    device->CreateSoundBuffer(pd, &primary);
    primary->Play(0, 0, DSBPLAY_LOOPING);
    // Mono 16-bit samples: 2 bytes a frame, so 22048 * 2 = 44096 bytes a second.
    WaveFormat f;
    f.channels = 1;
    f.samplesPerSec = 22048;
    f.blockAlign = 2;
    f.avgBytesPerSec = 44096;
    for (int v = 0; v < 8; ++v) {
        SoundBuffer* b = nullptr;
        SoundBufferDesc d{DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME, 65536, &f};
        device->CreateSoundBuffer(d, &b);
        void* p = nullptr;
        std::uint32_t n = 0;
        // The entire-buffer flag makes the size of 0 irrelevant; n returns the bytes locked, hence
        // n / 2 samples below.
        b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
        auto* s = static_cast<std::int16_t*>(p);
        for (std::uint32_t i = 0; i < n / 2; ++i) s[i] = static_cast<std::int16_t>((i * 37 + v * 1000) % 20000 - 10000);
        b->Unlock(p, n, nullptr, 0);
        b->SetPan(-2500 + 700 * v);
        b->SetVolume(-300 * v);
        // Rates run from 19182 to 24782, so every voice needs resampling to 48000.
        b->SetFrequency(22048 - 2866 + 800 * v);
        b->Play(0, 0, DSBPLAY_LOOPING);
    }
    constexpr std::uint32_t kSecond = 48000;
    // One iteration mixes one second of audio, so iterations per second is the reported figure.
    for (auto _ : state) headless::AdvanceSound(kSecond);
    state.counters["audio s/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    device->Release();
}
BENCHMARK(BM_MixEightVoices)->Unit(benchmark::kMillisecond);

} // namespace
