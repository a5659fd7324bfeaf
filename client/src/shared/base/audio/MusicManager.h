#pragma once
// MIDI music with fades and random song choice.

class MusicManager {
public:
    static void CMusicManager();
    static void Shutdown();
    static bool PlaySong(int song, bool replaceOpen, bool force);
    static void Update();
    static void NextSong();
};
