/*
 * Turns a page of simple HTML into a list of text runs with colour, style, link and indent, and
 * keeps a process-wide ring of page addresses. The constructor first runs ParseHead, which reads
 * the title and the BODY attributes and cuts the text to the body, then ParseBody, which walks the
 * rest with a stack of open elements. Both change a private copy of the text, ParseBody to place
 * line breaks. Tag names are matched as prefixes in letters of any case, and a '<' inside double
 * quotes or after a backslash opens no tag.
 */
#include "comm/HtmlDocument.h"

#include "core/TextFunctions.h"
#include "render/UnicodeFont.h"

#include <algorithm>
#include <climits>
#include <string_view>

namespace {

constexpr std::size_t npos = std::u16string::npos;
constexpr int kMarginLimit = 0xFFFF;

char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// The text at i begins with word (upper case ASCII), letters of any case.
bool prefixAt(std::u16string_view t, std::size_t i, std::u16string_view word) {
    // The first test keeps the unsigned subtraction from wrapping when i lies past the end.
    if (i > t.size() || t.size() - i < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (upper(t[i + k]) != word[k]) return false;
    return true;
}

bool equalNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (upper(a[k]) != upper(b[k])) return false;
    return true;
}

// A colour at p: a name, else a number; -1 unless it lies in 0..0x7FFF.
int colourAt(const std::u16string& t, std::size_t p) {
    int v = HtmlColorByName(t.c_str() + p);
    if (v < 0) v = ParseHtmlColorValue(t.c_str() + p);
    return v >= 0 && v <= 0x7FFF ? v : -1;
}

// One element of the body: what its runs get and the closing tag that ends it.
struct Element {
    std::uint32_t style = 0;
    int colour = -1;
    int link = -1;
    int indent = 0;
    std::u16string_view closing;
};

struct PageRing {
    std::array<std::u16string, PageHistory::kSize> slots;
    // The running number of additions, not of held pages; count % kSize is the slot written next,
    // and the oldest page is overwritten once the ring is full.
    int count = 0;
    int position = -1;
};

PageRing& ring() {
    static auto* r = new PageRing(); // outlives the exit list
    return *r;
}

} // namespace

void PageHistory::Add(const std::u16string& address) {
    PageRing& r = ring();
    r.slots[static_cast<std::size_t>(r.count % kSize)] = address;
    // The position falls on the page before the new one: with count 3 it becomes 2, while the new
    // page has running number 3. The first page gives -1.
    r.position = r.count - 1;
    if (r.count < INT_MAX) ++r.count;
}

bool PageHistory::Contains(const std::u16string& address) {
    const PageRing& r = ring();
    const int held = std::min(r.count, kSize);
    for (int i = 0; i < held; ++i)
        if (equalNoCase(r.slots[static_cast<std::size_t>(i)], address)) return true;
    return false;
}

void PageHistory::Free() {
    PageRing& r = ring();
    // Swapping with an empty string releases the storage, which clear may keep.
    for (std::u16string& s : r.slots) std::u16string().swap(s);
    r.count = 0;
    r.position = -1;
}

int PageHistory::Count() { return ring().count; }
int PageHistory::Position() { return ring().position; }
void PageHistory::SetPosition(int position) { ring().position = std::clamp(position, -1, ring().count - 1); }
// Takes a slot of the ring, not a running number. Outside the range it returns a shared empty
// string, so the reference stays valid; a later Add may overwrite a returned slot.
const std::u16string& PageHistory::At(int slot) {
    static const auto* none = new std::u16string; // outlives the exit list
    return slot >= 0 && slot < kSize ? ring().slots[static_cast<std::size_t>(slot)] : *none;
}

void HTMLDocument::FreeVisitedLinks() { PageHistory::Free(); }

HTMLDocument::HTMLDocument(const char16_t* text, int documentFlags, int colour)
    : textColour(colour), flags(documentFlags) {
    std::u16string copy = text ? text : u"";
    ParseHead(copy);
    ParseBody(copy);
}

HTMLDocument::~HTMLDocument() = default;

void HTMLDocument::ParseHead(std::u16string& t) {
    // With these flags the text is taken whole, so a BODY tag in it sets nothing.
    if (flags & (HTMLBoxFlags::PlainText | HTMLBoxFlags::NoLinks)) return;
    std::size_t titleStart = npos, bodyStart = npos, bodyEnd = npos;
    bool quoted = false;
    for (std::size_t i = 0; i < t.size();) {
        const char16_t c = t[i];
        if (c == u'\\') {
            i += 2;
            continue;
        }
        if (c == u'"') quoted = !quoted;
        if (quoted || c != u'<') {
            ++i;
            continue;
        }
        if (prefixAt(t, i + 1, u"TITLE")) {
            const std::size_t gt = t.find(u'>', i + 1);
            if (gt != npos) titleStart = gt + 1;
        } else if (prefixAt(t, i + 1, u"/TITLE")) {
            if (titleStart != npos && titleStart <= i) {
                title = t.substr(titleStart, std::min<std::size_t>(i - titleStart, kMaxName));
                titleStart = npos;
            }
        } else if (prefixAt(t, i + 1, u"BODY")) {
            const std::size_t gt = t.find(u'>', i + 1);
            if (gt == npos) {
                bodyStart = t.size();
                break;
            }
            // Attributes are tried at every position; a pending one takes the next value found.
            enum { None, Text, Bg, Link, VLink, Top, Bottom, Left, Right } pending = None;
            static constexpr std::u16string_view kKeys[] = {u"TEXT",      u"BGCOLOR",      u"LINK",       u"VLINK",
                                                           u"TOPMARGIN", u"BOTTOMMARGIN", u"LEFTMARGIN", u"RIGHTMARGIN"};
            // Indexed by pending: key k in kKeys has slot k + 1, and slot 0 belongs to None. The
            // enum and both lists must keep one order.
            int* const targets[] = {nullptr,       &textColour,  &backgroundColour, &linkColour, &visitedColour,
                                    &marginTop,    &marginBottom, &marginLeft,      &marginRight};
            for (std::size_t p = i + 5; p < gt;) {
                // Colours must lie in 0 to 0x7FFF, while margins take any value from 0 up. A
                // position that yields no value leaves the attribute pending.
                if (pending >= Text && pending <= VLink) {
                    if (const int v = colourAt(t, p); v >= 0) {
                        *targets[pending] = v;
                        pending = None;
                    }
                } else if (pending != None) {
                    if (const int v = ParseHtmlColorValue(t.c_str() + p); v >= 0) {
                        *targets[pending] = v;
                        pending = None;
                    }
                }
                bool matched = false;
                for (int k = 0; k < 8 && !matched; ++k)
                    if (prefixAt(t, p, kKeys[k])) {
                        pending = static_cast<decltype(pending)>(k + 1);
                        // Passing the whole key keeps the LINK inside VLINK from being read as a
                        // key of its own.
                        p += kKeys[k].size();
                        matched = true;
                    }
                if (!matched) ++p;
            }
            bodyStart = gt + 1;
            i = gt + 1;
            continue;
        } else if (prefixAt(t, i + 1, u"/BODY")) {
            bodyEnd = i;
            break;
        }
        ++i;
    }
    // A page without BODY is parsed whole; one without its closing tag runs to the end.
    if (bodyStart == npos) return;
    if (bodyEnd == npos || bodyEnd < bodyStart) bodyEnd = t.size();
    t = t.substr(bodyStart, bodyEnd - bodyStart);
}

void HTMLDocument::AddRun(std::u16string_view text, int colour, std::uint32_t style, int link, int indent) {
    // Further text is dropped once kMaxRuns is reached. An empty text still makes a run, which
    // gives an empty box a run to type into.
    if (static_cast<int>(runs.size()) >= kMaxRuns) return;
    if (flags & HTMLBoxFlags::AllBold)
        style |= HTMLStyle::Bold;
    else if (flags & HTMLBoxFlags::AllItalic)
        style |= HTMLStyle::Italic;
    runs.push_back({std::u16string(text), colour, style, link, indent});
}

namespace {

// DIV and P: "ALIGN" makes the alignment pending; a later "CENTE" or "RIGHT" is taken, centre first.
void readAlign(std::u16string_view t, std::size_t from, std::size_t gt, Element& e) {
    bool align = false, centre = false, right = false;
    for (std::size_t p = from; p < gt; ++p) {
        if (align) {
            centre = centre || prefixAt(t, p, u"CENTE");
            right = right || prefixAt(t, p, u"RIGHT");
        }
        if (prefixAt(t, p, u"ALIGN")) align = true;
    }
    // Without ALIGN the inherited alignment stays; with another value, such as LEFT, both bits are
    // cleared.
    if (!align) return;
    e.style &= ~(HTMLStyle::Right | HTMLStyle::Center);
    if (centre)
        e.style |= HTMLStyle::Center;
    else if (right)
        e.style |= HTMLStyle::Right;
}

// BASEFONT: SIZE and COLOR; the element continues with the new style and colour.
void readBaseFont(const std::u16string& t, std::size_t from, std::size_t gt, Element& e) {
    int size = 0;
    bool sizePending = false, colourPending = false;
    for (std::size_t p = from; p < gt;) {
        if (sizePending) {
            if (prefixAt(t, p, u"BIG")) {
                size = 7;
                sizePending = false;
            } else if (prefixAt(t, p, u"SMALL")) {
                size = 1;
                sizePending = false;
            } else if (WideIsDigit(t[p])) {
                // The digits replace the preset 4, and reading stops once size reaches 1000, so a
                // long number cannot overflow: 12345 stops at 1234.
                size = 0;
                while (p < gt && WideIsDigit(t[p]) && size < 1000) size = size * 10 + (t[p++] - u'0');
                sizePending = false;
                continue;
            }
        }
        if (colourPending)
            if (const int v = colourAt(t, p); v >= 0) {
                e.colour = v;
                colourPending = false;
            }
        if (prefixAt(t, p, u"SIZE")) {
            size = 4;
            sizePending = true;
            p += 4;
        } else if (prefixAt(t, p, u"COLOR")) {
            colourPending = true;
            p += 5;
        } else {
            ++p;
        }
    }
    if (size <= 0) return;
    // Sizes from 5 up are big, 1 to 3 small, and 4 clears both bits. Without SIZE, or with 0, the
    // line above has left the style alone.
    e.style &= ~(HTMLStyle::Small | HTMLStyle::Big);
    if (size >= 5)
        e.style |= HTMLStyle::Big;
    else if (size <= 3)
        e.style |= HTMLStyle::Small;
}

// The value after NAME or HREF: from the next double quote to the following one (a backslash takes
// the next character literally), or to the end of the text; 255 units kept. p moves past it.
std::u16string readQuoted(std::u16string_view t, std::size_t& p) {
    std::u16string value;
    std::size_t q = t.find(u'"', p);
    if (q == npos) {
        // Without a quote p goes to the end of the text, so the caller finds no '>' and the page
        // ends there.
        p = t.size();
        return value;
    }
    for (q = q + 1; q < t.size() && t[q] != u'"'; ++q) {
        if (t[q] == u'\\' && q + 1 < t.size()) ++q;
        if (value.size() < HTMLDocument::kMaxName) value += t[q];
    }
    p = q < t.size() ? q + 1 : t.size();
    return value;
}

} // namespace

void HTMLDocument::ParseBody(std::u16string& t) {
    if (flags & HTMLBoxFlags::PlainText) {
        AddRun(t, -1, 0, -1, 0);
        return;
    }
    struct Tag {
        std::u16string_view name;
        enum Kind { BaseFont, Strong, Center, Small, Big, Div, Bq, Br, Em, H, B, I, U, P, A, Close } kind;
        std::uint32_t bit = 0;
    };
    // The first match wins and names are compared as prefixes, so a longer name must come before a
    // shorter one that begins it: BASEFONT, BIG, BQ and BR before B.
    static constexpr Tag kTags[] = {
        {u"BASEFONT", Tag::BaseFont}, {u"STRONG", Tag::Strong}, {u"CENTER", Tag::Center}, {u"SMALL", Tag::Small},
        {u"BIG", Tag::Big},           {u"DIV", Tag::Div},       {u"BQ", Tag::Bq},         {u"BR", Tag::Br},
        {u"EM", Tag::Em},             {u"H1", Tag::H, 0x100},   {u"H2", Tag::H, 0x200},   {u"H3", Tag::H, 0x400},
        {u"H4", Tag::H, 0x800},       {u"H5", Tag::H, 0x1000},  {u"H6", Tag::H, 0x2000},  {u"B", Tag::B},
        {u"I", Tag::I},               {u"U", Tag::U},           {u"P", Tag::P},           {u"A", Tag::A},
        {u"/", Tag::Close},
    };
    // Open elements, innermost last; the page's nesting lives here, not on the program stack.
    std::vector<Element> open(1);
    std::size_t runStart = 0;
    bool quoted = false;
    // Ends the run that began at runStart, with the innermost element's style. It is called before
    // a tag changes the stack, so the text ahead of a B tag stays plain and the text ahead of its
    // closing tag is bold.
    const auto addRun = [&](std::size_t endAt) {
        const Element& e = open.back();
        AddRun(std::u16string_view(t).substr(runStart, endAt - runStart), e.colour, e.style, e.link, e.indent);
    };
    for (std::size_t i = 0; i < t.size();) {
        const char16_t c = t[i];
        if (c == u'\\') {
            // Both units stay in the run's text; they just cannot open a tag or a quotation.
            i += 2;
            continue;
        }
        if (c == u'"') quoted = !quoted;
        if (quoted || c != u'<') {
            ++i;
            continue;
        }
        if (prefixAt(t, i, u"</CENTER") || prefixAt(t, i, u"</DIV") || prefixAt(t, i, u"</P") ||
            prefixAt(t, i, u"</BQ")) {
            // The closing tag's '<' becomes a line break and joins the ending run, so x before a
            // closing P gives a run of x and a break.
            t[i] = u'\n';
            addRun(i + 1);
        } else {
            addRun(i);
        }
        const Tag* tag = nullptr;
        for (const Tag& candidate : kTags)
            if (prefixAt(t, i + 1, candidate.name)) {
                tag = &candidate;
                break;
            }
        const std::size_t nameEnd = i + 1 + (tag ? tag->name.size() : 0);
        // Refers into the vector, so it must not be used after the push_back or pop_back below;
        // child is a separate copy.
        Element& current = open.back();
        const bool linkTag = tag && tag->kind == Tag::A && !(flags & HTMLBoxFlags::NoLinks) && current.link < 0;
        std::size_t gt = npos;
        HTMLLink link;
        if (linkTag) {
            // The quoted values may hold '>': the tag ends at the first one outside them.
            for (std::size_t p = nameEnd; p < t.size();) {
                if (t[p] == u'>') {
                    gt = p;
                    break;
                }
                if (prefixAt(t, p, u"INT")) {
                    link.internal = true;
                    p += 3;
                } else if (prefixAt(t, p, u"NAME")) {
                    p += 4;
                    link.name = readQuoted(t, p);
                } else if (prefixAt(t, p, u"HREF")) {
                    p += 4;
                    link.address = readQuoted(t, p);
                } else {
                    ++p;
                }
            }
        } else {
            gt = t.find(u'>', i + 1);
        }
        if (gt == npos) return; // a tag without its end ends the page
        i = gt + 1;
        runStart = gt + 1;
        if (!tag || (tag->kind == Tag::A && !linkTag)) continue;

        Element child = current;
        switch (tag->kind) {
        case Tag::Br:
            // The '>' becomes the line break and starts the next run: a, BR, b gives one run of a
            // and one of break and b. The scan is already past it.
            t[gt] = u'\n';
            runStart = gt;
            continue;
        case Tag::BaseFont:
            // Changes the open element instead of adding one, so the new font lasts until that
            // element closes.
            readBaseFont(t, nameEnd, gt, current);
            current.closing = u"BASEFONT";
            continue;
        case Tag::Close:
            // Compared over the closing name's length: the top element's empty name matches any.
            if (!prefixAt(t, nameEnd, current.closing)) continue;
            open.pop_back();
            // Closing the base element ends the page; text after it makes no run.
            if (open.empty()) return;
            continue;
        case Tag::A:
            if (static_cast<int>(links.size()) >= kMaxLinks) continue;
            child.link = static_cast<int>(links.size());
            // An anchor without an address gets a link index but not the link style.
            if (!link.address.empty()) child.style |= HTMLStyle::Link;
            links.push_back(std::move(link));
            child.closing = u"A";
            break;
        case Tag::Strong:
            // Strong and Em replace each other, as Center and Right and Small and Big do below;
            // the other bits are inherited.
            child.style = (child.style & ~HTMLStyle::Em) | HTMLStyle::Strong;
            child.closing = u"STRONG";
            break;
        case Tag::Em:
            child.style = (child.style & ~HTMLStyle::Strong) | HTMLStyle::Em;
            child.closing = u"EM";
            break;
        case Tag::Center:
            child.style = (child.style & ~HTMLStyle::Right) | HTMLStyle::Center;
            child.closing = u"CENTER";
            break;
        case Tag::Small:
            child.style = (child.style & ~HTMLStyle::Big) | HTMLStyle::Small;
            child.closing = u"SMALL";
            break;
        case Tag::Big:
            child.style = (child.style & ~HTMLStyle::Small) | HTMLStyle::Big;
            child.closing = u"BIG";
            break;
        case Tag::Div:
        case Tag::P:
            readAlign(t, nameEnd, gt, child);
            child.closing = tag->name;
            break;
        case Tag::Bq:
            child.colour = 480;
            // Indents add up: two nested BQ give 40.
            child.indent = std::min(child.indent + 20, kMarginLimit);
            child.closing = u"BQ";
            break;
        case Tag::H:
            // 0x3F00 covers the six heading bits, 0x100 to 0x2000, so an inner heading replaces
            // the outer.
            child.style = (child.style & ~0x3F00u) | tag->bit;
            child.closing = tag->name;
            break;
        case Tag::B:
        case Tag::I:
        case Tag::U:
            child.style |= tag->kind == Tag::B ? HTMLStyle::Bold : tag->kind == Tag::I ? HTMLStyle::Italic
                                                                                        : HTMLStyle::Underline;
            child.closing = tag->name;
            break;
        }
        if (tag->kind == Tag::Center || tag->kind == Tag::Div || tag->kind == Tag::P || tag->kind == Tag::Bq) {
            // The opening tag's '>' becomes a line break at the head of the element's first run; a
            // P around x gives one run of break, x, break.
            t[gt] = u'\n';
            runStart = gt;
        }
        open.push_back(child);
    }
    addRun(t.size());
}
