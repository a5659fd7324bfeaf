#pragma once
// Sound output as a device of looping buffers: a primary buffer that carries the output's format and
// volume, and secondary buffers of 16-bit PCM (1 or 2 channels, any rate) that loop with a play and
// a write cursor. A software mixer resamples and mixes the playing buffers on the audio thread (SDL)
// or when a test advances it (headless). Every call takes the mixer's own lock, so any thread may
// call; a locked region may be written until it is unlocked.
#include "platform/types.h"

#include <cstdint>

namespace platform {

// Results: 0 for success, else one of the error codes below (or another negative value).
using SoundResult = std::int32_t;

constexpr SoundResult DS_OK = 0;
constexpr SoundResult SoundError(std::uint32_t code) { return static_cast<SoundResult>(code); }
constexpr SoundResult DSERR_ALLOCATED = SoundError(0x8878000A);
constexpr SoundResult DSERR_CONTROLUNAVAIL = SoundError(0x8878001E);
constexpr SoundResult DSERR_INVALIDPARAM = SoundError(0x80070057);
constexpr SoundResult DSERR_INVALIDCALL = SoundError(0x88780032);
constexpr SoundResult DSERR_GENERIC = SoundError(0x80004005);
constexpr SoundResult DSERR_PRIOLEVELNEEDED = SoundError(0x88780046);
constexpr SoundResult DSERR_OUTOFMEMORY = SoundError(0x8007000E);
constexpr SoundResult DSERR_BADFORMAT = SoundError(0x88780064);
constexpr SoundResult DSERR_UNSUPPORTED = SoundError(0x80004001);
constexpr SoundResult DSERR_NODRIVER = SoundError(0x88780078);
constexpr SoundResult DSERR_ALREADYINITIALIZED = SoundError(0x88780082);
constexpr SoundResult DSERR_NOAGGREGATION = SoundError(0x80040110);
constexpr SoundResult DSERR_BUFFERLOST = SoundError(0x88780096);
constexpr SoundResult DSERR_OTHERAPPHASPRIO = SoundError(0x887800A0);

constexpr std::uint16_t WAVE_FORMAT_PCM = 1;

struct WaveFormat {
    std::uint16_t formatTag = WAVE_FORMAT_PCM;
    std::uint16_t channels = 1;
    std::uint32_t samplesPerSec = 22050;
    std::uint32_t avgBytesPerSec = 44100;
    std::uint16_t blockAlign = 2;
    std::uint16_t bitsPerSample = 16;
};

enum : std::uint32_t {
    DSBCAPS_PRIMARYBUFFER = 0x1,
    DSBCAPS_CTRLFREQUENCY = 0x20,
    DSBCAPS_CTRLPAN = 0x40,
    DSBCAPS_CTRLVOLUME = 0x80,
    DSBCAPS_GETCURRENTPOSITION2 = 0x10000,
};
enum : std::uint32_t { DSBSTATUS_PLAYING = 0x1, DSBSTATUS_BUFFERLOST = 0x2, DSBSTATUS_LOOPING = 0x4 };
enum : std::uint32_t { DSBPLAY_LOOPING = 0x1 };
enum : std::uint32_t { DSBLOCK_FROMWRITECURSOR = 0x1, DSBLOCK_ENTIREBUFFER = 0x2 };
enum : std::uint32_t { DSSCL_NORMAL = 1, DSSCL_PRIORITY = 2, DSSCL_EXCLUSIVE = 3, DSSCL_WRITEPRIMARY = 4 };

// Volume and pan in hundredths of a decibel; a pan lowers the opposite channel by its value.
constexpr std::int32_t DSBVOLUME_MIN = -10000, DSBVOLUME_MAX = 0;
constexpr std::int32_t DSBPAN_LEFT = -10000, DSBPAN_CENTER = 0, DSBPAN_RIGHT = 10000;
// Frequency 0 plays a buffer at its own rate.
constexpr std::uint32_t DSBFREQUENCY_ORIGINAL = 0, DSBFREQUENCY_MIN = 100, DSBFREQUENCY_MAX = 200000;
// Largest secondary buffer.
constexpr std::uint32_t kMaxSoundBufferBytes = 0x0FFFFFFF;

struct SoundBufferCaps {
    std::uint32_t flags = 0;
    std::uint32_t bufferBytes = 0;
};

// What the primary buffer reports as its size: one second of its 16-bit stereo output (the mixer
// keeps no primary samples).
constexpr std::uint32_t kPrimaryBufferSeconds = 1;

struct SoundBufferDesc {
    std::uint32_t flags = 0;
    std::uint32_t bufferBytes = 0;      // 0 for the primary buffer
    const WaveFormat* format = nullptr; // null for the primary buffer
};

class SoundBuffer {
public:
    // A region of bytes from offset (or the write cursor, or the whole buffer), in one or two
    // pieces when it wraps; the second piece is null with size 0 when there is none.
    virtual SoundResult Lock(std::uint32_t offset, std::uint32_t bytes, void** piece1, std::uint32_t* bytes1,
                             void** piece2, std::uint32_t* bytes2, std::uint32_t flags) = 0;
    virtual SoundResult Unlock(void* piece1, std::uint32_t bytes1, void* piece2, std::uint32_t bytes2) = 0;
    // Secondary buffers loop only; the flags must hold DSBPLAY_LOOPING.
    virtual SoundResult Play(std::uint32_t reserved, std::uint32_t priority, std::uint32_t flags) = 0;
    virtual SoundResult Stop() = 0;
    virtual SoundResult GetStatus(std::uint32_t* status) = 0;
    virtual SoundResult Restore() = 0;
    virtual SoundResult GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) = 0;
    virtual SoundResult SetPan(std::int32_t pan) = 0;
    virtual SoundResult GetPan(std::int32_t* pan) = 0;
    virtual SoundResult SetVolume(std::int32_t volume) = 0;
    virtual SoundResult GetVolume(std::int32_t* volume) = 0;
    virtual SoundResult SetFrequency(std::uint32_t frequency) = 0;
    virtual SoundResult GetFrequency(std::uint32_t* frequency) = 0;
    virtual SoundResult GetCaps(SoundBufferCaps* caps) = 0;
    // The primary buffer's output format.
    virtual SoundResult SetFormat(const WaveFormat* format) = 0;
    virtual SoundResult GetFormat(WaveFormat* format) = 0;
    // Frees the buffer; the pointer is gone after the call.
    virtual void Release() = 0;

protected:
    ~SoundBuffer() = default;
};

class SoundDevice {
public:
    // Nothing is kept out by any level; every valid level succeeds.
    virtual SoundResult SetCooperativeLevel(WindowHandle window, std::uint32_t level) = 0;
    virtual SoundResult CreateSoundBuffer(const SoundBufferDesc& desc, SoundBuffer** buffer) = 0;
    // Frees the device and every buffer still made from it.
    virtual void Release() = 0;

protected:
    ~SoundDevice() = default;
};

// Opens the default output: null with DSERR_NODRIVER when there is none or it cannot be opened, and
// DSERR_ALLOCATED while another device is open.
SoundResult DirectSoundCreate(SoundDevice** device);

} // namespace platform
