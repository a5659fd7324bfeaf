/*
 * Simulates a MIDI sequencer that has at most one device open and makes no sound. Open checks the
 * file and hands out an id, Play marks the song as playing and keeps the window to tell, and
 * EndSong or Close then posts MM_MCINOTIFY to that window. Calls that take a device id refuse zero
 * and any id but the open one.
 */
#include "platform/headless_sequencer.h"
#include "platform/midi_file.h"
#include "platform/window.h"

#include <fstream>
#include <iterator>

namespace platform::headless {
namespace {

bool readableMidi(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return IsStandardMidiFile(bytes);
}

} // namespace

MciError FakeSequencer::Open(const char* path, MciDeviceId* device) {
    if (!path || !device) return MMSYSERR_INVALPARAM;
    *device = 0;
    SequencerCall call{SequencerCall::Kind::Open, path};
    MciError e = MMSYSERR_NOERROR;
    // The order decides which error wins: while a device is open, even a missing file answers
    // MCIERR_DEVICE_OPEN.
    if (noSequencer) e = MCIERR_CANNOT_LOAD_DRIVER;
    else if (device_) e = MCIERR_DEVICE_OPEN;
    else if (!*path || !std::ifstream(path)) e = MCIERR_FILE_NOT_FOUND;
    else if (!readableMidi(path)) e = MCIERR_INVALID_FILE;
    if (!e) {
        // Ids count up from 1, so one kept from before a Close does not match the device opened
        // next.
        device_ = *device = call.device = next_++;
        path_ = path;
    }
    calls.push_back(call);
    return e;
}

MciError FakeSequencer::StatusMode(MciDeviceId device, std::uint32_t* mode) {
    if (!mode) return MMSYSERR_INVALPARAM;
    if (!device || device != device_) return MCIERR_INVALID_DEVICE_ID;
    *mode = playing_ ? MCI_MODE_PLAY : MCI_MODE_STOP;
    return MMSYSERR_NOERROR;
}

MciError FakeSequencer::StatusPort(MciDeviceId device, std::uint32_t* port) {
    if (!port) return MMSYSERR_INVALPARAM;
    if (!device || device != device_) return MCIERR_INVALID_DEVICE_ID;
    if (failPort) return MCIERR_SEQ_NOMIDIPRESENT;
    *port = MCI_SEQ_MAPPER;
    return MMSYSERR_NOERROR;
}

MciError FakeSequencer::Play(MciDeviceId device, WindowHandle notify) {
    if (!device || device != device_) return MCIERR_INVALID_DEVICE_ID;
    // Recorded before failPlay is looked at, so a refused Play still shows in calls but leaves
    // playing_ and notify_ unchanged.
    calls.push_back({SequencerCall::Kind::Play, path_, device});
    if (failPlay) return MCIERR_HARDWARE;
    playing_ = true;
    notify_ = notify;
    return MMSYSERR_NOERROR;
}

MciError FakeSequencer::Close(MciDeviceId device) {
    if (!device || device != device_) return MCIERR_INVALID_DEVICE_ID;
    calls.push_back({SequencerCall::Kind::Close, path_, device});
    // Must come before the fields are cleared. After EndSong playing_ is already false, so a
    // finished song gets no aborted notice as well.
    if (playing_ && notify_) PostMessage(notify_, MM_MCINOTIFY, MCI_NOTIFY_ABORTED, static_cast<LPARAM>(device));
    device_ = 0;
    path_.clear();
    playing_ = false;
    notify_ = 0;
    return MMSYSERR_NOERROR;
}

MciError FakeSequencer::OutputSupport(std::uint32_t, std::uint32_t* out) {
    if (!out) return MMSYSERR_INVALPARAM;
    *out = support;
    return MMSYSERR_NOERROR;
}

MciError FakeSequencer::SetOutputVolume(std::uint32_t, std::uint32_t volume) {
    calls.push_back({SequencerCall::Kind::SetVolume, {}, 0, volume});
    volume_ = volume;
    return MMSYSERR_NOERROR;
}

MciError FakeSequencer::GetOutputVolume(std::uint32_t, std::uint32_t* volume) {
    if (!volume) return MMSYSERR_INVALPARAM;
    *volume = volume_;
    return MMSYSERR_NOERROR;
}

void FakeSequencer::EndSong() {
    // A repeated call posts nothing; the device itself stays open until Close.
    if (!playing_) return;
    playing_ = false;
    if (notify_) PostMessage(notify_, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, static_cast<LPARAM>(device_));
    notify_ = 0;
}

} // namespace platform::headless
