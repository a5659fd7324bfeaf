#pragma once
#include <string>

namespace platform {

// Clipboard text as 8-bit bytes (UTF-8 from the system is turned into code page 1252).
std::string GetClipboardText();
void SetClipboardText(const std::string& text);

} // namespace platform
