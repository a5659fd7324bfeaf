#pragma once
// The Zf movie's sound: decoders from the movie's sound chunks to 16-bit stereo, and one looping
// buffer that a feeder thread fills behind its play cursor every 15 ms, or a simulated cursor when
// there is no usable device. The feeder keeps the sync counter the player paces its pictures to.
#include "audio/movie/ZfPlayer.h"

#include <array>
#include <cstdint>
#include <span>

namespace MovieAudio {

inline constexpr std::uint32_t kFeederSleepMs = 15;
inline constexpr std::uint32_t kSilentBytesPerRound = 882;
inline constexpr std::uint32_t kXaMonoBlockBytes = 15, kXaStereoBlockBytes = 30;

// XA blocks, enough for the frame count rounded up to whole blocks (as many as the input and output
// hold); state is p1, p2 (mono) or left p1, p2, right p1, p2 (stereo) and is carried on. The bytes
// written.
std::size_t DecodeXaMono(std::uint32_t frames, std::span<std::int32_t, 4> state, std::span<const std::uint8_t> in,
                         std::span<std::uint8_t> out);
std::size_t DecodeXaStereo(std::uint32_t frames, std::span<std::int32_t, 4> state, std::span<const std::uint8_t> in,
                           std::span<std::uint8_t> out);
// 16-bit PCM copied as stereo frames; mono is doubled. The bytes written.
std::size_t CopyPcm(const ZfSoundBlock& block, std::span<std::uint8_t> out);
// One sound block into out: the bytes queued (block.OutputBytes()), 0 when out cannot hold them.
std::uint32_t DecodeBlock(ZfPlayerContext& ctx, const ZfSoundBlock& block, std::span<std::uint8_t> out);

// Set-up and clean-up; all return 0.
int OpenDevice(ZfPlayerContext& ctx);
int CreateBuffer(ZfPlayerContext& ctx);
int ReleaseBuffer(ZfPlayerContext& ctx);
int ReleaseDevice(ZfPlayerContext& ctx);

// 0 when the feeder runs, non-zero when it could not be made.
int StartFeeder(ZfPlayerContext& ctx);
// Stops the feeder and waits for it; 1 when there was none.
int StopFeeder(ZfPlayerContext& ctx);
void FeederThread(ZfPlayerContext* ctx);

} // namespace MovieAudio

// IMA ADPCM, one stereo frame per input byte (left code in the high four bits); predictor and index
// are carried on. The bytes written.
std::size_t ZfDecodeAdpcmStereo(std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                                std::array<std::int32_t, 2>& predictor, std::array<std::int32_t, 2>& index);
