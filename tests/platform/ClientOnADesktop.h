#pragma once
// The client's window through the SDL backend on an X server of the test's own: input comes from
// the X server as a user's would, and what the window system shows is read from the server itself.
#include "core/Config.h"
#include "core/WinMain.h"
#include "gumps/GumpManager.h"
#include "net/ClientSock.h"
#include "platform/backend.h"
#include "platform/desktop/TestDesktop.h"
#include "platform/display.h"
#include "platform/messages.h"
#include "platform/sysinfo.h"
#include "platform/window.h"
#include "render/GraphicManager.h"
#include "render/Surfaces.h"
#include "support/GumpTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ClientOnADesktop : public ::testing::Test {
protected:
    static constexpr const char* kTitle = "Quendaro Online";

    // The desktop, and the client's window on it: shown and, under a window manager, framed.
    void start(qxtest::TestDesktop::Manager manager) {
        for (const char* name : {"DISPLAY", "SDL_VIDEODRIVER", "SDL_RENDER_DRIVER"}) {
            const char* v = std::getenv(name);
            saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        desktop = std::make_unique<qxtest::TestDesktop>(manager);
        ASSERT_EQ(desktop->Problem(), "");
        platform::SetEnvironmentVariable("DISPLAY", desktop->Name().c_str());
        platform::SetEnvironmentVariable("SDL_VIDEODRIVER", "x11");
        platform::SetEnvironmentVariable("SDL_RENDER_DRIVER", "software");
        platform::UseSdlBackend();
        cfg::use565 = false;
        gumptest::Start();
        g_pClientSock = &sock; // a frame is drawn with a connection
        ASSERT_TRUE(waitUntil([&] {
            const qxtest::WindowOnScreen w = desktop->Find(kTitle);
            return w.found && (manager != qxtest::TestDesktop::Manager::Openbox || (w.framed && w.titleBar > 0));
        })) << Describe(desktop->Find(kTitle));
    }

    void TearDown() override {
        CGumpManager::CloseAllGumps();
        CGumpManager::DrainDeferredDeletes();
        g_pClientSock = nullptr;
        // SDL lets go of the server before it ends.
        platform::UseHeadlessBackend();
        desktop.reset();
        for (const auto& [name, value] : saved) platform::SetEnvironmentVariable(name, value ? value->c_str() : nullptr);
    }

    // The main loop's dispatch between looks at the server, for at most a time a loaded machine
    // meets: only a failure waits it out.
    bool waitUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            platform::Msg msg;
            while (platform::PeekMessage(&msg, true) && msg.message != platform::WM_QUIT) DispatchQueuedMessage(msg);
            if (done()) return true;
            if (std::chrono::steady_clock::now() >= until) return false;
            desktop->AwaitActivity(10);
        }
    }

    // The window once the window system shows it full screen, on the whole display.
    qxtest::WindowOnScreen shownFullScreen() {
        qxtest::WindowOnScreen full;
        EXPECT_TRUE(waitUntil([&] {
            full = desktop->Find(kTitle);
            return full.fullScreen && full.x == 0 && full.y == 0 && full.width == qxtest::TestDesktop::kWidth &&
                   full.height == qxtest::TestDesktop::kHeight;
        })) << Describe(full);
        return full;
    }

    // The window once it is back as it was.
    qxtest::WindowOnScreen backAs(const qxtest::WindowOnScreen& window) {
        qxtest::WindowOnScreen back;
        EXPECT_TRUE(waitUntil([&] { return (back = desktop->Find(kTitle)) == window; }))
            << Describe(back) << " for " << Describe(window);
        return back;
    }

    // Drawn and presented until the screen shows, at the window's place and size, the whole picture
    // the client presented, scaled to it: a grid of points, each read at the middle of its scaled
    // pixel, away from the cursor at the screen's top left. The misses of the last look.
    std::string presentedMisses(const qxtest::WindowOnScreen& w) {
        std::string misses;
        auto look = [&] {
            GraphicManager::DrawFrame();
            misses.clear();
            const int pw = g_screenWidth, ph = g_screenHeight;
            std::vector<std::uint16_t> picture(static_cast<std::size_t>(pw) * ph);
            if (!platform::ReadFromWindow(0, 0, pw, ph, picture.data(), pw, platform::PixelFormat::RGB565)) return false;
            for (int gy = 1; gy <= 7; ++gy)
                for (int gx = 1; gx <= 9; ++gx) {
                    const int px = gx * (pw - 1) / 9, py = gy * (ph - 1) / 7;
                    const int sx = w.x + (2 * px + 1) * w.width / (2 * pw);
                    const int sy = w.y + (2 * py + 1) * w.height / (2 * ph);
                    const std::uint16_t want = picture[static_cast<std::size_t>(py) * pw + px];
                    const std::uint32_t got = desktop->PixelAt(sx, sy);
                    if (!sameColour(want, got))
                        misses += "(" + std::to_string(px) + "," + std::to_string(py) + ") at (" + std::to_string(sx) +
                                  "," + std::to_string(sy) + "): " + std::to_string(got) + " for " +
                                  std::to_string(want) + "; ";
                }
            return misses.empty();
        };
        waitUntil(look);
        return misses;
    }

    // A key as the keyboard gives it; waits until the client has taken it.
    void key(qxtest::TestDesktop::Key key, int vk, bool down) {
        desktop->Press(kTitle, key, down);
        ASSERT_TRUE(waitUntil([&] { return (platform::GetKeyState(vk) < 0) == down; }));
    }

    void altEnter() {
        using Key = qxtest::TestDesktop::Key;
        key(Key::Alt, platform::VK_MENU, true);
        key(Key::Enter, platform::VK_RETURN, true);
        key(Key::Enter, platform::VK_RETURN, false);
        key(Key::Alt, platform::VK_MENU, false);
    }

    // A 5:6:5 pixel and a screen pixel (0xRRGGBB) of one colour.
    static bool sameColour(std::uint16_t pixel, std::uint32_t rgb) {
        auto near = [](int level, int most, std::uint32_t eight) {
            const int d = level * 255 / most - static_cast<int>(eight & 0xFF);
            return d < 16 && d > -16;
        };
        return near(pixel >> 11, 31, rgb >> 16) && near((pixel >> 5) & 0x3F, 63, rgb >> 8) && near(pixel & 0x1F, 31, rgb);
    }

    CClientSock sock;
    std::unique_ptr<qxtest::TestDesktop> desktop;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};
