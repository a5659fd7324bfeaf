// The SDL2 backend: a real window, keyboard and mouse input, and presenting the window image.
#include "platform/internal.h"
#include "platform/keys.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/sdl/window_system.h"
#include "platform/text.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>

namespace platform::detail {
namespace {

int vkFromKeycode(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + (k - SDLK_F1);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (k - SDLK_KP_1);
    switch (k) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: return 0;
    }
}

class SdlBackend final : public Backend {
public:
    SdlBackend() {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            std::fprintf(stderr, "SDL video start failed: %s\n", SDL_GetError());
            return;
        }
        videoUp_ = true;
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            screenW_ = mode.w;
            screenH_ = mode.h;
            bpp_ = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
        }
    }

    ~SdlBackend() override {
        destroyWindow();
        if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    void createWindow(const char* title, int w, int h) override {
        if (!videoUp_ || window_) return;
        window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
        if (!window_) {
            std::fprintf(stderr, "SDL window failed: %s\n", SDL_GetError());
            return;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        SDL_StartTextInput();
    }

    void destroyWindow() override {
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        limits_ = {};
        stopAwaitingAnswer();
        fullScreen_ = borderless_ = frameDue_ = false;
    }

    void setTitle(const char* title) override {
        if (window_) SDL_SetWindowTitle(window_, Cp1252ToUtf8(title).c_str());
    }
    void show(bool visible) override {
        if (!window_) return;
        if (visible) SDL_ShowWindow(window_);
        else SDL_HideWindow(window_);
    }
    void maximize() override {
        if (window_) SDL_MaximizeWindow(window_);
    }
    bool isMaximized() override { return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0; }
    void resizeWindow(int w, int h) override {
        if (window_ && !fullScreen_) SDL_SetWindowSize(window_, w, h);
    }
    // Equal bounds fix the size. The window stays resizable to SDL: SDL rewrites the size hints of
    // a window it holds fixed around each switch to full screen, and a window manager lays out the
    // frame that comes back (grips or none) for the hints it finds then.
    void setSizeLimits(int minW, int minH, int maxW, int maxH) override {
        const std::array<int, 4> limits{std::max(minW, 1), std::max(minH, 1), std::max(maxW, 1), std::max(maxH, 1)};
        if (!window_ || limits == limits_) return;
        limits_ = limits;
        // SDL keeps those of a full-screen window to itself; the window system has none then. A
        // minimum above the old maximum would be refused: the range is opened first.
        SDL_SetWindowMinimumSize(window_, 1, 1);
        SDL_SetWindowMaximumSize(window_, limits[2], limits[3]);
        SDL_SetWindowMinimumSize(window_, limits[0], limits[1]);
    }
    // A window takes the frame of its style at the next pump. The style set just before a switch to
    // full screen is the full-screen window's, which has none anyway: taken off on the way, the frame
    // would move the window, and SDL leaves the frame of a full-screen window alone.
    void setBorderless(bool borderless) override {
        borderless_ = borderless;
        frameDue_ = true;
    }

    void pump() override {
        // The window system holds a drag of the frame to the limits it was given beforehand, so they
        // follow the window procedure's rule as it stands, whenever it changes.
        if (window_ && !fullScreen_) refreshSizeLimits();
        if (frameDue_ && !fullScreen_) applyFrame();
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e);
        if (answerPending_ && SDL_TICKS_PASSED(SDL_GetTicks(), answerDue_)) refuseFullScreen();
    }

    void present(const WindowImage& image) override {
        if (!renderer_ || image.width <= 0 || image.height <= 0) return;
        const Uint32 fmt = image.format == PixelFormat::RGB565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555;
        if (!texture_ || texW_ != image.width || texH_ != image.height || texFmt_ != fmt) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, fmt, SDL_TEXTUREACCESS_STREAMING, image.width, image.height);
            texW_ = image.width;
            texH_ = image.height;
            texFmt_ = fmt;
            SDL_RenderSetLogicalSize(renderer_, image.width, image.height);
        }
        if (!texture_) return;
        SDL_UpdateTexture(texture_, nullptr, image.pixels.data(), image.width * 2);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    bool cursorPos(int* x, int* y) override {
        if (x) *x = mouseX_.load();
        if (y) *y = mouseY_.load();
        return window_ != nullptr;
    }
    void showCursor(bool show) override { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }
    void screenSize(int* w, int* h) override {
        *w = screenW_;
        *h = screenH_;
    }
    int desktopBpp() override { return bpp_; }
    PixelFormat displayFormat() override { return PixelFormat::RGB565; }

    // With a window manager the switch is carried out a moment later, on a loaded desktop much later:
    // the window is full screen from the client's side at once, and the window system's answer is
    // awaited in the pumps. Nothing to carry it out refuses it at once.
    bool enterFullScreen(int w, int h) override {
        if (!window_ || !FullScreenCanBeCarriedOut(window_)) return false;
        SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
        LiftSizeLimits(window_);
        if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            writeLimits();
            return false;
        }
        fullScreen_ = true;
        frameDue_ = false;
        answerPending_ = true;
        answerDue_ = SDL_GetTicks() + kLongestAnswerMs;
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        checkAnswer();
        if (renderer_) SDL_RenderSetLogicalSize(renderer_, w, h);
        return true;
    }
    void leaveFullScreen() override {
        if (window_) backToWindow();
    }
    bool flipSupported() override { return true; }
    bool takeSurfaceLost() override { return false; }
    void flip() override {}

    void messageBox(const char* text, const char* caption, std::uint32_t flags) override {
        Uint32 kind = (flags & 0x70) == MB_ICONERROR ? SDL_MESSAGEBOX_ERROR
                      : (flags & 0x70) == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                                        : SDL_MESSAGEBOX_INFORMATION;
        std::fprintf(stderr, "[message box] %s: %s\n", caption ? caption : "", text ? text : "");
        SDL_ShowSimpleMessageBox(kind, Cp1252ToUtf8(caption ? caption : "").c_str(),
                                 Cp1252ToUtf8(text ? text : "").c_str(), window_);
    }

    std::string clipboard() override {
        char* t = SDL_GetClipboardText();
        std::string out = t ? Utf8ToCp1252(t) : std::string();
        SDL_free(t);
        return out;
    }
    void setClipboard(const std::string& text) override { SDL_SetClipboardText(Cp1252ToUtf8(text).c_str()); }
    bool hasFocus() override { return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS); }
    void captureMouse(bool on) override { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }
    long runCommandLine(const std::vector<std::string>& argv, const std::string& cwd) override {
        return SpawnProgram(argv, cwd);
    }

private:
    // A window manager on a desktop under load may take seconds; one that never answers refuses.
    static constexpr Uint32 kLongestAnswerMs = 10000;

    void checkAnswer() {
        if (ShownFullScreen(window_)) stopAwaitingAnswer();
    }

    void stopAwaitingAnswer() {
        if (answerPending_) SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
        answerPending_ = false;
    }

    void refuseFullScreen() {
        backToWindow();
        noteFullScreenRefused();
    }

    // Leaving full screen, SDL keeps the display's size as the window's; the window had another.
    void backToWindow() {
        stopAwaitingAnswer();
        // The rule may have changed meanwhile, as on entering the world.
        refreshSizeLimits();
        fullScreen_ = false;
        SDL_SetWindowFullscreen(window_, 0);
        if (windowedW_ > 0 && windowedH_ > 0) SDL_SetWindowSize(window_, windowedW_, windowedH_);
        // Given once the window manager has been asked for the window back: it lays out the frame
        // for a window without limits, as for the window it first showed, and then holds the window
        // to them without laying the frame out again. (SDL's own setters would also move the window
        // to where SDL last saw it, full screen.)
        writeLimits();
    }

    void writeLimits() { WriteSizeLimits(window_, limits_[0], limits_[1], limits_[2], limits_[3]); }

    void applyFrame() {
        frameDue_ = false;
        if (!window_) return;
        const bool frameless = (SDL_GetWindowFlags(window_) & SDL_WINDOW_BORDERLESS) != 0;
        if (frameless != borderless_) SDL_SetWindowBordered(window_, borderless_ ? SDL_FALSE : SDL_TRUE);
    }

    void noteMouse(int x, int y) {
        mouseX_ = x;
        mouseY_ = y;
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT: postInput(WM_CLOSE, 0, 0); break;
        case SDL_SYSWMEVENT:
            if (answerPending_ && TellsOfSizeOrState(window_, e)) checkAnswer();
            break;
        case SDL_WINDOWEVENT: handleWindow(e.window); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: handleKey(e.key); break;
        case SDL_TEXTINPUT:
            // Left Alt with a key is a system key (a macro), never typed; AltGr still types. The
            // keys are as of the last key event read: the key-down that typed this text.
            if (keyDown(VK_LMENU)) break;
            for (char16_t u : Utf8ToUtf16(e.text.text)) postKeyText(u);
            break;
        case SDL_MOUSEMOTION:
            noteMouse(e.motion.x, e.motion.y);
            postInput(WM_MOUSEMOVE, 0, MakeLParam(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            noteMouse(e.button.x, e.button.y);
            std::uint32_t m;
            if (e.button.button == SDL_BUTTON_LEFT) {
                m = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
                setKeyDown(VK_LBUTTON, down);
            } else if (e.button.button == SDL_BUTTON_RIGHT) {
                m = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
                setKeyDown(VK_RBUTTON, down);
            } else if (e.button.button == SDL_BUTTON_MIDDLE) {
                m = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            } else {
                break;
            }
            postInput(m, 0, MakeLParam(e.button.x, e.button.y));
            break;
        }
        default: break;
        }
    }

    void handleWindow(const SDL_WindowEvent& w) {
        switch (w.event) {
        case SDL_WINDOWEVENT_CLOSE: postInput(WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // A report queued around a switch to full screen and back is stale by now: the window's
            // size as it is now counts.
            if (!fullScreen_) {
                int cw = 0, ch = 0;
                SDL_GetWindowSize(window_, &cw, &ch);
                noteSystemResize(cw, ch);
            }
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            noteClientSize(0, 0);
            postInput(WM_SIZE, SIZE_MINIMIZED, 0);
            break;
        case SDL_WINDOWEVENT_RESTORED: {
            int cw = 0, ch = 0;
            SDL_GetWindowSize(window_, &cw, &ch);
            noteSystemResize(cw, ch);
            postInput(WM_SYSCOMMAND, SC_RESTORE, 0);
            break;
        }
        // The frame can only be dragged once the pointer has left the client area, and the rule
        // for sizes may have changed since the window last asked.
        case SDL_WINDOWEVENT_ENTER:
        case SDL_WINDOWEVENT_LEAVE: refreshSizeLimits(); break;
        case SDL_WINDOWEVENT_EXPOSED: postInput(WM_PAINT, 0, 0); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            refreshSizeLimits();
            postInput(WM_ACTIVATE, WA_ACTIVE, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST: postInput(WM_ACTIVATE, WA_INACTIVE, 0); break;
        default: break;
        }
    }

    void handleKey(const SDL_KeyboardEvent& k) {
        const int vk = vkFromKeycode(k.keysym.sym);
        if (vk == 0) return;
        const bool down = k.type == SDL_KEYDOWN;
        const bool alt = (k.keysym.mod & KMOD_ALT) != 0;
        if (k.keysym.sym == SDLK_LALT) setKeyDown(VK_LMENU, down);
        const std::uint32_t l = KeyMessageLParam(vk, down, k.repeat != 0, alt);
        const bool sys = alt || vk == VK_MENU;
        postKey(down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP), vk, static_cast<LPARAM>(l));
    }

    bool videoUp_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texW_ = 0, texH_ = 0;
    Uint32 texFmt_ = 0;
    int screenW_ = 1024, screenH_ = 768, bpp_ = 16;
    bool fullScreen_ = false, borderless_ = false, frameDue_ = false;
    bool answerPending_ = false;
    Uint32 answerDue_ = 0;
    int windowedW_ = 0, windowedH_ = 0;
    std::array<int, 4> limits_{};
    std::atomic<int> mouseX_{0}, mouseY_{0};
};

} // namespace

std::unique_ptr<Backend> makeSdlBackend() { return std::make_unique<SdlBackend>(); }

} // namespace platform::detail
