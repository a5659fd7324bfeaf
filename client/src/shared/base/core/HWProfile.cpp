#include "core/HWProfile.h"

#include "platform/registry.h"

#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

int g_timeZoneBiasHours = 0;

namespace {

constexpr const char* kProfileKey = "SOFTWARE\\Harrowfen Worlds Online\\Quendaro Online\\1.0\\HWProfile";

// File systems that live on a local disk, the counterpart of a fixed drive.
const std::set<std::string> kDiskFileSystems{"ext2", "ext3", "ext4", "xfs", "btrfs", "vfat", "exfat",
                                             "ntfs", "ntfs3", "f2fs", "jfs", "reiserfs", "zfs"};

std::uint16_t largestPartitionMB() {
    std::ifstream mounts("/proc/mounts");
    std::string line;
    double largest = 0;
    std::set<std::string> seen;
    while (std::getline(mounts, line)) {
        std::istringstream ls(line);
        std::string device, dir, type;
        if (!(ls >> device >> dir >> type) || !kDiskFileSystems.count(type) || !seen.insert(device).second) continue;
        struct statvfs st {};
        if (::statvfs(dir.c_str(), &st) != 0) continue;
        const double mb = static_cast<double>(st.f_blocks) * st.f_frsize / 1048576.0;
        if (mb > largest) largest = mb;
    }
    // The field is 16 bits wide; larger disks report its maximum.
    return largest > 65535 ? 65535 : static_cast<std::uint16_t>(largest);
}

std::uint8_t systemProcessorType() {
#if defined(__i386__)
    return 1;
#else
    return 4;
#endif
}

void copyField(char (&dst)[32], const std::string& src) {
    std::memset(dst, 0, sizeof dst);
    std::snprintf(dst, sizeof dst, "%s", src.c_str());
}

std::string videoCard(int index) {
    std::ifstream in("/sys/class/drm/card" + std::to_string(index) + "/device/uevent");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("DRIVER=", 0) == 0) return line.substr(7);
    return "";
}

template <typename T> bool readBinary(const char* name, T* out) {
    auto v = platform::RegQueryBinary(platform::RegRoot::LocalMachine, kProfileKey, name);
    if (!v || v->size() != sizeof(T)) return false;
    std::memcpy(out, v->data(), sizeof(T));
    return true;
}

bool readText(const char* name, char (&out)[32]) {
    auto v = platform::RegQueryString(platform::RegRoot::LocalMachine, kProfileKey, name);
    if (!v || v->size() > 31) return false;
    copyField(out, *v);
    return true;
}

template <typename T> bool writeBinary(const char* name, T value) {
    return platform::RegSetBinary(platform::RegRoot::LocalMachine, kProfileKey, name,
                                  reinterpret_cast<const std::uint8_t*>(&value), sizeof(T));
}

bool writeText(const char* name, const char (&text)[32]) {
    return platform::RegSetString(platform::RegRoot::LocalMachine, kProfileKey, name,
                                  std::string(text, strnlen(text, sizeof text)));
}

} // namespace

unsigned GetCPUClockMHz() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("cpu MHz", 0) != 0) continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos) return 0;
        return static_cast<unsigned>(std::atof(line.c_str() + colon + 1));
    }
    return 0;
}

bool HWProfile::Collect(HWProfile* p) {
    p->processorType = systemProcessorType();
    const unsigned mhz = GetCPUClockMHz();
    p->processorClock = static_cast<std::uint16_t>(mhz > 750 ? 0 : mhz);
    const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
    p->nProcessors = static_cast<std::uint8_t>(cpus > 0 && cpus < 256 ? cpus : 1);

    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!::localtime_r(&now, &local)) return false;
    p->timeZoneBias = static_cast<std::int32_t>(-local.tm_gmtoff / 60); // minutes to add to local time for UTC
    g_timeZoneBiasHours = p->timeZoneBias / 60;

    copyField(p->szModemManufacturer, "");
    copyField(p->szModemDescrip, "");
    copyField(p->szVideoCardDescrip1, videoCard(0));
    copyField(p->szVideoCardDescrip2, videoCard(1));

    struct sysinfo si {};
    p->totalRAMInMB = 0;
    if (::sysinfo(&si) == 0) {
        const unsigned long long mb = (static_cast<unsigned long long>(si.totalram) * si.mem_unit) >> 20;
        p->totalRAMInMB = static_cast<std::uint16_t>(mb > 65535 ? 65535 : mb);
    }
    p->largestPartitionInMB = largestPartitionMB();
    return true;
}

bool HWProfile::Load(HWProfile* p) {
    if (!platform::RegKeyExists(platform::RegRoot::LocalMachine, kProfileKey)) return false;
    return readBinary("processorType", &p->processorType) && readBinary("processorClock", &p->processorClock) &&
           readBinary("nProcessors", &p->nProcessors) && readText("szVideoCardDescrip1", p->szVideoCardDescrip1) &&
           readText("szVideoCardDescrip2", p->szVideoCardDescrip2) &&
           readText("szModemManufacturer", p->szModemManufacturer) &&
           readText("szModemDescrip", p->szModemDescrip) && readBinary("totalRAMInMB", &p->totalRAMInMB) &&
           readBinary("largestPartitionInMB", &p->largestPartitionInMB) &&
           readBinary("timeZoneBias", &p->timeZoneBias);
}

bool HWProfile::Save(const HWProfile* p) {
    if (!platform::RegCreateKey(platform::RegRoot::LocalMachine, kProfileKey)) return false;
    return writeBinary("processorType", p->processorType) && writeBinary("processorClock", p->processorClock) &&
           writeBinary("nProcessors", p->nProcessors) && writeText("szVideoCardDescrip1", p->szVideoCardDescrip1) &&
           writeText("szVideoCardDescrip2", p->szVideoCardDescrip2) &&
           writeText("szModemManufacturer", p->szModemManufacturer) &&
           writeText("szModemDescrip", p->szModemDescrip) && writeBinary("totalRAMInMB", p->totalRAMInMB) &&
           writeBinary("largestPartitionInMB", p->largestPartitionInMB) &&
           writeBinary("timeZoneBias", p->timeZoneBias);
}

bool operator==(const HWProfile& a, const HWProfile& b) {
    auto same = [](const char (&x)[32], const char (&y)[32]) { return std::strncmp(x, y, 32) == 0; };
    return a.processorType == b.processorType && a.processorClock == b.processorClock &&
           a.nProcessors == b.nProcessors && same(a.szVideoCardDescrip1, b.szVideoCardDescrip1) &&
           same(a.szVideoCardDescrip2, b.szVideoCardDescrip2) &&
           same(a.szModemManufacturer, b.szModemManufacturer) && same(a.szModemDescrip, b.szModemDescrip) &&
           a.totalRAMInMB == b.totalRAMInMB && a.largestPartitionInMB == b.largestPartitionInMB &&
           a.timeZoneBias == b.timeZoneBias;
}
