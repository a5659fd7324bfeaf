#pragma once
// The client's window through the SDL backend on an X server of the test's own: input comes from
// the X server as a user's would, and what the window system shows is read from the server itself.
#include "core/Config.h"
#include "core/WinMain.h"
#include "gumps/GumpManager.h"
#include "net/ClientSock.h"
#include "platform/backend.h"
#include "platform/desktop/TestDesktop.h"
#include "platform/messages.h"
#include "platform/sysinfo.h"
#include "platform/window.h"
#include "support/GumpTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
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

    CClientSock sock;
    std::unique_ptr<qxtest::TestDesktop> desktop;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};
