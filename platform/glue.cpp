// Entry points that only forward to the active backend.
#include "platform/clipboard.h"
#include "platform/internal.h"
#include "platform/msgbox.h"

namespace platform {

std::string GetClipboardText() { return detail::backend().clipboard(); }
void SetClipboardText(const std::string& text) { detail::backend().setClipboard(text); }
void MessageBox(const char* text, const char* caption, std::uint32_t flags) {
    detail::backend().messageBox(text, caption, flags);
}

} // namespace platform
