#include "render/DrawItem.h"

#include "core/QXReport.h"
#include "render/DirtyRect.h"
#include "render/DrawManager.h"

namespace {

CDrawItem*& cellHead(std::int32_t cell) { return DrawMapThingie::table[cell >> 6][cell & 63]; }

std::int32_t cellOf(int x, int y) { return (y & 63) * 64 + (x & 63); }

} // namespace

CDrawItem::CDrawItem() = default;

CDrawItem::~CDrawItem() {
    if (listed) CDrawItem::RemoveFromDrawList();
    validationCode = 0;
    rect = {};
    next = prev = nullptr;
}

void CDrawItem::Release() { delete this; }

ScreenRect CDrawItem::PlayRect() const {
    return {rect.left - g_viewX, rect.top - g_viewY, rect.right - g_viewX, rect.bottom - g_viewY};
}

int CDrawItem::DirtyOwnRect() const {
    if (!listed) return 0;
    const ScreenRect r = PlayRect();
    DirtyRect(&r);
    return 1;
}

void CDrawItem::ComputeScreenCell() {
    screenCol = location.x - location.y + kWorldTileWidth;
    screenRow = location.x + location.y;
}

void CDrawItem::AddToDrawList() { InsertWithKey(location.z); }

void CDrawItem::InsertWithKey(std::int32_t key) {
    if (listed) RemoveFromDrawList();
    ComputeScreenCell();
    sortKey = key;
    const int n = IsContainerLike() ? GetDrawCellOffset() : 0;
    LinkIntoCell(location.x + n, location.y - n, true);
    listed = 1;
    UpdateRect();
    if (!IsHidden() && listed) {
        const ScreenRect r = PlayRect();
        DirtyRect(&r);
    }
}

void CDrawItem::LinkIntoCell(int x, int y, bool landRule) {
    listedCell_ = cellOf(x, y);
    CDrawItem*& head = cellHead(listedCell_);
    const bool land = landRule && IsLand();
    CDrawItem* after = nullptr;
    for (CDrawItem* e = head; e; e = e->next) {
        if (e->sortKey > sortKey || (e->sortKey == sortKey && land && !e->IsLand())) break;
        after = e;
    }
    prev = after;
    next = after ? after->next : head;
    if (next) next->prev = this;
    if (after)
        after->next = this;
    else
        head = this;
}

void CDrawItem::RemoveFromDrawList() {
    if (!IsHidden() && listed) {
        const ScreenRect r = PlayRect();
        DirtyRect(&r);
    }
    UnlinkFromCell("CDrawItem::RemoveFromDrawList()");
}

void CDrawItem::UnlinkFromCell(const char* who) {
    if (next) next->prev = prev;
    if (prev) {
        prev->next = next;
    } else if (listed) {
        CDrawItem*& head = cellHead(listedCell_);
        if (head == this) {
            head = next;
        } else {
            // The lists are damaged: repair every head that still names this item.
            QXReport::warning("%s: code would have asserted because 'DrawMapThingie::table[locY][locX] == this' "
                              "evaluates to 0. repairing the table.\n",
                              who);
            for (auto& row : DrawMapThingie::table)
                for (auto& h : row)
                    if (h == this) h = next;
        }
    }
    listed = 0;
    next = prev = nullptr;
}
