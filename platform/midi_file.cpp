/*
 * Decides whether a buffer has the structure of a standard MIDI file, keeping nothing from it.
 * IsStandardMidiFile checks the header, then steps from chunk to chunk by their lengths and hands
 * each track body to validTrack, which steps through the events the same way. Lengths are compared
 * with the bytes left before the position moves past them.
 */
#include "platform/midi_file.h"

#include <cstddef>

namespace platform {
namespace {

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

bool tag(const std::uint8_t* p, const char* name) {
    return p[0] == name[0] && p[1] == name[1] && p[2] == name[2] && p[3] == name[3];
}

// A variable-length quantity of at most four bytes.
bool readVarLen(std::span<const std::uint8_t> t, std::size_t& at, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (at >= t.size()) return false;
        const std::uint8_t b = t[at++];
        // Seven bits a byte, highest first: 0x81 0x48 gives (1 << 7) | 0x48 = 200.
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    return false;
}

bool skip(std::span<const std::uint8_t> t, std::size_t& at, std::uint32_t bytes) {
    // Needs at <= t.size(), or the subtraction wraps; at + bytes is never formed, so it cannot
    // overflow.
    if (bytes > t.size() - at) return false;
    at += bytes;
    return true;
}

bool validTrack(std::span<const std::uint8_t> t) {
    std::size_t at = 0;
    std::uint8_t running = 0;
    while (at < t.size()) {
        std::uint32_t value = 0;
        // A delta time with no event after it fails.
        if (!readVarLen(t, at, value) || at >= t.size()) return false;
        std::uint8_t status = t[at];
        if (status & 0x80) {
            ++at;
        } else if (running) {
            // The byte is already data, so at stays put: after 90 3C 40, a delta and 3C 00 make
            // another 0x90 event.
            status = running;
        } else {
            return false;
        }
        if (status == 0xFF) {
            if (at >= t.size()) return false;
            ++at; // meta type
            if (!readVarLen(t, at, value) || !skip(t, at, value)) return false;
            // Meta and system-exclusive events cancel running status, so the next event must bring
            // its own status byte.
            running = 0;
        } else if (status == 0xF0 || status == 0xF7) {
            if (!readVarLen(t, at, value) || !skip(t, at, value)) return false;
            running = 0;
        } else if (status >= 0xF0) {
            return false;
        } else {
            const std::uint8_t kind = status & 0xF0;
            // Program change and channel pressure carry one data byte, the other channel messages
            // two.
            const std::uint32_t data = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
            if (data > t.size() - at) return false;
            for (std::uint32_t i = 0; i < data; ++i)
                if (t[at + i] & 0x80) return false;
            at += data;
            running = status;
        }
    }
    return true;
}

} // namespace

bool IsStandardMidiFile(std::span<const std::uint8_t> file) {
    if (file.size() < 14 || !tag(file.data(), "MThd")) return false;
    const std::uint32_t headerLength = be32(file.data() + 4);
    if (headerLength < 6 || headerLength > file.size() - 8) return false;
    const std::uint8_t* h = file.data() + 8;
    const unsigned format = (h[0] << 8) | h[1], tracks = (h[2] << 8) | h[3], division = (h[4] << 8) | h[5];
    if (format > 2 || tracks == 0 || division == 0 || (format == 0 && tracks != 1)) return false;
    // A header longer than six bytes is stepped over whole.
    std::size_t at = 8 + headerLength;
    unsigned found = 0;
    while (found < tracks) {
        if (file.size() - at < 8) return false;
        const std::uint32_t length = be32(file.data() + at + 4);
        if (length > file.size() - at - 8) return false;
        if (tag(file.data() + at, "MTrk")) {
            if (!validTrack(file.subspan(at + 8, length))) return false;
            ++found;
        }
        // Other chunks move the position but not the count; bytes after the last track are not
        // looked at.
        at += 8 + length;
    }
    return true;
}

} // namespace platform
