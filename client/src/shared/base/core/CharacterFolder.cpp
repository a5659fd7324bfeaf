/*
 * Builds the path of a character's own files from the account, shard and character names, each
 * passed through SafePathComponent first.
 */
#include "core/CharacterFolder.h"

#include "core/CApp.h"

char ShardName[32] = "";

std::string SafePathComponent(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return "_";
    std::string out(name);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        // The unsigned copy keeps bytes above 127 from testing as control characters.
        if (c == '/' || c == '\\' || u < 32 || u == 127) c = '_';
    }
    return out;
}

bool HasCharacterFolder() { return ShardName[0] != '\0' && CApp::name[0] != '\0'; }

std::string CharacterFilePath(const char* file) {
    return "Desktop/" + SafePathComponent(CApp::acctID) + "/" + SafePathComponent(ShardName) + "/" +
           SafePathComponent(CApp::name) + "/" + (file ? file : "");
}
