/*
 * Interprets the raw bytes of a movie's chunks: it maps four-byte tags to a chunk kind and frame
 * type, divides sound payloads by their compression, and reads the little-endian headers of video
 * frames. The functions keep no state between calls. Input too short for its header yields an
 * empty optional, and the sound layout also names the fault.
 */
#include "audio/movie/ZfFormat.h"

#include "core/ByteOrder.h"

#include <cstring>

namespace {

struct TagRow {
    // Four characters and the terminator; sameTag compares only the four.
    char tag[5];
    ZfChunkKind kind;
    int frameType;
};

// The first matching row wins. The frame type is 1 to 4 for video rows and 0 for all others, and
// each video type has two tags.
constexpr TagRow kTags[] = {
    {"SEAD", ZfChunkKind::SimpleSoundHeader, 0},
    {"SCHl", ZfChunkKind::SoundHeader, 0}, {"1SNh", ZfChunkKind::SoundHeader, 0},
    {"lHCS", ZfChunkKind::SoundHeader, 0},
    {"SCDl", ZfChunkKind::SoundData, 0}, {"1SNd", ZfChunkKind::SoundData, 0},
    {"SNDC", ZfChunkKind::SoundData, 0}, {"CDNS", ZfChunkKind::SoundData, 0},
    {"TGVk", ZfChunkKind::VideoFrame, 1}, {"kVGT", ZfChunkKind::VideoFrame, 1},
    {"TGVf", ZfChunkKind::VideoFrame, 2}, {"fVGT", ZfChunkKind::VideoFrame, 2},
    {"MZFf", ZfChunkKind::VideoFrame, 3}, {"pQGT", ZfChunkKind::VideoFrame, 3},
    {"ZF2f", ZfChunkKind::VideoFrame, 4}, {"pIQT", ZfChunkKind::VideoFrame, 4},
    {"SCCl", ZfChunkKind::Skipped, 0}, {"SCLl", ZfChunkKind::Skipped, 0},
    {"lCCS", ZfChunkKind::Skipped, 0}, {"lLCS", ZfChunkKind::Skipped, 0},
    {"SCEl", ZfChunkKind::End, 0}, {"1SNe", ZfChunkKind::End, 0}, {"SEND", ZfChunkKind::End, 0},
};

// There is no length check here: ZfLookupTag guarantees four bytes by its parameter type,
// ZfHasSound by its own test.
bool sameTag(std::span<const std::uint8_t> bytes, const char* tag) { return std::memcmp(bytes.data(), tag, 4) == 0; }

} // namespace

ZfTagInfo ZfLookupTag(std::span<const std::uint8_t, 4> tag) {
    for (const TagRow& row : kTags)
        if (sameTag(tag, row.tag)) return {row.kind, row.frameType};
    return {};
}

bool ZfHasSound(std::span<const std::uint8_t> firstBytes) {
    if (firstBytes.size() < 4) return false;
    // "lHCS" is a sound header only further on.
    return sameTag(firstBytes, "SEAD") || sameTag(firstBytes, "SCHl") || sameTag(firstBytes, "1SNh");
}

std::optional<ZfSoundBlock> ZfLayOutSound(const ZfSoundParams& params, std::span<const std::uint8_t> payload,
                                          ZfLayoutFault* fault) {
    *fault = ZfLayoutFault::None;
    ZfSoundBlock block;
    block.compression = params.compression;
    // Anything but two channels is the layouts' "otherwise": one channel.
    block.channels = params.channels == 2 ? 2 : 1;
    switch (params.compression) {
    case ZF_PCM16: {
        if (payload.size() < 4) {
            *fault = ZfLayoutFault::ShortHeader;
            return std::nullopt;
        }
        const std::uint32_t frameBytes = 2u * static_cast<std::uint32_t>(block.channels);
        // Whole frames that follow the 4-byte count. A stereo payload of 103 bytes holds 99 / 4 =
        // 24 frames, so a stated count of 30 is cut to 24; the fault is set, but the block is
        // still returned.
        const std::uint32_t present = static_cast<std::uint32_t>(payload.size() - 4) / frameBytes;
        block.frames = ReadLE32U(payload.data());
        if (block.frames > present) {
            *fault = ZfLayoutFault::PcmCountCut;
            block.frames = present;
        }
        block.data = payload.subspan(4, block.frames * frameBytes);
        return block;
    }
    case ZF_XA_ADPCM: {
        if (payload.size() < 12) {
            *fault = ZfLayoutFault::ShortHeader;
            return std::nullopt;
        }
        // The four signed predictors take up bytes 4 to 11 of the 12-byte header.
        for (int i = 0; i < 4; ++i)
            block.predictors[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(ReadLE16(payload.data() + 4 + 2 * i));
        // Each channel takes 15 bytes per block. A stereo payload of 112 bytes gives 100 / 30 = 3
        // blocks, and the last 10 bytes are left out of the data.
        const std::size_t blockBytes = block.channels == 2 ? 30 : 15;
        block.xaBlocks = static_cast<std::uint32_t>((payload.size() - 12) / blockBytes);
        block.frames = block.xaBlocks * kZfXaFramesPerBlock;
        block.data = payload.subspan(12, block.xaBlocks * blockBytes);
        return block;
    }
    case ZF_IMA_ADPCM:
        // This layout is stereo whatever params.channels says: each byte holds one 4-bit sample
        // per channel, so bytes and frames are equal in number.
        block.channels = 2;
        block.frames = static_cast<std::uint32_t>(payload.size());
        block.data = payload;
        return block;
    default:
        *fault = ZfLayoutFault::Compression;
        return std::nullopt;
    }
}

std::optional<ZfKeyFrameHeader> ZfReadKeyFrameHeader(std::span<const std::uint8_t> frame) {
    if (frame.size() < kZfVideoHeaderSize) return std::nullopt;
    // The palette size is at offset 6; bytes 4 and 5 are not read.
    return ZfKeyFrameHeader{ReadLE16(frame.data()), ReadLE16(frame.data() + 2), ReadLE16(frame.data() + 6)};
}

std::optional<ZfVectorFrameHeader> ZfReadVectorFrameHeader(std::span<const std::uint8_t> frame) {
    if (frame.size() < kZfVideoHeaderSize) return std::nullopt;
    return ZfVectorFrameHeader{ReadLE16(frame.data()), ReadLE16(frame.data() + 2), ReadLE16(frame.data() + 4),
                               ReadLE16(frame.data() + 6)};
}

std::optional<ZfTransformFrameHeader> ZfReadTransformFrameHeader(std::span<const std::uint8_t> frame, int type) {
    if (frame.size() < 8) return std::nullopt;
    ZfTransformFrameHeader h;
    h.width = ReadLE16(frame.data());
    h.height = ReadLE16(frame.data() + 2);
    h.quality = frame[4];
    // The flag bits count only for type 4; for type 3 both fields keep their defaults.
    if (type == 4) {
        h.noMotion = (frame[7] & 1) != 0;
        h.alternative = (frame[7] & 2) != 0;
    }
    return h;
}
