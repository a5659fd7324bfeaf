/*
 * Keeps small health bars placed under mobiles. Each bar joins a shared list when constructed and
 * leaves it when retired or destroyed; the free functions find bars there by kind, serial or
 * mobile. Update looks the mobile up again by serial, then redraws and moves the bar, or retires
 * it when the mobile is gone. New hits arrive through SetTargetGumpHits, which redraws at once.
 */
#include "gumps/TargetGump.h"

#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "net/PacketBuilders.h"
#include "net/TargetHandlers.h"
#include "render/Blitters.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "render/ObjectPlacement.h"
#include "render/Surfaces.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kFrameArt = 4200;
constexpr int kFillArt = 4201;
constexpr int kFillHue = 89;
constexpr int kPoisonedHue = 63;
constexpr std::uint8_t kPoisonedStatus = 0x04;
constexpr int kFillColumns = 34;
constexpr std::uint8_t kStatusRequest = 4;

std::vector<CTargetGump*>& targetList() {
    static auto* list = new std::vector<CTargetGump*>; // outlives the exit list
    return *list;
}

// Leaves the list at once, so that a bar whose deletion waits for the end of a callback is never
// found again; the gump goes through the manager.
void retire(CTargetGump* gump) {
    std::erase(targetList(), gump);
    CGumpManager::DeleteGump(gump);
}

// Null when the serial is unknown or its object is not live or not a mobile, which is what makes
// the cast valid.
CMobile* findMobile(std::uint32_t serial) {
    CDynamicObj* o = CObjectManager::FindObject(serial);
    return o && MemoryManager::isLive(o) && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

CTargetGump* openBar(CMobile* mobile, int kind) {
    if (!mobile || !MemoryManager::isLive(mobile)) return nullptr;
    // The old bar goes first, so there is one bar of a kind at a time. A null or dead mobile
    // returned earlier and leaves the old bar open.
    CloseTargetGump(kind);
    auto* bar = new CTargetGump(mobile);
    bar->kind = kind;
    bar->AddToParent(nullptr);
    return bar;
}

} // namespace

CTargetGump::CTargetGump(CMobile* m) : serial(m ? m->serial : 0), mobile(m) {
    name = "target gump";
    GetGumpArtSize(kFrameArt, width, height);
    stride = width;
    MakeFrameTable(1);
    MakeFrame(0);
    // Hits start at 1 of 1, so a new bar is drawn full until SetTargetGumpHits brings real values.
    DrawBar();
    targetList().push_back(this);
    std::uint8_t packet[16];
    const int n = BuildStatusRequest(packet, kStatusRequest, serial);
    if (n > 0) SendWorldPacket({packet, static_cast<std::size_t>(n)});
}

CTargetGump::~CTargetGump() {
    // A bar closed through retire has already left the list, and erasing it again does nothing;
    // this covers a bar deleted in another way.
    std::erase(targetList(), this);
    FreeFrames("pointgump frame0 pBMP", "framedata for pointgump");
}

// With 50 of 100 this is 34 x 50 / 100 = 17, less 1 = 16; a full bar gives 33 and no hits give -1.
// The first test also keeps the division away from zero.
int CTargetGump::FillRight(int current, int maximum) {
    if (current > maximum || maximum == 0) return kFillColumns - 1;
    // In 64 bits: the server's values may be large.
    return static_cast<int>(std::int64_t{kFillColumns} * current / maximum) - 1;
}

void CTargetGump::DrawBar() {
    FrameBitmap* frame = Frame(0);
    if (!frame) return;
    // The art is drawn with its key colour left out, so without clearing, parts of a longer fill
    // from an earlier draw could remain.
    std::fill_n(frame->Pixels(), static_cast<std::size_t>(frame->width) * frame->height, Color16{0});
    const bool live = mobile && MemoryManager::isLive(mobile) && mobile->IsMobile();
    SetCurrentHue(live ? GetNotorietyHue(mobile) - 1 : -1);
    DrawGumpArt(BlitSpanHueKeyed, kFrameArt, 0, 0, frame->Pixels(), frame->width, frame->height);
    if (!live) return;
    const ScreenRect fill{0, 0, FillRight(hits, maxHits), frame->height};
    // Very low hits leave no fill: 2 of 100 truncates to 0 and gives -1.
    if (fill.right <= 0) return;
    SetCurrentHue(((mobile->status & kPoisonedStatus) ? kPoisonedHue : kFillHue) - 1);
    DrawGumpArtClipped(BlitSpanHueKeyed, kFillArt, fill, 0, 0, frame->Pixels(), frame->width, frame->height);
}

void CTargetGump::Draw(const ScreenRect& clip) {
    const FrameBitmap* frame = Frame(0);
    if (!visible || !frame || !g_backBuffer) return;
    int sx = 0, sy = 0;
    GumpToScreenCoords(this, sx, sy);
    BlitRectClipped(BlitSpanTranslucentKeyed, frame->Pixels(), clip, frame->width, frame->height, sx, sy,
                    g_backBuffer + g_drawBase, g_screenWidth, g_screenHeight);
}

// All four button handlers only release the capture, so a press starts no drag and a right click
// does not close the bar.
void CTargetGump::OnLButtonDown(int, int) { MouseManager::SetCapture(nullptr); }
void CTargetGump::OnLButtonUp(int, int) { MouseManager::SetCapture(nullptr); }
void CTargetGump::OnRButtonDown(int, int) { MouseManager::SetCapture(nullptr); }
void CTargetGump::OnRButtonUp(int, int) { MouseManager::SetCapture(nullptr); }

void CTargetGump::Update() {
    // The stored pointer is replaced on each update, so a mobile that was removed and made again
    // under the same serial is picked up.
    mobile = findMobile(serial);
    if (!mobile) {
        retire(this);
        // The bar may be deleted by now, so no member may be touched after retire.
        return;
    }
    DrawBar();
    // A parked mobile stands nowhere on screen.
    if (!mobile->active) return;
    int px = 0, py = 0;
    mobile->GetScreenPos(&px, &py);
    // Converts from world to screen position and centres the bar on the mobile: a width of 40
    // shifts it 20 to the left.
    px += g_gameAreaX - g_viewX - width / 2;
    py += g_gameAreaY - g_viewY + 10;
    if (GraphicManager::pMapGump) {
        // The clamp applies to the bar's top left corner, not to its whole rectangle.
        px = std::clamp(px, g_gameAreaX, g_gameAreaX + GraphicManager::getGameplayWindowPixelWidth());
        py = std::clamp(py, g_gameAreaY, g_gameAreaY + GraphicManager::getGameplayWindowPixelHeight());
    }
    MoveBy(px - x, py - y, true);
}

CTargetGump* OpenTargetGump(CMobile* mobile) {
    CTargetGump* bar = openBar(mobile, CTargetGump::LastTargetBar);
    // Set only when a bar was opened, so a null or dead mobile leaves the last target as it was.
    if (bar) g_lastTarget = {LastTarget::Object, mobile->serial, 0, 0, 0, 0};
    return bar;
}

CTargetGump* OpenAttackTargetGump(CMobile* mobile) { return openBar(mobile, CTargetGump::AttackTargetBar); }

void CloseTargetGump(int kind) {
    auto& list = targetList();
    const auto it = std::find_if(list.begin(), list.end(), [kind](const CTargetGump* g) { return g->kind == kind; });
    if (it != list.end()) retire(*it);
}

// A view of the list itself: opening or closing a bar can invalidate it, so it must not be kept
// across such calls.
std::span<CTargetGump* const> OpenTargetGumps() { return targetList(); }

void SetTargetGumpHits(std::uint32_t serial, int current, int maximum) {
    // Both kinds of bar may follow the same mobile, so the loop does not stop at the first match.
    for (CTargetGump* g : targetList())
        if (g->serial == serial) {
            g->hits = current;
            g->maxHits = maximum;
            g->DrawBar();
        }
}

void ForgetTargetMobile(const CObj* object) {
    // Only the pointer is compared and cleared. The bar stays listed with its serial, and the next
    // Update decides whether it goes.
    for (CTargetGump* g : targetList())
        if (g->mobile == object) g->mobile = nullptr;
}
