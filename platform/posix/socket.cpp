/*
 * Gives IPv4 sockets a Winsock-shaped interface on top of the POSIX calls. Addresses and ports
 * cross it in host byte order and are swapped just before or after the system call. A failing
 * socket call usually stores a translated code for its thread through fail and returns
 * SOCKET_ERROR, and WSAGetLastError hands that code out. Sockets can be created only while
 * WSAStartup calls outnumber WSACleanup calls. The last part reads the kernel's TCP tables to tell
 * which user owns a listener.
 */
#include "platform/socket.h"

#include "platform/internal.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace platform {
namespace {

// Startups not yet matched by a cleanup; it never drops below zero.
std::atomic<int> g_startups{0};
// One per thread, so a failure elsewhere cannot overwrite it. Success does not clear it: it means
// something only right after a failed call.
thread_local int g_lastError = 0;

// Several errno values share one code, and an unlisted one becomes WSAEINVAL, so the original
// cannot be recovered from the result.
int toWsaError(int e) {
    switch (e) {
    case EINTR: return WSAEINTR;
    case EACCES: case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: case ENFILE: return WSAEMFILE;
#if EAGAIN != EWOULDBLOCK
    // Where both names have one value, as on Linux, a second label would be a duplicate case and
    // would not compile.
    case EAGAIN:
#endif
    case EWOULDBLOCK: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEINPROGRESS;
    case EALREADY: return WSAEALREADY;
    case EBADF: case ENOTSOCK: return WSAENOTSOCK;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    // Sending on a closed connection gives EPIPE; callers see it as a reset.
    case ECONNRESET: case EPIPE: return WSAECONNRESET;
    case ENOBUFS: case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: case EHOSTDOWN: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
    }
}

int fail(int wsaError) {
    g_lastError = wsaError;
    return SOCKET_ERROR;
}

// Must come directly after the failed call, before anything else can change errno.
int failErrno() { return fail(toWsaError(errno)); }

sockaddr_in makeAddress(std::uint32_t address, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    return a;
}

// Returns poll's own result: positive when something happened, 0 on timeout, negative with errno
// set. Positive does not prove success, since poll also wakes for errors and hang-ups.
int waitWritable(SOCKET s, int timeoutMs) {
    pollfd p{s, POLLOUT, 0};
    for (;;) {
        const int r = ::poll(&p, 1, timeoutMs);
        if (r >= 0 || errno != EINTR) return r;
    }
}

} // namespace

int WSAStartup(std::uint16_t version, WSADATA* data) {
    if (data) {
        *data = WSADATA{};
        data->wVersion = version;
        data->wHighVersion = 0x0101;
        std::snprintf(data->szDescription, sizeof data->szDescription, "POSIX sockets");
        std::snprintf(data->szSystemStatus, sizeof data->szSystemStatus, "Running");
    }
    ++g_startups;
    return 0;
}

int WSACleanup() {
    int n = g_startups.load();
    // A failed exchange reloads n, so the test for zero is repeated. With a count of 1 and two
    // threads, one takes it to 0 and the other sees 0 and gets WSANOTINITIALISED.
    while (n > 0 && !g_startups.compare_exchange_weak(n, n - 1)) {
    }
    return n > 0 ? 0 : fail(WSANOTINITIALISED);
}

int WSAGetLastError() { return g_lastError; }

SOCKET socket() {
    if (g_startups.load() <= 0) return fail(WSANOTINITIALISED);
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return s < 0 ? failErrno() : s;
}

SOCKET udpSocket() {
    if (g_startups.load() <= 0) return fail(WSANOTINITIALISED);
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return failErrno();
    // Lets several sockets that set this option bind the same UDP port. The result is ignored, as
    // the socket works without it.
    const int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    return s;
}

int sendto(SOCKET s, const void* data, int length, std::uint32_t address, std::uint16_t port) {
    // A negative length would turn into a huge size_t in the cast below.
    if (length < 0) return fail(WSAEINVAL);
    const sockaddr_in a = makeAddress(address, port);
    for (;;) {
        const ssize_t n = ::sendto(s, data, static_cast<std::size_t>(length), MSG_NOSIGNAL,
                                   reinterpret_cast<const sockaddr*>(&a), sizeof a);
        if (n >= 0) return static_cast<int>(n);
        if (errno != EINTR) return failErrno();
    }
}

int recvfrom(SOCKET s, void* data, int length, std::uint32_t* address, std::uint16_t* port) {
    if (length < 0) return fail(WSAEINVAL);
    sockaddr_in a{};
    socklen_t size = sizeof a;
    for (;;) {
        const ssize_t n = ::recvfrom(s, data, static_cast<std::size_t>(length), 0, reinterpret_cast<sockaddr*>(&a), &size);
        if (n >= 0) {
            // The sender is written only on success, and either pointer may be null.
            if (address) *address = ntohl(a.sin_addr.s_addr);
            if (port) *port = ntohs(a.sin_port);
            return static_cast<int>(n);
        }
        if (errno != EINTR) return failErrno();
    }
}

// Not repeated on EINTR: Linux has already released the descriptor, and a second close could hit
// one that another thread has just been given.
int closesocket(SOCKET s) { return ::close(s) == 0 ? 0 : failErrno(); }

// Connects with a time limit by making the socket non-blocking for the attempt and waiting in
// poll. A negative timeout waits without limit. The socket is left in blocking mode, whatever mode
// it came in.
int connect(SOCKET s, std::uint32_t address, std::uint16_t port, int timeoutMs) {
    if (setNonBlocking(s, true) != 0) return SOCKET_ERROR;
    const sockaddr_in a = makeAddress(address, port);
    int result = 0;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        if (errno != EINPROGRESS) {
            result = failErrno();
        } else {
            const int ready = waitWritable(s, timeoutMs);
            // A socket turns writable when the attempt ends either way; SO_ERROR tells success (0)
            // from failure.
            int error = 0;
            socklen_t length = sizeof error;
            if (ready < 0) result = failErrno();
            else if (ready == 0) result = fail(WSAETIMEDOUT);
            else if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) != 0) result = failErrno();
            else if (error != 0) result = fail(toWsaError(error));
        }
    }
    // Runs after failures too. If it fails itself, a connection that succeeded is still reported
    // as an error.
    if (setNonBlocking(s, false) != 0 && result == 0) result = SOCKET_ERROR;
    return result;
}

// Meant to be called repeatedly on a socket that is already non-blocking: the first call normally
// gives WSAEWOULDBLOCK, later ones WSAEALREADY until the attempt ends in 0 or an error.
int connectNonBlocking(SOCKET s, std::uint32_t address, std::uint16_t port) {
    const sockaddr_in a = makeAddress(address, port);
    for (;;) {
        if (::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return 0;
        if (errno == EINTR) continue;
        if (errno == EINPROGRESS) return fail(WSAEWOULDBLOCK);
        if (errno == EALREADY) {
            // A finished failure shows as the socket's error while the attempt still looks pending.
            const int pending = pendingError(s);
            return fail(pending != 0 ? pending : WSAEALREADY);
        }
        return failErrno();
    }
}

// Returns the code itself, 0 for none, and leaves the thread's last error alone. Reading SO_ERROR
// also clears it, so a failure is told once.
int pendingError(SOCKET s) {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return toWsaError(errno);
    return error == 0 ? 0 : toWsaError(error);
}

// Address 0 means every local interface. Port 0 lets the kernel choose one, which getsockname then
// reveals.
int bind(SOCKET s, std::uint32_t address, std::uint16_t port) {
    const sockaddr_in a = makeAddress(address, port);
    return ::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 ? 0 : failErrno();
}

int listen(SOCKET s, int backlog) { return ::listen(s, backlog) == 0 ? 0 : failErrno(); }

// The new socket is closed on exec from the start; on Linux it does not inherit the listener's
// non-blocking mode.
SOCKET accept(SOCKET s, std::uint32_t* address, std::uint16_t* port) {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    const int c = ::accept4(s, reinterpret_cast<sockaddr*>(&a), &length, SOCK_CLOEXEC);
    if (c < 0) return failErrno();
    if (address) *address = ntohl(a.sin_addr.s_addr);
    if (port) *port = ntohs(a.sin_port);
    return c;
}

int getsockname(SOCKET s, std::uint32_t* address, std::uint16_t* port) {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0) return failErrno();
    if (address) *address = ntohl(a.sin_addr.s_addr);
    if (port) *port = ntohs(a.sin_port);
    return 0;
}

// May take fewer bytes than asked, so the caller must look at the count and send the rest.
int send(SOCKET s, const void* data, int length) {
    if (length < 0) return fail(WSAEINVAL);
    for (;;) {
        // No signal for a peer that has gone; the error is reported instead.
        const ssize_t n = ::send(s, data, static_cast<std::size_t>(length), MSG_NOSIGNAL);
        if (n >= 0) return static_cast<int>(n);
        if (errno != EINTR) return failErrno();
    }
}

// On Linux this counts what the TCP peer has not acknowledged, including bytes not sent yet.
int unacknowledgedBytes(SOCKET s) {
    int n = 0;
    return ::ioctl(s, SIOCOUTQ, &n) == 0 ? n : failErrno();
}

// With a positive length, 0 means that the peer has closed its sending side, not that there is no
// data yet.
int recv(SOCKET s, void* data, int length) {
    if (length < 0) return fail(WSAEINVAL);
    for (;;) {
        const ssize_t n = ::recv(s, data, static_cast<std::size_t>(length), 0);
        if (n >= 0) return static_cast<int>(n);
        if (errno != EINTR) return failErrno();
    }
}

int setNonBlocking(SOCKET s, bool on) {
    // The current flags are read first so that only O_NONBLOCK changes.
    const int flags = ::fcntl(s, F_GETFL, 0);
    if (flags < 0) return failErrno();
    const int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return ::fcntl(s, F_SETFL, wanted) == 0 ? 0 : failErrno();
}

int setNoDelay(SOCKET s, bool on) {
    const int value = on ? 1 : 0;
    return ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) == 0 ? 0 : failErrno();
}

// For a listener this has to precede bind to matter; it allows binding while old connections on
// the port linger in TIME_WAIT.
int setReuseAddress(SOCKET s, bool on) {
    const int value = on ? 1 : 0;
    return ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &value, sizeof value) == 0 ? 0 : failErrno();
}

int gethostname(char* name, int size) {
    if (!name || size <= 0) return fail(WSAEFAULT);
    if (::gethostname(name, static_cast<std::size_t>(size)) != 0) return failErrno();
    // A name cut to fit may come back without a terminator.
    name[size - 1] = '\0';
    return 0;
}

bool gethostbyname(const char* name, std::uint32_t* address) {
    if (!name || !address) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) return false;
    *address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(found);
    return true;
}

int gethostaddresses(const char* name, std::uint32_t* addresses, int max) {
    if (!name || !addresses || max <= 0) return 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type, getaddrinfo would list each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0) return 0;
    int count = 0;
    for (const addrinfo* a = found; a && count < max; a = a->ai_next) {
        const std::uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
        bool seen = false;
        // Keeps the resolver's order and drops repeats: A, B, A yields two entries.
        for (int i = 0; i < count; ++i) seen = seen || addresses[i] == address;
        if (!seen) addresses[count++] = address;
    }
    ::freeaddrinfo(found);
    return count;
}

void FdZero(SocketSet* set) { set->count = 0; }

void FdSet(SOCKET s, SocketSet* set) {
    if (FdIsSet(s, set)) return;
    // A socket that finds the set full is dropped without notice.
    if (set->count < static_cast<int>(std::size(set->sockets))) set->sockets[set->count++] = s;
}

bool FdIsSet(SOCKET s, const SocketSet* set) {
    for (int i = 0; i < set->count; ++i)
        if (set->sockets[i] == s) return true;
    return false;
}

// Does select's work with poll. The sets are merged into one poll list, then each is cut down to
// its ready sockets. On timeout they come back empty with result 0; on an error they stay as they
// were.
int select(SocketSet* readSet, SocketSet* writeSet, SocketSet* exceptSet, int timeoutMs) {
    constexpr int kMax = 48;
    // The sets together must not name more than 48 different sockets.
    pollfd polls[kMax];
    int n = 0;
    auto add = [&](const SocketSet* set, short events) {
        if (!set) return;
        for (int i = 0; i < set->count; ++i) {
            int j = 0;
            while (j < n && polls[j].fd != set->sockets[i]) ++j;
            // One entry per socket: a socket in both the read and write sets is polled once, for
            // POLLIN and POLLOUT together.
            if (j == n) polls[n++] = pollfd{set->sockets[i], 0, 0};
            polls[j].events = static_cast<short>(polls[j].events | events);
        }
    };
    add(readSet, POLLIN);
    add(writeSet, POLLOUT);
    add(exceptSet, POLLPRI);
    int r;
    do {
        r = ::poll(polls, static_cast<nfds_t>(n), timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return failErrno();
    // Concerns only a positive timeout that passed in full; a zero timeout is a mere look and does
    // not count.
    if (r == 0 && timeoutMs > 0) detail::waitRanOut(static_cast<std::uint32_t>(timeoutMs));

    int ready = 0;
    auto keep = [&](SocketSet* set, short events) {
        if (!set) return;
        SocketSet kept;
        for (int i = 0; i < set->count; ++i)
            for (int j = 0; j < n; ++j)
                if (polls[j].fd == set->sockets[i] && (polls[j].revents & events)) {
                    kept.sockets[kept.count++] = set->sockets[i];
                    // Counted per set, as select does: a socket both readable and writable adds
                    // two.
                    ++ready;
                }
        *set = kept;
    };
    // A hang-up counts as readable, so that the caller's recv runs and finds the end of the
    // stream.
    keep(readSet, POLLIN | POLLHUP);
    keep(writeSet, POLLOUT);
    // poll reports POLLERR and POLLNVAL unasked, which is how a refused connection reaches this
    // set.
    keep(exceptSet, POLLPRI | POLLERR | POLLNVAL);
    return ready;
}

namespace {

// The kernel prints the state in hex; 0A is TCP_LISTEN.
constexpr const char* kListenState = "0A";

// One table ("/proc/net/tcp" or "tcp6"): the owner of the listener on the address (host order) or
// on every address, the exact one first; -1 when none.
long listenerIn(const char* table, bool v6, std::uint32_t address, std::uint16_t port) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line); // the heading
    // A wildcard match is only remembered, as an exact one may follow further down.
    long wildcard = -1;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits;
        long uid = -1;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) continue;
        const std::size_t colon = local.find(':');
        if (state != kListenState || colon == std::string::npos) continue;
        // The port is hex in ordinary digit order: 8080 appears as 1F90.
        if (std::stoul(local.substr(colon + 1), nullptr, 16) != port) continue;
        const std::string hex = local.substr(0, colon);
        // The kernel prints each 32-bit word of the address as it lies in memory.
        auto word = [&](std::size_t i) {
            return ntohl(static_cast<std::uint32_t>(std::stoul(hex.substr(i * 8, 8), nullptr, 16)));
        };
        std::uint32_t v4 = 0;
        bool any = false, same = false;
        if (!v6 && hex.size() == 8) {
            v4 = word(0);
            any = v4 == 0;
            same = v4 == address;
        } else if (v6 && hex.size() == 32) {
            // Only the unspecified address and the IPv4-mapped form accept an IPv4 peer.
            const std::uint32_t w0 = word(0), w1 = word(1), w2 = word(2), w3 = word(3);
            any = (w0 | w1 | w2 | w3) == 0;
            same = w0 == 0 && w1 == 0 && w2 == 0x0000FFFF && w3 == address;
        }
        if (same) return uid;
        if (any && wildcard < 0) wildcard = uid;
    }
    return wildcard;
}

} // namespace

// Any match in the IPv4 table, even a wildcard, wins over the IPv6 one. A table that cannot be
// opened counts as having no listener.
long ListenerOwner(std::uint32_t address, std::uint16_t port) {
    const long v4 = listenerIn("/proc/net/tcp", false, address, port);
    return v4 >= 0 ? v4 : listenerIn("/proc/net/tcp6", true, address, port);
}

// The real user id, comparable with what ListenerOwner returns.
long CurrentUser() { return static_cast<long>(::getuid()); }

} // namespace platform
