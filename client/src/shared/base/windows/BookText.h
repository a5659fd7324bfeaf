#pragma once
// The pages of a book and their editing: the records, the spread in view, the caret, the key table
// and the text flow (wrapping, pushing, removing and joining lines across pages). It measures text
// through an interface of its own, so that it runs without fonts or drawing.
//
// The book's text is its lines read through their ends; the flow only lays that text out. Every
// edit changes the text where the caret is and nothing else; one that would push text past the
// last page is refused.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One line of a page and how it ended, which is what lies between it and the next line of the book.
struct BookLine {
    enum class End : std::uint8_t {
        Run,   // the text runs on into the next line: the line ends with the blank it broke at, or
               // the wrap cut it inside a word
        Break, // a line of its own: split by Enter, or a server line that does not end with a blank
    };

    std::string text; // as sent, its last blank included
    End end = End::Break;

    // A line as the server sends it: one that ends with a blank runs on into the next, any other
    // is a line of its own (a line cut inside a word reads back so too).
    static BookLine FromServer(std::string_view sent);
    bool EndsWithBlank() const { return !text.empty() && text.back() == ' '; }
};

// One page: its lines (the line count is their number) and whether it was edited since it was sent.
struct BookPage {
    static constexpr int kLines = 20, kLineChars = 79;

    std::vector<BookLine> lines;
    bool changed = false;

    int LineCount() const { return static_cast<int>(lines.size()); }
    // The lines as the server gets them.
    std::vector<std::string> Sent() const;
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
    // One key while the book has the focus; true when the spread needs drawing again. Any page turn
    // it asks for comes once the pages have settled.
    bool OnKey(int key, BookTurns& turns);

    // Line index `line` fits on a page: 20 lines at most, within the page height.
    bool Fits(int line) const;
    // A page of n lines is past the page height or the 20 lines.
    bool Overflows(int count) const { return count > 0 && !Fits(count - 1); }

    // The text-flow steps the keys run; pages are 1-based and must hold records, and the caret
    // follows the text they move. Called outside a key, each leaves the pages settled and turns to
    // the caret's spread when `turns` is given.
    //
    // Cuts a line that does not fit the page width: the tail goes in front of the next line when
    // the line runs on into it, else onto a line of its own below; from a full page's last line it
    // goes to the next page (movedToNextPage). False when the line fits.
    bool WrapLine(int page, int line, bool& movedToNextPage, BookTurns* turns = nullptr);
    // Moves the lines past a page's room in front of the next page (lost past the last page, which
    // a key never lets happen); true when any went on.
    bool PushOverflowLine(int page);
    // Removes a line; a page that was full takes up the next page's first line, and the result
    // says that the caller removes line 0 of the next page in turn.
    bool RemoveLine(int page, int line);

private:
    // The caret while an edit runs: on any page, so that the turn it asks for waits for the end.
    struct Place {
        int page = 0, line = 0, column = 0;
    };

    // The pages an edit changed: from `first` to `last` they may hold more than their room.
    struct Range {
        int first = 0, last = 0;
    };

    // Where a line too long for the page width (or past 79 characters) is cut, as sent; its length
    // when it fits.
    int CutPoint(const BookLine& line) const;
    bool FitsWidth(const BookLine& line) const;
    // The lines a page holds within its height and the 20 lines.
    int Room() const;
    // The lines a page may keep after an edit: its room, or as many as it held before (a server may
    // send more than fit, which stay as they came).
    int Capacity(int page, int count) const;
    int LineCountOf(int page) const;
    // A record about to change: marked changed, and kept while an edit may still be refused.
    BookPage& Touch(int page);
    void InsertLine(int page, int at, BookLine line);
    void EraseLine(int page, int at);
    // Puts the tail a wrap cut off in front of a line, or as a line of its own there.
    void PutInFront(int page, int line, BookLine tail);
    // Wraps from a line on up to the first line that fits; returns the last page it changed.
    int Reflow(int page, int line);
    // What PushOverflowLine moves: the lines past the page's capacity; how many went on.
    int PassOn(int page);
    // Runs a flow step called from outside a key on the caret, then settles the pages it changed.
    template <class StepFn>
    bool Step(StepFn step, BookTurns* turns);
    // From `first` on, each page passes on what it cannot hold, up to the first page past `last`
    // that takes all it is given.
    void Settle(Range pages);
    // The lines Settle would move past the last page.
    int LinesPastTheEnd(Range pages) const;
    // Runs an edit and settles it; one that would push text past the last page is undone.
    // With `apply` false it is always undone: a trial of whether an edit fits.
    template <class EditFn>
    bool Try(EditFn edit, bool apply = true);
    Range TypeLetter(char c);
    // A blank typed at a line's end that no letter could follow is refused like those letters.
    bool BlankLeavesRoom();
    Range Enter();
    Range Backspace();
    // Joins line `lowerLine` of `lowerPage` to the line above it (the last line of the page before
    // at line 0); the caret goes to the join point.
    Range Join(int upperPage, int lowerPage, int lowerLine);
    bool MoveRight();
    void EmptyPageKeepsNoLine(int page);
    int LineLength(int page, int line) const;
    int LastLine(int page) const;
    // Shows the caret at its place, after turning to its spread when `turns` is given.
    void ShowPlace(BookTurns* turns);

    const BookMetrics& metrics_;
    int pageCount_;
    bool holdsAll_;
    int current_ = 0;
    std::map<int, BookPage> records_;
    BookPage spread_[2]; // a book loaded by page: the left and the right page in view
    Place at_;
    bool editing_ = false; // a key's edit runs: the steps work on at_ and leave the settling to it
    // While an edit runs: the pages as they were before it.
    bool keeping_ = false;
    std::map<int, std::optional<BookPage>> kept_; // empty: the record did not exist
    std::vector<std::pair<int, int>> countBefore_; // each page the edit changed, with its line count before
};
