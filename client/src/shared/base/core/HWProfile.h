#pragma once
// The hardware profile the client reports to the server (system-information packet) and keeps
// in the registry so that it is sent again only when it changes.
#include <cstdint>

struct HWProfile {
    std::uint8_t processorType = 0;
    std::uint16_t processorClock = 0;
    std::uint8_t nProcessors = 0;
    char szVideoCardDescrip1[32] = {};
    char szVideoCardDescrip2[32] = {};
    char szModemManufacturer[32] = {};
    char szModemDescrip[32] = {};
    std::uint16_t totalRAMInMB = 0;
    std::uint16_t largestPartitionInMB = 0;
    std::int32_t timeZoneBias = 0;

    static bool Collect(HWProfile* profile);
    static bool Load(HWProfile* profile);
    static bool Save(const HWProfile* profile);
};

bool operator==(const HWProfile& a, const HWProfile& b);

// The processor clock in MHz, or 0 when it is unknown.
unsigned GetCPUClockMHz();
// The time-zone bias in whole hours, set by HWProfile::Collect.
extern int g_timeZoneBiasHours;
