// The HTML window base: button placements, the frame and its texts, the places of the boxes and
// lists, the mouse (front, drag, icon, right click) and the two dialogs with their answers.
#include "HtmlWindowSupport.h"
#include "ServiceTestSupport.h"
#include "comm/HtmlBox.h"
#include "comm/Messenger.h"
#include "comm/MessengerLists.h"
#include "gumps/ButtonGump.h"
#include "gumps/Desktop.h"
#include "login/IconSlots.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "support/LoopbackListener.h"

#include <gtest/gtest.h>

namespace {

using htmltest::kCornerHeight;
using htmltest::kCornerWidth;
using htmltest::Window;
namespace hl = platform::headless;

// Messages are static in Messenger and outlive the windows, so each test clears them; otherwise an
// unread one would change the icon in the next test.
class HtmlWindow : public testing::Test {
protected:
    void SetUp() override { htmltest::Start(); }
    void TearDown() override {
        htmltest::Stop();
        Messenger::ClearMessages();
    }
};

struct Place {
    int x, y;
    bool operator==(const Place&) const = default;
};
Place At(const CGump* g) { return {g->x, g->y}; }

// A window takes pairs of button type and placement. Placements 1 and 5 are the left and right
// ends of both rows; 3 and 4 lie between them in a row of four, 6 to 9 in a row of six.
TEST_F(HtmlWindow, RowsOfFourAndSixAreSpacedEvenlyAtEachWidth) {
    struct Case {
        int width;
        std::array<int, 4> four;
        std::array<int, 6> six;
    };
    // The expected left edges at each width, in the order of the row. The left end stays at 19
    // whatever the width; the others move apart as the window grows.
    const Case cases[] = {{320, {19, 97, 179, 251}, {19, 66, 115, 159, 212, 257}},
                          {450, {19, 140, 266, 381}, {19, 91, 167, 236, 316, 387}},
                          {640, {19, 203, 393, 571}, {19, 129, 243, 350, 468, 577}}};
    for (const Case& c : cases) {
        auto* four = new Window(c.width, 300, {{12, 1}, {7, 3}, {10, 4}, {8, 5}});
        // Lists the types from left to right, so that index i matches the i-th expected position.
        // The types themselves are not in numerical order.
        const int fourTypes[] = {12, 7, 10, 8};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(At(four->buttons[fourTypes[i]]), (Place{c.four[i], 300 - kCornerHeight})) << c.width << " " << i;
        auto* six = new Window(c.width, 300, {{12, 1}, {7, 6}, {10, 7}, {8, 8}, {9, 9}, {13, 5}});
        const int sixTypes[] = {12, 7, 10, 8, 9, 13};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(At(six->buttons[sixTypes[i]]), (Place{c.six[i], 300 - kCornerHeight})) << c.width << " " << i;
        // Both windows go before the next width, so that they do not pile up in the manager.
        CGumpManager::DeleteGump(four);
        CGumpManager::DeleteGump(six);
    }
}

TEST_F(HtmlWindow, WindowButtonsTakeTheCornersAndTheMinimizeButtonGoesLeftOfClose) {
    // Placement 0 leaves the place to the type: close, minimize and resize have their own corners,
    // and OK is centred at the bottom, at (400 - 54) / 2 = 173.
    auto* g = new Window(400, 300,
                         {{HTMLGump::CloseButton, 0}, {HTMLGump::MinimizeButton, 0}, {HTMLGump::ResizeButton, 0},
                          {HTMLGump::OkButton, 0}});
    EXPECT_EQ(At(g->buttons[HTMLGump::CloseButton]), (Place{400 - 20 - kCornerWidth, 12}));
    // The minimize button is kept 18 from the right, and another 20 are taken off because a close
    // button is there.
    EXPECT_EQ(At(g->buttons[HTMLGump::MinimizeButton]), (Place{400 - 18 - kCornerWidth - 20, 12}));
    EXPECT_EQ(At(g->buttons[HTMLGump::ResizeButton]), (Place{400 - 16, 300 - 16}));
    EXPECT_EQ(At(g->buttons[HTMLGump::OkButton]), (Place{(400 - 54) / 2, 300 - kCornerHeight}));
    // Without a close button the minimize button takes its place.
    auto* alone = new Window(400, 300, {{HTMLGump::MinimizeButton, 0}});
    EXPECT_EQ(At(alone->buttons[HTMLGump::MinimizeButton]), (Place{400 - 18 - kCornerWidth, 12}));
}

TEST_F(HtmlWindow, NegativePlacesBecomeZeroAndRepeatedOrUnknownTypesAreIgnored) {
    // The window is smaller than the corner pieces. The resize button comes to 30 - 16 = 14 across
    // and 10 - 16 = -6 down, and the negative part becomes 0; for OK both parts do.
    auto* small = new Window(30, 10, {{HTMLGump::OkButton, 2}, {HTMLGump::ResizeButton, 0}}, 1, 1);
    EXPECT_EQ(At(small->buttons[HTMLGump::OkButton]), (Place{0, 0}));
    EXPECT_EQ(At(small->buttons[HTMLGump::ResizeButton]), (Place{14, 0}));

    // The first OK entry wins and the second is dropped. The type indexes buttons and placements,
    // so 15, -1 and 99 must be turned away, and only one child remains.
    auto* g = new Window(400, 300, {{HTMLGump::OkButton, 1}, {HTMLGump::OkButton, 5}, {15, 1}, {-1, 1}, {99, 2}});
    EXPECT_EQ(g->Children(), 1);
    EXPECT_EQ(g->placements[HTMLGump::OkButton], 1);
    EXPECT_EQ(At(g->buttons[HTMLGump::OkButton]), (Place{kCornerWidth + 5, 300 - kCornerHeight}));
}

TEST_F(HtmlWindow, TheButtonsReportTheirTypeAndTheCheckBoxToggles) {
    auto* g = new Window(400, 300, {{HTMLGump::DeleteButton, 1}, {HTMLGump::CheckBoxButton, 2}});
    // A press is reported on release, so each click needs both calls. The reports arrive in the
    // order of the clicks.
    for (CButtonGump* b : {g->buttons[HTMLGump::DeleteButton], g->buttons[HTMLGump::CheckBoxButton]}) {
        b->OnLButtonDown(1, 1);
        b->OnLButtonUp(1, 1);
    }
    EXPECT_EQ(g->pressed, (std::vector<int>{HTMLGump::DeleteButton, HTMLGump::CheckBoxButton}));
    EXPECT_EQ(g->buttons[HTMLGump::CheckBoxButton]->kind, CButtonGump::Toggle);
    // A disabled button takes the same two calls without a report, so the count stays at 2.
    g->buttons[HTMLGump::DeleteButton]->disabled = 1;
    g->buttons[HTMLGump::DeleteButton]->OnLButtonDown(1, 1);
    g->buttons[HTMLGump::DeleteButton]->OnLButtonUp(1, 1);
    EXPECT_EQ(g->pressed.size(), 2u);
}

TEST_F(HtmlWindow, TheTitleIsCentredOrFollowsTheCornerAndTheNoticeWrapsInsideTheFrame) {
    auto* g = new Window(400, 300, {});
    g->SetTitle(u"ABCD");
    // Texts are drawn into the stored frame, not at each draw, so a change shows only after
    // RebuildFrame.
    g->RebuildFrame();
    auto ink = htmltest::Ink(*g, {0, 0, 400, kCornerHeight});
    ASSERT_FALSE(ink.empty());
    // The points are pairs and compare by x first, so the smallest and largest are the leftmost
    // and rightmost ink.
    auto [left, right] = std::minmax_element(ink.begin(), ink.end());
    EXPECT_GE(left->first, kCornerWidth + 2);
    EXPECT_LT(left->first, kCornerWidth + 6);
    g->titleCentred = true;
    g->RebuildFrame();
    ink = htmltest::Ink(*g, {0, 0, 400, kCornerHeight});
    // The vector was replaced, so the old iterators no longer point into it and both have to be
    // found again.
    std::tie(left, right) = std::minmax_element(ink.begin(), ink.end());
    // The middle of the ink may be off the window's centre by 3 pixels, since glyphs do not fill
    // their advance.
    EXPECT_NEAR((left->first + right->first) / 2.0, 200, 3);

    // The title is emptied so that all the ink found below belongs to the notice.
    g->SetTitle(u"");
    g->SetNotice(u"many words of notice that wrap over several lines of the window at this width");
    g->RebuildFrame();
    ink = htmltest::Ink(*g);
    ASSERT_FALSE(ink.empty());
    int top = 10000, bottom = 0;
    for (const auto& [x, y] : ink) {
        EXPECT_GE(x, kCornerWidth / 2);
        EXPECT_LT(x, 400 - kCornerWidth / 2);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    EXPECT_GE(top, kCornerHeight + 2);
    // Ink that spans more than one line height proves that the notice wrapped.
    EXPECT_GT(bottom - top, kUnicodeLineHeight);
}

TEST_F(HtmlWindow, NoticeTextsAreCutTo255Units) {
    auto* g = new Window(400, 300, {});
    // Longer texts are cut, not refused; title and notice share the same limit.
    g->SetNotice(std::u16string(1000, u'x'));
    g->SetTitle(std::u16string(300, u'y'));
    EXPECT_EQ(g->notice.size(), HTMLGump::kTextUnits);
    EXPECT_EQ(g->title.size(), HTMLGump::kTextUnits);
}

TEST_F(HtmlWindow, HeaderLabelsEndAt120AndAHiddenLineTakesNoRoom) {
    auto* g = new Window(400, 300, {});
    // From stays hidden, so the subject moves up to one step below To, where From would otherwise
    // be.
    g->showTo = g->showSubject = true;
    g->toText = u"Ann";
    g->subjectText = u"Hello";
    g->RebuildFrame();
    const int to = kCornerHeight + 5, subject = to + HTMLGump::kHeaderStep;
    for (const int line : {to, subject}) {
        // The label's ink lies left of kLabelEnd and the value's ink right of it; both parts of
        // both lines must have some.
        EXPECT_FALSE(htmltest::Ink(*g, {0, line, HTMLGump::kLabelEnd, line + kUnicodeLineHeight}).empty()) << line;
        EXPECT_FALSE(htmltest::Ink(*g, {HTMLGump::kLabelEnd, line, 400, line + kUnicodeLineHeight}).empty()) << line;
    }
    // Nothing is drawn below the second line: the hidden one leaves neither a label nor a gap.
    EXPECT_TRUE(htmltest::Ink(*g, {0, subject + HTMLGump::kHeaderStep, 400, 300}).empty());
}

// Does not use the fixture, because the art piece has to be withheld at the start. It therefore
// calls Stop itself.
TEST(HtmlWindowArt, AMissingTopEdgePieceLeavesTheTopBandOutAndEnds) {
    htmltest::Start({2601});
    auto* g = new Window(400, 300, {{HTMLGump::OkButton, 1}});
    // Frame 0 is the open window; frame 1 is its icon.
    const FrameBitmap* f = g->Frame(0);
    ASSERT_NE(f, nullptr);
    // The top band is as high as the missing piece: the side rows begin at the top.
    EXPECT_EQ(f->Pixels()[0], 0x2D6B);   // 2603
    EXPECT_EQ(f->Pixels()[20], 0x35AD);  // 2604
    EXPECT_EQ(f->Pixels()[399], 0x2D6B); // 2605
    // The buttons are placed from the fixed corner sizes and do not shift when the art is absent.
    EXPECT_EQ(At(g->buttons[HTMLGump::OkButton]), (Place{kCornerWidth + 5, 300 - kCornerHeight}));
    htmltest::Stop();
}

TEST_F(HtmlWindow, FieldsAndTheMainAreaFollowTheShownHeaderLines) {
    auto* g = new Window(400, 300, {});
    // All three header lines are shown, but From gets no box. It still takes up its line, so the
    // subject box is two steps of 23 below the To box.
    g->showTo = g->showFrom = g->showSubject = true;
    g->toBox = new HTMLBox(g, 1, 0, 0, true);
    g->subjectBox = new HTMLBox(g, 2, 0, 0, true);
    g->messageList = new MessengerMessageList(g, 0);
    g->LayoutChildren();
    // A field runs from the end of the labels to half a corner width from the right edge.
    const int fieldWidth = 400 - kCornerWidth / 2 - HTMLGump::kLabelEnd;
    EXPECT_EQ(At(g->toBox), (Place{HTMLGump::kLabelEnd, kCornerHeight + 5}));
    EXPECT_EQ(g->toBox->width, fieldWidth);
    EXPECT_EQ(g->toBox->height, htmltest::kLineHeight);
    EXPECT_EQ(g->subjectBox->y - g->toBox->y, 46);
    EXPECT_EQ(g->messageList->y - g->subjectBox->y, 23);
    EXPECT_EQ(g->messageList->x, kCornerWidth / 2);
    EXPECT_EQ(g->messageList->width, 400 - kCornerWidth);
    // The main area takes what is left under the header lines, less the bottom corner and a gap of
    // 5.
    EXPECT_EQ(g->messageList->height, 300 - g->messageList->y - kCornerHeight - 5);
}

TEST_F(HtmlWindow, TheOneLineMainBoxAndChildrenTooSmallToPlace) {
    auto* g = new Window(400, 300, {});
    g->mainBox = new HTMLBox(g, 0, 0, 0, true);
    // A one-line main box sits 31 below the top instead of 4 and has the height of one text line.
    // LayoutChildren has to run again after the flag changes.
    g->mainBoxOneLine = true;
    g->LayoutChildren();
    EXPECT_EQ(At(g->mainBox), (Place{kCornerWidth / 2, kCornerHeight + 5 + 31}));
    EXPECT_EQ(g->mainBox->height, htmltest::kLineHeight);
    g->mainBoxOneLine = false;
    g->LayoutChildren();
    EXPECT_EQ(At(g->mainBox), (Place{kCornerWidth / 2, kCornerHeight + 5 + 4}));

    // 120 wide leaves the fields no width; 50 high leaves the main area no height.
    auto* narrow = new Window(120, 50, {}, 1, 1);
    narrow->toBox = new HTMLBox(narrow, 1, 0, 0, true);
    narrow->mainBox = new HTMLBox(narrow, 0, 0, 0, true);
    narrow->LayoutChildren();
    // A child whose width or height would not be positive is left as it was, so it never gets a
    // negative size.
    EXPECT_EQ(At(narrow->toBox), (Place{0, 0}));
    EXPECT_EQ(narrow->toBox->width, 1);
    EXPECT_EQ(At(narrow->mainBox), (Place{0, 0}));
}

// Minimized, Draw picks the icon's art from the stored messages each time, so a change in them
// needs no call to the window.
TEST_F(HtmlWindow, TheIconShowsTheUnreadArtWhileAStoredMessageIsUnread) {
    auto* g = new Window(400, 300, {{HTMLGump::MinimizeButton, 0}});
    EXPECT_EQ(g->minimizedWidth, 24);
    EXPECT_EQ(g->minimizedHeight, 20);
    MinimizeGump(g);
    const ScreenRect all{0, 0, 640, 480};
    Messenger::ParseMessages(servicetest::Header(1, u"Ann", u"x", u"s"));
    g->Draw(all);
    EXPECT_EQ(g->Frame(1)->Pixels()[0], 0x7FE0); // art 4000
    // Without this the first, unread copy would stay stored beside the read one and keep the
    // unread art.
    Messenger::ClearMessages();
    Messenger::ParseMessages(servicetest::Header(1, u"Ann", u"x", u"s", u"Read: 1\r\n"));
    g->Draw(all);
    EXPECT_EQ(g->Frame(1)->Pixels()[0], 0x3DE0); // art 4001
}

// A drag moves the window by the distance from the grabbed point: pressed at (10, 10) and dragged
// to (30, 40), it goes from (50, 50) to (70, 80).
TEST_F(HtmlWindow, OnlyAWindowWithAResizeButtonFollowsTheMouse) {
    auto* fixed = new Window(400, 300, {{HTMLGump::OkButton, 1}});
    fixed->x = fixed->y = 50;
    fixed->OnLButtonDown(10, 10);
    fixed->HandleMouseDrag(30, 40);
    fixed->OnLButtonUp(30, 40);
    EXPECT_EQ(At(fixed), (Place{50, 50}));
    auto* movable = new Window(400, 300, {{HTMLGump::ResizeButton, 0}});
    movable->x = movable->y = 50;
    movable->OnLButtonDown(10, 10);
    movable->HandleMouseDrag(30, 40);
    EXPECT_EQ(At(movable), (Place{70, 80}));
    movable->OnLButtonUp(30, 40);
    // The release ended the drag, so further mouse movement must leave the window where it is.
    movable->HandleMouseDrag(60, 60);
    EXPECT_EQ(At(movable), (Place{70, 80}));
    EXPECT_EQ(CGumpManager::frontGump, movable);
}

TEST_F(HtmlWindow, ADoubleClickOnTheIconRestoresTheWindowWithItsSound) {
    auto* g = new Window(400, 300, {{HTMLGump::MinimizeButton, 0}, {HTMLGump::ResizeButton, 0}});
    g->x = 100;
    g->y = 60;
    g->buttons[HTMLGump::MinimizeButton]->OnLButtonDown(1, 1);
    g->buttons[HTMLGump::MinimizeButton]->OnLButtonUp(1, 1);
    ASSERT_TRUE(g->minimized);
    // The first click on the icon neither restores the window nor plays the sound; only the second
    // one does, and the window returns to its earlier place.
    g->OnLButtonDown(2, 2);
    g->OnLButtonUp(2, 2);
    EXPECT_TRUE(g->minimized);
    EXPECT_FALSE(htmltest::Playing(HTMLGump::kOpenSound));
    g->OnLButtonDown(2, 2);
    g->OnLButtonUp(2, 2);
    EXPECT_FALSE(g->minimized);
    EXPECT_EQ(At(g), (Place{100, 60}));
    EXPECT_TRUE(htmltest::Playing(HTMLGump::kOpenSound));
}

TEST_F(HtmlWindow, AFirstClickHeldPastTheDoubleClickTimeIsAMoveNotHalfADoubleClick) {
    // Time stands still unless the test advances it, so the clicks after the hold are certain to
    // fall within the double-click time.
    platform::ScopedFakeClock clock;
    auto* g = new Window(400, 300, {{HTMLGump::ResizeButton, 0}});
    MinimizeGump(g);
    g->OnLButtonDown(2, 2);
    clock->advance(platform::GetDoubleClickTime() + 10);
    // The tick sees that the button was held too long and makes the press a move. Its release then
    // does not count as a first click, so the next click is the first and the window stays
    // minimized.
    g->HandleMouseTick();
    g->OnLButtonUp(2, 2);
    g->OnLButtonDown(2, 2);
    g->OnLButtonUp(2, 2);
    EXPECT_TRUE(g->minimized);
}

TEST_F(HtmlWindow, ARightClickOnTheWindowOrOneOfItsBoxesClosesIt) {
    auto* g = new Window(400, 300, {});
    g->mainBox = new HTMLBox(g, 0, 0, 0, true);
    g->LayoutChildren();
    // The box passes the right click on to its window, which closes itself and the box with it.
    g->mainBox->OnRButtonUp(5, 5);
    // The window is only marked during the click and is deleted here. Afterwards the pointer may
    // be given to isLive but not dereferenced.
    CGumpManager::DrainDeferredDeletes();
    EXPECT_FALSE(MemoryManager::isLive(g));
    auto* other = new Window(400, 300, {});
    other->OnRButtonUp(5, 5);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_FALSE(MemoryManager::isLive(other));
}

TEST_F(HtmlWindow, KeysGoToTheMainBox) {
    auto* g = new Window(400, 300, {});
    g->OnKey('a'); // no main box: nothing happens
    g->mainBox = new HTMLBox(g, 0, HTMLBoxFlags::NoScrollBar, 0, true);
    g->mainBox->SetHTML(u"", 1);
    g->LayoutChildren();
    g->mainBox->FocusStart();
    g->OnKey('a');
    // Stops before runs[0] is read if the key produced no text.
    ASSERT_FALSE(g->mainBox->document->runs.empty());
    EXPECT_EQ(g->mainBox->document->runs[0].text, u"a");
}

TEST_F(HtmlWindow, TheKindPredicates) {
    auto* g = new Window(400, 300, {});
    EXPECT_TRUE(g->IsHTMLGump());
    EXPECT_TRUE(g->IsTextWindowGump());
    EXPECT_EQ(HTMLGump::Of(g), g);
    // Of works as a checked cast: a gump of another kind gives a null pointer.
    EXPECT_EQ(HTMLGump::Of(gumptest::TopLevel("plain", 0, 0, 5, 5)), nullptr);
}

// Presses a dialog's button as the mouse does, inside a callback.
void Press(CButtonGump* b) {
    // The button's own handler closes the dialog that holds it. Inside a callback the deletion
    // waits until the drain at the end, so the button is still there when OnLButtonUp returns.
    // After Press, b may be gone.
    CGumpManager::EnterCallback();
    b->OnLButtonDown(1, 1);
    b->OnLButtonUp(1, 1);
    CGumpManager::LeaveCallback();
    CGumpManager::DrainDeferredDeletes();
}

TEST_F(HtmlWindow, NoticeOkAnswersTheParentAndCancelGivesNoAnswer) {
    auto* parent = new Window(400, 300, {});
    // A size of 0 by 0 selects the default of 150 by 100. The 8 is the tag that comes back to the
    // parent as the first number of the answer.
    auto* ok = new CMessengerNoticeGump(parent, 10, 20, 0, 0, 8, u"Delete this message?");
    EXPECT_EQ(ok->parent, parent);
    EXPECT_EQ(At(ok), (Place{10, 20}));
    EXPECT_EQ(ok->width, 150);
    EXPECT_EQ(ok->height, 100);
    EXPECT_EQ(ok->placements[HTMLGump::OkButton], 1);
    EXPECT_EQ(ok->placements[HTMLGump::CancelButton], 5);
    Press(ok->buttons[HTMLGump::OkButton]);
    EXPECT_EQ(parent->answers, (std::vector<std::pair<int, int>>{{8, 0}}));
    EXPECT_FALSE(MemoryManager::isLive(ok));

    auto* cancel = new CMessengerNoticeGump(parent, 10, 20, 260, 190, 47, u"Delete these messages?");
    EXPECT_EQ(cancel->width, 260);
    Press(cancel->buttons[HTMLGump::CancelButton]);
    // The count is still 1 from the first dialog: Cancel closes its dialog without telling the
    // parent.
    EXPECT_EQ(parent->answers.size(), 1u);
    EXPECT_FALSE(MemoryManager::isLive(cancel));
    EXPECT_TRUE(MemoryManager::isLive(parent));
}

TEST_F(HtmlWindow, AnAnswerThatClosesTheParentTakesTheDialogWithIt) {
    auto* parent = new Window(400, 300, {});
    std::vector<std::pair<int, int>> answers;
    // The parent is deleted before its answers can be read, so they are written to a vector that
    // the test owns.
    parent->answerLog = &answers;
    parent->closeOnAnswer = true;
    auto* notice = new CMessengerNoticeGump(parent, 0, 0, 150, 100, 9, u"Delete the card?");
    // This second dialog is never pressed. It has to disappear as well, because dialogs go with
    // the parent they belong to.
    auto* info = new CMessengerInfoGump(parent, 0, 0, 150, 100, 11, u"Done.");
    Press(notice->buttons[HTMLGump::OkButton]);
    EXPECT_EQ(answers, (std::vector<std::pair<int, int>>{{9, 0}}));
    EXPECT_FALSE(MemoryManager::isLive(parent));
    EXPECT_FALSE(MemoryManager::isLive(notice));
    EXPECT_FALSE(MemoryManager::isLive(info));
}

TEST_F(HtmlWindow, TheInformationBoxHasOneCentredOk) {
    auto* parent = new Window(400, 300, {});
    auto* info = new CMessengerInfoGump(parent, 0, 0, 200, 100, 4, u"Sent.");
    // The first child is also the last, so OK is the only button.
    EXPECT_EQ(info->firstChild, info->lastChild);
    EXPECT_EQ(At(info->buttons[HTMLGump::OkButton]), (Place{(200 - 54) / 2, 100 - kCornerHeight}));
    Press(info->buttons[HTMLGump::OkButton]);
    EXPECT_EQ(parent->answers, (std::vector<std::pair<int, int>>{{4, 0}}));
    EXPECT_FALSE(MemoryManager::isLive(info));
    // Without a parent there is nobody to answer, and OK just closes the box.
    auto* alone = new CMessengerInfoGump(nullptr, 0, 0, 150, 100, 0, u"The GM has ended this chat session.");
    Press(alone->buttons[HTMLGump::OkButton]);
    EXPECT_FALSE(MemoryManager::isLive(alone));
}

// The service's question over an open loopback service socket.
class GMChatQuestion : public testing::Test {
protected:
    void SetUp() override {
        htmltest::Start();
        // Replaces the real connection with one to the local listener. The step reports success by
        // whether it got a valid socket, and Connect relies on that.
        CGMSSock::SetConnectStep([this](std::uint16_t, platform::SOCKET& socket) {
            socket = service.ConnectTo();
            return socket != platform::INVALID_SOCKET;
        });
        g_pGMSSock = new CGMSSock;
        ASSERT_TRUE(g_pGMSSock->Connect(CGMSSock::kServicePort));
        // The list is static and would still hold the deleted windows of the previous test.
        made.clear();
        GetDesktopWindows().gmChatWindow = nullptr;
        GetDesktopWindows().makeGMChat = &Make;
    }
    void TearDown() override {
        GetDesktopWindows().makeGMChat = nullptr;
        htmltest::Stop();
        // The step captures this fixture, so it must be removed before the object is gone.
        CGMSSock::SetConnectStep({});
        delete g_pGMSSock;
        g_pGMSSock = nullptr;
    }
    // The desktop stores a plain function pointer, so this cannot capture the fixture; that is why
    // the list of made windows is static too.
    static CGump* Make(int, int, int w, int h) {
        auto* g = new Window(w, h, {});
        made.push_back(g);
        return g;
    }
    static inline std::vector<CGump*> made;
    CNetInfo net; // the sockets' start-up, before the listener
    qxtest::LoopbackListener service{0x7F000004};
};

TEST_F(GMChatQuestion, OkOnTheServicesRequestOpensTheGMChatAndCancelOnlyCloses) {
    servicetest::Reply(u"/i\r\n12 Gamemaster");
    // Returns the question for the waiting request, and the same one again on later calls as long
    // as it is open, so a second request does not stack another dialog.
    CMessengerNoticeGump* question = OpenGMChatQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->tag, CMessengerNoticeGump::kGMChatTag);
    EXPECT_EQ(question->parent, nullptr);
    EXPECT_EQ(question->notice, u"A GM is requesting a chat session.");
    servicetest::Reply(u"/i\r\n13 Other");
    EXPECT_EQ(OpenGMChatQuestion(), question); // one question at a time
    Press(question->buttons[HTMLGump::OkButton]);
    // Null once the question is answered: neither the accepted request nor the one that came in
    // meanwhile opens it again.
    EXPECT_EQ(OpenGMChatQuestion(), nullptr);
    EXPECT_EQ(made.size(), 1u);

    servicetest::Reply(u"/i\r\n14 Third");
    ASSERT_NE(OpenGMChatQuestion(), nullptr);
    Press(OpenGMChatQuestion()->buttons[HTMLGump::CancelButton]);
    EXPECT_EQ(OpenGMChatQuestion(), nullptr);
    // Still the one window from the first OK; Cancel did not call the factory.
    EXPECT_EQ(made.size(), 1u);
}

} // namespace
