#pragma once
// The per-character folder "Desktop/<account>/<shard>/<character>" of configuration copies, macros
// and desktops. The names come from the server, so each becomes one safe path component.
#include <string>
#include <string_view>

// The chosen shard's name: set by the shard screen, emptied at log-out.
extern char ShardName[32];

// The name as one path component: separators and control characters become "_", and an empty
// name, "." or ".." becomes "_", so no name reaches another folder.
std::string SafePathComponent(std::string_view name);
// True when the shard name and the character name (CApp::name) are both known.
bool HasCharacterFolder();
// "Desktop/<account>/<shard>/<character>/<file>".
std::string CharacterFilePath(const char* file);
