// The SDL audio output of the sound mixer: the default device in 16-bit stereo at the rate it
// prefers; its callback pulls mixed frames.
#include "platform/sound_output.h"

#include <SDL.h>

#include <cstdio>

namespace platform::detail {
namespace {

// Owns an open device until destruction: it starts playback, reports the rate and buffer length
// SDL settled on, and gives back both the device and the audio subsystem.
class SdlSoundOutput final : public SoundOutput {
public:
    SdlSoundOutput(SDL_AudioDeviceID device, std::uint32_t rate, std::uint32_t frames)
        : device_(device), rate_(rate), frames_(frames) {
        // SDL opens a device paused, so the callback first runs after this; g_mix has to be set by
        // then.
        SDL_PauseAudioDevice(device_, 0);
    }
    ~SdlSoundOutput() override {
        SDL_CloseAudioDevice(device_); // waits for a running callback
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    std::uint32_t rate() const override { return rate_; }
    std::uint32_t callbackFrames() const override { return frames_; }

private:
    SDL_AudioDeviceID device_;
    std::uint32_t rate_, frames_;
};

MixFunction g_mix = nullptr;

void callback(void*, Uint8* stream, int len) {
    // A stereo frame of 16-bit samples takes 4 bytes: a len of 4096 asks for 1024 frames.
    g_mix(reinterpret_cast<std::int16_t*>(stream), static_cast<std::uint32_t>(len) / 4);
}

} // namespace

std::unique_ptr<SoundOutput> openSdlSoundOutput(MixFunction mix) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "SDL audio start failed: %s\n", SDL_GetError());
        return nullptr;
    }
    g_mix = mix;
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &callback;
    // Only the rate may differ from the request. SDL converts sample type and channel count where
    // the hardware wants others, so the callback can rely on 4 bytes a frame.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        std::fprintf(stderr, "SDL audio device not opened: %s\n", SDL_GetError());
        // Balances the successful start above; once the object exists, its destructor does this.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::make_unique<SdlSoundOutput>(device, static_cast<std::uint32_t>(have.freq), have.samples);
}

} // namespace platform::detail
