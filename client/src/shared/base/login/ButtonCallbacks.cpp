#include "login/ButtonCallbacks.h"

#include "core/CApp.h"
#include "gumps/GumpManager.h"
#include "gumps/MapGump.h"
#include "login/Credits.h"
#include "login/YesNoGump.h"
#include "net/PacketBuilders.h"
#include "net/TargetHandlers.h"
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

void RunCredits(CGump*) {
    CCredits credits;
    credits.Run();
}
