// The software mixer behind the sound device: buffers of 16-bit PCM resampled to the output rate
// with linear interpolation, gains from volume and pan in hundredths of a decibel, mixed into 16-bit
// stereo. The SDL output pulls from it on its audio thread; the headless device is advanced by tests.
#include "platform/backend.h"
#include "platform/headless_sound.h"
#include "platform/sound.h"
#include "platform/sound_output.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {
namespace {

using headless::SoundCall;

constexpr std::uint32_t kHeadlessDefaultRate = 22048;
constexpr std::uint32_t kDefaultLead = 660;
// Counted in samples, not frames or bytes: 16,777,216 of them for each recording.
constexpr std::size_t kMaxRecorded = 1u << 24;
// Sizes both accumulators, so mixChunk must not be asked for more frames than this at once.
constexpr std::uint32_t kChunkFrames = 512;
// Counts on Lock being the last SoundCall; a call added after it would index past the failures
// array.
constexpr int kCalls = static_cast<int>(SoundCall::Lock) + 1;

// Turns hundredths of a decibel into an amplitude factor: 2000 hundredths are 20 dB, a factor of
// ten. So 0 gives 1.0 and -600 gives 10^-0.3, about 0.501. The lowest volume is cut to true
// silence instead of a very small factor.
float decibelGain(std::int32_t hundredths) {
    if (hundredths <= DSBVOLUME_MIN) return 0.0f;
    return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

// Admits only what mixInto can read: 16-bit samples, one or two channels, frames without padding.
// It also ensures that blockAlign is 2 or 4, which the divisions by it need.
bool validPcm(const WaveFormat& f) {
    return f.formatTag == WAVE_FORMAT_PCM && (f.channels == 1 || f.channels == 2) && f.bitsPerSample == 16 &&
           f.blockAlign == f.channels * 2 && f.samplesPerSec >= DSBFREQUENCY_MIN &&
           f.samplesPerSec <= DSBFREQUENCY_MAX;
}

class MixBuffer;
class MixDevice;

// Everything the mixer shares between threads, under one lock.
struct MixerState {
    // Not recursive: the public calls take it once, and helpers such as injected, find, leadBytes
    // and mixChunk expect it to be held already.
    std::mutex lock;
    MixDevice* device = nullptr;
    MixBuffer* primary = nullptr;
    // Each entry belongs to the mixer until its own Release, or until the device is released,
    // which deletes those left.
    std::vector<MixBuffer*> buffers; // secondary, in the order they were made
    std::uint32_t outputRate = kHeadlessDefaultRate;
    // Headless settings.
    bool missing = false;
    // Copied to outputRate when a headless device is opened, so a change does not touch a device
    // already open.
    std::uint32_t headlessRate = kHeadlessDefaultRate;
    // In bytes. A buffer takes it over when it is made and keeps it.
    std::uint32_t lead = kDefaultLead;
    // Output frames the SDL callback mixes at once; 0 for the headless device.
    std::uint32_t callbackFrames = 0;
    // What the tests read back; a player's run keeps no sound it has played.
    bool recording = false;
    // One slot for each kind of call; DS_OK means nothing is armed.
    std::array<SoundResult, kCalls> failures{};
    std::vector<std::int16_t> mixed;
    std::array<std::int32_t, kChunkFrames * 2> accumulator{};
    detail::MixSource music = nullptr;
    std::array<std::int32_t, kChunkFrames * 2> musicAccumulator{};
};

MixerState& state() {
    static auto* s = new MixerState; // the audio thread may still run while statics die
    return *s;
}

// Answers an armed failure of the call (and disarms it), else DS_OK. Under the lock.
SoundResult injected(SoundCall call) {
    // Reading the slot also clears it, so an armed code fails exactly one call and the next goes
    // through.
    SoundResult& r = state().failures[static_cast<int>(call)];
    const SoundResult out = r;
    r = DS_OK;
    return out;
}

// Serves as both kinds of buffer. A secondary one holds a ring of PCM that plays in a loop; the
// primary holds no samples, and its playing state and gain act on the mix of all the secondary
// ones.
class MixBuffer final : public SoundBuffer {
public:
    MixBuffer(bool primary, std::uint32_t caps, const WaveFormat& format, std::uint32_t bytes, std::uint32_t lead)
        : primary_(primary), caps_(caps), format_(format), samples_(bytes / 2), lead_(lead) {
        // The primary stays at zero frames. For the others CreateSoundBuffer has checked that
        // bytes is a multiple of blockAlign, so nothing is cut off.
        frames_ = primary ? 0 : bytes / format.blockAlign;
    }

    SoundResult Lock(std::uint32_t offset, std::uint32_t bytes, void** piece1, std::uint32_t* bytes1, void** piece2,
                     std::uint32_t* bytes2, std::uint32_t flags) override {
        std::lock_guard g(state().lock);
        // Cleared before the checks, so a call refused before the range is split leaves null
        // pieces and zero lengths.
        if (piece1) *piece1 = nullptr;
        if (bytes1) *bytes1 = 0;
        if (piece2) *piece2 = nullptr;
        if (bytes2) *bytes2 = 0;
        if (primary_) return DSERR_PRIOLEVELNEEDED;
        if (const SoundResult r = injected(SoundCall::Lock)) return r;
        if (lost_) return DSERR_BUFFERLOST;
        const std::uint32_t size = byteSize();
        // The whole-buffer flag wins when both are given, and the caller's offset and length are
        // then ignored.
        if (flags & DSBLOCK_ENTIREBUFFER) {
            offset = 0;
            bytes = size;
        } else if (flags & DSBLOCK_FROMWRITECURSOR) {
            offset = writeCursor();
        }
        // With bytes no larger than the buffer, the range can wrap past the end once at most, so
        // two pieces are enough.
        if (!piece1 || !bytes1 || offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
        auto* base = reinterpret_cast<std::uint8_t*>(samples_.data());
        // In a buffer of 1000 bytes, offset 800 and length 300 give a first piece of 200 bytes at
        // 800 and a second of 100 at the start.
        const std::uint32_t first = std::min(bytes, size - offset);
        *piece1 = base + offset;
        *bytes1 = first;
        if (first < bytes) {
            if (!piece2 || !bytes2) return DSERR_INVALIDPARAM;
            *piece2 = base;
            *bytes2 = bytes - first;
        }
        return DS_OK;
    }

    // Lock hands out pointers straight into samples_, so there is nothing to copy back and the
    // arguments are unused; the call only tells whether the buffer was lost.
    SoundResult Unlock(void*, std::uint32_t, void*, std::uint32_t) override {
        std::lock_guard g(state().lock);
        return lost_ ? DSERR_BUFFERLOST : DS_OK;
    }

    SoundResult Play(std::uint32_t, std::uint32_t, std::uint32_t flags) override {
        std::lock_guard g(state().lock);
        if (const SoundResult r = injected(primary_ ? SoundCall::PrimaryPlay : SoundCall::Play)) return r;
        if (lost_) return DSERR_BUFFERLOST;
        // Only looping playback exists: mixInto wraps at the end and has no way to stop there.
        if (!(flags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
        playing_ = true;
        return DS_OK;
    }

    SoundResult Stop() override {
        std::lock_guard g(state().lock);
        if (const SoundResult r = injected(primary_ ? SoundCall::PrimaryStop : SoundCall::Stop)) return r;
        // position_ is left alone, so a later Play goes on from the same frame.
        playing_ = false;
        return DS_OK;
    }

    SoundResult GetStatus(std::uint32_t* status) override {
        std::lock_guard g(state().lock);
        if (!status) return DSERR_INVALIDPARAM;
        *status = lost_ ? DSBSTATUS_BUFFERLOST : (playing_ ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0);
        return DS_OK;
    }

    SoundResult Restore() override {
        std::lock_guard g(state().lock);
        // Answers DS_OK even if the buffer was lost for good; the caller learns that from the next
        // Lock, Play or GetStatus. The samples are unchanged, but losing the buffer stopped it, so
        // it needs a new Play.
        lost_ = stayLost_;
        return DS_OK;
    }

    // Both cursors are byte offsets into the buffer, the write cursor lead_ bytes ahead of the
    // play cursor, modulo the size. Either pointer may be null.
    SoundResult GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) override {
        std::lock_guard g(state().lock);
        if (primary_) return DSERR_PRIOLEVELNEEDED;
        if (lost_) return DSERR_BUFFERLOST;
        if (play) *play = playCursor();
        if (write) *write = writeCursor();
        return DS_OK;
    }

    SoundResult SetPan(std::int32_t pan) override {
        std::lock_guard g(state().lock);
        // Tested before the armed failure is taken, so a buffer made without this control leaves
        // the failure armed for the next one. SetVolume and SetFrequency keep the same order.
        if (!(caps_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
        if (const SoundResult r = injected(SoundCall::SetPan)) return r;
        if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
        pan_ = pan;
        updateGains();
        return DS_OK;
    }
    SoundResult GetPan(std::int32_t* pan) override {
        std::lock_guard g(state().lock);
        if (!(caps_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
        if (!pan) return DSERR_INVALIDPARAM;
        *pan = pan_;
        return DS_OK;
    }

    SoundResult SetVolume(std::int32_t volume) override {
        std::lock_guard g(state().lock);
        if (!(caps_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
        if (const SoundResult r = injected(SoundCall::SetVolume)) return r;
        if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
        volume_ = volume;
        updateGains();
        return DS_OK;
    }
    SoundResult GetVolume(std::int32_t* volume) override {
        std::lock_guard g(state().lock);
        if (!(caps_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
        if (!volume) return DSERR_INVALIDPARAM;
        *volume = volume_;
        return DS_OK;
    }

    SoundResult SetFrequency(std::uint32_t frequency) override {
        std::lock_guard g(state().lock);
        if (!(caps_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
        if (const SoundResult r = injected(SoundCall::SetFrequency)) return r;
        if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
            return DSERR_INVALIDPARAM;
        // Takes effect with the next chunk, since mixInto works out its step anew each time; the
        // position stays.
        frequency_ = frequency;
        return DS_OK;
    }
    SoundResult GetFrequency(std::uint32_t* frequency) override {
        std::lock_guard g(state().lock);
        if (!(caps_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
        if (!frequency) return DSERR_INVALIDPARAM;
        *frequency = frequency_ ? frequency_ : format_.samplesPerSec;
        return DS_OK;
    }

    SoundResult GetCaps(SoundBufferCaps* caps) override {
        std::lock_guard g(state().lock);
        if (!caps) return DSERR_INVALIDPARAM;
        caps->flags = caps_;
        // The primary has no memory of its own; its size is worked out as so many seconds of
        // 16-bit stereo at the output rate.
        caps->bufferBytes = primary_ ? kPrimaryBufferSeconds * state().outputRate * 4 : byteSize();
        return DS_OK;
    }

    SoundResult SetFormat(const WaveFormat* format) override {
        std::lock_guard g(state().lock);
        if (!primary_) return DSERR_INVALIDCALL;
        if (!format || !validPcm(*format)) return DSERR_BADFORMAT;
        // Kept for GetFormat alone: the mix stays in 16-bit stereo at the output rate whatever is
        // set here.
        format_ = *format;
        return DS_OK;
    }
    SoundResult GetFormat(WaveFormat* format) override {
        std::lock_guard g(state().lock);
        if (!format) return DSERR_INVALIDPARAM;
        *format = format_;
        return DS_OK;
    }

    void Release() override;

    // Under the lock, on the audio thread or a test's advance.
    void mixInto(std::int32_t* acc, std::uint32_t n, std::uint32_t outputRate) {
        // A silent buffer adds nothing and its cursor stands still. The test for zero frames also
        // keeps the wrapping loop below from running forever on a total of 0.
        if (!playing_ || lost_ || frames_ == 0) return;
        const std::uint64_t rate = frequency_ ? frequency_ : format_.samplesPerSec;
        // How far the cursor moves for one output frame, in 32.32 fixed point: 11025 Hz on a 22050
        // Hz output gives 0x80000000, half a frame.
        const std::uint64_t step = (rate << 32) / outputRate;
        const std::uint64_t total = static_cast<std::uint64_t>(frames_) << 32;
        const std::uint64_t start = position_;
        if (state().recording) record(start, n * step);
        const std::int16_t* s = samples_.data();
        const int channels = format_.channels;
        std::uint64_t pos = position_;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t idx = static_cast<std::uint32_t>(pos >> 32);
            // The last frame is interpolated towards the first, so the loop has no step at its
            // seam.
            const std::uint32_t next = idx + 1 == frames_ ? 0 : idx + 1;
            // The top 15 bits of the fraction. With 15, the largest difference of two samples,
            // 65535, times 32767 still fits a signed 32-bit product; a 16th bit would overflow it.
            const std::int32_t frac = static_cast<std::int32_t>((pos >> 17) & 0x7FFF);
            for (int c = 0; c < 2; ++c) {
                // A mono buffer feeds its one channel to both sides.
                const int ch = channels == 2 ? c : 0;
                const std::int32_t a = s[idx * channels + ch], b = s[next * channels + ch];
                // Halfway between samples 100 and 200 frac is 16384, and 100 + ((100 * 16384) >>
                // 15) is 150.
                const std::int32_t v = a + (((b - a) * frac) >> 15);
                // Gains are 15-bit fractions with 32768 as unity. The sum is left unclipped here,
                // so loud buffers may still cancel out before mixChunk clamps the result.
                acc[2 * i + c] += (v * gain_[c]) >> 15;
            }
            // One step can be longer than a very short buffer, so the total is taken off as often
            // as needed: in a buffer of one frame, a step of 2.0 wraps twice.
            pos += step;
            while (pos >= total) pos -= total;
        }
        position_ = pos;
    }

    bool primary() const { return primary_; }
    std::int32_t masterGain() const { return gain_[0]; }
    bool playing() const { return playing_; }
    // Once lost for good it stays so: a later loss with forGood false does not undo it.
    void lose(bool forGood) {
        lost_ = true;
        stayLost_ = stayLost_ || forGood;
        playing_ = false;
    }
    const std::vector<std::int16_t>& heard() const { return heard_; }
    void clearHeard() { heard_.clear(); }

private:
    std::uint32_t byteSize() const { return frames_ * format_.blockAlign; }
    // The fraction is dropped before scaling, so the cursor always lies on a frame: position 2.5
    // with 4-byte frames is byte 8.
    std::uint32_t playCursor() const { return static_cast<std::uint32_t>(position_ >> 32) * format_.blockAlign; }
    std::uint32_t writeCursor() const {
        const std::uint32_t size = byteSize();
        // Play cursor 800 and lead 660 in 1000 bytes give 460. The lead is reduced first, as it
        // may be longer than the buffer; an empty buffer would divide by zero.
        return size ? (playCursor() + lead_ % size) % size : 0;
    }

    // Pan only weakens the side turned away from. At full volume a pan of 600 takes 6 dB off the
    // left, a gain of 16422, and leaves the right at 32768. Must follow each change of volume_ or
    // pan_, as the mixer reads only the gains.
    void updateGains() {
        const float v = decibelGain(volume_);
        const float left = pan_ > 0 ? decibelGain(-pan_) : 1.0f;
        const float right = pan_ < 0 ? decibelGain(pan_) : 1.0f;
        gain_[0] = static_cast<std::int32_t>(v * left * 32768.0f);
        gain_[1] = static_cast<std::int32_t>(v * right * 32768.0f);
    }

    // The frames the play cursor passes over while it moves by delta (32.32 frames).
    void record(std::uint64_t start, std::uint64_t delta) {
        // Counts the frame borders crossed: from 1.75 by 0.5 it is one, so frame 1 is recorded;
        // from 1.25 by 0.5 it is none. A frame played over several chunks is thus recorded once.
        const std::uint64_t count = ((start + delta) >> 32) - (start >> 32);
        std::uint32_t idx = static_cast<std::uint32_t>(start >> 32);
        for (std::uint64_t k = 0; k < count && heard_.size() < kMaxRecorded; ++k) {
            for (int c = 0; c < format_.channels; ++c) heard_.push_back(samples_[idx * format_.channels + c]);
            if (++idx == frames_) idx = 0;
        }
    }

    bool primary_;
    std::uint32_t caps_;
    WaveFormat format_;
    std::vector<std::int16_t> samples_;
    std::uint32_t frames_ = 0;
    // Bytes, fixed when the buffer is made; a later SetFrequency does not change it.
    std::uint32_t lead_;
    std::uint64_t position_ = 0; // frames, 32.32 fixed point
    bool playing_ = false, lost_ = false, stayLost_ = false;
    // Hundredths of a decibel; 0 and 0 are full volume in the centre.
    std::int32_t volume_ = 0, pan_ = 0;
    // 0 stands for the format's own rate.
    std::uint32_t frequency_ = 0;
    std::int32_t gain_[2] = {32768, 32768};
    // Source samples as stored, before resampling and gain, in the buffer's own channel count.
    std::vector<std::int16_t> heard_;
};

// Mixes n (at most a chunk) frames of every playing buffer. Under the lock.
void mixChunk(std::int16_t* out, std::uint32_t n) {
    MixerState& s = state();
    std::int32_t* acc = s.accumulator.data();
    std::fill_n(acc, 2 * n, 0);
    // Unless the primary plays, the secondary buffers are not mixed at all, and their cursors stop
    // with them.
    const bool on = s.primary && s.primary->playing();
    if (on)
        for (MixBuffer* b : s.buffers) b->mixInto(acc, n, s.outputRate);
    // 64 bits wide, because the sum of several buffers times 32768 can pass 32 bits: 70000 * 32768
    // already does.
    const std::int64_t master = on ? s.primary->masterGain() : 0;
    std::int32_t* music = s.musicAccumulator.data();
    std::fill_n(music, 2 * n, 0);
    // Music has its own accumulator and joins after the master gain, so it sounds even with the
    // primary stopped or absent.
    if (s.music) s.music(music, n, s.outputRate);
    for (std::uint32_t i = 0; i < 2 * n; ++i) {
        const std::int64_t v = ((acc[i] * master) >> 15) + music[i];
        // Saturates, so a sum of 40000 becomes 32767 where a plain cast would wrap to a negative
        // sample.
        out[i] = static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767));
    }
}

// The function the SDL callback pulls from. It holds the lock for the whole request, so a change
// to a buffer lands between two requests, not between their chunks.
void mixFrames(std::int16_t* out, std::uint32_t frames) {
    std::lock_guard g(state().lock);
    while (frames > 0) {
        // A request of 1300 frames is mixed as 512, 512 and 276.
        const std::uint32_t n = std::min(frames, kChunkFrames);
        mixChunk(out, n);
        out += 2 * n;
        frames -= n;
    }
}

// Bytes from the play cursor to the write cursor: two callbacks' worth of the buffer's samples on a
// real device (a callback reads ahead of the cursor it reports), the test's lead otherwise.
std::uint32_t leadBytes(const WaveFormat& f) {
    const MixerState& s = state();
    if (s.callbackFrames == 0) return s.lead;
    // Converted to the buffer's own rate and rounded up: 1024 callback frames at 48000 Hz are
    // 940.8 frames for two callbacks at 22050 Hz, so 941, or 1882 bytes in mono.
    const std::uint64_t frames = (2ull * s.callbackFrames * f.samplesPerSec + s.outputRate - 1) / s.outputRate;
    return static_cast<std::uint32_t>(frames) * f.blockAlign;
}

// Owns the audio output, which is null for the headless device, and makes the buffers. Releasing
// it ends them all.
class MixDevice final : public SoundDevice {
public:
    explicit MixDevice(std::unique_ptr<detail::SoundOutput> output) : output_(std::move(output)) {}

    SoundResult SetCooperativeLevel(WindowHandle, std::uint32_t level) override {
        std::lock_guard g(state().lock);
        if (const SoundResult r = injected(SoundCall::SetCooperativeLevel)) return r;
        // The level is only checked, not kept; nothing in the mixer depends on it.
        return level >= DSSCL_NORMAL && level <= DSSCL_WRITEPRIMARY ? DS_OK : DSERR_INVALIDPARAM;
    }

    SoundResult CreateSoundBuffer(const SoundBufferDesc& desc, SoundBuffer** buffer) override {
        if (!buffer) return DSERR_INVALIDPARAM;
        *buffer = nullptr;
        MixerState& s = state();
        std::lock_guard g(s.lock);
        if (desc.flags & DSBCAPS_PRIMARYBUFFER) {
            if (const SoundResult r = injected(SoundCall::CreatePrimaryBuffer)) return r;
            // The caller may not choose the size or format of the primary; both follow from the
            // output.
            if (desc.bufferBytes != 0 || desc.format) return DSERR_INVALIDPARAM;
            if (s.primary) return DSERR_ALLOCATED;
            WaveFormat f;
            f.channels = 2;
            f.samplesPerSec = s.outputRate;
            f.blockAlign = 4;
            f.avgBytesPerSec = s.outputRate * 4;
            s.primary = new MixBuffer(true, desc.flags, f, 0, 0);
            *buffer = s.primary;
            return DS_OK;
        }
        if (const SoundResult r = injected(SoundCall::CreateSoundBuffer)) return r;
        if (!desc.format || !validPcm(*desc.format)) return DSERR_BADFORMAT;
        const std::uint32_t align = desc.format->blockAlign;
        // The format is checked first, so align is not zero here. Whole frames are required, as
        // the cursors and the wrap count in frames.
        if (desc.bufferBytes < 4 || desc.bufferBytes > kMaxSoundBufferBytes || desc.bufferBytes % align != 0)
            return DSERR_INVALIDPARAM;
        auto* b = new MixBuffer(false, desc.flags, *desc.format, desc.bufferBytes, leadBytes(*desc.format));
        // From here on the audio thread can reach the buffer, but it adds nothing until Play.
        s.buffers.push_back(b);
        *buffer = b;
        return DS_OK;
    }

    void Release() override;

    void stopOutput() { output_.reset(); }

private:
    std::unique_ptr<detail::SoundOutput> output_;
};

void MixBuffer::Release() {
    MixerState& s = state();
    {
        // Taken out of the shared state under the lock, so once this block ends no mix can reach
        // the buffer and it can be deleted outside it.
        std::lock_guard g(s.lock);
        if (s.primary == this) s.primary = nullptr;
        std::erase(s.buffers, this);
    }
    delete this;
}

void MixDevice::Release() {
    MixerState& s = state();
    // Has to come before the lock: closing the device waits for a running callback, and that
    // callback may itself be waiting for the lock in mixFrames.
    stopOutput(); // no audio callback runs after this
    std::lock_guard g(s.lock);
    // Deleted directly, since Release would take the lock again and change the list being walked.
    // Buffer pointers a caller still holds are dead after this.
    for (MixBuffer* b : s.buffers) delete b;
    s.buffers.clear();
    delete s.primary;
    s.primary = nullptr;
    s.device = nullptr;
    s.mixed.clear();
    // The guard still unlocks properly afterwards, because the mutex lives in the shared state and
    // not in the device.
    delete this;
}

// Looks through the secondary buffers only, so the test calls built on it do nothing to the
// primary. Under the lock.
MixBuffer* find(const SoundBuffer* buffer) {
    for (MixBuffer* b : state().buffers)
        if (b == buffer) return b;
    return nullptr;
}

} // namespace

SoundResult DirectSoundCreate(SoundDevice** device) {
    if (!device) return DSERR_INVALIDPARAM;
    *device = nullptr;
    MixerState& s = state();
    {
        std::lock_guard g(s.lock);
        if (s.device) return DSERR_ALLOCATED;
    }
    std::unique_ptr<detail::SoundOutput> output;
    if (GetBackendKind() == BackendKind::Headless) {
        std::lock_guard g(s.lock);
        if (s.missing) return DSERR_NODRIVER;
        s.outputRate = s.headlessRate;
        s.callbackFrames = 0;
    } else {
        // Called without the lock: opening starts the callback, which takes the lock in mixFrames.
        output = detail::openSdlSoundOutput(&mixFrames);
        if (!output) return DSERR_NODRIVER;
        std::lock_guard g(s.lock);
        // The rate the device really got, which may differ from the one asked for. Each buffer's
        // step and lead are worked out from these two values, so they are set before the caller
        // can make one.
        s.outputRate = output->rate();
        s.callbackFrames = output->callbackFrames();
    }
    auto* d = new MixDevice(std::move(output));
    std::lock_guard g(s.lock);
    s.device = d;
    *device = d;
    return DS_OK;
}

namespace headless {

void SetSoundDeviceMissing(bool missing) {
    std::lock_guard g(state().lock);
    state().missing = missing;
}
void SetSoundDeviceRate(std::uint32_t samplesPerSec) {
    std::lock_guard g(state().lock);
    state().headlessRate = samplesPerSec;
}
void SetSoundWriteLead(std::uint32_t bytes) {
    std::lock_guard g(state().lock);
    state().lead = bytes;
}
void FailSoundCall(SoundCall call, SoundResult code) {
    // A second code for the same call replaces the first, and DS_OK disarms it.
    std::lock_guard g(state().lock);
    state().failures[static_cast<int>(call)] = code;
}
void LoseSoundBuffer(SoundBuffer* buffer) {
    std::lock_guard g(state().lock);
    if (MixBuffer* b = find(buffer)) b->lose(false);
}
void KeepSoundBufferLost(SoundBuffer* buffer) {
    std::lock_guard g(state().lock);
    if (MixBuffer* b = find(buffer)) b->lose(true);
}
void SetSoundRecording(bool on) {
    std::lock_guard g(state().lock);
    state().recording = on;
}
bool SoundRecording() {
    std::lock_guard g(state().lock);
    return state().recording;
}

// Does on the caller's thread what the audio callback does on a real device; without an open
// device no time passes.
void AdvanceSound(std::uint32_t outputFrames) {
    MixerState& s = state();
    std::lock_guard g(s.lock);
    if (!s.device) return;
    std::array<std::int16_t, kChunkFrames * 2> chunk{};
    while (outputFrames > 0) {
        const std::uint32_t n = std::min(outputFrames, kChunkFrames);
        mixChunk(chunk.data(), n);
        // The limit is tested before the append, so the last chunk may carry the recording
        // slightly past it.
        if (s.recording && s.mixed.size() < kMaxRecorded) s.mixed.insert(s.mixed.end(), chunk.data(), chunk.data() + 2 * n);
        outputFrames -= n;
    }
}

// Gives the buffer's live recording, not a copy: further mixing adds to it, and it is gone once
// the buffer is released. An unknown buffer gives an empty one.
const std::vector<std::int16_t>& HeardSamples(const SoundBuffer* buffer) {
    static const auto* none = new std::vector<std::int16_t>; // outlives the exit list
    std::lock_guard g(state().lock);
    const MixBuffer* b = find(buffer);
    return b ? b->heard() : *none;
}
void ClearHeardSamples(const SoundBuffer* buffer) {
    std::lock_guard g(state().lock);
    if (MixBuffer* b = find(buffer)) b->clearHeard();
}
// The live vector as well; releasing the device empties it, so read it before that.
const std::vector<std::int16_t>& MixedOutput() { return state().mixed; }
void ClearMixedOutput() {
    std::lock_guard g(state().lock);
    state().mixed.clear();
}
std::vector<SoundBuffer*> SoundBuffers() {
    std::lock_guard g(state().lock);
    // A copy of the list, without the primary, in the order the buffers were made.
    return {state().buffers.begin(), state().buffers.end()};
}
bool SoundDeviceOpen() {
    std::lock_guard g(state().lock);
    return state().device != nullptr;
}

} // namespace headless

namespace detail {

// The source is called with the mixer lock held, so it must not call anything here that takes the
// lock. For the same reason the old source is no longer running when this returns; nullptr removes
// it.
void setMusicSource(MixSource source) {
    std::lock_guard g(state().lock);
    state().music = source;
}

std::uint32_t openOutputRate() {
    std::lock_guard g(state().lock);
    return state().device ? state().outputRate : 0;
}

void resetSound() {
    MixerState& s = state();
    MixDevice* open = nullptr;
    {
        // The pointer is fetched under the lock but released after it, because MixDevice::Release
        // takes the lock itself.
        std::lock_guard g(s.lock);
        open = s.device;
    }
    if (open) open->Release();
    std::lock_guard g(s.lock);
    // Put back only after the device is gone. The music source is not touched and stays installed.
    s.missing = false;
    s.headlessRate = kHeadlessDefaultRate;
    s.lead = kDefaultLead;
    s.recording = false;
    s.failures.fill(DS_OK);
    s.mixed.clear();
}

} // namespace detail
} // namespace platform
