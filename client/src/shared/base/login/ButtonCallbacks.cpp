/*
 * The actions behind buttons, each handed the window it concerns. Most check that the window is
 * live and of the expected type, and quietly do nothing otherwise; then they scroll and redraw it,
 * open a resize frame over it, or send an answer to the server and delete it. The yes/no answers
 * act on the shared question serial, not on anything kept in the box.
 */
#include "login/ButtonCallbacks.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "gumps/GumpManager.h"
#include "gumps/HueGumps.h"
#include "gumps/MapGump.h"
#include "gumps/PickerGumps.h"
#include "gumps/ResizeGump.h"
#include "gumps/ScrollChoiceGump.h"
#include "gumps/TextGump.h"
#include "gumps/ToggleControlGump.h"
#include "login/Credits.h"
#include "login/YesNoGump.h"
#include "net/ClientSock.h"
#include "net/LoginHandlers.h"
#include "net/PacketBuilders.h"
#include "net/TargetHandlers.h"
#include "render/GraphicManager.h"
#include "world/ObjectManager.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <cstring>
#include <string>

void ConfirmAttack(CGump* box) {
    // The serial is read at the moment of the click, so it must still belong to this question.
    SendSerialRequest(&BuildAttackRequest, g_questionSerial);
    CloseYesNoGump(box);
}

void ConfirmCriminalAction(CGump* box) {
    // The object may have gone while the question was open; then no target is completed and the
    // box just closes.
    if (CDynamicObj* o = CObjectManager::FindObject(g_questionSerial))
        CApp::CompleteTarget(o, o->location.x, o->location.y, o->location.z);
    CloseYesNoGump(box);
}

void CancelCriminalAction(CGump* box) {
    SendTargetCancel();
    CloseYesNoGump(box);
}

void ForwardButtonToParent(CGump* window) {
    // The callback receives only the window, so the id of the pressed button must have been stored
    // there beforehand.
    if (window && QX_VALID(window)) window->OnButtonPressed(window->rememberedButtonId);
}

namespace {

template <typename T>
T* liveAs(CGump* g) {
    // Validity is tested first because dynamic_cast reads the object itself. A window of another
    // type gives null, just like a dead one.
    return g && QX_VALID(g) ? dynamic_cast<T*>(g) : nullptr;
}

void send(std::span<std::uint8_t> packet, int length) {
    // A length of zero or less means there is nothing to send. Without a connection the packet is
    // dropped silently.
    if (length > 0 && g_pClientSock) g_pClientSock->Send(packet.first(static_cast<std::size_t>(length)));
}

// A frame over the window at its place; the limits and the split mode are the family's.
void openResizeFrame(CGump* window, int startWidth, int startHeight, int minWidth, int minHeight, int maxWidth,
                     int maxHeight, int split) {
    auto* frame = new CResizeGump(window->x, window->y, startWidth, startHeight, minWidth, minHeight, maxWidth,
                                  maxHeight, window, split);
    frame->GiveWorkBuffer();
    frame->AddToParent(nullptr);
}

// The skills, text and bulletin-message windows keep their width and reach down to 20 pixels
// above the play window's bottom.
void resizeHeightOnly(CGump* g, int minHeight) {
    if (!g || !QX_VALID(g)) return;
    constexpr int kBottomMargin = 20;
    // Equal minimum and maximum widths lock the width. With a play window 480 high and the window
    // at y 100, the height can reach 480 - 100 - 20 = 360.
    openResizeFrame(g, g->width, g->height, g->width, minHeight, g->width,
                    GraphicManager::getGameplayWindowPixelHeight() - g->y - kBottomMargin, 0);
}

// The chat, GM chat and HTML windows reach the play window's right and bottom edges.
void resizeToEdges(CGump* g) {
    if (!g || !QX_VALID(g)) return;
    constexpr int kMinWidth = 93, kMinHeight = 98;
    // The limits are measured from the window's own corner: at x 200 in a play window 800 wide, it
    // can grow to 600.
    openResizeFrame(g, g->width, g->height, kMinWidth, kMinHeight, GraphicManager::getGameplayWindowPixelWidth() - g->x,
                    GraphicManager::getGameplayWindowPixelHeight() - g->y, 0);
}

// At least one pixel a tick, so that narrow art still reaches the end of its scroll.
int scrollStep(int width) { return std::max((width - 6) / 4, 1); }

void answerMenu(StringPickerGump* menu, std::uint16_t index, std::uint16_t graphic) {
    std::uint8_t choice[13];
    // The serial and menu id are read from the menu, so it is deleted only after the reply is
    // built.
    send(choice, BuildMenuChoice(choice, menu->serial, menu->menuId, index, graphic, 0));
    CGumpManager::DeleteGump(menu);
}

void answerQuery(CStringQueryGump* query, std::uint8_t answer) {
    const std::string text = query->Answer();
    // The 16 extra bytes leave room for the reply's other fields around the text.
    std::vector<std::uint8_t> reply(text.size() + 16);
    send(reply, BuildStringQueryReply(reply, query->serial, query->queryId, answer, text));
    CGumpManager::DeleteGump(query);
}

void showListRow(CScrollChoiceGump* list) {
    list->Render();
    // The thumb is set on each call, so it keeps matching the first shown row.
    if (list->thumb) list->thumb->SetPosition(list->firstShown, list->count);
}

void askForTip(CGump* tips, std::uint8_t next) {
    if (!tips || !QX_VALID(tips)) return;
    std::uint8_t packet[8];
    const int n = BuildTipRequest(packet, static_cast<std::uint16_t>(cfg::LastTip), next);
    if (n > 0) SendWorldPacket({packet, static_cast<std::size_t>(n)});
    // The tip window closes even when no request could be built.
    CGumpManager::DeleteGump(tips);
}

} // namespace

void ResizeSkillsWindow(CGump* window) { resizeHeightOnly(window, 220); }

void ResizeTextWindow(CGump* window) { resizeHeightOnly(window, 220); }

void ResizeBulletinMessage(CGump* window) { resizeHeightOnly(window, 260); }

void ResizeGMChatWindow(CGump* window) { resizeToEdges(window); }

void ResizeHTMLWindow(CGump* window) { resizeToEdges(window); }

void ResizeChatWindow(CGump* window) { resizeToEdges(window); }

void ResizeChatPanes(CGump* g) {
    const auto* split = g && QX_VALID(g) ? dynamic_cast<const PaneSplitWindow*>(g) : nullptr;
    if (!split) return;
    // The frame starts at the split position rather than the window's size. Its limits keep the
    // split at least 60 pixels from the right edge and 8 from the bottom, and the final 1 selects
    // split mode.
    openResizeFrame(g, split->GetSplitX() + 5, split->GetSplitY() + 4, 39, 80, g->width - 60, g->height - 8, 1);
}

void JournalScrollDown(CGump* g) {
    if (auto* journal = liveAs<CTextGump>(g)) journal->ScrollRows(CTextGump::kScrollStep);
}

void JournalScrollUp(CGump* g) {
    if (auto* journal = liveAs<CTextGump>(g)) journal->ScrollRows(-CTextGump::kScrollStep);
}

void JournalFollowToggle(CGump* g) {
    auto* journal = liveAs<CTextGump>(g);
    // The view jumps to the end only when Following reports true; the thumb is then set from the
    // new position before the redraw.
    if (!journal || !journal->Following()) return;
    journal->ScrollToEnd();
    if (journal->thumb) journal->thumb->SetPositionFromLines();
    journal->Draw();
}

void HuePickerShadeDown(CGump* g) {
    if (auto* picker = liveAs<CHueGump>(g)) picker->StepShade(-1);
}

void HuePickerShadeUp(CGump* g) {
    if (auto* picker = liveAs<CHueGump>(g)) picker->StepShade(1);
}

void ChoiceListScrollUp(CGump* g) {
    auto* list = liveAs<CScrollChoiceGump>(g);
    if (!list) return;
    if (list->firstShown > 0) --list->firstShown;
    showListRow(list);
}

void ChoiceListScrollDown(CGump* g) {
    auto* list = liveAs<CScrollChoiceGump>(g);
    if (!list) return;
    // Scrolling stops with the last row at the top. An empty list gives 0 < -1, so it does not
    // move.
    if (list->firstShown < list->count - 1) ++list->firstShown;
    showListRow(list);
}

void ObjPickerScrollLeft(CGump* g) {
    auto* picker = liveAs<ObjPickerGump>(g);
    // A click during a running scroll is ignored, so steps cannot pile up.
    if (!picker || picker->scrolling || picker->firstShown <= 0) return;
    picker->scrolling = 1;
    // The index moves first, so the width is that of the item coming into view. The offset starts
    // almost one item along and runs back: a width of 46 starts at 45 with steps of -10.
    --picker->firstShown;
    const int w = picker->ItemWidth(picker->firstShown);
    picker->scrollOffset = w - 1;
    picker->scrollStep = -scrollStep(w);
    picker->DrawStrip();
}

void ObjPickerScrollRight(CGump* g) {
    auto* picker = liveAs<ObjPickerGump>(g);
    // The last item can become the first shown, but nothing scrolls past it. Unlike the left
    // scroll, the index is not changed here; only the offset starts, using the width of the item
    // now in front.
    if (!picker || picker->scrolling || picker->firstShown + 1 >= static_cast<int>(picker->items.size())) return;
    picker->scrolling = 1;
    picker->scrollOffset = 1;
    picker->scrollStep = scrollStep(picker->ItemWidth(picker->firstShown));
    picker->DrawStrip();
}

void OnMenuAccept(CGump* g) {
    auto* menu = liveAs<StringPickerGump>(g);
    if (!menu) return;
    // Choices are sent counted from 1, because index 0 means cancelled: the first box sends 1. The
    // ids run parallel to the boxes, and the first checked one wins.
    for (std::size_t i = 0; i < menu->boxes.size(); ++i)
        if (menu->boxes[i]->checked) return answerMenu(menu, static_cast<std::uint16_t>(i + 1), menu->ids[i]);
    // With nothing checked the menu stays open, so the player can still choose.
    CGumpManager::ShowWaitingGump("Must choose one to continue.", nullptr, false, false);
}

void OnMenuCancel(CGump* g) {
    if (auto* menu = liveAs<StringPickerGump>(g)) answerMenu(menu, 0, 0);
}

void OnStringQueryOk(CGump* g) {
    if (auto* query = liveAs<CStringQueryGump>(g)) answerQuery(query, 1);
}

void OnStringQueryCancel(CGump* g) {
    // Cancelling still sends whatever text was typed; only the answer byte tells it apart from OK.
    if (auto* query = liveAs<CStringQueryGump>(g)) answerQuery(query, 0);
}

void TipsNext(CGump* tips) { askForTip(tips, 1); }

void TipsPrevious(CGump* tips) { askForTip(tips, 0); }

void ReloadAfterLoginComplete(CGump*) { ReloadConfigAndDesktop(); }

void RunCredits(CGump*) {
    // The object lives on the stack, so nothing may keep a pointer to it once Run returns.
    CCredits credits;
    credits.Run();
}
