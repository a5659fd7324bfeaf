/*
 * Builds the trade window out of one frame with the art and both names, two container windows and
 * two toggle boxes, and turns the player's clicks into trade packets. A click on the own box
 * travels through OnControlChanged to the server, and SetAccepted later shows the answer. Closing
 * has two paths: a right click sends the cancel and leaves the window open, while CancelTradeWith
 * sends it and deletes the window at once. Container windows can disappear before the trade window
 * does, so the code tests that a side is live before it reads its container.
 */
#include "windows/TradeGump.h"

#include "core/CApp.h"
#include "core/MemoryManager.h"
#include "gumps/GumpManager.h"
#include "gumps/LiveGump.h"
#include "gumps/MouseManager.h"
#include "gumps/ToggleControlGump.h"
#include "net/ClientSock.h"
#include "net/PacketBuilders.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "windows/ContainerGump.h"
#include "windows/GameWindow.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kFont = 1, kHue = 902;

void sendTrade(std::uint8_t action, std::uint32_t container, std::uint32_t value) {
    std::uint8_t packet[17];
    // The builder's result is the packet length; zero or less means there is nothing to send.
    const int n = BuildSecureTrade(packet, action, container, value, 0);
    if (n > 0) SendWorldPacket(std::span<std::uint8_t>(packet, static_cast<std::size_t>(n)));
}

CContainerObj* containerOf(std::uint32_t serial) {
    CDynamicObj* o = CObjectManager::FindObject(serial);
    return o && o->IsContainerLike() ? static_cast<CContainerObj*>(o) : nullptr;
}

// The live container object a side's window shows, or null.
CContainerObj* shownContainer(const CContainerGump* window) {
    // The window is tested before its owner is read, then the owner before its type is asked,
    // because either may already have been deleted.
    if (!IsLiveGump(window)) return nullptr;
    CObj* o = window->owner;
    return o && MemoryManager::isLive(o) && o->IsContainerLike() ? static_cast<CContainerObj*>(o) : nullptr;
}

} // namespace

CTradeGump::CTradeGump(CMobile* partnerMobile, std::uint32_t ownContainer, std::uint32_t partnerContainer,
                       std::string_view partnerText)
    : CGump(0, 0, nullptr, 1, 0, 0), partner(partnerMobile) {
    name = "trade gump";
    art = kArt;
    GetGumpArtSize(kArt, width, height);
    stride = width;
    // This link lets the partner's mobile reach the window; the destructor clears it again.
    if (partner && MemoryManager::isLive(partner) && partner->IsMobile()) partner->tradeGump = this;
    // The field is 32 bytes: longer names are cut.
    partnerText.copy(partnerName, std::min(partnerText.size(), sizeof partnerName - 1));
    // The art goes into the frame before DrawNames runs, otherwise it would cover the names.
    if (FrameBitmap* frame = MakeFrame(0))
        DrawGumpArt(BlitSpanCopy, kArt, 0, 0, frame->Pixels(), frame->width, frame->height);
    ownWindow = MakeSide(ownContainer, 46, 88, true);
    partnerWindow = MakeSide(partnerContainer, 192, 71, false);
    ownBox = new CToggleControlGump(52, 29, this, kBoxOff, kBoxOn, kFont, kHue, "", false, 0, 0);
    ownBox->hoverArtOff = kBoxHoverOff;
    ownBox->hoverArtOn = kBoxHoverOn;
    ownBox->AddToParent(this);
    partnerBox = new CToggleControlGump(266, 160, this, kBoxOff, kBoxOn, kFont, kHue, "", false, 0, 0);
    // The partner's box takes no clicks from the player; SetAccepted sets it.
    partnerBox->readOnly = 1;
    partnerBox->Render();
    partnerBox->AddToParent(this);
    DrawNames();
}

CContainerGump* CTradeGump::MakeSide(std::uint32_t serial, int px, int py, bool own) {
    CContainerObj* container = containerOf(serial);
    // A serial that finds no container-like object leaves this side without a window, and its
    // pointer stays null.
    if (!container) return nullptr;
    int w = 0, h = 0;
    GetGumpArtSize(kSideArt, w, h);
    auto* window = new CContainerGump(px, py, this, container, 1, w, h, kSideArt);
    // TradeGumpOf walks these links from the container: openGump gives the side window, and its
    // tradeLink gives the trade.
    window->tradeLink = this;
    window->tradeOwnSide = own;
    container->openGump = window;
    window->AddToParent(this);
    return window;
}

void CTradeGump::DrawNames() {
    FrameBitmap* frame = Frame(0);
    if (!frame) return;
    int w = 0, h = 0, baseline = 0;
    // Both names take their baseline from the same sample text, so their height does not depend on
    // the letters in them.
    FontManager::GetStringExtent(kFont, "Aq", w, h, baseline);
    const ScreenRect clip{0, 0, frame->width, frame->height};
    FontManager::DrawString(84, baseline + 40, kFont, kHue, CApp::name, frame->Pixels(), frame->width, clip);
    // The partner's name is aligned to the right at x 260: a name 60 pixels wide starts at 200.
    const int nameWidth = FontManager::GetStringWidth(kFont, static_cast<int>(std::strlen(partnerName)), partnerName);
    FontManager::DrawString(260 - nameWidth, baseline + 170, kFont, kHue, partnerName, frame->Pixels(), frame->width,
                            clip);
}

CTradeGump::~CTradeGump() {
    // The world destroys each trade container, which takes its window (and our link to it) along.
    for (CContainerGump** side : {&ownWindow, &partnerWindow}) {
        if (CContainerObj* container = shownContainer(*side)) container->Release();
        // The loop goes over the addresses of the members, so a pointer cleared during Release is
        // seen here as null. A window that outlived the release, or had no live container, is
        // deleted now.
        if (IsLiveGump(*side)) CGumpManager::DeleteGump(*side);
        *side = nullptr;
    }
    // A newer trade with the same partner keeps its link.
    if (partner && MemoryManager::isLive(partner) && partner->tradeGump == this) partner->tradeGump = nullptr;
    partner = nullptr;
}

CContainerObj* CTradeGump::OwnContainer() const { return shownContainer(ownWindow); }

// Compares addresses and never reads the window, so it also works for one that is half destroyed.
void CTradeGump::ForgetContainerWindow(const CGump* window) {
    if (ownWindow == window) ownWindow = nullptr;
    if (partnerWindow == window) partnerWindow = nullptr;
}

bool CTradeGump::IsPointInside(int px, int py) { return FramePixelHit(*this, px, py); }

void CTradeGump::OnLButtonDown(int px, int py) {
    BringToFront(false);
    moving = 1;
    // HandleMouseDrag measures from this point: a press at (30, 40) and a drag to (35, 42) moves
    // the window by (5, 2).
    pressX = px;
    pressY = py;
}

void CTradeGump::OnLButtonUp(int, int) {
    moving = 0;
    MouseManager::SetCapture(nullptr);
}

void CTradeGump::HandleMouseDrag(int px, int py) {
    if (moving) MoveBy(px - pressX, py - pressY, true);
}

void CTradeGump::OnRButtonUp(int, int) {
    MouseManager::SetCapture(nullptr);
    // The cancel packet needs the serial of the own container. Without one there is nothing to ask
    // the server, and the window is deleted here.
    if (const CContainerObj* own = OwnContainer()) {
        // The server's close takes the window.
        sendTrade(1, own->serial, 0);
        return;
    }
    CGumpManager::DeleteGump(this);
}

void CTradeGump::OnControlChanged(CGump* control) {
    if (control != ownBox || !IsLiveGump(ownBox)) return;
    // The box has already toggled when this runs, so its state is what the player wants. From
    // unchecked, a click gives 1; the box goes back to 0 and the packet carries 1.
    const bool accepted = ownBox->checked != 0;
    // Only the server's update changes the box.
    ownBox->checked = accepted ? 0 : 1;
    ownBox->Render();
    const CContainerObj* own = OwnContainer();
    if (own && g_pClientSock) sendTrade(2, own->serial, accepted ? 1 : 0);
}

void CTradeGump::SetAccepted(bool own, bool partnerAccepted) {
    for (auto [box, on] : {std::pair{ownBox, own}, std::pair{partnerBox, partnerAccepted}}) {
        // A box that is gone is skipped, and the other still gets its state.
        if (!IsLiveGump(box)) continue;
        box->checked = on ? 1 : 0;
        box->Render();
    }
}

CTradeGump* TradeGumpOf(CContainerObj* container) {
    if (!container || !MemoryManager::isLive(container)) return nullptr;
    CGump* window = container->openGump;
    // The type is asked before the cast, since a container's open window need not be a container
    // window.
    if (!IsLiveGump(window) || !window->IsContainerGump()) return nullptr;
    CGump* trade = static_cast<CContainerGump*>(window)->tradeLink;
    return IsLiveGump(trade) && trade->IsTradeGump() ? static_cast<CTradeGump*>(trade) : nullptr;
}

void CancelTradeWith(CMobile* partner, CGump* tradeGump) {
    if (!IsLiveGump(tradeGump) || !tradeGump->IsTradeGump()) return;
    auto* trade = static_cast<CTradeGump*>(tradeGump);
    // The cancel goes out before the deletion, because the destructor releases the container whose
    // serial it needs.
    if (const CContainerObj* own = trade->OwnContainer()) sendTrade(1, own->serial, 0);
    // With the link cleared, the destructor does not touch the mobile that is leaving.
    if (trade->partner == partner) trade->partner = nullptr;
    CGumpManager::DeleteGump(trade);
}
