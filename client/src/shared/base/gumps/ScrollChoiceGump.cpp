/*
 * Paints a scrolling list into one bitmap, which Draw then only copies, and turns a held or tapped
 * press into a choice. Hover and thumb changes repaint through Render; AddItem and Clear do not,
 * so the caller renders after filling the list. A press is stored by OnLButtonDown and acted on by
 * the next tick or by the release, whichever comes first. ChooseAt either reports to the owner's
 * field or picks a shard, and for the shard list the destructor then carries on according to
 * closedWithoutChoice.
 */
#include "gumps/ScrollChoiceGump.h"

#include "core/CharacterFolder.h"
#include "core/Utilities.h"
#include "core/WinApp.h"
#include "gumps/BackgroundPainters.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/MouseManager.h"
#include "gumps/WaitingGump.h"
#include "login/ButtonCallbacks.h"
#include "login/FrontEnd.h"
#include "login/MainMenuGump.h"
#include "login/ShardGump.h"
#include "net/ClientSock.h"
#include "render/Blitters.h"
#include "render/FontManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kThumbArt = 254, kUpArt = 250, kDownArt = 252;
constexpr int kTrackTopArt = 257, kTrackBottomArt = 255, kTrackArt = 256;
constexpr int kMarkArts[3] = {2360, 2361, 2362};
constexpr int kMarkX[3] = {26, 40, 54};
constexpr int kHoverHue = 53, kTextHue = 902;

struct SortButton {
    int x, art, hoverArt, toolTip;
    ButtonCallback callback;
};
constexpr SortButton kSortButtons[3] = {
    {80, 2363, 2365, 100060, SortServersByTimeZone},
    {188, 2366, 2368, 100059, SortServersByLoad},
    {296, 2369, 2371, 100058, SortServersByPing},
};

// The height is kept at 1 or more because RowAt divides by it and Render steps its row loop by it.
void rowMetrics(int font, int& height, int& baseline) {
    int width = 0;
    FontManager::GetStringExtent(font, "Aq", width, height, baseline);
    if (height <= 0) height = 1;
}

CButtonGump* addArrow(CGump* list, int x, int y, int art, ButtonCallback callback) {
    auto* b = new CButtonGump(x, y, list, CButtonGump::Repeat, 0, callback, art, art + 1, 0);
    b->hoverArt = art;
    b->AddToParent(list);
    return b;
}

} // namespace

CScrollChoiceGump::CScrollChoiceGump() { name = "scrollchoice gump"; }

CScrollChoiceGump::CScrollChoiceGump(CGump* owner, int listArt, int gx, int gy, int w, int h, CInputControlGump* field,
                                     bool sort)
    : CGump(gx, gy, nullptr, 1, w, h), ownerGump(owner), ownerField(field), sortMode(sort) {
    name = "scrollchoice gump";
    art = listArt;
    stride = width;
    MakeFrame(0);
    // RowAt and Render share this rectangle, so hits agree with the drawn rows. Sort mode ends it
    // 67 above the bottom, clear of the sort buttons at height - 40.
    listRect = sort ? ScreenRect{74, 10, width - 30, height - 67} : ScreenRect{20, 10, width - 20, height - 30};
    trackX = width - 19;
    trackTop = 1;
    trackBottom = sort ? height - 68 : height - 20;

    thumb = new CThumbGump(trackX - 1, trackTop + 21, true, trackBottom, this, kThumbArt);
    thumb->AddToParent(this);
    addArrow(this, trackX - 1, trackTop, kUpArt, ChoiceListScrollUp);
    addArrow(this, trackX - 1, trackBottom, kDownArt, ChoiceListScrollDown);
    if (sort) {
        auto* label = new CInputControlGump(0, height - 40, this, 160, 30, CInputControlGump::Choice, 16, 9, 1153, false,
                                            false, false);
        label->SetText("Sort by:");
        label->AddToParent(this);
        for (const SortButton& s : kSortButtons) {
            auto* b = new CButtonGump(s.x, height - 40, this, CButtonGump::Repeat, 0, s.callback, s.art, s.art + 1, 0);
            b->hoverArt = s.hoverArt;
            b->toolTipOverride = s.toolTip;
            b->AddToParent(this);
        }
    }
    Render();
}

// Clears modalGump before a new waiting box may take that slot, then tells a live owner. Only the
// shard list goes on to the login steps: back to the main menu when nothing was chosen, a modal
// waiting box when a shard was.
CScrollChoiceGump::~CScrollChoiceGump() {
    if (CGumpManager::modalGump == this) CGumpManager::modalGump = nullptr;
    FreeFrames("scrollchoice frame0 pBMP", "scrollchoice framedata");
    if (ownerGump && ownerField && MemoryManager::isLive(ownerGump)) ownerGump->OnChoiceListClosed();
    // Shutting down or closing all gumps: the shard list only goes away.
    if (!sortMode || CGumpManager::IsClosingWholesale(this)) return;
    if (closedWithoutChoice) {
        // Back to the main menu, without the login connection.
        if (!g_pMainMenuGump) OpenMainMenu();
        if (g_pClientSock) g_pClientSock->EndStream();
        g_bConnectionExpected = false;
        CWinApp::SetTitle("");
        return;
    }
    auto* box = new CWaitingGump(-1, -1, "Connecting... ", nullptr, true, true, false);
    if (box->firstChild) box->firstChild->visible = 0;
    box->AddToParent(nullptr);
    CGumpManager::modalGump = box;
    CloseWaitingGump();
    // Stored after CloseWaitingGump has run, so that call cannot find the new box here.
    g_pWaitingGump = box;
}

void CScrollChoiceGump::AddItem(int id, const char* text, int hue) {
    if (count >= kMaxEntries) return;
    ids[count] = id;
    hues[count] = static_cast<std::uint16_t>(hue);
    std::snprintf(texts[count], kTextBytes, "%s", text ? text : "");
    ++count;
}

void CScrollChoiceGump::Clear() {
    std::memset(texts, 0, sizeof texts);
    count = 0;
}

void CScrollChoiceGump::Render() {
    FrameBitmap* bitmap = Frame(0);
    if (!bitmap) return;
    Color16* px = bitmap->Pixels();
    const int pitch = bitmap->width;
    std::fill_n(px, static_cast<std::size_t>(pitch) * bitmap->height, Color16{0});
    DrawFrameIntoBitmap(0, 0, width - 20, sortMode ? height - 45 : height, art, bitmap, false);

    int upW = 0, upH = 0, bottomW = 0, bottomH = 0, midW = 0, midH = 0, topW = 0, topH = 0;
    GetGumpArtSize(kUpArt, upW, upH);
    GetGumpArtSize(kTrackBottomArt, bottomW, bottomH);
    GetGumpArtSize(kTrackArt, midW, midH);
    GetGumpArtSize(kTrackTopArt, topW, topH);
    const int tx = trackX - 1;
    DrawGumpArt(BlitSpanCopy, kTrackTopArt, tx, upH, px, pitch, bitmap->height);
    const int bottomY = trackBottom - bottomH + 1;
    DrawGumpArt(BlitSpanCopy, kTrackBottomArt, tx, bottomY, px, pitch, bitmap->height);
    // Middle pieces start under the top one. With upH 20, topH 30, midH 10 and bottomY 75 they
    // land at 50, 60 and 70, and y leaves the loop at 80 for the clipped piece.
    int y = upH + topH;
    // A middle piece of height 0 is never repeated.
    for (; midH > 0 && y <= bottomY; y += midH) DrawGumpArt(BlitSpanCopy, kTrackArt, tx, y, px, pitch, bitmap->height);
    if (midH > 0)
        DrawGumpArtClipped(BlitSpanCopy, kTrackArt, ScreenRect{tx, upH, width, upH + trackBottom}, tx, y, px, pitch,
                           bitmap->height);

    if (caption[0])
        FontManager::DrawstringBuf(28, height - 88, 6, 0, caption, width - 40, px, pitch,
                                   ScreenRect{0, 0, width, height}, 0, 14, false);

    int rowHeight = 0, baseline = 0;
    rowMetrics(font, rowHeight, baseline);
    const ScreenRect clip{std::max(listRect.left, 0), std::max(listRect.top, 0), std::min(listRect.right, width),
                          std::min(listRect.bottom, height)};
    // A row that starts above the list's bottom but ends below it is still drawn, cut by clip.
    for (int i = firstShown, top = listRect.top; i < count && top < listRect.bottom; ++i, top += rowHeight) {
        if (sortMode)
            for (int m = 0; m < 3; ++m)
                if (rankMarks[m] == ids[i]) DrawGumpArtClipped(BlitSpanCopy, kMarkArts[m], clip, kMarkX[m], top + 10, px, pitch, bitmap->height);
        // The hover hue wins over the entry's own, and an own hue of 0 means kTextHue.
        const int hue = i == hoverRow ? kHoverHue : hues[i] ? hues[i] : kTextHue;
        FontManager::DrawStringBufEllips(listRect.left, top + baseline, font, hue, texts[i], px, pitch, clip);
    }
}

void CScrollChoiceGump::Draw(const ScreenRect& clip) {
    BlitFrame(Frame(0), clip, true);
    for (CGump* child = lastChild; child && QX_VALID(child); child = child->prevSibling) child->Draw(clip);
}

bool CScrollChoiceGump::IsPointInside(int px, int py) { return px >= 0 && py >= 0 && px < width && py < height; }

// With listRect.top 10, rows 16 high and firstShown 3, a py of 45 is 35 / 16 = 2 rows down, so
// entry 5. The space below the last entry gives -1.
int CScrollChoiceGump::RowAt(int px, int py) const {
    if (px < listRect.left || px >= listRect.right || py < listRect.top || py >= listRect.bottom) return -1;
    int rowHeight = 0, baseline = 0;
    rowMetrics(font, rowHeight, baseline);
    const int row = firstShown + (py - listRect.top) / rowHeight;
    return row < count ? row : -1;
}

void CScrollChoiceGump::HandleMouseMove(int px, int py) {
    ResetCursorForType(0);
    const int row = RowAt(px, py);
    // Render repaints the whole bitmap, so moves within one row are skipped.
    if (row == hoverRow) return;
    hoverRow = row;
    Render();
}

void CScrollChoiceGump::HandleMouseMoveAway() {
    if (hoverRow < 0) return;
    hoverRow = -1;
    Render();
}

void CScrollChoiceGump::HandleMouseDrag(int, int) { ResetCursorForType(0); }

// Choosing is left to the tick or the release; the counter at 1 makes the very next tick choose.
void CScrollChoiceGump::OnLButtonDown(int px, int py) {
    pressX = px;
    pressY = py;
    held = 1;
    chooseCounter = 1;
    BringToFront(false);
}

// After a press the first tick takes the counter from 1 to 2 and chooses. If that point held no
// row, the counter restarts at 0 and every second tick tries again while the button is held.
void CScrollChoiceGump::HandleMouseTick() {
    if (!held) return;
    if (++chooseCounter < 2) return;
    chooseCounter = 0;
    ChooseAt(pressX, pressY);
}

// A press released before the tick that would have chosen (a tap, a click whose press and release
// come together) chooses here, as that tick does for a held press.
void CScrollChoiceGump::OnLButtonUp(int, int) {
    const bool choiceDue = held && chooseCounter == 1;
    held = 0;
    MouseManager::SetCapture(nullptr);
    if (choiceDue) ChooseAt(pressX, pressY);
}

void CScrollChoiceGump::OnRButtonUp(int, int) { MouseManager::SetCapture(nullptr); }

void CScrollChoiceGump::ChooseAt(int px, int py) {
    const int row = RowAt(px, py);
    if (row < 0) return;
    // Keeps later ticks and the release from choosing a second time.
    held = 0;
    if (ownerField) {
        // The field gets the id and the text before the owner is told, so its OnControlChanged can
        // read both.
        ownerField->value = ids[row];
        ownerField->SetText(texts[row]);
        if (ownerGump) ownerGump->OnControlChanged(ownerField);
        CGumpManager::DeleteGump(this);
        return;
    }
    // Must precede the deletion, or the destructor would take the path back to the main menu and
    // end the connection's stream.
    closedWithoutChoice = 0;
    std::snprintf(ShardName, sizeof ShardName, "%.31s", texts[row]);
    if (g_pShardGump) {
        static_cast<ShardGump*>(g_pShardGump)->ChooseShard(ids[row]);
    } else {
        SelectShard(ids[row]);
        CGumpManager::DeleteGump(this);
    }
}

// Maps the thumb's place to an entry: position 50 of range 200 with 40 entries gives 10. The far
// end, 200, gives 40, which is capped to 39, the last entry.
void CScrollChoiceGump::OnThumbMove(int position, int range, CGump*) {
    // A track of no length cannot be divided: the list stays at its start.
    firstShown = range > 0 ? std::min(position * count / range, count - 1) : 0;
    // An empty list makes the cap -1; this brings it back to 0.
    firstShown = std::max(firstShown, 0);
    Render();
}
