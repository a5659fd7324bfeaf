#pragma once
// Between the sound mixer and the SDL audio output. Not for subsystems.
#include <cstdint>
#include <memory>

namespace platform::detail {

// Fills frames of interleaved 16-bit stereo; called on the audio thread.
using MixFunction = void (*)(std::int16_t* out, std::uint32_t frames);

class SoundOutput {
public:
    virtual ~SoundOutput() = default; // stops the callback before it returns
    virtual std::uint32_t rate() const = 0;
    // Output frames one callback mixes at once: the mixer reads that far past the play cursor.
    virtual std::uint32_t callbackFrames() const = 0;
};

// The default SDL audio device, stereo 16-bit, pulling from mix; null when there is none.
std::unique_ptr<SoundOutput> openSdlSoundOutput(MixFunction mix);

void resetSound();

} // namespace platform::detail
