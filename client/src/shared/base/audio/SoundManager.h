#pragma once
// Sound effects on eight streaming voices: plays by sound id with pan, volume, looping, a random
// pitch variation and a restart rule, places sounds in the world relative to the player, and keeps
// one cross-faded ambient loop.
#include "core/SharedTypes.h"
#include "platform/sound.h"
#include "platform/types.h"

#include <cstdint>
#include <string_view>

class CStreamBuf;
struct WorldLoc;

class SoundManager {
public:
    static constexpr int kVoices = 8;
    static constexpr int kSounds = 654;
    static constexpr int kNameChains = 293;
    // A requested volume lies in 0 .. kFloor; the ambient loop rises to kAmbientTop.
    static constexpr int kFloor = -2500, kAmbientTop = -2200, kFadeStep = 20;

    // Start-up, before the main window exists; installs the world model's sound seam.
    static void CSoundManager();
    // The exit entry: releases the voices, the primary buffer and the device.
    static void shutdown();
    // Makes the device, the primary buffer and the voices once the main window exists.
    static void Init(platform::WindowHandle mainWindow);

    // The voice index, or -1.
    static int PlaySound(SoundId sound, int pan, int volume, bool loop, int variation, bool restart);
    static int PlaySoundAt(int sound, const WorldLoc& at, float scale, bool loop, int variation, bool restart);
    static void PlaySimple(int sound, int pan, int volume);
    static void SetAmbient(int sound);

    // Refills the voices; the game step's call (gameStep) also moves the ambient fades on by one
    // step, so a fade lasts fifteen game steps however often the main loop calls.
    static void Update(bool gameStep = false);
    static void Enable(bool on);
    static void SetVolume(int master);
    static bool IsEnabled();
    static int MasterVolume();

    // A box titled "DirectSound Error": the text, the code's name in parentheses when it is a
    // known one, and the detail.
    static void ShowError(std::string_view text, platform::SoundResult code, std::string_view detail);

    // For the intro's movie sound, which adds its own buffer to the device.
    static platform::SoundDevice* GetDevice();
    static platform::SoundBuffer* GetPrimaryBuffer();
    static CStreamBuf* Voice(int index);
    // The ambient loop's records: sound, voice and requested volume.
    struct Ambient {
        int sound = 0, voice = -1, volume = -10000;
    };
    static Ambient CurrentAmbient();
    static Ambient FadingAmbient();
    // The name catalogue: its size and the chain a name hashes to.
    static int CatalogueSize();
    static int NameChain(std::string_view name);
    static int ChainLength(int chain);
};
