#include "platform/sdl/window_system.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if !defined(SDL_VIDEO_DRIVER_X11)
#error "The SDL backend needs an SDL with its X11 video driver"
#endif

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace platform::detail {
namespace {

struct XWindow {
    Display* display = nullptr;
    Window window = 0;
};

// Under another video driver (SDL's offscreen one, a Wayland session) there is no X window to ask.
std::optional<XWindow> xWindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    return XWindow{info.info.x11.display, info.info.x11.window};
}

int ignoreError(Display*, XErrorEvent*) { return 0; }

// A window named by a property may be gone by the time it is asked (a window manager that ended):
// Xlib's own handler would end the process on that error.
class ErrorsIgnored {
public:
    explicit ErrorsIgnored(Display* display) : display_(display) {
        XSync(display_, False);
        previous_ = XSetErrorHandler(&ignoreError);
    }
    ~ErrorsIgnored() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    ErrorsIgnored(const ErrorsIgnored&) = delete;
    ErrorsIgnored& operator=(const ErrorsIgnored&) = delete;

private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

// The values of a property of 32-bit items (atoms, windows); empty when it is missing or of another type.
std::vector<unsigned long> property(Display* display, Window window, const char* name, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type, &actualType,
                           &format, &count, &after, &data) == Success &&
        data) {
        // Xlib hands 32-bit items over as longs.
        if (actualType == type && format == 32) {
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            values.assign(items, items + count);
        }
        XFree(data);
    }
    return values;
}

bool holds(const std::vector<unsigned long>& values, unsigned long value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Rewrites the window's size hints, keeping what else SDL put in them.
template <typename Change> void changeSizeHints(SDL_Window* window, Change change) {
    const auto x = xWindowOf(window);
    if (!x) return;
    ErrorsIgnored guard(x->display);
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    long supplied = 0;
    XGetWMNormalHints(x->display, x->window, hints, &supplied);
    change(*hints);
    XSetWMNormalHints(x->display, x->window, hints);
    XFree(hints);
}

} // namespace

bool FullScreenCanBeCarriedOut(SDL_Window* window) {
    const auto x = xWindowOf(window);
    if (!x) return true;
    ErrorsIgnored guard(x->display);
    const Window root = DefaultRootWindow(x->display);
    const auto manager = property(x->display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (manager.size() != 1) return false;
    // A window manager that ended leaves its announcement behind; its own window names it while it runs.
    if (property(x->display, manager[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) != manager) return false;
    return holds(property(x->display, root, "_NET_SUPPORTED", XA_ATOM),
                 XInternAtom(x->display, "_NET_WM_STATE_FULLSCREEN", False));
}

bool ShownFullScreen(SDL_Window* window) {
    const auto x = xWindowOf(window);
    if (!x) return true;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(std::max(SDL_GetWindowDisplayIndex(window), 0), &mode) != 0) return false;
    ErrorsIgnored guard(x->display);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x->display, x->window, &attributes) == 0) return false;
    return attributes.width == mode.w && attributes.height == mode.h &&
           holds(property(x->display, x->window, "_NET_WM_STATE", XA_ATOM),
                 XInternAtom(x->display, "_NET_WM_STATE_FULLSCREEN", False));
}

void WriteSizeLimits(SDL_Window* window, int minWidth, int minHeight, int maxWidth, int maxHeight) {
    changeSizeHints(window, [&](XSizeHints& hints) {
        hints.flags |= PMinSize | PMaxSize;
        hints.min_width = minWidth;
        hints.min_height = minHeight;
        hints.max_width = maxWidth;
        hints.max_height = maxHeight;
    });
}

void LiftSizeLimits(SDL_Window* window) {
    changeSizeHints(window, [](XSizeHints& hints) { hints.flags &= ~(PMinSize | PMaxSize); });
}

bool TellsOfSizeOrState(SDL_Window* window, const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
    const auto x = xWindowOf(window);
    if (!x) return false;
    const XEvent& e = event.syswm.msg->msg.x11.event;
    return (e.type == ConfigureNotify && e.xconfigure.window == x->window) ||
           (e.type == PropertyNotify && e.xproperty.window == x->window);
}

} // namespace platform::detail
