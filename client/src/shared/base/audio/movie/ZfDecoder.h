#pragma once
// The Zf video decoder: one queued frame of type 1 (palettized key frame), 2 (vector frame), 3
// (intra transform frame) or 4 (transform frame with motion) into the current frame surface, or
// into the caller's frame buffer with ZF_CALLER_BUFFERS.
#include "audio/movie/ZfPlayer.h"

// Once per movie, after the file is open: pixel format, palette, brightness, colour tables.
void ZfInit(ZfPlayerContext& ctx);
void ZfDecodeFrame(ZfPlayerContext& ctx, const ZfFrameRef& frame);
// Exchanges the current and previous frame surfaces (and caller buffers).
void ZfSwapBuffers(ZfPlayerContext& ctx);
// When the movie is freed; nothing unless ZfInit completed.
void ZfFree(ZfPlayerContext& ctx);

// Key-frame decompression into out (at most out.size() bytes); the bytes written. A copy from before
// the start ends it.
std::size_t ZfDecompressKeyFrame(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
