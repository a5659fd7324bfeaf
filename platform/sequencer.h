#pragma once
// The MIDI sequencer device in the shape the music module expects: open a standard MIDI file, ask
// its mode and output port, play it with an end notification posted to a window, close it, and the
// MIDI output volume. The platform's sequencer synthesises into the sound mixer on its audio
// thread (headless: when a test advances the mixer); tests may install another.
#include "platform/types.h"

#include <cstdint>

namespace platform {

// Results: 0 for success, else an error code.
using MciError = std::uint32_t;
using MciDeviceId = std::uint32_t;

constexpr MciError MMSYSERR_NOERROR = 0;
constexpr MciError MMSYSERR_INVALPARAM = 11;
constexpr MciError MCIERR_INVALID_DEVICE_ID = 257;
constexpr MciError MCIERR_DEVICE_OPEN = 265;
constexpr MciError MCIERR_CANNOT_LOAD_DRIVER = 266;
constexpr MciError MCIERR_FILE_NOT_FOUND = 275;
constexpr MciError MCIERR_HARDWARE = 262;
constexpr MciError MCIERR_INVALID_FILE = 296;
constexpr MciError MCIERR_SEQ_NOMIDIPRESENT = 343;

// Modes a status request answers.
constexpr std::uint32_t MCI_MODE_NOT_READY = 524, MCI_MODE_STOP = 525, MCI_MODE_PLAY = 526;
// The output port a sequencer plays through: the MIDI mapper.
constexpr std::uint32_t MCI_SEQ_MAPPER = 0xFFFF;

// MM_MCINOTIFY: wParam is one of these, lParam the device id.
enum : WPARAM {
    MCI_NOTIFY_SUCCESSFUL = 0x1,
    MCI_NOTIFY_SUPERSEDED = 0x2,
    MCI_NOTIFY_ABORTED = 0x4,
    MCI_NOTIFY_FAILURE = 0x8,
};

// The MIDI output device the sequencer plays through, and what it supports.
constexpr std::uint32_t MIDI_MAPPER = 0xFFFFFFFFu;
enum : std::uint32_t { MIDICAPS_VOLUME = 0x1, MIDICAPS_LRVOLUME = 0x2 };

class Sequencer {
public:
    virtual ~Sequencer() = default;
    // Opens the file as a "sequencer" element; fails for a missing or invalid file, or when the
    // synthesiser or its sound font cannot be had.
    virtual MciError Open(const char* path, MciDeviceId* device) = 0;
    // MCI_MODE_PLAY while the song plays, MCI_MODE_STOP before and after.
    virtual MciError StatusMode(MciDeviceId device, std::uint32_t* mode) = 0;
    virtual MciError StatusPort(MciDeviceId device, std::uint32_t* port) = 0;
    // Plays from the start; MM_MCINOTIFY goes to the window when the song ends (successful) or
    // when it is closed while playing (aborted).
    virtual MciError Play(MciDeviceId device, WindowHandle notify) = 0;
    virtual MciError Close(MciDeviceId device) = 0;
    // midiOutGetDevCaps' support flags of the output device.
    virtual MciError OutputSupport(std::uint32_t outputDevice, std::uint32_t* support) = 0;
    // midiOutSetVolume and midiOutGetVolume: the left level in the low word, the right in the high.
    virtual MciError SetOutputVolume(std::uint32_t outputDevice, std::uint32_t volume) = 0;
    virtual MciError GetOutputVolume(std::uint32_t outputDevice, std::uint32_t* volume) = 0;
};

// The installed sequencer, else the platform's own.
Sequencer& GetSequencer();
// Installs a sequencer (nullptr restores the platform's own). Not owned.
void SetSequencer(Sequencer* sequencer);

// The sound font of the platform's sequencer: QX_SOUNDFONT when set, else the system's General
// MIDI font.
const char* SoundFontPath();

} // namespace platform
