#include "windows/BookText.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

using End = BookLine::End;

// The break of a line past 79 characters, found as the font's wrap finds one when the 80th
// character overflows: before the last blank (after index 1) up to there, else after index 78.
int characterBreak(const std::string& line) {
    int candidate = -1;
    for (int j = 0; j <= BookPage::kLineChars; ++j)
        if (line[static_cast<std::size_t>(j)] == ' ' && j > 1) candidate = j - 1;
    return candidate >= 0 ? candidate : BookPage::kLineChars - 1;
}

int length(const std::string& s) { return static_cast<int>(s.size()); }

// Cuts a line at `cut` (below its length): the line keeps the front, which runs on into the tail
// (after the blank the cut fell after, or inside a word), and the tail, returned, keeps the end.
BookLine cutAt(BookLine& line, int cut) {
    BookLine tail{line.text.substr(static_cast<std::size_t>(cut)), line.end};
    line.text.resize(static_cast<std::size_t>(cut));
    line.end = End::Run;
    return tail;
}

} // namespace

BookLine BookLine::FromServer(std::string_view sent) {
    BookLine line{std::string(sent.substr(0, BookPage::kLineChars)), End::Break};
    if (line.EndsWithBlank()) line.end = End::Run;
    return line;
}

// A page its text reads right needs nothing kept.
void BookLineEnds::Keep(std::uint32_t book, int page, std::span<const BookLine> lines) {
    const auto readRight = [](const BookLine& line) { return BookLine::FromServer(line.text) == line; };
    if (std::ranges::all_of(lines, readRight))
        pages_.erase({book, page});
    else
        pages_[{book, page}].assign(lines.begin(), lines.end());
}

std::span<const BookLine> BookLineEnds::Known(std::uint32_t book, int page) const {
    const auto it = pages_.find({book, page});
    return it == pages_.end() ? std::span<const BookLine>{} : std::span<const BookLine>(it->second);
}

std::vector<std::string> BookPage::Sent() const {
    std::vector<std::string> sent;
    sent.reserve(lines.size());
    for (const BookLine& line : lines) sent.push_back(line.text);
    return sent;
}

BookText::BookText(const BookMetrics& metrics, int pageCount, bool holdsAllPages)
    : metrics_(metrics), pageCount_(std::max(pageCount, 0)), holdsAll_(holdsAllPages) {}

BookPage* BookText::Find(int page) { return const_cast<BookPage*>(std::as_const(*this).Find(page)); }

const BookPage* BookText::Find(int page) const {
    if (page < 1 || page > pageCount_) return nullptr;
    if (holdsAll_) {
        const auto it = records_.find(page);
        return it == records_.end() ? nullptr : &it->second;
    }
    if (page == current_) return &spread_[0];
    if (page == current_ + 1) return &spread_[1];
    return nullptr;
}

BookPage* BookText::Edit(int page) {
    if (!holdsAll_) return Find(page);
    if (page < 1 || page > pageCount_) return nullptr;
    return &records_[page];
}

void BookText::ShowSpread(int current) {
    current_ = std::clamp(current, 0, pageCount_);
    if (!holdsAll_)
        for (BookPage& p : spread_) p.lines.clear();
}

bool BookText::StorePage(int page, std::span<const std::string> lines, std::span<const BookLine> known) {
    BookPage* record = Edit(page);
    if (!record) return false;
    record->lines.clear();
    const std::size_t count = std::min<std::size_t>(lines.size(), BookPage::kLines);
    for (std::size_t i = 0; i < count; ++i) record->lines.push_back(BookLine::FromServer(lines[i]));
    // A page that comes back changed in any line is read by its text.
    const auto sameText = [](const BookLine& a, const BookLine& b) { return a.text == b.text; };
    if (std::ranges::equal(record->lines, known, sameText)) std::ranges::copy(known, record->lines.begin());
    return true;
}

// The first line always fits, so that a font taller than the page still writes one line a page.
bool BookText::Fits(int line) const {
    return line == 0 || (line > 0 && line < BookPage::kLines && (line + 1) * metrics_.LineHeight() <= kPageHeight);
}

int BookText::LineCountOf(int page) const {
    const BookPage* p = Find(page);
    return p ? p->LineCount() : 0;
}

int BookText::LineLength(int page, int line) const {
    const BookPage* p = Find(page);
    return p && line >= 0 && line < p->LineCount() ? length(p->lines[static_cast<std::size_t>(line)].text) : 0;
}

int BookText::LastLine(int page) const { return std::max(LineCountOf(page) - 1, 0); }

int BookText::CutPoint(const BookLine& bookLine) const {
    const std::string& line = bookLine.text;
    const int size = length(line);
    int wrap = metrics_.WrapPoint(line, kLineWidth);
    if (size > BookPage::kLineChars) {
        const int limit = characterBreak(line);
        wrap = wrap < 0 ? limit : std::min(wrap, limit);
    }
    if (wrap < 0) return size;
    int cut = wrap + 1;
    if (cut < size && line[static_cast<std::size_t>(cut)] == ' ') ++cut;
    return std::min(cut, BookPage::kLineChars);
}

bool BookText::FitsWidth(const BookLine& line) const { return CutPoint(line) >= length(line.text); }

void BookText::PlaceCaret(bool leftPage, int x, int y) {
    caret.left = leftPage;
    const BookPage* p = Find(CaretPage());
    const int count = p ? p->LineCount() : 0;
    const int h = metrics_.LineHeight();
    int line = std::clamp(h > 0 ? y / h : 0, 0, count);
    if (count == 1 && p->lines[0].text.empty()) line = 0;
    if (line > 0 && !Fits(line)) --line;
    caret.line = line;
    caret.column = line < count ? metrics_.CharsThatFit(p->lines[static_cast<std::size_t>(line)].text, x) : 0;
    ClampCaret();
}

void BookText::ClampCaret() {
    if (current_ == 0)
        caret.left = false;
    else if (current_ + 1 > pageCount_)
        caret.left = true;
    caret.line = std::clamp(caret.line, 0, LineCountOf(CaretPage()));
    while (caret.line > 0 && !Fits(caret.line)) --caret.line;
    caret.column = std::clamp(caret.column, 0, LineLength(CaretPage(), caret.line));
}

void BookText::ShowPlace(BookTurns& turns) {
    for (int was = -1; at_.page > current_ + 1 && current_ != was;) {
        was = current_;
        turns.TurnForward();
    }
    for (int was = -1; at_.page < current_ && current_ != was;) {
        was = current_;
        turns.TurnBack();
    }
    // Set after the turn: drawing the new spread clamps the caret it finds.
    caret = {at_.page == current_, at_.line, at_.column};
    ClampCaret();
}

// The page as it was goes on the undo list before its first change since the last push it took part in.
BookPage& BookText::Touch(int page) {
    if (keeping_ && !covered_.contains(page)) {
        const auto it = records_.find(page);
        undo_.push_back({page, it == records_.end() ? std::nullopt : std::optional<BookPage>(it->second), std::nullopt});
        covered_.insert(page);
    }
    BookPage& p = *Edit(page);
    p.changed = true;
    return p;
}

void BookText::InsertLine(int page, int at, BookLine line) {
    BookPage& p = Touch(page);
    p.lines.insert(p.lines.begin() + at, std::move(line));
    if (at_.page == page && at_.line >= at) ++at_.line;
}

void BookText::EraseLine(int page, int at) {
    BookPage& p = Touch(page);
    p.lines.erase(p.lines.begin() + at);
    if (at_.page == page && at_.line > at) --at_.line;
}

void BookText::PushFrom(int page) {
    while (PushOverflowLine(page)) ++page;
}

// A tail whose line ran on goes in front of the next line where both fit the page's width, as a
// paragraph reflows. A tail from a line of its own stays a line of its own, and so does one next to
// a line wider than the page (as a server may send): put in front of it, the tail would only grow
// with every line it is carried through. A line added may push the page's last line on.
BookText::Place BookText::PutInFront(int page, int line, BookLine tail) {
    BookPage& p = Touch(page);
    if (line < p.LineCount() && tail.end == End::Run && FitsWidth(tail) &&
        FitsWidth(p.lines[static_cast<std::size_t>(line)])) {
        p.lines[static_cast<std::size_t>(line)].text.insert(0, tail.text);
        if (at_.page == page && at_.line == line) at_.column += length(tail.text);
        return {page, line, 0};
    }
    InsertLine(page, line, std::move(tail));
    PushFrom(page);
    return line < LineCountOf(page) ? Place{page, line, 0} : Place{page + 1, 0, 0};
}

bool BookText::WrapLine(int page, int line, bool& movedToNextPage) {
    movedToNextPage = false;
    const int count = LineCountOf(page);
    if (line >= count) return false;
    const int cut = CutPoint(Find(page)->lines[static_cast<std::size_t>(line)]);
    if (cut >= LineLength(page, line)) return false;
    const bool toNextPage = line + 1 == count && !Fits(count);
    if (toNextPage && page >= pageCount_) {
        lost_ = true; // the tail has no page to go to
        return false;
    }
    const bool caretFollows = at_.page == page && at_.line == line && at_.column >= cut;
    const int column = at_.column - cut;
    BookLine tail = cutAt(Touch(page).lines[static_cast<std::size_t>(line)], cut);
    const Place to = toNextPage ? PutInFront(page + 1, 0, std::move(tail)) : PutInFront(page, line + 1, std::move(tail));
    if (caretFollows) at_ = {to.page, to.line, column};
    movedToNextPage = to.page != page;
    return true;
}

void BookText::WrapFrom(int page, int line) {
    for (bool moved = false; WrapLine(page, line, moved);) {
        if (moved) {
            ++page;
            line = 0;
        } else {
            ++line;
        }
    }
}

// A push only moves a line, so its undo moves it back: a long run of pages full to the end costs no
// copy of them.
bool BookText::PushOverflowLine(int page) {
    const int count = LineCountOf(page);
    if (!Overflows(count)) return false;
    if (page >= pageCount_) {
        lost_ = true; // the last line would leave the book
        return false;
    }
    const bool nextExisted = records_.contains(page + 1);
    BookPage& from = *Edit(page);
    BookPage& next = *Edit(page + 1);
    if (keeping_) {
        undo_.push_back({page, std::nullopt, Push{from.changed, next.changed, nextExisted}});
        covered_.erase(page);
        covered_.erase(page + 1);
    }
    from.changed = next.changed = true;
    next.lines.insert(next.lines.begin(), std::move(from.lines.back()));
    from.lines.pop_back();
    if (at_.page == page + 1) ++at_.line;
    if (at_.page == page && at_.line == count - 1) at_ = {page + 1, 0, at_.column};
    return true;
}

bool BookText::RemoveLine(int page, int line) {
    const int count = LineCountOf(page);
    const bool full = !Fits(count);
    if (line >= count) return full;
    EraseLine(page, line);
    if (!full || page >= pageCount_ || LineCountOf(page + 1) == 0) return false;
    // The next page's first line comes up; its place there is removed by the caller.
    BookPage& from = Touch(page + 1);
    BookPage& to = Touch(page);
    to.lines.push_back(std::exchange(from.lines[0], {{}, End::Run}));
    if (at_.page == page + 1 && at_.line == 0) at_ = {page, to.LineCount() - 1, at_.column};
    return true;
}

void BookText::Undo() {
    for (auto step = undo_.rbegin(); step != undo_.rend(); ++step) {
        if (step->push) {
            BookPage& from = records_[step->page];
            BookPage& next = records_[step->page + 1];
            from.lines.push_back(std::move(next.lines.front()));
            next.lines.erase(next.lines.begin());
            from.changed = step->push->fromChanged;
            next.changed = step->push->nextChanged;
            if (!step->push->nextExisted) records_.erase(step->page + 1);
        } else if (step->record) {
            records_[step->page] = std::move(*step->record);
        } else {
            records_.erase(step->page);
        }
    }
}

template <class EditFn>
bool BookText::Try(EditFn edit, bool apply) {
    const Place before = at_;
    keeping_ = true;
    lost_ = false;
    const bool fits = edit() && !lost_;
    if (!fits || !apply) {
        Undo();
        at_ = before;
    }
    keeping_ = false;
    undo_.clear();
    covered_.clear();
    return fits;
}

// A letter on the line after the last begins a line of its own. What is typed after the blank that
// ends a line that ran on stays apart from the next line's first word: the line becomes one of its own.
void BookText::TypeLetter(char c) {
    BookPage& p = Touch(at_.page);
    if (at_.line >= p.LineCount()) p.lines.push_back({{}, End::Break});
    BookLine& line = p.lines[static_cast<std::size_t>(at_.line)];
    if (line.end == End::Run && line.EndsWithBlank() && at_.column == length(line.text))
        line.end = End::Break;
    line.text.insert(static_cast<std::size_t>(at_.column), 1, c);
    ++at_.column;
    WrapFrom(at_.page, at_.line);
}

// The narrowest letter after the blank must still be taken, else the blank would show nothing.
bool BookText::BlankLeavesRoom() {
    char narrowest = 'a';
    for (char c = 'a'; c <= 'z'; ++c)
        if (metrics_.Width(std::string_view(&c, 1)) < metrics_.Width(std::string_view(&narrowest, 1))) narrowest = c;
    return Try(
        [this, narrowest] {
            TypeLetter(' ');
            TypeLetter(narrowest);
            return true;
        },
        false);
}

void BookText::Enter() {
    const Place at = at_;
    if (at.line >= LineCountOf(at.page)) {
        Touch(at.page).lines.push_back({{}, End::Break});
    } else {
        BookLine& line = Touch(at.page).lines[static_cast<std::size_t>(at.line)];
        BookLine rest{line.text.substr(static_cast<std::size_t>(at.column)), std::exchange(line.end, End::Break)};
        line.text.resize(static_cast<std::size_t>(at.column));
        InsertLine(at.page, at.line + 1, std::move(rest));
    }
    // The caret goes with its line; the line after the last, when it does not fit, is line 0 of the
    // next page.
    at_ = {at.page, at.line + 1, 0};
    PushFrom(at.page);
    if (at_.page == at.page && !Fits(at_.line) && at_.line >= LineCountOf(at.page)) {
        if (at.page < pageCount_)
            at_ = {at.page + 1, 0, 0};
        else
            at_.line = at.line;
    }
}

// The join takes away the line break and nothing else: a line that ran on gives back nothing.
void BookText::Join(int upperPage, int lowerPage, int lowerLine) {
    const bool lowerExists = lowerLine < LineCountOf(lowerPage);
    const auto removeLower = [&] {
        bool more = RemoveLine(lowerPage, lowerLine);
        for (int page = lowerPage + 1; more && page <= pageCount_; ++page) more = RemoveLine(page, 0);
    };
    if (upperPage != lowerPage && LineCountOf(upperPage) == 0) {
        // Nothing to join: the line moves up onto the empty page before.
        at_ = {upperPage, 0, 0};
        if (!lowerExists) return;
        Touch(upperPage).lines.push_back(Touch(lowerPage).lines[0]);
        removeLower();
        return;
    }
    const int upperLine = upperPage == lowerPage ? lowerLine - 1 : LineCountOf(upperPage) - 1;
    const int former = LineLength(upperPage, upperLine);
    at_ = {upperPage, upperLine, former};
    if (!lowerExists) return;
    BookLine lower = Touch(lowerPage).lines[static_cast<std::size_t>(lowerLine)];
    BookLine& upper = Touch(upperPage).lines[static_cast<std::size_t>(upperLine)];
    upper.text += lower.text;
    upper.end = lower.end;
    const int cut = CutPoint(upper);
    if (cut >= length(upper.text)) {
        removeLower();
        return;
    }
    // It no longer fits: the part after the cut stays below, and flows on when it is too long.
    Touch(lowerPage).lines[static_cast<std::size_t>(lowerLine)] = cutAt(upper, cut);
    if (former > length(upper.text)) at_ = {lowerPage, lowerLine, former - cut};
    WrapFrom(lowerPage, lowerLine);
}

// An emptied page sends no lines, unless its one empty line is a line of its own: a line break
// between the text before it and after it, which the key did not take away.
void BookText::EmptyPageKeepsNoLine(int page) {
    const BookPage* p = Find(page);
    if (p && p->LineCount() == 1 && p->lines[0].text.empty() && p->lines[0].end == End::Run) {
        Touch(page).lines.clear();
        if (at_.page == page) at_.line = 0;
    }
}

// Deleting the blank a line that ran on ended with leaves a line of its own, as the server will
// read it: the words either side stay apart.
bool BookText::Backspace() {
    const int page = at_.page;
    if (at_.column > 0) {
        BookLine& line = Touch(page).lines[static_cast<std::size_t>(at_.line)];
        const bool endedWithBlank = line.EndsWithBlank();
        line.text.erase(static_cast<std::size_t>(at_.column) - 1, 1);
        if (line.end == End::Run && endedWithBlank && !line.EndsWithBlank()) line.end = End::Break;
        --at_.column;
    } else if (at_.line > 0) {
        Join(page, page, at_.line);
    } else if (page > 1) {
        Join(page - 1, page, 0);
        EmptyPageKeepsNoLine(page - 1);
    } else {
        return false;
    }
    EmptyPageKeepsNoLine(page);
    return true;
}

bool BookText::MoveRight() {
    if (at_.column < LineLength(at_.page, at_.line)) {
        ++at_.column;
        return true;
    }
    if (at_.line < LineCountOf(at_.page) && Fits(at_.line + 1)) {
        at_ = {at_.page, at_.line + 1, 0};
        return true;
    }
    return false;
}

bool BookText::OnKey(int key, BookTurns& turns) {
    using namespace bookkeys;
    if (!holdsAll_ || CaretPage() < 1 || CaretPage() > pageCount_) return false;
    ClampCaret();
    at_ = {CaretPage(), caret.line, caret.column};
    const int page = at_.page;
    const bool left = caret.left;
    const int count = LineCountOf(page);
    const auto clampColumn = [this] { at_.column = std::min(at_.column, LineLength(at_.page, at_.line)); };
    bool changed = true;
    switch (key) {
    case kEnter:
        changed = Try([this] {
            Enter();
            return true;
        });
        break;
    case kBackspace: changed = Try([this] { return Backspace(); }); break;
    case kDelete: {
        // Deletes the character after the caret: nothing at the end of the text.
        const Place start = at_;
        changed = MoveRight() && Try([this] { return Backspace(); });
        if (!changed) at_ = start;
        break;
    }
    case kHome:
        if (at_.column == 0) return false;
        at_.column = 0;
        break;
    case kEnd: {
        const int end = LineLength(page, at_.line);
        if (at_.column == end) return false;
        at_.column = end;
        break;
    }
    case kLeft:
        if (at_.column > 0) {
            --at_.column;
        } else if (at_.line > 0) {
            --at_.line;
            at_.column = LineLength(page, at_.line);
        }
        break;
    case kRight: MoveRight(); break;
    case kUp:
        if (at_.line > 0) {
            --at_.line;
        } else if (!left && current_ > 0) {
            const int lines = LineCountOf(current_);
            at_ = {current_, Fits(lines) ? lines : std::max(lines - 1, 0), at_.column};
        }
        clampColumn();
        break;
    case kDown:
        if (at_.line < count && Fits(at_.line + 1))
            ++at_.line;
        else if (left && current_ < pageCount_)
            at_ = {current_ + 1, 0, at_.column};
        else
            return false;
        clampColumn();
        break;
    case kPageUp:
        if (at_.line > 0)
            at_.line = 0;
        else if (current_ > 0)
            at_.page = left ? current_ - 1 : current_;
        clampColumn();
        break;
    case kPageDown:
        if (at_.line < LastLine(page))
            at_.line = LastLine(page);
        else if (left && current_ < pageCount_)
            at_.page = current_ + 1;
        else if (!left && current_ + 1 < pageCount_)
            at_.page = current_ + 2;
        at_.line = std::min(at_.line, LastLine(at_.page));
        clampColumn();
        break;
    default: {
        if (key < 32 || key > 255 || !metrics_.CanType(key)) return false;
        const bool atLineEnd = at_.column == LineLength(page, at_.line);
        changed = (key != ' ' || !atLineEnd || BlankLeavesRoom()) &&
                  Try([this, key] {
                      TypeLetter(static_cast<char>(key));
                      return true;
                  });
        break;
    }
    }
    ShowPlace(turns);
    return changed || key > 0xE000;
}
