#pragma once
// Windows of the server's own design (0xB0): a layout of brace commands becomes a tree of elements
// in pages and groups, drawn into the gump's frame bitmap; presses, releases and keys change the
// elements, and the reply (0xB1) reports the button, the switches that are on and every entry's text.
#include "gumps/Gump.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class GenericGump;
class GenericGumpPaint;
class HTMLBox;

class GenericGumpElement {
public:
    enum Kind : std::int32_t {
        Group = 0,
        GumpPicture = 1,
        TilePicture = 2,
        ResizableFrame = 3,
        Text = 4,
        Button = 5,
        CheckBox = 6,
        RadioButton = 7,
        TextEntry = 8,
        CroppedText = 9,
        HtmlBox = 10,
    };
    enum ButtonFlags : std::int32_t { ReplyButton = 1, PageButton = 2 };
    static constexpr int kEntryLimit = 239;

    explicit GenericGumpElement(Kind elementKind) : kind(elementKind) {}
    virtual ~GenericGumpElement() = default;
    GenericGumpElement(const GenericGumpElement&) = delete;
    GenericGumpElement& operator=(const GenericGumpElement&) = delete;

    // Paints the element itself during the gump's rebuild; the rebuild walks the children.
    virtual void Render(GenericGump& gump);
    // The element under the point (gump coordinates), a child before the element itself; null for none.
    virtual GenericGumpElement* HitTest(int px, int py);
    virtual void OnHover(int px, int py) { (void)px, (void)py; }
    // 1 to go on with the next top-level element, 0 to stop (the gump replied).
    virtual int OnMouseDown(int px, int py, GenericGump& gump);
    virtual int OnMouseUp(int px, int py, GenericGump& gump);

    // What a text kind draws: a cropped text cut to fit with "...", a focused entry with its caret.
    std::u16string ShownText() const;
    bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    // A child shows with page 0 or its group's page.
    bool ShowsChild(const GenericGumpElement& child) const { return child.page == 0 || child.page == groupPage; }
    void AddChild(std::unique_ptr<GenericGumpElement> child);

    GenericGumpElement* parentGroup = nullptr;
    std::int32_t page = 0;
    std::int32_t groupPage = 1;
    std::int32_t groupNumber = 0;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::int32_t art = 0;
    std::int32_t secondArt = 0;
    std::vector<std::unique_ptr<GenericGumpElement>> children; // creation order
    std::int32_t kind;
    std::u16string text;
    std::int32_t buttonFlags = 0;
    std::int32_t id = 0;
    std::int32_t parameter = 0;
    std::int32_t state = 0;
};

class GenericGumpHtmlElement : public GenericGumpElement {
public:
    // The box is made as a child gump of the generic gump, which deletes it.
    GenericGumpHtmlElement(GenericGump& gump, int boxX, int boxY, int boxWidth, int boxHeight,
                           const std::u16string& content, bool background, bool scrollBar);

    void Render(GenericGump& gump) override;
    GenericGumpElement* HitTest(int px, int py) override;
    void OnHover(int px, int py) override;
    int OnMouseDown(int px, int py, GenericGump& gump) override;
    int OnMouseUp(int px, int py, GenericGump& gump) override;
    void Show(bool shown);

    HTMLBox* box = nullptr;
    ScreenRect rect{};

private:
    bool BoxLive() const;
};

class GenericGump : public CGump {
public:
    // The frame grows no further; elements past it are clipped.
    static constexpr int kMaxFrameSide = 4096;
    // Longer commands are cut.
    static constexpr std::size_t kMaxCommand = 1023;
    // The reply's length field is 16 bits.
    static constexpr std::size_t kMaxReply = 0xFFFF;
    // Pixels (and characters of text walked) one rebuild works through at most: one frame of the
    // largest size. Elements past it are not drawn.
    static constexpr std::size_t kMaxRebuildWork = std::size_t{kMaxFrameSide} * kMaxFrameSide;
    // Text units the HTML boxes of one gump hold in all: each box lays its whole text out when it is
    // made and at every change. The boxes of a layout past it are dropped.
    static constexpr std::size_t kMaxHtmlText = std::size_t{1} << 18;
    // Bytes the elements of one gump hold at most (their texts and HTML boxes with their bitmaps);
    // the elements of a layout past it are dropped.
    static constexpr std::size_t kMaxElementBytes = std::size_t{64} << 20;

    // Linked at top level at (x, y) when made; the layout and texts are copied as needed.
    GenericGump(int gumpX, int gumpY, std::string_view layout, std::span<const std::u16string> texts,
                std::uint32_t gumpSerial, std::uint32_t typeId);
    ~GenericGump() override;

    // Elements go last to first into the pixels no later element has painted, so one under later ones
    // paints nothing.
    void Rebuild();
    // After a change of the element's state: only its part of the frame is painted anew (last to first
    // as in a rebuild), in the frame it has.
    void Redraw(const GenericGumpElement& changed);
    void GrowFrame(int newWidth, int newHeight);
    // Sends nothing without a connection or for serial 0.
    void SendReply(int buttonId);
    // The reply with the button, then the gump goes, when the type id is this gump's.
    void CloseById(std::uint32_t typeId, int buttonId);
    void OnFocusLost();
    // The reply, then the gump goes (once; a second call does nothing).
    void ReplyAndClose(int buttonId);

    // The first element of the tree (depth-first, each before its children) carrying the group
    // number; null when none does.
    GenericGumpElement* FindGroup(int number);
    bool ShowsTopLevel(const GenericGumpElement& element) const {
        return element.page == 0 || element.page == currentPage;
    }

    bool IsGenericGump() const override { return true; }
    bool IsClosable() const override { return disposable != 0; }
    bool IsPointInside(int px, int py) override;
    void OnLButtonDown(int px, int py) override;
    void OnLButtonUp(int px, int py) override;
    void OnRButtonUp(int px, int py) override;
    void HandleMouseMove(int px, int py) override;
    void HandleMouseDrag(int px, int py) override;
    void OnKey(int key) override;
    void OnTextFocusLost() override { OnFocusLost(); }

    std::int32_t currentPage = 1;
    std::int32_t pressed = 0;
    std::int32_t movable = 1;
    std::int32_t disposable = 1;
    std::int32_t closable = 1;
    std::uint32_t serial = 0;
    std::uint32_t gumpTypeId = 0;
    std::vector<std::unique_ptr<GenericGumpElement>> elements;
    GenericGumpElement* pressedElement = nullptr;
    GenericGumpElement* focusedEntry = nullptr;
    // While a press or a release goes to every element under it, their rebuilds come to one at its end.
    bool rebuildsHeld = false;
    bool rebuildHeld = false;
    // Set by the one reply the gump sends.
    bool replied = false;
    // What the last rebuild (or redraw) worked through and the pixels of the frame it painted anew,
    // how many were made, what the elements hold, the text units measured while parsing, and the text
    // units of the HTML boxes.
    std::size_t rebuildWork = 0;
    std::size_t repaintedArea = 0;
    std::size_t rebuilds = 0;
    std::size_t elementBytes = 0;
    std::size_t measuredUnits = 0;
    std::size_t htmlText = 0;
    // What the last whole rebuild worked through, and the pixels of the frame that shows every page
    // at once (no page's frame is larger): what the gump holds among the open ones.
    std::size_t frameWork = 0;
    std::size_t fullFrameArea = 0;
    // The painting of the rebuild under way, or null.
    GenericGumpPaint* Painting() const { return painting_; }

private:
    void Parse(std::string_view layout, std::span<const std::u16string> texts);
    void Command(std::string_view command, std::span<const std::u16string> texts, int& page, int& group);
    void Place(std::unique_ptr<GenericGumpElement> element, int page, int group);
    // False, counting the element as dropped, when the elements cannot hold that many bytes more.
    bool Reserve(std::size_t bytes);
    // The width of texts[index] on one line, measured once for every element naming it.
    int TextWidth(std::span<const std::u16string> texts, int index);
    // Paints the shown elements into the part of the frame (the whole of a fresh frame when null).
    void Paint(const ScreenRect* area);
    // The one rebuild or redraw the held ones come to.
    void ReleaseRebuilds();

    GenericGumpPaint* painting_ = nullptr;
    std::vector<int> textWidths_; // -1 not measured yet
    // The pixels the frame's bitmap has room for: a rebuild of no larger frame keeps it.
    std::size_t frameCapacity_ = 0;
    // The part of the frame the held redraws repaint.
    ScreenRect dirty_{};
    int droppedElements_ = 0;
    int droppedBoxes_ = 0; // HTML boxes past the text of one gump
    bool workLogged_ = false;
};

// Makes 0xB0 open generic gumps; the gump manager's start-up and shutdown call these.
void RegisterGenericGumps();
void UnregisterGenericGumps();
