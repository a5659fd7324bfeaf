// The platform's sequencer on the headless backend: songs synthesised into the recorded mixer,
// their end and their closing posted as notifications, and the files and fonts it refuses.
#include "fixtures/MidiWriter.h"
#include "platform/headless_sound.h"
#include "platform/midi_file.h"
#include "platform/sequencer.h"
#include "platform/sound.h"
#include "platform/sysinfo.h"
#include "platform/window.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace hl = platform::headless;
using namespace platform;

// The fixture's tests make no window: the number only has to come back as the hwnd of the posted
// notification.
constexpr WindowHandle kWindow = 1;
constexpr std::uint32_t kRate = 22048;

// The bytes go into the string by range and not as a C string, so the zero bytes in a MIDI header
// are kept.
std::string writeSong(const qxfix::Bytes& bytes, const std::string& name = "song.mid") {
    const std::string path = qxtest::MakeTempDir("songs") + "/" + name;
    qxtest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

// Half a second of notes: four eighths at 120 per minute.
qxfix::Bytes shortSong() { return qxfix::MakeMidiFile(0, {{60, 240}, {64, 240}}); }

// Takes the notifications out of the queue and leaves other messages there. A second call
// therefore returns only what was posted since the first, which the tests use to show that nothing
// more came.
std::vector<Msg> notifications() {
    std::vector<Msg> out;
    Msg msg;
    while (PeekMessage(&msg, true, MM_MCINOTIFY, MM_MCINOTIFY)) out.push_back(msg);
    return out;
}

// Widens each sample before taking its absolute value, since -32768 has no positive counterpart in
// 16 bits. Empty output gives 0, just as silence does.
int peak(const std::vector<std::int16_t>& samples) {
    int p = 0;
    for (const std::int16_t s : samples) p = std::max(p, std::abs(static_cast<int>(s)));
    return p;
}

// Gives each test a recorded mixer and a sound device. The recording is a member, so it is in
// place before SetUp creates the device and is still there when TearDown releases it.
class RealSequencer : public ::testing::Test {
protected:
    hl::ScopedSoundRecording recording;
    void SetUp() override { ASSERT_EQ(DirectSoundCreate(&device_), DS_OK); }
    void TearDown() override {
        // TearDown also runs when the assertion in SetUp failed, and the device may then still be
        // null.
        if (device_) device_->Release();
    }
    Sequencer& seq() { return GetSequencer(); }
    // Mixes seconds of output in the pieces an audio callback would take.
    static void play(double seconds) {
        // The product is cut to a whole number: 0.3 seconds is 6614, mixed as six pieces of 1024
        // and a last one of 470.
        for (std::uint32_t left = static_cast<std::uint32_t>(seconds * kRate); left > 0;) {
            const std::uint32_t n = std::min<std::uint32_t>(left, 1024);
            hl::AdvanceSound(n);
            left -= n;
        }
    }
    SoundDevice* device_ = nullptr;
};

TEST_F(RealSequencer, ASongSoundsInTheMixerAndItsEndIsPosted) {
    MciDeviceId id = 0;
    ASSERT_EQ(seq().Open(writeSong(shortSong()).c_str(), &id), MMSYSERR_NOERROR);
    std::uint32_t port = 0, mode = 0;
    EXPECT_EQ(seq().StatusPort(id, &port), MMSYSERR_NOERROR);
    EXPECT_EQ(port, MCI_SEQ_MAPPER);
    ASSERT_EQ(seq().Play(id, kWindow), MMSYSERR_NOERROR);
    EXPECT_EQ(seq().StatusMode(id, &mode), MMSYSERR_NOERROR);
    EXPECT_EQ(mode, MCI_MODE_PLAY);
    // Still inside the half second of notes, so there is sound but no notification yet.
    play(0.3);
    EXPECT_GT(peak(hl::MixedOutput()), 500);
    EXPECT_TRUE(notifications().empty());
    // Brings the total to 1.8 seconds, well past the last note, so the song has stopped by itself.
    play(1.5);
    EXPECT_EQ(seq().StatusMode(id, &mode), MMSYSERR_NOERROR);
    EXPECT_EQ(mode, MCI_MODE_STOP);
    const auto posted = notifications();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].hwnd, kWindow);
    EXPECT_EQ(posted[0].wParam, MCI_NOTIFY_SUCCESSFUL);
    EXPECT_EQ(posted[0].lParam, static_cast<LPARAM>(id));
    EXPECT_EQ(seq().Close(id), MMSYSERR_NOERROR);
    EXPECT_TRUE(notifications().empty()); // nothing was playing any more
}

TEST_F(RealSequencer, ClosingAPlayingSongPostsAbortedAndSilencesIt) {
    MciDeviceId id = 0;
    // The song must still be playing after 0.2 seconds, because closing one that has ended posts
    // nothing.
    ASSERT_EQ(seq().Open(writeSong(qxfix::SongMidi(8)).c_str(), &id), MMSYSERR_NOERROR);
    ASSERT_EQ(seq().Play(id, kWindow), MMSYSERR_NOERROR);
    play(0.2);
    ASSERT_EQ(seq().Close(id), MMSYSERR_NOERROR);
    const auto posted = notifications();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].wParam, MCI_NOTIFY_ABORTED);
    std::uint32_t mode = 0;
    EXPECT_EQ(seq().StatusMode(id, &mode), MCIERR_INVALID_DEVICE_ID);
    // Throws away what was mixed before the close, so the peak below covers only what sounds after
    // it.
    hl::ClearMixedOutput();
    play(0.2);
    EXPECT_EQ(peak(hl::MixedOutput()), 0); // not even the reverberation of the closed song
    // The next song opens on the same synthesiser.
    ASSERT_EQ(seq().Open(writeSong(shortSong(), "next.mid").c_str(), &id), MMSYSERR_NOERROR);
    EXPECT_EQ(seq().Close(id), MMSYSERR_NOERROR);
}

TEST_F(RealSequencer, TheOutputVolumeIsTheSynthesisersGain) {
    std::uint32_t support = 0, volume = 0;
    ASSERT_EQ(seq().OutputSupport(MIDI_MAPPER, &support), MMSYSERR_NOERROR);
    EXPECT_TRUE(support & MIDICAPS_VOLUME);
    EXPECT_EQ(seq().GetOutputVolume(MIDI_MAPPER, &volume), MMSYSERR_NOERROR);
    // The low word is the left channel's volume and the high word the right's, so this is full
    // volume on both.
    EXPECT_EQ(volume, 0xFFFFFFFFu);
    // Set before any song is open, and it must still hold for the one opened next.
    ASSERT_EQ(seq().SetOutputVolume(MIDI_MAPPER, 0), MMSYSERR_NOERROR);
    MciDeviceId id = 0;
    ASSERT_EQ(seq().Open(writeSong(shortSong()).c_str(), &id), MMSYSERR_NOERROR);
    ASSERT_EQ(seq().Play(id, kWindow), MMSYSERR_NOERROR);
    play(0.3);
    EXPECT_EQ(peak(hl::MixedOutput()), 0);
    // The song has been running silently and is not started again: the new volume must act on it
    // in mid-play. The 0.3 and 0.1 seconds together stay within its half second of notes.
    ASSERT_EQ(seq().SetOutputVolume(MIDI_MAPPER, 0xFFFF0000u), MMSYSERR_NOERROR); // right channel only
    hl::ClearMixedOutput();
    play(0.1);
    const auto& mixed = hl::MixedOutput();
    int left = 0, right = 0;
    // Left and right samples alternate in the mixed output, so each step takes one pair.
    for (std::size_t i = 0; i + 1 < mixed.size(); i += 2) {
        left = std::max(left, std::abs(static_cast<int>(mixed[i])));
        right = std::max(right, std::abs(static_cast<int>(mixed[i + 1])));
    }
    EXPECT_EQ(left, 0);
    EXPECT_GT(right, 500);
    seq().Close(id);
}

TEST_F(RealSequencer, MissingAndInvalidFilesDoNotOpen) {
    // Starts at a value other than 0, so the check below shows that a failed Open clears it.
    MciDeviceId id = 7;
    // Begins with the right header tag, so the file has to be refused for what follows the tag.
    const std::string text = "MThd but not really a song";
    EXPECT_EQ(seq().Open(writeSong({text.begin(), text.end()}).c_str(), &id), MCIERR_INVALID_FILE);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(seq().Open((qxtest::ScratchDir() + "/absent.mid").c_str(), &id), MCIERR_FILE_NOT_FOUND);
    EXPECT_EQ(seq().Open("", &id), MCIERR_FILE_NOT_FOUND);
    // No Open has succeeded in this test, so there is no song that this id could name.
    EXPECT_EQ(seq().Play(1, kWindow), MCIERR_INVALID_DEVICE_ID);
}

TEST_F(RealSequencer, AMissingSoundFontFailsEveryOpen) {
    SetEnvironmentVariable("QX_SOUNDFONT", (qxtest::ScratchDir() + "/none.sf2").c_str());
    const std::string song = writeSong(shortSong());
    MciDeviceId id = 0;
    EXPECT_EQ(seq().Open(song.c_str(), &id), MCIERR_CANNOT_LOAD_DRIVER);
    // Asked twice, because a failed load must not be remembered as a synthesiser that is ready.
    EXPECT_EQ(seq().Open(song.c_str(), &id), MCIERR_CANNOT_LOAD_DRIVER);
    EXPECT_EQ(id, 0u);
}

TEST_F(RealSequencer, TheSoundFontIsChosenAgainAtEachOpenAndAFailedOneIsTriedAgain) {
    // The standard font's path is read before the variable is pointed elsewhere, as that font is
    // copied further down.
    const std::string standard = SoundFontPath(), song = writeSong(shortSong());
    MciDeviceId id = 0;
    ASSERT_EQ(seq().Open(song.c_str(), &id), MMSYSERR_NOERROR);
    ASSERT_EQ(seq().Close(id), MMSYSERR_NOERROR);
    // The font chosen after a synthesiser was made is the one the next song needs.
    const std::string missing = qxtest::ScratchDir() + "/later.sf2";
    SetEnvironmentVariable("QX_SOUNDFONT", missing.c_str());
    // Fails although a synthesiser with the standard font was made a moment ago: it must not be
    // used again for a different font path.
    EXPECT_EQ(seq().Open(song.c_str(), &id), MCIERR_CANNOT_LOAD_DRIVER);
    // Once the font is there, the next open loads it.
    qxtest::WriteFile(missing, qxtest::ReadFile(standard));
    // The path is the same one that just failed, and only the file is new, so the earlier failure
    // must not have been kept.
    ASSERT_EQ(seq().Open(song.c_str(), &id), MMSYSERR_NOERROR);
    ASSERT_EQ(seq().Play(id, kWindow), MMSYSERR_NOERROR);
    play(0.3);
    EXPECT_GT(peak(hl::MixedOutput()), 500);
    EXPECT_EQ(seq().Close(id), MMSYSERR_NOERROR);
}

// Does not use the fixture, so no device is created. The song itself is valid, which leaves the
// missing device as the reason for the refusal.
TEST(Sequencer, NoSoundDeviceMeansNoSequencer) {
    MciDeviceId id = 0;
    const std::string song = writeSong(shortSong());
    EXPECT_EQ(GetSequencer().Open(song.c_str(), &id), MCIERR_SEQ_NOMIDIPRESENT);
}

TEST(MidiFile, TheStructureCheck) {
    const qxfix::Bytes good = shortSong();
    // Copies the good song and replaces one byte, so each such case differs from a valid file in
    // one place. The numbers are big-endian: the low byte of the format is at 9, of the track
    // count at 11, the division at 12 and 13, and the track's length from 18 to 21. Writing 0x7F
    // at 18 thus makes the length over two thousand million.
    auto changed = [&](std::size_t at, std::uint8_t value) {
        qxfix::Bytes b = good;
        b[at] = value;
        return b;
    };
    // Track events start at 22: the tempo's delta, 0xFF, 0x51.
    struct Case {
        const char* name;
        qxfix::Bytes bytes;
        bool valid;
    } cases[] = {
        {"the fixture's song", good, true},
        {"format 1 with its one track", changed(9, 1), true},
        {"cut short", qxfix::Bytes(good.begin(), good.end() - 3), false},
        {"no header tag", changed(0, 'X'), false},
        {"format 3", changed(9, 3), false},
        {"no tracks", changed(11, 0), false},
        {"format 0 naming two tracks", changed(11, 2), false},
        {"division 0", [&] { qxfix::Bytes b = changed(12, 0); b[13] = 0; return b; }(), false},
        {"a data byte where a status must be", changed(23, 0x51), false},
        {"a track length past the end", changed(18, 0x7F), false},
        {"empty", {}, false},
    };
    // The case's name is printed on failure, since the loop would not otherwise tell which file
    // was judged wrongly.
    for (const Case& c : cases) EXPECT_EQ(IsStandardMidiFile(c.bytes), c.valid) << c.name;
}

} // namespace
