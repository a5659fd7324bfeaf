/*
 * Finds files on a case-sensitive system from names written with backslashes or in another letter
 * case, and reports file type and size. The search tries the path as given, then walks it part by
 * part and lists a folder only where the exact name is missing.
 */
#include "platform/files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <vector>

namespace platform {
namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The entry of folder whose name equals name ignoring case, when there is one.
std::optional<std::string> findEntry(const std::string& folder, std::string_view name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> found;
    while (const dirent* e = ::readdir(dir)) {
        // When several entries differ only in case, the first one the system lists is taken.
        if (equalNoCase(e->d_name, name)) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Empty parts are dropped, so "/a//b/" gives "a" and "b". The views point into the given path,
// which must outlive them.
std::vector<std::string_view> split(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

} // namespace

std::string NativeSeparators(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

// The result carries the spelling found on disk: "Data\Intro.avi" becomes "data/intro.avi" when
// those are the real names. With missingLeafAllowed a last part that is not found keeps its given
// spelling, so a new file can be created there; a missing folder still fails.
std::optional<std::string> FindPathNoCase(std::string_view given, bool missingLeafAllowed) {
    const std::string path = NativeSeparators(given);
    if (path.empty()) return std::nullopt;
    if (exists(path)) return path;
    const auto parts = split(path);
    std::string current = path.front() == '/' ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        const bool leaf = i + 1 == parts.size();
        std::string next = current + std::string(part);
        if (part != "." && part != ".." && !exists(next)) {
            if (auto entry = findEntry(current, part)) next = current + *entry;
            else if (!(leaf && missingLeafAllowed)) return std::nullopt;
        }
        // The next part is appended directly, so folders get their separator here and the leaf
        // gets none.
        current = leaf ? next : next + "/";
    }
    return current;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Gives -1 for a missing path or anything but a regular file, which keeps 0 for an empty file.
std::int64_t FileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

} // namespace platform
