/*
 * Decodes the movie's sound blocks to 16-bit stereo frames and feeds them to a looping sound
 * buffer from a thread of its own. OpenDevice settles the device and buffer size, CreateBuffer
 * starts the buffer and raises the started flag, and from then on the rounds of FeederThread move
 * queued blocks from the sound ring to the write cursor. Without a usable buffer the same rounds
 * run against a simulated cursor, so the queue still drains and the sync counter still moves. The
 * feeder uses the sound buffer without a lock, so StopFeeder has to come before ReleaseBuffer and
 * ReleaseDevice.
 */
#include "audio/movie/MovieAudio.h"

#include "core/ByteOrder.h"
#include "core/QXReport.h"
#include "platform/clock.h"
#include "platform/sync.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace {

using platform::DS_OK;
using platform::SoundBuffer;

// The CD-ROM XA filters at four times their usual scale.
constexpr std::array<std::int32_t, 4> kXaK0{0, 240, 460, 392};
// Weights of the sample before last, paired by index with kXaK0. Both tables count in 1/256, which
// the final shift by 8 in xaSample takes out again: 240 weighs 0.9375.
constexpr std::array<std::int32_t, 4> kXaK1{0, 0, -208, -220};

// Step sizes for indexes 0 to 88; imaSample holds its index to that range before and after use.
constexpr std::array<std::int32_t, 89> kImaSteps{
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by the low three code bits: small differences (0 to 3) shrink the step slowly, large
// ones (4 to 7) raise it fast.
constexpr std::array<std::int32_t, 8> kImaIndexSteps{-1, -1, -1, -1, 2, 4, 6, 8};

// Losing the buffer again right after a restore gives up for the round.
constexpr int kLockTries = 4;

std::int32_t clamp16(std::int32_t v) { return std::clamp(v, -32768, 32767); }

void putFrame(std::uint8_t* out, std::int32_t left, std::int32_t right) {
    WriteLE16(out, static_cast<std::uint16_t>(left));
    WriteLE16(out + 2, static_cast<std::uint16_t>(right));
}

// One XA sample from a 4-bit code; p1 and p2 move on. A filter beyond the tables gives silence.
std::int32_t xaSample(std::uint32_t code, std::uint32_t range, std::uint32_t filter, std::int32_t& p1, std::int32_t& p2) {
    std::int32_t s = 0;
    if (filter < kXaK0.size()) {
        // Puts the code's top bit on the sign bit, so the right shift below extends the sign. Code
        // 9 with range 0 and filter 0 gives -7340032 after the shift by 8, and -28672 (-7 * 4096)
        // as the sample.
        const auto top = static_cast<std::int32_t>(code << 28);
        s = clamp16(((top >> (range + 8)) + kXaK0[filter] * p1 + kXaK1[filter] * p2 + 128) >> 8);
    }
    p2 = p1;
    p1 = s;
    return s;
}

// Whole blocks to decode: enough for the frames, as far as the input and the output reach.
std::size_t xaBlocks(std::uint32_t frames, std::size_t blockBytes, std::size_t inBytes, std::size_t outBytes) {
    // Rounds up, so a last block that is needed in part is decoded whole; the other two limits
    // round down, so no block is read or written in part.
    const std::size_t wanted = (frames + kZfXaFramesPerBlock - 1) / kZfXaFramesPerBlock;
    return std::min({wanted, inBytes / blockBytes, outBytes / (kZfXaFramesPerBlock * 4)});
}

std::int32_t imaSample(std::uint32_t code, std::int32_t& predictor, std::int32_t& index) {
    // The index comes in from the caller's state, so it is limited before it reaches the table.
    index = std::clamp(index, 0, 88);
    const std::int32_t step = kImaSteps[static_cast<std::size_t>(index)];
    // The difference is step/8 plus step, step/2 and step/4 for the code bits set, each part cut
    // down by itself. Code 13 at index 0 (step 7) gives 0 + 7 + 1 = 8, negated by bit 3; a
    // predictor of 0 becomes -8 and the index moves to 4.
    std::int32_t diff = step >> 3;
    if (code & 4) diff += step;
    if (code & 2) diff += step >> 1;
    if (code & 1) diff += step >> 2;
    if (code & 8) diff = -diff;
    predictor = clamp16(predictor + diff);
    index = std::clamp(index + kImaIndexSteps[code & 7], 0, 88);
    return predictor;
}

// Locks bytes from the write cursor; a lost buffer is restored (and played again) and locked anew a
// few times at most, so a buffer that stays lost cannot hold the feeder.
bool lockRegion(SoundBuffer& buffer, std::uint32_t at, std::uint32_t bytes, void** p1, std::uint32_t* b1, void** p2,
                std::uint32_t* b2) {
    for (int i = 0; i < kLockTries; ++i) {
        const platform::SoundResult r = buffer.Lock(at, bytes, p1, b1, p2, b2, 0);
        if (r == DS_OK) return true;
        if (r != platform::DSERR_BUFFERLOST) return false;
        // A failed restore uses up a try as well, and the loop goes straight on to the next Lock.
        if (buffer.Restore() == DS_OK) buffer.Play(0, 0, platform::DSBPLAY_LOOPING);
    }
    return false;
}

// Writes bytes at the write cursor: from src, or zeros when src is null.
void writeRegion(ZfPlayerContext& ctx, const std::uint8_t* src, std::uint32_t bytes) {
    ZfAudioState& a = ctx.audio;
    SoundBuffer* buffer = ctx.settings->movieSoundBuffer;
    // In silent mode nothing is written, yet feedRound still moves its write cursor on, which
    // keeps the timing the same as with a device.
    if (a.silent || !buffer || bytes == 0) return;
    void *p1 = nullptr, *p2 = nullptr;
    std::uint32_t b1 = 0, b2 = 0;
    // When the lock fails these bytes are dropped; the caller counts them as written, so the queue
    // does not stall.
    if (!lockRegion(*buffer, a.writeCursor, bytes, &p1, &b1, &p2, &b2)) return;
    // A region that runs over the buffer's end comes back in two pieces: 300 bytes at 900 in a
    // buffer of 1000 are 100 at the end and 200 at the start.
    const std::uint32_t first = std::min(b1, bytes);
    const std::uint32_t second = std::min(b2, bytes - first);
    if (src) {
        std::memcpy(p1, src, first);
        if (second) std::memcpy(p2, src + first, second);
    } else {
        std::memset(p1, 0, first);
        if (second) std::memset(p2, 0, second);
    }
    buffer->Unlock(p1, b1, p2, b2);
}

// The play position: the simulated cursor in silent mode, else the buffer's. A buffer whose cursor
// cannot be read moves on like the simulated one, so the pictures keep their pace.
std::uint32_t playPosition(ZfPlayerContext& ctx) {
    ZfAudioState& a = ctx.audio;
    if (a.silent) {
        a.simulatedCursor += MovieAudio::kSilentBytesPerRound;
        // One subtraction is enough as long as the buffer is no shorter than one step.
        if (a.simulatedCursor >= a.bufferSize) a.simulatedCursor -= a.bufferSize;
        return a.simulatedCursor;
    }
    std::uint32_t play = 0, write = 0;
    SoundBuffer* buffer = ctx.settings->movieSoundBuffer;
    // A position outside the buffer counts as unreadable, since feedRound's free space sum relies
    // on a cursor below bufferSize.
    if (buffer && buffer->GetCurrentPosition(&play, &write) == DS_OK && play < a.bufferSize)
        a.lastPosition = play;
    else
        a.lastPosition = (a.lastPosition + MovieAudio::kSilentBytesPerRound) % a.bufferSize;
    return a.lastPosition;
}

// The pending block's bytes in the ring; null when its slot points outside it.
const std::uint8_t* blockBytes(const ZfPlayerContext& ctx, const ZfSoundQueueEntry& e) {
    if (e.position < 0) return nullptr;
    const auto at = static_cast<std::size_t>(e.position);
    // The start is tested first so that the subtraction cannot wrap below zero; adding position
    // and length instead could overflow.
    if (at > ctx.soundRing.size() || e.length > ctx.soundRing.size() - at) return nullptr;
    return ctx.soundRing.data() + at;
}

// One feeder round: it tops up with silence, waits for room, or writes at most one queued block or
// a part of one.
void feedRound(ZfPlayerContext& ctx) {
    ZfAudioState& a = ctx.audio;
    // Until CreateBuffer has set the size and the cursors there is nothing to work with; this lets
    // the thread run before the buffer exists.
    if (!a.started.load()) return;
    const std::uint32_t size = a.bufferSize;
    const std::uint32_t position = playPosition(ctx);
    // Room from the write cursor forward to the play position, across the end if need be: size
    // 1000, position 200 and cursor 700 leave 500. Equal cursors count as no room, so free stays
    // below size.
    const std::uint32_t free = position >= a.writeCursor ? position - a.writeCursor : position + size - a.writeCursor;
    // soundTaken counts blocks taken, and its remainder picks the oldest slot. The slot's content
    // matters only once soundPending is above zero.
    ZfSoundQueueEntry& slot = ctx.soundQueue[static_cast<std::size_t>(ctx.soundTaken.load() % kZfQueueSlots)];

    // With nothing queued the free space is filled with silence, or the looping buffer would
    // repeat old sound. The counter goes up by one per round here, so the pictures move on without
    // sound.
    if (ctx.soundPending.load() <= 0) {
        writeRegion(ctx, nullptr, free);
        a.writeCursor = (a.writeCursor + free) % size;
        platform::InterlockedIncrement(ctx.syncCounter);
        return;
    }
    // A block as large as the buffer never fits the free space: it goes in parts.
    const bool inParts = slot.length >= size;
    // A block that does not fit yet is left untouched and tried again next round.
    if (!inParts && free < slot.length) return;
    // With a buffer of 1000 and a block of 1500, free space of 400 and then 500 writes 400 and 500
    // bytes, which leaves 600 for later rounds.
    const std::uint32_t bytes = inParts ? std::min(free, slot.length - a.partWritten) : slot.length;
    // No room for a part means waiting, but a block of length zero passes on, so that it leaves
    // the queue and its stamp still counts.
    if (bytes == 0 && slot.length != 0) return;
    // A slot that points outside the ring writes nothing, but is used up like any other so it
    // cannot block the queue.
    if (const std::uint8_t* src = blockBytes(ctx, slot)) writeRegion(ctx, src + a.partWritten, bytes);
    a.writeCursor = (a.writeCursor + bytes) % size;
    if (inParts) {
        a.partWritten += bytes;
        // A block in parts stays at the head of the queue until its last byte is written;
        // partWritten carries the offset between rounds.
        if (a.partWritten < slot.length) return;
    }
    a.partWritten = 0;
    platform::InterlockedIncrement(ctx.soundTaken);
    // The counter takes the block's own stamp in place of the count kept during silence, which
    // ties the pictures back to the sound.
    platform::InterlockedExchange(ctx.syncCounter, slot.frameStamp);
    platform::InterlockedDecrement(ctx.soundPending);
    slot = ZfSoundQueueEntry{};
}

} // namespace

namespace MovieAudio {

// A block is one header byte and 14 data bytes with two samples each, high four bits first: 28
// frames or 112 output bytes. The mono history sits in state[0] and state[1]; the other two are
// left alone.
std::size_t DecodeXaMono(std::uint32_t frames, std::span<std::int32_t, 4> state, std::span<const std::uint8_t> in,
                         std::span<std::uint8_t> out) {
    const std::size_t blocks = xaBlocks(frames, kXaMonoBlockBytes, in.size(), out.size());
    std::uint8_t* o = out.data();
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::uint8_t* block = in.data() + b * kXaMonoBlockBytes;
        // A header of 0x25 means filter 2 and range 5 for the whole block.
        const std::uint32_t filter = block[0] >> 4, range = block[0] & 15;
        for (std::size_t i = 1; i < kXaMonoBlockBytes; ++i)
            for (const std::uint32_t code : {std::uint32_t{block[i]} >> 4, std::uint32_t{block[i]} & 15u}) {
                const std::int32_t s = xaSample(code, range, filter, state[0], state[1]);
                putFrame(o, s, s);
                o += 4;
            }
    }
    return static_cast<std::size_t>(o - out.data());
}

// A stereo block has two header bytes, filters first and ranges second, then 28 data bytes of one
// frame each. Headers 0x12 0x34 give the left side filter 1 and range 3, the right side filter 2
// and range 4.
std::size_t DecodeXaStereo(std::uint32_t frames, std::span<std::int32_t, 4> state, std::span<const std::uint8_t> in,
                           std::span<std::uint8_t> out) {
    const std::size_t blocks = xaBlocks(frames, kXaStereoBlockBytes, in.size(), out.size());
    std::uint8_t* o = out.data();
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::uint8_t* block = in.data() + b * kXaStereoBlockBytes;
        const std::uint32_t leftFilter = block[0] >> 4, rightFilter = block[0] & 15;
        const std::uint32_t leftRange = block[1] >> 4, rightRange = block[1] & 15;
        for (std::size_t i = 2; i < kXaStereoBlockBytes; ++i) {
            // Left and right keep separate histories; sharing them would mix one side's prediction
            // into the other.
            const std::int32_t l = xaSample(std::uint32_t{block[i]} >> 4, leftRange, leftFilter, state[0], state[1]);
            const std::int32_t r = xaSample(std::uint32_t{block[i]} & 15u, rightRange, rightFilter, state[2], state[3]);
            putFrame(o, l, r);
            o += 4;
        }
    }
    return static_cast<std::size_t>(o - out.data());
}

std::size_t CopyPcm(const ZfSoundBlock& block, std::span<std::uint8_t> out) {
    // Any channel count other than 2 is read as mono.
    const std::size_t frameBytes = block.channels == 2 ? 4 : 2;
    // The shortest of the declared frames, the input and the output decides, so a cut-off block
    // copies just its whole frames.
    const std::size_t frames = std::min({static_cast<std::size_t>(block.frames), block.data.size() / frameBytes,
                                         out.size() / 4});
    for (std::size_t i = 0; i < frames; ++i) {
        const std::uint8_t* in = block.data.data() + i * frameBytes;
        const auto left = static_cast<std::int16_t>(ReadLE16(in));
        const auto right = block.channels == 2 ? static_cast<std::int16_t>(ReadLE16(in + 2)) : left;
        putFrame(out.data() + 4 * i, left, right);
    }
    return frames * 4;
}

// Picks the decoder by the block's compression. The result is the block's declared output size,
// not the decoder's own count; an unknown compression gives 0.
std::uint32_t DecodeBlock(ZfPlayerContext& ctx, const ZfSoundBlock& block, std::span<std::uint8_t> out) {
    const std::uint32_t bytes = block.OutputBytes();
    if (out.size() < bytes) return 0;
    // Cut to the declared size, so a decoder that rounds up to whole blocks cannot write past what
    // gets queued.
    out = out.first(bytes);
    ZfAudioState& a = ctx.audio;
    switch (block.compression) {
    case ZF_PCM16: CopyPcm(block, out); break;
    case ZF_XA_ADPCM:
        // XA history is loaded anew from each block's predictors, whereas the IMA predictor and
        // index carry on in the context from one block to the next.
        for (std::size_t i = 0; i < 4; ++i) a.xa[i] = block.predictors[i];
        if (block.channels == 2)
            DecodeXaStereo(block.frames, a.xa, block.data, out);
        else
            DecodeXaMono(block.frames, a.xa, block.data, out);
        break;
    case ZF_IMA_ADPCM: ZfDecodeAdpcmStereo(block.data, out, a.imaPredictor, a.imaIndex); break;
    default: return 0;
    }
    return bytes;
}

// Takes the caller's device or makes one. Failure still returns 0: the device then stays null and
// CreateBuffer turns to silent mode.
int OpenDevice(ZfPlayerContext& ctx) {
    ZfPlayerSettings& s = *ctx.settings;
    if (!(s.flags & ZF_USE_DIRECTSOUND)) return 0;
    ZfAudioState& a = ctx.audio;
    if (!s.soundDevice) {
        // Marks the device as made here, so that ReleaseDevice frees it; a device the caller
        // brought is left to the caller. It is set before the outcome is known, which does no harm
        // because ReleaseDevice also tests for null.
        a.ownsDevice = true;
        platform::SoundDevice* device = nullptr;
        if (platform::DirectSoundCreate(&device) == DS_OK && device) {
            // The device is handed to the settings only once the cooperative level is set;
            // otherwise it is released on the spot.
            if (device->SetCooperativeLevel(s.window, platform::DSSCL_PRIORITY) == DS_OK)
                s.soundDevice = device;
            else
                device->Release();
        }
    }
    if (!s.soundDevice) {
        s.primarySoundBuffer = nullptr;
        return 0;
    }
    a.bufferSize = kZfMovieSoundBufferSize;
    platform::SoundBufferCaps caps;
    if ((s.flags & ZF_PRIMARY_SIZED_SOUND) && s.primarySoundBuffer &&
        s.primarySoundBuffer->GetCaps(&caps) == DS_OK && caps.bufferBytes >= 4)
        a.bufferSize = caps.bufferBytes / 4 * 4;
    return 0;
}

// Makes and starts the looping buffer, or sets up silent mode. It needs the device and buffer size
// from OpenDevice, and 0 comes back either way.
int CreateBuffer(ZfPlayerContext& ctx) {
    ZfPlayerSettings& s = *ctx.settings;
    ZfAudioState& a = ctx.audio;
    SoundBuffer* buffer = nullptr;
    bool ok = false;
    if (s.soundDevice) {
        const auto rate = static_cast<std::uint32_t>(std::max(ctx.sound.sampleRate, 0));
        platform::WaveFormat format;
        // The format is fixed at 16-bit stereo because the decoders write that for mono movies
        // too; at 22050 frames a second this is 88200 bytes.
        format.channels = 2;
        format.samplesPerSec = rate;
        format.avgBytesPerSec = rate * 4;
        format.blockAlign = 4;
        format.bitsPerSample = 16;
        platform::SoundBufferDesc desc;
        desc.flags = platform::DSBCAPS_GETCURRENTPOSITION2 | platform::DSBCAPS_CTRLVOLUME | platform::DSBCAPS_CTRLPAN |
                     platform::DSBCAPS_CTRLFREQUENCY;
        desc.bufferBytes = a.bufferSize;
        desc.format = &format;
        platform::SoundBufferCaps caps;
        // The steps run in order and stop at the first failure; the buffer counts as usable only
        // if it also reports its size and plays.
        ok = s.soundDevice->CreateSoundBuffer(desc, &buffer) == DS_OK && buffer &&
             buffer->SetFrequency(rate) == DS_OK && buffer->GetCaps(&caps) == DS_OK && caps.bufferBytes >= 4 &&
             buffer->Play(0, 0, platform::DSBPLAY_LOOPING) == DS_OK;
        if (ok) {
            // The size the device really gave replaces the one asked for, since the cursor
            // arithmetic has to wrap where the buffer does.
            a.bufferSize = caps.bufferBytes;
        } else if (buffer) {
            buffer->Release();
            buffer = nullptr;
        }
    }
    s.movieSoundBuffer = buffer;
    a.silent = !ok;
    if (!ok) {
        a.simulatedCursor = 0;
        a.bufferSize = kZfMovieSoundBufferSize;
        QXReport::message("MovieAudio::CreateBuffer: no movie sound buffer; the movie plays silent.\n");
    }
    // The cursors are reset before started is stored, because that store lets an already running
    // feeder begin its rounds.
    a.writeCursor = 0;
    a.lastPosition = 0;
    a.partWritten = 0;
    a.started.store(true);
    return 0;
}

// The feeder must have stopped by now, as its rounds use this pointer. Clearing it makes a second
// call do nothing.
int ReleaseBuffer(ZfPlayerContext& ctx) {
    ZfPlayerSettings& s = *ctx.settings;
    if (s.movieSoundBuffer) s.movieSoundBuffer->Release();
    s.movieSoundBuffer = nullptr;
    return 0;
}

// Releases only a device that OpenDevice made, and only while the flag that led to it is still
// set.
int ReleaseDevice(ZfPlayerContext& ctx) {
    ZfPlayerSettings& s = *ctx.settings;
    if (!(s.flags & ZF_USE_DIRECTSOUND)) return 0;
    if (ctx.audio.ownsDevice && s.soundDevice) {
        s.soundDevice->Release();
        s.soundDevice = nullptr;
    }
    return 0;
}

int StartFeeder(ZfPlayerContext& ctx) {
    // The run flag and the pace object must be in place before the thread starts: it reads the
    // pace pointer once on entry, and a flag of 0 would end it in its first round.
    platform::InterlockedExchange(ctx.audio.runFlag, 1);
    ctx.audio.feederPace = std::make_unique<platform::PacedWorker>();
    try {
        ctx.audio.feeder = std::thread(FeederThread, &ctx);
    } catch (const std::system_error&) {
        // Puts both back, so a failed start leaves no sign of a running feeder.
        ctx.audio.feederPace.reset();
        platform::InterlockedExchange(ctx.audio.runFlag, 0);
        QXReport::error("MovieAudio::StartFeeder: the sound feeder thread cannot be started.\n");
        return 1;
    }
    return 0;
}

// Stops the feeder through a handshake on runFlag. This side writes 0; the feeder swaps in 1, sees
// the 0 and ends; the loop here then reads that 1 as the answer and goes on to join.
int StopFeeder(ZfPlayerContext& ctx) {
    ZfAudioState& a = ctx.audio;
    // Not joinable means the feeder was not started, failed to start or has been stopped before.
    if (!a.feeder.joinable()) return 1;
    platform::InterlockedExchange(a.runFlag, 0);
    // The feeder answers in its round, which the client's clock lets it take as it runs on.
    while (platform::InterlockedExchange(a.runFlag, 0) == 0) platform::Sleep(10);
    a.feeder.join();
    // Freed only after the join, as the thread holds a plain pointer to it.
    a.feederPace.reset();
    return 0;
}

void FeederThread(ZfPlayerContext* ctx) {
    platform::PacedWorker* pace = ctx->audio.feederPace.get();
    for (;;) {
        if (pace)
            pace->Sleep(kFeederSleepMs);
        else
            platform::Sleep(kFeederSleepMs);
        // The swap reads the request and answers it in one step: an old value of 1 means carry on,
        // 0 means stop. Coming after the sleep, it keeps a stopped feeder from feeding another
        // round.
        if (platform::InterlockedExchange(ctx->audio.runFlag, 1) == 0) break;
        feedRound(*ctx);
    }
    if (pace) pace->End();
}

} // namespace MovieAudio

// Index 0 of both arrays is the left side and index 1 the right. Input beyond the room in out is
// not decoded and does not move the state.
std::size_t ZfDecodeAdpcmStereo(std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                                std::array<std::int32_t, 2>& predictor, std::array<std::int32_t, 2>& index) {
    const std::size_t frames = std::min(in.size(), out.size() / 4);
    for (std::size_t i = 0; i < frames; ++i) {
        const std::int32_t l = imaSample(std::uint32_t{in[i]} >> 4, predictor[0], index[0]);
        const std::int32_t r = imaSample(std::uint32_t{in[i]} & 15u, predictor[1], index[1]);
        putFrame(out.data() + 4 * i, l, r);
    }
    return frames * 4;
}
