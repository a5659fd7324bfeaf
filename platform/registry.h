#pragma once
// A small file-backed key/value store with the registry's shape: keys are paths under a root,
// values are text or bytes. Every change is written through a temporary file and a rename.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class RegRoot { LocalMachine, ClassesRoot, CurrentUser };

bool RegKeyExists(RegRoot root, const std::string& key);
bool RegCreateKey(RegRoot root, const std::string& key);
std::optional<std::string> RegQueryString(RegRoot root, const std::string& key, const std::string& name);
std::optional<std::vector<std::uint8_t>> RegQueryBinary(RegRoot root, const std::string& key, const std::string& name);
bool RegSetString(RegRoot root, const std::string& key, const std::string& name, const std::string& value);
bool RegSetBinary(RegRoot root, const std::string& key, const std::string& name, const std::uint8_t* data,
                  std::size_t size);

// The store's file: QX_REGISTRY_FILE, else registry.txt in the configuration folder.
std::string RegistryFilePath();

} // namespace platform
