#pragma once
// The book window: an open two-page spread of a book item with its title spread, page corners to
// turn by, page numbers, and for a writable book held whole the title and author fields and the
// page text edited in place. Edits go to the server when a page is turned and when it closes.
#include "gumps/Gump.h"
#include "windows/BookText.h"
#include "windows/GameWindow.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

class CInputControlGump;

class CBookGump : public CGump, private BookTurns {
public:
    static constexpr int kBookArt = 510, kSound = 0x55;
    static constexpr int kTitleChars = 59, kAuthorChars = 29;

    // An open book at (x, y) of gump art `art`; the caller adds it at top level.
    CBookGump(int x, int y, int art, CObj* ownerItem, std::string_view title, std::string_view author, int pageCount,
              bool holdsAllPages, bool writable);
    // The base of windows built like a book (the spellbook): no pages, fields or frame.
    CBookGump();
    ~CBookGump() override;

    void Draw(const ScreenRect& clip) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseTick() override;
    void OnKey(int key) override;
    void OnControlChanged(CGump* control) override;
    void OnTextFocusLost() override;
    bool IsBookGump() const override { return true; }

    virtual void DrawPages();
    virtual void NextPage();
    virtual void PrevPage();
    // A single click (reported once the double-click time has passed) and a double click.
    virtual void OnClick(int x, int y);
    virtual void OnDoubleClick(int x, int y);

    // Sends the edited header and the edited pages, in page order.
    void FlushChanges();

    // What the packets of an open book change.
    void SetHeader(std::string_view title, std::string_view author);
    void SetPage(int pageNumber, std::span<const std::string> lines);

    BookText* Text() { return text_.get(); }
    CInputControlGump* titleField = nullptr;
    CInputControlGump* authorField = nullptr;
    std::string title, author;
    std::int32_t currentPage = 0;
    std::int32_t pageCount = 0;
    bool holdsAllPages = false;
    bool writable = false;
    bool headerChanged = false;
    // A press held past the double-click time is no click: its release is swallowed.
    ClickTiming click;

private:
    class FontMetrics;

    void TurnForward() override;
    void TurnBack() override;
    // Shows the spread of `current` and asks a book loaded by page for its pages.
    void ShowSpread(int current);
    void ShowFields(bool shown);
    void RequestPage(int page);
    void DrawPageLines(const BookPage* page, bool leftSide, int h, int a);
    bool HasFocus() const;
    void TakeFocus();
    std::uint32_t OwnerSerial() const;
    bool Editable() const { return holdsAllPages && writable; }

    std::unique_ptr<FontMetrics> metrics_;
    std::unique_ptr<BookText> text_;
};

struct BookHeader;
// A book window at (0, 0) from the header packet, linked at top level.
CGump* OpenBookGump(CObj* book, const BookHeader& header);

// A new session: the books' line ends kept from the pages sent and received are forgotten, and
// pages are read by their text again.
void ForgetBookLineEnds();

// Installs the book window's paths in the window openers of the window packets.
void RegisterBookGump();
