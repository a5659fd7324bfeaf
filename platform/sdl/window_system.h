#pragma once
// What the window system itself says of a window: SDL keeps its own idea of a window's size and
// state, and a switch to full screen sets it whether or not anything carried the switch out.
union SDL_Event;
struct SDL_Window;

namespace platform::detail {

// False when nothing on the display carries a switch to full screen out: an X server without a
// window manager that announces full-screen windows leaves every window as it is.
bool FullScreenCanBeCarriedOut(SDL_Window* window);
// Whether the window system shows the window full screen now: in that state and at the size of
// its display. Where SDL's idea is all there is, it stands.
bool ShownFullScreen(SDL_Window* window);
// Gives the window manager the sizes the window may take, past SDL, which keeps those of a
// full-screen window to itself and does not give them when the window comes back.
void WriteSizeLimits(SDL_Window* window, int minWidth, int minHeight, int maxWidth, int maxHeight);
// Takes the limits of the window's size off in the window system: a window manager holds even a
// full-screen window to them, so a window of fixed size would stay at that size on the display.
void LiftSizeLimits(SDL_Window* window);
// Whether a window-system event (SDL_SYSWMEVENT) tells of a change to the window's size or state.
bool TellsOfSizeOrState(SDL_Window* window, const SDL_Event& event);

} // namespace platform::detail
