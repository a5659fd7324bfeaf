/*
 * Draws a horizontal slice of a tall body from another cell by letting the owner draw itself under
 * a narrower clip. Entries link themselves into the owner's list on construction and out of it on
 * destruction. List must put an entry into the draw list before it counts as visible.
 */
#include "render/BigMobComponent.h"

#include "core/QXReport.h"
#include "render/DrawManager.h"
#include "world/Objects.h"

#include <algorithm>

bool g_drawnByBandEntry = false;

CBigMobComponent::CBigMobComponent(int cellX, int cellY, int top, int bottom, CContainerObj* myOwner)
    : bandTop(top), bandBottom(bottom), owner(myOwner) {
    if (!owner) {
        QXReport::fatal("CBigMobComponent::CBigMobComponent: myOwner == NULL\n");
        return;
    }
    location = {static_cast<std::int16_t>(cellX), static_cast<std::int16_t>(cellY), owner->location.z};
    // Inserts at the head: with A, B present, C gives C, A, B.
    nextComponent = owner->bigMobComponents;
    if (nextComponent) nextComponent->prevComponent = this;
    owner->bigMobComponents = this;
    // Left and right are copied once and UpdateRect is empty, so the band does not follow an owner
    // that moves.
    rect = {owner->rect.left, bandTop, owner->rect.right, bandBottom};
}

CBigMobComponent::~CBigMobComponent() {
    if (listed) RemoveFromDrawList();
    if (prevComponent) {
        // Neighbours are checked for life before being written, since teardown may already have
        // freed them.
        if (MemoryManager::isLive(prevComponent))
            prevComponent->nextComponent = nextComponent;
        else
            QXReport::warning("CBigMobComponent::~CBigMobComponent: prevMobComp == "
                              "reinterpret_cast<CBigMobComponent*>(0xdddddddd) ... code would have crashed. "
                              "continuing...\n");
    } else if (owner && MemoryManager::isLive(owner) && owner->bigMobComponents == this) {
        owner->bigMobComponents = nextComponent;
    }
    if (nextComponent) {
        if (MemoryManager::isLive(nextComponent))
            nextComponent->prevComponent = prevComponent;
        else
            QXReport::warning("CBigMobComponent::~CBigMobComponent: nextMobComp == "
                              "reinterpret_cast<CBigMobComponent*>(0xdddddddd) ... code would have crashed. "
                              "continuing...\n");
    }
    nextComponent = prevComponent = nullptr;
    owner = nullptr;
}

void CBigMobComponent::Release() {
    if (!owner || !MemoryManager::isLive(owner)) {
        QXReport::warning("CBigMobComponent::Release: owner == reinterpret_cast<CContainerObj*>(0xdddddddd) ... "
                          "code would have crashed. continuing...\n");
        return;
    }
    // The caller's pointer is invalid from here on.
    delete this;
}

bool CBigMobComponent::IsHidden() const { return !listed || !owner || owner->IsHidden(); }

void CBigMobComponent::List() {
    if (!owner) return;
    InsertWithKey(owner->sortKey);
}

void CBigMobComponent::DrawClip(const ScreenRect& clip) {
    if (!owner) return;
    ScreenRect band = clip;
    // Band rows are world pixels and the clip is in window pixels, hence g_viewY. Band 500..540
    // with g_viewY 400 becomes 100..140; a clip of 0..120 leaves 100..120.
    band.top = std::max(band.top, bandTop - g_viewY);
    band.bottom = std::min(band.bottom, bandBottom - g_viewY);
    if (band.top >= band.bottom) return;
    g_drawnByBandEntry = true;
    owner->DrawClip(band);
    g_drawnByBandEntry = false;
}
