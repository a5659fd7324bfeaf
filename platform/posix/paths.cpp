/*
 * Works out the per-user folders from the environment, creates them on each call, and replaces
 * whole files through a temporary.
 */
#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

std::string home() {
    const char* h = std::getenv("HOME");
    return (h && *h) ? h : "/tmp";
}

std::string xdg(const char* var, const char* fallback) {
    const char* v = std::getenv(var);
    // Only an absolute path is accepted from the variable; anything else falls back to the home
    // folder.
    std::string base = (v && *v == '/') ? std::string(v) : home() + fallback;
    std::string dir = base + "/quendaro";
    MakeDirectories(dir);
    return dir;
}

} // namespace

bool MakeDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::string partial;
    // Creates each level in turn: "/a/b" makes "/a" at the second slash and "/a/b" at the end of
    // the string.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
        }
        if (i < path.size()) partial += path[i];
    }
    // EEXIST is also what a plain file of that name gives, so the result is checked to be a
    // folder.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ConfigDir() { return xdg("XDG_CONFIG_HOME", "/.config"); }
std::string StateDir() { return xdg("XDG_STATE_HOME", "/.local/state"); }
std::string CacheDir() { return xdg("XDG_CACHE_HOME", "/.cache"); }

std::string RuntimeDir() {
    std::string dir;
    if (const char* v = std::getenv("QX_RUNTIME_DIR"); v && *v) {
        dir = v;
    } else if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r == '/') {
        dir = std::string(r) + "/quendaro";
    } else {
        dir = "/tmp/quendaro-" + std::to_string(::getuid());
    }
    MakeDirectories(dir);
    return dir;
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size) {
    // The process id keeps the temporaries of two processes apart.
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    // The call stands before "&& ok" here and below so that it runs even after a failure;
    // otherwise the file might stay open.
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(::fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    // The data was synced first, so the new name does not appear before its contents are on disk.
    // The rename replaces the old file in one step.
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace platform
