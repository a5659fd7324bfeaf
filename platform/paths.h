#pragma once
// Per-user folders: configuration, state (logs), cache and runtime (markers).
#include <string>

namespace platform {

// Each ends without a separator and exists after the call (created when missing).
std::string ConfigDir();  // $XDG_CONFIG_HOME/quendaro or ~/.config/quendaro
std::string StateDir();   // $XDG_STATE_HOME/quendaro or ~/.local/state/quendaro
std::string CacheDir();   // $XDG_CACHE_HOME/quendaro or ~/.cache/quendaro
std::string RuntimeDir(); // $QX_RUNTIME_DIR, $XDG_RUNTIME_DIR/quendaro or /tmp/quendaro-<uid>

bool MakeDirectories(const std::string& path);
// Writes a whole file through a temporary beside it and a rename; the old file survives a failure.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size);

} // namespace platform
