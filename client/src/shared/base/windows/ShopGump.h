#pragma once
// Trading with a vendor: the shop window lists what the vendor sells (buy mode, the vendor's two
// stock containers) or will buy (sell mode, the list of packet 0x9E); the bill beside it holds the
// shopping list with the total and, when signed, goes to the server as 0x3B or 0x9F. The two
// windows open, move, front and close together.
#include "gumps/Gump.h"
#include "net/TargetHandlers.h"
#include "windows/GameWindow.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CBillGump;
class CContainerObj;
class CDynamicObj;
class CMobile;
class CThumbGump;

// One line of the shopping list: the stock layer (buy mode) or the sell-list index (sell mode).
struct ShopLine {
    std::uint8_t layer = 0;
    std::uint32_t serial = 0;
    std::uint16_t index = 0;
    std::uint16_t amount = 0;
};

class CShopGump : public CGump {
public:
    static constexpr int kGumpId = 48;
    static constexpr int kBuyArt = 2160, kSellArt = 2162;
    static constexpr int kBillOffsetX = 170, kBillOffsetY = 214;
    static constexpr int kMaxAmount = 999;

    // Buy mode: the vendor's stock.
    CShopGump(int x, int y, CMobile* vendor);
    // Sell mode: the entries the vendor will buy.
    CShopGump(int x, int y, CMobile* vendor, std::span<const SellEntry> entries);
    ~CShopGump() override;

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseTick() override;
    void OnThumbMove(int position, int range, CGump* thumb) override;
    bool IsDropTarget() const override { return true; }
    bool IsShopGump() const override { return true; }
    CGump* FrontedWith() const override;

    void RedrawList();
    // What the server changed is drawn once, before the window is next drawn or hit.
    void MarkListChanged() { listChanged_ = true; }
    // A sell list again for the open sell window: it shows the new list as a new window would.
    void Refill(int x, int y, std::span<const SellEntry> list);
    void ChangeBuyAmount(int layer, std::uint32_t serial, int delta);
    void ChangeSellAmount(int index, int delta);
    // A stock item changed: a line of it shrinks to the stock left, or goes with the item.
    void CheckShoppingList(std::uint32_t serial);
    // Moves the top row by one (-1 up, 1 down); nothing while the bill is signed.
    void ScrollList(int direction);
    // The server's state 1: the reply may be sent again, over an empty bill.
    void EmptyBill();
    void SetGold(std::uint32_t value);

    CMobile* Vendor() const;
    CBillGump* Bill() const;
    // The stock container on layer 26 or 27, or null.
    CContainerObj* Stock(int layer) const;
    // The item of this serial in the layer's stock container, or null.
    CDynamicObj* StockItem(int layer, std::uint32_t serial) const;
    // What one of the line's item costs (0 once it left the stock).
    std::int64_t LinePrice(const ShopLine& line) const;
    std::string LineName(const ShopLine& line) const;
    std::int64_t Total() const;

    bool sellMode = false;
    bool replySent = false;
    std::vector<SellEntry> entries;
    std::vector<ShopLine> lines;
    std::uint32_t gold = 0;
    // The rows by identity: buy mode the item's serial and layer, sell mode the entry index.
    std::uint32_t topSerial = 0, selectedSerial = 0;
    int topLayer = 26, selectedLayer = 26;
    int topIndex = 0, selectedIndex = -1;
    ClickTiming click;
    bool rowPressed = false;
    CThumbGump* thumb = nullptr;
    CBillGump* bill = nullptr;
    // Raised by the destructor: the stock it empties is not checked against the going list.
    bool closing = false;

    struct Row {
        int layer = 0;           // 26 or 27; 0 in sell mode
        CDynamicObj* item = nullptr;
        int index = 0;           // sell mode
    };
    // Every row from the first, in the order the list draws them (for the scrolling and the thumb).
    std::vector<Row> Rows() const;
    int TopRow(const std::vector<Row>& rows) const;

private:
    // The rows one at a time, however long the list: the first row or the top row, then the rows
    // after it (sell mode every entry; buy mode every item of the layer-26 stock, then of the
    // layer-27 one); false past the last.
    bool FirstRow(Row& row) const;
    bool TopRowFirst(Row& row) const;
    bool NextRow(Row& row) const;
    void ComposeChanged();
    void Build(int x, int y, CMobile* vendor);
    void SetTopRow(const Row& row);
    void RemoveLine(std::size_t i);
    // The total again, and the bill redrawn now or, for what the server changed, before it is next drawn.
    void LinesChanged(bool later = false);
    int RowHeight(const Row& row) const;
    // How many of the row's item the shopping list leaves.
    int Available(const Row& row) const;
    void DrawRow(const Row& row, int top, bool selected, const ScreenRect& clip);
    void DrawDivider(int y, const ScreenRect& clip);
    bool listChanged_ = false;
};

class CBillGump : public CGump {
public:
    static constexpr int kBuyArt = 2161, kSellArt = 2163;
    static constexpr int kPlusArt = 55, kMinusArt = 56;
    static constexpr int kSignatureX = 74, kSignatureY = 194, kMostSignature = 124, kRevealStep = 6;

    // mode 0 buy, 1 sell. The caller links the bill.
    CBillGump(int x, int y, CShopGump* shop, int mode);
    ~CBillGump() override;

    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseTick() override;
    void OnThumbMove(int position, int range, CGump* thumb) override;
    void Update() override;
    bool IsDropTarget() const override { return true; }
    bool IsBillGump() const override { return true; }

    void Draw(const ScreenRect& clip) override;
    void Redraw();
    // Redrawn once, before the bill is next drawn or hit.
    void MarkChanged() { changed_ = true; }
    // Moves the top line by one (-1 up, 1 down).
    void ScrollLines(int direction);
    // Every line goes; the thumb goes back to the start.
    void Clear();
    void Accept();
    // A line button: the line of serial changes by the repeat step (negative for minus).
    void ChangeLine(std::uint32_t serial, int sign);

    int mode = 0;
    bool signing = false;
    CShopGump* shop = nullptr;
    int topLine = 0;
    std::int64_t total = 0;
    int revealed = 0;
    CThumbGump* thumb = nullptr;
    ClickTiming click;

private:
    void RebuildLineButtons();
    void DrawSignature();
    void ComposeChanged();
    bool changed_ = false;
    struct LineButtons {
        std::uint32_t serial = 0;
        CGump* plus = nullptr;
        CGump* minus = nullptr;
    };
    std::vector<LineButtons> buttons_;
};

// The step of the window's repeat counter after one more repeat (at most 100): 1, 2, 5, then 10.
int ShopRepeatStep(CGump* window);
// A second click on a row: one more of it (or more, while the clicks repeat).
void ShopIncreaseQuantity(CShopGump* shop);
// Sends the signed bill: 0x9F in sell mode, 0x3B (type 2) in buy mode.
void SendBillReply(CShopGump* shop);

// An item entered or left a vendor's stock: the vendor's buy-mode shops that have not replied
// check their list and redraw.
void ShopStockChanged(CContainerObj* stock, CDynamicObj* item);
// Every shop window goes with its bill (a buy list opening).
void CloseShopWindows();
// Registers the opener of gump 48 and the shop and trade calls of the packet handlers.
void RegisterShopGump();
