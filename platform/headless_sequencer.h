#pragma once
// A fake sequencer for tests: it opens any readable standard MIDI file at once, records every call,
// plays until the test ends the song, and posts the notifications the platform's sequencer posts.
#include "platform/sequencer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::headless {

struct SequencerCall {
    enum class Kind { Open, Play, Close, SetVolume } kind;
    std::string path;       // Open: the path asked for, also when it failed
    MciDeviceId device = 0; // Open: the new device, 0 when it failed
    std::uint32_t volume = 0;
};

class FakeSequencer final : public Sequencer {
public:
    MciError Open(const char* path, MciDeviceId* device) override;
    MciError StatusMode(MciDeviceId device, std::uint32_t* mode) override;
    MciError StatusPort(MciDeviceId device, std::uint32_t* port) override;
    MciError Play(MciDeviceId device, WindowHandle notify) override;
    MciError Close(MciDeviceId device) override;
    MciError OutputSupport(std::uint32_t outputDevice, std::uint32_t* support) override;
    MciError SetOutputVolume(std::uint32_t outputDevice, std::uint32_t volume) override;
    MciError GetOutputVolume(std::uint32_t outputDevice, std::uint32_t* volume) override;

    // The playing song ends by itself: the device stops and "successful" is posted.
    void EndSong();
    bool playing() const { return playing_; }
    MciDeviceId openDevice() const { return device_; }
    // The path of the open device; empty when none is open.
    const std::string& openPath() const { return path_; }
    std::uint32_t volume() const { return volume_; }

    std::vector<SequencerCall> calls;
    // Settings a test changes: the output's support flags, and calls that fail.
    std::uint32_t support = MIDICAPS_VOLUME | MIDICAPS_LRVOLUME;
    bool failPort = false, failPlay = false, noSequencer = false;

private:
    MciDeviceId device_ = 0, next_ = 1;
    std::string path_;
    bool playing_ = false;
    WindowHandle notify_ = 0;
    std::uint32_t volume_ = 0xFFFFFFFFu;
};

} // namespace platform::headless
