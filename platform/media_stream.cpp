// The MPEG movie through the media libraries: reading and decoding, the picture converted to the
// display's 16-bit format and the sound to 16-bit stereo on an SDL output of its own; the primary
// surface the movie is shown on; and the encoder the test fixtures write movies with.
#include "platform/media_stream.h"

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/headless_media.h"
#include "platform/internal.h"
#include "platform/media_libraries.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

namespace platform {
namespace {

using headless::MediaStep;
using detail::Ffmpeg;

// Guards g_failures only; the refusal flag beside it is atomic and needs no lock.
std::mutex g_failMutex;
std::map<MediaStep, HRESULT> g_failures;
std::atomic<bool> g_refusePrimary{false};

// The code a test armed for this step, once; S_OK when none.
HRESULT injected(MediaStep step) {
    // Looking up and erasing happen under one lock, so an armed code is handed to one caller only.
    // Callers act on negative codes alone: a success code armed here is used up without any
    // effect.
    std::lock_guard lock(g_failMutex);
    const auto it = g_failures.find(step);
    if (it == g_failures.end()) return S_OK;
    const HRESULT r = it->second;
    g_failures.erase(it);
    return r;
}

// Under the headless backend no sound device is opened and no frame is waited for, while decoding
// and counting go on as usual.
bool headlessBackend() { return GetBackendKind() == BackendKind::Headless; }

// Failures come back as result codes; the library's own remarks stay off the console.
void quietLibrary(const Ffmpeg* av) {
    // The static makes the log level a one-time setting for the process, whichever stream or
    // encoder comes first.
    static const bool quiet = [av] {
        av->av_log_set_level(AV_LOG_FATAL);
        return true;
    }();
    (void)quiet;
}

// The largest side accepted both for opening and for encoding: 4096 itself passes, 4097 does not.
constexpr int kMaxPictureSide = 4096;
constexpr std::uint32_t kMaxFrameWaitMs = 1000; // a broken time stamp never holds the movie longer
constexpr std::uint32_t kMaxQueuedSoundSeconds = 4;

// The file protocol only: a path never selects another way in.
std::string fileUrl(const std::string& path) { return "file:" + path; }

AVCodecContext* openDecoder(const Ffmpeg* av, const AVStream* stream) {
    const AVCodec* codec = av->avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* ctx = av->avcodec_alloc_context3(codec);
    if (!ctx) return nullptr;
    // Freeing the context also sets ctx to null, so a decoder that cannot be set up reaches the
    // caller as nullptr, like a missing codec.
    if (av->avcodec_parameters_to_context(ctx, stream->codecpar) < 0 || av->avcodec_open2(ctx, codec, nullptr) < 0)
        av->avcodec_free_context(&ctx);
    return ctx;
}

AVPixelFormat pixelFormat(PixelFormat f) { return f == PixelFormat::RGB565 ? AV_PIX_FMT_RGB565LE : AV_PIX_FMT_RGB555LE; }

} // namespace

namespace detail {
void resetMedia() {
    {
        std::lock_guard lock(g_failMutex);
        g_failures.clear();
    }
    g_refusePrimary = false;
}
} // namespace detail

namespace headless {
void FailMediaStep(MediaStep step, HRESULT code) {
    std::lock_guard lock(g_failMutex);
    // One code is kept per step, so arming a step again before it runs replaces the earlier code.
    g_failures[step] = code;
}
// Unlike an armed step failure this is not used up: creation is refused until the flag is cleared
// here or by resetMedia.
void RefusePrimarySurface(bool refuse) { g_refusePrimary = refuse; }
} // namespace headless

// ---- The primary surface ----

std::unique_ptr<PrimarySurface> PrimarySurface::Create() {
    if (g_refusePrimary) return nullptr;
    return std::make_unique<PrimarySurface>();
}

int PrimarySurface::Width() const {
    // The surface has no pixels of its own; it works on the shared window image, whose size may
    // change under another thread, hence the lock even for one number.
    auto& image = detail::windowImage();
    std::lock_guard lock(image.mutex);
    return image.width;
}

int PrimarySurface::Height() const {
    auto& image = detail::windowImage();
    std::lock_guard lock(image.mutex);
    return image.height;
}

HRESULT PrimarySurface::ColorFill(std::uint16_t colour) {
    {
        // The inner scope releases the image before PresentWindow. The mutex is not recursive, so
        // presenting while still holding it would deadlock as soon as the same lock is taken
        // again.
        auto& image = detail::windowImage();
        std::lock_guard lock(image.mutex);
        std::fill(image.pixels.begin(), image.pixels.end(), colour);
    }
    PresentWindow();
    return S_OK;
}

HRESULT PrimarySurface::Blit(const MovieRect& dst, OffscreenSurface& source, const MovieRect& src) {
    // The source rectangle must lie inside the surface and not be empty, and the target must have
    // the same size, as nothing is scaled here. A 320 by 240 source fits a target of 10, 20, 330,
    // 260; a 640 by 480 target is refused.
    if (src.left < 0 || src.top < 0 || src.right > source.Width() || src.bottom > source.Height() ||
        src.Width() <= 0 || src.Height() <= 0 || dst.Width() != src.Width() || dst.Height() != src.Height())
        return DDERR_INVALIDRECT;
    std::uint8_t* pixels = nullptr;
    int pitch = 0;
    using R = OffscreenSurface::LockResult;
    R r = source.Lock(&pixels, &pitch);
    // A lost surface gets one restore and one more lock; if it is lost again, the blit fails
    // without touching the window.
    if (r == R::Lost && source.Restore()) r = source.Lock(&pixels, &pitch);
    if (r != R::Ok) return E_FAIL;
    // The lock gives the pitch in bytes while the blit counts 16-bit pixels: a pitch of 1280
    // becomes 640.
    BlitToWindow(dst.left, dst.top, src.Width(), src.Height(), reinterpret_cast<const std::uint16_t*>(pixels), pitch / 2,
                 src.left, src.top, source.Format());
    source.Unlock();
    PresentWindow();
    return S_OK;
}

void PrimarySurface::ClientOrigin(int* x, int* y) {
    // Either pointer may be null when the caller wants one coordinate only.
    if (x) *x = 0;
    if (y) *y = 0;
}

// ---- The stream ----

struct MediaStream::Impl {
    const Ffmpeg* av = detail::ffmpeg(); // none: every movie is "not found"
    // These flags enforce the call order: Initialize, AddVideoStream and optionally
    // AddAudioStream, OpenFile, GetVideoStream, QueryDrawStream, CreateSample, Run, then Update
    // for each frame. A step taken too early answers an error code and leaves the flags as they
    // were.
    bool initialised = false, videoAdded = false, audioAdded = false, opened = false;
    bool videoTaken = false, drawTaken = false, running = false;
    PixelFormat format = PixelFormat::RGB565;

    // The library objects from here to the packet are owned by this struct and stay null until
    // made. An open that fails halfway can therefore just return; the destructor frees whatever
    // exists.
    AVFormatContext* input = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoIndex = -1, audioIndex = -1;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* soundFrame = nullptr;
    AVPacket* packet = nullptr;
    std::unique_ptr<OffscreenSurface> sample;
    bool inputEnded = false;

    // Set by the first frame: startTick is the clock reading and firstMs the frame's own time, so
    // a movie whose time stamps do not begin at zero still starts at once.
    bool clockStarted = false;
    std::uint32_t startTick = 0;
    std::int64_t firstMs = 0;

    // Zero means no device is open; decodeSound then decodes and counts without queueing.
    SDL_AudioDeviceID device = 0;
    bool audioSubsystem = false;
    // Scratch space for one converted sound frame, kept between frames to reuse its memory.
    std::vector<std::uint8_t> pcm;
    std::uint64_t audioFrames = 0;
    int shown = 0;

    ~Impl() {
        // Without the library table nothing below was ever made, since OpenFile stops first, and
        // there would be no functions to free it with.
        if (!av) return;
        closeSound();
        av->sws_freeContext(scaler);
        av->av_frame_free(&frame);
        av->av_frame_free(&soundFrame);
        av->av_packet_free(&packet);
        av->avcodec_free_context(&video);
        av->avcodec_free_context(&audio);
        av->avformat_close_input(&input);
    }

    void closeSound() {
        // Runs from both ReleaseSample and the destructor, so each handle is cleared once released
        // and a second call does nothing. The device must be closed before its subsystem is shut
        // down.
        if (device) SDL_CloseAudioDevice(device);
        device = 0;
        if (audioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioSubsystem = false;
        if (av) av->swr_free(&resampler);
    }

    // The sound converted to 16-bit stereo at its own rate; SDL takes it to the device's.
    void openSound() {
        if (!audio) return;
        AVChannelLayout in{};
        // Some files give only a channel count or a layout that does not hold together, which the
        // resampler would refuse. The default layout for that count stands in, with at least one
        // channel.
        if (audio->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av->av_channel_layout_check(&audio->ch_layout) == 0)
            av->av_channel_layout_default(&in, std::max(audio->ch_layout.nb_channels, 1));
        else
            av->av_channel_layout_copy(&in, &audio->ch_layout);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        const int r = av->swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, audio->sample_rate, &in,
                                              audio->sample_fmt, audio->sample_rate, 0, nullptr);
        av->av_channel_layout_uninit(&in);
        // From here on, sound trouble is not an error: the function returns without a device and
        // Run still succeeds, so the movie plays silent.
        if (r < 0 || av->swr_init(resampler) < 0) {
            av->swr_free(&resampler);
            return;
        }
        if (headlessBackend()) return;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
        // Remembered so that closeSound undoes exactly one successful start; SDL counts starts and
        // stops of a subsystem.
        audioSubsystem = true;
        SDL_AudioSpec want{};
        want.freq = audio->sample_rate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        // No callback is set, so the device plays what SDL_QueueAudio is given. Passing no
        // structure for the obtained format makes SDL convert from the wanted one itself.
        device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        // SDL opens devices paused; without this the queue would fill and never be heard.
        if (device) SDL_PauseAudioDevice(device, 0);
    }

    void decodeSound(const AVPacket* p) {
        // A null packet tells the decoder that no more input follows, and the loop then collects
        // the frames it still holds. A packet the decoder refuses is skipped.
        if (!audio || av->avcodec_send_packet(audio, p) < 0) return;
        while (av->avcodec_receive_frame(audio, soundFrame) == 0) {
            // Counted before the device is looked at, so the total is the same with and without
            // sound output.
            audioFrames += static_cast<std::uint64_t>(soundFrame->nb_samples);
            if (resampler && device) {
                // An upper bound that includes samples the resampler still holds back. Each output
                // frame takes 4 bytes, two channels of 16 bits, so room for 1152 frames needs 4608
                // bytes.
                const int room = av->swr_get_out_samples(resampler, soundFrame->nb_samples);
                pcm.resize(static_cast<std::size_t>(std::max(room, 0)) * 4);
                std::uint8_t* out = pcm.data();
                const int n = av->swr_convert(resampler, &out, room, const_cast<const std::uint8_t**>(soundFrame->extended_data),
                                          soundFrame->nb_samples);
                // At 44,100 Hz the limit is 4 * 44,100 * 4 = 705,600 bytes. Sound arriving while
                // that much is queued is dropped, so a file with far more sound than picture
                // cannot grow the queue without end.
                const std::uint32_t limit = kMaxQueuedSoundSeconds * static_cast<std::uint32_t>(audio->sample_rate) * 4;
                if (n > 0 && SDL_GetQueuedAudioSize(device) < limit) SDL_QueueAudio(device, pcm.data(), static_cast<Uint32>(n) * 4);
            }
            av->av_frame_unref(soundFrame);
        }
    }

    bool convertFrame() {
        std::uint8_t* pixels = nullptr;
        int pitch = 0;
        using R = OffscreenSurface::LockResult;
        R r = sample->Lock(&pixels, &pitch);
        if (r == R::Lost && sample->Restore()) r = sample->Lock(&pixels, &pitch);
        if (r != R::Ok) return false;
        // The context is reused while sizes and formats stay the same and rebuilt when they
        // change, so a picture that changes size in mid-movie is still scaled to the sample.
        scaler = av->sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                      sample->Width(), sample->Height(), pixelFormat(format), SWS_BILINEAR, nullptr,
                                      nullptr, nullptr);
        bool ok = false;
        if (scaler) {
            // The 16-bit formats are packed, so only the first plane is used. The stride is the
            // locked surface's pitch, which may be wider than the picture.
            std::uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
            int strides[4] = {pitch, 0, 0, 0};
            ok = av->sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) > 0;
        }
        sample->Unlock();
        return ok;
    }

    // Holds the frame back until its presentation time on the platform clock.
    void pace() {
        std::int64_t pts = frame->best_effort_timestamp;
        const AVRational base = input->streams[videoIndex]->time_base;
        // A frame without a time stamp is placed by its number at 40 ms a frame: with three frames
        // shown before it, it is due at 120 ms.
        const std::int64_t ms = pts == AV_NOPTS_VALUE ? shown * 40LL : av->av_rescale_q(pts, base, AVRational{1, 1000});
        if (!clockStarted) {
            clockStarted = true;
            startTick = GetTickCount();
            firstMs = ms;
            return;
        }
        if (headlessBackend()) return;
        // Measured from the first frame, so small delays do not add up. With firstMs 200, a frame
        // at 320 and 90 ms gone by, the wait is 30 ms. A late frame gives a negative value,
        // clamped to 0, and is shown at once rather than dropped.
        const std::int64_t wait = std::clamp<std::int64_t>(ms - firstMs - static_cast<std::int64_t>(GetTickCount() - startTick),
                                                           0, kMaxFrameWaitMs);
        if (wait > 0) Sleep(static_cast<std::uint32_t>(wait));
    }

    HRESULT update() {
        for (;;) {
            // The decoder is emptied before it is fed: one packet may yield several frames or
            // none, and reading goes on only once it asks for more input.
            const int r = av->avcodec_receive_frame(video, frame);
            if (r == 0) {
                const bool ok = convertFrame();
                // Pacing comes after the conversion, so the time that took counts towards the
                // wait, and the sample is ready when its moment comes.
                pace();
                av->av_frame_unref(frame);
                if (!ok) return E_FAIL;
                ++shown;
                return S_OK;
            }
            if (r == AVERROR_EOF || inputEnded) return MS_S_ENDOFSTREAM;
            if (r != AVERROR(EAGAIN)) return E_FAIL;
            if (av->av_read_frame(input, packet) < 0) {
                // The end, or a file that cannot be read further: what the decoders hold comes out.
                inputEnded = true;
                // The null packet switches the decoder to draining. The first frame it held is
                // returned just below; later calls fetch the others at the top of the loop until
                // it reports the end.
                av->avcodec_send_packet(video, nullptr);
                decodeSound(nullptr);
                if (av->avcodec_receive_frame(video, frame) == 0) {
                    const bool ok = convertFrame();
                    pace();
                    av->av_frame_unref(frame);
                    if (ok) ++shown;
                    return ok ? S_OK : E_FAIL;
                }
                return MS_S_ENDOFSTREAM;
            }
            // A damaged packet is dropped; the decoder goes on with the next one.
            if (packet->stream_index == videoIndex) av->avcodec_send_packet(video, packet);
            else if (packet->stream_index == audioIndex) decodeSound(packet);
            // Each packet read holds a reference to its data, which must be dropped before the
            // next read, also for packets of streams nobody plays.
            av->av_packet_unref(packet);
        }
    }
};

MediaStream::MediaStream() : impl_(std::make_unique<Impl>()) {}
MediaStream::~MediaStream() = default;

HRESULT MediaStream::Create(std::unique_ptr<MediaStream>* out) {
    if (!out) return E_UNEXPECTED;
    // Cleared before anything can fail, so after an error the caller holds no stream, not an old
    // one.
    out->reset();
    // Here and in the steps below an armed failure comes before the state checks, so a test gets
    // its code whatever state the stream is in, and that state does not change.
    if (const HRESULT r = injected(MediaStep::Create); r < 0) return r;
    out->reset(new MediaStream);
    if ((*out)->impl_->av) quietLibrary((*out)->impl_->av);
    return S_OK;
}

HRESULT MediaStream::Initialize() {
    if (const HRESULT r = injected(MediaStep::Initialize); r < 0) return r;
    if (impl_->initialised) return E_UNEXPECTED;
    impl_->initialised = true;
    return S_OK;
}

HRESULT MediaStream::AddVideoStream(const MovieDisplay& display) {
    if (const HRESULT r = injected(MediaStep::AddVideo); r < 0) return r;
    if (!impl_->initialised || impl_->videoAdded || impl_->opened) return E_UNEXPECTED;
    impl_->videoAdded = true;
    impl_->format = display.format;
    return S_OK;
}

HRESULT MediaStream::AddAudioStream() {
    if (const HRESULT r = injected(MediaStep::AddAudio); r < 0) return r;
    if (!impl_->initialised || impl_->audioAdded || impl_->opened) return E_UNEXPECTED;
    impl_->audioAdded = true;
    return S_OK;
}

HRESULT MediaStream::OpenFile(const std::string& path) {
    if (const HRESULT r = injected(MediaStep::OpenFile); r < 0) return r;
    Impl& m = *impl_;
    if (!m.initialised || !m.videoAdded || m.opened) return E_UNEXPECTED;
    if (!m.av) return VFW_E_NOT_FOUND;
    const Ffmpeg* av = m.av;
    AVDictionary* options = nullptr;
    // The "file:" prefix fixes only how the outer path is read; the whitelist also binds whatever
    // the container format itself asks to open.
    av->av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int r = av->avformat_open_input(&m.input, fileUrl(path).c_str(), nullptr, &options);
    // Opening leaves the options it did not use in the dictionary, so it is freed whether the open
    // worked or not.
    av->av_dict_free(&options);
    if (r < 0) return r == AVERROR(ENOENT) ? VFW_E_NOT_FOUND : VFW_E_UNSUPPORTED_STREAM;
    if (av->avformat_find_stream_info(m.input, nullptr) < 0) return VFW_E_UNSUPPORTED_STREAM;
    m.videoIndex = av->av_find_best_stream(m.input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m.videoIndex < 0) return VFW_E_UNSUPPORTED_STREAM;
    m.video = openDecoder(av, m.input->streams[m.videoIndex]);
    // Checked before the sample surface is made, as CreateSample takes its size straight from
    // these numbers.
    if (!m.video || m.video->width <= 0 || m.video->height <= 0 || m.video->width > kMaxPictureSide ||
        m.video->height > kMaxPictureSide)
        return VFW_E_UNSUPPORTED_STREAM;
    if (m.audioAdded) {
        m.audioIndex = av->av_find_best_stream(m.input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (m.audioIndex >= 0) m.audio = openDecoder(av, m.input->streams[m.audioIndex]);
        if (!m.audio) m.audioIndex = -1; // a movie whose sound cannot be decoded plays silent
    }
    m.frame = av->av_frame_alloc();
    m.soundFrame = av->av_frame_alloc();
    m.packet = av->av_packet_alloc();
    if (!m.frame || !m.soundFrame || !m.packet) return E_OUTOFMEMORY;
    // Set last, so GetVideoStream and the steps after it are refused unless every part above is in
    // place.
    m.opened = true;
    return S_OK;
}

HRESULT MediaStream::GetVideoStream() {
    if (const HRESULT r = injected(MediaStep::GetVideoStream); r < 0) return r;
    if (!impl_->opened || !impl_->videoAdded) return MS_E_NOSTREAM;
    impl_->videoTaken = true;
    return S_OK;
}

HRESULT MediaStream::QueryDrawStream() {
    if (const HRESULT r = injected(MediaStep::QueryDrawStream); r < 0) return r;
    if (!impl_->videoTaken) return E_NOINTERFACE;
    impl_->drawTaken = true;
    return S_OK;
}

HRESULT MediaStream::CreateSample() {
    if (const HRESULT r = injected(MediaStep::CreateSample); r < 0) return r;
    Impl& m = *impl_;
    // One sample at a time: a second needs ReleaseSample first, which also takes back the two
    // flags set before this step.
    if (!m.drawTaken || m.sample) return E_UNEXPECTED;
    m.sample = OffscreenSurface::Create(m.video->width, m.video->height);
    return m.sample ? S_OK : E_OUTOFMEMORY;
}

HRESULT MediaStream::GetSampleSurface(OffscreenSurface** surface, MovieRect* rect) {
    if (const HRESULT r = injected(MediaStep::GetSurface); r < 0) return r;
    // The surface stays the stream's own; the pointer handed out dies with ReleaseSample or with
    // the stream.
    if (!impl_->sample || !surface || !rect) return E_UNEXPECTED;
    *surface = impl_->sample.get();
    *rect = MovieRect{0, 0, impl_->sample->Width(), impl_->sample->Height()};
    return S_OK;
}

HRESULT MediaStream::Run() {
    if (const HRESULT r = injected(MediaStep::Run); r < 0) return r;
    if (!impl_->sample || impl_->running) return E_UNEXPECTED;
    impl_->running = true;
    impl_->openSound();
    return S_OK;
}

HRESULT MediaStream::Update() {
    if (!impl_->running || !impl_->sample) return E_UNEXPECTED;
    return impl_->update();
}

void MediaStream::ReleaseSample() {
    Impl& m = *impl_;
    // Closing the device also discards sound still queued. The file and its decoders stay open, so
    // GetVideoStream may start the sequence again from where reading stopped.
    m.closeSound();
    m.sample.reset();
    m.videoTaken = m.drawTaken = m.running = false;
}

// Counted per channel at the movie's own rate: 44,100 means one second of a 44,100 Hz track.
std::uint64_t MediaStream::AudioFramesDecoded() const { return impl_->audioFrames; }
int MediaStream::FramesShown() const { return impl_->shown; }

// ---- The fixtures' encoder ----

namespace {

constexpr int kFramesPerSecond = 25;
constexpr int kSoundRate = 44100;

// Collects all that one encoding run allocates, so EncodeMpegMovie can return at any failure and
// leave the freeing to the destructor. The library table must be set, as the destructor calls
// through it without a test.
struct Encoder {
    const Ffmpeg* av = nullptr;
    AVFormatContext* out = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* rgb = nullptr;
    AVFrame* yuv = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    ~Encoder() {
        av->sws_freeContext(scaler);
        av->av_frame_free(&rgb);
        av->av_frame_free(&yuv);
        av->av_frame_free(&sound);
        av->av_packet_free(&packet);
        av->avcodec_free_context(&video);
        av->avcodec_free_context(&audio);
        // The file must be closed while the format context still exists, because the handle is
        // stored inside it.
        if (out && out->pb) av->avio_closep(&out->pb);
        av->avformat_free_context(out);
    }

    AVCodecContext* addStream(AVCodecID id, AVStream** stream, const std::function<void(AVCodecContext*)>& setUp) {
        const AVCodec* codec = av->avcodec_find_encoder(id);
        if (!codec) return nullptr;
        *stream = av->avformat_new_stream(out, nullptr);
        AVCodecContext* ctx = av->avcodec_alloc_context3(codec);
        if (!*stream || !ctx) return ctx;
        setUp(ctx);
        // This flag and everything setUp fills in must be set before the codec is opened, which is
        // when they are read.
        if (out->oformat->flags & AVFMT_GLOBALHEADER) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (av->avcodec_open2(ctx, codec, nullptr) < 0 || av->avcodec_parameters_from_context((*stream)->codecpar, ctx) < 0) {
            av->avcodec_free_context(&ctx);
            return nullptr;
        }
        (*stream)->time_base = ctx->time_base;
        return ctx;
    }

    bool write(AVCodecContext* ctx, AVStream* stream, const AVFrame* f) {
        if (av->avcodec_send_frame(ctx, f) < 0) return false;
        for (;;) {
            const int r = av->avcodec_receive_packet(ctx, packet);
            // Both are normal ends: the encoder wants another frame first, or, after a null frame,
            // has given out all it held.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            // The stream's time base is read at this point because writing the header may have
            // changed it. With 1/90,000, for instance, frame 1 at 1/25 second becomes 3600.
            av->av_packet_rescale_ts(packet, ctx->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves it blank, so it can be filled
            // again without an unref.
            if (av->av_interleaved_write_frame(out, packet) < 0) return false;
        }
    }

    bool paintFrame(const MovieSpec& spec, int index) {
        // The encoder may still hold a reference to the last picture; this gives the frame a
        // buffer of its own when needed, so painting does not alter a picture not yet encoded.
        if (av->av_frame_make_writable(rgb) < 0 || av->av_frame_make_writable(yuv) < 0) return false;
        for (int y = 0; y < spec.height; ++y) {
            std::uint8_t* row = rgb->data[0] + static_cast<std::ptrdiff_t>(y) * rgb->linesize[0];
            for (int x = 0; x < spec.width; ++x) {
                // Colours are 0xRRGGBB: 0xFF8000 is stored as 255, 128, 0. Without a paint
                // function the picture is black.
                const std::uint32_t c = spec.paint ? spec.paint(index, x, y) : 0;
                row[x * 3] = static_cast<std::uint8_t>(c >> 16);
                row[x * 3 + 1] = static_cast<std::uint8_t>(c >> 8);
                row[x * 3 + 2] = static_cast<std::uint8_t>(c);
            }
        }
        av->sws_scale(scaler, rgb->data, rgb->linesize, 0, spec.height, yuv->data, yuv->linesize);
        yuv->pts = index;
        return write(video, videoStream, yuv);
    }

    bool toneFrame(const MovieSpec& spec, std::int64_t first) {
        if (av->av_frame_make_writable(sound) < 0) return false;
        auto* samples = reinterpret_cast<std::int16_t*>(sound->data[0]);
        for (int i = 0; i < sound->nb_samples; ++i) {
            // Time runs from the start of the movie, not of this frame, so the wave continues
            // smoothly from one frame to the next.
            const double t = static_cast<double>(first + i) / kSoundRate;
            const auto v = static_cast<std::int16_t>(6000.0 * std::sin(2.0 * 3.14159265358979 * spec.toneHz * t));
            samples[2 * i] = samples[2 * i + 1] = v;
        }
        sound->pts = first;
        return write(audio, audioStream, sound);
    }
};

AVFrame* pictureFrame(const Ffmpeg* av, AVPixelFormat format, int width, int height) {
    AVFrame* f = av->av_frame_alloc();
    if (!f) return nullptr;
    f->format = format;
    f->width = width;
    f->height = height;
    // The buffer's size follows from the format and sides, which is why they are set first. On
    // failure the free sets f to null, and that is returned.
    if (av->av_frame_get_buffer(f, 0) < 0) av->av_frame_free(&f);
    return f;
}

} // namespace

bool EncodeMpegMovie(const std::string& path, const MovieSpec& spec) {
    if (spec.width <= 0 || spec.height <= 0 || spec.width > kMaxPictureSide || spec.height > kMaxPictureSide ||
        spec.frames <= 0)
        return false;
    const Ffmpeg* av = detail::ffmpeg();
    if (!av) return false;
    quietLibrary(av);
    Encoder e{av};
    if (av->avformat_alloc_output_context2(&e.out, nullptr, "mpeg", nullptr) < 0 || !e.out) return false;
    e.video = e.addStream(AV_CODEC_ID_MPEG1VIDEO, &e.videoStream, [&](AVCodecContext* c) {
        c->width = spec.width;
        c->height = spec.height;
        c->time_base = AVRational{1, kFramesPerSecond};
        c->framerate = AVRational{kFramesPerSecond, 1};
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->gop_size = 12;
        // Without B-frames, pictures leave the encoder in the order they are shown.
        c->max_b_frames = 0;
        c->bit_rate = 4'000'000;
    });
    e.audio = e.addStream(AV_CODEC_ID_MP2, &e.audioStream, [av](AVCodecContext* c) {
        c->sample_fmt = AV_SAMPLE_FMT_S16;
        c->sample_rate = kSoundRate;
        c->time_base = AVRational{1, kSoundRate};
        c->bit_rate = 128'000;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av->av_channel_layout_copy(&c->ch_layout, &stereo);
    });
    if (!e.video || !e.audio) return false;
    e.rgb = pictureFrame(av, AV_PIX_FMT_RGB24, spec.width, spec.height);
    e.yuv = pictureFrame(av, AV_PIX_FMT_YUV420P, spec.width, spec.height);
    e.sound = av->av_frame_alloc();
    e.packet = av->av_packet_alloc();
    if (!e.rgb || !e.yuv || !e.sound || !e.packet) return false;
    e.sound->format = AV_SAMPLE_FMT_S16;
    // The codec fixes its frame size when it is opened, so this cannot be filled in earlier.
    e.sound->nb_samples = e.audio->frame_size;
    e.sound->sample_rate = kSoundRate;
    av->av_channel_layout_copy(&e.sound->ch_layout, &e.audio->ch_layout);
    if (av->av_frame_get_buffer(e.sound, 0) < 0) return false;
    e.scaler = av->sws_getContext(spec.width, spec.height, AV_PIX_FMT_RGB24, spec.width, spec.height, AV_PIX_FMT_YUV420P,
                              SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!e.scaler) return false;
    // The file is created only now, so a failure in any of the preparations leaves an existing
    // file at that path as it was.
    if (av->avio_open(&e.out->pb, fileUrl(path).c_str(), AVIO_FLAG_WRITE) < 0) return false;
    if (av->avformat_write_header(e.out, nullptr) < 0) return false;

    // 50 frames need 50 * 44,100 / 25 = 88,200 samples. Widening comes first because the product
    // would overflow 32 bits from 48,696 frames on.
    const std::int64_t soundSamples = static_cast<std::int64_t>(spec.frames) * kSoundRate / kFramesPerSecond;
    int frameIndex = 0;
    std::int64_t soundAt = 0;
    while (frameIndex < spec.frames || soundAt < soundSamples) {
        // Whichever stream is behind in time goes next, video on a tie. With sound frames of 1152
        // samples the order starts with picture 0, sound at 0 and at 26 ms, then picture 1 at 40
        // ms, as the next sound begins at 52 ms.
        const bool videoNext = soundAt >= soundSamples ||
                               (frameIndex < spec.frames &&
                                av->av_compare_ts(frameIndex, e.video->time_base, soundAt, e.audio->time_base) <= 0);
        if (videoNext) {
            if (!e.paintFrame(spec, frameIndex++)) return false;
        } else {
            if (!e.toneFrame(spec, soundAt)) return false;
            // Sound is written in whole frames, so the track may run a little past the pictures:
            // 88,200 samples take 77 frames of 1152, which is 88,704.
            soundAt += e.sound->nb_samples;
        }
    }
    // The null frames flush both encoders; the packets they still hold must be written before the
    // trailer closes the file.
    if (!e.write(e.video, e.videoStream, nullptr) || !e.write(e.audio, e.audioStream, nullptr)) return false;
    return av->av_write_trailer(e.out) == 0;
}

} // namespace platform
