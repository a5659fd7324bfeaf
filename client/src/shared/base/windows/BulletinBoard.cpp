/*
 * Runs the bulletin board window: a list of subject lines, each a post or a reply placed under its
 * post, with scrolling, expanding and opening of messages. Window packets arrive through
 * `BoardOpeners`, which passes new lines to the board; adding, removing, expanding or scrolling
 * then recomputes positions from `firstVisibleLine` through `Layout`. A double click on a line
 * asks the server for the message and records that in `g_read`, which the message window consumes
 * when it opens. `RegisterBulletinBoard` has to run before packets can reach these paths.
 */
#include "windows/BulletinBoard.h"

#include "core/CApp.h"
#include "core/QXReport.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/GumpOwner.h"
#include "gumps/MouseManager.h"
#include "gumps/ServerWindowLimits.h"
#include "net/PacketBuilders.h"
#include "net/WindowHandlers.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "world/Objects.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kNameFont = 2, kLineFont = 9, kTextHue = 902;
constexpr int kLineIconArt = 5411, kBoxSizeArt = 5401, kCollapsedArt = 55, kExpandedArt = 56, kThumbArt = 2088;
constexpr int kPostIndent = 20;
constexpr std::uint8_t kReadMessage = 3, kAskSummary = 4;

// The one read request: the board that sent it and the reply-to serial of the coming message.
struct ReadRequest {
    // While this is set, a further double click on any line sends nothing, so one request at a
    // time is outstanding. It ends when a message window takes it or when the board that sent it
    // is destroyed.
    bool pending = false;
    // Compared with a closing board, not followed as a pointer.
    CBBGump* board = nullptr;
    // The serial of the post a reply belongs to, or 0 when the line read is itself a post.
    std::uint32_t replyTo = 0;
};
ReadRequest g_read;

bool liveGump(const CGump* g) { return g && MemoryManager::isLive(g) && QX_VALID(g); }

// The subject lines on every board together, which a server's stream may not grow past its bound.
int g_lineCount = 0;

// Tests liveness before the gump is asked for its type, so callers may pass a null or stale
// pointer and get null back. The button callbacks and packet paths rely on this instead of
// checking for themselves.
CBBGump* boardOf(CGump* g) { return liveGump(g) && g->IsBBGump() ? static_cast<CBBGump*>(g) : nullptr; }

// Gives 0 for a null, dead or non-server object. Callers treat a nonzero result as leave to cast
// the object to `CDynamicObj`, so the server-object test must stay in here.
std::uint32_t serialOf(const CObj* o) {
    return o && MemoryManager::isLive(o) && o->IsServerObject() ? static_cast<const CDynamicObj*>(o)->serial : 0;
}

void sendRequest(std::uint8_t subcommand, std::uint32_t board, std::uint32_t message) {
    std::uint8_t packet[16];
    const int n = BuildBulletinBoardRequest(packet, subcommand, board, message);
    if (n > 0) SendWorldPacket({packet, static_cast<std::size_t>(n)});
}

void extentOf(int font, const char* text, int& w, int& h, int& a) {
    w = h = a = 0;
    FontManager::GetStringExtent(font, text, w, h, a);
}

// The board paths of the window packets; every other window goes on to the openers installed before.
class BoardOpeners final : public ChainedWindowOpeners {
public:
    bool FrontBoardGumps(CObj* board) override {
        bool any = false;
        for (CGump* g : TopLevelGumpsOf(board)) {
            if (!liveGump(g) || !g->IsBBGump() || g->owner != board) continue;
            g->BringToFront(false);
            any = true;
        }
        return any;
    }
    // A container's `openGump` may be some other kind of window, so `boardOf` filters it and the
    // caller gets null unless a board is open.
    CGump* FindBoardGump(CObj* board) override {
        if (!board || !MemoryManager::isLive(board) || !board->IsContainerLike()) return nullptr;
        return boardOf(static_cast<CContainerObj*>(board)->openGump);
    }
    void AddBoardLine(CGump* gump, CObj* message, CObj* parent, std::string_view poster, std::string_view subject,
                      std::string_view time) override {
        CBBGump* board = boardOf(gump);
        if (!board || !serialOf(message)) return;
        // A parent without a serial counts as no parent: the line then joins the list as a post of
        // its own, not as a reply.
        auto* threadParent = serialOf(parent) ? static_cast<CDynamicObj*>(parent) : nullptr;
        board->AddLine(static_cast<CDynamicObj*>(message), threadParent, poster, subject, time);
    }
};

BoardOpeners g_boardOpeners;

} // namespace

// ---------------------------------------------------------------- board

CBBGump::CBBGump(CContainerObj* board, std::string_view boardName)
    : CGump(0, 0, board, 1, GumpArtWidth(kBoardArt), GumpArtHeight(kBoardArt)) {
    name = "bulletinboard gump";
    // This link is how `FindBoardGump` and `BoardItemEntered` find the window from its container.
    if (board && MemoryManager::isLive(board) && board->IsContainerLike()) board->openGump = this;
    x = restoreX = iconX = (GraphicManager::getGameplayWindowPixelWidth() - width) / 2;
    y = restoreY = iconY = (GraphicManager::getGameplayWindowPixelHeight() - height) / 2;
    FrameBitmap* frame = MakeFrame(0);
    DrawGumpArt(BlitSpanCopy, kBoardArt, 0, 0, frame->Pixels(), frame->width, frame->height);
    const std::string title(boardName);
    // The title is centred on the point 240, 47: one that is 100 wide and 12 high starts at x 190
    // and at y 41 plus the offset `a` that the font reports.
    int w = 0, h = 0, a = 0;
    extentOf(kNameFont, title.c_str(), w, h, a);
    FontManager::DrawString(240 - w / 2, 47 - h / 2 + a, kNameFont, kTextHue, title.c_str(), frame->Pixels(),
                            frame->width, ScreenRect{0, 0, frame->width, frame->height});

    listThumb = new CThumbGump(356, 162, true, 316, this, kThumbArt);
    listThumb->AddToParent(this);
    listThumb->SetPosition(0, 1);
    (new CButtonGump(21, 171, 92, 250, this, CButtonGump::FireOnRelease, 0, &OnBBNewPost, 0))->AddToParent(this);
    upButton = new CButtonGump(356, 144, 374, 156, this, CButtonGump::Repeat, 0, &BBListScrollUp, 0);
    upButton->AddToParent(this);
    downButton = new CButtonGump(356, 320, 374, 334, this, CButtonGump::Repeat, 0, &BBListScrollDown, 0);
    downButton->AddToParent(this);
    QXReport::message("CBBGump::CBBGump: the board opens.\n");
}

CBBGump::~CBBGump() {
    // Set before the contents go, because deleting message items can come back through
    // `TakeLineOffBoard`. With `closing` set, that call and `RemoveLine` do nothing, so no layout
    // runs on a half-destroyed board.
    closing = 1;
    if (g_read.board == this) ClearBoardReadRequest();
    // The message items go: the server sends them again at the next opening.
    if (owner && MemoryManager::isLive(owner) && owner->IsContainerLike())
        static_cast<CContainerObj*>(owner.get())->DeleteContents();
    FreeFrames("bboard frame pBMP", "bboard framedata");
}

// Counts shown lines ahead of `line`, which is also its index in `ShownLines` when it is shown
// itself. A hidden line gives the index of the next shown one; null, or a line not in the list,
// gives the count of all shown lines.
int CBBGump::ShownBefore(const CBBLineGump* line) const {
    int n = 0;
    for (const CBBLineGump* l : lines_) {
        if (l == line) break;
        n += IsShown(l);
    }
    return n;
}

// A post is always shown. A reply is shown while its post is on the board and expanded; a reply
// whose post is not there stays hidden.
bool CBBGump::IsShown(const CBBLineGump* line) const {
    if (!line->threadParent) return true;
    const CBBLineGump* post = LineOf(line->threadParent);
    return post && post->expandState == 1;
}

std::vector<CBBLineGump*> CBBGump::ShownLines() const {
    std::vector<CBBLineGump*> shown;
    for (CBBLineGump* l : lines_)
        if (IsShown(l)) shown.push_back(l);
    return shown;
}

CBBLineGump* CBBGump::LineOf(std::uint32_t messageSerial) const {
    const auto it = bySerial_.find(messageSerial);
    return it == bySerial_.end() ? nullptr : it->second;
}

// Starts above the list area by as many line heights as there are shown lines before the first
// visible one. If the third shown line is first, the top two land above `listTop` and become
// invisible, and the third lands exactly on it. A line that would stick out past `listBottom` is
// hidden whole, not cut.
void CBBGump::Layout() {
    int top = listTop - kLineHeight * ShownBefore(firstVisibleLine);
    for (CBBLineGump* l : lines_) {
        const bool shown = IsShown(l);
        // A hidden line keeps the place the next shown line takes.
        l->y = top;
        if (shown) top += kLineHeight;
        l->visible = shown && listTop <= l->y && l->y + kLineHeight <= listBottom;
    }
}

// The thumb's range is the last index, not the count: five shown lines give positions 0 to 4.
// `minimum` raises the count, so a value of 2 keeps the range at 1 or more even when a single line
// is shown.
void CBBGump::PlaceThumb(int minimum) {
    if (!liveGump(listThumb)) return;
    const int shown = static_cast<int>(ShownLines().size());
    listThumb->SetPosition(ShownBefore(firstVisibleLine), std::max(shown, minimum) - 1);
}

void CBBGump::AddLine(CDynamicObj* message, CDynamicObj* threadParent, std::string_view poster,
                      std::string_view subject, std::string_view time) {
    // A message already listed is ignored, so a repeated summary neither doubles a line nor
    // replaces its text.
    if (!message || LineOf(message->serial) || !ServerWindowLimits::MayAddBoardLine(g_lineCount)) return;
    const bool reply = threadParent != nullptr;
    const int left = reply ? listLeft + kPostIndent : listLeft;
    // A reply starts 20 pixels further right and is 20 pixels narrower (-19 against +1), so both
    // kinds end at the same right edge.
    const int lineWidth = reply ? listRight - listLeft - 19 : listRight - listLeft + 1;
    auto* line = new CBBLineGump(left, 0, lineWidth, message, threadParent, poster, subject, time);
    line->AddToParent(this);
    auto at = lines_.end();
    if (reply) {
        if (CBBLineGump* post = LineOf(threadParent->serial)) {
            // -1 means the post has no replies, 0 collapsed and 1 expanded. The first reply moves
            // it to 0, so that reply stays hidden until the user opens the post.
            if (post->expandState == -1) {
                post->expandState = 0;
                post->DrawExpandBox();
                // The post has a reply now: its open message may no longer be removed.
                for (CGump* g : TopLevelGumpsOf(post->owner))
                    if (g->IsBBMsgGump() && static_cast<CBBMsgGump*>(g)->messageSerial == post->messageSerial)
                        static_cast<CBBMsgGump*>(g)->DropRemoveButton();
            }
            // Skips the replies already there, so replies stay directly behind their post in order
            // of arrival: with P, r1, r2, Q in the list, a new reply to P goes between r2 and Q.
            at = std::find(lines_.begin(), lines_.end(), post) + 1;
            while (at != lines_.end() && (*at)->threadParent == post->messageSerial) ++at;
        }
    }
    lines_.insert(at, line);
    bySerial_.emplace(line->messageSerial, line);
    // The first line added becomes the top one even if it is a hidden reply, a case `ScrollDown`
    // allows for.
    if (!firstVisibleLine) firstVisibleLine = line;
    Layout();
    PlaceThumb();
}

void CBBGump::RemoveLine(CBBLineGump* line) {
    if (closing || !line) return;
    const auto it = std::find(lines_.begin(), lines_.end(), line);
    if (it == lines_.end()) return;
    if (line->threadParent) {
        // The line being removed is still in the list, so it is left out of the search. When no
        // other reply shares its post, the post returns to -1 and loses its expand box.
        const bool others = std::any_of(lines_.begin(), lines_.end(), [line](const CBBLineGump* l) {
            return l != line && l->threadParent == line->threadParent;
        });
        CBBLineGump* post = LineOf(line->threadParent);
        if (!others && post) {
            post->expandState = -1;
            post->DrawExpandBox();
        }
    }
    // The new top line is picked before `LeaveBoard`, which invalidates `it`, and before the gump
    // is deleted. With A, B, C shown and B on top, C takes over; with C on top, B does. If nothing
    // else is shown it becomes null, and the next `AddLine` sets it again.
    if (firstVisibleLine == line) {
        CBBLineGump* next = nullptr;
        for (auto n = it + 1; n != lines_.end() && !next; ++n)
            if (IsShown(*n)) next = *n;
        CBBLineGump* before = nullptr;
        for (auto p = lines_.begin(); p != it; ++p)
            if (IsShown(*p)) before = *p;
        // At the bottom of the list the list scrolls up one line.
        firstVisibleLine = next ? next : before;
    }
    // The destructor calls this again, finding nothing left to erase.
    line->LeaveBoard(*this);
    CGumpManager::DeleteGump(line);
    Layout();
    PlaceThumb();
}

void CBBGump::OpenNewPost(std::uint32_t replyTo, std::string_view subject) {
    auto* item = serialOf(owner) ? static_cast<CDynamicObj*>(owner.get()) : nullptr;
    auto* post = new CBBMsgGump(item, replyTo, CApp::name, subject, "Date/Time", true);
    post->AddToParent(nullptr);
}

// Steps to the shown line just before the top one: with two shown lines above, `shown[1]` becomes
// the top. A null top line counts all shown lines, so the step lands on the last of them.
void CBBGump::ScrollUp() {
    const std::vector<CBBLineGump*> shown = ShownLines();
    const int k = ShownBefore(firstVisibleLine);
    if (k <= 0 || k > static_cast<int>(shown.size())) return;
    firstVisibleLine = shown[static_cast<std::size_t>(k - 1)];
    Layout();
    PlaceThumb();
}

void CBBGump::ScrollDown() {
    const std::vector<CBBLineGump*> shown = ShownLines();
    const int k = ShownBefore(firstVisibleLine);
    // The first visible line itself may be hidden (a reply without its post): the next shown one is k.
    const int next = firstVisibleLine && IsShown(firstVisibleLine) ? k + 1 : k;
    // The last shown line can be scrolled to the top: with five lines, index 4 is still reachable
    // and 5 is refused.
    if (next >= static_cast<int>(shown.size())) return;
    firstVisibleLine = shown[static_cast<std::size_t>(next)];
    Layout();
    PlaceThumb();
}

void CBBGump::Draw(const ScreenRect& clip) { CGump::Draw(clip); }

void CBBGump::OnLButtonDown(int px, int py) {
    BringToFront(false);
    pressed = 1;
    pressX = px;
    pressY = py;
}

void CBBGump::OnLButtonUp(int, int) {
    pressed = 0;
    MouseManager::SetCapture(nullptr);
}

void CBBGump::OnRButtonUp(int, int) {
    MouseManager::SetCapture(nullptr);
    CGumpManager::DeleteGump(this);
}

void CBBGump::HandleMouseDrag(int px, int py) {
    if (pressed) MoveBy(px - pressX, py - pressY, true);
}

void CBBGump::OnThumbMove(int position, int range, CGump*) {
    const std::vector<CBBLineGump*> shown = ShownLines();
    const int n = static_cast<int>(shown.size());
    if (n == 0) return;
    // Scales the thumb's position to a line index in 64 bits, so the product cannot overflow. With
    // five lines and a range of 4, position 2 gives 10 / 4 = 2, while position 4 gives 5 and is
    // clamped to 4. The thumb is not placed again, since the position came from it.
    int k = range > 0 ? static_cast<int>(static_cast<long long>(std::max(position, 0)) * n / range) : 0;
    k = std::clamp(k, 0, n - 1);
    firstVisibleLine = shown[static_cast<std::size_t>(k)];
    Layout();
}

// ---------------------------------------------------------------- subject line

CBBLineGump::CBBLineGump(int lx, int ly, int w, CDynamicObj* message, CDynamicObj* parentItem,
                         std::string_view poster, std::string_view subject, std::string_view time)
    : CGump(lx, ly, message, 1, w, CBBGump::kLineHeight) {
    name = "bbline gump";
    ++g_lineCount;
    messageSerial = message ? message->serial : 0;
    threadParent = parentItem ? parentItem->serial : 0;
    // Slot 0 of the item holds its subject line; slot 1 is where `OpenBoardMessageGump` looks for
    // its open message window.
    if (message) message->linkedGump[0] = this;
    FrameBitmap* frame = MakeFrame(0);
    const int iconWidth = GumpArtWidth(kLineIconArt);
    DrawGumpArt(BlitSpanCopy, kLineIconArt, 18, 0, frame->Pixels(), frame->width, frame->height);
    if (iconWidth <= 0) return;
    const std::string text = std::string(poster) + " - " + std::string(subject) + " [" + std::string(time) + "]";
    int tw = 0, h9 = 0, a9 = 0;
    // Measures a fixed sample instead of the text itself, so all lines share one baseline whatever
    // letters they contain.
    extentOf(kLineFont, "Aq", tw, h9, a9);
    FontManager::DrawStringBufEllips(iconWidth + 24, (CBBGump::kLineHeight - h9) / 2 + a9, kLineFont, kTextHue,
                                     text.c_str(), frame->Pixels(), frame->width,
                                     ScreenRect{0, 0, width, frame->height});
}

CBBLineGump::~CBBLineGump() {
    --g_lineCount;
    // A line deleted with its board or by the world leaves the board's list as it goes.
    if (CBBGump* board = boardOf(parent)) LeaveBoard(*board);
    FreeFrames("bbline frame pBMP", "bbline framedata");
}

void CBBLineGump::LeaveBoard(CBBGump& board) {
    std::erase(board.lines_, this);
    // The serial is unmapped only if it still leads to this line, so another line registered under
    // it keeps its entry.
    if (const auto it = board.bySerial_.find(messageSerial); it != board.bySerial_.end() && it->second == this)
        board.bySerial_.erase(it);
}

CBBGump* CBBLineGump::Board() const { return boardOf(parent); }

// Blanks the box area first, then draws the icon for the state. At -1 it stops after blanking,
// which is how the box disappears from a post that lost its last reply.
void CBBLineGump::DrawExpandBox() {
    FrameBitmap* frame = Frame(0);
    if (!frame) return;
    int bw = 0, bh = 0;
    GetGumpArtSize(kBoxSizeArt, bw, bh);
    for (int row = 0; row < std::min<int>(bh, frame->height); ++row)
        std::fill_n(frame->Pixels() + row * frame->width, std::clamp<int>(bw, 0, frame->width), Color16{0});
    if (expandState < 0) return;
    DrawGumpArt(BlitSpanCopy, expandState == 1 ? kExpandedArt : kCollapsedArt, 0, 0, frame->Pixels(), frame->width,
                frame->height);
}

void CBBLineGump::ToggleExpand(int px, int py) {
    CBBGump* board = Board();
    int bw = 0, bh = 0;
    GetGumpArtSize(kBoxSizeArt, bw, bh);
    // Ignores points outside the box and lines without replies, so callers may pass any click
    // position.
    if (!board || expandState < 0 || bw <= 0 || px < 0 || py < 0 || px > bw - 1 || py > bh - 1) return;
    expandState = expandState == 1 ? 0 : 1;
    // If collapsing hides the reply that was on top, the next shown line takes its place, because
    // `ShownBefore` skips hidden lines.
    board->Layout();
    DrawExpandBox();
    board->PlaceThumb(2);
}

// Hidden lines share a position with the next shown line, so without the `visible` test they could
// take its clicks.
bool CBBLineGump::IsPointInside(int px, int py) { return visible && px >= 0 && py >= 0 && px < width && py < height; }

void CBBLineGump::OnLButtonDown(int px, int py) {
    if (CBBGump* board = Board()) board->BringToFront(false);
    pressX = px;
    pressY = py;
    pressed = 1;
    // 1 means a first press is waiting for a second, 2 that the second came in time.
    // `HandleMouseTick` puts 1 back to 0 once the double-click time has passed.
    if (clickCount == 1) {
        clickCount = 2;
    } else {
        clickCount = 1;
        pressTime = platform::GetTickCount();
    }
}

void CBBLineGump::OnLButtonUp(int px, int py) {
    pressed = 0;
    MouseManager::SetCapture(nullptr);
    // Set when the button was held past the double-click time: the release that ends a long press
    // or a drag must not toggle or open anything.
    if (swallowRelease) {
        swallowRelease = 0;
        clickCount = 0;
        return;
    }
    if (clickCount == 2) {
        clickCount = 0;
        CBBGump* board = Board();
        if (g_read.pending || !board) return;
        g_read = {true, board, threadParent};
        sendRequest(kReadMessage, serialOf(board->owner), messageSerial);
        return;
    }
    // A single click near the left edge toggles at once. Elsewhere the count stays at 1, so a
    // second press can still make it a double click.
    if (px < 22) {
        clickCount = 0;
        ToggleExpand(px, py);
    }
}

void CBBLineGump::OnRButtonUp(int px, int py) {
    // This deletes the board, so nothing here may use it afterwards.
    if (CBBGump* board = Board()) board->OnRButtonUp(px, py);
}

void CBBLineGump::HandleMouseDrag(int px, int py) {
    if (CBBGump* board = Board(); board && pressed) board->MoveBy(px - pressX, py - pressY, true);
}

// Decides a first press that no second one followed. A button still down turns into a long press
// whose release is swallowed; one already released counts as a single click at the point where it
// was pressed.
void CBBLineGump::HandleMouseTick() {
    if (clickCount != 1 || platform::GetTickCount() - pressTime <= platform::GetDoubleClickTime()) return;
    clickCount = 0;
    if (pressed)
        swallowRelease = 1;
    else
        ToggleExpand(pressX, pressY);
}

// ---------------------------------------------------------------- actions and seams

void OnBBNewPost(CGump* board) {
    if (CBBGump* b = boardOf(board)) b->OpenNewPost(0, "");
}

void BBListScrollUp(CGump* board) {
    if (CBBGump* b = boardOf(board)) b->ScrollUp();
}

void BBListScrollDown(CGump* board) {
    if (CBBGump* b = boardOf(board)) b->ScrollDown();
}

bool BoardReadPending() { return g_read.pending; }

void ClearBoardReadRequest() { g_read = {}; }

// Asks the server for the summary of an item put into a container, but only while that container's
// board window is open.
void BoardItemEntered(CContainerObj* container, CDynamicObj* item) {
    if (!container || !item || !MemoryManager::isLive(container) || !boardOf(container->openGump)) return;
    sendRequest(kAskSummary, container->serial, item->serial);
}

// True means the board has removed and deleted the line, so the caller must not touch `gump`
// again. False, as while the board is closing, leaves the gump as it was.
bool TakeLineOffBoard(CGump* gump) {
    if (!liveGump(gump) || !gump->IsBBLineGump()) return false;
    auto* line = static_cast<CBBLineGump*>(gump);
    CBBGump* board = line->Board();
    if (!board || board->closing) return false;
    board->RemoveLine(line);
    return true;
}

CGump* OpenBoardGump(CContainerObj* board, std::string_view name) {
    if (!ServerWindowLimits::MayOpen("bulletinboard gump", ServerWindowLimits::kObjectWindows, "HandleBulletinBoard"))
        return nullptr;
    auto* g = new CBBGump(board, name);
    g->AddToParent(nullptr);
    return g;
}

CGump* OpenBoardMessageGump(CObj* message, const BoardMessage& m) {
    if (!serialOf(message)) return nullptr;
    auto* item = static_cast<CDynamicObj*>(message);
    // A second copy of the same message replaces the first, so the item's link stays true; a
    // message without a window counts with the others.
    if (CGump* old = item->linkedGump[1]; liveGump(old) && old->IsBBMsgGump())
        CGumpManager::DeleteGump(old);
    else if (!ServerWindowLimits::MayOpen("bbmsg gump", ServerWindowLimits::kObjectWindows, "HandleBulletinBoard"))
        return nullptr;
    // Read before the request is cleared in the next step. A message that arrives without a
    // pending request gets 0.
    const std::uint32_t replyTo = g_read.pending ? g_read.replyTo : 0;
    ClearBoardReadRequest();
    auto* g = new CBBMsgGump(item, replyTo, m.poster, m.subject, m.time, false);
    for (const std::string& line : m.lines) g->AddBodyLine(line);
    g->RedrawText();
    g->AddToParent(nullptr);
    return g;
}

void RegisterBulletinBoard() {
    // With these openers already on top, a second call would make them their own `previous`, and a
    // forwarded call would never end.
    if (GetWindowOpeners() == &g_boardOpeners) return;
    g_boardOpeners.previous = GetWindowOpeners();
    SetWindowOpeners(&g_boardOpeners);
}
