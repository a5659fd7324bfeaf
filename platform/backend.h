#pragma once
// Which backend serves the platform layer: the SDL window or the headless one of the tests.
namespace platform {

enum class BackendKind { Sdl, Headless };

// Chosen once: QX_BACKEND=headless selects the headless backend, anything else SDL.
BackendKind GetBackendKind();
// Forces the headless backend (tests call it before anything else).
void UseHeadlessBackend();
// Forces the SDL backend: for a test of it under one of SDL's display-less video drivers.
void UseSdlBackend();
// Resets every piece of platform state (window, queue, timers, recorded frames); for tests.
void ResetPlatformState();

} // namespace platform
