// The web page window: opening through the desktop's opener, the service's page and failure lines,
// internal and external links, Back over the page history, and the leaving line.
#include "comm/WebPageGump.h"

#include "HtmlWindowSupport.h"
#include "ServiceTestSupport.h"
#include "comm/HtmlBox.h"
#include "gumps/ButtonGump.h"
#include "gumps/Desktop.h"
#include "net/ClientSock.h"
#include "platform/headless.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>


namespace {

namespace hl = platform::headless;
using servicetest::Reply;
using servicetest::Sent;

const std::u16string kOpenRequest = u"/g " + std::u16string(kDefaultHelpPage) + u"\r\n";

// The socket, the page history and the login flag are globals that outlive a test, so SetUp and
// TearDown both reset them. The socket must exist before Open(), because opening sends a request
// at once.
class WebPage : public testing::Test {
protected:
    void SetUp() override {
        htmltest::Start();
        g_pGMSSock = new CGMSSock;
        PageHistory::Free();
        g_bLoggedIn = false;
    }
    void TearDown() override {
        htmltest::Stop();
        delete g_pGMSSock;
        g_pGMSSock = nullptr;
        PageHistory::Free();
        g_bLoggedIn = false;
    }
    static CWebPageGump* Open() {
        CGumpManager::OpenWebPageGump();
        return CWebPageGump::Instance();
    }
    static std::u16string Text(const CWebPageGump* w) {
        std::u16string text;
        for (const HTMLRun& run : w->mainBox->document->runs) text += run.text;
        return text;
    }
    // Clicks the page's first link as the mouse does.
    static void ClickLink(CWebPageGump* w) {
        // at() throws when the page has no link or the link has no rectangle, so the test fails
        // here instead of reading past the end. The click lands just inside the rectangle's
        // corner.
        const ScreenRect r = w->mainBox->document->links.at(0).rects.at(0);
        CGumpManager::EnterCallback();
        w->mainBox->OnLButtonDown(r.left + 1, r.top + 1);
        w->mainBox->OnLButtonUp(r.left + 1, r.top + 1);
        CGumpManager::LeaveCallback();
    }
    static void Back(CWebPageGump* w) {
        CButtonGump* back = w->buttons[HTMLGump::BackButton];
        back->OnLButtonDown(1, 1);
        back->OnLButtonUp(1, 1);
    }
};

TEST_F(WebPage, OpeningAsksForTheHelpPageAndASecondOpenOnlyFrontsTheWindow) {
    CWebPageGump* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Sent(), (std::vector<std::u16string>{kOpenRequest}));
    EXPECT_EQ(w->title, u"LOADING");
    EXPECT_EQ(Text(w), u"Loading page, please wait...");
    EXPECT_EQ(w->mainBox->flags, 0);
    EXPECT_EQ((std::array{w->x, w->y, w->width, w->height}), (std::array{0, 0, 640, 480}));
    EXPECT_NE(w->buttons[HTMLGump::CloseButton], nullptr);
    EXPECT_NE(w->buttons[HTMLGump::ResizeButton], nullptr);
    EXPECT_NE(w->buttons[HTMLGump::BackButton], nullptr);
    EXPECT_EQ(w->buttons[HTMLGump::MinimizeButton], nullptr);
    EXPECT_EQ(GetDesktopWindows().webPageWindow(), w);
    // The page is recorded when it is asked for, before any answer: one entry, with the position
    // on index 0, the entry Back would ask for.
    EXPECT_EQ(PageHistory::Count(), 1);
    EXPECT_EQ(PageHistory::Position(), 0);
    EXPECT_EQ(PageHistory::At(0), kDefaultHelpPage);

    // Another window has to be in front first, or the frontGump check below would hold even if the
    // second Open() did nothing.
    gumptest::TopLevel("in front", 0, 0, 10, 10);
    EXPECT_EQ(Open(), w);
    EXPECT_EQ(CGumpManager::frontGump, w);
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(WebPage, PageLinesSetThePageAndTitleAndAFailureShowsTheDefaultTitle) {
    CWebPageGump* w = Open();
    Reply(u"/h\r\n<TITLE>Help topics</TITLE><BODY>Welcome</BODY>");
    EXPECT_EQ(w->title, u"Help topics");
    EXPECT_EQ(Text(w), u"Welcome");
    // The failure line carries no text here, so the client supplies both title and message, and
    // nothing of the previous page stays.
    Reply(u"/f\r\n");
    EXPECT_EQ(w->title, u"QUENDARO ONLINE");
    EXPECT_EQ(Text(w), u"Cannot load the requested page.");
    Reply(u"/h\r\n<TITLE>" + std::u16string(400, u't') + u"</TITLE>x");
    EXPECT_LE(w->title.size(), HTMLGump::kTextUnits);
    CGumpManager::DeleteGump(w);
    Reply(u"/h\r\nnobody listens");
    EXPECT_EQ(CWebPageGump::Instance(), nullptr);
}

TEST_F(WebPage, AnInternalLinkAsksTheServiceAndKeepsThePageUntilTheAnswer) {
    CWebPageGump* w = Open();
    Reply(u"/h\r\n<TITLE>One</TITLE><BODY><A INT HREF=\"page2\">next</A></BODY>");
    ClickLink(w);
    EXPECT_EQ(Sent().back(), u"/g page2\r\n");
    EXPECT_EQ(Text(w), u"next");
    EXPECT_EQ(w->title, u"One");
    // The requested page already has its entry at index 1, while the position stays on index 0,
    // the page that was left.
    EXPECT_EQ(PageHistory::Count(), 2);
    EXPECT_EQ(PageHistory::Position(), 0);
    EXPECT_TRUE(hl::StartedPrograms().empty());
    Reply(u"/h\r\n<TITLE>Two</TITLE>second");
    EXPECT_EQ(w->title, u"Two");
}

TEST_F(WebPage, AnExternalLinkReachesOnlyTheBoxesOpener) {
    const qxtest::ScopedEnvironment path("PATH", qxtest::StandInBrowserFolder());
    CWebPageGump* w = Open();
    Reply(u"/h\r\n<A HREF=\"https://example.invalid/a\">out</A>");
    ClickLink(w);
    ASSERT_EQ(hl::StartedPrograms().size(), 1u);
    EXPECT_EQ(hl::StartedPrograms()[0], (std::vector<std::string>{"xdg-open", "https://example.invalid/a"}));
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Text(w), u"out");
}

TEST_F(WebPage, BackRightAfterOpeningAsksForTheHelpPageOnceAndIsThenDisabled) {
    CWebPageGump* w = Open();
    w->UpdateButtonStates();
    EXPECT_EQ(w->buttons[HTMLGump::BackButton]->disabled, 0);
    Back(w);
    EXPECT_EQ(Sent(), (std::vector<std::u16string>{kOpenRequest, kOpenRequest}));
    // Back asked for entry 0 and moved the position from 0 to -1, which leaves nothing to go back
    // to.
    EXPECT_EQ(PageHistory::Position(), -1);
    w->Draw({0, 0, 640, 480});
    EXPECT_EQ(w->buttons[HTMLGump::BackButton]->disabled, 1);
    // The first call goes through the disabled button, the second straight to the handler, past
    // the button's own state. Neither may send a request when the position is -1.
    Back(w);
    w->OnButtonPressed(HTMLGump::BackButton);
    EXPECT_EQ(Sent().size(), 2u);
}

TEST_F(WebPage, AfterThreePagesBackTogglesBetweenTheTwoNewest) {
    CWebPageGump* w = Open();
    // Each round answers the pending request with a page holding one link and clicks it, so
    // "third" is asked for but never answered. Back then asks for "second", and the page just left
    // becomes its next target, so "first" is never reached.
    for (const char16_t* next : {u"first", u"second", u"third"}) {
        Reply(u"/h\r\n<A INT HREF=\"" + std::u16string(next) + u"\">go</A>");
        ClickLink(w);
    }
    // Four lines so far: the opening request and one for each of the three links.
    const std::size_t before = Sent().size();
    for (int i = 0; i < 3; ++i) Back(w);
    const std::vector<std::u16string> sent = Sent();
    EXPECT_EQ(std::vector<std::u16string>(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end()),
              (std::vector<std::u16string>{u"/g second\r\n", u"/g third\r\n", u"/g second\r\n"}));
}

TEST_F(WebPage, ClosingSendsTheLeavingLineWhileLoggedInAndOnlyOnce) {
    CGumpManager::DeleteGump(Open());
    EXPECT_EQ(Sent().size(), 1u);
    g_bLoggedIn = true;
    CGumpManager::DeleteGump(Open());
    EXPECT_EQ(Sent().back(), u"ECHO: leaving\r\n");
    // Three lines have been sent by now: two opening requests and one leaving line. Leave() and
    // the closing below could each send the line, but the total may only rise to five.
    const std::size_t sent = Sent().size();
    Open()->Leave();
    CGumpManager::CloseAllGumps(); // as at log-out and log-in
    EXPECT_EQ(Sent().size(), sent + 2) << "the request and one leaving line";
    EXPECT_EQ(Sent().back(), u"ECHO: leaving\r\n");
    EXPECT_EQ(CWebPageGump::Instance(), nullptr);
}

} // namespace
