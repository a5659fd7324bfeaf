#include "windows/BookText.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// The break of a line past 79 characters, found as the font's wrap finds one when the 80th
// character overflows: before the last blank (after index 1) up to there, else after index 78.
int characterBreak(const std::string& line) {
    int candidate = -1;
    for (int j = 0; j <= BookPage::kLineChars; ++j)
        if (line[static_cast<std::size_t>(j)] == ' ' && j > 1) candidate = j - 1;
    return candidate >= 0 ? candidate : BookPage::kLineChars - 1;
}

// Two pieces of text that meet where a line ended, with what that end stood for between them: one
// blank where it parted two words (none where either side already has one), else nothing.
std::string meet(std::string_view front, BookPage::End end, std::string_view back) {
    std::string joined(front);
    if (end == BookPage::End::Parted && !front.empty() && !back.empty() && front.back() != ' ' && back.front() != ' ')
        joined += ' ';
    joined += back;
    return joined;
}

} // namespace

void BookPage::Insert(int at, std::string text, End end) {
    lines.insert(lines.begin() + at, std::move(text));
    ends.insert(ends.begin() + at, end);
}

void BookPage::Erase(int at) {
    lines.erase(lines.begin() + at);
    ends.erase(ends.begin() + at);
}

void BookPage::Clear() {
    lines.clear();
    ends.clear();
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
        for (BookPage& p : spread_) p.Clear();
}

bool BookText::StorePage(int page, std::span<const std::string> lines) {
    BookPage* record = Edit(page);
    if (!record) return false;
    record->Clear();
    for (const std::string& line : lines.first(std::min<std::size_t>(lines.size(), BookPage::kLines)))
        record->Append(line.substr(0, BookPage::kLineChars), BookPage::End::Parted);
    return true;
}

bool BookText::Fits(int line) const {
    return line >= 0 && line < BookPage::kLines && (line + 1) * metrics_.LineHeight() <= kPageHeight;
}

bool BookText::Overflows(int count) const {
    return count > BookPage::kLines || count * metrics_.LineHeight() > kPageHeight;
}

int BookText::LineLength(int page, int line) const {
    const BookPage* p = Find(page);
    return p && line >= 0 && line < p->LineCount() ? static_cast<int>(p->lines[static_cast<std::size_t>(line)].size()) : 0;
}

int BookText::LastLine(int page) const {
    const BookPage* p = Find(page);
    return p ? std::max(p->LineCount() - 1, 0) : 0;
}

int BookText::CutPoint(const std::string& line) const {
    const int length = static_cast<int>(line.size());
    int wrap = metrics_.WrapPoint(line, kLineWidth);
    if (length > BookPage::kLineChars) {
        const int limit = characterBreak(line);
        wrap = wrap < 0 ? limit : std::min(wrap, limit);
    }
    if (wrap < 0) return length;
    int cut = wrap + 1;
    if (cut < length && line[static_cast<std::size_t>(cut)] == ' ') ++cut;
    return std::min(cut, BookPage::kLineChars);
}

void BookText::PlaceCaret(bool leftPage, int x, int y) {
    caret.left = leftPage;
    const BookPage* p = Find(CaretPage());
    const int count = p ? p->LineCount() : 0;
    const int h = metrics_.LineHeight();
    int line = std::clamp(h > 0 ? y / h : 0, 0, count);
    if (count == 1 && p->lines[0].empty()) line = 0;
    if (line > 0 && !Fits(line)) --line;
    caret.line = line;
    caret.column = line < count ? metrics_.CharsThatFit(p->lines[static_cast<std::size_t>(line)], x) : 0;
    ClampCaret();
}

void BookText::ClampCaret() {
    if (current_ == 0)
        caret.left = false;
    else if (current_ + 1 > pageCount_)
        caret.left = true;
    const BookPage* p = Find(CaretPage());
    caret.line = std::clamp(caret.line, 0, p ? p->LineCount() : 0);
    while (caret.line > 0 && !Fits(caret.line)) --caret.line;
    caret.column = std::clamp(caret.column, 0, LineLength(CaretPage(), caret.line));
}

bool BookText::WrapLine(int page, int line, bool& movedToNextPage, BookTurns& turns) {
    const bool cut = WrapStep(page, line, movedToNextPage, turns);
    Settle(turns);
    return cut;
}

bool BookText::WrapStep(int page, int line, bool& movedToNextPage, BookTurns& turns) {
    movedToNextPage = false;
    BookPage* p = Find(page);
    if (!p || line < 0 || line >= p->LineCount()) return false;
    const auto at = static_cast<std::size_t>(line);
    const int cut = CutPoint(p->lines[at]);
    if (cut >= static_cast<int>(p->lines[at].size())) return false;
    std::string tail = p->lines[at].substr(static_cast<std::size_t>(cut));
    p->lines[at].resize(static_cast<std::size_t>(cut));
    const BookPage::End end = std::exchange(p->ends[at], BookPage::End::Wrapped);
    const bool caretHere = CaretPage() == page && caret.line == line;
    p->changed = true;
    if (line == p->LineCount() - 1 && !Fits(p->LineCount())) {
        if (page >= pageCount_) {
            // Past the last page the tail is lost.
            p->ends[at] = end;
            if (caretHere && caret.column > cut) caret.column = cut - 1;
            return false;
        }
        PutInFront(page + 1, 0, std::move(tail), end);
        movedToNextPage = true;
        if (caretHere && caret.column >= cut) {
            caret.column = std::max(caret.column - cut, 0);
            caret.line = 0;
            if (caret.left) {
                caret.left = false;
            } else {
                turns.TurnForward();
                caret.left = true;
            }
        }
        return true;
    }
    if (line == p->LineCount() - 1)
        p->Append(std::move(tail), end);
    else
        PutInFront(page, line + 1, std::move(tail), end);
    if (caretHere && caret.column >= cut) {
        caret.line = line + 1;
        caret.column = std::max(caret.column - cut, 0);
    }
    return true;
}

// The tail runs on into the line where both fit the page's width and no Enter ended its line, as a
// paragraph reflows. Otherwise it becomes a line of its own, so that a line wider than the page (as
// a server may send) is never joined to what is carried on; what the page then cannot hold goes on
// to the pages after it once the walk is done.
void BookText::PutInFront(int page, int line, std::string tail, BookPage::End end) {
    BookPage* p = Edit(page);
    p->changed = true;
    if (line < p->LineCount()) {
        std::string& next = p->lines[static_cast<std::size_t>(line)];
        if (end != BookPage::End::Enter && FitsWidth(tail) && FitsWidth(next)) {
            next = meet(tail, end, next);
            return;
        }
    }
    p->Insert(line, std::move(tail), end);
    if (!grown_.empty() && grown_.back().first == page)
        ++grown_.back().second;
    else
        grown_.emplace_back(page, 1);
}

// Pushes the lines the walk added on, in one move a page, up to the page that has room.
void BookText::Settle(BookTurns& turns) {
    std::size_t next = 0;
    int carried = 0;
    for (int page = 0; next < grown_.size() || carried > 0; ++page) {
        if (carried == 0) page = grown_[next].first;
        for (; next < grown_.size() && grown_[next].first == page; ++next) carried += grown_[next].second;
        carried = PushOverflow(page, carried, turns);
    }
    grown_.clear();
}

int BookText::PushOverflow(int page, int count, BookTurns& turns) {
    BookPage* p = Find(page);
    if (!p) return 0;
    int moved = 0;
    while (moved < count && Overflows(p->LineCount() - moved)) ++moved;
    if (moved == 0) return 0;
    const int keep = p->LineCount() - moved;
    const bool last = page >= pageCount_;
    p->changed = true;
    if (!last) {
        BookPage* next = Edit(page + 1);
        next->lines.insert(next->lines.begin(), std::make_move_iterator(p->lines.begin() + keep),
                           std::make_move_iterator(p->lines.end()));
        next->ends.insert(next->ends.begin(), p->ends.begin() + keep, p->ends.end());
        next->changed = true;
        if (CaretPage() == page + 1) caret.line += moved;
    }
    p->lines.erase(p->lines.begin() + keep, p->lines.end());
    p->ends.erase(p->ends.begin() + keep, p->ends.end());
    if (!last && CaretPage() == page && caret.line >= keep) {
        // The caret goes with its line.
        caret.line -= keep;
        if (caret.left) {
            caret.left = false;
        } else {
            turns.TurnForward();
            caret.left = true;
        }
    }
    return last ? 0 : moved;
}

bool BookText::PushOverflowLine(int page) {
    BookPage* p = Find(page);
    if (!p || !Overflows(p->LineCount())) return false;
    std::string last = std::move(p->lines.back());
    const BookPage::End end = p->ends.back();
    p->Erase(p->LineCount() - 1);
    p->changed = true;
    if (page >= pageCount_) return false; // dropped past the last page
    BookPage* next = Edit(page + 1);
    next->Insert(0, std::move(last), end);
    next->changed = true;
    return true;
}

bool BookText::RemoveLine(int page, int line) {
    BookPage* p = Find(page);
    if (!p) return false;
    const bool full = !Fits(p->LineCount());
    if (line < 0 || line >= p->LineCount()) return full;
    p->Erase(line);
    p->changed = true;
    if (full && page < pageCount_) {
        BookPage* next = Find(page + 1);
        if (next && next->LineCount() > 0) {
            p->Append(next->lines[0], next->ends[0]);
            next->lines[0].clear();
            next->changed = true;
            return true;
        }
    }
    return false;
}

void BookText::Rewrap(int page, int line, BookTurns& turns) {
    for (;;) {
        bool moved = false;
        if (!WrapStep(page, line, moved, turns)) break;
        if (moved) {
            ++page;
            line = 0;
        } else {
            ++line;
        }
    }
    Settle(turns);
}

void BookText::Join(int upperPage, int lowerPage, int lowerLine, BookTurns& turns) {
    BookPage* lower = Edit(lowerPage);
    BookPage* upper = Edit(upperPage);
    if (!lower || !upper) return;
    const bool lowerExists = lowerLine < lower->LineCount();
    const std::string lowerText = lowerExists ? lower->lines[static_cast<std::size_t>(lowerLine)] : std::string();
    if (upper->lines.empty()) {
        if (!lowerText.empty()) upper->Append({}, BookPage::End::Parted);
        else if (lowerExists) RemoveLine(lowerPage, lowerLine);
    }
    const int upperLine = upperPage == lowerPage ? lowerLine - 1 : std::max(upper->LineCount() - 1, 0);
    int former = 0;
    if (upperLine < upper->LineCount()) {
        const auto at = static_cast<std::size_t>(upperLine);
        std::string& up = upper->lines[at];
        former = static_cast<int>(up.size());
        if (lowerExists) {
            // The join gives back what the line's end stood for; the joined line ends as the lower one.
            const std::string joined = meet(up, upper->ends[at], lowerText);
            const int cut = CutPoint(joined);
            upper->changed = lower->changed = true;
            if (cut < static_cast<int>(joined.size())) {
                up = joined.substr(0, static_cast<std::size_t>(cut));
                upper->ends[at] = BookPage::End::Wrapped;
                lower->lines[static_cast<std::size_t>(lowerLine)] = joined.substr(static_cast<std::size_t>(cut));
                // What stays below may itself be too long now: it flows on.
                Rewrap(lowerPage, lowerLine, turns);
            } else {
                up = joined;
                upper->ends[at] = lower->ends[static_cast<std::size_t>(lowerLine)];
                bool more = RemoveLine(lowerPage, lowerLine);
                for (int page = lowerPage + 1; more && page <= pageCount_; ++page) more = RemoveLine(page, 0);
            }
        }
    }
    caret.line = upperLine;
    caret.column = std::min(former, LineLength(upperPage, upperLine));
}

void BookText::EmptyPageKeepsNoLine(int page) {
    BookPage* p = Find(page);
    if (p && p->LineCount() == 1 && p->lines[0].empty()) {
        p->Clear();
        p->changed = true;
    }
}

void BookText::Backspace(BookTurns& turns) {
    const int page = CaretPage();
    BookPage* p = Edit(page);
    if (caret.column > 0) {
        p->lines[static_cast<std::size_t>(caret.line)].erase(static_cast<std::size_t>(caret.column) - 1, 1);
        --caret.column;
        p->changed = true;
    } else if (caret.line > 0) {
        Join(page, page, caret.line, turns);
    } else if (page > 1) {
        Join(page - 1, page, 0, turns);
        if (caret.left) {
            turns.TurnBack();
            caret.left = false;
        } else {
            caret.left = true;
        }
        EmptyPageKeepsNoLine(page - 1);
    }
    EmptyPageKeepsNoLine(page);
    ClampCaret();
}

void BookText::Enter(BookTurns& turns) {
    const int page = CaretPage();
    BookPage* p = Edit(page);
    const int line = caret.line;
    if (line >= p->LineCount()) {
        p->Append({}, BookPage::End::Parted);
    } else {
        const auto at = static_cast<std::size_t>(line);
        std::string tail = p->lines[at].substr(static_cast<std::size_t>(caret.column));
        p->lines[at].resize(static_cast<std::size_t>(caret.column));
        p->Insert(line + 1, std::move(tail), std::exchange(p->ends[at], BookPage::End::Enter));
    }
    p->changed = true;
    for (int next = page; next <= pageCount_ && PushOverflowLine(next); ++next) {
    }
    caret.column = 0;
    if (Fits(line + 1)) {
        caret.line = line + 1;
    } else if (caret.left && current_ < pageCount_) {
        caret.left = false;
        caret.line = 0;
    } else if (!caret.left && current_ + 1 < pageCount_) {
        turns.TurnForward();
        caret.left = true;
        caret.line = 0;
    }
    ClampCaret();
}

bool BookText::MoveRight() {
    const int page = CaretPage();
    if (caret.column < LineLength(page, caret.line)) {
        ++caret.column;
        return true;
    }
    const BookPage* p = Find(page);
    if (p && caret.line < p->LineCount() && Fits(caret.line + 1)) {
        ++caret.line;
        caret.column = 0;
        return true;
    }
    return false;
}

bool BookText::OnKey(int key, BookTurns& turns) {
    using namespace bookkeys;
    if (!holdsAll_ || CaretPage() < 1 || CaretPage() > pageCount_) return false;
    ClampCaret();
    const int page = CaretPage();
    const int count = Find(page) ? Find(page)->LineCount() : 0;
    const auto clampColumn = [this] { caret.column = std::min(caret.column, LineLength(CaretPage(), caret.line)); };
    switch (key) {
    case kEnter: Enter(turns); return true;
    case kBackspace: Backspace(turns); return true;
    case kDelete:
        // Deletes the character after the caret: nothing at the end of the text.
        if (MoveRight()) Backspace(turns);
        return true;
    case kHome:
        if (caret.column == 0) return false;
        caret.column = 0;
        return true;
    case kEnd: {
        const int end = LineLength(page, caret.line);
        if (caret.column == end) return false;
        caret.column = end;
        return true;
    }
    case kLeft:
        if (caret.column > 0) {
            --caret.column;
        } else if (caret.line > 0) {
            --caret.line;
            caret.column = LineLength(page, caret.line);
        }
        return true;
    case kRight: MoveRight(); return true;
    case kUp:
        if (caret.line > 0) {
            --caret.line;
        } else if (!caret.left && current_ > 0) {
            caret.left = true;
            const int lines = Find(current_) ? Find(current_)->LineCount() : 0;
            caret.line = Fits(lines) ? lines : std::max(lines - 1, 0);
        }
        clampColumn();
        return true;
    case kDown:
        if (caret.line < count && Fits(caret.line + 1)) {
            ++caret.line;
        } else if (caret.left && current_ < pageCount_) {
            caret.left = false;
            caret.line = 0;
        } else {
            return false;
        }
        clampColumn();
        return true;
    case kPageUp:
        if (caret.line > 0) {
            caret.line = 0;
        } else if (!caret.left && current_ > 0) {
            caret.left = true;
        } else if (caret.left && current_ > 0) {
            turns.TurnBack();
            caret.left = false;
        }
        clampColumn();
        return true;
    case kPageDown:
        if (caret.line < LastLine(page)) {
            caret.line = LastLine(page);
        } else if (caret.left && current_ < pageCount_) {
            caret.left = false;
        } else if (!caret.left && current_ + 1 < pageCount_) {
            turns.TurnForward();
            caret.left = true;
        }
        caret.line = std::min(caret.line, LastLine(CaretPage()));
        clampColumn();
        return true;
    default: break;
    }
    if (key < 32 || key > 255 || !metrics_.CanType(key)) return false;
    BookPage* p = Edit(page);
    if (caret.line >= p->LineCount()) p->Append({}, BookPage::End::Parted);
    p->lines[static_cast<std::size_t>(caret.line)].insert(static_cast<std::size_t>(caret.column), 1,
                                                          static_cast<char>(key));
    ++caret.column;
    p->changed = true;
    Rewrap(page, caret.line, turns);
    ClampCaret();
    return true;
}
