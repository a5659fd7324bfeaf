#pragma once
// The one-operation interface through which small widgets report to the window that owns them.
#include <cstdint>

class NotifyTarget {
public:
    virtual void OnNotify(std::int32_t code) = 0;

protected:
    ~NotifyTarget() = default;
};
