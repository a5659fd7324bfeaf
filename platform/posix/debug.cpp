/*
 * Sends debug text to stderr, but only while QX_LOG_STDERR is set.
 */
#include "platform/debug.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void OutputDebugString(const char* text) {
    if (text && std::getenv("QX_LOG_STDERR")) std::fputs(text, stderr);
}

} // namespace platform
