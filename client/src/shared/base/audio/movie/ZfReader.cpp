/*
 * Reads a movie from its byte source one chunk at a time and passes the contents to the sink.
 * ReadChunk reads the chunk header, looks up its tag and then reads, skips or ends, and its return
 * code tells the caller which. Sound blocks are laid out by the parameters in ctx.sound, so a
 * sound header has to be read before the blocks it describes. Video payloads go straight into
 * space lent by the sink, while sound passes through ctx.chunkBuffer. A chunk that is skipped or
 * read in full leaves the source at the next chunk header.
 */
#include "audio/movie/ZfByteSource.h"
#include "audio/movie/ZfPlayer.h"

#include "core/ByteOrder.h"
#include "core/QXReport.h"

namespace {

// Kinds of bad input, each reported once per movie.
enum Warning : std::uint32_t {
    WarnTruncated = 1u << 0,
    WarnBadSize = 1u << 1,
    WarnUnknownTag = 1u << 2,
    WarnOversized = 1u << 3,
    WarnShortHeader = 1u << 4,
    WarnPcmCount = 1u << 5,
    WarnCompression = 1u << 6,
    WarnNoRoom = 1u << 7,
};

// Marks the kind while testing it, so a second call gives false. Messages that share a kind
// silence each other: an oversized video frame reported once also hides the report of an oversized
// sound chunk.
bool firstTime(ZfPlayerContext& ctx, Warning kind) {
    if (ctx.warned & kind) return false;
    ctx.warned |= kind;
    return true;
}

// The arguments are evaluated only when the warning is issued. The loop form makes the macro one
// statement, which lets it stand without braces before the else branches in readSoundData.
#define ZF_WARN(ctx, kind, ...)                                                                                    \
    do {                                                                                                           \
        if (firstTime(ctx, kind)) QXReport::warning(__VA_ARGS__);                                                  \
    } while (0)

// Has to differ from the ZF_READ_ codes, because readPayload returns either; its callers pass on
// whatever is not this value.
constexpr int kReadInFull = 100;

// Reads exactly the payload: the end of the file before any of it ends the movie, a read error or a
// payload cut short is an error.
int readPayload(ZfPlayerContext& ctx, std::span<std::uint8_t> dst) {
    const std::int64_t n = ctx.source->Read(dst);
    // A count of zero is taken as the end of the movie, so callers deal with an empty payload
    // before they come here.
    if (n == 0) return ZF_READ_END;
    if (n < 0) return ZF_READ_ERROR;
    if (static_cast<std::size_t>(n) < dst.size()) {
        ZF_WARN(ctx, WarnTruncated, "ZfPlayer::ReadChunk: the movie ends inside a chunk.\n");
        return ZF_READ_ERROR;
    }
    return kReadInFull;
}

// Moves past the payload without reading it, so that the next ReadChunk finds a header.
int skip(ZfPlayerContext& ctx, std::uint32_t payloadSize) {
    return ctx.source->Skip(payloadSize) ? ZF_READ_SKIPPED : ZF_READ_ERROR;
}

// The span is laid over chunkBuffer unchecked; ReadChunk has already compared payloadSize with the
// buffer's size.
int readSoundData(ZfPlayerContext& ctx, std::uint32_t payloadSize) {
    const std::span<std::uint8_t> payload(ctx.chunkBuffer.data(), payloadSize);
    if (const int r = readPayload(ctx, payload); r != kReadInFull) return r;
    ZfLayoutFault fault;
    const auto block = ZfLayOutSound(ctx.sound, payload, &fault);
    if (fault == ZfLayoutFault::Compression)
        ZF_WARN(ctx, WarnCompression, "ZfPlayer::ReadChunk: no decoder for sound compression %d; sound skipped.\n",
                ctx.sound.compression);
    else if (fault == ZfLayoutFault::ShortHeader)
        ZF_WARN(ctx, WarnShortHeader, "ZfPlayer::ReadChunk: a sound block of %u bytes is shorter than its header.\n",
                payloadSize);
    else if (fault == ZfLayoutFault::PcmCountCut)
        ZF_WARN(ctx, WarnPcmCount, "ZfPlayer::ReadChunk: a sound block counts more samples than it holds.\n");
    // The fault decides only which warning is given. Whether sound is queued depends on the block
    // alone, so a fault that still yields a block is reported and played.
    if (!block) return ZF_READ_SKIPPED;
    ctx.sink->QueueSound(*block);
    return ZF_READ_SOUND;
}

// The frame is queued only after it was read in full. If the read fails, the space taken from the
// sink stays unqueued and the result goes to the caller.
int readVideo(ZfPlayerContext& ctx, int frameType, std::uint32_t payloadSize) {
    if (payloadSize == 0) return ZF_READ_END;
    // Tested before FrameSpace, so the sink is never asked for more than the ring's size.
    if (payloadSize > kZfVideoRingSize) {
        ZF_WARN(ctx, WarnOversized, "ZfPlayer::ReadChunk: a video frame of %u bytes is larger than the ring.\n",
                payloadSize);
        return skip(ctx, payloadSize);
    }
    const std::span<std::uint8_t> room = ctx.sink->FrameSpace(payloadSize);
    if (room.size() < payloadSize) {
        ZF_WARN(ctx, WarnNoRoom, "ZfPlayer::ReadChunk: no room for a video frame of %u bytes; skipped.\n",
                payloadSize);
        return skip(ctx, payloadSize);
    }
    const auto payload = room.first(payloadSize);
    if (const int r = readPayload(ctx, payload); r != kReadInFull) return r;
    ctx.sink->QueueFrame(frameType, payload);
    return ZF_READ_VIDEO;
}

} // namespace

namespace ZfPlayer {

bool ProbeSound(ZfByteSource& source) {
    std::array<std::uint8_t, 4> first{};
    const std::int64_t n = source.Read(first);
    // Steps back by the number of bytes really read, so the movie can then be read from the same
    // place, even when fewer than four bytes were there.
    if (n > 0) source.Skip(-n);
    return n == 4 && ZfHasSound(first);
}

int ReadSoundHeader(ZfPlayerContext& ctx, std::span<const std::uint8_t> payload) {
    // Defaults come first, so a parameter the header doesn't name, or one lost to a short header,
    // keeps its default. The return value is the same in each case.
    ctx.sound = ZfSoundParams::HeaderDefaults();
    std::size_t at = 4;
    // Records ahead of the 0xFD byte are skipped.
    while (at < payload.size() && payload[at] != 0xFD) {
        if (at + 1 >= payload.size()) break;
        // A record is a tag byte, a length byte and that many bytes of value: a length of 6 moves
        // on by 8.
        at += 2 + payload[at + 1];
    }
    if (at >= payload.size() || payload[at] != 0xFD) {
        ZF_WARN(ctx, WarnShortHeader, "ZfPlayer::ReadSoundHeader: the header ends before its parameters.\n");
        return ZF_READ_SOUND_HEADER;
    }
    ++at;
    while (at < payload.size() && payload[at] != 0x8A) {
        const std::uint8_t tag = payload[at];
        // A record reaching past the payload ends the parsing before any of its value is read; the
        // parameters already set are kept.
        if (at + 1 >= payload.size() || at + 2 + payload[at + 1] > payload.size()) break;
        const std::size_t length = payload[at + 1];
        std::uint32_t value = 0;
        // The value is big-endian: 56 22 gives 0x5622, which is 22050. Of a value longer than four
        // bytes the last four remain.
        for (std::size_t i = 0; i < length; ++i) value = (value << 8) | payload[at + 2 + i];
        // One to three bytes are sign-extended; four are taken as they are.
        if (length >= 1 && length <= 3) {
            // Moves the value's top bit to bit 31 and back. Two bytes AC 44 become -21436, so a
            // rate of 44100 needs three bytes, 00 AC 44.
            const unsigned shift = 32 - 8 * static_cast<unsigned>(length);
            value = static_cast<std::uint32_t>(static_cast<std::int32_t>(value << shift) >> shift);
        }
        const auto v = static_cast<std::int32_t>(value);
        switch (tag) {
        case 0x81: ctx.sound.sampleBits = v; break;
        case 0x82: ctx.sound.channels = v; break;
        case 0x83: ctx.sound.compression = v; break;
        case 0x84: ctx.sound.sampleRate = v; break;
        default: break;
        }
        at += 2 + length;
    }
    if (at >= payload.size())
        ZF_WARN(ctx, WarnShortHeader, "ZfPlayer::ReadSoundHeader: the header ends before its end mark.\n");
    return ZF_READ_SOUND_HEADER;
}

int ReadChunk(ZfPlayerContext& ctx) {
    std::array<std::uint8_t, kZfChunkHeaderSize> header{};
    const std::int64_t got = ctx.source->Read(header);
    if (got == 0) return ZF_READ_END;
    if (got < static_cast<std::int64_t>(header.size())) {
        if (got > 0) ZF_WARN(ctx, WarnTruncated, "ZfPlayer::ReadChunk: the movie ends inside a chunk header.\n");
        return ZF_READ_ERROR;
    }
    const std::uint32_t size = ReadLE32U(header.data() + 4);
    // The stored size counts the header too. A smaller one would wrap the unsigned subtraction
    // below into a huge payload.
    if (size < kZfChunkHeaderSize) {
        ZF_WARN(ctx, WarnBadSize, "ZfPlayer::ReadChunk: a chunk size of %u is below its header's.\n", size);
        return ZF_READ_ERROR;
    }
    const std::uint32_t payloadSize = size - kZfChunkHeaderSize;
    const ZfTagInfo tag = ZfLookupTag(std::span<const std::uint8_t, 4>(header.data(), 4));
    // Missing settings count as no sound. Only sound data is dropped by this; sound headers are
    // still read into ctx.sound.
    const bool soundOff = tag.kind == ZfChunkKind::SoundData && !(ctx.settings && ctx.settings->hasSound);

    switch (tag.kind) {
    case ZfChunkKind::End: return ZF_READ_END;
    case ZfChunkKind::Unknown:
        ZF_WARN(ctx, WarnUnknownTag, "ZfPlayer::ReadChunk: unknown chunk tag %02X %02X %02X %02X skipped.\n",
                header[0], header[1], header[2], header[3]);
        return skip(ctx, payloadSize);
    // Video leaves before the buffer test below, because it is held to the ring's size and not to
    // that of chunkBuffer.
    case ZfChunkKind::VideoFrame: return readVideo(ctx, tag.frameType, payloadSize);
    default: break;
    }
    if (payloadSize > kZfChunkBufferSize) {
        ZF_WARN(ctx, WarnOversized, "ZfPlayer::ReadChunk: a chunk of %u bytes is larger than its buffer.\n",
                payloadSize);
        return skip(ctx, payloadSize);
    }
    // Comes before the test for an empty payload, so an empty chunk of a skipped kind is passed
    // over, while an empty sound header or wanted sound block ends the movie.
    if (tag.kind == ZfChunkKind::Skipped || soundOff) return skip(ctx, payloadSize);
    if (payloadSize == 0) return ZF_READ_END;
    if (tag.kind == ZfChunkKind::SoundData) return readSoundData(ctx, payloadSize);

    const std::span<std::uint8_t> payload(ctx.chunkBuffer.data(), payloadSize);
    if (const int r = readPayload(ctx, payload); r != kReadInFull) return r;
    // The payload is read just to move the source on; the parameters are fixed and do not depend
    // on it.
    if (tag.kind == ZfChunkKind::SimpleSoundHeader) {
        ctx.sound = ZfSoundParams::SimpleHeader();
        return ZF_READ_SOUND_HEADER;
    }
    return ReadSoundHeader(ctx, payload);
}

} // namespace ZfPlayer
