/*
 * Reads a file at a position kept by the object, through an optional buffer. Seek only moves that
 * position; Read then decides whether the buffer still covers it or must be filled again. The
 * descriptor's own offset is never relied on, as it is set before each read from the file.
 */
#include "platform/mmio.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace platform {

MmioFile::~MmioFile() { Close(); }

std::unique_ptr<MmioFile> MmioFile::OpenRead(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::unique_ptr<MmioFile>(new MmioFile(fd));
}

bool MmioFile::SetBuffer(std::size_t size) {
    if (fd_ < 0 || size == 0) return false;
    try {
        buffer_.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The old contents are gone, so the next Read must fill the buffer again; the position stays.
    bufferFill_ = 0;
    return true;
}

// Refills the buffer from the current position; false on a read error.
bool MmioFile::fill() {
    bufferStart_ = position_;
    bufferFill_ = 0;
    if (::lseek(fd_, position_, SEEK_SET) < 0) return false;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        bufferFill_ = static_cast<std::size_t>(n);
        return true;
    }
}

std::int64_t MmioFile::Read(void* dst, std::size_t count) {
    if (fd_ < 0) return -1;
    auto* out = static_cast<std::uint8_t*>(dst);
    std::size_t done = 0;
    while (done < count) {
        // Until SetBuffer succeeds, bytes go straight to the caller.
        if (buffer_.empty()) {
            // Unbuffered: straight from the file.
            if (::lseek(fd_, position_, SEEK_SET) < 0) return -1;
            const ssize_t n = ::read(fd_, out + done, count - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return -1;
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
            position_ += n;
            continue;
        }
        const bool inBuffer = position_ >= bufferStart_ &&
                              position_ < bufferStart_ + static_cast<std::int64_t>(bufferFill_);
        if (!inBuffer) {
            if (!fill()) return -1;
            // An empty fill means the end of the file, and the bytes gathered so far are returned.
            if (bufferFill_ == 0) break;
        }
        const auto at = static_cast<std::size_t>(position_ - bufferStart_);
        // With 4096 bytes buffered from offset 0, a read of 200 at position 4000 takes 96 here,
        // then refills at 4096 and takes the other 104.
        const std::size_t take = std::min(count - done, bufferFill_ - at);
        std::memcpy(out + done, buffer_.data() + at, take);
        done += take;
        position_ += static_cast<std::int64_t>(take);
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t MmioFile::Seek(std::int64_t offset, Origin origin) {
    if (fd_ < 0) return -1;
    std::int64_t base = 0;
    if (origin == Origin::Current) base = position_;
    if (origin == Origin::End) {
        const off_t end = ::lseek(fd_, 0, SEEK_END);
        if (end < 0) return -1;
        base = end;
    }
    const std::int64_t target = base + offset;
    if (target < 0) return -1;
    // A position past the end is accepted, and reading there gives 0 bytes.
    position_ = target;
    return position_;
}

// May be called more than once. Afterwards Read and Seek return -1 and SetBuffer returns false,
// since they all test fd_.
void MmioFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    bufferFill_ = 0;
}

} // namespace platform
