/*
 * Gathers a fixed-size description of the machine, stores it value by value in the registry and
 * compares two such records. Collect fills a record from platform queries, Load and Save move the
 * same ten values between a record and one LocalMachine key, and operator== tells whether anything
 * differs. Collect also sets g_timeZoneBiasHours, which Load leaves alone, so the hours are
 * current only after a Collect that got the bias.
 */
#include "core/HWProfile.h"

#include "platform/registry.h"
#include "platform/sysinfo.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

int g_timeZoneBiasHours = 0;

namespace {

constexpr const char* kProfileKey = "SOFTWARE\\Harrowfen Worlds Online\\Quendaro Online\\1.0\\HWProfile";

// The 16-bit megabyte fields report their maximum for anything larger.
std::uint16_t megabytes(std::uint64_t bytes) {
    // The shift divides by 1048576: 8 GiB gives 8192, while 64 GiB gives 65536 and is capped at
    // 65535 instead of wrapping to 0.
    const std::uint64_t mb = bytes >> 20;
    return static_cast<std::uint16_t>(mb > 65535 ? 65535 : mb);
}

// The build target decides this, not the processor the program runs on.
std::uint8_t systemProcessorType() {
#if defined(__i386__)
    return 1;
#else
    return 4;
#endif
}

// Keeps at most 31 characters; zeroing first leaves no stale bytes after the terminator.
void copyField(char (&dst)[32], const std::string& src) {
    std::memset(dst, 0, sizeof dst);
    std::snprintf(dst, sizeof dst, "%s", src.c_str());
}

// The stored size must equal the field's size exactly, otherwise the field stays untouched and the
// read fails.
template <typename T> bool readBinary(const char* name, T* out) {
    auto v = platform::RegQueryBinary(platform::RegRoot::LocalMachine, kProfileKey, name);
    if (!v || v->size() != sizeof(T)) return false;
    std::memcpy(out, v->data(), sizeof(T));
    return true;
}

// A text over 31 characters is refused, not cut, because copyField could never have produced it.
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

// strnlen stops at 32, so a field without a terminator is not read past its end.
bool writeText(const char* name, const char (&text)[32]) {
    return platform::RegSetString(platform::RegRoot::LocalMachine, kProfileKey, name,
                                  std::string(text, strnlen(text, sizeof text)));
}

} // namespace

unsigned GetCPUClockMHz() { return platform::ProcessorClockMHz(); }

bool HWProfile::Collect(HWProfile* p) {
    p->processorType = systemProcessorType();
    const unsigned mhz = GetCPUClockMHz();
    // A clock above 750 is stored as 0, which is also the value for an unknown clock: 733 stays
    // 733, 3200 becomes 0.
    p->processorClock = static_cast<std::uint16_t>(mhz > 750 ? 0 : mhz);
    const unsigned cpus = platform::ProcessorCount();
    p->nProcessors = static_cast<std::uint8_t>(cpus < 256 ? cpus : 1);

    const std::optional<int> bias = platform::UtcBiasMinutes();
    // On this exit the processor fields are already overwritten, but the remaining fields and the
    // global hours keep their old values.
    if (!bias) return false;
    p->timeZoneBias = *bias; // minutes to add to local time for UTC
    // Integer division drops the part hour towards zero: 300 gives 5, -330 gives -5.
    g_timeZoneBiasHours = p->timeZoneBias / 60;

    copyField(p->szModemManufacturer, "");
    copyField(p->szModemDescrip, "");
    copyField(p->szVideoCardDescrip1, platform::DisplayCardName(0));
    copyField(p->szVideoCardDescrip2, platform::DisplayCardName(1));

    p->totalRAMInMB = megabytes(platform::TotalMemoryBytes());
    p->largestPartitionInMB = megabytes(platform::LargestDiskBytes());
    return true;
}

bool HWProfile::Load(HWProfile* p) {
    if (!platform::RegKeyExists(platform::RegRoot::LocalMachine, kProfileKey)) return false;
    // Reading stops at the first value that is missing or has the wrong size, so after false the
    // record may be partly filled.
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
    // Stops at the first failed write; values written before it remain in the registry.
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
