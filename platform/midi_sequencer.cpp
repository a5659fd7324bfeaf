// The platform's sequencer: a FluidSynth synthesiser with a General MIDI sound font, fed by its
// MIDI file player and rendered by the sound mixer on the audio thread, so a song plays only while
// a sound device is open. One song is open at a time. Lock order: the mixer's lock, then this one.
#include "platform/internal.h"
#include "platform/media_libraries.h"
#include "platform/midi_file.h"
#include "platform/sequencer.h"
#include "platform/sound_output.h"
#include "platform/window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace {

constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr std::uint32_t kRenderFrames = 512;
constexpr std::uint32_t kFullVolume = 0xFFFFFFFFu;

bool readFile(const char* path, std::vector<std::uint8_t>& out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    out.clear();
    std::uint8_t chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
    std::fclose(f);
    return true;
}

class FluidSequencer final : public Sequencer {
public:
    MciError Open(const char* path, MciDeviceId* device) override {
        if (!path || !device) return MMSYSERR_INVALPARAM;
        *device = 0;
        std::vector<std::uint8_t> song;
        if (!*path || !readFile(path, song)) return MCIERR_FILE_NOT_FOUND;
        if (!IsStandardMidiFile(song)) return MCIERR_INVALID_FILE;
        const std::uint32_t rate = detail::openOutputRate();
        if (rate == 0) return MCIERR_SEQ_NOMIDIPRESENT;
        {
            std::lock_guard g(lock_);
            if (device_) return MCIERR_DEVICE_OPEN;
        }
        if (const MciError e = ensureSynth(rate)) return e;
        std::lock_guard g(lock_);
        song_ = std::move(song);
        device_ = nextDevice_++;
        *device = device_;
        return MMSYSERR_NOERROR;
    }

    MciError StatusMode(MciDeviceId device, std::uint32_t* mode) override {
        std::lock_guard g(lock_);
        if (!mode) return MMSYSERR_INVALPARAM;
        if (!device || device != device_) return MCIERR_INVALID_DEVICE_ID;
        *mode = playing_ ? MCI_MODE_PLAY : MCI_MODE_STOP;
        return MMSYSERR_NOERROR;
    }

    MciError StatusPort(MciDeviceId device, std::uint32_t* port) override {
        std::lock_guard g(lock_);
        if (!port) return MMSYSERR_INVALPARAM;
        if (!device || device != device_) return MCIERR_INVALID_DEVICE_ID;
        *port = MCI_SEQ_MAPPER;
        return MMSYSERR_NOERROR;
    }

    MciError Play(MciDeviceId device, WindowHandle notify) override {
        std::lock_guard g(lock_);
        if (!device || device != device_) return MCIERR_INVALID_DEVICE_ID;
        if (playing_) {
            notify_ = notify;
            return MMSYSERR_NOERROR;
        }
        dropPlayer();
        player_ = fs_->new_fluid_player(synth_);
        if (!player_) return MCIERR_HARDWARE;
        if (fs_->fluid_player_add_mem(player_, song_.data(), song_.size()) != FLUID_OK ||
            fs_->fluid_player_play(player_) != FLUID_OK) {
            dropPlayer();
            return MCIERR_HARDWARE;
        }
        playing_ = true;
        notify_ = notify;
        return MMSYSERR_NOERROR;
    }

    MciError Close(MciDeviceId device) override {
        std::lock_guard g(lock_);
        if (!device || device != device_) return MCIERR_INVALID_DEVICE_ID;
        if (playing_ && notify_) PostMessage(notify_, MM_MCINOTIFY, MCI_NOTIFY_ABORTED, static_cast<LPARAM>(device_));
        dropPlayer();
        fs_->fluid_synth_system_reset(synth_);
        playing_ = false;
        notify_ = 0;
        device_ = 0;
        song_.clear();
        return MMSYSERR_NOERROR;
    }

    MciError OutputSupport(std::uint32_t outputDevice, std::uint32_t* support) override {
        if (!support) return MMSYSERR_INVALPARAM;
        if (outputDevice != MIDI_MAPPER && outputDevice != 0) return MMSYSERR_INVALPARAM;
        *support = MIDICAPS_VOLUME | MIDICAPS_LRVOLUME;
        return MMSYSERR_NOERROR;
    }

    MciError SetOutputVolume(std::uint32_t outputDevice, std::uint32_t volume) override {
        if (outputDevice != MIDI_MAPPER && outputDevice != 0) return MMSYSERR_INVALPARAM;
        std::lock_guard g(lock_);
        volume_ = volume;
        return MMSYSERR_NOERROR;
    }

    MciError GetOutputVolume(std::uint32_t outputDevice, std::uint32_t* volume) override {
        if (!volume) return MMSYSERR_INVALPARAM;
        if (outputDevice != MIDI_MAPPER && outputDevice != 0) return MMSYSERR_INVALPARAM;
        std::lock_guard g(lock_);
        *volume = volume_;
        return MMSYSERR_NOERROR;
    }

    // The mixer's source: the synthesiser's output at the device's gain, and the end of a song.
    static void render(std::int32_t* acc, std::uint32_t frames, std::uint32_t rate) { instance().renderInto(acc, frames, rate); }

    static FluidSequencer& instance() {
        static auto* s = new FluidSequencer; // the audio thread may still render while statics die
        return *s;
    }

    // As at start: no song, no synthesiser, full volume.
    void reset() {
        std::lock_guard g(lock_);
        releaseSynth();
        rate_ = 0;
        font_.clear();
        device_ = 0;
        song_.clear();
        playing_ = false;
        notify_ = 0;
        volume_ = kFullVolume;
    }

private:
    // The synthesiser and its font, made at the first song, and again when the output rate or the
    // chosen font changed. A font that failed to load is tried again at the next song; without the
    // library there is none.
    MciError ensureSynth(std::uint32_t rate) {
        std::lock_guard g(lock_);
        if (!fs_) fs_ = detail::fluidSynth();
        if (!fs_) return MCIERR_CANNOT_LOAD_DRIVER;
        const std::string font = SoundFontPath();
        if (synth_ && rate_ == rate && font_ == font) return MMSYSERR_NOERROR;
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) fs_->fluid_set_log_function(level, nullptr, nullptr);
        releaseSynth();
        settings_ = fs_->new_fluid_settings();
        if (!settings_) return MCIERR_CANNOT_LOAD_DRIVER;
        fs_->fluid_settings_setnum(settings_, "synth.sample-rate", static_cast<double>(rate));
        fs_->fluid_settings_setnum(settings_, "synth.gain", 0.5);
        fs_->fluid_settings_setstr(settings_, "player.timing-source", "sample");
        synth_ = fs_->new_fluid_synth(settings_);
        if (!synth_ || fs_->fluid_synth_sfload(synth_, font.c_str(), 1) == FLUID_FAILED) {
            releaseSynth();
            return MCIERR_CANNOT_LOAD_DRIVER;
        }
        rate_ = rate;
        font_ = font;
        detail::setMusicSource(&FluidSequencer::render);
        return MMSYSERR_NOERROR;
    }

    void releaseSynth() {
        dropPlayer();
        if (synth_) fs_->delete_fluid_synth(synth_);
        if (settings_) fs_->delete_fluid_settings(settings_);
        synth_ = nullptr;
        settings_ = nullptr;
    }

    void dropPlayer() {
        if (!player_) return;
        fs_->fluid_player_stop(player_);
        fs_->delete_fluid_player(player_);
        player_ = nullptr;
    }

    void renderInto(std::int32_t* acc, std::uint32_t frames, std::uint32_t rate) {
        std::lock_guard g(lock_);
        // A closed song's reverberation is not heard: nothing sounds without an open device.
        if (!synth_ || rate != rate_ || !device_) return;
        const std::int32_t left = static_cast<std::int32_t>((volume_ & 0xFFFF) >> 1);
        const std::int32_t right = static_cast<std::int32_t>((volume_ >> 16) >> 1);
        while (frames > 0) {
            const std::uint32_t n = std::min(frames, kRenderFrames);
            fs_->fluid_synth_write_s16(synth_, static_cast<int>(n), scratch_, 0, 2, scratch_, 1, 2);
            for (std::uint32_t i = 0; i < n; ++i) {
                acc[2 * i] += (scratch_[2 * i] * left) >> 15;
                acc[2 * i + 1] += (scratch_[2 * i + 1] * right) >> 15;
            }
            acc += 2 * n;
            frames -= n;
        }
        if (playing_ && player_ && songEnded()) {
            playing_ = false;
            if (notify_) PostMessage(notify_, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, static_cast<LPARAM>(device_));
            notify_ = 0;
        }
    }

    // The player itself stops seconds after the last event to let notes ring out; the song ends
    // with its last event, so that the next one follows at once.
    bool songEnded() {
        const int total = fs_->fluid_player_get_total_ticks(player_);
        return fs_->fluid_player_get_status(player_) == FLUID_PLAYER_DONE ||
               (total > 0 && fs_->fluid_player_get_current_tick(player_) >= total);
    }

    std::mutex lock_;
    const detail::FluidSynth* fs_ = nullptr;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_player_t* player_ = nullptr;
    std::uint32_t rate_ = 0;
    std::string font_; // the font the synthesiser was made with
    MciDeviceId device_ = 0, nextDevice_ = 1;
    std::vector<std::uint8_t> song_;
    bool playing_ = false;
    WindowHandle notify_ = 0;
    std::uint32_t volume_ = kFullVolume;
    std::int16_t scratch_[kRenderFrames * 2] = {};
};

Sequencer* g_installed = nullptr;

} // namespace

namespace detail {
void resetSequencer() {
    g_installed = nullptr;
    FluidSequencer::instance().reset();
}
} // namespace detail

Sequencer& GetSequencer() { return g_installed ? *g_installed : FluidSequencer::instance(); }
void SetSequencer(Sequencer* sequencer) { g_installed = sequencer; }

const char* SoundFontPath() {
    const char* chosen = std::getenv("QX_SOUNDFONT");
    return chosen && *chosen ? chosen : kDefaultSoundFont;
}

} // namespace platform
