/*
 * Runs trade with a vendor through a pair of windows: the shop, which lists goods for sale or
 * goods the player can sell, and the bill, which shows the chosen amounts. The shop holds the
 * lines, and the bill reads them through its shop pointer to draw names, prices and the total.
 * Packet handlers come in through the ShopTradeWindows interface and mostly mark the pictures as
 * changed, while clicks redraw them at once. Accepting the bill starts a signature that Update
 * reveals step by step, and the reply goes out when it is complete. The two windows point at each
 * other, and deleting either one deletes its partner.
 */
#include "windows/ShopGump.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "core/MemoryManager.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/GumpOwner.h"
#include "gumps/LiveGump.h"
#include "gumps/MouseManager.h"
#include "gumps/ServerWindowLimits.h"
#include "gumps/TextManager.h"
#include "net/PacketBuilders.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"
#include "world/TileData.h"
#include "windows/TradeGump.h"
#include "world/WorldSeams.h"
#include "render/TextRecorder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <tuple>

namespace {

constexpr int kFont = 9, kHue = 543, kSelectedHue = 33, kTotalHue = 902;
constexpr int kSignatureFont = 5;
constexpr int kThumbArt = 2088, kThumbX = 236, kThumbY = 66;
constexpr int kDividerLeft = 57, kDividerMiddle = 58, kDividerRight = 59;
// A row is at least 44 pixels high and 18 more separate it from the next, so a short row takes 62
// pixels of the list. Drawing and press handling both count with these numbers and must stay in
// step.
constexpr int kRowMinimum = 44, kBand = 18, kWrap = 100;
constexpr int kLineStep = 28;
constexpr std::uint32_t kPartialHue = 0x40000;
// Bytes of the replies without lines, and per line.
constexpr std::size_t kBuyHead = 8, kBuyLine = 7, kSellHead = 9, kSellLine = 6, kMostPacket = 0xFFFF;

// Both rectangles are in the window's own coordinates. Drawing is clipped two pixels further in on
// each side, through shrunk().
constexpr ScreenRect kShopList{30, 58, 228, 236};
constexpr ScreenRect kBillList{32, 66, 228, 156};

// Button callbacks and vendor links hand over a plain CGump pointer. The liveness test has to come
// before the virtual call, and the cast is sound only after the kind is known.
CShopGump* shopOf(CGump* g) { return IsLiveGump(g) && g->IsShopGump() ? static_cast<CShopGump*>(g) : nullptr; }
CBillGump* billOf(CGump* g) { return IsLiveGump(g) && g->IsBillGump() ? static_cast<CBillGump*>(g) : nullptr; }

ScreenRect shrunk(const ScreenRect& r) { return {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2}; }

// The hue table entry of an item's hue, or -1 for its own colours.
int hueEntry(int hue) {
    // Item hues count from 1 and table entries from 0, so hue 33 uses entry 32. Hues above 60000
    // share entry 1.
    if (hue == 0) return -1;
    return hue > 60000 ? 1 : hue - 1;
}

// Text drawn with its top at y.
void drawTextAt(int x, int y, int hue, const char* text, FrameBitmap& frame, const ScreenRect& clip, int font = kFont) {
    // DrawString places text by its baseline, so the measured baseline offset is added to turn the
    // caller's top edge into the y it expects.
    int w = 0, h = 0, baseline = 0;
    FontManager::GetStringExtent(font, text, w, h, baseline);
    FontManager::DrawString(x, y + baseline, font, hue, text, frame.Pixels(), frame.width, clip);
}

int textWidth(const char* text, int font = kFont) {
    return FontManager::GetStringWidth(font, static_cast<int>(std::strlen(text)), text);
}

// The static art of an item, hued by the blitters' hue rule, into the frame (item art is 5:5:5 and
// is widened in 5:6:5).
void drawItemPicture(int artId, int hue, int x, int y, const ScreenRect& clip, FrameBitmap& frame) {
    const ArtItem art = GetArtItem(artId);
    if (art.empty()) return;
    const SpriteSize size = GetRleSpriteSize(art);
    if (size.width <= 0 || size.height <= 0) return;
    BlitSpanFunc span = BlitSpanCopy;
    if (const int entry = hueEntry(hue); entry >= 0) {
        SetCurrentHue(entry);
        // Item art ids are the tile number plus 0x4000. The range test comes first so that a
        // smaller id does not index the tile table with a negative number.
        const bool partial = artId >= 0x4000 && (TileData::Item(artId - 0x4000).flags & kPartialHue);
        span = partial ? BlitSpanPartialHueKeyed : BlitSpanHueKeyed;
    }
    // In 5:5:5 the art and the frame share a pixel format, so the blitter can write straight into
    // the frame and do the clipping itself.
    if (!cfg::use565) {
        SetBlitTarget(frame.Pixels(), frame.width);
        BlitRleSpriteClipped(span, art, clip, x, y);
        return;
    }
    // In 5:6:5 the sprite is first drawn whole into a zero-filled scratch picture of its own size,
    // since its pixels and hues are still 5:5:5. The copy below widens each pixel and has to apply
    // the clip rectangle itself, because the blitter only clipped against the scratch.
    std::vector<Color16> scratch(static_cast<std::size_t>(size.width) * size.height, 0);
    SetBlitTarget(scratch.data(), size.width);
    BlitRleSpriteClipped(span, art, {0, 0, size.width, size.height}, 0, 0);
    for (int row = 0; row < size.height; ++row)
        for (int col = 0; col < size.width; ++col) {
            // Zero marks a scratch pixel the sprite did not cover. Skipping it leaves the window
            // art visible around the item.
            const Color16 p = scratch[static_cast<std::size_t>(row) * size.width + col];
            const int fx = x + col, fy = y + row;
            if (p && fx >= clip.left && fx < clip.right && fy >= clip.top && fy < clip.bottom)
                frame.Pixels()[static_cast<std::size_t>(fy) * frame.width + fx] = Widen555To565(p);
        }
}

// Zero pixels count as outside the window in the hit test, so clearing before the art is drawn
// keeps the parts around the art from catching the mouse.
void clearFrame(FrameBitmap& frame) {
    std::fill_n(frame.Pixels(), static_cast<std::size_t>(frame.width) * frame.height, Color16{0});
}

// A non-zero pixel of the window's picture, or one of its visible children.
bool pictureOrChildHit(CGump& window, int x, int y) {
    if (FramePixelHit(window, x, y)) return true;
    // Children are placed relative to the window and take points relative to themselves. A point
    // at (240, 55) reaches a button at (232, 48) as (8, 7). This is how the buttons without art
    // still count as part of the window.
    for (CGump* c = window.firstChild; IsLiveGump(c); c = c->nextSibling)
        if (c->visible && c->IsPointInside(x - c->x, y - c->y)) return true;
    return false;
}

// Makes a button that has only an area, for places where the window art already shows the control.
// The callback receives the parent window, not the button, which is why the callbacks below test
// for a shop or a bill.
CButtonGump* invisibleButton(CGump* parent, const ScreenRect& r, int kind, ButtonCallback callback) {
    auto* b = new CButtonGump(r.left, r.top, r.right, r.bottom, parent, kind, 0, callback, 0);
    b->AddToParent(parent);
    return b;
}

void shopUp(CGump* p) {
    if (CShopGump* s = shopOf(p)) s->ScrollList(-1);
}
void shopDown(CGump* p) {
    if (CShopGump* s = shopOf(p)) s->ScrollList(1);
}
void billUp(CGump* p) {
    if (CBillGump* b = billOf(p)) b->ScrollLines(-1);
}
void billDown(CGump* p) {
    if (CBillGump* b = billOf(p)) b->ScrollLines(1);
}
void billAccept(CGump* p) {
    if (CBillGump* b = billOf(p)) b->Accept();
}
void billClear(CGump* p) {
    if (CBillGump* b = billOf(p)) b->Clear();
}
// The id read from the bill is the item serial that RebuildLineButtons gave to the line's button.
// Going by serial rather than by position keeps a click on the right line when the lines shift.
void billPlus(CGump* p) {
    if (CBillGump* b = billOf(p)) b->ChangeLine(static_cast<std::uint32_t>(p->rememberedButtonId), 1);
}
void billMinus(CGump* p) {
    if (CBillGump* b = billOf(p)) b->ChangeLine(static_cast<std::uint32_t>(p->rememberedButtonId), -1);
}

// The open shop windows, newest first: fewer than a server may open of one kind and the buy list's one.
std::vector<CShopGump*>& openShops() {
    static auto* shops = new std::vector<CShopGump*>; // outlives the exit list
    return *shops;
}

// Returns a separate list, so callers can delete the windows they find while looping over it.
std::vector<CShopGump*> shopsOf(const CObj* vendor) {
    std::vector<CShopGump*> found;
    for (CGump* g : TopLevelGumpsOf(vendor))
        if (g->IsShopGump()) found.push_back(static_cast<CShopGump*>(g));
    return found;
}

CGump* openShop(const GumpOpenRequest& r) {
    // The cast below needs a live mobile. Any other owner gets no window.
    if (!r.owner || !MemoryManager::isLive(r.owner) || !r.owner->IsMobile()) return nullptr;
    return new CShopGump(r.x, r.y, static_cast<CMobile*>(r.owner));
}

// The handlers' calls into the shop and trade windows.
class ShopWindows final : public ShopTradeWindows {
public:
    // The vendor's open window takes the list whatever the limit; another vendor's counts anew.
    // The vendor's open sell window takes a list again in place of a new window.
    void OpenSellList(CMobile* vendor, std::span<const SellEntry> list) override {
        const std::vector<CShopGump*> open = shopsOf(vendor);
        if (open.empty() && !ServerWindowLimits::MayOpen("shop gump", ServerWindowLimits::kPerKind, "HandleSellList"))
            return;
        CShopGump* kept = nullptr;
        // One sell window with a live bill is kept for reuse. The vendor's remaining windows are
        // deleted, buy windows included, so a vendor does not end up with a buy and a sell window
        // side by side.
        for (CShopGump* s : open) {
            if (!kept && s->sellMode && s->Bill())
                kept = s;
            else
                CGumpManager::DeleteGump(s);
        }
        if (kept) {
            // Refill uses the same position as a new window, so a reused window also moves back to
            // (100, 0) with its bill beside it.
            kept->Refill(100, 0, list);
        } else {
            kept = new CShopGump(100, 0, vendor, list);
            kept->AddToParent(nullptr);
        }
        kept->BringToFront(false);
    }
    void StockPriced(CContainerObj* container) override {
        const CContainerObj* vendor = container->parent;
        if (!vendor || !MemoryManager::isLive(vendor) || !vendor->IsMobile()) return;
        for (CShopGump* s : shopsOf(vendor)) {
            // Only a buy window that shows this very container is affected. Lines store no price,
            // so working out the total again and marking both pictures is enough for new prices to
            // appear.
            if (s->sellMode || (s->Stock(26) != container && s->Stock(27) != container)) continue;
            s->MarkListChanged();
            if (CBillGump* b = s->Bill()) {
                b->total = s->Total();
                b->MarkChanged();
            }
        }
    }
    void EmptyBills(CMobile* vendor) override {
        for (CShopGump* s : shopsOf(vendor)) s->EmptyBill();
    }
    void CloseShops(CMobile* vendor) override {
        for (CShopGump* s : shopsOf(vendor)) CGumpManager::DeleteGump(s);
    }
    void ShopGold(std::uint32_t value) override {
        // The loop runs over a copy, so it stays valid if the list of open shops changes
        // meanwhile. The gold belongs to the player, hence each open shop gets it whoever its
        // vendor is.
        for (CShopGump* s : std::vector<CShopGump*>(openShops())) s->SetGold(value);
    }
    void OpenTrade(CMobile* partner, std::uint32_t own, std::uint32_t other,
                   std::optional<std::string_view> partnerName) override {
        (new CTradeGump(partner, own, other, partnerName.value_or("")))->AddToParent(nullptr);
    }
    void CloseTrade(CContainerObj* container) override {
        if (CTradeGump* trade = TradeGumpOf(container)) CGumpManager::DeleteGump(trade);
    }
    void SetTradeAccepted(CContainerObj* container, bool own, bool partner) override {
        if (CTradeGump* trade = TradeGumpOf(container)) trade->SetAccepted(own, partner);
    }
};

ShopWindows g_shopWindows;

} // namespace

// ---------------------------------------------------------------- shop window

CShopGump::CShopGump(int px, int py, CMobile* vendor)
    : CGump(px, py, vendor, 1, GumpArtWidth(kBuyArt), GumpArtHeight(kBuyArt)) {
    Build(px, py, vendor);
}

// The entries are copied because the span only views the handler's list. The sell flag must be set
// before Build runs, as Build picks the art, the row source and the bill's mode from it.
CShopGump::CShopGump(int px, int py, CMobile* vendor, std::span<const SellEntry> list)
    : CGump(px, py, vendor, 1, GumpArtWidth(kSellArt), GumpArtHeight(kSellArt)), sellMode(true), entries(list.begin(), list.end()) {
    Build(px, py, vendor);
}

void CShopGump::Build(int px, int py, CMobile* vendor) {
    name = "shop gump";
    // Inserting at the front keeps the list newest first.
    openShops().insert(openShops().begin(), this);
    art = sellMode ? kSellArt : kBuyArt;
    stride = width;
    // The frame must exist before RedrawList below, which returns without drawing when there is
    // none.
    MakeFrame(0);
    if (vendor) {
        // The vendor has two links to windows. This one takes the first unless a live window holds
        // it, and otherwise replaces whatever is in the second.
        CGump*& first = vendor->linkedGump[0];
        (first && MemoryManager::isLive(first) ? vendor->linkedGump[1] : first) = this;
    }
    thumb = new CThumbGump(kThumbX, kThumbY, true, 188, this, kThumbArt);
    thumb->AddToParent(this);
    invisibleButton(this, {232, 48, 251, 61}, CButtonGump::Repeat, &shopUp);
    invisibleButton(this, {234, 192, 252, 206}, CButtonGump::Repeat, &shopDown);
    RedrawList();
    // The bill is a top-level window of its own, not a child, so moving and closing it together
    // with the shop is done by hand in both classes. Its constructor already asks this shop for
    // the total, which is 0 here because there are no lines yet.
    bill = new CBillGump(px + kBillOffsetX, py + kBillOffsetY, this, sellMode ? 1 : 0);
    bill->AddToParent(nullptr);
}

CShopGump::~CShopGump() {
    // Set before the stock is deleted below. Deleting goods can report stock changes, and this
    // flag makes ShopStockChanged and RedrawList leave the half-destroyed window alone.
    closing = true;
    std::erase(openShops(), this);
    lines.clear();
    entries.clear();
    // The vendor's stock is sent anew with every opening.
    if (Vendor())
        for (int layer : {26, 27})
            if (CContainerObj* stock = Stock(layer)) stock->DeleteContents();
    // Both pointers are cleared before the bill is deleted. The bill's destructor deletes its
    // shop, so a pointer left in place would lead back to this window a second time.
    CBillGump* b = bill;
    bill = nullptr;
    if (IsLiveGump(b)) {
        b->shop = nullptr;
        CGumpManager::DeleteGump(b);
    }
}

// Without a live mobile as owner there is no vendor, and through Stock() a buy window then simply
// has no rows.
CMobile* CShopGump::Vendor() const {
    if (!owner || !MemoryManager::isLive(owner) || !owner->IsMobile()) return nullptr;
    return static_cast<CMobile*>(owner.get());
}

CBillGump* CShopGump::Bill() const { return IsLiveGump(bill) ? bill : nullptr; }

CGump* CShopGump::FrontedWith() const { return Bill(); }

CContainerObj* CShopGump::Stock(int layer) const {
    CMobile* vendor = Vendor();
    // The range test protects the layers array, as the layer may come from a stored line or
    // selection. An empty slot, a dead object or something that is not a container counts as no
    // stock.
    if (!vendor || layer < 0 || layer >= kLayerCount) return nullptr;
    CDynamicObj* o = vendor->layers[layer];
    if (!o || !MemoryManager::isLive(o) || !o->IsContainerLike()) return nullptr;
    return static_cast<CContainerObj*>(o);
}

// The window remembers goods by layer and serial and looks them up here when needed, so a deleted
// item gives null instead of a dangling pointer. The serial lookup covers the whole world, so the
// item must also be found in this very stock. Serial 0 means no item.
CDynamicObj* CShopGump::StockItem(int layer, std::uint32_t serial) const {
    CContainerObj* stock = Stock(layer);
    CDynamicObj* item = stock && serial != 0 ? CObjectManager::FindObject(serial) : nullptr;
    return item && item->parent == stock && stock->contents.Contains(item) ? item : nullptr;
}

// A sell row is known by its index into entries and has no item. A buy row holds a layer and an
// item pointer, with index 0. Layer 26 is listed before layer 27, and an empty or absent layer is
// passed over.
bool CShopGump::FirstRow(Row& row) const {
    if (sellMode) {
        row = {0, nullptr, 0};
        return !entries.empty();
    }
    for (int layer : {26, 27})
        if (CContainerObj* stock = Stock(layer); stock && stock->contents.head) {
            row = {layer, static_cast<CDynamicObj*>(stock->contents.head), 0};
            return true;
        }
    return false;
}

// Starts at the remembered top row. The sell index is clamped, and if the remembered buy item has
// left the stock the list begins again at its first row.
bool CShopGump::TopRowFirst(Row& row) const {
    if (sellMode) {
        if (entries.empty()) return false;
        row = {0, nullptr, std::clamp(topIndex, 0, static_cast<int>(entries.size()) - 1)};
        return true;
    }
    if (CDynamicObj* top = StockItem(topLayer, topSerial)) {
        row = {topLayer, top, 0};
        return true;
    }
    return FirstRow(row);
}

// Steps through the container's own linked list, and from the end of layer 26 to the head of layer
// 27. When there is no next row it returns false and leaves the row unchanged.
bool CShopGump::NextRow(Row& row) const {
    if (sellMode) {
        if (static_cast<std::size_t>(row.index) + 1 >= entries.size()) return false;
        ++row.index;
        return true;
    }
    if (CObj* next = ObjList<CObj, &CObj::worldLinks>::Next(row.item)) {
        row.item = static_cast<CDynamicObj*>(next);
        return true;
    }
    if (row.layer != 26) return false;
    CContainerObj* stock = Stock(27);
    if (!stock || !stock->contents.head) return false;
    row = {27, static_cast<CDynamicObj*>(stock->contents.head), 0};
    return true;
}

// Buy rows hold raw item pointers, so the result is good only until the stock changes. Callers
// build it, use it and drop it within one call.
std::vector<CShopGump::Row> CShopGump::Rows() const {
    std::vector<Row> rows;
    Row row;
    for (bool more = FirstRow(row); more; more = NextRow(row)) rows.push_back(row);
    return rows;
}

// Gives 0 when the remembered item is no longer listed, which agrees with TopRowFirst falling back
// to the first row.
int CShopGump::TopRow(const std::vector<Row>& rows) const {
    if (rows.empty()) return 0;
    if (sellMode) return std::clamp(topIndex, 0, static_cast<int>(rows.size()) - 1);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].layer == topLayer && rows[i].item->serial == topSerial) return static_cast<int>(i);
    return 0;
}

void CShopGump::SetTopRow(const Row& row) {
    if (sellMode) {
        topIndex = row.index;
    } else {
        // The top is kept as serial and layer rather than as a position, so goods added or removed
        // above it do not make the view jump.
        topSerial = row.item->serial;
        topLayer = row.layer;
    }
}

namespace {

struct RowText {
    std::string label;
    int artId = -1, hue = 0;
};

RowText rowText(const CShopGump& shop, const CShopGump::Row& row) {
    char text[FontManager::kMaxWrapText + 1];
    if (shop.sellMode) {
        const SellEntry& e = shop.entries[static_cast<std::size_t>(row.index)];
        std::snprintf(text, sizeof text, "%s at %dgp", e.name.c_str(), static_cast<int>(e.price));
        // The graphic is limited to 14 bits and moved into the item art range, so 0x1234 becomes
        // art 0x5234.
        return {text, 0x4000 + (e.graphic & 0x3FFF), e.hue};
    }
    std::snprintf(text, sizeof text, "%s at %lldgp", row.item->ShopName().c_str(),
                  static_cast<long long>(row.item->ShopPrice()));
    return {text, row.item->GetArt(), row.item->hue};
}

int pictureHeight(int artId) {
    const ArtItem art = GetArtItem(artId);
    return art.empty() ? 0 : std::max(GetRleSpriteSize(art).height, 0);
}

int wrappedHeight(const std::string& text) {
    int widest = 0, height = 0, baseline = 0;
    FontManager::CalcInfoWrap(kFont, text.c_str(), kWrap, widest, height, baseline, 0);
    return height;
}

} // namespace

// Must give the same height that DrawRow uses, since RedrawList and OnLButtonDown add these
// heights up to find where the next row starts. A picture of 60 with text of 28 gives 60, and a
// picture of 20 with text of 14 gives 44.
int CShopGump::RowHeight(const Row& row) const {
    const RowText t = rowText(*this, row);
    return std::max({pictureHeight(t.artId), wrappedHeight(t.label), kRowMinimum});
}

// What can still be ordered: with 20 in stock and 5 on the bill the row shows 15. Goods in layer
// 27 count as a single piece whatever their amount says.
int CShopGump::Available(const Row& row) const {
    int ordered = 0;
    if (sellMode) {
        const SellEntry& e = entries[static_cast<std::size_t>(row.index)];
        for (const ShopLine& l : lines)
            if (l.serial == e.serial) ordered = l.amount;
        return e.amount - ordered;
    }
    for (const ShopLine& l : lines)
        if (l.serial == row.item->serial && l.layer == row.layer) ordered = l.amount;
    return (row.layer == 27 ? 1 : row.item->amount) - ordered;
}

void CShopGump::DrawDivider(int y, const ScreenRect& clip) {
    FrameBitmap* frame = Frame(0);
    const int left = GumpArtWidth(kDividerLeft), middle = GumpArtWidth(kDividerMiddle), right = GumpArtWidth(kDividerRight);
    // A middle piece without width would keep the loop below from advancing, so missing art means
    // no divider.
    if (!frame || left <= 0 || middle <= 0 || right <= 0) return;
    const auto draw = [&](int id, int x) {
        DrawGumpArtClipped(BlitSpanCopy, id, clip, x, y, frame->Pixels(), frame->width, frame->height);
    };
    draw(kDividerLeft, clip.left);
    const int end = clip.right - right;
    for (int x = clip.left + left; x < end; x += middle) draw(kDividerMiddle, x);
    // The right end is drawn last because the final middle piece may run past its start, and the
    // end piece then covers the overlap.
    draw(kDividerRight, end);
}

void CShopGump::DrawRow(const Row& row, int top, bool selected, const ScreenRect& clip) {
    FrameBitmap* frame = Frame(0);
    const RowText t = rowText(*this, row);
    const int picture = pictureHeight(t.artId);
    const int height = std::max({picture, wrappedHeight(t.label), kRowMinimum});
    // A picture lower than 44 is centred in that height, so one of 20 starts 12 pixels down. A
    // taller one starts at the top of the row.
    drawItemPicture(t.artId, t.hue, kShopList.left + 2, top + (picture < kRowMinimum ? (kRowMinimum - picture) / 2 : 0),
                    clip, *frame);
    const int hue = selected ? kSelectedHue : kHue;
    FontManager::DrawstringBuf(kShopList.left + 52, top + 2, kFont, hue, t.label.c_str(), kWrap, frame->Pixels(),
                               frame->width, clip, 0, 0, false);
    char amount[16];
    std::snprintf(amount, sizeof amount, "%d", Available(row));
    drawTextAt(kShopList.right - 2 - textWidth(amount), top + height - 29, hue, amount, *frame, clip);
}

void CShopGump::RedrawList() {
    FrameBitmap* frame = Frame(0);
    // The destructor sets closing while the stock is being taken apart, when the rows must no
    // longer be read.
    if (!frame || closing) return;
    listChanged_ = false;
    if (!sellMode && topSerial != 0 && !StockItem(topLayer, topSerial)) {
        // The top row left the stock: the list starts again from its first row.
        topSerial = 0;
        if (IsLiveGump(thumb)) thumb->SetPosition(0, 1);
    }
    clearFrame(*frame);
    DrawGumpArt(BlitSpanCopy, art, 0, 0, frame->Pixels(), frame->width, frame->height);
    const ScreenRect clip = shrunk(kShopList);
    const int stop = kShopList.bottom - 2;
    int y = kShopList.top + 8;
    Row row;
    const bool any = TopRowFirst(row);
    bool more = any;
    // Drawing starts at y 66 and ends before 234. With rows of 44 they start at 66, 128 and 190,
    // and the third ends exactly at 234, so three fit. A row that starts in time but is too tall
    // is cut off by the clip rectangle.
    for (bool first = true; more && y < stop; more = NextRow(row), first = false) {
        if (!first) {
            if (y + kBand < stop) DrawDivider(y, clip);
            y += kBand;
            if (y >= stop) break;
        }
        const bool selected = sellMode ? row.index == selectedIndex
                                       : row.item->serial == selectedSerial && row.layer == selectedLayer;
        DrawRow(row, y, selected, clip);
        y += RowHeight(row);
    }
    // A closing divider follows the last row only when the list really ended in view. If rows
    // remain below, more is still true and it is left out.
    if (any && !more && y + kBand < stop) DrawDivider(y, clip);
}

// Stock and price packets can come in bursts, so they only set a flag. The list is then redrawn
// once, before the next draw, hit test or press in the list.
void CShopGump::ComposeChanged() {
    if (listChanged_) RedrawList();
}

void CShopGump::Draw(const ScreenRect& clip) {
    ComposeChanged();
    CGump::Draw(clip);
}

bool CShopGump::IsPointInside(int px, int py) {
    // The hit test reads the picture's pixels, so a pending redraw has to happen first.
    ComposeChanged();
    return pictureOrChildHit(*this, px, py);
}

void CShopGump::Refill(int px, int py, std::span<const SellEntry> list) {
    // Sell lines refer to entries by index, so replacing the entries means the old lines must go
    // too. The reply, selection, press and repeat state also belonged to the old list.
    entries.assign(list.begin(), list.end());
    lines.clear();
    replySent = false;
    topIndex = 0;
    selectedIndex = -1;
    rowPressed = false;
    click = {};
    repeatCounter = 0;
    CBillGump* b = Bill();
    // A mouse button may still be held on either window when the new list arrives. Giving up the
    // capture ends that press, so it cannot carry on as a drag or click on the new goods.
    if (MouseManager::GetCapture() == this || (b && MouseManager::GetCapture() == b)) MouseManager::SetCapture(nullptr);
    // MoveBy takes a distance: a window at x 140 that should stand at 100 moves by -40.
    MoveBy(px - x, py - y, false);
    if (IsLiveGump(thumb)) thumb->SetPosition(0, 1);
    MarkListChanged();
    if (!b) return;
    b->signing = false;
    b->revealed = 0;
    b->topLine = 0;
    b->total = 0;
    b->click = {};
    b->repeatCounter = 0;
    b->MoveBy(px + kBillOffsetX - b->x, py + kBillOffsetY - b->y, false);
    if (IsLiveGump(b->thumb)) b->thumb->SetPosition(0, 1);
    b->MarkChanged();
}

void CShopGump::OnLButtonDown(int px, int py) {
    BringToFront(false);
    rowPressed = false;
    click.Press(px, py);
    // A press outside the list leaves rowPressed false, which lets HandleMouseDrag move the
    // window.
    if (px < kShopList.left || px > kShopList.right || py < kShopList.top + 6 || py > kShopList.bottom) return;
    ComposeChanged();
    Row row;
    // Rows are drawn from y 66 but take presses from 64, and each also owns the divider band below
    // it. A row of 44 covers 64 to 125, and the next, drawn at 128, begins at 126. The walk starts
    // from the same top row and uses the same heights as RedrawList, so what is pressed is what is
    // seen.
    int top = kShopList.top + 6;
    for (bool more = TopRowFirst(row); more && top <= kShopList.bottom; more = NextRow(row)) {
        const int band = RowHeight(row) + kBand;
        if (py >= top && py < top + band) {
            if (sellMode) {
                selectedIndex = row.index;
            } else {
                selectedSerial = row.item->serial;
                selectedLayer = row.layer;
            }
            rowPressed = true;
            RedrawList();
            return;
        }
        top += band;
    }
}

void CShopGump::OnLButtonUp(int, int) {
    if (!click.Release() && click.state == 2) {
        click.state = 0;
        // The quantity grows only when the press began on a row. The click state is reset first so
        // that this press does not count again.
        if (rowPressed) ShopIncreaseQuantity(this);
    }
    MouseManager::SetCapture(nullptr);
}

void CShopGump::OnRButtonUp(int, int) {
    MouseManager::SetCapture(nullptr);
    CGumpManager::DeleteGump(this);
}

void CShopGump::HandleMouseDrag(int px, int py) {
    if (!click.held) return;
    if (click.state != 0 && !click.dragStarted && click.MovedAway(px, py)) {
        // Once the mouse has moved away the press is a drag. Clearing the state keeps OnLButtonUp
        // from treating the release as an order.
        click.dragStarted = true;
        click.state = 0;
    }
    if (rowPressed) return;
    MoveBy(px - click.pressX, py - click.pressY, true);
    // The bill is placed from the shop's resulting position instead of being moved by the same
    // distance, so the offset between them holds wherever the shop ended up.
    if (CBillGump* b = Bill()) b->MoveBy(x + kBillOffsetX - b->x, y + kBillOffsetY - b->y, false);
}

void CShopGump::HandleMouseTick() {
    if (click.OnTick() != ClickTiming::Tick::SingleClick) return;
    // Only buy rows can be targeted, because they stand for real objects in the world. Sell
    // entries are just data from the list.
    if (!rowPressed || sellMode || !CApp::IsTargeting() || !CApp::HasTargetCallback()) return;
    // The player can target a shop item.
    if (CDynamicObj* item = StockItem(selectedLayer, selectedSerial))
        CApp::CompleteTarget(item, item->location.x, item->location.y, item->location.z);
}

void CShopGump::OnThumbMove(int position, int range, CGump*) {
    const std::vector<Row> rows = Rows();
    if (rows.empty()) return;
    const long long n = static_cast<long long>(rows.size());
    // Scales the thumb position to a row: position 50 of 100 with 10 rows gives row 5, and
    // position 100 gives 10, which is cut to 9. The wide type keeps the product from overflowing,
    // and a range of 0 gives the first row.
    const long long row = range > 0 ? std::min(static_cast<long long>(position) * n / range, n - 1) : 0;
    SetTopRow(rows[static_cast<std::size_t>(std::max(row, 0LL))]);
    RedrawList();
}

void CShopGump::ScrollList(int direction) {
    // Scrolling stops while the bill is being signed, as the other controls of the list and bill
    // do.
    if (CBillGump* b = Bill(); b && b->signing) return;
    const std::vector<Row> rows = Rows();
    if (rows.empty()) return;
    const int n = static_cast<int>(rows.size());
    const int row = std::clamp(TopRow(rows) + direction, 0, n - 1);
    SetTopRow(rows[static_cast<std::size_t>(row)]);
    RedrawList();
    if (IsLiveGump(thumb)) thumb->SetPosition(row, n);
}

// Prices are read from the entry or the item at the time of asking, so a line follows a later
// price change. A line whose item has left the stock costs 0 rather than failing.
std::int64_t CShopGump::LinePrice(const ShopLine& line) const {
    if (sellMode) return line.index < entries.size() ? entries[line.index].price : 0;
    const CDynamicObj* item = StockItem(line.layer, line.serial);
    return item ? item->ShopPrice() : 0;
}

std::string CShopGump::LineName(const ShopLine& line) const {
    if (sellMode) return line.index < entries.size() ? entries[line.index].name : std::string();
    const CDynamicObj* item = StockItem(line.layer, line.serial);
    return item ? item->ShopName() : std::string();
}

// Amounts are multiplied as 64-bit numbers, so large orders do not overflow. Three at 12 and two
// at 5 give 46.
std::int64_t CShopGump::Total() const {
    std::int64_t total = 0;
    for (const ShopLine& l : lines) total += l.amount * LinePrice(l);
    return total;
}

// Packet-driven changes pass true and leave the picture for the next draw, while clicks redraw at
// once. The total is worked out immediately in both cases, because Redraw only prints the stored
// value.
void CShopGump::LinesChanged(bool later) {
    CBillGump* b = Bill();
    if (!b) return;
    b->total = Total();
    if (later)
        b->MarkChanged();
    else
        b->Redraw();
}

void CShopGump::RemoveLine(std::size_t i) {
    if (i >= lines.size()) return;
    // Erasing invalidates iterators into lines, so callers must not use theirs after this.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
    CBillGump* b = Bill();
    if (!b) return;
    // The next line takes the top's place, or the previous one at the end.
    const int removed = static_cast<int>(i);
    // Removing a line above the view shifts the rest up by one, so a top of 3 becomes 2 and the
    // same lines stay visible. The clamp then covers removing the last line and leaves 0 for an
    // empty bill.
    if (removed < b->topLine) --b->topLine;
    b->topLine = std::clamp(b->topLine, 0, std::max(static_cast<int>(lines.size()) - 1, 0));
}

void CShopGump::ChangeBuyAmount(int layer, std::uint32_t serial, int delta) {
    const CDynamicObj* item = StockItem(layer, serial);
    if (!item) return;
    const int stock = item->amount;
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&](const ShopLine& l) { return l.serial == serial && l.layer == layer; });
    if (line != lines.end()) {
        // The new amount is capped by the stock, by 1 in layer 27, and by kMaxAmount: 8 ordered
        // plus 5 with 10 in stock gives 10. A result of 0 or less removes the line, so a stored
        // line has at least 1. The upper cap comes before the narrowing to 16 bits.
        int amount = line->amount + delta;
        amount = layer == 27 ? std::min(amount, 1) : std::min(amount, stock);
        amount = std::min(amount, kMaxAmount);
        if (amount <= 0)
            RemoveLine(static_cast<std::size_t>(line - lines.begin()));
        else
            line->amount = static_cast<std::uint16_t>(amount);
    } else {
        // A minus on goods that are not on the bill does nothing. Layer 27 is exempt from the
        // stock test because its goods count as one piece regardless of amount.
        if (delta <= 0 || (layer == 26 && stock <= 0)) return;
        const int amount = std::min(layer == 27 ? 1 : std::min(delta, stock), kMaxAmount);
        lines.push_back({static_cast<std::uint8_t>(layer), serial, 0, static_cast<std::uint16_t>(amount)});
        if (lines.size() == 1)
            if (CBillGump* b = Bill()) b->topLine = 0;
    }
    LinesChanged();
}

void CShopGump::ChangeSellAmount(int index, int delta) {
    // With nothing selected the index is -1, and it is turned away here.
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return;
    const SellEntry& e = entries[static_cast<std::size_t>(index)];
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const ShopLine& l) { return l.serial == e.serial; });
    if (line != lines.end()) {
        const int amount = std::min({line->amount + delta, static_cast<int>(e.amount), kMaxAmount});
        if (amount <= 0)
            RemoveLine(static_cast<std::size_t>(line - lines.begin()));
        else
            line->amount = static_cast<std::uint16_t>(amount);
    } else {
        if (delta <= 0 || e.amount == 0) return;
        const int amount = std::min({delta, static_cast<int>(e.amount), kMaxAmount});
        // The line keeps the serial for the reply and for matching, and the index for finding the
        // price and name in entries. The layer has no meaning when selling and stays 0.
        lines.push_back({0, e.serial, static_cast<std::uint16_t>(index), static_cast<std::uint16_t>(amount)});
        if (lines.size() == 1)
            if (CBillGump* b = Bill()) b->topLine = 0;
    }
    LinesChanged();
}

void CShopGump::CheckShoppingList(std::uint32_t serial) {
    if (sellMode) return;
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const ShopLine& l) { return l.serial == serial; });
    if (line == lines.end()) return;
    const CDynamicObj* item = StockItem(line->layer, serial);
    // Nothing changes while the stock still covers the line, or while a layer 27 item is still
    // there. Otherwise an order of 5 with 3 left drops to 3, and an item that is gone or used up
    // loses its line. The player is told in both cases.
    if (item && (line->layer != 26 || item->amount >= line->amount)) return;
    if (item && item->amount > 0) {
        line->amount = item->amount;
        char text[FontManager::kMaxWrapText + 1];
        std::snprintf(text, sizeof text, "%s dropped to quantity (%d).", item->ShopName().c_str(),
                      static_cast<int>(item->amount));
        TextManager::AddSystemMessage(0, 0, text);
    } else {
        // Gone, or none left: the line cannot stay below 1.
        RemoveLine(static_cast<std::size_t>(line - lines.begin()));
        TextManager::AddSystemMessage(0, 0, "Item removed from shopping list.");
    }
    LinesChanged(true);
}

void CShopGump::EmptyBill() {
    // With the reply flag cleared the window takes part in stock checks again, so the same window
    // can be used for another order. Clearing signing below also stops a signature in progress
    // before it sends anything.
    replySent = false;
    lines.clear();
    if (CBillGump* b = Bill()) {
        b->signing = false;
        b->revealed = 0;
        b->topLine = 0;
    }
    MarkListChanged();
    LinesChanged(true);
}

void CShopGump::SetGold(std::uint32_t value) {
    gold = value;
    if (CBillGump* b = Bill()) b->MarkChanged();
}

// Lets a held button speed up. From a counter of 0, the first 9 calls step by 1, the next 10 by 2,
// the next 30 by 5 and later ones by 10. The counter stops at 100, so a long hold cannot overflow
// it. The shop and the bill each count on their own.
int ShopRepeatStep(CGump* window) {
    const int count = std::min(window->repeatCounter + 1, 100);
    window->repeatCounter = count;
    return count < 10 ? 1 : count < 20 ? 2 : count < 50 ? 5 : 10;
}

void ShopIncreaseQuantity(CShopGump* shop) {
    if (!IsLiveGump(shop)) return;
    // The lines are frozen during signing, so that the reply carries the amounts the player
    // accepted.
    if (CBillGump* b = shop->Bill(); b && b->signing) return;
    const int step = ShopRepeatStep(shop);
    if (shop->sellMode) {
        if (!shop->entries.empty()) shop->ChangeSellAmount(shop->selectedIndex, step);
    } else if (shop->selectedSerial != 0) {
        shop->ChangeBuyAmount(shop->selectedLayer, shop->selectedSerial, step);
    }
    // The list shows what is left to order, so it has to follow each change of the bill.
    shop->RedrawList();
}

void SendBillReply(CShopGump* shop) {
    if (!IsLiveGump(shop)) return;
    // From here on ShopStockChanged passes over this window. Stock that shrinks because of the
    // purchase itself would otherwise cut the lines and tell the player that goods had dropped or
    // been removed.
    shop->replySent = true;
    const CMobile* vendor = shop->Vendor();
    if (!vendor) return;
    // The packet's length field bounds the lines it can carry.
    if (shop->sellMode) {
        std::vector<SellLine> lines;
        for (const ShopLine& l : shop->lines) lines.push_back({l.serial, l.amount});
        // 10921 lines of 6 bytes and the head of 9 make exactly 65535 bytes, the most a 16-bit
        // length can state. Lines beyond that are left out of the packet.
        lines.resize(std::min(lines.size(), (kMostPacket - kSellHead) / kSellLine));
        std::vector<std::uint8_t> packet(kSellHead + kSellLine * lines.size());
        const int n = BuildSellItems(packet, vendor->serial, lines);
        // Only the bytes the builder reports as written are sent, and nothing goes out when it
        // reports none.
        if (n > 0) SendWorldPacket(std::span(packet).first(static_cast<std::size_t>(n)));
        return;
    }
    std::vector<BuyLine> lines;
    for (const ShopLine& l : shop->lines) lines.push_back({l.layer, l.serial, l.amount});
    // The same bound for buying: 9361 lines of 7 bytes and the head of 8 come to 65535.
    lines.resize(std::min(lines.size(), (kMostPacket - kBuyHead) / kBuyLine));
    std::vector<std::uint8_t> packet(kBuyHead + kBuyLine * lines.size());
    const int n = BuildBuyItems(packet, vendor->serial, 2, lines);
    if (n > 0) SendWorldPacket(std::span(packet).first(static_cast<std::size_t>(n)));
}

// ---------------------------------------------------------------- bill

CBillGump::CBillGump(int px, int py, CShopGump* shopWindow, int billMode)
    : CGump(px, py, nullptr, 1, GumpArtWidth(billMode ? kSellArt : kBuyArt), GumpArtHeight(billMode ? kSellArt : kBuyArt)),
      mode(billMode), shop(shopWindow) {
    name = "bill gump";
    art = mode ? kSellArt : kBuyArt;
    stride = width;
    MakeFrame(0);
    total = IsLiveGump(shop) ? shop->Total() : 0;
    thumb = new CThumbGump(kThumbX, kThumbY, true, 154, this, kThumbArt);
    thumb->AddToParent(this);
    invisibleButton(this, {232, 50, 251, 62}, CButtonGump::Repeat, &billUp);
    invisibleButton(this, {232, 156, 251, 171}, CButtonGump::Repeat, &billDown);
    // Accept and clear act once, on release, whereas the scroll areas above repeat while held.
    invisibleButton(this, {34, 196, 54, 218}, CButtonGump::FireOnRelease, &billAccept);
    invisibleButton(this, {207, 200, 223, 215}, CButtonGump::FireOnRelease, &billClear);
    // Comes last because drawing also creates the line buttons as children and needs the frame,
    // the mode and the total in place.
    Redraw();
}

CBillGump::~CBillGump() {
    // Mirrors the shop's destructor: both links are cut before the shop is deleted, so it finds no
    // bill to delete in turn. Closing either window thus closes the pair exactly once.
    CShopGump* s = shop;
    shop = nullptr;
    if (IsLiveGump(s)) {
        s->bill = nullptr;
        CGumpManager::DeleteGump(s);
    }
}

void CBillGump::ComposeChanged() {
    if (changed_) Redraw();
}

void CBillGump::Draw(const ScreenRect& clip) {
    ComposeChanged();
    CGump::Draw(clip);
}

void CBillGump::Redraw() {
    FrameBitmap* frame = Frame(0);
    if (!frame) return;
    changed_ = false;
    clearFrame(*frame);
    DrawGumpArt(BlitSpanCopy, art, 0, 0, frame->Pixels(), frame->width, frame->height);
    const ScreenRect clip = shrunk(kBillList);
    // Names are cut at x 186, where the plus buttons begin, so long ones do not run under the
    // buttons.
    const ScreenRect nameClip{clip.left, clip.top, clip.right - 40, clip.bottom};
    const std::vector<ShopLine> empty;
    const std::vector<ShopLine>& lines = IsLiveGump(shop) ? shop->lines : empty;
    // Lines may have gone since the last drawing, so the top is brought back into range before it
    // is used as an index. An empty bill gives 0.
    topLine = std::clamp(topLine, 0, std::max(static_cast<int>(lines.size()) - 1, 0));
    char text[FontManager::kMaxWrapText + 1];
    int y = kBillList.top + 2;
    // Lines start at y 68, 96, 124 and 152 and the list ends at 154, so three show in full and the
    // fourth only by its upper edge.
    for (std::size_t i = static_cast<std::size_t>(topLine); i < lines.size() && y < kBillList.bottom - 2;
         ++i, y += kLineStep) {
        std::snprintf(text, sizeof text, "%d", static_cast<int>(lines[i].amount));
        drawTextAt(kBillList.left + 2, y, kHue, text, *frame, clip);
        const std::string lineName = shop->LineName(lines[i]);
        int w = 0, h = 0, baseline = 0;
        FontManager::GetStringExtent(kFont, lineName.c_str(), w, h, baseline);
        FontManager::DrawStringBufEllips(kBillList.left + 32, y + baseline, kFont, kHue, lineName.c_str(),
                                         frame->Pixels(), frame->width, nameClip);
        std::snprintf(text, sizeof text, "at %lld g.p.", static_cast<long long>(shop->LinePrice(lines[i])));
        drawTextAt(kBillList.left + 32, y + 13, kHue, text, *frame, clip);
    }
    const ScreenRect whole{0, 0, frame->width, frame->height};
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(total));
    // When buying, the total stands on the left and the player's gold on the right. When selling,
    // only the total is shown, on the right.
    if (mode == 0) {
        drawTextAt(70, 171, kTotalHue, text, *frame, whole);
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(IsLiveGump(shop) ? shop->gold : 0));
        drawTextAt(188, 171, kTotalHue, text, *frame, whole);
    } else {
        drawTextAt(188, 172, kTotalHue, text, *frame, whole);
    }
    // Clearing the frame wiped the signature too, so the part revealed so far is drawn again.
    DrawSignature();
    RebuildLineButtons();
}

// Gives each visible line a plus and a minus button that match the current scroll position. It
// runs at the end of every redraw, including one caused by a click on one of these very buttons.
void CBillGump::RebuildLineButtons() {
    std::vector<LineButtons> kept;
    const std::size_t count = IsLiveGump(shop) ? shop->lines.size() : 0;
    const int stop = kBillList.bottom - 2;
    int top = kBillList.top + 10;
    for (std::size_t i = static_cast<std::size_t>(topLine); i < count && top < stop; ++i, top += kLineStep) {
        const std::uint32_t serial = shop->lines[i].serial;
        // Buttons are matched to lines by serial and reused. A held plus button therefore survives
        // the redraw its own click sets off and can go on repeating, even when its line has moved.
        const auto old = std::find_if(buttons_.begin(), buttons_.end(), [&](const LineButtons& b) {
            return b.serial == serial && IsLiveGump(b.plus) && IsLiveGump(b.minus);
        });
        LineButtons line{serial, nullptr, nullptr};
        if (old != buttons_.end()) {
            line = *old;
            // Taking reused buttons out of the old list leaves only those whose lines are no
            // longer shown, and these are deleted at the end.
            buttons_.erase(old);
        } else {
            for (auto [slot, artId, callback] : {std::tuple{&line.plus, kPlusArt, &billPlus},
                                                 std::tuple{&line.minus, kMinusArt, &billMinus}}) {
                auto* b = new CButtonGump(0, 0, this, CButtonGump::Repeat, 0, callback, artId, artId, 0);
                b->buttonId = static_cast<std::int32_t>(serial);
                b->reportId = 1;
                b->AddToParent(this);
                *slot = b;
            }
        }
        // Limits a button to the room left above the bottom of the list. At a top of 132 there are
        // 22 pixels left, so the limit of 17 holds.
        const int height = std::min(17, stop - top);
        for (auto [button, bx, artId] : {std::tuple{line.plus, kBillList.right - 42, kPlusArt},
                                         std::tuple{line.minus, kBillList.right - 22, kMinusArt}}) {
            button->x = bx;
            button->y = top;
            button->height = std::min(GumpArtHeight(artId), height);
        }
        kept.push_back(line);
    }
    // Buttons of lines no longer shown (a button that is firing goes once its callback returns).
    for (const LineButtons& b : buttons_) {
        CGumpManager::DeleteGump(b.plus);
        CGumpManager::DeleteGump(b.minus);
    }
    buttons_ = std::move(kept);
}

void CBillGump::DrawSignature() {
    FrameBitmap* frame = Frame(0);
    if (!frame || revealed <= 0) return;
    int w = 0, h = 0, baseline = 0;
    FontManager::GetStringExtent(kSignatureFont, CApp::name, w, h, baseline);
    const int full = std::min(w + 2, kMostSignature);
    if (full <= 0 || h <= 0) return;
    // The whole name is drawn into a scratch picture and only its first revealed columns are
    // copied, so the letters appear from left to right as if written. Zero pixels are skipped to
    // keep the paper visible between the strokes.
    std::vector<Color16> scratch(static_cast<std::size_t>(full) * h, 0);
    FontManager::DrawString(0, baseline, kSignatureFont, kTotalHue, CApp::name, scratch.data(), full, {0, 0, full, h});
    const int columns = std::min(revealed, full);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < columns; ++col) {
            const Color16 p = scratch[static_cast<std::size_t>(row) * full + col];
            const int fx = kSignatureX + col, fy = kSignatureY + row;
            if (p && fx < frame->width && fy < frame->height)
                frame->Pixels()[static_cast<std::size_t>(fy) * frame->width + fx] = p;
        }
    // The recorder saw the text drawn into the scratch picture, so it is told where the copy
    // landed, limited to the part that lies inside the frame.
    if (TextRecorder::g_on)
        TextRecorder::Copied(scratch.data(), full, frame->Pixels() + kSignatureY * frame->width + kSignatureX,
                             frame->width, std::min(columns, frame->width - kSignatureX),
                             std::min(h, frame->height - kSignatureY), true);
}

void CBillGump::Update() {
    // Outside signing there is nothing to animate, so the work below runs only between Accept and
    // the reply.
    if (!signing) return;
    if (CApp::name[0] == 0) std::snprintf(CApp::name, sizeof CApp::name, "%s", "NoName");
    int w = 0, h = 0, baseline = 0;
    FontManager::GetStringExtent(kSignatureFont, CApp::name, w, h, baseline);
    const int full = std::min(w + 2, kMostSignature);
    // The end is judged from this step, so the reply goes out in the same call that shows the last
    // columns. The width is computed as in DrawSignature, so both agree on where the name ends.
    const bool done = revealed + kRevealStep >= full;
    revealed = std::min(revealed + kRevealStep, full);
    DrawSignature();
    if (!done) return;
    // Cleared before the reply is sent, so the next Update does not send it again.
    signing = false;
    if (IsLiveGump(shop)) SendBillReply(shop);
}

void CBillGump::ScrollLines(int direction) {
    if (signing) return;
    const int n = IsLiveGump(shop) ? static_cast<int>(shop->lines.size()) : 0;
    topLine = std::clamp(topLine + direction, 0, std::max(n - 1, 0));
    Redraw();
    if (IsLiveGump(thumb)) thumb->SetPosition(topLine, n);
}

void CBillGump::OnThumbMove(int position, int range, CGump*) {
    const long long n = IsLiveGump(shop) ? static_cast<long long>(shop->lines.size()) : 0;
    if (n == 0) return;
    topLine = static_cast<int>(range > 0 ? std::min(static_cast<long long>(position) * n / range, n - 1) : 0);
    topLine = std::max(topLine, 0);
    Redraw();
}

void CBillGump::Clear() {
    if (signing) return;
    if (IsLiveGump(shop) && !shop->lines.empty()) {
        shop->lines.clear();
        topLine = 0;
        total = 0;
        // The ordered amounts go back to the goods, so the shop's remaining counts change as well.
        shop->RedrawList();
        Redraw();
    }
    if (IsLiveGump(thumb)) thumb->SetPosition(0, 1);
}

void CBillGump::Accept() {
    if (signing) return;
    // Sends nothing itself. It starts the signature from its first column, and Update sends the
    // reply once the name is complete.
    signing = true;
    revealed = 0;
}

void CBillGump::ChangeLine(std::uint32_t serial, int sign) {
    if (signing || !IsLiveGump(shop)) return;
    // The step comes from the bill's own counter, so holding a line's button speeds up separately
    // from ordering in the shop list. A minus button makes the step negative.
    const int step = sign * ShopRepeatStep(this);
    CShopGump* s = shop;
    // The change below may remove the line, after which the iterator is no longer valid. Nothing
    // reads it after that call.
    const auto line = std::find_if(s->lines.begin(), s->lines.end(), [&](const ShopLine& l) { return l.serial == serial; });
    if (line == s->lines.end()) return;
    if (s->sellMode)
        s->ChangeSellAmount(line->index, step);
    else
        s->ChangeBuyAmount(line->layer, serial, step);
    s->RedrawList();
}

bool CBillGump::IsPointInside(int px, int py) {
    ComposeChanged();
    return pictureOrChildHit(*this, px, py);
}

void CBillGump::OnLButtonDown(int px, int py) {
    // The press raises the shop rather than the bill, treating the pair as one. The bill raises
    // itself only when it has no shop.
    if (IsLiveGump(shop))
        shop->BringToFront(false);
    else
        BringToFront(false);
    click.Press(px, py);
}

void CBillGump::OnLButtonUp(int, int) {
    if (!click.Release() && click.state == 2) click.state = 0;
    MouseManager::SetCapture(nullptr);
}

void CBillGump::OnRButtonUp(int, int) {
    MouseManager::SetCapture(nullptr);
    // The bill's destructor takes the shop with it, so a right click on either window ends the
    // whole trade.
    CGumpManager::DeleteGump(this);
}

void CBillGump::HandleMouseDrag(int px, int py) {
    if (!click.held) return;
    if (click.state != 0 && !click.dragStarted && click.MovedAway(px, py)) {
        click.dragStarted = true;
        click.state = 0;
    }
    MoveBy(px - click.pressX, py - click.pressY, true);
    // The reverse of the shop's drag: the shop is placed by subtracting the fixed offset from
    // where the bill came to rest.
    if (IsLiveGump(shop))
        shop->MoveBy(x - CShopGump::kBillOffsetX - shop->x, y - CShopGump::kBillOffsetY - shop->y, false);
}

void CBillGump::HandleMouseTick() { click.OnTick(); }

// ---------------------------------------------------------------- registration

void ShopStockChanged(CContainerObj* stock, CDynamicObj* item) {
    if (!stock || !item || !MemoryManager::isLive(stock)) return;
    const CContainerObj* vendor = stock->parent;
    if (!vendor || !MemoryManager::isLive(vendor) || !vendor->IsMobile()) return;
    for (CShopGump* s : shopsOf(vendor)) {
        // Sell windows do not list the vendor's stock, a window whose reply is out must keep its
        // lines as sent, and one that is closing is deleting this stock itself.
        if (s->sellMode || s->replySent || s->closing) continue;
        // The line is checked before the list is redrawn, so the remaining count shown is based on
        // the corrected order.
        s->CheckShoppingList(item->serial);
        s->MarkListChanged();
    }
}

void CloseShopWindows() {
    // Destroying a shop erases it from the list of open shops, so the loop runs over a copy.
    for (CShopGump* s : std::vector<CShopGump*>(openShops())) CGumpManager::DeleteGump(s);
}

void RegisterShopGump() {
    CGumpManager::RegisterOpener(CShopGump::kGumpId, &openShop);
    // The registered object has static storage, so the pointer stays good while handlers run. They
    // reach the shop and trade windows only through this interface.
    SetShopTradeWindows(&g_shopWindows);
}
