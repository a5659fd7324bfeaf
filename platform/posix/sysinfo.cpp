/*
 * Answers separate questions about the machine and the running process from sysconf, /proc, /sys
 * and the C library, and changes the environment or makes a directory on request. The functions
 * share no changing state and need no order of calls. Failure shows as a plain fallback value,
 * such as 0, 1 or an empty string, rather than as an error code.
 */
#include "platform/sysinfo.h"

#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace platform {
namespace {

// File systems that live on a local disk, the counterpart of a fixed drive.
const std::set<std::string> kDiskFileSystems{"ext2", "ext3", "ext4", "xfs", "btrfs", "vfat", "exfat",
                                             "ntfs", "ntfs3", "f2fs", "jfs", "reiserfs", "zfs"};

} // namespace

// Counts processors online now, and gives at least 1 even when the system cannot tell.
unsigned ProcessorCount() {
    const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
    return cpus > 0 ? static_cast<unsigned>(cpus) : 1;
}

unsigned ProcessorClockMHz() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 tests only for a prefix. The first processor's line decides; on
        // machines without such a line the result is 0.
        if (line.rfind("cpu MHz", 0) != 0) continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos) return 0;
        return static_cast<unsigned>(std::atof(line.c_str() + colon + 1));
    }
    return 0;
}

std::uint64_t TotalMemoryBytes() {
    struct sysinfo si {};
    if (::sysinfo(&si) != 0) return 0;
    // totalram is in units of mem_unit bytes; widening first keeps the product from overflowing
    // where long has 32 bits.
    return static_cast<std::uint64_t>(si.totalram) * si.mem_unit;
}

std::uint64_t ResidentMemoryBytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    // The second field is the resident size in pages: 25600 pages of 4096 bytes make 104857600
    // bytes.
    if (!(statm >> size >> resident)) return 0;
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? resident * static_cast<std::uint64_t>(page) : 0;
}

std::uint64_t LargestDiskBytes() {
    std::ifstream mounts("/proc/mounts");
    std::string line;
    std::uint64_t largest = 0;
    std::set<std::string> seen;
    while (std::getline(mounts, line)) {
        std::istringstream ls(line);
        std::string device, dir, type;
        // A device mounted in several places is measured once. The type test comes first, so other
        // file systems never enter the set.
        if (!(ls >> device >> dir >> type) || !kDiskFileSystems.count(type) || !seen.insert(device).second) continue;
        struct statvfs st {};
        if (::statvfs(dir.c_str(), &st) != 0) continue;
        // f_blocks counts units of f_frsize, not of f_bsize.
        const std::uint64_t bytes = static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize;
        if (bytes > largest) largest = bytes;
    }
    return largest;
}

std::string DisplayCardName(int index) {
    std::ifstream in("/sys/class/drm/card" + std::to_string(index) + "/device/uevent");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("DRIVER=", 0) == 0) return line.substr(7);
    return "";
}

std::optional<int> UtcBiasMinutes() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!::localtime_r(&now, &local)) return std::nullopt;
    // tm_gmtoff is seconds east of UTC and the bias runs the other way: one hour east is 3600,
    // giving -60. Daylight saving is included.
    return static_cast<int>(-local.tm_gmtoff / 60);
}

bool ProgramOnSearchPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    // A name with a slash is a path already, which a PATH search does not apply to.
    if (!path || name.empty() || name.find('/') != std::string::npos) return false;
    const std::string dirs = path;
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Empty entries, which by convention mean the current directory, are passed over.
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

void SetEnvironmentVariable(const std::string& name, const char* value) {
    if (value)
        ::setenv(name.c_str(), value, 1);
    else
        ::unsetenv(name.c_str());
}

std::string MakeUniqueDirectory(const std::string& prefix) {
    // mkdtemp overwrites the six X in place, so it needs a writable, terminated copy.
    std::vector<char> pattern(prefix.begin(), prefix.end());
    for (char c : std::string("XXXXXX")) pattern.push_back(c);
    pattern.push_back('\0');
    const char* made = ::mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

} // namespace platform
