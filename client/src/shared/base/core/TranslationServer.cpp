/*
 * Keeps one TCP link to a translation program on the local host and matches its replies to the
 * requests by text id. The setters fill a single shared state, install starts or finds the program
 * and tries briefly to connect, and update, called again and again, goes on connecting or reads
 * replies. translate queues a request and sends it at once; the answer arrives in a later update,
 * which stores it and runs the callback. Settings have to be made before install, and the two
 * languages before translate.
 */
#include "core/TranslationServer.h"

#include "core/CApp.h"
#include "core/LanguageManager.h"
#include "core/QXReport.h"
#include "core/Utilities.h"
#include "net/TcpSocket.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/markers.h"
#include "platform/process.h"
#include "platform/socket.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr std::size_t kHeadBytes = 12;
constexpr int kConnectStepMs = 10;

// One text on its way. It stays in the queue after its answer, so that resultOf can still find it;
// shutdown drops it. An absent prefix is kept apart from an empty one because the callback gets
// null for the first.
struct Request {
    LanguageTranslationServer::Callback callback = nullptr;
    void* userData = nullptr;
    int value = 0;
    char target[4] = {}, source[4] = {};
    std::u16string text;
    std::optional<std::u16string> prefix, result;
    int textId = 0;
    bool translated = false;
};

// installed only says that install has run. started means there is a program to connect to, and
// connected that its listener also passed the check. process is above 0 only for a program started
// here.
struct State {
    bool installed = false, enabled = false, started = false, connected = false;
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    std::string engineName;
    char marker[16] = {};
    char glossaries = 0, documentType = 0;
    char userCode[4] = {}, targetCode[4] = {};
    long process = -1;
    std::unique_ptr<TcpSocket> socket;
    std::deque<Request> requests; // newest first
    int nextId = 1;
    std::vector<std::uint8_t> sendBuffer, received;
    std::uint32_t lastSocketTick = 0;
    bool silenceLogged = false;
};

State& state() {
    static auto* s = new State(); // outlives the exit list
    return *s;
}

// Keeps at most three characters and fills the rest with zeros, so languageWord can read the third
// one of a two-letter code.
void keepCode(char (&dst)[4], const char* code) {
    std::memset(dst, 0, sizeof dst);
    std::snprintf(dst, sizeof dst, "%.3s", code ? code : "");
}

// Only the first two letters count, in either case: "ENU" and "eng" are the same language.
bool sameLanguage(const char* a, const char* b) {
    for (int i = 0; i < 2; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

bool ownListener(std::uint32_t address, std::uint16_t port) {
    return platform::ListenerOwner(address, port) == platform::CurrentUser();
}

void put32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The language number fills the low 16 bits and the third letter the bits from 16 up: a code
// ending in "u" gives 0x0075 in the high half, a two-letter code 0.
std::uint32_t languageWord(const char* code) {
    const auto third = static_cast<std::uint32_t>(static_cast<unsigned char>(code[2]));
    return (third << 16) | static_cast<std::uint32_t>(LanguageManager::getLanguageNumber(code) & 0xFFFF);
}

// The bytes received so far go too, since the rest of a cut-off reply will not come over the next
// connection. Setting the tick back one interval lets the next connectStep make a socket at once.
void dropConnection(const char* why) {
    State& s = state();
    QXReport::warning("LanguageTranslationServer::update: %s; connecting again.\n", why);
    s.socket.reset();
    s.connected = false;
    s.received.clear();
    s.lastSocketTick = platform::GetTickCount() - LanguageTranslationServer::kRetryIntervalMs;
}

// One step of connecting: a new socket at most once a second, and only while something listens, so
// that a program that is not ready yet fills no log; a pending connect is looked at every time.
void connectStep() {
    State& s = state();
    if (s.connected || !s.started) return;
    const std::uint32_t now = platform::GetTickCount();
    if (!s.socket || !s.socket->IsOpen()) {
        // Unsigned subtraction gives the right interval even after the tick counter has wrapped.
        if (now - s.lastSocketTick < LanguageTranslationServer::kRetryIntervalMs) return;
        s.socket.reset();
        // Set before the look for a listener, so that this look also happens at most once per
        // interval.
        s.lastSocketTick = now;
        if (platform::ListenerOwner(s.address, s.port) < 0) return;
        s.socket = std::make_unique<TcpSocket>(s.address, s.port);
    }
    if (!s.socket->Connect()) return;
    // The program receives every line of others' speech and chooses what is shown as their words.
    if (!LanguageTranslationServer::listenerCheck(s.address, s.port)) {
        QXReport::error("LanguageTranslationServer::connect: the listener on port %u belongs to another user; "
                        "the link stays off.\n",
                        s.port);
        s.socket.reset();
        // Ends all further attempts: connectStep and translate both give up without started.
        // process is kept, so shutdown still ends a program started here.
        s.started = false;
        return;
    }
    s.connected = true;
    QXReport::message("LanguageTranslationServer::connect: connected to port %u.\n", s.port);
}

// The request is the id, the target and the source language as little-endian 32-bit words, then
// the text as little-endian UTF-16 with a 0 unit: "Hi" takes 12 + 6 = 18 bytes. The buffer only
// grows, so exactly the computed number of bytes is sent from it.
bool sendRequest(const Request& r) {
    State& s = state();
    if (!s.connected) return false;
    const std::size_t bytes = kHeadBytes + 2 * (r.text.size() + 1);
    if (s.sendBuffer.size() < bytes) s.sendBuffer.resize(bytes);
    std::uint8_t* b = s.sendBuffer.data();
    put32(b, static_cast<std::uint32_t>(r.textId));
    put32(b + 4, languageWord(r.target));
    put32(b + 8, languageWord(r.source));
    std::size_t at = kHeadBytes;
    for (char16_t unit : r.text) {
        b[at++] = static_cast<std::uint8_t>(unit);
        b[at++] = static_cast<std::uint8_t>(unit >> 8);
    }
    b[at++] = 0;
    b[at++] = 0;
    if (s.socket->Send(std::span<const std::uint8_t>(b, bytes))) return true;
    dropConnection("a request did not go whole");
    return false;
}

struct Reply {
    int textId;
    std::u16string text;
};

// Cuts every whole reply from the bytes received so far: a 12-byte head, then the text up to its
// 0 unit. What is left waits for more bytes.
std::vector<Reply> cutReplies() {
    State& s = state();
    std::vector<Reply> replies;
    std::size_t start = 0;
    const std::vector<std::uint8_t>& b = s.received;
    while (b.size() - start >= kHeadBytes + 2) {
        // The search goes in steps of two from the end of the head, so two zero bytes from
        // neighbouring units never pass for the end. With "Hi" in the first reply, end stops at 16
        // and the next reply starts at 18.
        std::size_t end = start + kHeadBytes;
        while (end + 1 < b.size() && (b[end] | b[end + 1]) != 0) end += 2;
        // The 0 unit has not fully arrived; start stays on this head and the next call scans the
        // reply again.
        if (end + 1 >= b.size()) break;
        Reply r{static_cast<int>(b[start] | (b[start + 1] << 8) | (b[start + 2] << 16) |
                                 (static_cast<std::uint32_t>(b[start + 3]) << 24)),
                {}};
        for (std::size_t i = start + kHeadBytes; i < end; i += 2)
            r.text.push_back(static_cast<char16_t>(b[i] | (b[i + 1] << 8)));
        replies.push_back(std::move(r));
        start = end + 2;
    }
    s.received.erase(s.received.begin(), s.received.begin() + static_cast<std::ptrdiff_t>(start));
    return replies;
}

// Stores the answer and tells the asker. A reply with an unknown id is ignored, for instance one
// to a request that shutdown has dropped.
void deliver(const Reply& reply) {
    State& s = state();
    Request* request = nullptr;
    for (Request& r : s.requests)
        if (r.textId == reply.textId) {
            request = &r;
            break;
        }
    if (!request) return;
    if (request->translated) QXReport::warning("LanguageTranslationServer::Packet::update: Packet already translated!\n");
    // The stored result includes the prefix, while the callback gets prefix and translated text
    // separately.
    request->result = request->prefix.value_or(u"") + reply.text;
    request->translated = true;
    if (!request->callback) return;
    // Copies: the callback may ask for more translations or end the link.
    const auto callback = request->callback;
    void* const userData = request->userData;
    const int value = request->value;
    const std::optional<std::u16string> prefix = request->prefix;
    callback(userData, value, prefix ? prefix->c_str() : nullptr, reply.text.c_str());
}

} // namespace

LanguageTranslationServer::ListenerCheck LanguageTranslationServer::listenerCheck = &ownListener;

void LanguageTranslationServer::enable() { state().enabled = true; }
void LanguageTranslationServer::setServerAddress(std::uint32_t address) { state().address = address; }
void LanguageTranslationServer::setServerPort(std::uint16_t port) { state().port = port; }
void LanguageTranslationServer::setTranslatorName(const char* name) { state().engineName = name ? name : ""; }

void LanguageTranslationServer::setNFWMarker(const char* marker) {
    State& s = state();
    std::memset(s.marker, 0, sizeof s.marker);
    std::snprintf(s.marker, sizeof s.marker, "%s", marker ? marker : "");
}

// Only the first character is kept; null gives 0. The document type below works the same way.
void LanguageTranslationServer::setTopicalGlossaries(const char* text) { state().glossaries = text ? text[0] : 0; }
void LanguageTranslationServer::setDocumentType(const char* text) { state().documentType = text ? text[0] : 0; }

// Does nothing when already installed, so a new attempt needs shutdown first. installed is set at
// the end even if the link is disabled or no program could be started; isStarted and isConnected
// tell whether translations can be had.
void LanguageTranslationServer::install() {
    State& s = state();
    if (s.installed) return;
    if (s.enabled) {
        if (s.address == 0) s.address = kLoopbackAddress;
        if (s.port == 0) s.port = kDefaultPort;
        if (s.engineName.empty()) s.engineName = "QXTranslate";
        if (s.address != kLoopbackAddress) {
            ShowMessageBox("currently no support for translationServerIPAddress != 0x7f000001 (127.0.0.1)",
                           "LanguageTranslationServer::install:", false);
        } else if (platform::NamedMarker::Exists(kMarkerName)) {
            // Found running: connected to like a program of our own, but never ended by us.
            s.started = true;
            connect();
        } else if (const auto program = platform::FindPathNoCase(CApp::MakeInstallPath(kProgramName)); !program) {
            QXReport::message("LanguageTranslationServer::install: no '%s' in the install folder; texts stay "
                              "untranslated.\n",
                              kProgramName);
        } else {
            char portArg[16], folderArg[300];
            std::snprintf(portArg, sizeof portArg, "-p=%d", s.port);
            std::snprintf(folderArg, sizeof folderArg, "-d=%s", CApp::installPath);
            s.process = platform::SpawnProgram({*program, portArg, folderArg}, CApp::installPath);
            if (s.process > 0) {
                s.started = true;
                connect();
            } else {
                QXReport::error("LanguageTranslationServer::install: '%s' could not be started; texts stay "
                                "untranslated.\n",
                                kProgramName);
            }
        }
    }
    s.installed = true;
}

void LanguageTranslationServer::connect() {
    State& s = state();
    // Bounded: start-up never waits long on the program; update keeps trying afterwards.
    for (int waited = 0; !s.connected && s.started && waited <= kInstallConnectMs; waited += kConnectStepMs) {
        s.lastSocketTick = platform::GetTickCount() - kRetryIntervalMs; // every step may make a socket
        connectStep();
        if (!s.connected && s.started) platform::Sleep(kConnectStepMs);
    }
    if (!s.connected && s.started && !s.silenceLogged) {
        // shutdown leaves this flag alone, so the warning comes once until reset.
        s.silenceLogged = true;
        QXReport::warning("LanguageTranslationServer::connect: the translation program does not answer on port %u; "
                          "texts stay untranslated until it does.\n",
                          s.port);
    }
}

void LanguageTranslationServer::setUserLanguageCode(const char* code) {
    if (!code) {
        ShowMessageBox("! ul. not setting user language code", "LanguageTranslationServer::setUserLanguageCode:",
                       false);
        return;
    }
    keepCode(state().userCode, code);
}

bool LanguageTranslationServer::setTargetLanguage(const char* code) {
    State& s = state();
    // A refused code leaves the earlier target language in place.
    if (!code || !code[0] || sameLanguage(code, s.userCode)) return false;
    keepCode(s.targetCode, code);
    return true;
}

int LanguageTranslationServer::translate(const char16_t* prefix, const char16_t* text, Callback callback,
                                         void* userData, int value) {
    State& s = state();
    // Without a connection nothing would answer: the caller shows the text at once.
    if (!s.installed || !s.enabled || !s.started || !s.connected) return -1;
    // The languages are compared again because the user's code may have changed since the target
    // was set.
    if (!s.targetCode[0] || sameLanguage(s.targetCode, s.userCode) || !text) return -1;
    Request r;
    r.callback = callback;
    r.userData = userData;
    r.value = value;
    std::memcpy(r.target, s.targetCode, sizeof r.target);
    std::memcpy(r.source, s.userCode, sizeof r.source);
    r.text = text;
    if (prefix) r.prefix = prefix;
    r.textId = Packet::generateId();
    // Queued before sending, so that the request is already in place when its reply is looked up
    // by id.
    s.requests.push_front(std::move(r));
    return sendRequest(s.requests.front()) ? s.requests.front().textId : -1;
}

// Hands out ids of 1 and above, which keeps -1 free as translate's refusal. After INT_MAX the
// counter is set to INT_MIN, as adding 1 would overflow; the next call sees a value below 1, shows
// the warning and starts again at 1.
int LanguageTranslationServer::Packet::generateId() {
    State& s = state();
    int id = s.nextId;
    if (id <= 0) {
        ShowMessageBox("Warning. Text Id has wrapped. Restarting at id=1.",
                       "LanguageTranslationServer::Packet::generateId:", false);
        id = 1;
    }
    s.nextId = id == INT_MAX ? INT_MIN : id + 1;
    return id;
}

void LanguageTranslationServer::Packet::setNextId(int id) { state().nextId = id; }

void LanguageTranslationServer::update() {
    State& s = state();
    if (!s.installed || !s.enabled) return;
    if (!s.connected) {
        connectStep();
        // Reading starts with the next call, even if this step has just connected.
        return;
    }
    // The limit keeps a program that sends without pause from holding the caller here.
    for (int reads = 0; reads < 64; ++reads) {
        const int n = s.socket->Receive();
        if (n == TcpSocket::kPeerClosed) {
            dropConnection("the translation program closed the connection");
            return;
        }
        if (n <= 0) break;
        const auto bytes = s.socket->Buffer().first(static_cast<std::size_t>(n));
        s.received.insert(s.received.end(), bytes.begin(), bytes.end());
        // A read that does not fill the buffer has taken what was waiting.
        if (n < TcpSocket::kBufferSize) break;
    }
    const std::vector<Reply> replies = cutReplies();
    // Checked after the cutting, so only the unfinished rest counts and many short replies may
    // exceed the limit together. The replies already cut are copies and are still delivered.
    if (s.received.size() > kMaxReplyBytes) dropConnection("a reply has no end within 64 KB");
    // replies is local, so a callback may call shutdown; the remaining replies then find no
    // request and are ignored.
    for (const Reply& r : replies) deliver(r);
}

// Ends the program only if it was started here. Address, port, marker and target language survive
// for another install, while the translator name and the user's language have to be set again.
void LanguageTranslationServer::shutdown() {
    State& s = state();
    if (!s.installed) return;
    if (s.process > 0) platform::EndProgram(s.process);
    s.process = -1;
    s.socket.reset();
    s.connected = s.started = false;
    s.received.clear();
    s.requests.clear();
    s.engineName.clear();
    s.userCode[0] = '\0';
    s.installed = false;
}

void LanguageTranslationServer::reset() {
    shutdown();
    state() = State{};
}

bool LanguageTranslationServer::isInstalled() { return state().installed; }
bool LanguageTranslationServer::isStarted() { return state().started; }
bool LanguageTranslationServer::isConnected() { return state().connected; }
long LanguageTranslationServer::startedProcess() { return state().process; }
std::uint32_t LanguageTranslationServer::serverAddress() { return state().address; }
std::uint16_t LanguageTranslationServer::serverPort() { return state().port; }
const std::string& LanguageTranslationServer::translatorName() { return state().engineName; }
const char* LanguageTranslationServer::nfwMarker() { return state().marker; }
char LanguageTranslationServer::topicalGlossaries() { return state().glossaries; }
char LanguageTranslationServer::documentType() { return state().documentType; }
const char* LanguageTranslationServer::targetLanguage() { return state().targetCode; }

// Null for an unknown id as well as for an unanswered request. The text belongs to the request, so
// the pointer must not be used after shutdown or reset.
const char16_t* LanguageTranslationServer::resultOf(int textId) {
    for (const Request& r : state().requests)
        if (r.textId == textId) return r.result ? r.result->c_str() : nullptr;
    return nullptr;
}

void ParseTranslationServerAddress(const char* value, std::uint32_t& address, std::uint16_t& port) {
    // Set first, so that each early return leaves the defaults.
    address = LanguageTranslationServer::kLoopbackAddress;
    port = LanguageTranslationServer::kDefaultPort;
    unsigned a = 0, b = 0, c = 0, d = 0, p = 0;
    char tail = 0;
    if (!value || std::sscanf(value, "%3u.%3u.%3u.%3u,%5u%c", &a, &b, &c, &d, &p, &tail) != 5) return;
    // Three and five digits still allow values such as 999 or 99999.
    if (a > 255 || b > 255 || c > 255 || d > 255 || p == 0 || p > 65535) return;
    address = (a << 24) | (b << 16) | (c << 8) | d;
    port = static_cast<std::uint16_t>(p);
}
