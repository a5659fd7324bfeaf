/*
 * Draws the message and address lists as child gumps that are thrown away and built again from the
 * Messenger tables whenever a list redraws. A press on a row goes to its list, which changes the
 * selection and redraws, so the pressed row is usually deleted by its own press. The selection is
 * kept as message numbers or an entry's strings and turned into indexes anew in each build, under
 * Messenger::lock. Building rows also works out the scroll range, so the thumb is placed
 * afterwards. A list needs its rectangle from SetRect before its layout means anything.
 */
#include "comm/MessengerLists.h"

#include "comm/ChatScrollBar.h"
#include "comm/HtmlBox.h"
#include "comm/Messenger.h"
#include "core/Config.h"
#include "core/TextFunctions.h"
#include "gumps/GumpManager.h"
#include "net/GMSSock.h"
#include "platform/window.h"
#include "render/Blitters.h"
#include "render/UnicodeFont.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kEscape = 27;
constexpr int kStep = MessengerListView::kRowHeight;

// Shift held while neither Ctrl nor Alt is.
bool shiftAlone() {
    // A negative key state means the key is held down.
    return platform::GetKeyState(platform::VK_SHIFT) < 0 && platform::GetKeyState(platform::VK_CONTROL) >= 0 &&
           platform::GetKeyState(platform::VK_MENU) >= 0;
}

Color16 screenColour(int colour) {
    // The colours here are written as 5-5-5 values: 0x3DEF is 15 in each of the three fields. They
    // are widened only when the screen uses 5-6-5.
    const auto c = static_cast<Color16>(colour);
    return cfg::use565 ? Widen555To565(c) : c;
}

std::u16string decimal(int n) {
    std::u16string text;
    for (const char c : std::to_string(n)) text += static_cast<char16_t>(c);
    return text;
}

// The header of a group of count messages that begins with first.
std::u16string headerText(int count, const MessengerMessage& first) {
    std::u16string text = decimal(count);
    const bool one = count == 1;
    // Follows the rule by which BuildRows splits groups, so the first message can speak for all:
    // three messages to Ann give "3 Messages for Ann", and without a recipient name the sender is
    // used.
    if (first.toName[0]) {
        text += one ? u" Message for " : u" Messages for ";
        text += first.toName;
    } else {
        text += one ? u" Message from " : u" Messages from ";
        text += first.fromName;
    }
    return text;
}

// The caption and blanks up to 66 characters.
std::u16string padded(std::u16string_view caption) {
    std::u16string text(caption);
    // Without the test, resize would cut a caption longer than 66 characters.
    if (text.size() < 66) text.resize(66, u' ');
    return text;
}

CGump* textWindowParent(const CGump* gump) {
    // Null when there is no parent, or it is not valid, or it is not a text window; callers take
    // null as a sign to do nothing.
    CGump* up = gump->parent;
    return up && QX_VALID(up) && up->IsTextWindowGump() ? up : nullptr;
}

// Every list view of the tree below (and including) gump, without entering a view's own rows.
void collectViews(CGump* gump, std::vector<CGump*>& views) {
    for (CGump* g = gump; g; g = g->nextSibling) {
        // An invalid gump ends the walk of its level, because its sibling link cannot be followed.
        if (!QX_VALID(g)) return;
        if (g->IsMailboxView())
            views.push_back(g);
        else
            collectViews(g->firstChild, views);
    }
}

template <class View> void redrawViews() {
    // The views are gathered before any is redrawn, since a redraw deletes and creates rows in the
    // very tree being walked. Each is checked for life again before use, and the cast passes over
    // views of the other kind.
    std::vector<CGump*> views;
    collectViews(CGumpManager::frontGump, views);
    for (CGump* g : views)
        if (MemoryManager::isLive(g))
            if (auto* view = dynamic_cast<View*>(g)) view->Redraw();
}

} // namespace

// --- rows -----------------------------------------------------------------------------------------

MessengerListRow::MessengerListRow(const char* label) : CTextWindowGump(0, 0, nullptr, 1, 1, 1) {
    // The row starts with a 1 by 1 frame; Place gives it its real size and makes the frame again.
    name = label;
    stride = 1;
    MakeFrame(0);
}

void MessengerListRow::Place(const ScreenRect& rect) {
    x = rect.left;
    y = rect.top;
    // An empty or reversed rectangle still gives a frame of at least one pixel. Width and stride
    // must be set before MakeFrame.
    width = std::max(rect.right - rect.left, 1);
    height = std::max(rect.bottom - rect.top, 1);
    stride = width;
    MakeFrame(0);
}

HTMLBox* MessengerListRow::MakeCell(int cellId, const char16_t* text, bool italic) {
    auto* cell = new HTMLBox(this, cellId, kCellFlags | (italic ? HTMLBoxFlags::AllItalic : 0), 0, true);
    cell->SetHTML(text, 1);
    return cell;
}

void MessengerListRow::PlaceCell(HTMLBox* cell, int cx, int cw) { cell->SetRect(cx, 0, cw, height); }

void MessengerListRow::PassPress(int px, int py) {
    if (textWindowParent(this)) ForwardPress(px, py);
}

// Keyed: the list's frame shows through an unselected row; a selected row's inverted part is opaque.
void MessengerListRow::Draw(const ScreenRect& clip) {
    if (!visible) return;
    BlitFrame(Frame(0), clip, true);
    // Children are painted from last to first, so the first child ends up on top.
    for (CGump* child = lastChild; child; child = child->prevSibling) {
        if (!QX_VALID(child)) break;
        child->Draw(clip);
    }
}

void MessengerListRow::OnLButtonUp(int px, int py) {
    if (textWindowParent(this)) ForwardRelease(px, py);
}

void MessengerListRow::HandleMouseDrag(int px, int py) {
    if (textWindowParent(this)) ForwardDrag(px, py);
}

MessengerMessageRow::MessengerMessageRow(MessengerMessageList* list, int index, const char16_t* from,
                                         const char16_t* subject, const char16_t* date, int read)
    : MessengerListRow("messenger message row"), messageIndex(index) {
    // Italics mark an unread message.
    const bool unread = read == 0;
    fromCell = MakeCell(0, from, unread);
    subjectCell = MakeCell(1, subject, unread);
    dateCell = MakeCell(2, date, unread);
    AddToParent(list);
}

void MessengerMessageRow::SetRect(const ScreenRect& rect, int fx, int sx, int dx) {
    Place(rect);
    fromX = fx;
    subjectX = sx;
    dateX = dx;
    // Each column ends 2 pixels before the next. With fx 30, sx 150, dx 300 and a width of 400 the
    // cells are 118, 148 and 98 wide.
    PlaceCell(fromCell, fx, sx - fx - 2);
    PlaceCell(subjectCell, sx, dx - sx - 2);
    PlaceCell(dateCell, dx, width - dx - 2);
    // The highlight is applied here and nowhere later, so selected must be set before SetRect is
    // called, as BuildRows does.
    if (!selected) return;
    // The inversion starts at the From column, so the indent to its left keeps showing the list's
    // frame.
    if (FrameBitmap* bitmap = Frame(0)) HTMLBox::InvertContent(*bitmap, {fx, 0, width, height});
    for (HTMLBox* cell : {fromCell, subjectCell, dateCell}) {
        cell->highlighted = true;
        cell->Redraw();
    }
}

void MessengerMessageRow::OnLButtonDown(int px, int py) {
    // The press is passed on first, while the row and its parent link still exist.
    PassPress(px, py);
    // The list rebuilds its rows, this one among them: nothing of the row is used after the call.
    if (auto* list = dynamic_cast<MessengerMessageList*>(textWindowParent(this))) list->RowPressed(messageNumber);
}

MessengerGroupHeader::MessengerGroupHeader(MessengerMessageList* list, int first, const char16_t* text, int lowestRead)
    : MessengerListRow("messenger group header"), firstMessage(first) {
    cell = MakeCell(0, text, lowestRead == 0);
    AddToParent(list);
}

void MessengerGroupHeader::SetRect(const ScreenRect& rect) {
    Place(rect);
    // The cell leaves 15 pixels free on the left and 2 on the right: a row 200 wide gets a cell of
    // 183.
    PlaceCell(cell, 15, width - 17);
}

void MessengerGroupHeader::OnLButtonDown(int px, int py) {
    PassPress(px, py);
    // The header is deleted by the rebuild this call sets off, so it hands over its number and
    // state by value and touches nothing of itself afterwards.
    if (auto* list = dynamic_cast<MessengerMessageList*>(textWindowParent(this))) list->HeaderPressed(firstNumber, expanded);
}

MessengerAddressRow::MessengerAddressRow(MessengerAddressList* list, int index, const char16_t* text)
    : MessengerListRow("messenger address row"), addressIndex(index) {
    cell = MakeCell(0, text, false);
    AddToParent(list);
}

void MessengerAddressRow::SetRect(const ScreenRect& rect) {
    Place(rect);
    PlaceCell(cell, 2, width - 2);
    if (!selected) return;
    if (FrameBitmap* bitmap = Frame(0)) HTMLBox::InvertContent(*bitmap, {0, 0, width, height});
    cell->highlighted = true;
    cell->Redraw();
}

void MessengerAddressRow::OnLButtonDown(int px, int py) {
    PassPress(px, py);
    auto* list = dynamic_cast<MessengerAddressList*>(textWindowParent(this));
    if (!list) return;
    // The selection has to change before the redraw, which reads it. The redraw deletes this row,
    // so the list is reached through the local pointer.
    list->SelectIndex(addressIndex);
    list->Redraw();
}

// --- the lists' common part -----------------------------------------------------------------------

MessengerListView::MessengerListView(CGump* window, const char* label) : CTextWindowGump(0, 0, nullptr, 1, 1, 1) {
    name = label;
    stride = 1;
    MakeFrame(0);
    for (int i = 0; i < 9; ++i) frameArt[static_cast<std::size_t>(i)] = kFrameArt + i;
    // Place and PlaceThumb use the bar without testing it, so it is created here and must live as
    // long as the list.
    scrollBar = new ChatScrollBar(this);
    AddToParent(window);
}

void MessengerListView::Place(int px, int py, int w, int h) {
    x = px;
    y = py;
    width = std::max(w, 1);
    height = std::max(h, 1);
    stride = width;
    MakeFrame(0);
    const int t = GumpArtHeight(frameArt[1]), l = GumpArtWidth(frameArt[3]), s = GumpArtWidth(kBarWidthArt);
    // contentWidth and contentBottom serve as right and bottom edges in the list's own
    // coordinates, not as sizes. With a width of 300, a bar of 16 and a side border of 8,
    // contentLeft is 8 and contentWidth 276, so a row is 268 wide.
    contentTop = t;
    contentLeft = l;
    contentWidth = width - s - l;
    contentBottom = height - t;
    // A list too low to leave room between its top and bottom borders gives the bar no new
    // geometry.
    if (t < height - t) scrollBar->SetGeometry(width - s, 0, height);
}

void MessengerListView::DrawFrame() {
    if (FrameBitmap* bitmap = Frame(0)) HTMLBox::DrawFrame(*bitmap, frameArt, width - GumpArtWidth(kBarWidthArt));
}

void MessengerListView::PlaceThumb() { scrollBar->SetThumbPosition(scrollPosition, scrollRange); }

int MessengerListView::RangeFor(int rows, int visibleHeight) {
    // Works out how far the rows overhang the view, rounded up to whole rows: ten rows in a view
    // of seven and a half overhang by two and a half and give a range of three rows. When
    // everything fits, the result is 1 and not 0.
    const long long range = static_cast<long long>(rows) * kRowHeight - visibleHeight;
    if (range <= 0) return 1;
    return static_cast<int>((range + kRowHeight - 1) / kRowHeight * kRowHeight);
}

template <class Row> void MessengerListView::DeleteRows(std::vector<Row*>& rows) {
    for (Row* row : rows) CGumpManager::DeleteGump(row);
    // The vector holds plain pointers to gumps that no longer exist, so it is emptied at once.
    rows.clear();
}

void MessengerListView::Draw(const ScreenRect& clip) {
    if (!visible) return;
    BlitFrame(Frame(0), clip, false);
    for (CGump* child = lastChild; child; child = child->prevSibling) {
        if (!QX_VALID(child)) break;
        child->Draw(clip);
    }
}

void MessengerListView::OnLButtonDown(int px, int py) {
    if (textWindowParent(this)) ForwardPress(px, py);
}

void MessengerListView::OnLButtonUp(int px, int py) {
    if (textWindowParent(this)) ForwardRelease(px, py);
}

void MessengerListView::HandleMouseDrag(int px, int py) {
    if (textWindowParent(this)) ForwardDrag(px, py);
}

void MessengerListView::OnKey(int key) {
    if (key == kEscape) CGumpManager::ReleaseTextFocus();
}

void MessengerListView::OnScrollBarMoved(int position, int range, CGump*) {
    if (scrollRange <= 0 || range <= 0) return;
    // Scales the bar's position to the list's range in 64 bits, then rounds down to a whole row:
    // position 50 of 100 over a range of seven rows is three and a half, so the list scrolls by
    // three.
    const long long scrolled = static_cast<long long>(std::clamp(position, 0, range)) * scrollRange / range;
    scrollPosition = static_cast<int>(scrolled / kStep * kStep);
    PlaceThumb();
    Redraw();
}

void MessengerListView::OnScrollBarStep(int direction, CGump*) {
    const int before = scrollPosition;
    // Any direction other than zero scrolls down by one row. The clamp stops the list at both
    // ends, and an unchanged position saves the rebuild.
    scrollPosition = std::clamp(scrollPosition + (direction ? kStep : -kStep), 0, std::max(scrollRange, 0));
    if (scrollPosition == before) return;
    scrollPosition = scrollPosition / kStep * kStep;
    PlaceThumb();
    Redraw();
}

// --- the message list -----------------------------------------------------------------------------

MessengerMessageList::MessengerMessageList(CGump* window, int value)
    : MessengerListView(window, "messenger message list"), userValue(value) {}

MessengerMessageList::~MessengerMessageList() = default;

void MessengerMessageList::SetRect(int px, int py, int w, int h, int fx, int sx, int dx) {
    Place(px, py, w, h);
    // The date column is as wide as a long date with trailing blanks, measured in the small style;
    // the style must be popped again so that later text is not affected.
    UnicodePushStyle(HTMLStyle::Small);
    const int dateWidth = UnicodeStringWidth(u"12/30/99    ");
    UnicodePopStyle();
    // A negative column position asks for a default. With contentLeft 8, contentWidth 276 and a
    // date width of 76, From starts at 8, Subject at 104 and Date at 200.
    if (fx < 0) fx = contentLeft;
    if (sx < 0) sx = (contentLeft + contentWidth - dateWidth) / 2;
    if (dx < 0) dx = contentWidth - dateWidth;
    // In a list narrower than the date column the defaults come out negative; 1 and 2 take their
    // place.
    if (sx < 0) sx = 1;
    if (dx < 0) dx = 2;
    fromX = fx;
    subjectX = sx;
    dateX = dx;
    Redraw();
}

void MessengerMessageList::DeleteAllRows() {
    DeleteRows(headersBefore);
    DeleteRows(messageRows);
    DeleteRows(headersAfter);
    // BuildRows counts up from here, so the count must go back to zero along with the rows.
    rowCount = 0;
}

void MessengerMessageList::DrawCaption(const char16_t* text, int cx, int colour, std::uint32_t style) {
    FrameBitmap* bitmap = Frame(0);
    if (!bitmap) return;
    // The clip is the first content row cut to the frame, so a long caption cannot run into the
    // rows below or past the bitmap.
    const ScreenRect clip{std::max(contentLeft, 0), std::max(contentTop, 0), std::min<int>(contentWidth, bitmap->width),
                          std::min<int>({contentTop + kRowHeight, contentBottom, bitmap->height})};
    if (clip.right <= clip.left || clip.bottom <= clip.top) return;
    UnicodePushStyle(style);
    UnicodeDrawLine(bitmap->Pixels(), bitmap->width, text, cx + 2, contentTop, screenColour(colour), clip);
    UnicodePopStyle();
}

void MessengerMessageList::Redraw() {
    if (!Frame(0)) return;
    DrawFrame();
    // A closed connection overrides whatever state was set, even a stored list, and the new state
    // remains after this redraw until something else changes it.
    if (!g_pGMSSock || !g_pGMSSock->IsOpen()) Messenger::state = Messenger::NotAvailable;
    const char16_t* waiting = nullptr;
    switch (Messenger::state) {
    case Messenger::NotAvailable: waiting = u"Quendaro Messenger not available"; break;
    case Messenger::WaitingForList: waiting = u"Waiting for messages..."; break;
    case Messenger::ProcessingList: waiting = u"Processing..."; break;
    default: break;
    }
    if (waiting) {
        // BuildRows does not run on this path, so the old rows and the old range have to be
        // cleared here.
        DeleteAllRows();
        scrollRange = 1;
        DrawCaption(waiting, fromX, Messenger::state == Messenger::NotAvailable ? 0x3C00 : 0x3DEF, HTMLStyle::Big);
    } else if (Messenger::MessageCount() > 0) {
        constexpr std::uint32_t kCaptionStyle = HTMLStyle::Big | HTMLStyle::Underline;
        DrawCaption(padded(u"From").c_str(), fromX, 0x3DEF, kCaptionStyle);
        DrawCaption(padded(u"Subject").c_str(), subjectX, 0x3DEF, kCaptionStyle);
        DrawCaption(padded(u"Date").c_str(), dateX, 0x3DEF, kCaptionStyle);
        BuildRows();
    } else {
        DrawCaption(u"You have no messages.", fromX, 1, HTMLStyle::Big);
        // With an empty table this removes the old rows, drops the selection and resets the range.
        BuildRows();
    }
    PlaceThumb();
}

void MessengerMessageList::BuildRows() {
    DeleteAllRows();
    // Held for the whole build, because the indexes, the count and the record references below are
    // valid only while the table stands still.
    platform::CriticalSectionLock hold(Messenger::lock);
    int start = -1, end = -1;
    if (hasSelection_) {
        start = Messenger::FindMessageIndex(startNumber_);
        end = Messenger::FindMessageIndex(endNumber_);
        // If either end of the selection is no longer stored, the whole selection is dropped.
        if (start < 0 || end < 0) {
            hasSelection_ = false;
            start = end = -1;
        }
    }
    // Either end may come first in the table. With no selection both are -1, which matches no row
    // index.
    const int lower = std::min(start, end), upper = std::max(start, end);
    const int count = Messenger::MessageCount();
    // The first row lies one row below the content top, under the captions, moved up by the scroll
    // position.
    int rowY = contentTop - scrollPosition + kRowHeight;
    // Only rows that fit wholly between the captions and the bottom become gumps. The others still
    // advance rowY and rowCount, so the scroll range covers the full list.
    auto onView = [&] { return rowY >= contentTop + kRowHeight && rowY + kRowHeight <= contentBottom; };
    auto rect = [&] { return ScreenRect{contentLeft, rowY, contentWidth, rowY + kRowHeight}; };
    bool openPassed = false;

    // Adds one group, with first included and past excluded: a header, and below it the message
    // rows if the group is open.
    auto endGroup = [&](int first, int past, int lowestRead, bool open) {
        const MessengerMessage& head = *Messenger::MessageAt(first);
        if (onView()) {
            auto* header = new MessengerGroupHeader(this, first, headerText(past - first, head).c_str(), lowestRead);
            header->firstNumber = head.number;
            header->expanded = open;
            header->SetRect(rect());
            (openPassed ? headersAfter : headersBefore).push_back(header);
        }
        rowY += kRowHeight;
        ++rowCount;
        if (!open) return;
        for (int k = first; k < past; ++k, rowY += kRowHeight, ++rowCount) {
            if (!onView()) continue;
            const MessengerMessage& m = *Messenger::MessageAt(k);
            auto* row = new MessengerMessageRow(this, k, m.fromName, m.subject, m.date, m.read);
            row->messageNumber = m.number;
            // The selected range can reach into other groups, but only the open group has rows to
            // show it.
            row->selected = k >= lower && k <= upper;
            // The column positions are in list coordinates and become row coordinates by taking
            // off contentLeft. From is indented by a further 30 under the header.
            row->SetRect(rect(), fromX - contentLeft + 30, subjectX - contentLeft, dateX - contentLeft);
            messageRows.push_back(row);
        }
        // Set after the open group's own header was stored, so that header counts among those
        // before the rows and later ones go to headersAfter.
        openPassed = true;
    };

    // Starts at 10, above any single-digit read value, and falls to 0 as soon as the group holds
    // an unread message, which puts its header in italics.
    int first = 0, lowestRead = 10;
    bool open = false;
    // Runs one step past the last message: on that pass m is null, which closes the last group.
    for (int i = 0; i <= count; ++i) {
        const MessengerMessage* m = i < count ? Messenger::MessageAt(i) : nullptr;
        if (i > 0) {
            const MessengerMessage& previous = *Messenger::MessageAt(i - 1);
            // A group ends when the recipient changes or, for messages without a recipient name,
            // when the sender does. Nameless messages from A, A and B give "2 Messages from A" and
            // "1 Message from B".
            const bool ends = !m || WideCmp(m->toName, previous.toName) != 0 ||
                              (!previous.toName[0] && WideCmp(m->fromName, previous.fromName) != 0);
            if (ends) {
                endGroup(first, i, lowestRead, open);
                first = i;
                lowestRead = 10;
                open = false;
            }
        }
        if (!m) break;
        lowestRead = std::min(lowestRead, static_cast<int>(m->read));
        // This has to follow the closing of the previous group, which resets open; otherwise the
        // wrong group would be opened.
        if (i == start) open = true;
    }
    // The caption row takes one row height from the space for rows.
    scrollRange = RangeFor(rowCount, contentBottom - contentTop - kRowHeight);
}

int MessengerMessageList::SelectionStart() const {
    return hasSelection_ ? Messenger::FindMessageIndex(startNumber_) : -1;
}

int MessengerMessageList::SelectionEnd() const { return hasSelection_ ? Messenger::FindMessageIndex(endNumber_) : -1; }

void MessengerMessageList::Select(std::int32_t startNumber, std::int32_t endNumber) {
    hasSelection_ = true;
    startNumber_ = startNumber;
    endNumber_ = endNumber;
}

void MessengerMessageList::ClearSelection() { hasSelection_ = false; }

void MessengerMessageList::ReadSelected() {
    // Goes through the window's own button handler, so a second press on a message does the same
    // as the Read button.
    if (CGump* window = textWindowParent(this)) window->OnButtonPressed(kReadButton);
}

void MessengerMessageList::RowPressed(std::int32_t number) {
    const int index = Messenger::FindMessageIndex(number);
    if (index < 0) {
        // The message has left the store since the row was built; the redraw removes the stale
        // row.
        Redraw();
        return;
    }
    if (shiftAlone()) {
        const int start = SelectionStart();
        if (start >= 0) {
            // Shift extends the selection from its start. With rows 5 to 8 selected, a press on 3
            // gives 3 to 5, the old start becoming the end, and a press on 6 gives 5 to 6. Without
            // a selection nothing is selected.
            if (index < start)
                Select(number, startNumber_);
            else
                endNumber_ = number;
        }
        Redraw();
        return;
    }
    // A press on the only selected message opens it instead of selecting it again.
    if (hasSelection_ && startNumber_ == number && endNumber_ == number) {
        ReadSelected();
        return;
    }
    Select(number, number);
    Redraw();
}

void MessengerMessageList::HeaderPressed(std::int32_t firstNumber, bool expanded) {
    if (expanded) {
        // Whether a group is open is stored nowhere else: BuildRows opens the one that holds the
        // selection's start, so clearing the selection closes it and selecting its first message
        // opens it.
        ClearSelection();
    } else if (hasSelection_ && startNumber_ == firstNumber && endNumber_ == firstNumber) {
        ReadSelected();
        return;
    } else {
        Select(firstNumber, firstNumber);
    }
    Redraw();
}

// --- the address list -----------------------------------------------------------------------------

MessengerAddressList::MessengerAddressList(CGump* window, int value, int secondValue)
    : MessengerListView(window, "messenger address list"), userValue(value), secondUserValue(secondValue) {}

MessengerAddressList::~MessengerAddressList() = default;

void MessengerAddressList::SetRect(int px, int py, int w, int h) {
    Place(px, py, w, h);
    Redraw();
}

void MessengerAddressList::Redraw() {
    if (!Frame(0)) return;
    DrawFrame();
    BuildRows();
    PlaceThumb();
}

void MessengerAddressList::BuildRows() {
    DeleteRows(rows);
    platform::CriticalSectionLock hold(Messenger::lock);
    const int chosen = Selection();
    // An entry that was deleted or had its description changed is no longer found, and the
    // selection goes with it.
    if (chosen < 0) hasSelection_ = false;
    const int count = Messenger::AddressCount();
    int rowY = contentTop - scrollPosition;
    for (int i = 0; i < count; ++i, rowY += kRowHeight) {
        // Skipped entries still advance rowY, which the loop header does, so the visible ones land
        // in their right places.
        if (rowY < contentTop || rowY + kRowHeight > contentBottom) continue;
        const MessengerAddress& a = *Messenger::AddressAt(i);
        std::u16string text = a.name;
        // A flagged description begins with a code character, so it is not shown as text after the
        // name.
        if (a.description[0] && !a.flag) {
            text += u" (";
            text += a.description;
            text += u")";
        }
        auto* row = new MessengerAddressRow(this, i, text.c_str());
        row->selected = i == chosen;
        row->SetRect({contentLeft, rowY, contentWidth, rowY + kRowHeight});
        rows.push_back(row);
    }
    // There is no caption row here, so the rows have the full content height.
    scrollRange = RangeFor(count, contentBottom - contentTop);
}

int MessengerAddressList::Selection() const {
    return hasSelection_ ? Messenger::FindAddressIndex(address_, name_, description_) : -1;
}

void MessengerAddressList::SelectIndex(int index) {
    // The pointer leads into the table, so the strings are copied while the lock is held. An index
    // outside the table clears the selection.
    platform::CriticalSectionLock hold(Messenger::lock);
    const MessengerAddress* a = Messenger::AddressAt(index);
    hasSelection_ = a != nullptr;
    if (!a) return;
    address_ = a->address;
    name_ = a->name;
    description_ = a->description;
}

// Neither of these takes Messenger::lock; each view takes it itself while it builds its rows.
void RedrawOpenMessageLists() { redrawViews<MessengerMessageList>(); }
void RedrawOpenAddressLists() { redrawViews<MessengerAddressList>(); }
