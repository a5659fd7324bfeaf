#pragma once
// MIDI music with fades and random song choice, played through the platform's sequencer. One
// instance for the program, on the main thread; failures are silent.
#include "core/SharedTypes.h"
#include <cstdint>
#include <optional>
#include <string>

class MusicManager {
public:
    static constexpr int kSongs = 49;
    // Ordinary songs are 0 .. kLastOrdinary, war songs kFirstWar .. kLastWar.
    static constexpr int kLastOrdinary = 8, kFirstWar = 38, kLastWar = 40, kDeathSong = 42, kStartSong = 8;
    // Calls of Update between automatic choices, and the volume steps of a fade-out per call.
    static constexpr int kChoicePeriod = 36, kFadeStep = 10;
    // A request within this time of a song's start is answered without change unless forced.
    static constexpr std::uint32_t kKeepMs = 10000;

    // Start-up: the options, the generator's seed and the saved MIDI volume.
    static void CMusicManager();
    // The exit entry: closes the song and puts the saved MIDI volume back.
    static void Shutdown();
    // Nonzero (true) for success; a song already playing for less than 10 s is kept unless forced.
    static bool PlaySong(SongIndex song, bool replaceOpen, bool force);
    static bool OpenAndPlay(const char* fileName, bool replaceOpen);
    // "music\" + the name under the install folder, else under the CD path, as the system spells
    // it; empty when neither has the file.
    static std::string MakeSongPath(const char* fileName);
    // About every 76 ms: the automatic choice and the fade steps.
    static void Update();
    // On every sequencer notification to the main window.
    static void NextSong();
    static void Stop();
    static void SetVolume(int volume);
    static void Enable(bool on);
    static bool IsEnabled();
    // The table's file name; null outside 0 .. kSongs - 1.
    static const char* SongName(int song);

    // The module's state, for the options window and tests.
    struct State {
        std::uint32_t device = 0;
        bool on = true;
        int volume = 255;
        int currentSong = 0, sequence = 0;
        std::uint32_t lastStart = 0;
        bool fading = false;
        int fadeAmount = 0;
        std::string pending;
        int countdown = 0;
        bool volumeApplied = false;
        std::optional<std::uint32_t> savedVolume; // the MIDI volume found at start-up
    };
    static const State& CurrentState();
};
