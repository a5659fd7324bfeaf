#pragma once
#include "platform/messages.h"

#include <cstdint>

namespace platform {

// Shows a modal box with an OK button; the headless backend logs and records it instead.
void MessageBox(const char* text, const char* caption, std::uint32_t flags);

} // namespace platform
