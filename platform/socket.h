#pragma once
// IPv4 TCP sockets in the shape of the version 1.1 socket library the connections are written
// against: start-up and clean-up, handles, select over small sets, and errors by number.
// Addresses and ports are in host order throughout.
#include <cstdint>

namespace platform {

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

// The error numbers WSAGetLastError reports.
enum : int {
    WSAEINTR = 10004,
    WSAEACCES = 10013,
    WSAEFAULT = 10014,
    WSAEINVAL = 10022,
    WSAEMFILE = 10024,
    WSAEWOULDBLOCK = 10035,
    WSAEINPROGRESS = 10036,
    WSAEALREADY = 10037,
    WSAENOTSOCK = 10038,
    WSAEMSGSIZE = 10040,
    WSAEPROTOTYPE = 10041,
    WSAEOPNOTSUPP = 10045,
    WSAEAFNOSUPPORT = 10047,
    WSAEADDRINUSE = 10048,
    WSAEADDRNOTAVAIL = 10049,
    WSAENETDOWN = 10050,
    WSAENETUNREACH = 10051,
    WSAENETRESET = 10052,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOBUFS = 10055,
    WSAEISCONN = 10056,
    WSAENOTCONN = 10057,
    WSAESHUTDOWN = 10058,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAEHOSTUNREACH = 10065,
    WSANOTINITIALISED = 10093,
};

inline constexpr std::uint32_t kLoopbackAddress = 0x7F000001; // 127.0.0.1

struct WSADATA {
    std::uint16_t wVersion = 0;
    std::uint16_t wHighVersion = 0;
    char szDescription[257] = {};
    char szSystemStatus[129] = {};
};

// Counted: every successful start-up needs its clean-up. Sockets can be made only while started.
int WSAStartup(std::uint16_t version, WSADATA* data);
int WSACleanup();
// The last error of this thread.
int WSAGetLastError();

// A TCP stream socket (AF_INET, SOCK_STREAM).
SOCKET socket();
int closesocket(SOCKET s);
// Connects, blocking at most timeoutMs (WSAETIMEDOUT after it); the socket is blocking afterwards.
int connect(SOCKET s, std::uint32_t address, std::uint16_t port, int timeoutMs);
// One step of a non-blocking connect, as the socket library reports it: 0 when connected at once;
// else SOCKET_ERROR with WSAEWOULDBLOCK when started, WSAEALREADY while still pending, WSAEISCONN
// once connected, or the error that ended the attempt (which the socket then no longer holds).
int connectNonBlocking(SOCKET s, std::uint32_t address, std::uint16_t port);
// The error the socket holds (a finished connect's failure), cleared by reading it; 0 when none.
int pendingError(SOCKET s);
int bind(SOCKET s, std::uint32_t address, std::uint16_t port);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, std::uint32_t* address, std::uint16_t* port);
int getsockname(SOCKET s, std::uint32_t* address, std::uint16_t* port);
// Bytes sent or received, or SOCKET_ERROR; a receive of 0 means the peer closed.
int send(SOCKET s, const void* data, int length);
int recv(SOCKET s, void* data, int length);
// Bytes sent on a stream socket that its peer has not yet acknowledged, or SOCKET_ERROR. On loopback
// a byte acknowledged is a byte the peer can read.
int unacknowledgedBytes(SOCKET s);
// The blocking mode (FIONBIO) and TCP_NODELAY.
int setNonBlocking(SOCKET s, bool on);
int setNoDelay(SOCKET s, bool on);
// SO_REUSEADDR.
int setReuseAddress(SOCKET s, bool on);

// A UDP socket (AF_INET, SOCK_DGRAM) whose port others may bind too (SO_REUSEADDR), so that two
// clients on one machine can ping at once.
SOCKET udpSocket();
int sendto(SOCKET s, const void* data, int length, std::uint32_t address, std::uint16_t port);
// One datagram, cut to length; the sender's address and port.
int recvfrom(SOCKET s, void* data, int length, std::uint32_t* address, std::uint16_t* port);

int gethostname(char* name, int size);
// The first IPv4 address of the host; false when the name does not resolve.
bool gethostbyname(const char* name, std::uint32_t* address);
// Every IPv4 address of the host (at most max, each once, in the resolver's order); 0 when the name
// does not resolve.
int gethostaddresses(const char* name, std::uint32_t* addresses, int max);

// The user who owns the listening TCP socket at address and port on this machine (the far end of a
// loopback connection; Linux reads its socket tables under /proc), a listener on every address
// counting too; -1 when none is found.
long ListenerOwner(std::uint32_t address, std::uint16_t port);
// The user this process runs as.
long CurrentUser();

// A small set of sockets for select.
struct SocketSet {
    int count = 0;
    SOCKET sockets[16] = {};
};
void FdZero(SocketSet* set);
void FdSet(SOCKET s, SocketSet* set);
bool FdIsSet(SOCKET s, const SocketSet* set);

// Waits up to timeoutMs (0 polls); each given set keeps only its ready sockets. The count of
// ready sockets, or SOCKET_ERROR. A socket with a pending error is in the exception set.
int select(SocketSet* readSet, SocketSet* writeSet, SocketSet* exceptSet, int timeoutMs);

} // namespace platform
