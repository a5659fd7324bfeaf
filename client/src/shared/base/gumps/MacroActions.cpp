// What the actions of a running macro do: speech, walking, windows by kind, skills, spells, the
// target cursor, arming and disarming, and the switches.
#include "gumps/Macros.h"

#include "comm/ChatProtocol.h"
#include "core/CApp.h"
#include "core/Config.h"
#include "core/MemoryManager.h"
#include "core/WinApp.h"
#include "gumps/Desktop.h"
#include "gumps/GumpManager.h"
#include "gumps/InputWindow.h"
#include "gumps/SpeechSending.h"
#include "gumps/TargetGump.h"
#include "gumps/TextManager.h"
#include "login/IconSlots.h"
#include "login/LogOut.h"
#include "login/SkillNames.h"
#include "login/YesNoGump.h"
#include "net/ClientSock.h"
#include "net/ExtendedCommand.h"
#include "net/HandlerSeams.h"
#include "net/PacketBuilders.h"
#include "net/TargetHandlers.h"
#include "render/DirtyRect.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "windows/PaperdollSeams.h"
#include "windows/PartyWindows.h"
#include "windows/SpellTables.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/Walking.h"
#include "world/WorldSeams.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kQuitQuestion = "Quit         Quendaro Online?";
// Index into the player's layers array, used by backpack().
constexpr int kBackpackLayer = 21;

void say(const char* text) { TextManager::AddSystemMessage(0, 3, text); }

// The array size is deduced from the buffer, but only the bytes the builder reports go out. A
// length of 0 or less sends nothing, so callers need no check of their own.
template <std::size_t N> void send(std::uint8_t (&packet)[N], int length) {
    if (length > 0) SendWorldPacket({packet, static_cast<std::size_t>(length)});
}

// pPlayerObject may outlast the object it names, so it goes through the live check here. Callers
// test the result for null and then use it freely for the rest of the call.
CPlayerMobile* player() {
    return pPlayerObject && MemoryManager::isLive(pPlayerObject) ? pPlayerObject : nullptr;
}

bool live(CGump* g) { return g && MemoryManager::isLive(g); }

CDynamicObj* backpack() {
    CPlayerMobile* p = player();
    CDynamicObj* pack = p ? p->layers[kBackpackLayer] : nullptr;
    return pack && MemoryManager::isLive(pack) ? pack : nullptr;
}

// Walks the sibling chain from frontGump, so the first match in that order wins. The walk ends at
// the first pointer that is not live, because its nextSibling could not be read.
template <typename Match> CGump* topLevel(Match match) {
    for (CGump* g = CGumpManager::frontGump; live(g); g = g->nextSibling)
        if (match(g)) return g;
    return nullptr;
}

// The player is tested first: without that, a gump with no owner would equal a null player and
// count as the player's own.
bool ownedByPlayer(const CGump* g) { return player() && g->owner == player(); }

void speak(const MacroAction& a, int mode) {
    SendSpeech(a.text.c_str(), static_cast<int>(a.text.size()), mode);
}

// A macro step ends following before it asks for the walk. The mask keeps the direction in 0 to 7,
// so 8 would become 0.
void walk(int direction) {
    CPlayerMobile* p = player();
    if (!p) return;
    if (p->following) {
        p->following = 0;
        p->AddOverheadText("Stopped following.", 0, 3, nullptr, false);
    }
    RequestWalk(direction & 7, -1, true);
}

// Sends the skill number followed by a 0, so skill 21 goes out as "21 0". The number is remembered
// here, which is what lets MacroLastSkill repeat it.
void useSkill(int skill) {
    char text[32];
    std::snprintf(text, sizeof text, "%d %d", skill, 0);
    CApp::SendTextCommand(36, text);
    MacroState().lastSkill = skill;
}

// Spells count from 0 in the client and from 1 in the command, so spell 0 is sent as "1".
// LastCastSpell keeps the number from 0, so repeating it through this function adds the one just
// once.
void castSpell(int spell) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", spell + 1);
    CApp::SendTextCommand('V', text);
    LastCastSpell = spell;
}

// The last object is kept by serial and looked up anew, so one that can no longer be found is
// simply not used.
void useLastObject() {
    if (CDynamicObj* o = CObjectManager::FindObject(CObjectManager::lastUsedSerial)) CObjectManager::UseObject(o);
}

// Asks nothing while another modal gump is up, so a repeated macro does not stack questions.
// Leaving is left to the SaveAndQuit callback.
void askQuit() {
    if (live(CGumpManager::modalGump) || !g_bLoggedIn) return;
    (new CYesNoGump(kQuitQuestion, &SaveAndQuit, &CloseYesNoGump))->AddToParent(nullptr);
}

void endTargeting() {
    CApp::EndTargeting();
    CApp::SetTargetFlags(0);
    CApp::SetTargetCallback(nullptr);
}

// The packet takes the cursor id and the target flags first. endTargeting sets the flags to 0, so
// it has to come after the packet is built. The coordinates are narrowed to 16 bits.
void answerTarget(std::uint8_t kind, std::uint32_t serial, int x, int y, int z, int graphic) {
    std::uint8_t packet[19];
    send(packet, BuildTargetResponse(packet, kind, g_pendingTarget.cursorId,
                                     static_cast<std::uint8_t>(CApp::GetTargetFlags()), serial,
                                     static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                     static_cast<std::int16_t>(z), static_cast<std::uint16_t>(graphic)));
    endTargeting();
}

// False means that no cursor is up or no target is remembered. RunMacroAction passes this on as 0,
// and UpdateMacros then tries the same action again on its next step. An object is answered by
// serial alone, a location or static by its coordinates, and a static also by its graphic.
bool targetLast() {
    if (!CApp::IsTargeting()) return false;
    const LastTarget& t = g_lastTarget;
    if (t.kind == LastTarget::Object) answerTarget(0, t.serial, 0, 0, 0, 0);
    else if (t.kind == LastTarget::Location) answerTarget(1, 0, t.x, t.y, t.z, 0);
    else if (t.kind == LastTarget::Static) answerTarget(1, 0, t.x, t.y, t.z, t.graphic);
    else return false;
    return true;
}

// Unlike targetLast, this does not hold the macro back: with no cursor up nothing is sent and the
// next action follows.
void targetSelf() {
    CPlayerMobile* p = player();
    if (!p || !CApp::IsTargeting()) return;
    answerTarget(0, p->serial, p->location.x, p->location.y, p->location.z, p->graphic);
}

// Picks the mobile after the remembered one in list order, leaving out the player. With A, B, C in
// the list and B remembered it takes C; with C remembered nothing follows, so it wraps to A. It
// also takes A when the remembered mobile has left the list.
void targetNext() {
    CPlayerMobile* p = player();
    CMobile* first = nullptr;
    CMobile* chosen = nullptr;
    bool afterRemembered = false;
    for (CMobile* m = g_objects.mobiles.head; m; m = m->mobileLinks.next) {
        if (m == p) continue;
        if (!first) first = m;
        // Tested before the serial is compared, so the remembered mobile itself is passed over and
        // the one after it is taken.
        if (afterRemembered) {
            chosen = m;
            break;
        }
        if (m->serial == MacroState().nextTargetSerial) afterRemembered = true;
    }
    if (!chosen) chosen = first;
    if (!chosen) {
        say("There are no mobiles on screen to select.");
        return;
    }
    // Stored as a serial rather than a pointer, so it may outlive the mobile between two runs of
    // the macro.
    MacroState().nextTargetSerial = chosen->serial;
    OpenTargetGump(chosen);
}

void attackLast() {
    if (g_lastTarget.kind != LastTarget::Object) {
        say("You have no last target set.");
        return;
    }
    std::uint8_t packet[8];
    send(packet, BuildAttackRequest(packet, g_lastTarget.serial));
}

// Sets up the count that UpdateMacros runs down, in update steps. With "3" the counts 1, 2 and 3
// are waited and the fourth step ends the delay. Text that is not a number gives 0, which ends on
// the very next step.
void startDelay(const std::string& text) {
    MacroRunState& s = MacroState();
    s.delaying = true;
    s.delayLength = std::atoi(text.c_str());
    s.delayCount = 0;
}

void toggleCircle() {
    cfg::UseCircleTrans = !cfg::UseCircleTrans;
    // The switch alone draws nothing, so the whole screen is marked for redrawing.
    DirtyRect_All();
}

void toggleAlwaysRun() {
    cfg::AlwaysRun = !cfg::AlwaysRun;
    say(cfg::AlwaysRun ? "Always Run is now on." : "Always Run is now off.");
}

// The pick-up record a refused pick-up rebuilds the item from.
void rememberForRefusal(CDynamicObj* item) {
    DraggedItem r;
    r.serial = item->serial;
    r.graphic = item->graphic;
    r.graphicIncrement = item->graphicIncrement;
    r.amount = item->amount;
    r.hue = item->hue;
    r.status = item->status;
    r.tileFlags = item->GetTileFlags();
    r.location = item->location;
    // A worn item is recorded by its wearer's serial and layer, a contained one by its container's
    // serial. An item without a parent sets none of these and keeps its location.
    if (CContainerObj* parent = item->parent) {
        if (parent->IsMobile()) {
            r.mobileSerial = parent->serial;
            r.layer = item->layer;
        } else {
            r.containerSerial = parent->serial;
        }
    }
    CObjectManager::pickUp = r;
}

// The record is taken before the request goes out, while the item still has its parent, layer and
// location.
void pickUp(CDynamicObj* item) {
    rememberForRefusal(item);
    std::uint8_t packet[16];
    send(packet, BuildPickUpItem(packet, item->serial, 0));
}

} // namespace

// Gives the open window of a kind, or null, which makes closing, minimizing and maximizing do
// nothing. Paperdoll and status windows must belong to the player, so those of other mobiles are
// left alone.
CGump* FindWindowByKind(int kind) {
    switch (kind) {
    case WindowConfiguration: return live(CGumpManager::optionsGump) ? CGumpManager::optionsGump : nullptr;
    case WindowPaperdoll: return topLevel([](CGump* g) { return g->IsPaperdollGump() && ownedByPlayer(g); });
    case WindowStatus: return topLevel([](CGump* g) { return g->IsStatusGump() && ownedByPlayer(g); });
    case WindowJournal: return topLevel([](CGump* g) { return g->IsTextGump(); });
    case WindowSkills:
        // Once a hook is set its answer is final: a null from it does not lead to the search
        // below.
        if (auto hook = GetDesktopWindows().skillsWindow) return hook();
        return topLevel([](CGump* g) { return g->IsSkillGump(); });
    case WindowSpellbook: return topLevel([](CGump* g) { return g->IsSpellbookGump(); });
    case WindowChat: return topLevel([](CGump* g) { return g->IsChatGump(); });
    case WindowBackpack: {
        // Any container gump may be open, so the backpack's window is told apart by its owner.
        CDynamicObj* pack = backpack();
        return pack ? topLevel([pack](CGump* g) { return g->IsContainerGump() && g->owner == pack; }) : nullptr;
    }
    case WindowOverview: return live(CGumpManager::radarGump) ? CGumpManager::radarGump : nullptr;
    case WindowMail:
        if (auto hook = GetDesktopWindows().messagesWindow) return hook();
        return nullptr;
    case WindowPartyManifest: return topLevel([](CGump* g) { return g->IsPartyGump(); });
    default: return nullptr;
    }
}

// Some kinds open a gump right here, others only send a request or a text command. The kinds that
// need the player or the backpack do nothing when it is missing.
void OpenWindowByKind(int kind) {
    CPlayerMobile* p = player();
    std::uint8_t packet[16];
    switch (kind) {
    case WindowConfiguration: CGumpManager::OpenGump(nullptr, 5000, nullptr, false); break;
    case WindowPaperdoll:
        // The top bit set on the player's own serial marks this as a request for the paperdoll:
        // 0x00001234 is sent as 0x80001234.
        if (p) send(packet, BuildDoubleClick(packet, p->serial | 0x80000000u));
        break;
    case WindowStatus:
        if (!p) break;
        // The window opens at once with what the client knows, and the request then asks for the
        // current values.
        CGumpManager::OpenGump(p, 8, nullptr, false);
        send(packet, BuildStatusRequest(packet, 4, p->serial));
        break;
    case WindowJournal: CGumpManager::OpenGump(nullptr, 7, nullptr, false); break;
    case WindowSkills:
        if (!p) break;
        send(packet, BuildStatusRequest(packet, 5, p->serial));
        GetSkillsWindow().SetOpenOnSkillList(true);
        break;
    case WindowSpellbook: CApp::SendTextCommand(67, ""); break;
    case WindowChat: OpenChat(); break;
    case WindowBackpack:
        if (CDynamicObj* pack = backpack()) send(packet, BuildDoubleClick(packet, pack->serial));
        break;
    case WindowOverview: CGumpManager::OpenGump(nullptr, 5010, nullptr, false); break;
    case WindowMail: CGumpManager::OpenMessagesGump(); break;
    case WindowPartyManifest: GetPaperdollEntryPoints().OpenPartyGump(); break;
    case WindowPartyChat: GetPartyWindows().OpenPartyChatGump(); break;
    default: break;
    }
}

// Sends a single click for each mobile and corpse whose rectangle overlaps the gameplay window.
// Touching an edge counts: with the view at 100 and 800 wide, an object whose left side is at 900
// is still included.
void RequestAllNames() {
    const int right = g_viewX + GraphicManager::getGameplayWindowPixelWidth();
    const int bottom = g_viewY + GraphicManager::getGameplayWindowPixelHeight();
    const auto onScreen = [&](const CDrawItem* o) {
        return o->rect.right >= g_viewX && o->rect.left <= right && o->rect.bottom >= g_viewY && o->rect.top <= bottom;
    };
    const auto click = [](std::uint32_t serial) {
        std::uint8_t packet[8];
        send(packet, BuildSingleClick(packet, serial));
    };
    CPlayerMobile* p = player();
    for (CMobile* m = g_objects.mobiles.head; m; m = m->mobileLinks.next)
        if (m != p && !(m->status & CDynamicObj::StatusHidden) && m->graphic != 0 && onScreen(m)) click(m->serial);
    // Corpses are found in the dynamic object list, and one that is not listed is passed over.
    for (CDynamicObj* o = g_objects.dynamic.head; o; o = o->dynamicLinks.next)
        if (o->IsCorpse() && o->listed && onScreen(o)) click(o->serial);
}

// Toggles one hand: an empty hand takes back the remembered weapon, a full one puts its weapon
// into the backpack and remembers it. Hand 1 is the left and hand 2 the right, as ParseMacroAction
// reads them.
void ArmDisarm(int hand) {
    if (CApp::macroWaitCounter > 0) {
        say("You must wait to perform another action.");
        return;
    }
    // The wait starts before the hand and the player are checked, so an attempt that fails below
    // also costs the cooldown.
    CApp::macroWaitCounter = kArmCooldownSteps;
    if (hand != 1 && hand != 2) {
        say("You must select the right or left arm in the macro options.");
        return;
    }
    CPlayerMobile* p = player();
    if (!p) return;
    // The hand numbers and the layers run crosswise: hand 2 is layer 1 and hand 1 is layer 2.
    const int layer = hand == 2 ? 1 : 2;
    CDynamicObj* worn = p->layers[layer] && MemoryManager::isLive(p->layers[layer]) ? p->layers[layer] : nullptr;
    // A reference, so that the assignment at the end updates the stored serial of this hand. Each
    // hand has its own.
    std::uint32_t& remembered = MacroState().handWeapon[hand];
    CDynamicObj* weapon = remembered ? CObjectManager::FindObject(remembered) : nullptr;
    // The item must be picked up before it can be worn, so the two requests keep this order.
    if (!worn && weapon) {
        pickUp(weapon);
        std::uint8_t packet[16];
        send(packet, BuildWearItem(packet, weapon->serial, static_cast<std::uint8_t>(layer), p->serial));
        return;
    }
    if (!worn) {
        say("You must first disarm a weapon in order to arm one.");
        return;
    }
    CDynamicObj* pack = backpack();
    // Without a backpack nothing has been picked up yet, and the remembered weapon stays as it
    // was.
    if (!pack) return;
    pickUp(worn);
    std::uint8_t packet[16];
    send(packet, BuildDropItem(packet, worn->serial, 0xFFFF, 0xFFFF, 0, pack->serial));
    // This makes the next call with the hand empty look up the same item and put it back on.
    remembered = worn->serial;
}

// Returns 1 when the macro may go on to its next action and 0 when this one should be tried again.
// A bad index also gives 1, so the runner is never held up by it.
int RunMacroAction(MacroRecord* macro, int index) {
    if (!macro || index < 0 || index >= macro->actionCount || index >= kMaxMacroActions) return 1;
    const MacroAction& a = macro->actions[index];
    // These types also run outside the world. The second test is a range, so it relies on the
    // order of the action types: one placed between its two ends would be let through as well.
    const bool everywhere = a.type == MacroPaste || (a.type >= MacroWaitForTarget && a.type <= MacroWrestleStun);
    if (!g_bInWorld && !everywhere) return 1;
    switch (a.type) {
    case MacroSay: speak(a, CInputWindow::Talk); break;
    case MacroEmote: speak(a, CInputWindow::Emote); break;
    case MacroWhisper: speak(a, CInputWindow::Whisper); break;
    case MacroYell: speak(a, CInputWindow::Yell); break;
    case MacroWalk: walk(a.parameter); break;
    case MacroWarPeace: CApp::ToggleWarMode(-1); break;
    case MacroPaste: PasteClipboard(); break;
    case MacroOpen: OpenWindowByKind(a.parameter); break;
    case MacroClose:
        if (CGump* g = FindWindowByKind(a.parameter)) CGumpManager::DeleteGump(g);
        break;
    case MacroMinimize:
        if (CGump* g = FindWindowByKind(a.parameter)) MinimizeGump(g);
        break;
    case MacroMaximize:
        if (CGump* g = FindWindowByKind(a.parameter)) RestoreGump(g);
        break;
    case MacroOpenDoor: CApp::SendTextCommand('X', ""); break;
    case MacroUseSkill: useSkill(a.parameter); break;
    case MacroLastSkill:
        // A negative value means no skill has been used yet, and the action then counts as done.
        if (MacroState().lastSkill >= 0) useSkill(MacroState().lastSkill);
        break;
    case MacroCastSpell: castSpell(a.parameter); break;
    case MacroLastSpell:
        if (LastCastSpell >= 0) castSpell(LastCastSpell);
        break;
    case MacroLastObject: useLastObject(); break;
    case MacroBow: CApp::SendTextCommand(199, "bow"); break;
    case MacroSalute: CApp::SendTextCommand(199, "salute"); break;
    case MacroQuitGame: askQuit(); break;
    case MacroAllNames: RequestAllNames(); break;
    // The one action that can return 0, which lets a macro wait for a cursor that comes a little
    // late.
    case MacroLastTarget: return targetLast() ? 1 : 0;
    case MacroTargetSelf: targetSelf(); break;
    case MacroArmDisarm: ArmDisarm(a.parameter); break;
    // Any value above 0 makes UpdateMacros wait. The action itself is done at once, so the one
    // after it runs when the wait ends.
    case MacroWaitForTarget: MacroState().targetWait = 1; break;
    case MacroTargetNext: targetNext(); break;
    case MacroAttackLast: attackLast(); break;
    case MacroDelay: startDelay(a.text); break;
    case MacroCircleTrans: toggleCircle(); break;
    case MacroCloseGumps: CGumpManager::CloseAllClosable(); break;
    case MacroAlwaysRun: toggleAlwaysRun(); break;
    case MacroSaveDesktop:
        CGumpManager::SaveDesktop();
        say("Done saving desktop.");
        break;
    case MacroKillGumpOpen:
        CGumpManager::ClearRestoreQueue();
        say("Cancelled opening containers.");
        break;
    case MacroWrestleDisarm: SendWrestlingDisarm(); break;
    case MacroWrestleStun: SendWrestlingStun(); break;
    // A type without a case does nothing and counts as done.
    default: break;
    }
    return 1;
}
