#pragma once
// A per-user secret kept in a file only its owner may read (mode 0600).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Reads the secret of exactly `size` bytes from the file; when the file is missing (or holds a
// secret of another size) a new random one is written there first. Empty when neither works.
std::optional<std::vector<std::uint8_t>> LoadOrCreateSecret(const std::string& path, std::size_t size);

} // namespace platform
