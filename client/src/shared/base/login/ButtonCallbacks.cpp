#include "login/ButtonCallbacks.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "gumps/GumpManager.h"
#include "gumps/MapGump.h"
#include "gumps/ResizeGump.h"
#include "login/Credits.h"
#include "login/YesNoGump.h"
#include "net/PacketBuilders.h"
#include "net/TargetHandlers.h"
#include "render/Surfaces.h"
#include "world/ObjectManager.h"
#include "world/WorldSeams.h"

void ConfirmAttack(CGump* box) {
    SendSerialRequest(&BuildAttackRequest, g_questionSerial);
    CloseYesNoGump(box);
}

void ConfirmCriminalAction(CGump* box) {
    if (CDynamicObj* o = CObjectManager::FindObject(g_questionSerial))
        CApp::CompleteTarget(o, o->location.x, o->location.y, o->location.z);
    CloseYesNoGump(box);
}

void CancelCriminalAction(CGump* box) {
    SendTargetCancel();
    CloseYesNoGump(box);
}

void ForwardButtonToParent(CGump* window) {
    if (window && QX_VALID(window)) window->OnButtonPressed(window->rememberedButtonId);
}

void OpenResizeFrame(CGump* window) {
    if (!window || !QX_VALID(window)) return;
    constexpr int kMinHeight = 220, kBottomMargin = 20;
    auto* frame = new CResizeGump(window->x, window->y, window->width, window->height, window->width, kMinHeight,
                                  window->width, g_screenHeight - window->y - kBottomMargin, window, 0);
    frame->AddToParent(nullptr);
}

namespace {

void askForTip(CGump* tips, std::uint8_t next) {
    std::uint8_t packet[8];
    const int n = BuildTipRequest(packet, static_cast<std::uint16_t>(cfg::LastTip), next);
    if (n > 0) SendWorldPacket({packet, static_cast<std::size_t>(n)});
    CGumpManager::DeleteGump(tips);
}

} // namespace

void TipsNext(CGump* tips) { askForTip(tips, 1); }

void TipsPrevious(CGump* tips) { askForTip(tips, 0); }

void RunCredits(CGump*) {
    CCredits credits;
    credits.Run();
}
