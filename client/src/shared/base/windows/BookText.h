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
#include <set>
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

    // A line as the server sends it, read by its text: one that ends with a blank runs on into the
    // next, any other is a line of its own. The text cannot tell a line cut inside a word from the
    // same letters ended by Enter, nor a line of its own that ends with a blank from one that runs on.
    static BookLine FromServer(std::string_view sent);
    bool EndsWithBlank() const { return !text.empty() && text.back() == ' '; }
    bool operator==(const BookLine&) const = default;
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

// The line ends of the pages the books of a session sent and received, by book and page: what the
// lines the server keeps cannot say. Only pages whose ends their text would misread are kept.
class BookLineEnds {
public:
    void Keep(std::uint32_t book, int page, std::span<const BookLine> lines);
    // The page as kept; empty when its text reads it right.
    std::span<const BookLine> Known(std::uint32_t book, int page) const;
    void Forget() { pages_.clear(); }

private:
    std::map<std::pair<std::uint32_t, int>, std::vector<BookLine>> pages_;
};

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
    // Stores a page the server sent: at most 20 lines of at most 79 characters. The lines keep the
    // ends of `known` (the page as this session last sent or stored it) when they are its lines;
    // else they are read by their text. False for a page the book does not hold.
    bool StorePage(int page, std::span<const std::string> lines, std::span<const BookLine> known = {});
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

private:
    // The caret while an edit runs: on any page, so that the turn it asks for waits for the end.
    struct Place {
        int page = 0, line = 0, column = 0;
    };

    // The text-flow steps of a key's edit (pages 1-based, holding records). Each marks the pages it
    // changes, and the edit's caret follows the text it moves; a step that would put text past the
    // last page marks the edit refused. A letter runs WrapLine from its line on while it returns
    // true; Enter, and a wrap that adds a line, run PushOverflowLine from that page on while it
    // returns true; a join that fits runs RemoveLine on the lower line, then on line 0 of each
    // following page while it returns true.
    //
    // Cuts a line too wide for the page at its wrap point. The tail goes in front of the next line
    // when the line runs on into it, else onto a line of its own below; from the last line of a
    // page without room for one more it goes to line 0 of the next page (movedToNextPage). False
    // when the line fits, and on the book's last page when the tail has nowhere to go.
    bool WrapLine(int page, int line, bool& movedToNextPage);
    // A page past its room passes its last line to line 0 of the next page: true when it did, and
    // the caller repeats on the next page.
    bool PushOverflowLine(int page);
    // Removes a line; a page that was full takes up the next page's first line, and the result
    // says that the caller removes line 0 of the next page in turn.
    bool RemoveLine(int page, int line);

    // Where a line too long for the page width (or past 79 characters) is cut, as sent; its length
    // when it fits.
    int CutPoint(const BookLine& line) const;
    bool FitsWidth(const BookLine& line) const;
    int LineCountOf(int page) const;
    // A record about to change: marked changed, and kept while an edit may still be refused.
    BookPage& Touch(int page);
    // Takes back what an edit did, last first.
    void Undo();
    void InsertLine(int page, int at, BookLine line);
    void EraseLine(int page, int at);
    // Puts a tail a wrap cut off in front of a line or as a line of its own there; returns where
    // the tail begins.
    Place PutInFront(int page, int line, BookLine tail);
    // Pushes the lines past their pages' room on from a page to the first page that holds them.
    void PushFrom(int page);
    // Wraps from a line on up to the first line that fits.
    void WrapFrom(int page, int line);
    // Runs an edit; one that would push text past the last page is undone, and so is any with
    // `apply` false: a trial of whether an edit fits. False when refused or there was nothing to do.
    template <class EditFn>
    bool Try(EditFn edit, bool apply = true);
    void TypeLetter(char c);
    // A blank typed at a line's end that no letter could follow is refused like those letters.
    bool BlankLeavesRoom();
    void Enter();
    bool Backspace();
    // Joins line `lowerLine` of `lowerPage` to the line above it (the last line of the page before
    // at line 0); the caret goes to the join point.
    void Join(int upperPage, int lowerPage, int lowerLine);
    bool MoveRight();
    void EmptyPageKeepsNoLine(int page);
    int LineLength(int page, int line) const;
    int LastLine(int page) const;
    // Shows the caret at its place, after turning to its spread.
    void ShowPlace(BookTurns& turns);

    const BookMetrics& metrics_;
    int pageCount_;
    bool holdsAll_;
    int current_ = 0;
    std::map<int, BookPage> records_;
    BookPage spread_[2]; // a book loaded by page: the left and the right page in view
    Place at_;
    // While an edit runs: what undoes it, last first, and whether it would lose text. A step is a
    // page as it was before the changes that followed (none: no record), or a push to move back.
    struct Push {
        bool fromChanged, nextChanged, nextExisted;
    };
    struct UndoStep {
        int page;
        std::optional<BookPage> record;
        std::optional<Push> push;
    };
    bool keeping_ = false, lost_ = false;
    std::vector<UndoStep> undo_;
    std::set<int> covered_; // pages whose changes since their last push the list undoes
};
