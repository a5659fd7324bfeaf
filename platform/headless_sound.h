#pragma once
// Controls of the headless sound device: a silent mixer whose cursors move only when a test
// advances them, and which records what each buffer played out.
#include "platform/sound.h"

#include <cstdint>
#include <vector>

namespace platform::headless {

// The device calls a test can make fail (once each time it is armed).
enum class SoundCall {
    SetCooperativeLevel,
    CreateSoundBuffer, // secondary buffers
    CreatePrimaryBuffer,
    Play,
    Stop,
    PrimaryPlay,
    PrimaryStop,
    SetPan,
    SetVolume,
    SetFrequency,
    Lock,
};

// The next DirectSoundCreate finds no device.
void SetSoundDeviceMissing(bool missing);
// The output rate (22,048 by default); a device made later uses it.
void SetSoundDeviceRate(std::uint32_t samplesPerSec);
// Write cursor lead in bytes for secondary buffers made later (660 by default: 15 ms of the voices).
void SetSoundWriteLead(std::uint32_t bytes);
// The next call of that kind answers the code and does nothing.
void FailSoundCall(SoundCall call, SoundResult code);
// The buffer is lost: it stops, and answers DSERR_BUFFERLOST until it is restored.
void LoseSoundBuffer(SoundBuffer* buffer);
// The buffer stays lost: restoring it does not help, every lock answers DSERR_BUFFERLOST.
void KeepSoundBufferLost(SoundBuffer* buffer);
// Recording of heard samples and of the mixed output, off by default (and after a platform reset):
// a run that does not ask keeps none of what it played.
void SetSoundRecording(bool on);
bool SoundRecording();

// Records for the life of the object, then leaves the setting as it found it.
class ScopedSoundRecording {
public:
    ScopedSoundRecording() : was_(SoundRecording()) { SetSoundRecording(true); }
    ~ScopedSoundRecording() { SetSoundRecording(was_); }
    ScopedSoundRecording(const ScopedSoundRecording&) = delete;
    ScopedSoundRecording& operator=(const ScopedSoundRecording&) = delete;

private:
    bool was_;
};

// Mixes that many output frames: every playing buffer's cursors move on at its own rate.
void AdvanceSound(std::uint32_t outputFrames);
// The samples the buffer's play cursor has passed over since it was made or last cleared, interleaved
// for two channels.
const std::vector<std::int16_t>& HeardSamples(const SoundBuffer* buffer);
void ClearHeardSamples(const SoundBuffer* buffer);
// The mixed output since the device was made or last cleared: interleaved left and right.
const std::vector<std::int16_t>& MixedOutput();
void ClearMixedOutput();
// The live secondary buffers of the open device, in the order they were made.
std::vector<SoundBuffer*> SoundBuffers();
bool SoundDeviceOpen();

} // namespace platform::headless
