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

// A source the mixer adds to its output after the buffers and the primary's volume: the MIDI
// synthesiser, adding frames of interleaved stereo at the output rate into acc. Called under the
// mixer's lock; nullptr removes it.
using MixSource = void (*)(std::int32_t* acc, std::uint32_t frames, std::uint32_t rate);
void setMusicSource(MixSource source);
// The open device's output rate; 0 while no device is open.
std::uint32_t openOutputRate();

void resetSound();

} // namespace platform::detail
