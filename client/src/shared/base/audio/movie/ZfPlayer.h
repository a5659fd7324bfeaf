#pragma once
// The Zf movie player's two records: the caller's settings, which configure a movie and carry its
// state back, and the player's context for one open movie; and the chunk reader that fills the
// player's queues.
#include "audio/movie/ZfByteSource.h"
#include "audio/movie/ZfDecoderState.h"
#include "audio/movie/ZfFormat.h"
#include "platform/clock.h"
#include "platform/sound.h"
#include "platform/surface.h"
#include "platform/types.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

class LanguageSection;
struct ScreenRect;

// The subtitle hooks: the width of a line, and drawing it (pixels, pitch in pixels, text, x, y,
// colour, clip) in the shape of the fonts' line operations.
using ZfSubtitleMeasure = void (*)(const char16_t* text, int& width, int& height, int& third);
using ZfSubtitleDraw = int (*)(std::uint16_t* pixels, int pitch, const char16_t* text, int x, int y,
                               std::uint16_t colour, const ScreenRect& clip);
struct ZfPlayerContext;

enum ZfPlayerFlags : std::uint32_t {
    ZF_OFFSET_X = 0x1,
    ZF_OFFSET_Y = 0x2,
    ZF_CENTRE_X = 0x4,
    ZF_CENTRE_Y = 0x8,
    ZF_LINE_DOUBLE = 0x10,
    ZF_INTERLACE = 0x20,
    ZF_DOUBLE_WIDTH = 0x40,
    ZF_DEST_WIDTH = 0x80,
    ZF_DEST_HEIGHT = 0x100,
    ZF_CALLER_BUFFERS = 0x800,
    ZF_OWN_THREAD = 0x10000,
    ZF_THREAD_PRIORITY = 0x20000,
    ZF_FRAME_CALLBACK = 0x40000,
    ZF_CALLER_FILE = 0x80000,
    ZF_CALLER_BRIGHTNESS = 0x100000,
    ZF_PRIMARY_SIZED_SOUND = 0x400000,
    ZF_USE_DIRECTSOUND = 0x800000,
    ZF_CALLER_PALETTE = 0x4000000,
};

// The states of the state word.
enum ZfPlayerState : std::int32_t {
    ZF_STATE_OPENED = 0,
    ZF_STATE_STARTED = 1,
    ZF_STATE_PLAYING = 2,
    ZF_STATE_PAUSED = 3,   // written by the caller
    ZF_STATE_STOP = 4,     // written by the caller
    ZF_STATE_ENDED = 5,
    ZF_STATE_FREED = 6,
};

using ZfFrameCallback = int (*)();

// Caller-owned; outlives the movie and can serve the next one.
struct ZfPlayerSettings {
    ZfPlayerSettings() = default;
    ZfPlayerSettings(const ZfPlayerSettings&) = delete;
    ZfPlayerSettings& operator=(const ZfPlayerSettings&) = delete;
    // Waits for a playing thread: stop its movie first.
    ~ZfPlayerSettings() {
        if (thread.joinable()) thread.join();
    }

    std::uint32_t flags = 0;
    ZfPlayerContext* context = nullptr;

    // The 8-bit display palette's 256 entries of red, green, blue and flags (the caller's with
    // ZF_CALLER_PALETTE).
    std::array<std::uint8_t, 256 * 4> paletteEntries{};
    // The two frame surfaces the decoder draws into, made for the first frame.
    std::unique_ptr<platform::OffscreenSurface> currentSurface, previousSurface;

    // The display's pixel format (the caller's with ZF_CALLER_BUFFERS).
    std::int32_t redBits = 0, greenBits = 0, blueBits = 0;
    std::int32_t redShift = 0, greenShift = 0, blueShift = 0;
    std::uint32_t maskUnion = 0;
    std::int32_t bitsPerPixel = 0;

    // The caller's two frame buffers with ZF_CALLER_BUFFERS.
    void* currentFrameBuffer = nullptr;
    void* previousFrameBuffer = nullptr;
    std::size_t frameBufferBytes = 0; // the size of each; a frame that does not fit is not drawn

    // The sound module's device and primary buffer when the caller hands them over (not owned then),
    // and the movie's own looping buffer.
    platform::SoundDevice* soundDevice = nullptr;
    platform::SoundBuffer* primarySoundBuffer = nullptr;
    platform::SoundBuffer* movieSoundBuffer = nullptr;

    std::int32_t height = 0, width = 0;
    std::int32_t xOffset = 0, yOffset = 0;
    std::int32_t destWidth = 0, destHeight = 0;
    std::int32_t brightness = 100; // percent

    bool hasSound = false;
    bool soundPaced = false;
    std::uint32_t elapsed = 0;
    std::int32_t turnCounter = 0;
    std::int32_t lag = 0;
    std::atomic<std::int32_t> state{0}; // changed only by exchange
    platform::WindowHandle window = 0;  // the sound device's cooperative level is set for it
    ZfByteSource* file = nullptr;       // the caller's with ZF_CALLER_FILE, else the player's
    std::int32_t threadPriority = 0;
    std::thread thread;                 // the playing thread with ZF_OWN_THREAD
    ZfFrameCallback frameCallback = nullptr; // non-zero stops the movie
};

// Where the reader hands what it read; the player's queueing.
class ZfChunkSink {
public:
    virtual ~ZfChunkSink() = default;
    // Room for a video payload of this size, or an empty span when there is none now.
    virtual std::span<std::uint8_t> FrameSpace(std::uint32_t size) = 0;
    // The payload read into FrameSpace's room, queued as a frame of the type 1..4.
    virtual void QueueFrame(int type, std::span<std::uint8_t> payload) = 0;
    // One sound block; its spans point into the context's chunk buffer.
    virtual void QueueSound(const ZfSoundBlock& block) = 0;
};

inline constexpr int kZfQueueSlots = 24;

struct ZfSoundQueueEntry {
    std::int32_t position = -1; // in the sound ring; -1 is a free slot
    std::uint32_t length = 0;   // bytes
    std::int32_t frameStamp = 0;
};

struct ZfVideoQueueEntry {
    std::int32_t position = -1; // in the video ring; -1 is a free slot
    std::int32_t frameType = 0;
    std::uint32_t length = 0;
};

// Where a sound block went in the ring, as the reader remembers it (the feeder clears the queue's).
struct ZfRingRegion {
    std::uint32_t at = 0, length = 0;
};

inline constexpr std::uint32_t kZfSoundRingSize = 300000;
inline constexpr std::uint32_t kZfMovieSoundBufferSize = 32768;

// The movie's sound output and its decoders' state.
struct ZfAudioState {
    // IMA: predictor and step index of the left and right channel, carried from chunk to chunk.
    std::array<std::int32_t, 2> imaPredictor{}, imaIndex{};
    // XA: left p1, p2, right p1, p2 after the last block.
    std::array<std::int32_t, 4> xa{};

    std::uint32_t bufferSize = kZfMovieSoundBufferSize;
    std::uint32_t writeCursor = 0;
    bool silent = false;
    std::uint32_t simulatedCursor = 0;
    std::uint32_t lastPosition = 0; // play position of the last round that could read it
    std::uint32_t partWritten = 0;  // bytes of a block larger than the buffer already written
    bool ownsDevice = false;
    std::atomic<bool> started{false}; // set last, once the fields above hold the buffer's
    std::atomic<std::int32_t> runFlag{0};
    std::thread feeder;
    // The feeder's rounds on the client's clock (a scripted run's): made before it starts.
    std::unique_ptr<platform::PacedWorker> feederPace;

    ZfAudioState() = default;
    ZfAudioState(const ZfAudioState&) = delete;
    ZfAudioState& operator=(const ZfAudioState&) = delete;
    // A feeder still running is stopped: the context must not go while it reads the ring.
    ~ZfAudioState() {
        if (!feeder.joinable()) return;
        runFlag.store(0);
        if (feederPace) feederPace->LetGo();
        feeder.join();
    }
};

// Player-owned state of one open movie.
struct ZfPlayerContext {
    ZfPlayerSettings* settings = nullptr;
    ZfByteSource* source = nullptr;
    ZfChunkSink* sink = nullptr;

    std::int32_t primaryWidth = 0, primaryHeight = 0;

    ZfSoundParams sound = ZfSoundParams::HeaderDefaults();
    std::array<std::uint8_t, kZfChunkBufferSize> chunkBuffer{};
    std::array<ZfSoundQueueEntry, kZfQueueSlots> soundQueue{};
    std::array<ZfVideoQueueEntry, kZfQueueSlots> videoQueue{};
    std::int32_t lastRead = ZF_READ_SKIPPED;
    // Decoded sound blocks, 16-bit stereo; the sound queue's positions point into it.
    std::vector<std::uint8_t> soundRing;
    std::vector<std::uint8_t> videoRing;
    std::uint32_t soundWriteAt = 0, videoWriteAt = 0;
    std::uint32_t frameSpaceAt = 0; // where FrameSpace put the frame being read
    std::array<ZfRingRegion, kZfQueueSlots> soundRegions{};
    std::unique_ptr<ZfByteSource> ownFile;
    std::unique_ptr<ZfChunkSink> queueSink;
    bool readEnded = false;
    bool freeAtEnd = false;
    std::uint32_t startTick = 0, endTick = 0;

    // Shared with the sound feeder; changed only by interlocked operations.
    std::atomic<std::int32_t> soundWritten{0}, soundTaken{0}, soundPending{0};
    std::atomic<std::int32_t> videoWritten{0}, videoTaken{0}, videoPending{0};
    std::atomic<std::int32_t> frameStamp{0};
    std::atomic<std::int32_t> syncCounter{0}; // the stamp of the last block handed to the buffer

    ZfAudioState audio;

    std::uint32_t warned = 0; // kinds of bad input already reported for this movie

    ZfDecoderState video;
};

namespace ZfPlayer {

// Opens and prepares the movie. With ZF_OWN_THREAD plays it on a thread of its own and returns the
// settings once it plays; else plays it here, frees it and returns none. None when it cannot open.
ZfPlayerSettings* Open(const std::string& path, platform::WindowHandle window, ZfPlayerSettings& settings);
// The file (or the caller's), the rings, the queues and the pre-read; false when it cannot open.
bool OpenFile(ZfPlayerContext& ctx, const std::string& path);
// Queueing, called by the reader through the context's sink.
std::span<std::uint8_t> FrameSpace(ZfPlayerContext& ctx, std::uint32_t size);
void QueueFrame(ZfPlayerContext& ctx, int type, std::span<std::uint8_t> payload);
void ReadSound(ZfPlayerContext& ctx, const ZfSoundBlock& block);
// One reading step of the playing loop.
void ReadStep(ZfPlayerContext& ctx);
// The playing loop on the own thread and on the caller's.
void ThreadMain(ZfPlayerSettings* settings);
void PlayInline(ZfPlayerSettings& settings);
// Elapsed time, file, rings, queues, sound device and decoder; state 6; the context is gone.
void FreeMovie(ZfPlayerSettings& settings);

// Set before a movie is opened; none switches subtitles off.
void SetSubtitleSection(const LanguageSection* section);
void SetSubtitleMeasureCallback(ZfSubtitleMeasure callback);
void SetSubtitleDrawCallback(ZfSubtitleDraw callback);
// The subtitle of the turn into the current frame surface.
void DrawSubtitle(ZfPlayerContext& ctx);

// Reads one chunk from the context's source and hands it to its sink; a ZfReadResult.
int ReadChunk(ZfPlayerContext& ctx);
// Sets the sound parameters from a sound header's payload (defaults first); ZF_READ_SOUND_HEADER.
int ReadSoundHeader(ZfPlayerContext& ctx, std::span<const std::uint8_t> payload);
// Whether the movie has sound, from its first four bytes; the position is left where it was.
bool ProbeSound(ZfByteSource& source);

} // namespace ZfPlayer

// The current frame surface onto the primary surface: interlaced, line-doubled or in one stretched
// blit, centred and offset as the flags say. Nothing with ZF_CALLER_BUFFERS.
void ZfPresentFrame(ZfPlayerContext& ctx);
