/*
 * Streams one sound at a time through a looping DirectSound buffer whose halves are refilled in
 * turn. Start writes from the write cursor and notes which half comes next; Refill, called by
 * SoundManager::Update, waits until the play cursor has left that half and then calls write. A
 * half lasts about 0.74 s at the normal rate (16384 samples / 22048), so a longer gap between
 * calls lets old samples repeat. The sample bytes stay with CDHDCache and are looked up again on
 * each call. LockAudio and UnlockAudio bracket the work of Start and Refill.
 */
#include "audio/StreamBuf.h"

#include "audio/AudioLock.h"
#include "audio/SoundManager.h"
#include "core/BusyLock.h"
#include "core/CDHDCache.h"
#include "core/QXReport.h"
#include "platform/clock.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr DataFileId kSoundIndex = 7, kSoundData = 8;

// The sound's samples and their byte count, or null when it has none.
const std::uint8_t* soundSamples(int sound, std::int32_t* bytes) {
    std::int32_t length = 0, extra = 0;
    const std::uint8_t* item = CDHDCache::GetCacheItem(kSoundIndex, kSoundData, sound, &length, &extra);
    if (!item || length <= CStreamBuf::kHeaderBytes) return nullptr;
    *bytes = length - CStreamBuf::kHeaderBytes;
    return item + CStreamBuf::kHeaderBytes;
}

platform::WaveFormat voiceFormat() {
    platform::WaveFormat f;
    f.channels = 1;
    f.samplesPerSec = CStreamBuf::kRate;
    f.bitsPerSample = 16;
    f.blockAlign = 2;
    f.avgBytesPerSec = CStreamBuf::kRate * 2;
    return f;
}

} // namespace

// Takes the shared lock by trying and sleeping in turn, and does nothing while there is no lock
// object. Every path out of the caller must pass UnlockAudio, or the next taker waits forever.
void LockAudio() {
    if (!g_pBusyLock) return;
    while (!g_pBusyLock->tryTake()) platform::SleepAwaitingThread(1); // the cursor timer's turn
}

void UnlockAudio() {
    if (g_pBusyLock) g_pBusyLock->release();
}

// A factor of 0.5 turns a request of -1000 into -2500 + 0.5 * 1500 = -1750; the clamp keeps the
// result inside DirectSound's range.
int OutputVolume(int requested, float factor) {
    const double v = -2500.0 + static_cast<double>(factor) * (requested + 2500.0);
    return std::clamp(static_cast<int>(v), platform::DSBVOLUME_MIN, platform::DSBVOLUME_MAX);
}

CStreamBuf::CStreamBuf() {
    QXReport::message("CStreamBuf::CStreamBuf(): begin.\n");
    platform::SoundDevice* device = SoundManager::GetDevice();
    if (!device) return;
    const platform::WaveFormat format = voiceFormat();
    platform::SoundBufferDesc desc;
    desc.flags = platform::DSBCAPS_CTRLFREQUENCY | platform::DSBCAPS_CTRLPAN | platform::DSBCAPS_CTRLVOLUME |
                 platform::DSBCAPS_GETCURRENTPOSITION2;
    desc.bufferBytes = kBufferBytes;
    desc.format = &format;
    platform::SoundBuffer* buffer = nullptr;
    if (const platform::SoundResult r = device->CreateSoundBuffer(desc, &buffer); r != platform::DS_OK || !buffer) {
        SoundManager::ShowError("Failed to create sound buffer", r, "");
        return;
    }
    buffer_ = buffer;
    void* p = nullptr;
    std::uint32_t n = 0;
    if (buffer_->Lock(0, kBufferBytes, &p, &n, nullptr, nullptr, platform::DSBLOCK_ENTIREBUFFER) == platform::DS_OK) {
        std::memset(p, 0, n);
        buffer_->Unlock(p, n, nullptr, 0);
    }
    buffer_->Play(0, 0, platform::DSBPLAY_LOOPING);
}

CStreamBuf::~CStreamBuf() {
    if (buffer_) buffer_->Release();
}

// A looped sound of 10000 bytes fills a 32768-byte half with three full passes and 2768 bytes of a
// fourth, leaving the read position at 2768. The loop ends only because soundSamples refuses empty
// sounds, which keeps loopEnd_ above loopStart_.
void CStreamBuf::write(const std::uint8_t* samples, std::uint8_t* to, std::uint32_t n) {
    while (n > 0) {
        if (loop_) {
            if (readPosition_ >= loopEnd_) readPosition_ = loopStart_;
            const std::uint32_t take = std::min<std::uint32_t>(loopEnd_ - readPosition_, n);
            std::memcpy(to, samples + readPosition_, take);
            readPosition_ += static_cast<std::int32_t>(take);
            to += take;
            n -= take;
        } else {
            const std::uint32_t take = std::min<std::uint32_t>(dataLength_ - readPosition_, n);
            std::memcpy(to, samples + readPosition_, take);
            readPosition_ += static_cast<std::int32_t>(take);
            std::memset(to + take, 0, n - take);
            return;
        }
    }
}

bool CStreamBuf::Start(int sound, int pan, int volume, bool loop, std::uint32_t frequency) {
    if (!buffer_ || sound == kFree || sound < 0) return false;
    std::int32_t bytes = 0;
    const std::uint8_t* samples = soundSamples(sound, &bytes);
    if (!samples) return false;
    sound_ = sound;
    LockAudio();
    std::uint32_t status = 0;
    buffer_->GetStatus(&status);
    if (status & platform::DSBSTATUS_BUFFERLOST) buffer_->Restore();
    loopStart_ = 0;
    dataLength_ = loopEnd_ = bytes;
    loop_ = loop;
    readPosition_ = 0;

    const char* failed = nullptr;
    platform::SoundResult r = buffer_->SetPan(pan);
    if (r != platform::DS_OK) failed = "DirectSound SetPan failed.";
    if (!failed && (r = buffer_->SetVolume(OutputVolume(volume, volumeFactor_))) != platform::DS_OK)
        failed = "DirectSound SetVolume failed.";
    if (!failed && (r = buffer_->SetFrequency(frequency)) != platform::DS_OK) failed = "DirectSound SetFrequency failed.";
    if (failed) {
        // Released before the message box, so that nobody waits for the lock while the box is
        // open.
        UnlockAudio();
        sound_ = kFree;
        loop_ = false;
        SoundManager::ShowError(failed, r, "");
        return false;
    }

    // The first write runs from the write cursor to the start of the play cursor's half, so the
    // refill of that half, once the cursor has left it, carries on exactly where this write ends.
    std::uint32_t play = 0, writeCursor = 0;
    buffer_->GetCurrentPosition(&play, &writeCursor);
    // With play at 40000 and write at 42000 the write ends at 32768: 23536 bytes to the buffer's
    // end and 32768 from its start, 56304 in all, which is why Lock may return two parts.
    const std::uint32_t end = play < kHalfBytes ? kBufferBytes : kHalfBytes;
    std::uint32_t region = (end + kBufferBytes - writeCursor) % kBufferBytes;
    // Both cursors at 0 give a remainder of 0, which here means the whole buffer and not an empty
    // region.
    if (region == 0) region = kBufferBytes;
    void *p1 = nullptr, *p2 = nullptr;
    std::uint32_t n1 = 0, n2 = 0;
    if (buffer_->Lock(writeCursor, region, &p1, &n1, &p2, &n2, 0) == platform::DS_OK) {
        write(samples, static_cast<std::uint8_t*>(p1), n1);
        if (p2) write(samples, static_cast<std::uint8_t*>(p2), n2);
        buffer_->Unlock(p1, n1, p2, n2);
    }
    fillHalf0Next_ = play < kHalfBytes ? 1 : 0;
    // Cleared so that Refill cannot free the voice before both halves have been refilled with
    // silence alone.
    half0Silent_ = half1Silent_ = false;
    if (!(status & platform::DSBSTATUS_PLAYING)) buffer_->Play(0, 0, platform::DSBPLAY_LOOPING);
    UnlockAudio();
    return true;
}

void CStreamBuf::Refill() {
    if (!buffer_ || sound_ == kFree) return;
    std::int32_t bytes = 0;
    const std::uint8_t* samples = soundSamples(sound_, &bytes);
    // write reads up to dataLength_, so a cached item shorter than that must not be used.
    if (!samples || bytes < dataLength_) return;
    LockAudio();
    std::uint32_t status = 0;
    buffer_->GetStatus(&status);
    // The lost buffer's samples are gone, so the voice is silenced and freed, even if it was
    // looping; liveVoice then lets go of an ambient record that pointed to it.
    if (status & platform::DSBSTATUS_BUFFERLOST) {
        buffer_->Restore();
        void* p = nullptr;
        std::uint32_t n = 0;
        if (buffer_->Lock(0, kBufferBytes, &p, &n, nullptr, nullptr, platform::DSBLOCK_ENTIREBUFFER) == platform::DS_OK) {
            std::memset(p, 0, n);
            buffer_->Unlock(p, n, nullptr, 0);
        }
        half0Silent_ = half1Silent_ = true;
        sound_ = kFree;
        dataLength_ = readPosition_ = 0;
        fillHalf0Next_ = 1;
        loop_ = false;
        buffer_->Play(0, 0, platform::DSBPLAY_LOOPING);
        UnlockAudio();
        return;
    }
    if (!(status & platform::DSBSTATUS_PLAYING)) buffer_->Play(0, 0, platform::DSBPLAY_LOOPING);

    std::uint32_t play = 0;
    buffer_->GetCurrentPosition(&play, nullptr);
    std::uint32_t half = kBufferBytes;
    // Each half is refilled once per pass: with fillHalf0Next_ at 1 and play at 33000, half 0 is
    // written and the flag turns to 0, so further calls wait until play is back below 32768.
    if (play < kHalfBytes && fillHalf0Next_ == 0) half = kHalfBytes;
    else if (play >= kHalfBytes && fillHalf0Next_ == 1) half = 0;
    if (half != kBufferBytes) {
        bool& silent = half == 0 ? half0Silent_ : half1Silent_;
        void* p = nullptr;
        std::uint32_t n = 0;
        if (buffer_->Lock(half, kHalfBytes, &p, &n, nullptr, nullptr, 0) == platform::DS_OK) {
            // Judged before write moves the position: a half that still receives the sound's last
            // bytes is not silent.
            silent = !loop_ && readPosition_ >= dataLength_;
            write(samples, static_cast<std::uint8_t*>(p), n);
            buffer_->Unlock(p, n, nullptr, 0);
            // Turned only after a successful lock, so a failed one is tried again at the next
            // call.
            fillHalf0Next_ = 1 - fillHalf0Next_;
        }
    }
    // The buffer goes on playing zeros; kFree is what lets PlaySound choose the voice again.
    if (half0Silent_ && half1Silent_) {
        loop_ = false;
        sound_ = kFree;
        buffer_->SetFrequency(platform::DSBFREQUENCY_ORIGINAL);
    }
    UnlockAudio();
}

void CStreamBuf::Free() {
    if (buffer_) buffer_->Stop();
    loop_ = false;
    sound_ = kFree;
}

void CStreamBuf::SetVolume(int requested) {
    if (buffer_) buffer_->SetVolume(OutputVolume(requested, volumeFactor_));
}
