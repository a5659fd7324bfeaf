// Closing all gumps and shutting the gump manager down: the windows only go away, without the
// follow-ups a single close has (the shard list's way back to the main menu, losing the text focus).
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/ScrollChoiceGump.h"
#include "login/FrontEnd.h"
#include "net/ClientSock.h"
#include "support/GumpTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct WholesaleCase {
    const char* name;
    void (*close)();
};

const WholesaleCase kCloses[] = {
    {"close all", [] { CGumpManager::CloseAllGumps(); }},
    {"close all inside a callback",
     [] {
         GumpCallbackScope scope;
         CGumpManager::CloseAllGumps();
         CGumpManager::ReleaseTextFocus();
     }},
    {"shutdown", [] { CGumpManager::shutdown(); }},
};

TEST(WholesaleClose, TheShardListOnlyGoesAway) {
    for (const WholesaleCase& c : kCloses) {
        SCOPED_TRACE(c.name);
        gumptest::Start();
        g_pMainMenuGump = nullptr;
        g_bConnectionExpected = true;
        CClientSock login;
        g_pClientSock = &login;
        auto* list = new CScrollChoiceGump(nullptr, 3500, 100, 100, 100, 100, nullptr, true);
        list->AddToParent(nullptr);
        c.close();
        EXPECT_EQ(g_pMainMenuGump, nullptr);
        EXPECT_TRUE(g_bConnectionExpected);
        g_pClientSock = nullptr;
    }
}

TEST(WholesaleClose, AFieldWhoseWindowIsQueuedToGoGetsNoFocusLostHandler) {
    gumptest::Start();
    auto* window = gumptest::TopLevel("window", 0, 0, 300, 100);
    auto* field = new CInputControlGump(10, 10, window, 200, 20, CInputControlGump::Text, 30, 1, 902, true, false, false);
    field->AddToParent(window);
    CGumpManager::SetTextFocus(field);
    field->art = 2444; // the focused look, which the handler would turn back
    {
        GumpCallbackScope scope;
        CGumpManager::CloseAllGumps();
        CGumpManager::ReleaseTextFocus();
        EXPECT_EQ(CGumpManager::textFocusGump, nullptr);
        EXPECT_EQ(field->art, 2444);
    }
    EXPECT_EQ(CGumpManager::frontGump, nullptr);
}

} // namespace
