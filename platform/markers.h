#pragma once
// Process-wide named markers (the single-instance tests, the report's instance number).
// A marker is held by a live process; the system drops it when that process dies.
#include <memory>
#include <string>

namespace platform {

class NamedMarker {
public:
    ~NamedMarker();
    NamedMarker(const NamedMarker&) = delete;
    NamedMarker& operator=(const NamedMarker&) = delete;

    // Takes the marker. alreadyHeld is set when another holder has it; then nullptr is returned.
    static std::unique_ptr<NamedMarker> Create(const std::string& name, bool* alreadyHeld);
    // True when some live holder has the marker.
    static bool Exists(const std::string& name);

private:
    explicit NamedMarker(int fd) : fd_(fd) {}
    int fd_;
};

} // namespace platform
