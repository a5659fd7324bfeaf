/*
 * Loads a secret of a given size from a file, making a random one when no usable file exists. It
 * reads first, creates if that fails, then reads again, so the answer is what lies on disk even
 * when another process wrote it.
 */
#include "platform/secret.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

std::optional<std::vector<std::uint8_t>> readSecret(const std::string& path, std::size_t size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    // One byte of room beyond the size exposes a longer file: with size 32, a 40-byte file fills
    // all 33 bytes and is rejected.
    std::vector<std::uint8_t> bytes(size + 1);
    std::size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
        if (got == bytes.size()) break;
    }
    ::close(fd);
    if (got != size) return std::nullopt;
    bytes.resize(size);
    return bytes;
}

// Writes the secret to a private temporary file and links it into place, so a reader never sees
// a partial secret and two processes starting together agree on one.
bool createSecret(const std::string& path, std::size_t size, bool replace) {
    std::vector<std::uint8_t> bytes(size);
    if (RAND_bytes(bytes.data(), static_cast<int>(size)) != 1) return false;
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, bytes.data(), size) == static_cast<ssize_t>(size);
    // fsync and close stand left of the && so that both run even after a failed write.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // link fails if the path exists, so the first creator wins; rename overwrites a file that is
    // present but unusable.
    if (ok) ok = replace ? ::rename(tmp.c_str(), path.c_str()) == 0 : ::link(tmp.c_str(), path.c_str()) == 0;
    ::unlink(tmp.c_str());
    return ok;
}

} // namespace

std::optional<std::vector<std::uint8_t>> LoadOrCreateSecret(const std::string& path, std::size_t size) {
    if (size == 0) return std::nullopt;
    if (auto secret = readSecret(path, size)) return secret;
    struct stat st {};
    const bool present = ::lstat(path.c_str(), &st) == 0;
    createSecret(path, size, present);
    return readSecret(path, size);
}

} // namespace platform
