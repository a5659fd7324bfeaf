/*
 * Runs a second connection beside the game connection and turns its byte stream into UTF-16
 * messages. SelectPoll drives it: it receives into receive_, sends from send_ through Flush, then
 * lets ProcessIncoming cut out messages and pass them to the line handler. QueueMessage only fills
 * send_, so text waits there for a later send. Errors go through Lost, which closes the socket and
 * leaves it to Reopen whether to try again.
 */
#include "net/GMSSock.h"

#include "core/QXReport.h"
#include "platform/clock.h"

#include <algorithm>
#include <cstring>
#include <string>

CGMSSock* g_pGMSSock = nullptr;
int OwnMessengerNumber = -1;

namespace {

// Seconds since 1970 of the last re-open attempt.
std::time_t g_lastReopen = 0;
CGMSSock::ConnectStep g_connectStep;
GMSLineHandler g_lineHandler = nullptr;
// The object handing messages to the line handler, cleared should a handler delete it.
const CGMSSock* g_delivering = nullptr;

bool shippedConnectStep(std::uint16_t, platform::SOCKET&) { return true; }

// Both bytes must be zero, since a plain letter has one zero byte itself: A is 41 00.
bool zeroUnit(const std::uint8_t* p) { return p[0] == 0 && p[1] == 0; }

// The count is in bytes. The low byte comes first whatever the host's order, so 48 00 69 00 gives
// Hi.
std::u16string littleEndianUnits(const std::uint8_t* bytes, int count) {
    std::u16string text(static_cast<std::size_t>(count / 2), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return text;
}

} // namespace

void SetGMSLineHandler(GMSLineHandler handler) { g_lineHandler = handler; }

CGMSSock::CGMSSock() : receive_(kBufferSize), send_(kBufferSize) {
    QXReport::message("CGMSSock::CGMSSock(): begin.\n");
    localAddress_ = LookUpLocalAddress();
}

CGMSSock::~CGMSSock() {
    if (g_delivering == this) g_delivering = nullptr;
    // The pause between re-opens belongs to this connection; a new one may open at once.
    if (g_pGMSSock == this) g_lastReopen = 0;
}

void CGMSSock::SetConnectStep(ConnectStep step) { g_connectStep = std::move(step); }

// Only the received bytes are dropped; those queued in send_ stay.
bool CGMSSock::Connect(std::uint16_t port) {
    Close();
    // What came on an old connection is no part of the new stream.
    receiveCount_ = 0;
    platform::SOCKET opened = platform::INVALID_SOCKET;
    const bool ok = g_connectStep ? g_connectStep(port, opened) : shippedConnectStep(port, opened);
    // Stored whatever the step answered, so a true result does not prove that a socket is open;
    // IsOpen tells.
    m_sock = opened;
    if (IsOpen()) SetNonBlocking();
    return ok;
}

void CGMSSock::Reopen() {
    if (!g_pClientSock || !g_pClientSock->IsOpen() || OwnMessengerNumber < 0) return;
    const std::time_t now = platform::CurrentTime();
    // After an attempt at second 1000, calls up to 1060 return here and 1061 is the first to try
    // again.
    if (g_lastReopen >= now - kReopenInterval) return;
    if (!g_pGMSSock) g_pGMSSock = new CGMSSock;
    g_pGMSSock->Connect(kServicePort);
    // Set whether or not the attempt worked, so a failure also waits out the interval.
    g_lastReopen = now;
}

// Reopen may decline, so the socket can be closed afterwards; callers return at once or test
// IsOpen.
void CGMSSock::Lost(const char* method, const char* reason) {
    QXReport::warning("CGMSSock::%s: %s; closing the connection.\n", method, reason);
    Close();
    Reopen();
}

void CGMSSock::SelectPoll() {
    if (!IsOpen()) {
        if (!g_bQuitting) Reopen();
        return;
    }
    platform::SocketSet readSet, writeSet, exceptSet;
    platform::FdSet(m_sock, &readSet);
    platform::FdSet(m_sock, &exceptSet);
    const bool wantWrite = sendCount_ > 0;
    if (wantWrite) platform::FdSet(m_sock, &writeSet);
    if (platform::select(&readSet, wantWrite ? &writeSet : nullptr, &exceptSet, 0) == platform::SOCKET_ERROR) return;

    if (platform::FdIsSet(m_sock, &exceptSet)) return Lost("SelectPoll", "socket exception");
    // With a full buffer recv would be asked for 0 bytes and could return 0, which the next test
    // takes for a closed connection.
    if (platform::FdIsSet(m_sock, &readSet) && receiveCount_ < kBufferSize) {
        const int n = platform::recv(m_sock, receive_.data() + receiveCount_, kBufferSize - receiveCount_);
        if (n == 0) return Lost("SelectPoll", "closed by the service");
        if (n == platform::SOCKET_ERROR) {
            const int error = platform::WSAGetLastError();
            // Would-block only means that nothing has arrived, so the poll goes on to sending.
            if (error != platform::WSAEWOULDBLOCK) {
                CClientSock::DebugPrintError(error);
                return Lost("SelectPoll", "receive failed");
            }
        } else {
            receiveCount_ += n;
        }
    }
    if (wantWrite && platform::FdIsSet(m_sock, &writeSet)) {
        Flush();
        // Flush may have lost the connection. If it was re-opened at once, receiveCount_ is 0 and
        // nothing more is processed.
        if (!IsOpen()) return;
    }
    if (receiveCount_ >= 1) ProcessIncoming();
}

bool CGMSSock::Flush() {
    if (!IsOpen()) {
        if (!g_bQuitting) Reopen();
        return false;
    }
    if (sendCount_ == 0) return false;
    const int n = platform::send(m_sock, send_.data(), sendCount_);
    if (n == platform::SOCKET_ERROR) {
        const int error = platform::WSAGetLastError();
        if (error == platform::WSAEWOULDBLOCK) return true;
        CClientSock::DebugPrintError(error);
        Lost("Flush", "send failed");
        return false;
    }
    // The ranges may overlap, hence memmove. With 100 bytes queued and 60 sent, the last 40 move
    // to the front and the answer is true.
    std::memmove(send_.data(), send_.data() + n, static_cast<std::size_t>(sendCount_ - n));
    sendCount_ -= n;
    return sendCount_ > 0;
}

// Steps by whole units from the front of the buffer, so an odd last byte waits for its partner.
// The bytes 41 00 00 00 00 00 42 deliver A, drop both zero units and keep 42.
void CGMSSock::ProcessIncoming() {
    int scan = 0;
    while (receiveCount_ - scan >= 2 && scan < kBufferSize) {
        if (!zeroUnit(receive_.data() + scan)) {
            scan += 2;
            continue;
        }
        int end = scan + 2;
        while (receiveCount_ - end >= 2 && zeroUnit(receive_.data() + end)) end += 2;
        // Copied out first: the handler may queue, poll or even delete this connection.
        const std::u16string line = littleEndianUnits(receive_.data(), scan);
        std::memmove(receive_.data(), receive_.data() + end, static_cast<std::size_t>(receiveCount_ - end));
        receiveCount_ -= end;
        scan = 0;
        // A zero unit at the front, such as the rest of a run split between two receives, makes no
        // message.
        if (line.empty()) continue;
        g_delivering = this;
        if (g_lineHandler)
            g_lineHandler(line);
        else
            GMSHandleLine(line);
        // The destructor clears g_delivering, so after a deletion no member is touched. A nested
        // call that delivered messages clears it too, and has then already worked through the
        // buffer.
        if (g_delivering != this) return;
        g_delivering = nullptr;
    }
    if (receiveCount_ >= kBufferSize) {
        // A full buffer with no end of message would wait for ever.
        QXReport::error("CGMSSock::ProcessIncoming: %d bytes without the end of a message.\n", receiveCount_);
        receiveCount_ = 0;
        Lost("ProcessIncoming", "no end of message in a full buffer");
    }
}

std::span<const std::uint8_t> CGMSSock::Queued() const {
    return {send_.data(), static_cast<std::size_t>(sendCount_)};
}

// Only stores the bytes; ProcessIncoming must run to deliver them.
int CGMSSock::PlaceReceived(std::span<const std::uint8_t> bytes) {
    const std::size_t n = std::min(bytes.size(), static_cast<std::size_t>(kBufferSize - receiveCount_));
    std::memcpy(receive_.data() + receiveCount_, bytes.data(), n);
    receiveCount_ += static_cast<int>(n);
    return static_cast<int>(n);
}

bool CGMSSock::QueueMessage(std::u16string_view text) {
    // A zero inside the text would end the message early on the wire. Without one, find gives npos
    // and the whole text stays.
    text = text.substr(0, text.find(u'\0'));
    const std::size_t bytes = (text.size() + 1) * 2;
    const std::size_t room = static_cast<std::size_t>(kBufferSize - sendCount_);
    // All or nothing, because a partial message without its zero would run into the next. Hi needs
    // 6 bytes.
    if (bytes > room) {
        QXReport::error("CGMSSock::QueueMessage: a message of %zu bytes does not fit in the %zu free; dropped.\n", bytes,
                        room);
        return false;
    }
    std::uint8_t* to = send_.data() + sendCount_;
    for (const char16_t unit : text) {
        *to++ = static_cast<std::uint8_t>(unit & 0xFF);
        *to++ = static_cast<std::uint8_t>(unit >> 8);
    }
    *to++ = 0;
    *to++ = 0;
    sendCount_ += static_cast<int>(bytes);
    return true;
}
