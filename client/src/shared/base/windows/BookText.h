#pragma once
// The pages of a book and their editing: the records, the spread in view, the caret, the key table
// and the text flow (wrapping, pushing, removing and joining lines across pages). It measures text
// through an interface of its own, so that it runs without fonts or drawing.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One page: its lines (the line count is their number), how each line ended, and whether it was
// edited since it was sent.
struct BookPage {
    static constexpr int kLines = 20, kLineChars = 79;

    // What lies between a line and the next one, which is what joining them gives back.
    enum class End : std::uint8_t {
        Parted,  // as the server sent it, or begun after the last line: the words stay a blank apart
        Wrapped, // cut by the wrap (at a blank, which stays on the line, or inside a word): nothing
        Enter,   // split by Enter: nothing, and a wrapped tail does not run on into the next line
    };

    std::vector<std::string> lines;
    std::vector<End> ends; // one for each line
    bool changed = false;

    int LineCount() const { return static_cast<int>(lines.size()); }
    void Insert(int at, std::string text, End end);
    void Append(std::string text, End end) { Insert(LineCount(), std::move(text), end); }
    void Erase(int at);
    void Clear();
};

// What the flow measures of the page font.
class BookMetrics {
public:
    virtual ~BookMetrics() = default;
    virtual int LineHeight() const = 0;
    // The index of the last character of the first wrapped line, -1 when the whole text fits.
    virtual int WrapPoint(std::string_view text, int width) const = 0;
    // Leading characters whose summed width stays below width.
    virtual int CharsThatFit(std::string_view text, int width) const = 0;
    virtual int Width(std::string_view text) const = 0;
    // The font draws the character (32..255 with a glyph of non-zero width).
    virtual bool CanType(int c) const = 0;
};

// The page turns an edit asks of the window; the focus stays with the book.
class BookTurns {
public:
    virtual ~BookTurns() = default;
    virtual void TurnForward() = 0;
    virtual void TurnBack() = 0;
};

// Key codes of the navigation and editing keys (0xE000 plus the virtual-key code).
namespace bookkeys {
inline constexpr int kBackspace = 8, kEnter = 13;
inline constexpr int kPageUp = 0xE021, kPageDown = 0xE022, kEnd = 0xE023, kHome = 0xE024, kLeft = 0xE025,
                     kUp = 0xE026, kRight = 0xE027, kDown = 0xE028, kDelete = 0xE02E;
} // namespace bookkeys

class BookText {
public:
    static constexpr int kLineWidth = 156, kPageHeight = 178;

    struct Caret {
        bool left = false; // on the left page, else on the right one
        int line = 0;      // may equal the page's line count: the empty line after the last
        int column = 0;
    };

    BookText(const BookMetrics& metrics, int pageCount, bool holdsAllPages);

    int PageCount() const { return pageCount_; }
    bool HoldsAllPages() const { return holdsAll_; }
    int CurrentPage() const { return current_; }

    // The record of a page (1-based), or null. A book held whole makes its records when a page is
    // first stored or edited; a book loaded by page holds only the two pages of the spread in view.
    BookPage* Find(int page);
    const BookPage* Find(int page) const;
    // The record of a page, made when missing (null for a page the book does not hold).
    BookPage* Edit(int page);
    // The records of the spread in view: the left one is null on the title spread, the right one
    // past the last page (and either while it holds no record yet).
    BookPage* LeftPage() { return current_ > 0 ? Find(current_) : nullptr; }
    BookPage* RightPage() { return current_ + 1 <= pageCount_ ? Find(current_ + 1) : nullptr; }
    // Pages 1 .. page count that hold a record, in order.
    std::map<int, BookPage>& Records() { return records_; }

    // Shows the spread whose left page is current (0 for the title spread). A book loaded by page
    // empties its two records for the pages to come.
    void ShowSpread(int current);
    // Stores a page the server sent: at most 20 lines of at most 79 characters. False for a page
    // the book does not hold.
    bool StorePage(int page, std::span<const std::string> lines);
    bool InView(int page) const { return page >= 1 && (page == current_ || page == current_ + 1); }

    Caret caret;
    int CaretPage() const { return caret.left ? current_ : current_ + 1; }
    // A press on a page at a point relative to the page's top-left corner places the caret there.
    void PlaceCaret(bool leftPage, int x, int y);
    // Keeps the caret on a line and column that exist (a page may have changed under it).
    void ClampCaret();
    // One key while the book has the focus; true when the spread needs drawing again.
    bool OnKey(int key, BookTurns& turns);

    // Line index `line` fits on a page: 20 lines at most, within the page height.
    bool Fits(int line) const;
    // A page of n lines is past the page height or the 20 lines.
    bool Overflows(int count) const;

    // The text-flow steps; pages are 1-based and must hold records.
    bool WrapLine(int page, int line, bool& movedToNextPage, BookTurns& turns);
    bool PushOverflowLine(int page);
    bool RemoveLine(int page, int line);

private:
    // Where a line too long for the page width (or past 79 characters) is cut; its length when it fits.
    int CutPoint(const std::string& line) const;
    bool FitsWidth(const std::string& line) const { return CutPoint(line) >= static_cast<int>(line.size()); }
    // One step of the walk; the lines it adds wait for Settle.
    bool WrapStep(int page, int line, bool& movedToNextPage, BookTurns& turns);
    // Puts the tail a wrap cut off (with the end of the line it came from) in front of a line.
    void PutInFront(int page, int line, std::string tail, BookPage::End end);
    void Settle(BookTurns& turns);
    // Moves up to `count` of a page's last lines to the front of the next page while it is past its
    // height or 20 lines (past the last page they are lost); returns how many went on.
    int PushOverflow(int page, int count, BookTurns& turns);
    void Rewrap(int page, int line, BookTurns& turns);
    void Enter(BookTurns& turns);
    void Backspace(BookTurns& turns);
    // Appends line `lowerLine` of `lowerPage` to the line above (the last line of the page before
    // it at line 0) and reflows; the caret goes to the join point.
    void Join(int upperPage, int lowerPage, int lowerLine, BookTurns& turns);
    bool MoveRight();
    int LineLength(int page, int line) const;
    int LastLine(int page) const;
    void EmptyPageKeepsNoLine(int page);

    const BookMetrics& metrics_;
    int pageCount_;
    bool holdsAll_;
    int current_ = 0;
    std::map<int, BookPage> records_;
    std::vector<std::pair<int, int>> grown_; // pages the walk added lines to, with how many
    BookPage spread_[2]; // a book loaded by page: the left and the right page in view
};
