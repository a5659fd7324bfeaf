#pragma once
// The size a window really has on the screen, asked of the window system itself.
struct SDL_Window;

namespace platform::detail {

// SDL keeps its own idea of a window's size, and a switch to full screen sets it to the display's
// size whether or not a window manager carried the switch out. On an X server this asks the server;
// elsewhere SDL's idea is all there is.
void WindowSizeOnScreen(SDL_Window* window, int* width, int* height);

} // namespace platform::detail
