/*
 * Chooses the platform backend and creates it on first use. The environment decides the initial
 * kind, and the two Use functions can override it. Switching only drops the current object, so the
 * next backend() call builds the one that matches the new kind.
 */
#include "platform/backend.h"

#include "platform/clock.h"
#include "platform/internal.h"
#include "platform/sound_output.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {
namespace {

BackendKind& kind() {
    static BackendKind k = [] {
        const char* v = std::getenv("QX_BACKEND");
        // The match is exact: an unset variable or "Headless" with a capital gives SDL.
        return (v && std::strcmp(v, "headless") == 0) ? BackendKind::Headless : BackendKind::Sdl;
    }();
    return k;
}

// Never destroyed at exit: the window system may already be gone when static objects die.
std::unique_ptr<detail::Backend>& instance() {
    static auto* b = new std::unique_ptr<detail::Backend>;
    return *b;
}

} // namespace

BackendKind GetBackendKind() { return kind(); }

void UseHeadlessBackend() {
    if (kind() == BackendKind::Headless && instance()) return;
    kind() = BackendKind::Headless;
    instance().reset();
}

void UseSdlBackend() {
    if (kind() == BackendKind::Sdl && instance()) return;
    kind() = BackendKind::Sdl;
    instance().reset();
}

void ResetPlatformState() {
    detail::resetTimers();
    detail::resetWindowState();
    detail::resetDisplayState();
    detail::resetSurfaceState();
    detail::resetHeadless();
    detail::resetMedia();
    detail::resetSequencer();
    detail::resetSound();
    instance().reset();
    SetClock(nullptr);
}

namespace detail {

Backend& backend() {
    auto& b = instance();
    if (!b) {
        b = kind() == BackendKind::Headless ? makeHeadlessBackend() : makeSdlBackend();
        // The image takes the new backend's format here, because blits convert their pixels to
        // image.format.
        windowImage().format = b->displayFormat();
    }
    return *b;
}

} // namespace detail
} // namespace platform
