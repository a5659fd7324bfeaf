// HTML documents: the forgiving grammar, layout frames with the fixed-advance font (normal 6, big 8,
// small 4 pixels a character, a 6-pixel space), links, the history ring, caret mapping and hostile pages.
#include "comm/HtmlDocument.h"

#include "CommTestSupport.h"
#include "core/TextFunctions.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace HTMLStyle;
using HTMLBoxFlags::NoLinks, HTMLBoxFlags::PlainText, HTMLBoxFlags::AllBold, HTMLBoxFlags::AllItalic;

// The part of a run that the tables compare. The defaulted comparison covers each member, so a
// field left out of a table row is still asserted at its default: style 0, colour and link -1,
// indent 0.
struct R {
    std::u16string text;
    std::uint32_t style = 0;
    int colour = -1, link = -1, indent = 0;
    bool operator==(const R&) const = default;
};

// GoogleTest prints a mismatching run through this. Line feeds show as '|' and units from 128 up
// as '?', and the stream goes back to decimal after the style, so that colour, link and indent are
// not printed in hex.
std::ostream& operator<<(std::ostream& o, const R& r) {
    std::string t;
    for (char16_t c : r.text) t += c == u'\n' ? '|' : static_cast<char>(c < 128 ? c : '?');
    return o << "{\"" << t << "\" s=" << std::hex << r.style << std::dec << " c=" << r.colour << " l=" << r.link
             << " i=" << r.indent << "}";
}

std::vector<R> RunsOf(const HTMLDocument& d) {
    std::vector<R> out;
    for (const HTMLRun& r : d.runs) out.push_back({r.text, r.style, r.colour, r.link, r.indent});
    return out;
}

// Each row lists the complete runs of a page, empty ones included. A page that opens with a tag
// has an empty run first, because the tag starts a new run instead of changing the one before it.
TEST(HtmlParsing, TheGrammarTable) {
    // A closing tag that does not match the innermost open one keeps the style but splits the run:
    // in "<B>a<I>b</B>c</I>d" both b and c are bold and italic, and d is bold again. With nothing
    // open a closing tag ends the page, so "x</I>y" loses its y. Names such as BLOCKQUOTE, IMG and
    // UL get the style of their first letter. Quotes and a backslash keep a tag as plain text.
    struct Case {
        const char16_t* text;
        int flags;
        std::vector<R> runs;
    } cases[] = {
        {u"<B>bold</B> plain", 0, {{u""}, {u"bold", Bold}, {u" plain"}}},
        {u"x</I>y", 0, {{u"x"}}},
        {u"<B>a<I>b</B>c</I>d", 0, {{u""}, {u"a", Bold}, {u"b", Bold | Italic}, {u"c", Bold | Italic}, {u"d", Bold}}},
        {u"<B>a<BASEFONT SIZE=5>b</B>c</BASEFONT>d</B>e", 0,
         {{u""}, {u"a", Bold}, {u"b", Bold | Big}, {u"c", Bold | Big}, {u"d"}}},
        {u"<BIG>x</BIG>", 0, {{u""}, {u"x", Big}, {u""}}},
        {u"<BLOCKQUOTE>x</BLOCKQUOTE>", 0, {{u""}, {u"x", Bold}, {u""}}},
        {u"<IMG SRC=a>x", 0, {{u""}, {u"x", Italic}}},
        {u"<UL>x</I>y", 0, {{u""}, {u"x", Underline}, {u"y", Underline}}},
        {u"\"<B>\"x", 0, {{u"\"<B>\"x"}}},
        {u"\\<B>x", 0, {{u"\\<B>x"}}},
        {u"<BASEFONT SIZE=+1>x", 0, {{u""}, {u"x", Small}}},
        {u"<BASEFONT SIZE=-1>x", 0, {{u""}, {u"x", Small}}},
        {u"<BIG><BASEFONT SIZE=4>x", 0, {{u""}, {u"", Big}, {u"x"}}},
        {u"<BIG><BASEFONT SIZE>x", 0, {{u""}, {u"", Big}, {u"x"}}},
        {u"<BIG><BASEFONT SIZE=0>x", 0, {{u""}, {u"", Big}, {u"x", Big}}},
        {u"<BASEFONT SIZE=BIG COLOR=RED>x</B>y</BASEFONT>z", 0, {{u""}, {u"x", Big, 0x7C00}, {u"y", Big, 0x7C00}}},
        {u"<BODY>text</BODY>", NoLinks, {{u""}, {u"text", Bold}, {u""}}},
        {u"<HTML><HEAD><TITLE>t</TITLE></HEAD>more", NoLinks, {{u""}, {u""}, {u""}, {u"t"}}},
        {u"<CENTER>Title</CENTER>text", 0, {{u""}, {u"\nTitle\n", Center}, {u"text"}}},
        {u"<DIV ALIGN=right>r</DIV>", 0, {{u""}, {u"\nr\n", Right}, {u""}}},
        {u"<P ALIGN=\"RIGHT CENTER\">c</P>", 0, {{u""}, {u"\nc\n", Center}, {u""}}},
        {u"<CENTER><DIV ALIGN=LEFT>l</DIV></CENTER>", 0,
         {{u""}, {u"\n", Center}, {u"\nl\n"}, {u"\n", Center}, {u""}}},
        {u"<BQ>q</BQ>z", 0, {{u""}, {u"\nq\n", 0, 480, -1, 20}, {u"z"}}},
        {u"a<BR>b", 0, {{u"a"}, {u"\nb"}}},
        {u"<H2><H3>x</H3>y", 0, {{u""}, {u"", H2}, {u"x", H3}, {u"y", H2}}},
        {u"<STRONG><EM>x", 0, {{u""}, {u"", Strong}, {u"x", Em}}},
        {u"<A HREF=\"x\">a<A HREF=\"y\">b</A>c</A>d", 0, {{u""}, {u"a", Link, -1, 0}, {u"b", Link, -1, 0}, {u"c"}}},
        {u"<A HREF=\"x\">y</A>", NoLinks, {{u""}, {u"y"}}},
        {u"<A NAME=\"n\">y</A>", 0, {{u""}, {u"y", 0, -1, 0}, {u""}}},
        {u"<B>x</B>", PlainText, {{u"<B>x</B>"}}},
        {u"<I>x</I>", AllBold, {{u"", Bold}, {u"x", Bold | Italic}, {u"", Bold}}},
        {u"<B>x</B>", AllItalic, {{u"", Italic}, {u"x", Bold | Italic}, {u"", Italic}}},
        {u"a<B", 0, {{u"a"}}},
        {u"<A HREF=\"abc", 0, {{u""}}},
    };
    // Every row runs even after a mismatch, and the page's own text is the failure message.
    // Copying it into a narrow string works because the table's texts are ASCII.
    for (const Case& c : cases) {
        const HTMLDocument d(c.text, c.flags, 0x7FFF);
        EXPECT_EQ(RunsOf(d), c.runs) << std::string(c.text, c.text + WideLen(c.text));
    }
}

// Attribute values come with and without quotes, and as a hex colour, a colour name or a plain
// number. Attribute names match in either case, as the lower-case rightmargin shows.
TEST(HtmlParsing, HeadTitleBodyAttributesAndLinks) {
    const HTMLDocument page(u"<HTML><HEAD><TITLE>My page</TITLE></HEAD><BODY TEXT=\"#FF0000\" LINK=RED VLINK=992 "
                            u"BGCOLOR=blue LEFTMARGIN=12 TOPMARGIN=\"7\" rightmargin=3>hi</BODY>after",
                            0, 0x7FFF);
    EXPECT_EQ(page.title, u"My page");
    // The 24-bit FF0000 becomes the 15-bit 0x7C00: five bits a channel, with red in the highest
    // five.
    EXPECT_EQ(page.textColour, 0x7C00);
    EXPECT_EQ(page.linkColour, 0x7C00);
    // A decimal number is taken as the 15-bit colour itself and is not converted.
    EXPECT_EQ(page.visitedColour, 992);
    EXPECT_EQ(page.backgroundColour, 0x001F);
    // BOTTOMMARGIN is missing from the tag, so that margin stays at 0.
    EXPECT_EQ((std::vector<int>{page.marginLeft, page.marginTop, page.marginRight, page.marginBottom}),
              (std::vector<int>{12, 7, 3, 0}));
    // Exactly one run is left: the head goes into the title and leaves no run, and the text after
    // the closing BODY tag is dropped.
    EXPECT_EQ(RunsOf(page), std::vector<R>{{u"hi"}});

    // Without a BODY tag the text colour is the constructor's last argument, and the link and
    // visited colours have fixed defaults, blue and red.
    const HTMLDocument plain(u"no head", 0, 0x1234);
    EXPECT_EQ(plain.title, u"QUENDARO ONLINE");
    EXPECT_EQ(plain.textColour, 0x1234);
    EXPECT_EQ(plain.linkColour, 0x001F);
    EXPECT_EQ(plain.visitedColour, 0x7C00);

    const HTMLDocument open(u"<BODY TEXT=RED", 0, 0x1234);
    EXPECT_EQ(RunsOf(open), std::vector<R>{{u""}}) << "a BODY tag without its end leaves an empty body";

    // The title is cut, not refused: 300 units go in and the first 255 are kept.
    const std::u16string longTitle(300, u't');
    const HTMLDocument titled((u"<TITLE>" + longTitle + u"</TITLE>").c_str(), 0, 0);
    EXPECT_EQ(titled.title.size(), 255u);

    // After the compiler has read the literal, the name attribute holds a backslash before its
    // inner quote. The backslash keeps that quote from ending the value and is itself removed,
    // which leaves to"p.
    const std::u16string linkPage = u"<A NAME=\"to\\\"p\">T</A><A INT HREF=\"page.html\">go</A><A HREF=\"" +
                                    std::u16string(400, u'h') + u"\">long</A>";
    const HTMLDocument links(linkPage.c_str(), 0, 0);
    // An ASSERT, because the lines below index the vector and must not run if a link is absent.
    ASSERT_EQ(links.links.size(), 3u);
    EXPECT_EQ(links.links[0].name, u"to\"p");
    EXPECT_EQ(links.links[0].address, u"");
    // INT stands alone without a value; its presence marks the link as internal.
    EXPECT_TRUE(links.links[1].internal);
    EXPECT_EQ(links.links[1].address, u"page.html");
    // Addresses have the same limit as titles, 255 units, so with a terminator they fit the
    // 256-unit buffers given to HitTestLink.
    EXPECT_EQ(links.links[2].address.size(), 255u);
    // Run 0 is the empty start, run 1 is the T, run 2 is the empty run after the first closing
    // tag, so "go" is run 3. Its link field is the index into links.
    EXPECT_EQ(links.runs[3].style, Link);
    EXPECT_EQ(links.runs[3].link, 1);
    // The vertical place of a link is known only after a Render; until then it is -1.
    EXPECT_EQ(links.links[1].documentY, -1);
}

TEST(HtmlParsing, TheRunAndLinkLimitsDropTheRestSilently) {
    std::u16string many;
    // One link more than the limit of 500. Two runs a link make about a thousand runs, so the run
    // limit of 2000 does not interfere here.
    for (int i = 0; i < 501; ++i) many += u"<A HREF=\"x\">l</A>";
    const HTMLDocument d(many.c_str(), 0, 0);
    EXPECT_EQ(d.links.size(), 500u);
    EXPECT_EQ(d.runs.back().text, u"l") << "the content of a dropped link tag stays";
    EXPECT_EQ(d.runs.back().link, -1);

    std::u16string runs;
    // Each piece adds a bold run and the empty run after it, so the page would need 3001 runs;
    // parsing keeps the first 2000.
    for (int i = 0; i < 1500; ++i) runs += u"<B>x</B>";
    const HTMLDocument r(runs.c_str(), 0, 0);
    EXPECT_EQ(r.runs.size(), 2000u);
}

// A buffer with a guard colour; what the tests read back from it.
struct Page {
    int width, height;
    std::vector<Color16> pixels;
    // The buffer is one block of rows without padding, width * height pixels, all set to fill, so
    // a pixel that differs was drawn.
    Page(int w, int h, Color16 fill = 0) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    // There is no range check: x and y must lie inside the page, or the index reaches another row
    // or leaves the vector.
    Color16 at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // Row y as '#' for ink (anything but the fill) and '.'.
    std::string row(int y, Color16 fill = 0) const {
        // Any colour other than the fill counts as ink, so a row string checks shape and position
        // only. Tests that care about the colour read the pixel with at().
        std::string s;
        for (int x = 0; x < width; ++x) s += at(x, y) != fill ? '#' : '.';
        return s;
    }
};

// A row of width pixels with glyph blocks of 5 (normal font) for the letters of text from x on.
std::string Blocks(int width, int x, std::u16string_view text, int glyph = 5, int advance = 6) {
    std::string s(static_cast<std::size_t>(width), '.');
    for (char16_t c : text) {
        // A space leaves its pixels empty but still advances. For "a b" from 0 the blocks cover 0
        // to 4 and 12 to 16.
        if (c != u' ')
            for (int i = 0; i < glyph && x + i < width; ++i) s[static_cast<std::size_t>(x + i)] = '#';
        x += advance;
    }
    return s;
}

// Draws with the whole page as the clip, without filling, and by default with neither caret nor
// selection. The result is the height of the laid-out document, margins included, not the height
// of the buffer.
int Draw(HTMLDocument& d, Page& p, int scroll = 0, int anchor = -1, int end = -1) {
    return d.Render(p.pixels.data(), p.width, p.height, nullptr, scroll, anchor, end, false);
}

TEST(HtmlLayout, WrappingAlignmentAndTheQuoteIndent) {
    commtest::Start();
    // The space width is a global setting of the text functions. The expected rows count on 6
    // pixels, the same as a normal letter.
    UnicodeSetSpaceWidth(6);
    const int glyphRow = 5; // inside every block (rows 3 to 12 of a line)
    {
        // "aaa bbb" needs 42 of the 60 pixels and " ccc" would make it 66, so the third word
        // wraps. Two lines of 18 give the 36 below.
        HTMLDocument d(u"aaa bbb ccc", 0, 0x7FFF);
        Page p(60, 54);
        EXPECT_EQ(Draw(d, p), 36);
        EXPECT_EQ(p.row(glyphRow), Blocks(60, 0, u"aaa bbb"));
        EXPECT_EQ(p.row(18 + glyphRow), Blocks(60, 0, u"ccc"));
        EXPECT_EQ(p.at(0, glyphRow), 0x7FFF);
    }
    {
        // CENTER puts line feeds round its text, but the one at the very top must not produce an
        // empty line. The text is 12 wide, so it starts at (60 - 12 - 1) / 2 = 23.
        HTMLDocument centre(u"<CENTER>ab</CENTER>cd", 0, 0x7FFF);
        Page p(60, 54);
        EXPECT_EQ(Draw(centre, p), 36) << "no empty line above the centred one";
        EXPECT_EQ(p.row(glyphRow), Blocks(60, (60 - 12 - 1) / 2, u"ab"));
        EXPECT_EQ(p.row(18 + glyphRow), Blocks(60, 0, u"cd"));
        // Right alignment also keeps one pixel free at the edge: 60 - 12 - 1 = 47.
        HTMLDocument right(u"<DIV ALIGN=RIGHT>ab</DIV>", 0, 0x7FFF);
        Page q(60, 54);
        Draw(right, q);
        EXPECT_EQ(q.row(glyphRow), Blocks(60, 60 - 12 - 1, u"ab"));
    }
    {
        // An indent of 20 leaves 40 pixels. "aaaa bbbb" needs 54 and breaks; "cc dd" takes 30 and
        // " ee" would make 48, so "ee ff" goes to a fourth line, which is back at 0.
        HTMLDocument quote(u"<BQ>aaaa bbbb</BQ>cc dd ee ff", 0, 0x7FFF);
        Page p(60, 90);
        EXPECT_EQ(Draw(quote, p), 4 * 18);
        EXPECT_EQ(p.row(glyphRow), Blocks(60, 20, u"aaaa"));
        EXPECT_EQ(p.row(18 + glyphRow), Blocks(60, 20, u"bbbb"));
        EXPECT_EQ(p.row(36 + glyphRow), Blocks(60, 20, u"cc dd")) << "the line after the quote keeps its indent";
        EXPECT_EQ(p.row(54 + glyphRow), Blocks(60, 0, u"ee ff"));
        EXPECT_EQ(p.at(20, glyphRow), 480);
    }
    {
        // Margins and the one-line flag: line feeds are not shown and nothing wraps.
        HTMLDocument d(u"<BODY LEFTMARGIN=6 TOPMARGIN=2 BOTTOMMARGIN=3>ab\ncd ef gh ij</BODY>", HTMLBoxFlags::SingleLine,
                       0x7FFF);
        Page p(60, 40);
        // One line of 18 plus the top and bottom margins of 2 and 3.
        EXPECT_EQ(Draw(d, p), 18 + 2 + 3);
        // The line feed takes no room, so b and c are neighbours. From 6 on, the g covers 54 to 58
        // and the h would begin at 60, past the edge, where both the drawing and Blocks stop.
        EXPECT_EQ(p.row(2 + glyphRow), Blocks(60, 6, u"abcd ef gh"));
    }
}

TEST(HtmlLayout, ThreeDotsEndALineTooWideAndALineThatFitsIsWhole) {
    commtest::Start();
    // Seven letters take 42 pixels and three dots 18, exactly the 60 available; an eighth letter
    // would need 66. The second line is 30 wide and must stay without dots.
    HTMLDocument cut(u"abcdefghijklmnopqrst\nabcde", HTMLBoxFlags::CutWithDots, 0x7FFF);
    Page p(60, 40);
    EXPECT_EQ(Draw(cut, p), 36);
    // A dot has ink only in its lower rows. Row 5 therefore shows the letters alone, and row 11
    // shows letters and dots together.
    EXPECT_EQ(p.row(5), Blocks(60, 0, u"abcdefg")) << "seven letters";
    EXPECT_EQ(p.row(11), Blocks(60, 0, u"abcdefg...")) << "then exactly three dots";
    EXPECT_EQ(p.row(18 + 5), Blocks(60, 0, u"abcde"));
    EXPECT_EQ(p.row(18 + 11), Blocks(60, 0, u"abcde"));
}

TEST(HtmlLayout, ARunThatDoesNotFitIsDrawnOneSizeSmaller) {
    commtest::Start();
    // The size goes down step by step until the run is narrower than the 60 pixels. Twelve big
    // letters need 96, in normal size still 72, and end up small at 48.
    struct Case {
        const char16_t* text;
        std::string row;
    } cases[] = {
        {u"aaaaaaaaa", Blocks(60, 0, u"aaaaaaaaa")},                     // 54 fits
        {u"aaaaaaaaaa", Blocks(60, 0, u"aaaaaaaaaa", 3, 4)},             // 60 does not: small
        {u"<BIG>aaaaaaa</BIG>", Blocks(60, 0, u"aaaaaaa", 7, 8)},        // 56 fits big
        {u"<BIG>aaaaaaaa</BIG>", Blocks(60, 0, u"aaaaaaaa")},            // 64: normal, 48
        {u"<BIG>aaaaaaaaaaaa</BIG>", Blocks(60, 0, u"aaaaaaaaaaaa", 3, 4)}, // 72 and 72: small
    };
    for (const Case& c : cases) {
        // NoWrap belongs to the case: the run has to stay on one line for its whole width to be
        // measured against the page.
        HTMLDocument d(c.text, HTMLBoxFlags::ShrinkToFit | HTMLBoxFlags::NoWrap, 0x7FFF);
        Page p(60, 20);
        Draw(d, p);
        EXPECT_EQ(p.row(5), c.row) << std::string(c.text, c.text + WideLen(c.text));
    }
}

TEST(HtmlLayout, CaretAndSelectionAreInvertedInBothFormats) {
    commtest::Start();
    // The same page is drawn with 15-bit and with 16-bit pixels, since the inversion must flip
    // just the bits that the format uses.
    for (bool wide : {false, true}) {
        cfg::use565 = wide;
        const Color16 mask = wide ? 0xFFFF : 0x7FFF;
        const Color16 ink = wide ? Widen555To565(0x7C00) : 0x7C00;
        HTMLDocument d(u"abc", 0, 0x7C00);
        Page caret(40, 20);
        // An anchor equal to the end is a caret, not a selection. Position 1 lies at x = 6, and
        // the caret is one pixel wide: columns 5 and 7 keep their colours.
        Draw(d, caret, 0, 1, 1);
        EXPECT_EQ(caret.at(6, 0), mask) << "the caret before the second character, all 18 rows";
        EXPECT_EQ(caret.at(6, 17), mask);
        EXPECT_EQ(caret.at(6, 5), static_cast<Color16>(~ink & mask));
        EXPECT_EQ(caret.at(5, 0), 0);
        EXPECT_EQ(caret.at(7, 5), ink);

        Page end(40, 20);
        // An end of -1 also means a caret. Position 3 is one past the last character, at 3 * 6 =
        // 18.
        Draw(d, end, 0, 3, -1);
        EXPECT_EQ(end.at(18, 0), mask) << "a caret after the last character";

        Page selection(40, 20);
        // Positions 0 and 1 are selected, the end being exclusive, so the box covers columns 0 to
        // 11 over all 18 rows.
        Draw(d, selection, 0, 0, 2);
        EXPECT_EQ(selection.at(5, 0), 1) << "an empty pixel of the box becomes 1";
        EXPECT_EQ(selection.at(0, 5), static_cast<Color16>(~ink & mask));
        EXPECT_EQ(selection.at(11, 17), 1);
        EXPECT_EQ(selection.at(12, 5), ink) << "the third character is not selected";
        EXPECT_EQ(selection.at(12, 0), 0);
    }
    // The pixel format is global; left on, it would change the colours that later tests expect.
    cfg::use565 = false;
}

TEST(HtmlLinks, ALinkWrappedOverThreeLinesHasThreeRectanglesAndAt50TheRestAreNotRecorded) {
    commtest::Start();
    // Each word is 42 wide and two with their space are 90, so every word gets its own line and
    // the link one rectangle a line.
    HTMLDocument d(u"<A HREF=\"x\">aaaaaaa bbbbbbb ccccccc</A>", 0, 0x7FFF);
    Page p(60, 60);
    Draw(d, p);
    ASSERT_EQ(d.links[0].rects.size(), 3u);
    // Left, top, right and bottom of the second line. The right edge is 7 * 6 = 42, so the space
    // at the break is not part of the clickable area.
    EXPECT_EQ(d.links[0].rects[1], (ScreenRect{0, 18, 42, 36}));
    EXPECT_EQ(d.links[0].documentY, 0);
    for (int line = 0; line < 3; ++line) {
        // Filled beforehand, so that the checks see HitTestLink write the buffer: the address on a
        // hit, an empty string on a miss.
        char16_t address[256] = u"junk";
        EXPECT_EQ(d.HitTestLink(10, line * 18 + 9, address), 0) << line;
        EXPECT_EQ(std::u16string(address), u"x");
    }
    char16_t address[256] = u"junk";
    EXPECT_EQ(d.HitTestLink(50, 9, address), -1);
    EXPECT_EQ(address[0], 0);
    // Row 14 is below the letter blocks, which end at row 12, so ink there can only be the
    // underline.
    EXPECT_EQ(p.at(0, 14), 0x001F) << "links are underlined in the link colour";

    std::u16string tall = u"<A HREF=\"y\">";
    for (int i = 0; i < 60; ++i) tall += u"a\n";
    HTMLDocument longLink((tall + u"</A>").c_str(), 0, 0x7FFF);
    Page q(60, 60);
    // The page is 60 pixels high but the link has 60 lines. Rectangles are recorded for lines
    // below the buffer as well, up to the limit of 50.
    Draw(longLink, q);
    EXPECT_EQ(longLink.links[0].rects.size(), 50u);
    EXPECT_EQ(longLink.HitTestLink(2, 49 * 18 + 9, nullptr), 0);
    EXPECT_EQ(longLink.HitTestLink(2, 50 * 18 + 9, nullptr), -1) << "the 51st segment is not clickable";
}

TEST(HtmlLinks, AnchorsHistoryAndVisitedColours) {
    commtest::Start();
    // The history is static and shared by all documents, so entries of earlier tests must go
    // before anything is counted.
    HTMLDocument::FreeVisitedLinks();
    HTMLDocument d(u"x<BR>y<BR><A NAME=\"top\">T</A><BR><A HREF=\"#TOP\">up</A> <A HREF=\"#none\">no</A>", 0, 0x7FFF);
    Page p(80, 80);
    Draw(d, p, 0);
    char16_t address[256] = u"junk";
    // For an address that begins with '#', the result is no link index but the document position
    // to scroll to: T is on the third line, 2 * 18 = 36. Names match without regard to case, and
    // the jump adds nothing to the history.
    EXPECT_EQ(d.HitTestLink(2, 3 * 18 + 9, address), 36) << "the named link's line";
    EXPECT_EQ(address[0], 0);
    EXPECT_EQ(PageHistory::Count(), 0);
    EXPECT_EQ(d.HitTestLink(20, 3 * 18 + 9, address), -1);

    // Fills all 500 places. Only 26 different names occur, so the count also shows that repeated
    // addresses are added again.
    for (int i = 0; i < 500; ++i) PageHistory::Add(u"page" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
    HTMLDocument pages(u"<A HREF=\"seen\">s</A> <A HREF=\"fresh\" INT>f</A>", 0, 0x7FFF);
    // Added after the document was parsed and in capitals: the history is consulted later than
    // parsing, and case does not matter.
    PageHistory::Add(u"SEEN");
    EXPECT_EQ(PageHistory::At(0), u"SEEN") << "the 501st address overwrites the first";
    EXPECT_EQ(PageHistory::Position(), 499);
    EXPECT_EQ(PageHistory::Count(), 501);
    Page q(80, 20);
    Draw(pages, q);
    EXPECT_EQ(q.at(0, 5), 0x7C00) << "an address in the history is drawn visited";
    EXPECT_EQ(q.at(12, 5), 0x001F);
    // The s takes 0 to 5 and the space 6 to 11, so 13 is on the f. The hit returns index 1 and
    // marks the link visited, but the page shows it only after the next Draw.
    EXPECT_EQ(pages.HitTestLink(13, 5, address), 1);
    EXPECT_EQ(std::u16string(address), u"fresh");
    EXPECT_TRUE(pages.links[1].visited);
    Draw(pages, q);
    EXPECT_EQ(q.at(12, 5), 0x7C00);

    HTMLDocument::FreeVisitedLinks();
    EXPECT_EQ(PageHistory::Count(), 0);
    EXPECT_EQ(PageHistory::Position(), -1);
    EXPECT_FALSE(PageHistory::Contains(u"seen"));
}

TEST(HtmlCaret, MappingBetweenPointsAndPositions) {
    commtest::Start();
    // A box of 60 by 60 whose corner is not at 0, so that a forgotten offset shows in each result.
    const ScreenRect rect{10, 20, 70, 80};
    struct Point {
        int x, y;
        bool operator==(const Point&) const = default;
    };
    // Starts from -1, -1, so a CaretPoint that succeeds without writing the point is noticed too.
    const auto caretPoint = [&](const HTMLDocument& d, int index) {
        Point p{-1, -1};
        EXPECT_TRUE(d.CaretPoint(index, p.x, p.y, &rect, 0));
        return p;
    };
    // The line feed has a position of its own: a 0, b 1, line feed 2, c 3, d 4, and 5 is the end.
    // No Render is needed before the mapping.
    const HTMLDocument lines(u"ab\ncd", 0, 0x7FFF);
    EXPECT_EQ(caretPoint(lines, 0), (Point{10, 20}));
    EXPECT_EQ(caretPoint(lines, 2), (Point{22, 20}));
    EXPECT_EQ(caretPoint(lines, 3), (Point{10, 38}));
    EXPECT_EQ(caretPoint(lines, 5), (Point{22, 38}));
    struct Case {
        int x, y, caret;
    } cases[] = {
        {11, 21, 0}, {17, 21, 1}, {50, 21, 2}, // right of the line: its line feed
        {11, 40, 3}, {11, 5, -1},              // above the first line
        {11, 200, 5},                          // below the last
    };
    for (const Case& c : cases) EXPECT_EQ(lines.PointToCaret(c.x, c.y, &rect, 0), c.caret) << c.x << "," << c.y;
    // The point is above the box, but the scroll is added: 5 - 20 + 18 = 3, which is inside the
    // first line.
    EXPECT_EQ(lines.PointToCaret(11, 5, &rect, 18), 0) << "scrolled";

    // The line feed has no width here but keeps its position, so c is still 3 although it is drawn
    // third, at 10 + 12.
    const HTMLDocument single(u"ab\ncd", HTMLBoxFlags::SingleLine, 0x7FFF);
    EXPECT_EQ(caretPoint(single, 3), (Point{22, 20})) << "line feeds are ignored";
    EXPECT_EQ(single.PointToCaret(23, 21, &rect, 0), 3);
    EXPECT_EQ(single.PointToCaret(11, 40, &rect, 0), 5);

    // The space at the break is position 7 and the second line starts at 8, so position 9 is one
    // letter in: 10 + 6.
    const HTMLDocument wrapped(u"aaaaaaa bbbbbbb", 0, 0x7FFF);
    EXPECT_EQ(caretPoint(wrapped, 9), (Point{16, 38}));
    EXPECT_EQ(wrapped.PointToCaret(69, 21, &rect, 0), 7) << "the break that ends the line";

    const HTMLDocument empty(u"", HTMLBoxFlags::PlainText, 0x7FFF);
    EXPECT_EQ(empty.PointToCaret(40, 40, &rect, 0), 0);
    EXPECT_EQ(caretPoint(empty, 0), (Point{10, 20}));

    // Read-only text has no caret in either direction, nor has a call without a rectangle or with
    // a negative position.
    const HTMLDocument readOnly(u"ab", HTMLBoxFlags::ReadOnly, 0x7FFF);
    int x = 0, y = 0;
    EXPECT_FALSE(readOnly.CaretPoint(0, x, y, &rect, 0));
    EXPECT_EQ(readOnly.PointToCaret(11, 21, &rect, 0), -1);
    EXPECT_FALSE(lines.CaretPoint(0, x, y, nullptr, 0));
    EXPECT_FALSE(lines.CaretPoint(-1, x, y, &rect, 0));
    EXPECT_EQ(lines.PointToCaret(11, 21, nullptr, 0), -1);
}

// Renders into the middle of a guarded buffer and checks nothing outside the clip changed.
void RenderGuarded(HTMLDocument& d, const ScreenRect& clip, int scroll, int anchor, int end, bool fill) {
    constexpr int w = 90, h = 70;
    constexpr Color16 guard = 0x5A5A;
    std::vector<Color16> pixels(static_cast<std::size_t>(w) * h, guard);
    d.Render(pixels.data(), w, h, &clip, scroll, anchor, end, fill);
    // The raw clip goes to Render; only this expectation is clamped to the buffer. A clip with its
    // edges swapped gives an empty area, so then no pixel at all may change.
    const ScreenRect c{std::clamp(clip.left, 0, w), std::clamp(clip.top, 0, h), std::clamp(clip.right, 0, w),
                       std::clamp(clip.bottom, 0, h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!(x >= c.left && x < c.right && y >= c.top && y < c.bottom)) {
                // A fatal check inside a helper leaves only the helper. The caller goes on and has
                // to ask HasFatalFailure itself.
                ASSERT_EQ(pixels[static_cast<std::size_t>(y) * w + x], guard) << x << "," << y;
            }
    char16_t address[256];
    // The results of these three calls are not looked at: they only have to return for any clip,
    // scroll and position.
    d.HitTestLink(clip.left + 3, clip.top + 3, address);
    int x = 0, y = 0;
    d.CaretPoint(anchor, x, y, &clip, scroll);
    d.PointToCaret(clip.left + 5, clip.top + 5, &clip, scroll);
}

TEST(HtmlHostile, PagesThatTryToWriteOutsideTheBuffer) {
    commtest::Start();
    std::u16string tall;
    // Uses up the link limit exactly and asks for more than the 2000 runs, so this layout works on
    // a truncated page.
    for (int i = 0; i < 500; ++i) tall += u"<A HREF=\"l\">line</A> <B>bold</B><BR>";
    HTMLDocument tallPage(tall.c_str(), 0, 0x7FFF);
    // Offsets within a line, far down the page, before its start, and INT_MAX, to which nothing
    // can be added without overflow.
    for (int scroll : {0, 7, 17, 100, 5000, 9000, INT_MAX, -50})
        RenderGuarded(tallPage, {20, 10, 70, 60}, scroll, 3, 40, true);

    // One value does not fit 32 bits, one fits only unsigned, and two are the largest int, so
    // reading the number and adding margins to the height are both strained.
    HTMLDocument margins(u"<BODY LEFTMARGIN=99999999999 TOPMARGIN=2147483647 RIGHTMARGIN=4000000000 "
                         u"BOTTOMMARGIN=2147483647>text</BODY>",
                         0, 0x7FFF);
    RenderGuarded(margins, {20, 10, 70, 60}, 0, 0, 4, true);
    // The margin puts the text 40 pixels left of the clip's edge at 20, which is outside the
    // buffer itself.
    HTMLDocument negative(u"<BODY LEFTMARGIN=-40 RIGHTMARGIN=-40>text that runs wide and wraps</BODY>", 0, 0x7FFF);
    RenderGuarded(negative, {20, 10, 70, 60}, 0, 0, 4, true);

    // Ten thousand levels are five times the run limit. The closing tags match only the first
    // kind, so the other kinds also meet a long series of wrong ones.
    for (const char16_t* open : {u"<B>", u"<BQ>", u"<CENTER>", u"<A HREF=\"x\">", u"<BASEFONT SIZE=9>", u"<H1>"}) {
        std::u16string nested;
        for (int i = 0; i < 10000; ++i) nested += open;
        nested += u"deep text";
        for (int i = 0; i < 10000; ++i) nested += u"</B>";
        HTMLDocument deep(nested.c_str(), 0, 0x7FFF);
        RenderGuarded(deep, {20, 10, 70, 60}, 0, 2, 5, false);
    }
    // Each text ends inside a tag, a quoted value or after an escape, where a search for the
    // closing character must stop at the terminator.
    for (const char16_t* unclosed : {u"<A HREF=\"abc", u"x<A NAME=\"", u"<A HREF=\"", u"<BODY", u"<", u"\\", u"\""}) {
        HTMLDocument d(unclosed, 0, 0x7FFF);
        RenderGuarded(d, {0, 0, 90, 70}, 0, 1, 1, true);
    }
    RenderGuarded(tallPage, {-30, -30, 500, 500}, 3, 0, 0, true);
    // Left is greater than right and top greater than bottom, so the whole buffer has to keep its
    // guard colour.
    RenderGuarded(tallPage, {60, 50, 10, 5}, 3, 0, 0, true);
}

TEST(HtmlHostile, SeededRandomPages) {
    commtest::Start();
    static constexpr const char16_t* kPieces[] = {
        u"<B>",  u"</B>",     u"<I>",          u"<A HREF=\"", u"<A NAME=\"", u"\">", u"</A>",  u"<BR>",
        u"<BQ>", u"</BQ>",    u"<CENTER>",     u"</CENTER>",  u"<DIV ALIGN=RIGHT>", u"</DIV>", u"<P>",   u"\"",
        u"\\",   u"<BASEFONT SIZE=", u"COLOR=#", u"<BODY TOPMARGIN=", u"</BODY>", u"<TITLE>", u"</",    u">",
        u" ",    u"\n",       u"word",         u"\u4E00\u4E00", u"x",      u"#top", u"<SMALL>", u"<BIG>"};
    // The seed is fixed and the numbers are reduced with % instead of a library distribution, so
    // every run builds the same pages. An extra call to random() changes all that follow it.
    std::mt19937 random(20261215);
    for (int iteration = 0; iteration < 300; ++iteration) {
        std::u16string page;
        const int pieces = static_cast<int>(random() % 60);
        for (int i = 0; i < pieces; ++i) page += kPieces[random() % std::size(kPieces)];
        const int flags = static_cast<int>(random() % 0x4000);
        HTMLDocument d(page.c_str(), flags, 0x7FFF);
        // Values from -25 to 114 in a buffer of 90 by 70: clips that overhang, miss the buffer or
        // have swapped edges all occur. The braces below evaluate the four calls from left to
        // right.
        const auto coordinate = [&] { return static_cast<int>(random() % 140) - 25; };
        const ScreenRect clip{coordinate(), coordinate(), coordinate(), coordinate()};
        const int scroll = static_cast<int>(random() % 400) - 20;
        const int anchor = static_cast<int>(random() % 80) - 2, end = static_cast<int>(random() % 80) - 2;
        RenderGuarded(d, clip, scroll, anchor, end, random() % 2);
        // Stops at the first bad page and names its iteration, since the pixel message alone does
        // not tell which page it was.
        if (HasFatalFailure()) {
            ADD_FAILURE() << "iteration " << iteration;
            return;
        }
    }
}

} // namespace
