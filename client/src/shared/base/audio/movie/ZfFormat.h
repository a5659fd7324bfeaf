#pragma once
// The Zf movie file: a flat run of chunks (four-byte tag, u32 little-endian size that counts the
// 8-byte header, payload) interleaving sound and video, and the layouts of their payloads.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

enum class ZfChunkKind { Unknown, SimpleSoundHeader, SoundHeader, SoundData, VideoFrame, Skipped, End };

struct ZfTagInfo {
    ZfChunkKind kind = ZfChunkKind::Unknown;
    int frameType = 0; // 1..4 for video frames
};

inline constexpr std::size_t kZfChunkHeaderSize = 8;
inline constexpr std::uint32_t kZfChunkBufferSize = 32768; // sound headers, sound data, skipped kinds
inline constexpr std::uint32_t kZfVideoRingSize = 700000;

// The kind of a chunk by its tag, compared in file byte order.
ZfTagInfo ZfLookupTag(std::span<const std::uint8_t, 4> tag);
// Whether a movie has sound, from its first four bytes.
bool ZfHasSound(std::span<const std::uint8_t> firstBytes);

// Results of reading one chunk.
enum ZfReadResult : int {
    ZF_READ_END = -1,
    ZF_READ_ERROR = -2,
    ZF_READ_SOUND_HEADER = 0,
    ZF_READ_VIDEO = 1,
    ZF_READ_SOUND = 2,
    ZF_READ_SKIPPED = 4,
};

enum ZfCompression : std::int32_t { ZF_PCM16 = 0, ZF_XA_ADPCM = 7, ZF_IMA_ADPCM = 10 };

struct ZfSoundParams {
    std::int32_t sampleBits = 16;
    std::int32_t channels = 1;
    std::int32_t sampleRate = 22050;
    std::int32_t compression = ZF_PCM16;

    static constexpr ZfSoundParams SimpleHeader() { return {16, 2, 22050, ZF_IMA_ADPCM}; }
    static constexpr ZfSoundParams HeaderDefaults() { return {16, 1, 22050, ZF_PCM16}; }
};

// A sound chunk's payload as its compression lays it out; spans point into the payload.
struct ZfSoundBlock {
    std::int32_t compression = ZF_PCM16;
    int channels = 1;                        // 1 or 2 (IMA is always 2)
    std::uint32_t frames = 0;                // sample frames the block decodes to
    std::uint32_t xaBlocks = 0;              // XA: whole 15- or 30-byte blocks
    std::array<std::int16_t, 4> predictors{}; // XA: left p1, p2, right p1, p2 (mono: p1, p2)
    std::span<const std::uint8_t> data;      // PCM samples, XA blocks or IMA codes

    // Bytes of 16-bit stereo output the block decodes to.
    std::uint32_t OutputBytes() const { return frames * 4; }
};

enum class ZfLayoutFault { None, ShortHeader, PcmCountCut, Compression };

// Lays out a sound data payload under the current parameters. Empty with a fault when it cannot be
// decoded; a PCM count past the payload is cut to the whole frames present (fault PcmCountCut).
std::optional<ZfSoundBlock> ZfLayOutSound(const ZfSoundParams& params, std::span<const std::uint8_t> payload,
                                          ZfLayoutFault* fault);

inline constexpr std::uint32_t kZfXaFramesPerBlock = 28;
inline constexpr std::size_t kZfVideoHeaderSize = 12; // type 1 and 2; types 3 and 4 use 8
// The largest first frame a movie may have: the play window's largest size (the doubled width makes
// surfaces of up to twice this width). Every later frame has the first one's size.
inline constexpr int kZfMaxFrameWidth = 800;
inline constexpr int kZfMaxFrameHeight = 600;

struct ZfKeyFrameHeader {
    std::uint16_t width = 0, height = 0, paletteSize = 0;
};
struct ZfVectorFrameHeader {
    std::uint16_t vectors = 0, rawBlocks = 0, fourColourBlocks = 0, indexBits = 0;
    // Bytes of the motion-vector field: 20 bits a vector, in whole 32-bit words.
    std::uint32_t VectorBytes() const { return (20u * vectors + 31u) / 32u * 4u; }
};
struct ZfTransformFrameHeader {
    std::uint16_t width = 0, height = 0;
    std::uint8_t quality = 0;
    bool noMotion = false;    // type 4, flags bit 0
    bool alternative = false; // type 4, flags bit 1
};

// Frame headers; empty when the payload is too short for one.
std::optional<ZfKeyFrameHeader> ZfReadKeyFrameHeader(std::span<const std::uint8_t> frame);
std::optional<ZfVectorFrameHeader> ZfReadVectorFrameHeader(std::span<const std::uint8_t> frame);
std::optional<ZfTransformFrameHeader> ZfReadTransformFrameHeader(std::span<const std::uint8_t> frame, int type);
