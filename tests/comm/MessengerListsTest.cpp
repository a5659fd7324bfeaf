// The messenger's list views: groups by recipient or sender, opening and closing a group, reading and
// Shift ranges, italic unread groups, scroll ranges and steps, address texts, the state captions,
// selections kept across a replaced store, the stores' repaints, and lists of every stored record.
#include "comm/MessengerLists.h"

#include "CommTestSupport.h"
#include "ServiceTestSupport.h"
#include "comm/ChatScrollBar.h"
#include "comm/HtmlBox.h"
#include "fixtures/FrontEndArt.h"
#include "gumps/ButtonGump.h"
#include "platform/headless.h"
#include "platform/messages.h"
#include "render/Blitters.h"
#include "support/LoopbackListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace hl = platform::headless;
using servicetest::Header;

// Shown in a row's date cell as 1/1/00.
constexpr std::u16string_view kDate = u"Sat, Jan 01 06:00:00 2000";
// The size tests give a list. Between the edges 184 rows of content remain, which is the caption
// row of 18 and 166 for the records.
constexpr int kWidth = 300, kHeight = 200;
// The content area inside the fixture frame: 8 rows of edge above and below, 6 columns of side, the
// scroll bar's 16 columns on the right.
constexpr int kTop = qxfix::kListFrameEdgeHeight, kLeft = qxfix::kListFrameSideWidth,
              kRight = kWidth - qxfix::kScrollArtWidth - qxfix::kListFrameSideWidth, kBottom = kHeight - kTop;

// The parent of the lists under test. A list reports to its parent by button id, so a test reads
// from pressed whether a click asked to open a message.
class ListWindow : public commtest::SpyWindow {
public:
    ListWindow() : SpyWindow(nullptr, 400, 300) {}
    void OnButtonPressed(int id) override { pressed.push_back(id); }
    std::vector<int> pressed;
};

// Joins the runs of a cell, since a document holds its text in pieces. A null cell or one without
// a document gives an empty string.
std::u16string Text(const HTMLBox* cell) {
    std::u16string text;
    if (cell && cell->document)
        for (const HTMLRun& run : cell->document->runs) text += run.text;
    return text;
}

// The headers from top to bottom: an open group's header is the last of headersBefore, its
// messages follow, and headersAfter holds the groups below. Headers scrolled out of view are not
// built and so are missing here.
std::vector<std::u16string> HeaderTexts(const MessengerMessageList& list) {
    std::vector<std::u16string> texts;
    for (const auto* headers : {&list.headersBefore, &list.headersAfter})
        for (const MessengerGroupHeader* h : *headers) texts.push_back(Text(h->cell));
    return texts;
}

std::vector<std::u16string> Subjects(const MessengerMessageList& list) {
    std::vector<std::u16string> texts;
    for (const MessengerMessageRow* r : list.messageRows) texts.push_back(Text(r->subjectCell));
    return texts;
}

// One flag for each built row, in the same order as Subjects, so the two can be read side by side.
std::vector<bool> Selected(const MessengerMessageList& list) {
    std::vector<bool> selected;
    for (const MessengerMessageRow* r : list.messageRows) selected.push_back(r->selected);
    return selected;
}

// Widens byte by byte, which is right for the ASCII digits and names used here but not for other
// encodings.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// An extra header line that marks a message as read. Both 1 and 2 count as read in these tests; a
// header without the line counts as unread.
std::u16string Read(int value) { return u"Read: " + Wide(std::to_string(value)) + u"\r\n"; }

// A header without a recipient, from the sender.
std::u16string FromOnly(int number, std::u16string_view sender, std::u16string_view subject) {
    // The empty <> leaves no recipient, so the list has to group the message by its sender.
    return Wide(std::to_string(number)) + u"\r\nTo: <>\r\nFrom: <7@host> \"" + std::u16string(sender) +
           u"\" (card)\r\nDate: " + std::u16string(kDate) + u"\r\nSubject: " + std::u16string(subject) + u"\r\n";
}

// A click on a row. With Shift, through the window: Shift goes down before the click and up again
// before the client takes the click.
void Click(CGump* row, bool shift = false) {
    // The button going down is all a row needs, so the plain click calls the handler directly and
    // sends no button up.
    if (!shift) {
        row->OnLButtonDown(20, 5);
        return;
    }
    int x = 20, y = 5;
    // The queued mouse messages carry screen positions, so the point inside the row is converted
    // first.
    CGump::GumpToScreenCoords(row, x, y);
    hl::PushKeyDown(platform::VK_SHIFT);
    hl::PushMouseMove(x, y);
    hl::PushLButton(true, x, y);
    hl::PushLButton(false, x, y);
    hl::PushKeyUp(platform::VK_SHIFT);
    // All five events are already queued at this point. A row that asked for the live key state
    // would find Shift up, so the click must carry its own record of the key.
    gumptest::DispatchWaitingMessages();
}

// The fixed-advance fonts, the install's frame and scroll bar art, and an open service socket on
// loopback (the message list counts the service as unavailable without one).
class MessengerLists : public testing::Test {
protected:
    void SetUp() override {
        commtest::Start();
        // Must be in place before Connect is called: it supplies a socket to the local listener
        // instead of a real connection. It captures the fixture, which is why TearDown takes it
        // out again.
        CGMSSock::SetConnectStep([this](std::uint16_t, platform::SOCKET& socket) {
            socket = service.ConnectTo();
            return socket != platform::INVALID_SOCKET;
        });
        g_pGMSSock = new CGMSSock;
        ASSERT_TRUE(g_pGMSSock->Connect(CGMSSock::kServicePort));
        ASSERT_TRUE(g_pGMSSock->IsOpen());
        // The lists show records in this state; in the waiting and processing states they show a
        // caption instead.
        Messenger::state = Messenger::ListStored;
        window = new ListWindow();
    }
    void TearDown() override {
        CGMSSock::SetConnectStep({});
        delete g_pGMSSock;
        g_pGMSSock = nullptr;
        Messenger::ClearMessages();
        Messenger::ClearAddresses();
    }

    // Fills the store before the list is made and sized, so the returned list already shows the
    // payload. The size is fixed because the expected positions are worked out from kWidth and
    // kHeight.
    MessengerMessageList* MessageList(const std::u16string& payload) {
        Messenger::ParseMessages(payload);
        auto* list = new MessengerMessageList(window, 0);
        list->SetRect(0, 0, kWidth, kHeight);
        return list;
    }

    CNetInfo net;
    qxtest::LoopbackListener service{0x7F000004};
    ListWindow* window = nullptr;
};

// Checks the layout against the art's measurements, first with columns the list works out itself,
// then with columns given, then with too little room.
TEST_F(MessengerLists, ContentAreaColumnsAndScrollBarComeFromTheFrameArt) {
    MessengerMessageList* list = MessageList(u"");
    EXPECT_EQ(list->contentTop, kTop);
    EXPECT_EQ(list->contentLeft, kLeft);
    // Despite its name, contentWidth holds the right edge of the content: 300 less 16 for the
    // scroll bar and 6 for the frame side is 278.
    EXPECT_EQ(list->contentWidth, kRight);
    EXPECT_EQ(list->contentBottom, kBottom);
    EXPECT_EQ(list->scrollBar->x, kWidth - qxfix::kScrollArtWidth);
    EXPECT_EQ(list->scrollBar->height, kHeight);
    // Measured in the small style because the date column is as wide as this text in that style.
    // The style is popped at once so that later measurements are not affected.
    UnicodePushStyle(HTMLStyle::Small);
    const int date = UnicodeStringWidth(u"12/30/99    ");
    UnicodePopStyle();
    EXPECT_EQ(list->fromX, kLeft);
    // The subject column starts midway between the left edge and the start of the date column.
    EXPECT_EQ(list->subjectX, (kLeft + kRight - date) / 2);
    EXPECT_EQ(list->dateX, kRight - date);
    EXPECT_EQ(list->Frame(0)->Pixels()[0], GetGumpArtPixel(qxfix::kListFrameArt, 0, 0));

    // Columns given stay; a list too small for its frame keeps its bar unplaced.
    list->SetRect(0, 0, kWidth, kHeight, 40, 90, 200);
    EXPECT_EQ(list->subjectX, 90);
    auto* tiny = new MessengerMessageList(window, 0);
    tiny->SetRect(0, 0, 40, 2 * kTop);
    // At 16 high the two frame edges take up the whole list, so nothing is left to scroll and the
    // bar keeps a height of 1.
    EXPECT_EQ(tiny->scrollBar->height, 1);
}

// Messages of one recipient are gathered even when others lie between them in the payload, as with
// Ann's third. The group by sender comes first although its message arrived last.
TEST_F(MessengerLists, MessagesGroupByRecipientElseBySenderWithNoRowsUntilOpened) {
    MessengerMessageList* list =
        MessageList(Header(1, u"Ann", kDate, u"a1") + Header(2, u"Ann", kDate, u"a2") + Header(3, u"Bob", kDate, u"b1") +
                    Header(4, u"Ann", kDate, u"a3") + FromOnly(5, u"Carl", u"c1"));
    EXPECT_EQ(HeaderTexts(*list), (std::vector<std::u16string>{u"1 Message from Carl", u"3 Messages for Ann",
                                                                 u"1 Message for Bob"}));
    EXPECT_TRUE(list->messageRows.empty());
    // 8 rows of edge, the caption row and Carl's header come before it: 8 + 36 = 44.
    EXPECT_EQ(list->headersBefore[1]->y, kTop + 2 * 18) << "the first header lies under the caption row";
    EXPECT_EQ(list->headersBefore[1]->cell->x, 15);
    EXPECT_EQ(list->headersBefore[1]->cell->width, kRight - kLeft - 17);
    // A range of 1, not 0, stands for nothing to scroll.
    EXPECT_EQ(list->scrollRange, 1) << "rows that fit do not scroll";
    EXPECT_EQ(list->scrollBar->Thumb()->y, list->scrollBar->Thumb()->minY);
}

// A click means different things by state: on a closed header it opens the group and selects its
// first message, on the selected message it asks to read it, and on an open header it closes the
// group.
TEST_F(MessengerLists, HeaderClicksOpenAndCloseAndTheSelectedMessageIsRead) {
    MessengerMessageList* list = MessageList(Header(1, u"Ann", kDate, u"a1") + Header(2, u"Ann", kDate, u"a2") +
                                             Header(3, u"Ann", kDate, u"a3") + Header(4, u"Bob", kDate, u"b1"));
    Click(list->headersBefore[0]);
    // SelectionStart and SelectionEnd give store indexes, whereas Select takes message numbers.
    EXPECT_EQ(list->SelectionStart(), 0);
    EXPECT_EQ(list->SelectionEnd(), 0);
    EXPECT_EQ(Subjects(*list), (std::vector<std::u16string>{u"a1", u"a2", u"a3"}));
    EXPECT_EQ(Selected(*list), (std::vector<bool>{true, false, false}));
    ASSERT_EQ(list->headersBefore.size(), 1u);
    EXPECT_TRUE(list->headersBefore[0]->expanded);
    ASSERT_EQ(list->headersAfter.size(), 1u);
    // The caption row, Ann's header and her three messages lie above Bob's header: 8 + 5 * 18 =
    // 98.
    EXPECT_EQ(list->headersAfter[0]->y, kTop + 5 * 18);
    const MessengerMessageRow* row = list->messageRows[0];
    EXPECT_EQ(row->fromX, 30);
    EXPECT_EQ(Text(row->fromCell), u"Sender");
    EXPECT_EQ(Text(row->dateCell), u"1/1/00");
    EXPECT_TRUE(row->fromCell->highlighted);
    EXPECT_EQ(row->Frame(0)->Pixels()[30], 1) << "a selected row is inverted from its From column";
    EXPECT_EQ(row->Frame(0)->Pixels()[29], 0);

    Click(list->messageRows[0]);
    // The row was already selected by the header click, so this click is passed to the parent as
    // the Read button.
    EXPECT_EQ(window->pressed, std::vector<int>{MessengerMessageList::kReadButton});
    Click(list->headersBefore[0]);
    EXPECT_TRUE(list->messageRows.empty()) << "the open header closes its group";
    // Closing the group also drops its selection, so no hidden message stays chosen.
    EXPECT_FALSE(list->HasSelection());

}

// The range starts as 2 to 2, becomes 1 to 2 and then 1 to 3: a Shift click below the range moves
// its end and keeps the start reached before, instead of starting over from the message first
// clicked.
TEST_F(MessengerLists, ShiftExtendsTheRangeUpAndDown) {
    MessengerMessageList* list = MessageList(Header(1, u"Ann", kDate, u"a1") + Header(2, u"Ann", kDate, u"a2") +
                                             Header(3, u"Ann", kDate, u"a3") + Header(4, u"Ann", kDate, u"a4"));
    Click(list->headersBefore[0]);
    Click(list->messageRows[2]);
    EXPECT_EQ(Selected(*list), (std::vector<bool>{false, false, true, false}));
    Click(list->messageRows[1], true);
    EXPECT_EQ(list->SelectionStart(), 1);
    EXPECT_EQ(list->SelectionEnd(), 2);
    Click(list->messageRows[3], true);
    EXPECT_EQ(list->SelectionStart(), 1);
    EXPECT_EQ(list->SelectionEnd(), 3);
    EXPECT_EQ(Selected(*list), (std::vector<bool>{false, true, true, true}));
    EXPECT_TRUE(window->pressed.empty());
    // A plain click on a message of a range selects it alone.
    Click(list->messageRows[2]);
    // Message 2 was already selected, but as part of a range, so the click narrows the selection
    // and does not ask to read.
    EXPECT_EQ(Selected(*list), (std::vector<bool>{false, false, true, false}));
}

// One unread message is enough to slant the header: Ann has one read and one unread, Bob two read.
// In the opened group the rows follow their own messages.
TEST_F(MessengerLists, AGroupWithAnUnreadMessageHasAnItalicHeader) {
    MessengerMessageList* list =
        MessageList(Header(1, u"Ann", kDate, u"a1", Read(1)) + Header(2, u"Ann", kDate, u"a2") +
                    Header(3, u"Bob", kDate, u"b1", Read(1)) + Header(4, u"Bob", kDate, u"b2", Read(2)));
    ASSERT_EQ(list->headersBefore.size(), 2u);
    EXPECT_TRUE(list->headersBefore[0]->cell->flags & HTMLBoxFlags::AllItalic);
    EXPECT_FALSE(list->headersBefore[1]->cell->flags & HTMLBoxFlags::AllItalic);
    // With the italic bit masked out the flags must equal the usual cell flags, so an unread group
    // differs in nothing else.
    EXPECT_EQ(list->headersBefore[0]->cell->flags & ~HTMLBoxFlags::AllItalic, MessengerListRow::kCellFlags);
    Click(list->headersBefore[0]);
    EXPECT_FALSE(list->messageRows[0]->subjectCell->flags & HTMLBoxFlags::AllItalic);
    EXPECT_TRUE(list->messageRows[1]->subjectCell->flags & HTMLBoxFlags::AllItalic);
}

// Positions stay on multiples of the row height, so a row is not cut at the top of the view.
TEST_F(MessengerLists, ScrollStepsOf18AreClampedAtBothEnds) {
    std::u16string payload;
    for (int i = 0; i < 20; ++i) payload += Header(i + 1, u"R" + Wide(std::to_string(10 + i)), kDate, u"s");
    MessengerMessageList* list = MessageList(payload);
    // 20 headers under the caption row, less the 166 rows on view, rounded up to 18.
    EXPECT_EQ(list->scrollRange, 198);
    struct Step {
        int direction, position;
    };
    // Direction 0 goes up and 1 goes down. The first step goes up from the top and must stay at 0.
    for (const Step s : {Step{0, 0}, Step{1, 18}, Step{1, 36}, Step{0, 18}}) {
        list->OnScrollBarStep(s.direction, list->scrollBar);
        EXPECT_EQ(list->scrollPosition, s.position);
    }
    // Twelve steps from 18 would reach 234, so the last ones run into the end at 198.
    for (int i = 0; i < 12; ++i) list->OnScrollBarStep(1, list->scrollBar);
    EXPECT_EQ(list->scrollPosition, 198);
    EXPECT_EQ(HeaderTexts(*list).back(), u"1 Message for R29");

    // 198 * 50 / 100 is 99, which is cut to 90. Five headers, R10 to R14, are then above the view
    // and R15 comes first.
    list->OnScrollBarMoved(50, 100, list->scrollBar);
    EXPECT_EQ(list->scrollPosition, 90) << "half the range, down to a multiple of 18";
    // The bar's range is the divisor, so 0 has to be caught before the position is worked out.
    list->OnScrollBarMoved(50, 0, list->scrollBar);
    EXPECT_EQ(list->scrollPosition, 90) << "a bar without range changes nothing";
    EXPECT_EQ(HeaderTexts(*list).front(), u"1 Message for R15");
}

// Captions are compared as pixels: the expected text is drawn separately in the same style and
// place, and the positions of its colour must match those in the list's frame.
TEST_F(MessengerLists, StateCaptionsAndTheEmptyList) {
    // A caption drawn as the list draws it, on a blank bitmap: the pixels of its colour.
    auto mask = [](const FrameBitmap& bitmap, Color16 colour) {
        std::vector<bool> m;
        for (int py = kTop; py < kTop + 18; ++py)
            for (int px = kLeft; px < kRight; ++px) m.push_back(bitmap.Pixels()[py * bitmap.width + px] == colour);
        return m;
    };
    // Draws the caption alone and also checks that it left some pixels. Otherwise two empty masks
    // would compare as equal and the test would pass with no text at all.
    auto expected = [&](const char16_t* text, Color16 colour) {
        FrameBitmap* blank = AllocFrameBitmap(kWidth, kHeight);
        UnicodePushStyle(HTMLStyle::Big);
        UnicodeDrawLine(blank->Pixels(), kWidth, text, kLeft + 2, kTop, colour, {kLeft, kTop, kRight, kTop + 18});
        UnicodePopStyle();
        auto m = mask(*blank, colour);
        FreeFrameBitmap(blank, "test caption");
        EXPECT_NE(std::count(m.begin(), m.end(), true), 0) << "the caption draws pixels";
        return m;
    };
    MessengerMessageList* list = MessageList(Header(1, u"Ann", kDate, u"a1"));
    // Opens Ann's group. Without this the message rows would be empty in any state, and the check
    // that a caption replaces them would show nothing.
    list->Select(1, 1);
    struct Case {
        int state;
        bool open;
        const char16_t* caption;
        Color16 colour;
    };
    for (const Case c : {Case{Messenger::ListStored, false, u"Quendaro Messenger not available", 0x3C00},
                         Case{Messenger::WaitingForList, true, u"Waiting for messages...", 0x3DEF},
                         Case{Messenger::ProcessingList, true, u"Processing...", 0x3DEF}}) {
        // In the first case the stored state is normal and the closed socket alone must bring up
        // the caption.
        if (!c.open) g_pGMSSock->Close();
        Messenger::state = c.state;
        list->Redraw();
        EXPECT_EQ(mask(*list->Frame(0), c.colour), expected(c.caption, c.colour)) << c.state;
        EXPECT_TRUE(HeaderTexts(*list).empty() && list->messageRows.empty()) << c.state;
        // Opens the service again after the closed case, so that the captions that follow depend
        // on the state and not on the socket.
        ASSERT_TRUE(g_pGMSSock->Connect(CGMSSock::kServicePort));
    }

    Messenger::ClearMessages();
    Messenger::state = Messenger::ListStored;
    list->Redraw();
    EXPECT_EQ(mask(*list->Frame(0), 1), expected(u"You have no messages.", 1));
    EXPECT_EQ(list->scrollRange, 1);
}

// The list remembers its selection by message, not by index, and finds the indexes again when it
// is redrawn after the store has changed.
TEST_F(MessengerLists, AReplacedStoreKeepsASelectionWhoseMessagesAreStillStored) {
    MessengerMessageList* list = MessageList(Header(10, u"Bob", kDate, u"b1") + Header(11, u"Bob", kDate, u"b2") +
                                             Header(12, u"Bob", kDate, u"b3"));
    Click(list->headersBefore[0]);
    // The header click selected index 0, so one Shift click on the last row covers the whole
    // group.
    Click(list->messageRows[2], true);
    ASSERT_EQ(list->SelectionEnd(), 2);

    // The new list puts another recipient first: the same messages now stand at other indexes.
    Messenger::ResetMessages();
    Messenger::state = Messenger::ListStored;
    Messenger::ParseMessages(Header(5, u"Ann", kDate, u"a1") + Header(10, u"Bob", kDate, u"b1") +
                             Header(11, u"Bob", kDate, u"b2") + Header(12, u"Bob", kDate, u"b3"));
    list->Redraw();
    // Ann's message now has index 0, so numbers 10 to 12 are found at 1 to 3.
    EXPECT_EQ(list->SelectionStart(), 1);
    EXPECT_EQ(list->SelectionEnd(), 3);
    EXPECT_EQ(Subjects(*list), (std::vector<std::u16string>{u"b1", u"b2", u"b3"}));
    EXPECT_EQ(Selected(*list), (std::vector<bool>{true, true, true}));

    Messenger::ResetMessages();
    Messenger::state = Messenger::ListStored;
    Messenger::ParseMessages(Header(10, u"Bob", kDate, u"b1") + Header(11, u"Bob", kDate, u"b2"));
    list->Redraw();
    // Message 12 is missing. The range is given up whole rather than shortened to the two messages
    // left, and with it the group closes.
    EXPECT_FALSE(list->HasSelection()) << "the range's end is gone";
    EXPECT_EQ(list->SelectionStart(), -1);
    EXPECT_TRUE(list->messageRows.empty());
}

// Redraw is not called anywhere in this test, so the texts can appear only if parsing into a store
// repaints the lists that are open.
TEST_F(MessengerLists, TheStoresRepaintTheOpenListViews) {
    struct ListShown : MessengerWindows {
        std::optional<MessengerRect> MessagesWindow() override { return MessengerRect{0, 0, 400, 300}; }
        bool MessagesShowsList() override { return true; }
    } windows;
    // The object is local to this test and is registered by address, so it must be taken out again
    // before the test ends.
    SetMessengerWindows(&windows);
    MessengerMessageList* list = MessageList(u"");
    auto* addresses = new MessengerAddressList(window, 0, 0);
    addresses->SetRect(0, 0, kWidth, kHeight);
    Messenger::ParseMessages(Header(1, u"Ann", kDate, u"a1"));
    EXPECT_EQ(HeaderTexts(*list), std::vector<std::u16string>{u"1 Message for Ann"});
    // The line with the single dot ends the address list.
    Messenger::ParseAddresses(u"<1@host> \"Ann\" (friend)\r\n.\r\n");
    ASSERT_EQ(addresses->rows.size(), 1u);
    SetMessengerWindows(nullptr);
    EXPECT_TRUE(list->IsMailboxView() && addresses->IsMailboxView());
}

// Rows are in display order, not in the order received: Bob comes first through the control
// character in his description, which is not shown, and empty parentheses are left out. The
// selection is an index into this order.
TEST_F(MessengerLists, AddressTextsSelectionAndScrolling) {
    Messenger::ParseAddresses(u"<1@host> \"Ann\" (friend)\r\n<2@host> \"Bob\" (\x03gm)\r\n<3@host> \"Cy\" ()\r\n.\r\n");
    auto* list = new MessengerAddressList(window, 0, 0);
    list->SetRect(0, 0, kWidth, kHeight);
    std::vector<std::u16string> texts;
    for (const MessengerAddressRow* r : list->rows) texts.push_back(Text(r->cell));
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"Bob", u"Ann (friend)", u"Cy"}));
    EXPECT_EQ(list->rows[0]->y, kTop);
    EXPECT_EQ(list->rows[0]->cell->x, 2);
    EXPECT_EQ(list->scrollRange, 1);

    Click(list->rows[1]);
    EXPECT_EQ(list->Selection(), 1);
    EXPECT_TRUE(list->rows[1]->selected && list->rows[1]->cell->highlighted);
    EXPECT_EQ(list->rows[1]->Frame(0)->Pixels()[0], 1) << "the whole row inverted";

    // A replaced list finds the chosen entry again, or lets it go.
    Messenger::ResetAddresses();
    Messenger::ParseAddresses(u"<0@host> \"Al\" ()\r\n<1@host> \"Ann\" (friend)\r\n.\r\n");
    EXPECT_EQ(list->Selection(), 1) << "Al sorts before Ann";
    // The index alone proves little, since Ann stood at 1 before as well and Al has merely taken
    // Bob's place. The text shows that the selection followed the entry.
    EXPECT_EQ(Text(list->rows[1]->cell), u"Ann (friend)");
    EXPECT_TRUE(list->rows[1]->selected);
    Messenger::ResetAddresses();
    Messenger::ParseAddresses(u"<0@host> \"Al\" ()\r\n.\r\n");
    // Ann is gone, so nothing is selected, and the entry that remains does not inherit the
    // highlight.
    EXPECT_EQ(list->Selection(), -1);
    EXPECT_FALSE(list->rows[0]->selected);

    // A key and a draw with nothing selected; they have no expectations and just have to return.
    list->OnKey(27);
    list->Draw({0, 0, 640, 480});
}

// Runs the lists at sizes far beyond the view: first 600 groups of one message, then one group of
// 600, then more addresses than the store keeps.
TEST_F(MessengerLists, EveryStoredRecordBuildsAndScrollsToTheEnd) {
    const std::u16string longText(255, u'W');
    std::u16string payload;
    // Counting from 1000 keeps the names at four digits, so their order as text is also their
    // order as numbers and R1599 comes last.
    for (int i = 0; i < 600; ++i) payload += Header(i + 1, u"R" + Wide(std::to_string(1000 + i)), kDate, longText);
    MessengerMessageList* list = MessageList(payload);
    // A position equal to the bar's range means the very end, whatever the range is.
    list->OnScrollBarMoved(100, 100, list->scrollBar);
    EXPECT_EQ(list->rowCount, 600);
    EXPECT_EQ(list->scrollPosition, list->scrollRange);
    EXPECT_EQ(HeaderTexts(*list).back(), u"1 Message for R1599");
    list->Draw({0, 0, 640, 480});

    Messenger::ClearMessages();
    payload.clear();
    for (int i = 0; i < 600; ++i) payload += Header(i + 1, longText, kDate, longText);
    Messenger::ParseMessages(payload);
    // The list was left at its end by the first part, so it is put back to the top before the new
    // store is shown.
    list->scrollPosition = 0;
    // Selecting the full range also opens the group; a closed one would build no message rows.
    list->Select(1, 600);
    list->Redraw();
    // 600 messages and the one header of their group.
    EXPECT_EQ(list->rowCount, 601);
    list->OnScrollBarMoved(100, 100, list->scrollBar);
    ASSERT_FALSE(list->messageRows.empty());
    // Indexes count from 0, so 599 is the last of the 600.
    EXPECT_EQ(list->messageRows.back()->messageIndex, 599);
    EXPECT_TRUE(list->messageRows.back()->selected);
    list->Draw({0, 0, 640, 480});

    std::u16string addresses;
    // Offers 2100 entries, of which 1999 are kept. Names of five digits sort in the order they
    // were written.
    for (int i = 0; i < 2100; ++i) addresses += u"<" + Wide(std::to_string(i)) + u"@host> \"A" + Wide(std::to_string(10000 + i)) + u"\" (x)\r\n";
    Messenger::ParseAddresses(addresses);
    auto* book = new MessengerAddressList(window, 0, 0);
    book->SetRect(0, 0, kWidth, kHeight);
    // 1999 * 18 = 35982 less the 184 rows on view is 35798, and 4 more reach 35802, a multiple of
    // 18. No caption row is taken off here, unlike in the message list.
    EXPECT_EQ(book->scrollRange, 1999 * 18 - (kBottom - kTop) + 4) << "rounded up to 18";
    book->OnScrollBarMoved(7, 7, book->scrollBar);
    ASSERT_FALSE(book->rows.empty());
    EXPECT_EQ(book->rows.back()->addressIndex, 1998);
    book->Draw({0, 0, 640, 480});
}

} // namespace
