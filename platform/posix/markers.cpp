/*
 * Keeps named markers as exclusive locks on files in the runtime folder. The lock is the marker,
 * not the file, so a file left behind by an ended process does not count as held.
 */
#include "platform/markers.h"

#include "platform/paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {
namespace {

std::string markerPath(const std::string& name) {
    std::string safe;
    for (char c : name) safe += (c == '/' || c == '\\' || c == ' ' || c == ':') ? '_' : c;
    return RuntimeDir() + "/" + safe + ".lock";
}

} // namespace

NamedMarker::~NamedMarker() {
    if (fd_ >= 0) ::close(fd_); // closing drops the lock
}

std::unique_ptr<NamedMarker> NamedMarker::Create(const std::string& name, bool* alreadyHeld) {
    if (alreadyHeld) *alreadyHeld = false;
    // When the open fails alreadyHeld stays false, which tells that case from a marker in use.
    const int fd = ::open(markerPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        if (alreadyHeld) *alreadyHeld = true;
        return nullptr;
    }
    return std::unique_ptr<NamedMarker>(new NamedMarker(fd));
}

bool NamedMarker::Exists(const std::string& name) {
    const int fd = ::open(markerPath(name).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    // Gaining the lock shows that nobody held it, and the close gives it up again.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

} // namespace platform
