// The Zf player: opening a movie, reading ahead into the rings and queues, and the playing loop that
// decodes, presents and paces the pictures to the sound.
#include "audio/movie/MovieAudio.h"
#include "audio/movie/ZfDecoder.h"
#include "audio/movie/ZfPlayer.h"

#include "core/QXReport.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "platform/thread.h"

#include <system_error>

namespace {

using platform::InterlockedDecrement;
using platform::InterlockedExchange;
using platform::InterlockedIncrement;

constexpr std::int32_t kQueueLimit = 22;       // the reading step reads nothing from here on
constexpr std::int32_t kPreReadSound = 21;     // the pre-read with sound stops here
constexpr std::int32_t kPreReadVideo = 20;     // and without sound here
constexpr std::int32_t kPacingLead = 5;        // the pictures run this many stamps behind the sound
constexpr int kPacingRounds = 102;
constexpr std::uint32_t kPacingSleepMs = 3, kStateSleepMs = 20;
constexpr std::uint32_t kWarnSoundRoom = 1u << 16; // a kind of bad input beside the reader's

// The player's queueing as the reader's sink.
class QueueSink final : public ZfChunkSink {
public:
    explicit QueueSink(ZfPlayerContext& ctx) : ctx_(ctx) {}
    std::span<std::uint8_t> FrameSpace(std::uint32_t size) override { return ZfPlayer::FrameSpace(ctx_, size); }
    void QueueFrame(int type, std::span<std::uint8_t> payload) override { ZfPlayer::QueueFrame(ctx_, type, payload); }
    void QueueSound(const ZfSoundBlock& block) override { ZfPlayer::ReadSound(ctx_, block); }

private:
    ZfPlayerContext& ctx_;
};

bool overlaps(std::uint32_t at, std::uint32_t length, std::uint32_t otherAt, std::uint32_t otherLength) {
    return at < otherAt + otherLength && otherAt < at + length;
}

// Where a payload of that length goes in a ring: on at the write position, or back at the start
// when it would reach the end.
std::uint32_t ringPlace(std::uint32_t writeAt, std::uint32_t length, std::size_t ringSize) {
    return writeAt + static_cast<std::uint64_t>(length) >= ringSize ? 0 : writeAt;
}

bool videoRoom(const ZfPlayerContext& ctx, std::uint32_t at, std::uint32_t length) {
    if (ctx.videoQueue[static_cast<std::size_t>(ctx.videoWritten.load() % kZfQueueSlots)].position >= 0) return false;
    for (const ZfVideoQueueEntry& e : ctx.videoQueue)
        if (e.position >= 0 && overlaps(at, length, static_cast<std::uint32_t>(e.position), e.length)) return false;
    return true;
}

// Blocks from taken to written are still queued; the feeder may take more meanwhile, never fewer.
bool soundRoom(const ZfPlayerContext& ctx, std::uint32_t at, std::uint32_t length) {
    const std::int32_t written = ctx.soundWritten.load();
    const std::int32_t taken = ctx.soundTaken.load();
    if (written - taken >= kZfQueueSlots) return false;
    for (std::int32_t i = taken; i < written; ++i) {
        const ZfRingRegion& r = ctx.soundRegions[static_cast<std::size_t>(i % kZfQueueSlots)];
        if (overlaps(at, length, r.at, r.length)) return false;
    }
    return true;
}

// A read that ends the movie, or an error, ends the reading.
int read(ZfPlayerContext& ctx) {
    const int r = ZfPlayer::ReadChunk(ctx);
    if (r < 0) ctx.readEnded = true;
    return r;
}

void preRead(ZfPlayerContext& ctx) {
    const ZfPlayerSettings& s = *ctx.settings;
    while (!ctx.readEnded) {
        if (s.hasSound) {
            if (ctx.soundPending >= kPreReadSound || ctx.videoPending >= kQueueLimit) break;
            if (read(ctx) >= 0) read(ctx);
        } else {
            if (ctx.videoPending >= kPreReadVideo) break;
            read(ctx);
        }
    }
}

void freeQueues(ZfPlayerContext& ctx) {
    ctx.soundQueue.fill(ZfSoundQueueEntry{});
    ctx.videoQueue.fill(ZfVideoQueueEntry{});
}

// Waits for the sound handed to the buffer: the pictures run five stamps behind it. The lag is how
// many turns they are behind.
void paceToSound(ZfPlayerContext& ctx) {
    ZfPlayerSettings& s = *ctx.settings;
    const std::int32_t t = s.turnCounter;
    std::int32_t sync = ctx.syncCounter.load() - kPacingLead;
    for (int round = 0; round < kPacingRounds && t - sync >= 1; ++round) {
        platform::Sleep(0);
        platform::Sleep(kPacingSleepMs);
        sync = ctx.syncCounter.load() - kPacingLead;
    }
    s.lag = std::max(sync - t, 0);
}

// The previous state once the caller has resumed from a pause.
std::int32_t waitWhilePaused(ZfPlayerSettings& s) {
    InterlockedExchange(s.state, ZF_STATE_PAUSED);
    std::int32_t p = ZF_STATE_PAUSED;
    while (p == ZF_STATE_PAUSED) {
        platform::Sleep(kStateSleepMs);
        p = InterlockedExchange(s.state, ZF_STATE_PAUSED);
    }
    InterlockedExchange(s.state, p);
    return p;
}

// Shows the frame at the head of the video queue; false when the callback stops the movie.
bool showFrame(ZfPlayerContext& ctx) {
    ZfPlayerSettings& s = *ctx.settings;
    ZfVideoQueueEntry& slot = ctx.videoQueue[static_cast<std::size_t>(ctx.videoTaken.load() % kZfQueueSlots)];
    if (slot.position < 0) return true;
    const ZfFrameRef frame{std::span<const std::uint8_t>(ctx.videoRing).subspan(static_cast<std::size_t>(slot.position), slot.length),
                           slot.frameType};
    if (s.lag <= 1) {
        ZfDecodeFrame(ctx, frame);
        ZfPlayer::DrawSubtitle(ctx);
        ZfPresentFrame(ctx);
    } else if (frame.type <= 2)
        ZfDecodeFrame(ctx, frame); // frames the next ones build on; nothing is shown
    if ((s.flags & ZF_FRAME_CALLBACK) && s.frameCallback && s.frameCallback() != 0) return false;
    slot = ZfVideoQueueEntry{};
    InterlockedIncrement(ctx.videoTaken);
    InterlockedDecrement(ctx.videoPending);
    ZfSwapBuffers(ctx);
    return true;
}

// The loop shared by the own thread and the caller's; leaves the movie ended (state 5).
void playLoop(ZfPlayerSettings& s) {
    ZfPlayerContext& ctx = *s.context;
    if ((s.flags & ZF_OWN_THREAD) && (s.flags & ZF_THREAD_PRIORITY) &&
        !platform::SetCurrentThreadPriority(s.threadPriority))
        QXReport::warning("ZfPlayer::ThreadMain: the system refused thread priority %d; playing at the one it has.\n",
                          s.threadPriority);
    if (MovieAudio::StartFeeder(ctx) == 0) {
        s.lag = 0;
        ctx.startTick = platform::GetTickCount();
        InterlockedExchange(s.state, ZF_STATE_STARTED);
        for (;;) {
            std::int32_t p = InterlockedExchange(s.state, ZF_STATE_PLAYING);
            if (p == ZF_STATE_PAUSED) p = waitWhilePaused(s);
            if (p == ZF_STATE_STOP) break;
            if (p != ZF_STATE_PLAYING) continue;
            platform::Sleep(0);
            ZfPlayer::ReadStep(ctx);
            if (s.hasSound && !ctx.audio.started.load()) {
                MovieAudio::CreateBuffer(ctx);
                InterlockedExchange(ctx.syncCounter, 0);
            }
            if (!showFrame(ctx)) break;
            ++s.turnCounter;
            // Dry queues end the movie only once the reading has: a turn that read only skipped
            // chunks would otherwise cut off the rest.
            if (ctx.readEnded && ctx.videoPending <= 0 && (!s.hasSound || ctx.soundPending <= 0)) break;
            if (s.hasSound) paceToSound(ctx);
        }
        ctx.endTick = platform::GetTickCount();
        MovieAudio::StopFeeder(ctx);
    }
    MovieAudio::ReleaseBuffer(ctx);
    InterlockedExchange(s.state, ZF_STATE_ENDED);
}

} // namespace

namespace ZfPlayer {

std::span<std::uint8_t> FrameSpace(ZfPlayerContext& ctx, std::uint32_t size) {
    const std::uint32_t at = ringPlace(ctx.videoWriteAt, size, ctx.videoRing.size());
    if (size > ctx.videoRing.size() || !videoRoom(ctx, at, size)) return {};
    ctx.frameSpaceAt = at;
    return std::span(ctx.videoRing).subspan(at, size);
}

void QueueFrame(ZfPlayerContext& ctx, int type, std::span<std::uint8_t> payload) {
    const auto size = static_cast<std::uint32_t>(payload.size());
    ctx.videoQueue[static_cast<std::size_t>(ctx.videoWritten.load() % kZfQueueSlots)] = {
        static_cast<std::int32_t>(ctx.frameSpaceAt), type, size};
    ctx.videoWriteAt = ctx.frameSpaceAt + size;
    InterlockedIncrement(ctx.videoWritten);
    InterlockedIncrement(ctx.videoPending);
    InterlockedIncrement(ctx.frameStamp);
}

void ReadSound(ZfPlayerContext& ctx, const ZfSoundBlock& block) {
    ZfPlayerSettings& s = *ctx.settings;
    const std::uint32_t length = block.OutputBytes();
    const std::uint32_t at = ringPlace(ctx.soundWriteAt, length, ctx.soundRing.size());
    if (length > ctx.soundRing.size() || !soundRoom(ctx, at, length)) {
        if (!(ctx.warned & kWarnSoundRoom))
            QXReport::warning("ZfPlayer::ReadSound: no room for a sound block of %u bytes; skipped.\n", length);
        ctx.warned |= kWarnSoundRoom;
        return;
    }
    MovieAudio::DecodeBlock(ctx, block, std::span(ctx.soundRing).subspan(at, length));
    if (ctx.lastRead == ZF_READ_SOUND) s.soundPaced = true;
    if (s.soundPaced) InterlockedIncrement(ctx.frameStamp);
    const auto slot = static_cast<std::size_t>(ctx.soundWritten.load() % kZfQueueSlots);
    ctx.soundQueue[slot] = {static_cast<std::int32_t>(at), length, ctx.frameStamp.load()};
    ctx.soundRegions[slot] = {at, length};
    ctx.soundWriteAt = at + length;
    InterlockedIncrement(ctx.soundWritten);
    InterlockedIncrement(ctx.soundPending);
}

void ReadStep(ZfPlayerContext& ctx) {
    ZfPlayerSettings& s = *ctx.settings;
    if (ctx.readEnded || ctx.soundPending >= kQueueLimit || ctx.videoPending >= kQueueLimit) return;
    int last = read(ctx);
    if (last == ZF_READ_VIDEO && s.hasSound) {
        last = read(ctx);
        if (last == ZF_READ_VIDEO) s.hasSound = false; // two frames in a row: the sound is off
    } else if (last == ZF_READ_SOUND && !(s.soundPaced && ctx.soundPending >= kQueueLimit)) {
        last = read(ctx);
    }
    ctx.lastRead = last;
}

bool OpenFile(ZfPlayerContext& ctx, const std::string& path) {
    ZfPlayerSettings& s = *ctx.settings;
    if (!(s.flags & ZF_CALLER_FILE)) {
        ctx.ownFile = ZfFileSource::Open(path);
        s.file = ctx.ownFile.get();
    }
    if (!s.file) return false;
    ctx.source = s.file;
    s.hasSound = ProbeSound(*ctx.source);
    freeQueues(ctx);
    ctx.videoRing.assign(kZfVideoRingSize, 0);
    ctx.soundRing.assign(kZfSoundRingSize, 0);
    ctx.videoWriteAt = ctx.soundWriteAt = 0;
    ctx.lastRead = ZF_READ_SKIPPED;
    ctx.queueSink = std::make_unique<QueueSink>(ctx);
    ctx.sink = ctx.queueSink.get();
    preRead(ctx);
    s.soundPaced = ctx.frameStamp == 0;
    return true;
}

void FreeMovie(ZfPlayerSettings& s) {
    ZfPlayerContext* ctx = s.context;
    if (!ctx) return;
    s.elapsed = ctx->endTick - ctx->startTick;
    if (!(s.flags & ZF_CALLER_FILE)) {
        ctx->ownFile.reset();
        s.file = nullptr;
    }
    MovieAudio::ReleaseDevice(*ctx);
    ZfFree(*ctx);
    InterlockedExchange(s.state, ZF_STATE_FREED);
    s.context = nullptr;
    delete ctx;
}

void ThreadMain(ZfPlayerSettings* settings) {
    playLoop(*settings);
    if (settings->context && settings->context->freeAtEnd) FreeMovie(*settings);
}

void PlayInline(ZfPlayerSettings& settings) { playLoop(settings); }

ZfPlayerSettings* Open(const std::string& path, platform::WindowHandle window, ZfPlayerSettings& s) {
    if (s.thread.joinable()) s.thread.join(); // the last movie's thread, long ended
    auto owned = std::make_unique<ZfPlayerContext>();
    ZfPlayerContext& ctx = *owned;
    ctx.settings = &s;
    s.window = window;
    s.currentSurface.reset();
    s.previousSurface.reset();
    s.turnCounter = 0;
    s.soundPaced = false;
    s.hasSound = false;
    s.lag = 0;
    if (!OpenFile(ctx, path)) {
        QXReport::warning("ZfPlayer::Open: the movie \"%s\" cannot be opened.\n", path.c_str());
        return nullptr;
    }
    s.context = owned.release();
    MovieAudio::OpenDevice(ctx);
    ZfInit(ctx);
    InterlockedExchange(s.state, ZF_STATE_OPENED);
    ctx.freeAtEnd = true;

    if (!(s.flags & ZF_OWN_THREAD)) {
        PlayInline(s);
        FreeMovie(s);
        return nullptr;
    }
    try {
        s.thread = std::thread(ThreadMain, &s);
    } catch (const std::system_error&) {
        QXReport::error("ZfPlayer::Open: the playing thread cannot be started.\n");
        FreeMovie(s);
        return nullptr;
    }
    // Until the loop plays, or has already ended; the state found is never overwritten.
    for (;;) {
        const std::int32_t state = s.state.load();
        if (state == ZF_STATE_PLAYING || state >= ZF_STATE_ENDED) break;
        platform::SleepAwaitingThread(kStateSleepMs);
    }
    return &s;
}

} // namespace ZfPlayer
