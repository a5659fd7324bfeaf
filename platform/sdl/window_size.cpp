/*
 * Starts from SDL's size and, for an X11 window, replaces it with the width and height the X
 * server reports; when a query fails, SDL's numbers stand.
 */
#include "platform/sdl/window_size.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace platform::detail {

void WindowSizeOnScreen(SDL_Window* window, int* width, int* height) {
    SDL_GetWindowSize(window, width, height);
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0) return;
    *width = attributes.width;
    *height = attributes.height;
#endif
}

} // namespace platform::detail
