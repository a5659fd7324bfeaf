#pragma once
// One sound voice: a looping 65,536-byte buffer of 16-bit mono at 22,048 per second, played as two
// halves; the half the play cursor has just left is refilled from the sound's cached bytes.
#include "platform/sound.h"

#include <cstdint>

class CStreamBuf {
public:
    static constexpr std::uint32_t kBufferBytes = 65536, kHalfBytes = 32768;
    static constexpr std::int32_t kHeaderBytes = 40;
    static constexpr std::uint32_t kRate = 22048;
    static constexpr int kFree = 0xFFFF;

    // Makes the buffer on the sound module's device, zero-filled and playing; without one the
    // voice has no buffer and is never used.
    CStreamBuf();
    ~CStreamBuf();
    CStreamBuf(const CStreamBuf&) = delete;
    CStreamBuf& operator=(const CStreamBuf&) = delete;

    // Replaces whatever the voice plays with the sound, from the write cursor. False (and the
    // voice untouched) for a sound without samples; false with the voice free when the device
    // refused a setting.
    bool Start(int sound, int pan, int volume, bool loop, std::uint32_t frequency);
    // Keeps the voice fed; frees it once both halves hold only silence.
    void Refill();
    // Stops the buffer and frees the voice (the next start plays it again).
    void Free();

    // Sets the buffer's volume from a requested volume (0 .. -2500) through the volume factor.
    void SetVolume(int requested);
    void SetVolumeFactor(float factor) { volumeFactor_ = factor; }
    float VolumeFactor() const { return volumeFactor_; }

    platform::SoundBuffer* Buffer() const { return buffer_; }
    int Sound() const { return sound_; }
    bool Loops() const { return loop_; }
    std::int32_t ReadPosition() const { return readPosition_; }
    std::int32_t DataLength() const { return dataLength_; }

private:
    // Writes n bytes of the sound from the read position: the loop repeats, a plain sound is
    // followed by zero samples.
    void write(const std::uint8_t* samples, std::uint8_t* to, std::uint32_t n);

    platform::SoundBuffer* buffer_ = nullptr;
    int fillHalf0Next_ = 1;
    std::int32_t readPosition_ = 0;
    std::int32_t dataLength_ = 0;
    bool loop_ = false;
    std::int32_t loopStart_ = 0, loopEnd_ = 0;
    int sound_ = kFree;
    bool half0Silent_ = true, half1Silent_ = true;
    float volumeFactor_ = 1.0f;
};

// The buffer volume of a requested volume v (0 .. -2500) under factor f: -2500 + f * (v + 2500),
// truncated toward zero; -2500 is the floor whatever the factor.
int OutputVolume(int requested, float factor);
