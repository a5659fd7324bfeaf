#pragma once
// Text for a watching debugger: written to standard error when QX_LOG_STDERR is set, else dropped.

namespace platform {

void OutputDebugString(const char* text);

} // namespace platform
