/*
 * Keeps draw entries in a 64 x 64 table of cells, each a linked list ordered by sort key, and
 * marks the screen area of entries that come or go as dirty. InsertWithKey takes an item out of
 * its old cell, links it into the new one and then updates its rectangle. LinkIntoCell steps over
 * whole runs of equal entries and threads furniture on a second list in the same order. Unlinking
 * relies on the cell, key and flags recorded at linking, so these must stay unchanged while the
 * item is listed.
 */
#include "render/DrawItem.h"

#include "core/QXReport.h"
#include "render/DirtyRect.h"
#include "render/DrawManager.h"

std::uint64_t g_cellWalkSteps = 0;

namespace {

CDrawItem*& cellHead(std::int32_t cell) { return DrawMapThingie::table[cell >> 6][cell & 63]; }
CDrawItem*& furnitureHead(std::int32_t cell) { return DrawMapThingie::furnitureHead[cell >> 6][cell & 63]; }
CDrawItem*& furnitureTail(std::int32_t cell) { return DrawMapThingie::furnitureTail[cell >> 6][cell & 63]; }

// Tiles 64 apart share a cell: (130, 67) and (2, 3) both give 3 * 64 + 2 = 194.
std::int32_t cellOf(int x, int y) { return (y & 63) * 64 + (x & 63); }

} // namespace

CDrawItem::CDrawItem() = default;

CDrawItem::~CDrawItem() {
    // The derived part is already gone here, so the base version is named, and unlinking uses the
    // flags stored at linking.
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
    // The item must leave before its key changes, because LeaveRun compares the old sortKey with
    // the neighbours' to find the ends of the run.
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
    DrawManager::NoteOccupied(x, y);
    CDrawItem*& head = cellHead(listedCell_);
    landEntry_ = IsLand();
    const bool land = landRule && landEntry_;
    // Every entry of a run answers alike, so the walk steps from run to run.
    CDrawItem* after = nullptr;
    for (CDrawItem* first = head; first; first = after->next) {
        ++g_cellWalkSteps;
        // In a cell holding land 0, item 0 and item 5, a new item with key 0 goes between the two
        // items, while land with key 0 goes before item 0 if the land rule holds.
        if (first->sortKey > sortKey || (first->sortKey == sortKey && land && !first->landEntry_)) break;
        after = first->runLast_ ? first->runLast_ : first;
    }
    prev = after;
    next = after ? after->next : head;
    if (next) next->prev = this;
    if (after)
        after->next = this;
    else
        head = this;
    JoinRuns();
    furniture_ = IsFurniture();
    if (furniture_) LinkFurniture(land);
}

bool CDrawItem::SameRun(const CDrawItem& other) const {
    return other.sortKey == sortKey && other.landEntry_ == landEntry_;
}

void CDrawItem::JoinRuns() {
    // Only the two ends of a run are kept up to date: adding C behind A and B sets A's last and
    // C's first, while B's pointers go stale and must not be read. LinkIntoCell inserts behind the
    // last entry of a run, so prev is an end here.
    CDrawItem* first = prev && SameRun(*prev) ? prev->runFirst_ : this;
    CDrawItem* last = next && SameRun(*next) ? next->runLast_ : this;
    first->runLast_ = last;
    last->runFirst_ = first;
}

void CDrawItem::LeaveRun() {
    // An entry in the middle of a run changes neither end, so only its own pointers are cleared.
    const bool first = !prev || !SameRun(*prev), last = !next || !SameRun(*next);
    if (first && last) {
        // The runs on both sides become one.
        if (prev && next && prev->SameRun(*next)) {
            prev->runFirst_->runLast_ = next->runLast_;
            next->runLast_->runFirst_ = prev->runFirst_;
        }
    } else if (first) {
        next->runLast_ = runLast_;
        runLast_->runFirst_ = next;
    } else if (last) {
        prev->runFirst_ = runFirst_;
        runFirst_->runLast_ = prev;
    }
    runFirst_ = runLast_ = nullptr;
}

void CDrawItem::LinkFurniture(bool land) {
    // The cell's furniture in draw order: after every piece the cell has before this one.
    CDrawItem*& tail = furnitureTail(listedCell_);
    CDrawItem* before = tail;
    // The order test of LinkIntoCell, walked from the back: with keys 0, 5 and 10, a new 5 passes
    // the 10 and lands behind the old 5.
    while (before && (before->sortKey > sortKey || (before->sortKey == sortKey && land && !before->landEntry_))) {
        ++g_cellWalkSteps;
        before = before->furniturePrev_;
    }
    furniturePrev_ = before;
    furnitureNext_ = before ? before->furnitureNext_ : furnitureHead(listedCell_);
    (furnitureNext_ ? furnitureNext_->furniturePrev_ : tail) = this;
    (before ? before->furnitureNext_ : furnitureHead(listedCell_)) = this;
}

void CDrawItem::UnlinkFurniture() {
    if (furnitureNext_)
        furnitureNext_->furniturePrev_ = furniturePrev_;
    else if (furnitureTail(listedCell_) == this)
        furnitureTail(listedCell_) = furniturePrev_;
    if (furniturePrev_)
        furniturePrev_->furnitureNext_ = furnitureNext_;
    else if (furnitureHead(listedCell_) == this)
        furnitureHead(listedCell_) = furnitureNext_;
    furnitureNext_ = furniturePrev_ = nullptr;
    furniture_ = false;
}

CDrawItem* CDrawItem::FirstFurniture(int x, int y) { return furnitureHead(cellOf(x, y)); }

CDrawItem* CDrawItem::LastFurniture(int x, int y) { return furnitureTail(cellOf(x, y)); }

// Meaningful only while the item is listed, since listedCell_ keeps its old value after unlinking.
CDrawItem* CDrawItem::CellHead() const { return cellHead(listedCell_); }

void CDrawItem::RemoveFromDrawList() {
    // The area is dirtied before unlinking, which clears the listed mark tested here.
    if (!IsHidden() && listed) {
        const ScreenRect r = PlayRect();
        DirtyRect(&r);
    }
    UnlinkFromCell("CDrawItem::RemoveFromDrawList()");
}

void CDrawItem::UnlinkFromCell(const char* who) {
    if (listed) {
        // This must come before the neighbours are joined below, as it finds the adjoining runs
        // through prev and next.
        LeaveRun();
        if (furniture_) UnlinkFurniture();
    }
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
