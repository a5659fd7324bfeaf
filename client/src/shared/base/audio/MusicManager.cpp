/*
 * Plays one MIDI song at a time through the platform sequencer and fades between songs. A request
 * goes through PlaySong, which decides whether it counts, to OpenAndPlay, which starts the song at
 * once or, if another is playing, notes it as pending and begins a fade. Repeated calls of Update
 * carry the fade on, open the pending song when it ends and periodically pick a song to suit the
 * player's war mode. All of it works on the single state g, which CMusicManager resets, so that
 * must run first.
 */
#include "audio/MusicManager.h"

#include "audio/AudioLock.h"
#include "core/CApp.h"
#include "core/CDHDCache.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/MemoryManager.h"
#include "core/QXReport.h"
#include "core/WinApp.h"
#include "platform/clock.h"
#include "platform/sequencer.h"
#include "world/Mobiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using State = MusicManager::State;

State g;
bool g_fontFailureLogged = false;

// The index is the song number and the war and ordinary ranges are index ranges, so a name
// inserted in the middle shifts every song after it.
constexpr const char* kSongNames[MusicManager::kSongs] = {
    // 0 .. 8: the ordinary songs; 8 plays at start.
    "meadow.mid", "harbour.mid", "lantern.mid", "wayfarer.mid", "orchard.mid", "millrace.mid", "hearth.mid",
    "riverbend.mid", "quendaro.mid",
    // 9 .. 37: places and occasions, played on request.
    "stonegate.mid", "marsh.mid", "highpass.mid", "tavern.mid", "cloister.mid", "duskwood.mid", "saltflat.mid",
    "caverns.mid", "ferry.mid", "bellfry.mid", "snowfield.mid", "market.mid", "ruins.mid", "lighthouse.mid",
    "deepmine.mid", "festival.mid", "barrow.mid", "shrine.mid", "dunes.mid", "garrison.mid", "glade.mid",
    "tidepool.mid", "watchtower.mid", "crossroads.mid", "ember.mid", "moonrise.mid", "vale.mid", "homeward.mid",
    "farewell.mid",
    // 38 .. 40: war.
    "skirmish.mid", "warhorn.mid", "battleline.mid",
    // 41 .. 48: vigil, death and the rest.
    "vigil.mid", "lament.mid", "overture.mid", "chronicle.mid", "reverie.mid", "procession.mid", "epilogue.mid",
    "finale.mid"};

platform::Sequencer& sequencer() { return platform::GetSequencer(); }

bool playerExists() { return pPlayerObject && MemoryManager::isLive(pPlayerObject); }
bool playerAtWar() { return playerExists() && pPlayerObject->warMode != 0; }

// A song that has ended can still hold its device, so an open device alone does not count as
// playing; nor does a failed query.
bool isPlaying() {
    std::uint32_t mode = 0;
    return g.device && sequencer().StatusMode(g.device, &mode) == platform::MMSYSERR_NOERROR &&
           mode == platform::MCI_MODE_PLAY;
}

bool hasVolumeControl() {
    std::uint32_t support = 0;
    return sequencer().OutputSupport(platform::MIDI_MAPPER, &support) == platform::MMSYSERR_NOERROR &&
           (support & platform::MIDICAPS_VOLUME);
}

// The MIDI level is the music volume less the fade, on both channels.
void applyLevel() {
    if (!hasVolumeControl()) return;
    // Each channel takes 16 bits: volume 200 less a fade of 50 gives 150 * 256 = 0x9600, sent as
    // 0x96009600. The clamp stops a fade larger than the volume from going negative.
    const std::uint32_t v = static_cast<std::uint32_t>(std::clamp(g.volume - g.fadeAmount, 0, 255)) * 256;
    sequencer().SetOutputVolume(platform::MIDI_MAPPER, v | (v << 16));
}

void closeDevice() {
    if (!g.device) return;
    sequencer().Close(g.device);
    g.device = 0;
}

void reportOpenFailure(platform::MciError error) {
    if (error != platform::MCIERR_CANNOT_LOAD_DRIVER || g_fontFailureLogged) return;
    g_fontFailureLogged = true;
    QXReport::warning("MusicManager::OpenAndPlay: no MIDI synthesiser (sound font '%s' not loaded); music is silent.\n",
                      platform::SoundFontPath());
}

// The range the sequence counter stays in: war songs, ordinary songs, or the whole table.
void wrapSequence() {
    int first = 0, last = MusicManager::kSongs - 1;
    if (playerExists()) {
        first = playerAtWar() ? MusicManager::kFirstWar : 0;
        last = playerAtWar() ? MusicManager::kLastWar : MusicManager::kLastOrdinary;
    }
    // In peace 9 goes back to 0; at war anything outside 38 to 40 goes to 38.
    if (g.sequence < first || g.sequence > last) g.sequence = first;
}

void automaticChoice() {
    // PlaySong records the new number as soon as a fade starts, so a war song still pending
    // already counts as playing here and is not requested again.
    const bool warSongPlaying =
        isPlaying() && g.currentSong >= MusicManager::kFirstWar && g.currentSong <= MusicManager::kLastWar;
    if (!playerExists()) return;
    const bool war = playerAtWar();
    if (war && !warSongPlaying)
        MusicManager::PlaySong(MusicManager::kFirstWar + Random(3), true, true);
    else if (!war && warSongPlaying)
        MusicManager::PlaySong(Random(MusicManager::kLastOrdinary + 1), true, true);
    else if (!war && !isPlaying())
        MusicManager::PlaySong(Random(MusicManager::kLastOrdinary + 1), false, false);
}

bool readable(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

} // namespace

void MusicManager::CMusicManager() {
    QXReport::message("MusicManager::CMusicManager(): begin.\n");
    g = State{};
    g_fontFailureLogged = false; // a new start-up reports a missing synthesiser again
    g.volume = std::clamp<int>(cfg::MusicVol, 0, 255);
    g.on = cfg::Music;
    std::srand(platform::GetTickCount());
    std::uint32_t volume = 0;
    // Kept only if it can be read; otherwise Shutdown leaves the output level alone.
    if (hasVolumeControl() && sequencer().GetOutputVolume(platform::MIDI_MAPPER, &volume) == platform::MMSYSERR_NOERROR)
        g.savedVolume = volume;
}

void MusicManager::Shutdown() {
    QXReport::message("MusicManager::Shutdown: begin.\n");
    closeDevice();
    if (g.savedVolume && hasVolumeControl()) sequencer().SetOutputVolume(platform::MIDI_MAPPER, *g.savedVolume);
}

// True means the request was taken or needed nothing, not that this song is sounding: it is also
// the answer with music off, or when a song started less than kKeepMs ago is kept.
bool MusicManager::PlaySong(int song, bool replaceOpen, bool force) {
    if (shutdownSequenceStarted) {
        QXReport::error("MusicManager::PlaySong: 'shutdownSequenceStarted'. program would probably crash if we did "
                        "not 'return FALSE'!\n");
        return false;
    }
    const std::uint32_t now = platform::GetTickCount();
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    if (isPlaying() && !force && now - g.lastStart < kKeepMs) return true;
    if (song < 0 || song >= kSongs) return false;
    if (!g.on) return true;
    // Only an open song is kept: once its device is closed (a stop, the music switched off) the
    // current song plays again when asked for, rather than the request passing for one that plays.
    if (song == g.currentSong && g.device) return true;
    LockAudio();
    const bool result = OpenAndPlay(kSongNames[song], replaceOpen);
    UnlockAudio();
    if (!result) return false;
    // Only the first accepted song takes its level from the configuration; later ones leave
    // g.volume as it stands.
    if (!g.volumeApplied) {
        g.volumeApplied = true;
        g.volume = cfg::MusicVol & 0xFF;
        applyLevel();
    }
    g.currentSong = song;
    g.lastStart = now;
    return result;
}

bool MusicManager::OpenAndPlay(const char* fileName, bool replaceOpen) {
    if (!g.on) return true;
    // A playing song is faded out, not cut off, whatever replaceOpen says. Another request during
    // the fade replaces the pending name, so the latest one wins.
    if (isPlaying() || g.fading) {
        g.fading = true;
        g.pending = fileName ? fileName : "";
        return true;
    }
    if (g.device) {
        if (!replaceOpen) return false;
        closeDevice();
    }
    const std::string path = MakeSongPath(fileName);
    platform::MciDeviceId device = 0;
    if (const platform::MciError e = sequencer().Open(path.c_str(), &device)) {
        reportOpenFailure(e);
        g.device = 0;
        return false;
    }
    // Stored before the checks below so that closeDevice can release it if either fails.
    g.device = device;
    std::uint32_t port = 0;
    if (sequencer().StatusPort(g.device, &port) != platform::MMSYSERR_NOERROR ||
        sequencer().Play(g.device, g_hMainWnd) != platform::MMSYSERR_NOERROR) {
        closeDevice();
        return false;
    }
    return true;
}

std::string MusicManager::MakeSongPath(const char* fileName) {
    if (!fileName || !*fileName) return {};
    const std::string relative = std::string("music\\") + fileName;
    // The installed copy is preferred to the one on the CD.
    std::string path = FileManager::resolvePath(CApp::MakeInstallPath(relative.c_str()));
    if (readable(path)) return path;
    const char* cd = FileManager::getCDPath();
    if (!cd || !*cd) return {};
    path = FileManager::resolvePath(CApp::get_CDpath(relative.c_str()));
    return readable(path) ? path : std::string();
}

void MusicManager::Update() {
    if (--g.countdown <= 0) {
        g.countdown = kChoicePeriod;
        if (g.on) automaticChoice();
    }
    if (!g.fading) return;
    g.fadeAmount += kFadeStep;
    // With volume 25 and a step of 10, say, the level falls to 15, then 5, and the third call ends
    // the fade. A song that stops by itself ends it at once.
    if (g.volume - g.fadeAmount >= 0 && isPlaying()) {
        applyLevel();
        return;
    }
    g.fadeAmount = 0;
    applyLevel();
    g.fading = false;
    closeDevice();
    // By now the fade must be over and the device closed, or OpenAndPlay would queue the song
    // again instead of opening it.
    const std::string pending = std::move(g.pending);
    g.pending.clear();
    OpenAndPlay(pending.c_str(), true);
}

void MusicManager::NextSong() {
    // A song that ended by itself lets its device go, so that the sequence goes on.
    if (g.device && !isPlaying()) closeDevice();
    // A failed start keeps the sequence number, so the next call tries the same song.
    if (!PlaySong(g.sequence, false, false)) return;
    ++g.sequence;
    wrapSequence();
}

void MusicManager::Stop() { closeDevice(); }

void MusicManager::SetVolume(int volume) {
    g.volume = std::clamp(volume, 0, 255);
    applyLevel();
}

// Switching on starts nothing by itself. After switching off in mid-fade, Update still ends the
// fade, but OpenAndPlay then returns without opening the pending song.
void MusicManager::Enable(bool on) {
    g.on = on;
    if (!on) closeDevice();
}

bool MusicManager::IsEnabled() { return g.on; }

const char* MusicManager::SongName(int song) { return song >= 0 && song < kSongs ? kSongNames[song] : nullptr; }

const MusicManager::State& MusicManager::CurrentState() { return g; }
