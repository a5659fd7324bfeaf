// The login-server lists, the choice of an entry and the connection attempt over both lists.
#include "core/CApp.h"

#include "core/Config.h"
#include "core/QXReport.h"
#include "net/ClientSock.h"
#include "platform/clock.h"
#include "platform/socket.h"

#include <cstdlib>
#include <cstring>
#include <string>

std::uint32_t CApp::chosenServerAddress = 0;
std::uint16_t CApp::chosenServerPort = 0;

namespace {

constexpr const char* kSourceFile = "LoginServerChoice.cpp";

// The backup list's current index; the main list's is cfg::LoginServerIndex.
int g_backupIndex = -1;
// Which address of a host's list the next lookup takes; shared by all hosts.
int g_addressRotation = 0;

const std::vector<std::string>& listValues(int backup) { return backup ? cfg::BackupLoginServer : cfg::LoginServer; }
int& listIndex(int backup) { return backup ? g_backupIndex : cfg::LoginServerIndex; }

// Digits from p; their count, and the value through out (only for counts up to 5).
int readDigits(const char*& p, unsigned* out) {
    int n = 0;
    unsigned value = 0;
    while (*p >= '0' && *p <= '9') {
        if (n < 5) value = value * 10 + static_cast<unsigned>(*p - '0');
        ++n, ++p;
    }
    *out = value;
    return n;
}

// A port given as decimal text; 0 for none or one that does not fit 16 bits.
std::uint16_t parsePort(const char* text) {
    const char* p = text;
    unsigned value = 0;
    const int digits = readDigits(p, &value);
    return digits > 0 && digits <= 5 && value <= 0xFFFF ? static_cast<std::uint16_t>(value) : 0;
}

void parseNumeric(const char* text, std::uint32_t* address, std::uint16_t* port) {
    const char* p = text;
    std::uint32_t a = 0;
    for (int part = 0; part < 4; ++part) {
        unsigned value = 0;
        readDigits(p, &value);
        a = (a << 8) | value;
        ++p; // the dot, then the comma
    }
    *address = a;
    *port = parsePort(p);
}

// Tries the list's entries once each from a random start.
bool connectOverList(int backup) {
    const int count = static_cast<int>(listValues(backup).size());
    if (count == 0) return false;
    int& index = listIndex(backup);
    index = Random(count);
    for (int tried = 0; tried < count; ++tried) {
        ChooseServer(backup);
        // An unresolved host leaves address 0, which would reach this machine: never connect to it.
        if (CApp::chosenServerAddress != 0 && CApp::chosenServerPort != 0 &&
            g_pClientSock->Connect(CApp::chosenServerAddress, CApp::chosenServerPort))
            return true;
        index = (index + 1) % count;
    }
    return false;
}

} // namespace

bool IsNumericAddress(const char* text) {
    if (!text) QXReport::fatal("FILE:%s, Function: IsNumericAddress: val == 0.\n", kSourceFile);
    const char* p = text;
    for (int part = 0; part < 4; ++part) {
        unsigned value = 0;
        const int digits = readDigits(p, &value);
        if (digits < 1 || digits > 3 || value > 255) return false;
        if (*p != (part < 3 ? '.' : ',')) return false;
        ++p;
    }
    unsigned port = 0;
    const int digits = readDigits(p, &port);
    return (digits == 4 || digits == 5) && *p == '\0';
}

void ResolveServerAddress(const char* text, std::uint8_t* a, std::uint8_t* b, std::uint8_t* c, std::uint8_t* d,
                          std::uint16_t* port) {
    *a = *b = *c = *d = 0;
    *port = 0;
    const std::string value = text ? text : "";
    const std::size_t comma = value.find(',');
    const std::string host = value.substr(0, comma);
    const std::uint16_t parsedPort = comma == std::string::npos ? 0 : parsePort(value.c_str() + comma + 1);

    if (platform::WSAStartup(0x0101, nullptr) != 0) return;
    std::uint32_t addresses[16];
    const int count = platform::gethostaddresses(host.c_str(), addresses, 16);
    platform::WSACleanup();
    if (count == 0) {
        QXReport::warning("ResolveServerAddress: cannot resolve '%s'.\n", host.c_str());
        return;
    }
    if (g_addressRotation >= count) g_addressRotation = 0;
    const std::uint32_t address = addresses[g_addressRotation++];
    *a = static_cast<std::uint8_t>(address >> 24);
    *b = static_cast<std::uint8_t>(address >> 16);
    *c = static_cast<std::uint8_t>(address >> 8);
    *d = static_cast<std::uint8_t>(address);
    *port = parsedPort;
}

void ChooseServer(int backup) {
    QXReport::output("File:%s, Function:ChooseServer: begin.\n", kSourceFile);
    g_bInWorld = false;
    if (g_pClientSock) {
        g_pClientSock->SetGameMode(false);
        g_pClientSock->SetGameConnection(false);
    }
    const std::vector<std::string>& values = listValues(backup);
    const int index = listIndex(backup);
    if (index < 0 || index >= static_cast<int>(values.size())) {
        // No login server to use: a closed socket is no longer a lost connection.
        g_bQuitting = true;
        return;
    }
    const char* text = values[static_cast<std::size_t>(index)].c_str();
    if (IsNumericAddress(text)) {
        parseNumeric(text, &CApp::chosenServerAddress, &CApp::chosenServerPort);
        return;
    }
    std::uint8_t a, b, c, d;
    ResolveServerAddress(text, &a, &b, &c, &d, &CApp::chosenServerPort);
    CApp::chosenServerAddress = (std::uint32_t{a} << 24) | (std::uint32_t{b} << 16) | (std::uint32_t{c} << 8) | d;
}

bool CApp::ConnectLoginServer() {
    g_bConnectionExpected = true;
    if (!g_pClientSock) {
        QXReport::error("CApp::ConnectLoginServer: no connection object.\n");
        g_bConnectionExpected = false;
        return false;
    }
    if (g_pClientSock->IsOpen()) return true;

    std::srand(platform::GetTickCount());
    bool connected = connectOverList(0);
    const int mainCount = static_cast<int>(cfg::LoginServer.size());
    cfg::LoginServerIndex = mainCount > 0 ? Random(mainCount) : 0;
    if (!connected) connected = connectOverList(1);
    if (!connected) g_bConnectionExpected = false;
    return connected;
}
