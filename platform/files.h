#pragma once
// File lookup the way the game's data names expect it: either separator, any letter case.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The name with every "\\" turned into "/".
std::string NativeSeparators(std::string_view name);

// Finds an existing path whose components equal the given ones ignoring ASCII letter case; an
// exact component is preferred. With missingLeafAllowed the last component need not exist (a file
// about to be created), but its folder must. Empty when nothing matches.
std::optional<std::string> FindPathNoCase(std::string_view path, bool missingLeafAllowed = false);

bool IsDirectory(const std::string& path);
// Size in bytes of a regular file, or -1.
std::int64_t FileSize(const std::string& path);

} // namespace platform
