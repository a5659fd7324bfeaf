/*
 * Converts the shared skill groups to and from a little-endian byte layout and keeps them on disk.
 * Loading resets the global to the defaults and then parses a file over it, so group 0 keeps its
 * default name, which the layout never carries. Saving composes the bytes once and tries the
 * character's path before the plain one.
 */
#include "windows/SkillGroups.h"

#include "core/ByteOrder.h"
#include "core/CharacterFolder.h"
#include "core/FileManager.h"
#include "core/QXReport.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstring>
#include <string>

SkillGroups g_skillGroups = DefaultSkillGroups();

namespace {

constexpr std::size_t kGroupTableBytes = 4 * SkillGroups::kSlots;

bool writeTo(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // The path as given is used when the lookup finds no match.
    return platform::WriteFileAtomically(platform::FindPathNoCase(path, true).value_or(path), bytes.data(),
                                         bytes.size());
}

bool writeCharacterFile(const std::vector<std::uint8_t>& bytes) {
    const std::string path = std::string(FileManager::getHDPath()) + CharacterFilePath(kSkillGroupsFile);
    const std::string folder = path.substr(0, path.rfind('/'));
    return platform::MakeDirectories(folder) && writeTo(path, bytes);
}

} // namespace

SkillGroups DefaultSkillGroups() {
    SkillGroups g;
    // The last byte stays zero from the initializer, so the name is always terminated.
    std::strncpy(g.names[0], kFirstGroupName, SkillGroups::kNameBytes - 1);
    return g;
}

bool ParseSkillGroups(std::span<const std::uint8_t> file, SkillGroups& groups) {
    if (file.size() < 4) return false;
    const auto count = ReadLE32(file.data());
    if (count < 1 || count > SkillGroups::kMaxGroups) return false;
    const std::size_t namesBytes = static_cast<std::size_t>(count - 1) * SkillGroups::kNameBytes;
    // With 3 groups the file needs 4 + 2 * 17 + 200 = 238 bytes; bytes beyond that are ignored.
    // Every refusal comes before the first write to groups, so a refused file leaves them as they
    // were.
    if (file.size() < 4 + namesBytes + kGroupTableBytes) return false;
    groups.count = count;
    const std::uint8_t* p = file.data() + 4;
    for (int g = 1; g < count; ++g, p += SkillGroups::kNameBytes) {
        // The name ends at its zero, or after 16 characters when the field has none.
        char* name = groups.names[g];
        std::memset(name, 0, SkillGroups::kNameBytes);
        for (int i = 0; i < SkillGroups::kNameBytes - 1 && p[i]; ++i) name[i] = static_cast<char>(p[i]);
    }
    for (int s = 0; s < SkillGroups::kSlots; ++s, p += 4) {
        const auto group = ReadLE32(p);
        // A slot naming a group outside 0 to count - 1 falls back to group 0, so groupOf can index
        // names directly.
        groups.groupOf[s] = group >= 0 && group < count ? group : 0;
    }
    return true;
}

std::vector<std::uint8_t> ComposeSkillGroups(const SkillGroups& groups) {
    const int count = std::clamp(groups.count, 1, SkillGroups::kMaxGroups);
    // The vector starts zeroed, which pads short names and leaves each field's 17th byte as
    // terminator.
    std::vector<std::uint8_t> bytes(4 + static_cast<std::size_t>(count - 1) * SkillGroups::kNameBytes +
                                    kGroupTableBytes);
    std::uint8_t* p = bytes.data();
    WriteLE32(p, count);
    p += 4;
    for (int g = 1; g < count; ++g, p += SkillGroups::kNameBytes)
        std::memcpy(p, groups.names[g], strnlen(groups.names[g], SkillGroups::kNameBytes - 1));
    for (int s = 0; s < SkillGroups::kSlots; ++s, p += 4) WriteLE32(p, groups.groupOf[s]);
    return bytes;
}

void LoadSkillGroups() {
    g_skillGroups = DefaultSkillGroups();
    std::vector<std::uint8_t> file;
    if (HasCharacterFolder()) FileManager::load(CharacterFilePath(kSkillGroupsFile).c_str(), file);
    // An empty character file counts as absent, but a malformed one does not lead here: it is
    // refused below and the defaults stay.
    if (file.empty()) FileManager::load(kSkillGroupsFile, file);
    if (file.empty()) return;
    if (!ParseSkillGroups(file, g_skillGroups))
        QXReport::warning("LoadSkillGroups: '%s' has a bad group count or is cut short. ignored.\n", kSkillGroupsFile);
}

bool SaveSkillGroups() {
    const std::vector<std::uint8_t> bytes = ComposeSkillGroups(g_skillGroups);
    // A failure to make the folder or write the file falls through to the plain path.
    if (HasCharacterFolder() && writeCharacterFile(bytes)) return true;
    if (writeTo(FileManager::pathForWriting(kSkillGroupsFile), bytes)) return true;
    // Logged, not fatal: a group change in a read-only folder must not end the game.
    QXReport::error("SaveSkillGroups: cannot open file 'skillgump.mul' for writing.\n");
    return false;
}
