#pragma once
// Documents of the HTML subset the communication windows show: styled text runs and links parsed
// from UTF-16 text with a forgiving grammar, laid out and drawn into a 16-bit pixel buffer, with link
// hit tests and the caret mapping of the editing boxes.
#include "render/DrawItem.h"
#include "render/PixelFormat.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The style word of a run.
namespace HTMLStyle {
constexpr std::uint32_t Small = 0x2, Big = 0x4, Italic = 0x8, Bold = 0x10, Underline = 0x20, Em = 0x40,
                        Strong = 0x80, H1 = 0x100, H2 = 0x200, H3 = 0x400, H4 = 0x800, H5 = 0x1000, H6 = 0x2000,
                        Right = 0x4000, Center = 0x8000, Link = 0x10000;
}

// The flag word shared by a box and its document.
namespace HTMLBoxFlags {
constexpr int SingleLine = 0x1, ReadOnly = 0x2, NoScrollBar = 0x4, NoWrap = 0x8, CutWithDots = 0x10,
              PlainText = 0x20, NoLinks = 0x40, NoBorder = 0x80, ShrinkToFit = 0x100, ClickReports = 0x200,
              FirstRunOnly = 0x400, AllBold = 0x800, AllItalic = 0x1000, AltBorder = 0x2000;
}

struct HTMLRun {
    std::u16string text;
    int colour = -1; // -1: the document's text colour
    std::uint32_t style = 0;
    int link = -1;
    int indent = 0;
};

struct HTMLLink {
    static constexpr int kMaxRects = 50;
    std::u16string name;
    std::u16string address;
    bool internal = false;
    bool visited = false;
    int documentY = -1;
    std::vector<ScreenRect> rects; // from the last layout
};

// The addresses followed, one ring for the whole process.
class PageHistory {
public:
    static constexpr int kSize = 500;
    static void Add(const std::u16string& address);
    // Ignoring ASCII case.
    static bool Contains(const std::u16string& address);
    static void Free();
    static int Count();
    static int Position();
    // Within -1 .. count - 1; the web page window's Back walks it.
    static void SetPosition(int position);
    static const std::u16string& At(int slot);
};

class HTMLDocument {
public:
    static constexpr int kMaxRuns = 2000;
    static constexpr int kMaxLinks = 500;
    static constexpr int kMaxName = 255;
    static constexpr int kLineHeight = 18;

    HTMLDocument(const char16_t* text, int flags, int textColour);
    ~HTMLDocument();
    HTMLDocument(const HTMLDocument&) = delete;
    HTMLDocument& operator=(const HTMLDocument&) = delete;

    // Lays the document out into width x height pixels within clip (null: the whole buffer), scroll
    // rows above the clip's top, with the caret at anchor and the selection to end (-1 none). The full
    // height of the document, or 0 when nothing could be drawn.
    int Render(Color16* pixels, int width, int height, const ScreenRect* clip, int scroll, int anchor, int end,
               bool fillBackground);
    // address receives up to 255 units and a terminator (256 in all). -1 no link or an anchor not found,
    // the document y of a named anchor, else 1 for an internal link and 0 for another.
    int HitTestLink(int px, int py, char16_t* address);
    int PointToCaret(int px, int py, const ScreenRect* rect, int scroll) const;
    bool CaretPoint(int index, int& px, int& py, const ScreenRect* rect, int scroll) const;

    // Frees the ring of followed addresses (at exit).
    static void FreeVisitedLinks();

    int marginTop = 0, marginRight = 0, marginBottom = 0, marginLeft = 0;
    int textColour;
    int backgroundColour = 0;
    int linkColour = 0x001F;
    int visitedColour = 0x7C00;
    int flags;
    std::u16string title = u"QUENDARO ONLINE";
    std::vector<HTMLRun> runs;
    std::vector<HTMLLink> links;

private:
    void ParseHead(std::u16string& text);
    void ParseBody(std::u16string& text);
    void AddRun(std::u16string_view text, int colour, std::uint32_t style, int link, int indent);
};
