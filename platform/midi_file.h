#pragma once
// The structure check of a standard MIDI file that the sequencers make before they accept one.
#include <cstdint>
#include <span>

namespace platform {

// A header chunk of format 0 to 2 with a nonzero division, followed by as many track chunks as it
// names, each a whole sequence of events (delta times, running status, meta and system-exclusive
// lengths) that ends at the chunk's end. Chunks of other kinds are skipped.
bool IsStandardMidiFile(std::span<const std::uint8_t> file);

} // namespace platform
