/*
 * Maps whole files and reports whether opening or mapping failed. Both open functions clear the
 * caller's error, open the descriptor and hand it with the mapping to a new object, whose
 * destructor releases both. After the open, each failure goes through one helper that closes the
 * descriptor.
 */
#include "platform/mmap.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace platform {
namespace {

void fail(MappedFile::Error* error, MappedFile::Failure failure, int code) {
    if (!error) return;
    error->failure = failure;
    error->code = code;
    error->outOfMemory = code == ENOMEM;
}

std::uint8_t* mapWhole(int fd, std::size_t size, int protection) {
    void* p = ::mmap(nullptr, size, protection, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
}

// Closes the file of a failed mapping and notes why it failed.
std::nullptr_t mapFailed(int fd, MappedFile::Error* error) {
    // Read before the close, which may change errno. An empty file sets no error of its own, so
    // errno is still 0 and EINVAL is reported.
    const int code = errno ? errno : EINVAL;
    ::close(fd);
    fail(error, MappedFile::Failure::Map, code);
    return nullptr;
}

} // namespace

MappedFile::~MappedFile() {
    if (data_) ::munmap(data_, size_);
    if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<MappedFile> MappedFile::OpenRead(const std::string& path, Error* error) {
    if (error) *error = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail(error, Failure::Open, errno);
        return nullptr;
    }
    // Clears any older error, so that mapFailed can tell a system failure from a file turned down
    // by the checks.
    errno = 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return mapFailed(fd, error);
    const auto size = static_cast<std::size_t>(st.st_size);
    std::uint8_t* data = mapWhole(fd, size, PROT_READ);
    if (!data) return mapFailed(fd, error);
    return std::unique_ptr<MappedFile>(new MappedFile(fd, data, size));
}

std::unique_ptr<MappedFile> MappedFile::OpenReadWrite(const std::string& path, std::size_t size, Error* error) {
    if (error) *error = {};
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        fail(error, Failure::Open, errno);
        return nullptr;
    }
    errno = 0;
    std::uint8_t* data = nullptr;
    // The file must have its full size before it is mapped, since touching pages beyond its end
    // raises a signal. A longer file is cut and a shorter one grows with zeros; size 0 fails as a
    // mapping error.
    if (size > 0 && ::ftruncate(fd, static_cast<off_t>(size)) == 0) data = mapWhole(fd, size, PROT_READ | PROT_WRITE);
    if (!data) return mapFailed(fd, error);
    return std::unique_ptr<MappedFile>(new MappedFile(fd, data, size));
}

bool MappedFile::flush() { return data_ && ::msync(data_, size_, MS_SYNC) == 0; }

} // namespace platform
