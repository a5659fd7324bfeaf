/*
 * Keeps a registry of keys and values in one text file. Each query loads the whole file into a
 * sorted map, and each change loads it, alters the map and writes everything back. Keys and names
 * are compared in lower case, and that is also how they are saved. A key is marked by an entry of
 * type k with an empty name.
 */
#include "platform/registry.h"

#include "platform/paths.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <tuple>

namespace platform {
namespace {

// One line per value: root, key, name, type (k key, s text, b bytes), value; tab-separated.
struct Entry {
    char type;
    std::string value; // text, or hex digits for bytes
};
using Path = std::tuple<int, std::string, std::string>; // root, lower-case key, lower-case name

// Held by each public function that reads or changes the file, across the whole load and save, so
// that threads of this process do not lose each other's changes. It is not recursive, so those
// functions must not call one another.
std::mutex g_mutex;

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Tabs and line ends separate fields and entries in the file, so inside a text they are written as
// a backslash and a letter. The backslash is doubled to keep the two apart.
std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char n = s[++i];
            // Any other character after a backslash stands for itself, which is how a doubled
            // backslash becomes one.
            out += n == 't' ? '\t' : n == 'n' ? '\n' : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

// A file that cannot be opened gives an empty map, so the first change starts a new registry.
std::map<Path, Entry> load() {
    std::map<Path, Entry> m;
    std::ifstream in(RegistryFilePath());
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::string cur;
        for (char c : line) {
            if (c == '\t') { f.push_back(cur); cur.clear(); } else cur += c;
        }
        f.push_back(cur);
        // Lines without exactly five fields are skipped, and the next save leaves them out of the
        // file.
        if (f.size() != 5 || f[3].size() != 1) continue;
        // Lowering here lets a line with capitals still be found. Of two lines for the same value,
        // the later one wins.
        m[Path{std::atoi(f[0].c_str()), lower(unescape(f[1])), lower(unescape(f[2]))}] =
            Entry{f[3][0], unescape(f[4])};
    }
    return m;
}

bool save(const std::map<Path, Entry>& m) {
    std::ostringstream out;
    for (const auto& [p, e] : m)
        out << std::get<0>(p) << '\t' << escape(std::get<1>(p)) << '\t' << escape(std::get<2>(p)) << '\t' << e.type
            << '\t' << escape(e.value) << '\n';
    const std::string text = out.str();
    return WriteFileAtomically(RegistryFilePath(), text.data(), text.size());
}

Path keyPath(RegRoot root, const std::string& key) { return Path{static_cast<int>(root), lower(key), ""}; }

} // namespace

std::string RegistryFilePath() {
    // This path is used as it stands; only the default calls ConfigDir, which creates its folder.
    if (const char* v = std::getenv("QX_REGISTRY_FILE"); v && *v) return v;
    return ConfigDir() + "/registry.txt";
}

bool RegKeyExists(RegRoot root, const std::string& key) {
    std::lock_guard lock(g_mutex);
    const auto m = load();
    const std::string k = lower(key);
    // Any entry of the key will do, whether its marker or a value. The key must match whole, so an
    // entry under "a\b" does not make "a" exist.
    for (const auto& [p, e] : m)
        if (std::get<0>(p) == static_cast<int>(root) && std::get<1>(p) == k) return true;
    return false;
}

bool RegCreateKey(RegRoot root, const std::string& key) {
    std::lock_guard lock(g_mutex);
    auto m = load();
    // Returning early saves a rewrite and keeps what is already stored under the empty name.
    if (m.count(keyPath(root, key))) return true;
    m[keyPath(root, key)] = Entry{'k', ""};
    return save(m);
}

std::optional<std::string> RegQueryString(RegRoot root, const std::string& key, const std::string& name) {
    std::lock_guard lock(g_mutex);
    const auto m = load();
    auto it = m.find(Path{static_cast<int>(root), lower(key), lower(name)});
    // A value of another type counts as absent and is not converted.
    if (it == m.end() || it->second.type != 's') return std::nullopt;
    return it->second.value;
}

std::optional<std::vector<std::uint8_t>> RegQueryBinary(RegRoot root, const std::string& key,
                                                        const std::string& name) {
    std::lock_guard lock(g_mutex);
    const auto m = load();
    auto it = m.find(Path{static_cast<int>(root), lower(key), lower(name)});
    if (it == m.end() || it->second.type != 'b' || it->second.value.size() % 2) return std::nullopt;
    std::vector<std::uint8_t> out;
    // Two hex digits make one byte: "0aff" gives 10 and 255. The odd length turned down above
    // would leave half a byte.
    for (std::size_t i = 0; i < it->second.value.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(it->second.value.substr(i, 2), nullptr, 16)));
    return out;
}

bool RegSetString(RegRoot root, const std::string& key, const std::string& name, const std::string& value) {
    std::lock_guard lock(g_mutex);
    auto m = load();
    m[keyPath(root, key)] = Entry{'k', ""};
    // With an empty name this is the same path as the marker and replaces it; the key still exists
    // through the value.
    m[Path{static_cast<int>(root), lower(key), lower(name)}] = Entry{'s', value};
    return save(m);
}

bool RegSetBinary(RegRoot root, const std::string& key, const std::string& name, const std::uint8_t* data,
                  std::size_t size) {
    static const char* hex = "0123456789abcdef";
    std::string v;
    for (std::size_t i = 0; i < size; ++i) {
        // The high half goes first, so 0x2F is stored as "2f", the order in which RegQueryBinary
        // reads it.
        v += hex[data[i] >> 4];
        v += hex[data[i] & 0xF];
    }
    std::lock_guard lock(g_mutex);
    auto m = load();
    m[keyPath(root, key)] = Entry{'k', ""};
    m[Path{static_cast<int>(root), lower(key), lower(name)}] = Entry{'b', v};
    // False means that the write failed, in which case the file keeps its earlier contents.
    return save(m);
}

} // namespace platform
