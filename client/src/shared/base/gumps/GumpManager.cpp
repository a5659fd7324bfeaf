/*
 * Keeps the list of top-level gumps and drives their opening, lookup, text focus, updating,
 * drawing and deletion. A draw saves the world pixels under the visible gumps, draws the gumps
 * over them, presents the result and puts the saved pixels back. The back buffer is a ring, so a
 * rectangle that crosses its seam is drawn in pieces. Deletions asked for inside a callback wait
 * until the outermost callback ends, and the delete and update loops use shared cursors that a
 * dying gump moves on. startup has to run first, because it sizes the save buffer and registers
 * the openers.
 */
#include "gumps/GumpManager.h"

#include "LanguageSection.h"
#include "comm/ChatGump.h"
#include "comm/GMChatGump.h"
#include "comm/MessageWindows.h"
#include "comm/WebPageGump.h"
#include "core/Config.h"
#include "core/LanguageManager.h"
#include "core/QXReport.h"
#include "core/Utilities.h"
#include "core/WinApp.h"
#include "gumps/BarkGump.h"
#include "gumps/Desktop.h"
#include "gumps/FrameMemory.h"
#include "gumps/GenericGump.h"
#include "gumps/Gump.h"
#include "gumps/GumpOwner.h"
#include "gumps/HelpTextGump.h"
#include "gumps/InputGump.h"
#include "gumps/InputWindow.h"
#include "gumps/LiveGump.h"
#include "gumps/MapGump.h"
#include "gumps/MouseManager.h"
#include "gumps/RadarHooks.h"
#include "gumps/ServerWindowLimits.h"
#include "gumps/TargetGump.h"
#include "gumps/TextGump.h"
#include "gumps/TextManager.h"
#include "gumps/ToolTipGump.h"
#include "gumps/WaitingGump.h"
#include "login/IconSlots.h"
#include "net/ClientSock.h"
#include "net/HandlerSeams.h"
#include "net/WindowHandlers.h"
#include "platform/clock.h"
#include "render/Blitters.h"
#include "render/DirtyRect.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "render/MissileGump.h"
#include "render/Surfaces.h"
#include "render/TextRecorder.h"
#include "windows/BookGump.h"
#include "windows/BulletinBoard.h"
#include "windows/ContainerGump.h"
#include "windows/CourseGump.h"
#include "windows/DragGump.h"
#include "windows/StackGump.h"
#include "windows/PaperdollGump.h"
#include "windows/PartyGump.h"
#include "windows/StatusGump.h"
#include "net/TargetHandlers.h"
#include "windows/OptionValues.h"
#include "windows/OptionsGump.h"
#include "windows/FightingGump.h"
#include "windows/PointerGump.h"
#include "windows/RadarGump.h"
#include "windows/ShopGump.h"
#include "windows/SpellbookGump.h"
#include "windows/SkillGump.h"
#include "windows/TradeGump.h"
#include "world/Mobiles.h"
#include "world/Objects.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_set>
#include <vector>

CGump* CGumpManager::frontGump = nullptr;
CGump* CGumpManager::backGump = nullptr;
CGump* CGumpManager::mouseonGump = nullptr;
// While set, GetGumpAt finds this gump and its children only, so the windows behind it cannot be
// hit.
CGump* CGumpManager::modalGump = nullptr;
CGump* CGumpManager::textFocusGump = nullptr;
CGump* CGumpManager::helpTextGump = nullptr;
int CGumpManager::helpTextX = 0, CGumpManager::helpTextY = 0;
CGump* CGumpManager::radarGump = nullptr;
CGump* CGumpManager::optionsGump = nullptr;
CGump* CGumpManager::questArrow = nullptr;
// The next gump the running delete loop will visit. It is shared rather than local so that the
// destructor of that very gump can move it on; nested loops save and restore it.
CGump* CGumpManager::deleteCursor = nullptr;
CGump* CGumpManager::updateCursor = nullptr;
// True while a gump deletes its children; ReleaseTextFocus then only clears its pointer.
bool CGumpManager::deletingChildren = false;
bool CGumpManager::helpTextDrawing = false;
// True while a wholesale close or the shutdown runs; a gump losing the focus is then not told to
// redraw itself.
bool CGumpManager::closingWholesale = false;
bool CGumpManager::shuttingDown = false;
// Screen position of the game area's corner, added to the position of gumps that are relative to
// that area.
int g_gameAreaX = 0, g_gameAreaY = 0;

namespace {

// The plain gump that shows the art of its number.
constexpr const char* kArtGumpName = "art gump";
constexpr const char* kInvalidTail = "either pointer 'pGump' is not valid, or the data it points to is not valid.";

// The world pixels under one gump, saved before the gumps draw: the overlap rectangle in screen
// pixels and the back-buffer base of the ring piece it was drawn in.
struct BackgroundRecord {
    std::ptrdiff_t base;
    ScreenRect rect;
};

struct ManagerState {
    // A mirror of the back buffer in which a pixel has the same index as in the back buffer
    // itself, so no offset is stored per rectangle.
    std::vector<Color16> saveBuffer;
    std::vector<BackgroundRecord> queue;
    // Whether the back-buffer bitmap exists; PrePresent does nothing until RebuildDC has set it.
    bool dcBuilt = false;
    int cascadeX = 16, cascadeY = 16;
    // The gump last seen under the mouse and, in toolTipArrival, the tick at which it was first
    // seen there; together they time the delay before a tip.
    CGump* toolTipSubject = nullptr;
    std::uint32_t toolTipArrival = 0;
    CGump* toolTipGump = nullptr;
    // Gumps waiting for the outermost callback to end. Entries may point to gumps already freed,
    // so an entry is followed only if the queued set still holds it.
    std::vector<CGump*> deferred;
    // The gumps of the queue still to delete; deleting one elsewhere takes it out.
    std::unordered_set<const CGump*> queued;
    int callbackDepth = 0;
    std::map<int, GumpOpener> openers;
    GumpOpener containerOpener = nullptr;
    bool sectionsLoaded = false;
    LanguageSection* sections[9] = {};
};

ManagerState& state() {
    static auto* s = new ManagerState(); // outlives the exit list
    return *s;
}

// Deletes every top-level gump the test picks, walking through the delete cursor (kept for a loop
// this one runs inside).
template <typename Pick>
void closeTopLevel(Pick pick, bool wholesale = false) {
    CGump* const outer = CGumpManager::deleteCursor;
    const bool outerWholesale = CGumpManager::closingWholesale;
    // A loop started inside a wholesale close stays wholesale even if it did not ask for that
    // itself.
    CGumpManager::closingWholesale = outerWholesale || wholesale;
    CGumpManager::deleteCursor = CGumpManager::frontGump;
    while (CGump* g = CGumpManager::deleteCursor) {
        if (!QX_VALID(g)) break;
        // The cursor moves on before the gump goes. If deleting this gump takes the next one with
        // it, that one's destructor moves the cursor again.
        CGumpManager::deleteCursor = g->nextSibling;
        if (!pick(g)) continue;
        // The mark stays on the gump because DeleteGump may only queue it. By the time the queue
        // is drained closingWholesale has its old value again, and IsClosingWholesale still has to
        // answer true.
        if (wholesale) g->closedWholesale = true;
        CGumpManager::DeleteGump(g);
    }
    CGumpManager::closingWholesale = outerWholesale;
    CGumpManager::deleteCursor = outer;
}

// The world model's view of the windows: deleting through the manager and clearing owners.
class GumpWorldWindows final : public WorldWindows {
public:
    // The object's own gumps let go of it as it goes; nothing else holds it by pointer.
    void ObjectDestroyed(CDynamicObj* object) override {
        ForgetTargetMobile(object);
        if (GraphicManager::pMapGump) GraphicManager::pMapGump->ForgetObject(object);
    }
    void ItemEnteredContainer(CContainerObj* container, CDynamicObj* item) override {
        if (CContainerGump* g = openContainerGump(container)) g->MarkItemArea(item);
        RedrawSpellbookOf(container);
        BoardItemEntered(container, item);
    }
    void VendorStockChanged(CContainerObj* stock, CDynamicObj* item) override { ShopStockChanged(stock, item); }
    void CancelTrade(CMobile* partner, CGump* tradeGump) override { CancelTradeWith(partner, tradeGump); }
    void ContainerItemLeft(CContainerObj* container, CDynamicObj* item) override {
        if (CContainerGump* g = openContainerGump(container)) g->MarkItemArea(item);
    }
    void RedrawContainerGump(CContainerObj* container) override {
        if (CContainerGump* g = openContainerGump(container)) g->DrawContents({0, 0, g->width - 1, g->height - 1});
    }
    // The contents packet keeps the window the server has just opened: it is redrawn once the list is in.
    void CloseContainerGump(CContainerObj*) override {}
    void CloseWornContainerGump() override {
        if (g_pWornContainerGump && IsLiveGump(g_pWornContainerGump)) CGumpManager::DeleteGump(g_pWornContainerGump);
    }
    // Containers without a live owner are left open, since their reach cannot be judged.
    void CloseContainersOutOfReach() override {
        closeTopLevel([](CGump* g) {
            if (!g->IsContainerGump()) return false;
            const CObj* o = g->owner;
            return o && MemoryManager::isLive(o) && !o->IsInReach();
        });
    }
    void DeleteGump(CGump* gump) override {
        if (IsLiveGump(gump) && gump->IsBarkGump())
            CBarkGump::Delete(static_cast<CBarkGump*>(gump));
        else
            CGumpManager::DeleteGump(gump);
    }
    CGump* FindGumpByOwner(CObj* owner) override { return CGumpManager::FindGumpByOwner(owner, false, false); }
    void BringToFront(CGump* gump) override {
        if (IsLiveGump(gump)) gump->BringToFront(false);
    }
    void CloseGumpsOwnedBy(CObj* owner) override {
        // Each gump is tested again before it goes, because deleting one may already have removed
        // another or changed its owner.
        for (CGump* g : TopLevelGumpsOf(owner))
            if (IsLiveGump(g) && g->owner == owner) CGumpManager::DeleteGump(g);
    }
    void CloseTargetGumps(std::uint32_t serial) override {
        // Only the serial of the last target has target gumps to close here; any other serial
        // changes nothing.
        if (g_lastTarget.kind != LastTarget::Object || g_lastTarget.serial != serial) return;
        for (int kind : {CTargetGump::LastTargetBar, CTargetGump::AttackTargetBar, CTargetGump::Reserved})
            CloseTargetGump(kind);
    }

    CGump* MakeDragGump(const DraggedItem&) override { return new CDragGump; }
    // The amount window follows the mouse, pressed at its centre, until the button is released.
    bool OpenStackGump(CDynamicObj* pile) override {
        CGump* g = CGumpManager::OpenGump(pile, StackGump::kGumpId, nullptr, false);
        // OpenGump may return null or another window already open for this pile, such as a course
        // gump, so the kind is tested before the cast.
        if (!IsLiveGump(g) || !g->IsStackGump()) return false;
        auto* stack = static_cast<StackGump*>(g);
        stack->moving = 1;
        stack->pressX = stack->width / 2;
        stack->pressY = stack->height / 2;
        MouseManager::SetCapture(stack);
        return true;
    }
    void SystemMessage(const char* text, std::uint16_t hue, std::uint16_t font) override {
        TextManager::AddSystemMessage(hue, font, text);
    }
    CGump* ShowOverheadText(CObj* object, OverheadText& text, CGump* inGump, bool journal) override {
        // The text manager is suspended only while a text without a journal entry is being made.
        // The earlier state is put back rather than switched off, so a caller's own suspension
        // lasts.
        const bool wasSuspended = TextManager::IsSuspended();
        if (!journal) TextManager::SetSuspended(true);
        CBarkGump* bark = text.unicode
                              ? new CUnicodeBarkGump(object, text.wide.c_str(), text.hue, text.font, text.language, inGump)
                              : new CBarkGump(object, text.text.c_str(), text.hue, text.font, inGump, 0);
        TextManager::SetSuspended(wasSuspended);
        // A text shown again takes its stored start and lifetime, so it ends when it would have
        // ended before. A text shown for the first time stores the bark's values for such a later
        // use.
        if (!journal && text.lifetime != 0) {
            bark->startTime = text.startTime;
            bark->lifetime = text.lifetime;
        } else {
            text.startTime = bark->startTime;
            text.lifetime = bark->lifetime;
        }
        return bark;
    }
    void FollowOverheadTexts(CObj* object) override {
        CBarkGump* any = nullptr;
        // All live barks follow the object first, then one restack settles them. Restack gets the
        // last live bark found, or null when the object has none.
        for (OverheadText* t = object ? object->overheadTexts : nullptr; t; t = t->older) {
            if (!IsLiveGump(t->bark) || !t->bark->IsBarkGump()) continue;
            any = static_cast<CBarkGump*>(t->bark);
            CBarkGump::FollowOwner(any);
        }
        CBarkGump::Restack(any);
    }
    void LayoutBarks() override { CGumpManager::LayoutBarks(); }
    void RebuildRadar() override { RebuildOpenRadar(); }
    void StatusChanged(CMobile* mobile) override { RedrawStatusGumpsOf(mobile); }
    void PaperdollsChanged(CMobile* mobile) override { MarkPaperdollsOf(mobile); }
    bool KeepLinkedGump(CDynamicObj*, CGump* gump, bool statusStays) override {
        // The line has left its board and is deleted: nothing is left for the world to delete.
        if (TakeLineOffBoard(gump)) return false;
        return KeepStatusGump(gump, statusStays);
    }
    void OffsetEffects(int dx, int dy) override { CGumpManager::OffsetEffects(dx, dy); }

private:
    // Gives null unless the container is live and its open window is a live container gump, so
    // callers can use the result with a single null test.
    static CContainerGump* openContainerGump(CContainerObj* container) {
        if (!container || !MemoryManager::isLive(container)) return nullptr;
        CGump* g = container->openGump;
        return IsLiveGump(g) && g->IsContainerGump() ? static_cast<CContainerGump*>(g) : nullptr;
    }
};

GumpWorldWindows g_worldWindows;

// The windows the window packets open.
class GumpWindowOpeners final : public WindowOpeners {
public:
    CGump* OpenCourseMap(CGumpItemObj* item, const CourseMapRequest& map) override {
        return CCourseGump::Open(item, map);
    }
    void RedrawCourseMap(CGump* course) override {
        if (CCourseGump* g = CCourseGump::Of(course)) g->MarkRedraw();
    }
    void SetCourseEditMode(CGump* course, bool on) override {
        if (CCourseGump* g = CCourseGump::Of(course)) g->SetEditMode(on);
    }
    CGump* OpenPaperdoll(CMobile* mobile, std::string_view title, std::uint8_t flags, int, int x, int y) override {
        return OpenPaperdollGump(mobile, title, flags, x, y);
    }
    CGump* OpenSpellbook(CContainerObj* book) override { return OpenSpellbookGump(book); }
    void RerenderSpellbook(CGump* gump) override { RerenderSpellbookGump(gump); }
    CGump* OpenBook(CObj* book, const BookHeader& header) override { return OpenBookGump(book, header); }
    CGump* OpenBoard(CContainerObj* board, std::string_view name) override { return OpenBoardGump(board, name); }
    CGump* OpenBoardMessage(CObj* message, const BoardMessage& content) override {
        return OpenBoardMessageGump(message, content);
    }
};

GumpWindowOpeners g_windowOpeners;

void openerMissing(int id) {
    QXReport::warning("CGumpManager::OpenGump: nothing opens gump %d yet. ignored.\n", id);
}

// An id registered with a null opener is treated like one that was never registered: a warning and
// a null result.
CGump* callOpener(int id, const GumpOpenRequest& request) {
    const auto& openers = state().openers;
    const auto it = openers.find(id);
    if (it == openers.end() || !it->second) {
        openerMissing(id);
        return nullptr;
    }
    return it->second(request);
}

CGump* frontAndRestore(CGump* g) {
    g->BringToFront(false);
    if (g->minimized) RestoreGump(g);
    return g;
}

CGump* findTopLevel(bool (CGump::*kind)() const) {
    for (CGump* g = CGumpManager::frontGump; IsLiveGump(g); g = g->nextSibling)
        if ((g->*kind)()) return g;
    return nullptr;
}

// Whether the walk of the manager's list (front to back, each gump before its children) comes to a
// before b: the first gumps on their ways from the top level that differ are siblings.
bool walksBefore(const CGump* a, const CGump* b) {
    // The paths are collected from the gump upwards and compared from the top down. At the first
    // difference the gump with the higher linkOrder is nearer the front: 9 comes before 5. Both
    // gumps must hang in the same list, and for a equal to b the answer is true.
    std::vector<const CGump*> pathA, pathB;
    for (const CGump* g = a; g; g = g->parent) pathA.push_back(g);
    for (const CGump* g = b; g; g = g->parent) pathB.push_back(g);
    auto ia = pathA.rbegin(), ib = pathB.rbegin();
    while (ia != pathA.rend() && ib != pathB.rend() && *ia == *ib) ++ia, ++ib;
    if (ia == pathA.rend()) return true; // a holds b
    if (ib == pathB.rend()) return false;
    return (*ia)->linkOrder > (*ib)->linkOrder;
}

bool isBarkOfMobileOrCorpse(const CGump* g) {
    const CObj* o = g->owner;
    return o && MemoryManager::isLive(o) && (o->IsMobile() || o->IsCorpse());
}

// Each record is put back at the base it was saved with, since the pieces of one draw use
// different bases. The queue is emptied even when the buffers do not allow a copy, so no record
// outlasts its frame.
void restoreBackgrounds() {
    auto& s = state();
    const int w = g_screenWidth;
    const std::size_t total = static_cast<std::size_t>(w) * std::max(g_screenHeight, 0);
    if (g_backBuffer && s.saveBuffer.size() >= total) {
        for (auto it = s.queue.rbegin(); it != s.queue.rend(); ++it) {
            const ScreenRect& r = it->rect;
            for (int row = r.top; row < r.bottom; ++row) {
                const std::ptrdiff_t i = it->base + static_cast<std::ptrdiff_t>(row) * w + r.left;
                std::copy_n(s.saveBuffer.data() + i, r.right - r.left, g_backBuffer + i);
            }
        }
    }
    s.queue.clear();
}

void showToolTip() {
    auto& s = state();
    int mx = 0, my = 0, cursorWidth = 0, cursorHeight = 0;
    MouseManager::GetPosition(&mx, &my);
    MouseManager::GetDrawnCursorSize(&cursorWidth, &cursorHeight);
    CGump* g = CGumpManager::GetGumpAt(mx, my, nullptr, false);
    if (!g || std::strcmp(g->name, "tutorial gump") == 0) return;
    const int tip = g->GetToolTipID(mx, my);
    const std::uint32_t now = platform::GetTickCount();
    // The first sight of a gump only starts its delay, so a tip can appear at a later draw at the
    // earliest.
    if (g != s.toolTipSubject) {
        s.toolTipSubject = g;
        s.toolTipArrival = now;
        return;
    }
    // Unsigned subtraction survives the wrap of the tick counter: an arrival at 0xFFFFFFF0 and a
    // tick of 0x10 give 32 elapsed. The tip number -1 means there is none.
    if (tip == -1 || now - s.toolTipArrival <= static_cast<std::uint32_t>(cfg::ToolTipPreDelay)) return;
    const char16_t* text = CGumpManager::GetGumpText(tip);
    if (!text || !*text) return;
    auto* gump = new ToolTipGump(0, 0, text);
    // The side follows the play window as it is, not a fixed 640 x 480.
    const int middleX = g_gameAreaX + GraphicManager::getGameplayWindowHalfWidth();
    const int middleY = g_gameAreaY + GraphicManager::getGameplayWindowHalfHeight();
    // The tip opens toward the middle of the play window. With the middle at 320, a mouse at 100
    // and a cursor 32 wide put it at 132, while a mouse at 500 and a tip 120 wide put it at 380.
    // Cursors of 251 pixels or more are not added.
    const int tx = mx <= middleX ? (cursorWidth < 251 ? mx + cursorWidth : mx) : mx - gump->width;
    const int ty = my > middleY ? my - gump->height : my;
    if (tx < g_screenWidth && ty < g_screenHeight) {
        gump->x = tx;
        gump->y = ty;
        s.toolTipGump = gump;
    } else {
        delete gump;
    }
}

// One walk of the top-level list from the back; false when a gump failed validation.
template <typename Step>
bool walkBackToFront(const char* loop, Step step) {
    for (CGump* g = CGumpManager::backGump; g; g = g->prevSibling) {
        if (!QX_VALID(g)) {
            // The list holds only live gumps; a bad entry is never freed again here.
            QXReport::error("CGumpManager::DrawAllGumps: %s breaking out of %s loop.\n", kInvalidTail, loop);
            return false;
        }
        step(g);
    }
    return true;
}

void drawPiece(const ScreenRect& rect, bool seamPassed, int d) {
    auto& s = state();
    const int total = g_screenWidth * g_screenHeight;
    // Chosen so that base plus row times width plus column is the back-buffer index. Pixels past
    // the seam have wrapped to the start of the buffer, hence the subtraction of one whole buffer.
    g_drawBase = seamPassed ? d - total : d;
    if (cfg::UseToolTips) showToolTip();
    // All backgrounds are saved in a pass of their own before the first gump is drawn. In a single
    // pass, the pixels saved for a front gump would already contain the gump behind it.
    if (walkBackToFront("pre-draw", [&](CGump* g) { g->EraseBackground(rect); }))
        walkBackToFront("draw", [&](CGump* g) {
            if (TextRecorder::g_on) TextRecorder::DrawingWindow(g, g->name, g->ScreenRectangle(g->minimized != 0));
            g->Draw(rect);
        });
    if (TextRecorder::g_on) TextRecorder::DrawingWindow(nullptr, nullptr, {});
    // The tip lives for this piece only. The pointer is cleared first, and showToolTip makes a new
    // one at the next draw while the mouse stays.
    if (s.toolTipGump) {
        CGump* tip = s.toolTipGump;
        s.toolTipGump = nullptr;
        if (IsLiveGump(tip)) delete tip;
    }
    // Drawing outside a piece counts from the plain start of the buffer, so the shift must not
    // remain.
    g_drawBase = 0;
}

} // namespace

// Resets the state, then installs the manager's handlers for the world, the effects and the window
// packets, and registers the openers. The screen size must be set before, since the save buffer
// takes its size from it.
void CGumpManager::startup() {
    QXReport::message("CGumpManager::startup(): begin.\n");
    auto& s = state();
    s.saveBuffer.assign(static_cast<std::size_t>(std::max(g_screenWidth, 0)) * std::max(g_screenHeight, 0), 0);
    s.queue.clear();
    s.queue.reserve(kBackgroundQueueLimit);
    s.cascadeX = s.cascadeY = 16;
    s.dcBuilt = false;
    frontGump = backGump = mouseonGump = modalGump = textFocusGump = nullptr;
    helpTextGump = radarGump = optionsGump = deleteCursor = updateCursor = nullptr;
    closingWholesale = false;
    s.toolTipSubject = s.toolTipGump = nullptr;
    s.toolTipArrival = 0;
    s.sectionsLoaded = false;
    std::fill(std::begin(s.sections), std::end(s.sections), nullptr);
    shuttingDown = false;
    RegisterOpener(CTextGump::kGumpId, &OpenJournalGump);
    SetWorldWindows(&g_worldWindows);
    SetEffectMaker(&GumpEffectMaker());
    SetWindowOpeners(&g_windowOpeners);
    RegisterContainerGump();
    RegisterStackGump();
    RegisterBookGump();
    RegisterBulletinBoard();
    RegisterShopGump();
    RegisterStatusGump();
    RegisterPaperdollGump();
    RegisterOptionsGump();
    RegisterSpellbookGump();
    RegisterGenericGumps();
    RegisterFightingGump();
    RegisterGMChatGump();
    RegisterChatGump();
    RegisterWebPageGump();
    RegisterMessageWindows();
    RegisterSkillGump();
    RegisterRadarGump();
}

void CGumpManager::shutdown() {
    QXReport::message("CGumpManager::shutdown(): begin.\n");
    auto& s = state();
    // The loop below deletes all top-level gumps directly, including queued ones, so the queue is
    // dropped first.
    s.deferred.clear();
    s.queued.clear();
    const bool outerWholesale = closingWholesale;
    // With this set, a gump that loses the text focus as it goes only has the pointer cleared, and
    // no control is redrawn during the shutdown.
    closingWholesale = true;
    shuttingDown = true;
    while (IsLiveGump(frontGump)) delete frontGump;
    FinishWindowPackets();
    shuttingDown = false;
    closingWholesale = outerWholesale;
    frontGump = backGump = nullptr;
    if (IsLiveGump(s.toolTipGump)) delete s.toolTipGump;
    s.toolTipGump = nullptr;
    helpTextGump = nullptr;
    // A later start-up begins with a fresh input buffer, as the first one did.
    CInputGump::FreePixelBuffer();
    ForgetDesktopRecords();
    ForgetHelpTextLanguage();
    DeleteBackBufferBitmap();
    s.dcBuilt = false;
    s.saveBuffer = {};
    s.queue = {};
    SetWorldWindows(nullptr);
    SetEffectMaker(nullptr);
    SetWindowOpeners(nullptr);
    UnregisterGenericGumps();
    UnregisterSkillGump();
    // Comes last, after the gumps and the tip have given their frame bitmaps back.
    FrameMemory::Release();
}

void CGumpManager::RebuildDC() {
    auto& s = state();
    if (s.dcBuilt) DeleteBackBufferBitmap();
    CreateBackBuffer();
    s.dcBuilt = true;
}

// Rounds the bytes up to whole 16-bit pixels, so 7 bytes need 4. The buffer only grows here, and
// growing clears it, which loses pixels saved earlier.
void CGumpManager::EnsureSaveBuffer(std::size_t bytes) {
    auto& buffer = state().saveBuffer;
    const std::size_t pixels = (bytes + 1) / 2;
    if (buffer.size() < pixels) buffer.assign(pixels, 0);
}

void CGumpManager::SaveRect(const ScreenRect& rect) {
    auto& s = state();
    // Past the cap nothing is saved: pixels copied without a record would never be put back.
    if (s.queue.size() >= static_cast<std::size_t>(kBackgroundQueueLimit) || !g_backBuffer) return;
    const int w = g_screenWidth;
    const std::size_t total = static_cast<std::size_t>(w) * std::max(g_screenHeight, 0);
    if (s.saveBuffer.size() < total || rect.left >= rect.right || rect.top >= rect.bottom) return;
    // The base is kept with the rectangle because g_drawBase will have changed by the time the
    // pixels are put back.
    s.queue.push_back({g_drawBase, rect});
    for (int row = rect.top; row < rect.bottom; ++row) {
        // The same index serves both buffers. The rectangle must already lie on the screen, as
        // EraseBackground makes sure by clipping it.
        const std::ptrdiff_t i = g_drawBase + static_cast<std::ptrdiff_t>(row) * w + rect.left;
        std::copy_n(g_backBuffer + i, rect.right - rect.left, s.saveBuffer.data() + i);
    }
}

// Copies saved pixels back at the current g_drawBase and leaves the queue alone, so the records
// are still restored at the end of the draw.
void CGumpManager::RestoreRect(const ScreenRect& rect) {
    auto& s = state();
    const int w = g_screenWidth;
    const std::size_t total = static_cast<std::size_t>(w) * std::max(g_screenHeight, 0);
    if (!g_backBuffer || s.saveBuffer.size() < total || rect.left >= rect.right || rect.top >= rect.bottom) return;
    for (int row = rect.top; row < rect.bottom; ++row) {
        const std::ptrdiff_t i = g_drawBase + static_cast<std::ptrdiff_t>(row) * w + rect.left;
        std::copy_n(s.saveBuffer.data() + i, rect.right - rect.left, g_backBuffer + i);
    }
}

int CGumpManager::QueuedRectCount() { return static_cast<int>(state().queue.size()); }

// Draws the gumps inside rect; only a call with last set presents and then restores the world
// pixels. Callers with several rectangles set it on the final one, as the split below does for its
// own pieces.
void CGumpManager::DrawAllGumps(const ScreenRect& rect, bool last) {
    const int w = g_screenWidth, h = g_screenHeight;
    if (rect.left >= rect.right || rect.top >= rect.bottom || w <= 0 || h <= 0) return;
    const int total = w * h;
    // The back-buffer index of the screen's top-left pixel. The remainder can be negative in C++,
    // so one whole buffer is added to bring it into 0 to total - 1.
    int d = (RingOffset() - g_gameAreaY * w - g_gameAreaX) % total;
    if (d < 0) d += total;
    // The first screen pixel stored at index 0 again, with its row r and column c. On a 640 x 480
    // screen with d at 1000, the seam is 307200 - 1000 = 306200, which is row 478 and column 280.
    const int seam = total - d, r = seam / w, c = seam % w;
    const int first = rect.top * w + rect.left;
    const int lastPixel = (rect.bottom - 1) * w + rect.right - 1;
    if (first < seam && lastPixel >= seam) {
        std::vector<ScreenRect> pieces;
        // The seam column runs through the rectangle, so two pieces lie before the seam and two
        // after. For the whole 640 x 480 screen with r 478 and c 280 they are {0,0,280,479},
        // {280,0,640,478}, {280,478,640,480} and {0,479,280,480}.
        if (rect.left < c && c < rect.right) {
            pieces = {{rect.left, rect.top, c, r + 1},
                      {c, rect.top, rect.right, r},
                      {c, r, rect.right, rect.bottom},
                      {rect.left, r + 1, c, rect.bottom}};
        } else {
            // With the seam column at or left of the rectangle, its part of row r is already past
            // the seam, so the cut is above that row; otherwise it is below.
            const int split = c <= rect.left ? r : r + 1;
            pieces = {{rect.left, rect.top, rect.right, split}, {rect.left, split, rect.right, rect.bottom}};
        }
        // With the seam in the bottom row the fourth piece is empty and would present nothing: the
        // last piece that holds pixels presents instead.
        std::size_t presenting = pieces.size() - 1;
        while (presenting > 0 && (pieces[presenting].left >= pieces[presenting].right ||
                                  pieces[presenting].top >= pieces[presenting].bottom))
            --presenting;
        // No piece crosses the seam, so the recursion goes one level deep. Empty pieces return at
        // once, and only the presenting one gets last.
        for (std::size_t i = 0; i < pieces.size(); ++i) DrawAllGumps(pieces[i], last && i == presenting);
        return;
    }
    drawPiece(rect, first >= seam, d);
    // Presenting comes before restoring: the screen gets the picture with the gumps, and the back
    // buffer gets the bare world back for the next frame.
    if (last) {
        PrePresent();
        restoreBackgrounds();
    }
}

// Animations and status gumps are brought up to date before the buffer goes out.
void CGumpManager::PrePresent() {
    if (!state().dcBuilt) return;
    DrawManager::UpdateAnimations();
    CStatusGump::RedrawAll();
    PresentBackBuffer();
}

CGump* CGumpManager::GetGumpAt(int px, int py, CGump* excluded, bool barkFilter) {
    if (modalGump) {
        // A modal pointer that fails validation is dropped, and the search goes on through the
        // normal list rather than blocking input.
        if (!QX_VALID(modalGump)) {
            modalGump = nullptr;
        } else {
            int mx = px, my = py;
            CGump::ScreenToGumpCoords(modalGump, mx, my);
            // A point outside the modal gump gives null, so it does not fall through to a window
            // behind.
            return modalGump->IsPointInside(mx, my) ? modalGump->GetGumpAt(mx, my, excluded) : nullptr;
        }
    }
    for (CGump* g = frontGump; g; g = g->nextSibling) {
        if (!QX_VALID(g)) {
            QXReport::error("CGumpManager::GetGumpAt: %s returning NULL.\n", kInvalidTail);
            return nullptr;
        }
        if (g == excluded || !g->visible) continue;
        // With the filter on, barks are passed over unless they belong to a live mobile or corpse,
        // so the window under such a text is found.
        if (barkFilter && g->IsBarkGump() && !isBarkOfMobileOrCorpse(g)) continue;
        int gx = px, gy = py;
        CGump::ScreenToGumpCoords(g, gx, gy);
        // The front-most gump whose shape holds the point settles the search, whether the answer
        // is that gump or one of its children.
        if (g->IsPointInside(gx, gy)) return g->GetGumpAt(gx, gy, excluded);
    }
    return nullptr;
}

// Removes expired barks, steps the radar and then updates each top-level gump. One tick value
// serves all barks, so they are judged against the same moment.
void CGumpManager::Update() {
    GumpCallbackScope scope;
    const std::uint32_t now = platform::GetTickCount();
    for (CGump* g = frontGump; g; g = g->nextSibling) {
        if (!QX_VALID(g)) {
            QXReport::error("CGumpManager::UpdateBarks: %s breaking out of loop.\n", kInvalidTail);
            break;
        }
        // Deleting inside the scope only hides the bark, so the walk goes on safely.
        if (g->IsBarkGump() && g->BarkExpired(now)) DeleteGump(g);
    }
    StepOpenRadar();

    updateCursor = frontGump;
    while (CGump* g = updateCursor) {
        if (!QX_VALID(g)) {
            QXReport::error("CGumpManager::Update: %s breaking out of loop.\n", kInvalidTail);
            break;
        }
        // Moved on before the call, because Update may relink or remove its own gump. If the next
        // gump is deleted during the call, its destructor moves the cursor on.
        updateCursor = g->nextSibling;
        g->Update();
    }
    updateCursor = nullptr;
}

void CGumpManager::LayoutBarks() {
    // The newest bark of each stack is collected first, because restacking can change the list
    // being walked. A head has no newer bark, and the rest of its stack hangs on it through older.
    std::vector<CGump*> heads;
    for (CGump* g = frontGump; IsLiveGump(g); g = g->nextSibling)
        if (g->IsBarkGump() && !static_cast<CBarkGump*>(g)->newer) heads.push_back(g);
    for (CGump* g : heads) {
        if (!IsLiveGump(g)) continue; // a restack before dropped it
        auto* head = static_cast<CBarkGump*>(g);
        for (CBarkGump* b = head; b; b = b->older) CBarkGump::FollowOwner(b);
        CBarkGump::Restack(head);
    }
}

// Registering an id again replaces its earlier opener.
void CGumpManager::RegisterOpener(int id, GumpOpener opener) { state().openers[id] = opener; }
void CGumpManager::RegisterContainerOpener(GumpOpener opener) { state().containerOpener = opener; }

// First looks for a window that can be reused, which is brought to the front and restored, and
// otherwise makes one and links it under parent. Null comes back when nothing could be made, so
// callers have to test the result.
CGump* CGumpManager::OpenGump(CObj* owner, int id, CGump* parent, bool asContainer) {
    auto& s = state();
    // An owner that is no longer live counts as none, which skips the lookup and makes id 48 fail
    // below.
    if (owner && !MemoryManager::isLive(owner)) owner = nullptr;
    if (owner)
        if (CGump* open = FindGumpByOwner(owner, id == 10, id == 48)) return frontAndRestore(open);
    if (id == 5000 && IsLiveGump(optionsGump)) return frontAndRestore(optionsGump);
    if ((id == 5010 || id == 5011) && IsLiveGump(radarGump)) {
        CGump* radar = radarGump;
        // Cleared before the repeated call, which would otherwise find the same radar again and
        // never end: inside a callback DeleteGump only queues the gump and leaves this pointer
        // set. Both ids end up opening 5011.
        radarGump = nullptr;
        DeleteGump(radar);
        return OpenGump(nullptr, 5011, nullptr, false);
    }
    if (id == 7)
        if (CGump* journal = findTopLevel(&CGump::IsTextGump)) return frontAndRestore(journal);
    // Reached only when this owner has no shop window open; those of other owners are closed
    // before the new one is made.
    if (id == 48) CloseShopWindows();

    GumpOpenRequest request{owner, id, parent, 0, 0, 0, 0};
    GetGumpArtSize(id, request.artWidth, request.artHeight);
    const int w = g_screenWidth, h = g_screenHeight;
    CGump* made = nullptr;
    switch (id) {
    case 7:
    case 8:
    case 5010:
    case 5011:
        made = callOpener(id, request);
        break;
    case 10:
        // Places the window against the right edge of the screen.
        request.x = w - request.artWidth;
        made = callOpener(id, request);
        break;
    case 48:
        if (!owner) {
            QXReport::warning("CGumpManager::OpenGump, case '48': Prevented client crash by not calling 'NEW "
                              "CShopGump(150, 5, pObj);' when pObj==NULL. Return value will also be NULL.\n");
            return nullptr;
        }
        request.x = 150;
        request.y = 5;
        made = callOpener(id, request);
        break;
    case 49:
        MouseManager::GetPosition(&request.x, &request.y);
        request.x -= 50;
        request.y -= 37;
        made = callOpener(id, request);
        break;
    case 5000: {
        int w1 = 0, h1 = 0;
        // The window needs the art of both 5000 and 5001, so either one missing ends in a message
        // and no window.
        GetGumpArtSize(5001, w1, h1);
        if (request.artWidth == 0 || w1 == 0) {
            ShowMessageBox("Missing ClientCfg GUMP art!", "Error", false);
            return nullptr;
        }
        made = callOpener(id, request);
        break;
    }
    default:
        if (asContainer) {
            if (cfg::OffsetGumps) {
                // Each container opens 16 pixels further right and down. On a 640 screen with art
                // 200 wide, 416 is kept as 616 is below 624, but the next step to 432 reaches 632
                // and starts again at 16. The two directions wrap independently.
                s.cascadeX += 16;
                s.cascadeY += 16;
                if (s.cascadeX + request.artWidth >= w - 16) s.cascadeX = 16;
                if (s.cascadeY + request.artHeight >= h - 16) s.cascadeY = 16;
                request.x = s.cascadeX;
                request.y = s.cascadeY;
            } else {
                // Without the cascade all containers open at the same place, 10 pixels from the
                // top and the right edge.
                request.x = w - request.artWidth - 10;
                request.y = 10;
            }
            if (!s.containerOpener) {
                openerMissing(id);
                return nullptr;
            }
            made = s.containerOpener(request);
        } else {
            // The server opens these by packet (0x24 without an owner), each a window more.
            if (!ServerWindowLimits::MayOpen(kArtGumpName, ServerWindowLimits::kPerKind, "CGumpManager::OpenGump"))
                return nullptr;
            made = new CGump(w - request.artWidth, 0, owner, 1, request.artWidth, request.artHeight);
            made->name = kArtGumpName;
            // The plain gump shows the art of its number.
            if (FrameBitmap* frame = made->MakeFrame(0))
                DrawGumpArt(BlitSpanCopyWords, id, 0, 0, frame->Pixels(), frame->width, frame->height);
        }
        break;
    }
    if (!made) return nullptr;
    // AddToParent unlinks first, so a gump its opener has already linked is simply moved.
    made->AddToParent(parent);
    return made;
}

// Finds the front-most open window of the owner that fits the request. The two flags narrow the
// search for a mobile to its paperdoll or its shop window.
CGump* CGumpManager::FindGumpByOwner(CObj* owner, bool wantPaperdoll, bool wantShop) {
    if (!owner || !MemoryManager::isLive(owner)) return nullptr;
    const bool containerLike = owner->IsContainerLike();
    const bool mobile = owner->IsMobile();
    const auto wanted = [&](const CGump* g) {
        // A bark over the object is not one of its windows.
        if (g->IsBarkGump()) return false;
        // Course and stack gumps fit any request, whatever the flags say. For an owner that is
        // neither a container nor a mobile they are the only kinds that fit.
        if (g->IsCourseGump() || g->IsStackGump()) return true;
        if (containerLike && !wantPaperdoll && !wantShop && g->IsContainerGump()) return true;
        if (mobile && ((wantPaperdoll && g->IsPaperdollGump()) || (wantShop && g->IsShopGump()))) return true;
        // A plain request for a mobile takes any window of it except a paperdoll or a shop, which
        // have to be asked for by flag.
        return mobile && !wantPaperdoll && !wantShop && !g->IsPaperdollGump() && !g->IsShopGump();
    };
    CGump* found = nullptr;
    // GumpsOf promises no order here, so walksBefore picks the front-most. IsOpen leaves out gumps
    // that exist but hang in no list.
    for (CGump* g : GumpsOf(owner))
        if (IsLiveGump(g) && g->IsOpen() && wanted(g) && (!found || walksBefore(g, found))) found = g;
    return found;
}

// Finds the window in which the object is seen, not one it owns: the paperdoll if a mobile holds
// it, otherwise the holder's container window. An object without a live holder gives null.
CGump* CGumpManager::FindGumpOfObject(CObj* object) {
    if (!object || !MemoryManager::isLive(object) || !object->IsServerObject()) return nullptr;
    CContainerObj* holder = static_cast<CDynamicObj*>(object)->parent;
    if (!holder || !MemoryManager::isLive(holder)) return nullptr;
    CGump* found = nullptr;
    for (CGump* g : TopLevelGumpsOf(holder))
        if ((holder->IsMobile() ? g->IsPaperdollGump() : g->IsContainerGump()) && (!found || walksBefore(g, found)))
            found = g;
    return found;
}

// The previous holder is released before the new one is stored, so it reacts to the loss while no
// gump has the focus. Null simply gives the focus up.
void CGumpManager::SetTextFocus(CGump* gump) {
    if (gump == textFocusGump) return;
    ReleaseTextFocus();
    textFocusGump = gump;
    if (g_pInputWindow) g_pInputWindow->Redraw();
}

void CGumpManager::ReleaseTextFocus() {
    CGump* g = textFocusGump;
    if (!g) return;
    // Cleared before anything is called, so a handler that releases the focus again returns at the
    // null test above.
    textFocusGump = nullptr;
    if (deletingChildren || !IsLiveGump(g) || IsClosingWholesale(g)) return;
    if ((g->IsInputControlGump() || g->IsUnicodeInputControlGump()) && g->art == 2444) g->art = 2443;
    g->OnTextFocusLost();
    if (g_bLoggedIn && g_pInputWindow) g_pInputWindow->Redraw();
}

// Looks at the running close first and then at the marks left on the gump and its ancestors, which
// also covers children of a gump whose deletion was queued.
bool CGumpManager::IsClosingWholesale(const CGump* gump) {
    if (closingWholesale) return true;
    for (const CGump* g = gump; IsLiveGump(g); g = g->parent)
        if (g->closedWholesale) return true;
    return false;
}

CWaitingGump* CGumpManager::ShowWaitingGump(const char* text, CGump* waitedFor, bool large, bool logOutOnClose) {
    QXReport::message("CGumpManager::ShowWaitingGump: %s\n", text ? text : "");
    auto* box = new CWaitingGump(-1, -1, text, waitedFor, false, large, logOutOnClose);
    // The newest box takes over as the modal gump, while an earlier one stays in the list. When
    // the box is deleted, its destructor clears this pointer if it still names it.
    modalGump = box;
    box->AddToParent(nullptr);
    return box;
}

CWaitingGump* CGumpManager::ShowWaitingGump(const char16_t* text, CGump* waitedFor, bool large, bool logOutOnClose) {
    auto* box = new CWaitingGump(-1, -1, text, waitedFor, false, large, logOutOnClose);
    modalGump = box;
    box->AddToParent(nullptr);
    return box;
}

void CGumpManager::CloseAllGumps() {
    // Barks go too; the journal keeps their lines.
    closeTopLevel([](CGump* g) {
        return !(g->IsMapGump() || g->IsGameAreaEdgeGump() || g->IsInputGump() || g->IsPointerGump());
    }, true);
    DirtyRect_AllForced();
}

void CGumpManager::CloseAllClosable() {
    closeTopLevel([](CGump* g) { return g->IsClosable(); });
}

void CGumpManager::CloseGumpsExcept() {
    closeTopLevel([](CGump* g) { return g->IsClosable() && !g->IsPartyGump(); });
}

void CGumpManager::CloseAllEffects() { CloseEveryEffect(); }

void CGumpManager::OffsetEffects(int dx, int dy) { OffsetEveryEffect(dx, dy); }

// The arrow is made at the first call, hidden if that call turns it off, and is reused from then
// on. Turning it off keeps the last target.
void CGumpManager::SetQuestArrow(int targetX, int targetY, int on) {
    if (!IsLiveGump(questArrow)) {
        questArrow = new PointerGump(targetX, targetY, on);
        questArrow->AddToParent(nullptr);
        questArrow->visible = on != 0;
        return;
    }
    auto* arrow = static_cast<PointerGump*>(questArrow);
    if (on) {
        arrow->targetX = targetX;
        arrow->targetY = targetY;
    }
    arrow->visible = on != 0;
}

const char16_t* CGumpManager::GetGumpText(int number) {
    if (number < 0) return nullptr;
    static constexpr const char* kNames[9] = {"gt_5400", "gt_5000", "gt_4000", "gt_2400", "gt_2310",
                                              "gt_2000", "gt_1010", "gt_0000", "tooltips"};
    // The bases fall, so the nearest base not above the number is tried first. With 50 strings in
    // the 2400 section, 2420 gives its string 20, while 2460 is past its end and falls through to
    // the 2310 section as string 150.
    static constexpr int kBases[8] = {5400, 5000, 4000, 2400, 2310, 2000, 1010, 0};
    auto& s = state();
    if (!s.sectionsLoaded) {
        // Set before the attempt, so sections that could not be loaded are not tried again at
        // every lookup.
        s.sectionsLoaded = true;
        // Without a user language no section can be had: all count as missing from then on.
        if (const LanguageCode* language = LanguageManager::getUserLanguageCode())
            for (int i = 0; i < 9; ++i) s.sections[i] = LanguageManager::loadSection(kNames[i], language, kNames[i]);
    }
    auto stringOf = [](LanguageSection* section, int n) -> const char16_t* {
        const CWideString* text = section->getStr(n);
        return text ? text->c_str() : nullptr;
    };
    for (int i = 0; i < 8; ++i) {
        LanguageSection* section = s.sections[i];
        if (section && kBases[i] <= number && number - kBases[i] < section->getCount())
            return stringOf(section, number - kBases[i]);
    }
    // Numbers from 100000 on index the tooltips section: 100012 is its string 12.
    if (number >= 100000 && s.sections[8] && number - 100000 < s.sections[8]->getCount())
        return stringOf(s.sections[8], number - 100000);
    return nullptr;
}

// Outside callbacks the gump is gone on return. Inside one it is hidden and queued but stays
// linked and allocated, so code further up the call stack can still use its pointer.
void CGumpManager::DeleteGump(CGump* gump) {
    if (!gump || !MemoryManager::isLive(gump)) return;
    auto& s = state();
    if (s.callbackDepth == 0) {
        delete gump;
        return;
    }
    // A second request for a queued gump stops here, so the gump enters the queue once.
    if (!s.queued.insert(gump).second) return;
    gump->visible = 0;
    s.deferred.push_back(gump);
}

// The queue is read afresh at each step, because one deletion can free other queued gumps.
// Membership in the set decides, not liveness alone: a new gump at a reused address would be live
// but was never queued.
void CGumpManager::DrainDeferredDeletes() {
    auto& s = state();
    while (!s.deferred.empty()) {
        CGump* g = s.deferred.back();
        s.deferred.pop_back();
        // A gump deleted meanwhile (with its parent, or directly) has left the queued set.
        if (s.queued.erase(g) && IsLiveGump(g)) delete g;
    }
}

void CGumpManager::EnterCallback() { ++state().callbackDepth; }

void CGumpManager::LeaveCallback() {
    auto& s = state();
    // Callbacks nest, and only the end of the outermost one drains the queue. The test against 0
    // keeps an unmatched call from driving the depth negative.
    if (s.callbackDepth > 0 && --s.callbackDepth == 0) DrainDeferredDeletes();
}

void CGumpManager::ForgetGump(CGump* gump) {
    auto& s = state();
    // Its entry in the queue stays and is skipped.
    s.queued.erase(gump);
    // Cleared so that a later gump at the same address is not taken for the old subject and shown
    // a tip without its delay.
    if (s.toolTipSubject == gump) s.toolTipSubject = nullptr;
    if (s.toolTipGump == gump) s.toolTipGump = nullptr;
}

// The ranges include both ends, and graphics listed nowhere get art 9.
int GetContainerGumpID(int graphic) {
    struct Range {
        int first, last, art;
    };
    static constexpr Range kRanges[] = {
        {2480, 2480, 60}, {2482, 2482, 60}, {3701, 3701, 60}, {3705, 3705, 60}, {3702, 3702, 61},
        {3703, 3704, 62}, {3707, 3707, 62}, {3711, 3711, 62}, {3715, 3715, 62}, {4011, 4011, 62},
        {4014, 4014, 62}, {4104, 4104, 62}, {5453, 5453, 62}, {6464, 6464, 62}, {6870, 6871, 62},
        {3706, 3706, 63}, {2448, 2448, 65}, {2476, 2476, 65}, {2481, 2481, 65}, {3648, 3649, 66},
        {2474, 2474, 67}, {3709, 3709, 67}, {2473, 2473, 68}, {3644, 3647, 68}, {3710, 3710, 68},
        {11000, 11000, 71}, {2608, 2611, 72}, {2616, 2619, 72}, {3650, 3651, 73}, {2475, 2475, 74},
        {3708, 3708, 74}, {2472, 2472, 75}, {3712, 3712, 75}, {15973, 15973, 76}, {16019, 16019, 76},
        {16046, 16046, 76}, {16057, 16057, 76}, {2711, 2718, 77}, {2636, 2637, 78}, {2640, 2641, 78},
        {2638, 2639, 79}, {2642, 2643, 79}, {2604, 2607, 81}, {2612, 2615, 81}, {2620, 2635, 81},
        {7774, 7774, 82}, {4006, 4006, 2330}, {3612, 3612, 2350}, {4013, 4013, 2350},
    };
    // Only the low 16 bits count: 0x10E75 is looked up as 0xE75, which is 3701 and gives art 60.
    const int g = graphic & 0xFFFF;
    for (const Range& r : kRanges)
        if (g >= r.first && g <= r.last) return r.art;
    return 9;
}

// Gives the rectangle for items inside a container window's art, as left, top, right and bottom.
// Art without an entry gets 200 x 200 from the corner, so area is set in either case.
void GetContainerItemArea(int gumpArt, ScreenRect& area) {
    struct Area {
        int art;
        ScreenRect rect;
    };
    static constexpr Area kAreas[] = {
        {7, {30, 30, 270, 170}},    {9, {20, 85, 124, 196}},     {60, {44, 65, 186, 159}},
        {61, {29, 34, 137, 128}},   {62, {33, 36, 142, 148}},    {63, {19, 47, 182, 123}},
        {64, {16, 38, 152, 125}},   {65, {35, 38, 145, 116}},    {66, {18, 105, 162, 178}},
        {73, {18, 105, 162, 178}},  {74, {18, 105, 162, 178}},   {67, {16, 51, 184, 124}},
        {75, {16, 51, 184, 124}},   {68, {20, 10, 170, 100}},    {71, {16, 10, 148, 138}},
        {72, {16, 10, 154, 94}},    {81, {16, 10, 154, 94}},     {76, {46, 74, 196, 184}},
        {77, {76, 12, 140, 68}},    {78, {24, 96, 196, 152}},    {79, {24, 96, 196, 152}},
        {82, {0, 0, 110, 62}},      {2330, {0, 0, 282, 230}},    {2350, {0, 0, 282, 210}},
    };
    for (const Area& a : kAreas)
        if (a.art == gumpArt) {
            area = a.rect;
            return;
        }
    area = {0, 0, 200, 200};
}
