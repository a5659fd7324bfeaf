#pragma once
// What every fuzz target starts with: the test process set-up on the headless backend, a synthetic
// install folder with its data files started, the screen and the gump manager.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qxfuzz {

// Once per process; later calls do nothing.
void Start();
// The install folder (ends with '/').
const std::string& InstallFolder();
// Replaces a file of the install folder with the bytes.
void WriteInstallFile(const std::string& name, std::span<const std::uint8_t> bytes);

inline std::span<const std::uint8_t> Input(const std::uint8_t* data, std::size_t size) { return {data, size}; }

} // namespace qxfuzz
