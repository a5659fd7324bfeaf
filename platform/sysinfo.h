#pragma once
// What the hardware profile and the start-up ask of the machine and the process's environment.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Processors online; at least 1.
unsigned ProcessorCount();
// The first processor's clock in MHz, or 0 when unknown.
unsigned ProcessorClockMHz();
// Physical memory in bytes, or 0 when unknown.
std::uint64_t TotalMemoryBytes();
// This process's resident memory in bytes, or 0 when unknown.
std::uint64_t ResidentMemoryBytes();
// Size in bytes of the largest local disk file system, or 0 when none is found.
std::uint64_t LargestDiskBytes();
// The driver name of the display card with this index, or empty.
std::string DisplayCardName(int index);
// Minutes to add to local time for UTC, now; nullopt when the local time cannot be had.
std::optional<int> UtcBiasMinutes();

// Whether a program of this name is an executable in a folder of the search path.
bool ProgramOnSearchPath(const std::string& name);

// Sets (or, with null, removes) a variable of this process's environment.
void SetEnvironmentVariable(const std::string& name, const char* value);
// A new folder of a unique name beginning with prefix (a path); empty when it cannot be made.
std::string MakeUniqueDirectory(const std::string& prefix);

} // namespace platform
