#include "gumps/GenericGump.h"

#include "comm/HtmlBox.h"
#include "core/Config.h"
#include "core/LanguageManager.h"
#include "core/QXReport.h"
#include "gumps/BackgroundPainters.h"
#include "gumps/GumpManager.h"
#include "gumps/InputWindow.h"
#include "gumps/MouseManager.h"
#include "net/ClientSock.h"
#include "net/PacketManager.h"
#include "net/TargetHandlers.h"
#include "render/Blitters.h"
#include "render/HueManager.h"
#include "render/UnicodeFont.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

namespace {

using Element = GenericGumpElement;
using ElementList = std::vector<std::unique_ptr<Element>>;

// Layout numbers beyond this say nothing more, and sums of two stay within 32 bits.
constexpr long long kNumberLimit = 1'000'000'000;
constexpr std::size_t kMaxHtmlMessage = 1023;

bool isSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Up to numbers.size() decimal integers separated by white space; missing or unreadable ones are 0.
template <std::size_t N>
std::array<int, N> readNumbers(const char* rest) {
    std::array<int, N> numbers{};
    for (std::size_t i = 0; i < N; ++i) {
        while (isSpace(*rest)) ++rest;
        if (!*rest) break;
        const bool negative = *rest == '-';
        if (*rest == '-' || *rest == '+') ++rest;
        long long value = 0;
        for (; *rest >= '0' && *rest <= '9'; ++rest) value = std::min(value * 10 + (*rest - '0'), kNumberLimit);
        while (*rest && !isSpace(*rest)) ++rest;
        numbers[i] = static_cast<int>(negative ? -value : value);
    }
    return numbers;
}

std::u16string textAt(std::span<const std::u16string> texts, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= texts.size()) return {};
    return texts[static_cast<std::size_t>(index)];
}

void showOrRender(Element& element, bool shown, GenericGump& gump) {
    if (element.kind == Element::HtmlBox)
        static_cast<GenericGumpHtmlElement&>(element).Show(shown);
    else if (shown)
        element.Render(gump);
}

// The non-zero pixels of a scratch buffer into the frame at (x, y), clipped to the frame.
void copyKeyed(FrameBitmap& frame, const Color16* source, int sourceWidth, int sourceHeight, int x, int y,
               bool widen) {
    const int left = std::max(0, -x), top = std::max(0, -y);
    const int right = std::min(sourceWidth, frame.width - x), bottom = std::min(sourceHeight, frame.height - y);
    for (int row = top; row < bottom; ++row)
        for (int column = left; column < right; ++column)
            if (const Color16 p = source[static_cast<std::ptrdiff_t>(row) * sourceWidth + column])
                frame.Pixels()[static_cast<std::ptrdiff_t>(y + row) * frame.width + x + column] =
                    widen ? Widen555To565(p) : p;
}

// Every 0 pixel next to a pixel that is neither 0 nor 1 and not on the buffer's edge becomes 1.
void darkOutline(std::vector<Color16>& pixels, int width, int height) {
    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x) {
            const Color16 p = pixels[static_cast<std::size_t>(y) * width + x];
            if (p == 0 || p == 1) continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    Color16& n = pixels[static_cast<std::size_t>(y + dy) * width + x + dx];
                    if (n == 0) n = 1;
                }
        }
}

// A cropped text too wide for its element keeps the characters that fit with "...".
std::u16string croppedText(const std::u16string& text, int width) {
    if (UnicodeStringWidth(text.c_str()) <= width) return text;
    const int dots = UnicodeStringWidth(u"...");
    std::size_t k = 0;
    for (int used = 0; k < text.size() && text[k] && used + dots < width; ++k) used += UnicodeCharWidth(text[k]);
    return text.substr(0, k) + u"...";
}

void renderText(const Element& e, FrameBitmap& frame) {
    const std::u16string shown = e.ShownText();
    const HueRecord* hue = HueManager::Find(e.art);
    const Color16 colour = hue ? hue->colors[30] : Color16{0x7FFF};
    int textWidth = 0, textHeight = 0, third = 0;
    UnicodeCalcInfoLine(shown.c_str(), textWidth, textHeight, third);
    // Nothing is drawn past the text's extent and its outline, so a larger element needs no more.
    const int w = std::min(e.width, textWidth + 2 + kUnicodeLineHeight);
    const int h = std::min(e.height, textHeight + 2 + kUnicodeLineHeight);
    if (w <= 0 || h <= 0) return;
    std::vector<Color16> scratch(static_cast<std::size_t>(w) * h, 0);
    UnicodeDrawLine(scratch.data(), w, shown.c_str(), 1, 1, colour, {0, 0, w, h});
    darkOutline(scratch, w, h);
    copyKeyed(frame, scratch.data(), w, h, e.x, e.y, cfg::use565);
}

void renderTilePicture(const Element& e, FrameBitmap& frame) {
    if (e.art < 0 || e.art > 0xFFFF) return;
    const ArtItem item = GetArtItem(0x4000 + e.art);
    const SpriteSize size = GetRleSpriteSize(item);
    if (size.width <= 0 || size.height <= 0) return;
    std::vector<Color16> scratch(static_cast<std::size_t>(size.width) * size.height, 0);
    SetBlitTarget(scratch.data(), size.width);
    BlitRleSprite(BlitSpanCopyWords, item, 0, 0);
    SetBlitTarget(nullptr, 0);
    copyKeyed(frame, scratch.data(), size.width, size.height, e.x, e.y, cfg::use565);
}

// Only the part of the frame that can show within the largest gump is painted.
void renderResizableFrame(const Element& e, FrameBitmap& frame) {
    const int w = std::min(e.width, GenericGump::kMaxFrameSide), h = std::min(e.height, GenericGump::kMaxFrameSide);
    const int left = std::max(e.x, 0), top = std::max(e.y, 0);
    const int right = std::min(e.x + w, static_cast<int>(frame.width));
    const int bottom = std::min(e.y + h, static_cast<int>(frame.height));
    if (right <= left || bottom <= top) return;
    FrameBitmap* scratch = AllocFrameBitmap(right - left, bottom - top);
    DrawFrameIntoBitmap(e.x - left, e.y - top, w, h, e.art, scratch, true);
    copyKeyed(frame, scratch->Pixels(), scratch->width, scratch->height, left, top, false);
    FreeFrameBitmap(scratch, "generic scratch");
}

// How far a shown element and its shown children grow the frame.
void reach(const Element& e, int& right, int& bottom) {
    if (e.kind == Element::HtmlBox) return;
    if (e.kind != Element::Group) {
        right = std::max(right, e.x + e.width);
        bottom = std::max(bottom, e.y + e.height);
    }
    for (const auto& child : e.children)
        if (e.ShowsChild(*child)) reach(*child, right, bottom);
}

// Each child (in list order, each with its own children first) before its parent.
void forEachInReplyOrder(const ElementList& list, const std::function<void(const Element&)>& visit) {
    for (const auto& e : list) {
        forEachInReplyOrder(e->children, visit);
        visit(*e);
    }
}

ElementList& siblingsOf(Element& e, GenericGump& gump) {
    return e.parentGroup ? e.parentGroup->children : gump.elements;
}

class GenericGumpOpener final : public GenericGumps {
public:
    void Open(int x, int y, std::string_view layout, std::span<const std::u16string> texts, std::uint32_t serial,
              std::uint32_t gumpId) override {
        new GenericGump(x, y, layout, texts, serial, gumpId);
    }
};

GenericGumpOpener g_opener;

} // namespace

std::u16string GenericGumpElement::ShownText() const {
    if (kind == CroppedText) return croppedText(text, width);
    if (kind == TextEntry && state) return text + u'_';
    return text;
}

void GenericGumpElement::AddChild(std::unique_ptr<GenericGumpElement> child) {
    child->parentGroup = this;
    children.push_back(std::move(child));
}

void GenericGumpElement::RenderChildren(GenericGump& gump) {
    for (auto& child : children) showOrRender(*child, ShowsChild(*child), gump);
}

void GenericGumpElement::Render(GenericGump& gump) {
    if (kind != Group) {
        gump.GrowFrame(x + width, y + height);
        FrameBitmap* frame = gump.Frame(0);
        if (!frame) return;
        switch (kind) {
        case TilePicture: renderTilePicture(*this, *frame); break;
        case ResizableFrame: renderResizableFrame(*this, *frame); break;
        case Text:
        case CroppedText:
        case TextEntry: renderText(*this, *frame); break;
        case GumpPicture:
        case Button:
        case CheckBox:
        case RadioButton:
            DrawGumpArt(BlitSpanCopy, state ? secondArt : art, x, y, frame->Pixels(), frame->width, frame->height);
            break;
        default: break;
        }
    }
    RenderChildren(gump);
}

GenericGumpElement* GenericGumpElement::HitTest(int px, int py) {
    GenericGumpElement* found = nullptr;
    for (auto& child : children)
        if (ShowsChild(*child))
            if (GenericGumpElement* hit = child->HitTest(px, py)) found = hit;
    if (found) return found;
    return kind != Group && Contains(px, py) ? this : nullptr;
}

int GenericGumpElement::OnMouseDown(int, int, GenericGump& gump) {
    switch (kind) {
    case Button:
        state = 1;
        gump.pressedElement = this;
        gump.Rebuild();
        break;
    case CheckBox:
    case RadioButton: gump.pressedElement = this; break;
    case TextEntry:
        CGumpManager::ReleaseTextFocus();
        CGumpManager::SetTextFocus(&gump);
        gump.focusedEntry = this;
        state = 1;
        gump.Rebuild();
        break;
    default: break;
    }
    return 1;
}

int GenericGumpElement::OnMouseUp(int px, int py, GenericGump& gump) {
    gump.pressedElement = nullptr;
    const bool inside = Contains(px, py);
    switch (kind) {
    case Button:
        if (inside && (buttonFlags & ReplyButton)) {
            gump.ReplyAndClose(id);
            return 0;
        }
        if (inside && (buttonFlags & PageButton)) (parentGroup ? parentGroup->groupPage : gump.currentPage) = parameter;
        state = 0;
        gump.Rebuild();
        break;
    case CheckBox:
        if (inside) state = !state;
        gump.Rebuild();
        break;
    case RadioButton:
        if (inside && !state) {
            for (auto& sibling : siblingsOf(*this, gump))
                if (sibling->kind == RadioButton) sibling->state = 0;
            state = 1;
        }
        gump.Rebuild();
        break;
    default: break;
    }
    return 1;
}

GenericGumpHtmlElement::GenericGumpHtmlElement(GenericGump& gump, int boxX, int boxY, int boxWidth, int boxHeight,
                                               const std::u16string& content, bool background, bool scrollBar)
    : GenericGumpElement(HtmlBox) {
    x = boxX;
    y = boxY;
    width = boxWidth;
    height = boxHeight;
    text = content;
    rect = {x, y, x + width, y + height};
    int flags = background ? 0x2002 : 0x2082;
    if (!scrollBar) flags |= HTMLBoxFlags::NoScrollBar;
    box = new HTMLBox(&gump, 0, flags, 0, true);
    box->SetHTML(text.c_str(), !scrollBar || background ? 1 : 0x7BDE);
    // The box's own bitmap is as large as it is; no gump grows past the largest frame.
    box->SetRect(x, y, std::min(width, GenericGump::kMaxFrameSide), std::min(height, GenericGump::kMaxFrameSide));
}

bool GenericGumpHtmlElement::BoxLive() const { return box && MemoryManager::isLive(box); }

void GenericGumpHtmlElement::Show(bool shown) {
    if (BoxLive()) box->visible = shown ? 1 : 0;
}

void GenericGumpHtmlElement::Render(GenericGump&) { Show(true); }

GenericGumpElement* GenericGumpHtmlElement::HitTest(int px, int py) {
    const bool inside = px >= rect.left && px < rect.right && py >= rect.top && py < rect.bottom;
    return BoxLive() && inside ? this : nullptr;
}

void GenericGumpHtmlElement::OnHover(int px, int py) {
    if (BoxLive()) box->HandleMouseMove(px - box->x, py - box->y);
}

int GenericGumpHtmlElement::OnMouseDown(int px, int py, GenericGump&) {
    if (BoxLive()) box->OnLButtonDown(px - box->x, py - box->y);
    return 1;
}

int GenericGumpHtmlElement::OnMouseUp(int px, int py, GenericGump& gump) {
    gump.pressedElement = nullptr;
    if (BoxLive()) box->OnLButtonUp(px - box->x, py - box->y);
    return 1;
}

GenericGump::GenericGump(int gumpX, int gumpY, std::string_view layout, std::span<const std::u16string> texts,
                         std::uint32_t gumpSerial, std::uint32_t typeId)
    : CGump(gumpX, gumpY, nullptr, 1, 1, 1), serial(gumpSerial), gumpTypeId(typeId) {
    name = "generic gump";
    Parse(layout.substr(0, layout.find('\0')), texts);
    Rebuild();
    AddToParent(nullptr);
}

GenericGump::~GenericGump() {
    pressedElement = focusedEntry = nullptr;
    // Each element deletes its children and its HTML box.
    for (auto& e : elements) e.reset();
    elements.clear();
    FreeFrames("generic frame", "generic framedata");
}

void GenericGump::Parse(std::string_view layout, std::span<const std::u16string> texts) {
    int page = 0, group = 0;
    std::size_t at = 0;
    while (at < layout.size()) {
        const std::size_t open = layout.find('{', at);
        if (open == std::string_view::npos) break;
        const std::size_t close = layout.find('}', open + 1);
        std::string_view command = layout.substr(open + 1, close == std::string_view::npos ? close : close - open - 1);
        at = close == std::string_view::npos ? layout.size() : close + 1;
        while (!command.empty() && isSpace(command.front())) command.remove_prefix(1);
        while (!command.empty() && isSpace(command.back())) command.remove_suffix(1);
        if (command.size() > kMaxCommand) command = command.substr(0, kMaxCommand);
        if (!command.empty()) Command(command, texts, page, group);
    }
}

void GenericGump::Command(std::string_view command, std::span<const std::u16string> texts, int& page, int& group) {
    const std::string line(command);
    char word[32];
    const char* rest = NextWordLower(line.c_str(), word, sizeof word);
    const std::string_view keyword = word;
    const auto n = readNumbers<8>(rest);
    auto make = [&](Element::Kind kind) {
        auto e = std::make_unique<Element>(kind);
        e->x = n[0];
        e->y = n[1];
        return e;
    };
    auto sizeOfArt = [](Element& e) { GetGumpArtSize(e.art, e.width, e.height); };

    if (keyword == "page") {
        page = n[0];
    } else if (keyword == "nodispose") {
        disposable = 0;
    } else if (keyword == "nomove") {
        movable = 0;
    } else if (keyword == "noclose") {
        closable = 0;
    } else if (keyword == "group") {
        auto e = std::make_unique<Element>(Element::Group);
        e->page = page;
        e->groupNumber = n[0];
        if (group == 0)
            elements.push_back(std::move(e));
        else if (Element* parentElement = FindGroup(group))
            parentElement->AddChild(std::move(e));
        group = n[0];
    } else if (keyword == "gumppic") {
        auto e = make(Element::GumpPicture);
        e->art = n[2];
        sizeOfArt(*e);
        Place(std::move(e), page, group);
    } else if (keyword == "tilepic") {
        auto e = make(Element::TilePicture);
        e->art = n[2];
        if (e->art >= 0 && e->art <= 0xFFFF) {
            const SpriteSize size = GetRleSpriteSize(GetArtItem(0x4000 + e->art));
            e->width = size.width;
            e->height = size.height;
        }
        Place(std::move(e), page, group);
    } else if (keyword == "text") {
        auto e = make(Element::Text);
        e->art = n[2];
        e->text = textAt(texts, n[3]);
        int w = 0, h = 0, third = 0;
        UnicodeCalcInfoLine(e->text.c_str(), w, h, third);
        e->width = w + 2;
        e->height = h + 2;
        Place(std::move(e), page, group);
    } else if (keyword == "croppedtext" || keyword == "textentry") {
        if (n[2] < 0 || n[3] < 0) return;
        const bool entry = keyword == "textentry";
        auto e = make(entry ? Element::TextEntry : Element::CroppedText);
        e->width = n[2] + 2;
        e->height = n[3] + 2;
        e->art = n[4];
        if (entry) e->id = n[5];
        e->text = textAt(texts, n[entry ? 6 : 5]);
        Place(std::move(e), page, group);
    } else if (keyword == "radio" || keyword == "checkbox") {
        auto e = make(keyword == "radio" ? Element::RadioButton : Element::CheckBox);
        e->art = n[2];
        e->secondArt = n[3];
        e->parameter = e->state = n[4];
        e->id = n[5];
        sizeOfArt(*e);
        Place(std::move(e), page, group);
    } else if (keyword == "button") {
        auto e = make(Element::Button);
        e->art = n[2];
        e->secondArt = n[3];
        e->buttonFlags = (n[4] != 0 ? Element::ReplyButton : 0) | (n[5] != 0 ? Element::PageButton : 0);
        e->parameter = n[5];
        e->id = n[6];
        sizeOfArt(*e);
        Place(std::move(e), page, group);
    } else if (keyword == "resizepic") {
        if (n[3] < 0 || n[4] < 0) return;
        auto e = make(Element::ResizableFrame);
        e->art = n[2];
        e->width = n[3];
        e->height = n[4];
        Place(std::move(e), page, group);
    } else if (keyword == "htmlgump" || keyword == "xmfhtmlgump") {
        if (n[2] < 0 || n[3] < 0) return;
        std::u16string content;
        if (keyword == "htmlgump") {
            content = textAt(texts, n[4]);
        } else {
            const CWideString message = LanguageManager::getMessage(n[4]);
            content.assign(message.c_str(), static_cast<std::size_t>(std::max(message.length(), 0)));
            if (content.size() > kMaxHtmlMessage) content.resize(kMaxHtmlMessage);
        }
        // An element no group takes is not made, so its box is not either.
        if (group != 0 && !FindGroup(group)) return;
        Place(std::make_unique<GenericGumpHtmlElement>(*this, n[0], n[1], n[2], n[3], content, n[5] != 0, n[6] != 0),
              page, group);
    }
}

void GenericGump::Place(std::unique_ptr<GenericGumpElement> element, int page, int group) {
    element->page = page;
    element->groupNumber = group;
    if (group == 0)
        elements.push_back(std::move(element));
    else if (Element* parentElement = FindGroup(group))
        parentElement->AddChild(std::move(element));
}

GenericGumpElement* GenericGump::FindGroup(int number) {
    // Depth-first without recursion: nested groups can be as deep as a layout is long.
    std::vector<std::pair<ElementList*, std::size_t>> stack{{&elements, 0}};
    while (!stack.empty()) {
        auto& [list, index] = stack.back();
        if (index >= list->size()) {
            stack.pop_back();
            continue;
        }
        Element* e = (*list)[index++].get();
        if (e->groupNumber == number) return e;
        if (!e->children.empty()) stack.emplace_back(&e->children, 0);
    }
    return nullptr;
}

void GenericGump::Rebuild() {
    if (!frames) return;
    FreeFrameBitmap(frames[0], "generic frame");
    // The frame is made at once as large as the elements will grow it: a large one is not copied
    // anew for every element that reaches further.
    int right = 1, bottom = 1;
    for (auto& e : elements)
        if (ShowsTopLevel(*e)) reach(*e, right, bottom);
    right = std::min(right, kMaxFrameSide);
    bottom = std::min(bottom, kMaxFrameSide);
    frames[0] = AllocFrameBitmap(right, bottom);
    width = stride = right;
    height = bottom;
    for (auto& e : elements) showOrRender(*e, ShowsTopLevel(*e), *this);
}

void GenericGump::GrowFrame(int newWidth, int newHeight) {
    FrameBitmap* old = Frame(0);
    if (!old) return;
    const int w = std::clamp(newWidth, static_cast<int>(old->width), kMaxFrameSide);
    const int h = std::clamp(newHeight, static_cast<int>(old->height), kMaxFrameSide);
    if (w == old->width && h == old->height) return;
    FrameBitmap* grown = AllocFrameBitmap(w, h);
    for (int row = 0; row < old->height; ++row)
        std::memcpy(grown->Pixels() + static_cast<std::ptrdiff_t>(row) * w,
                    old->Pixels() + static_cast<std::ptrdiff_t>(row) * old->width, sizeof(Color16) * old->width);
    FreeFrameBitmap(old, "generic frame");
    frames[0] = grown;
    width = stride = w;
    height = h;
}

void GenericGump::SendReply(int buttonId) {
    if (serial == 0 || !g_pClientSock) return;
    std::vector<const Element*> switches, entries;
    forEachInReplyOrder(elements, [&](const Element& e) {
        if ((e.kind == Element::CheckBox || e.kind == Element::RadioButton) && e.state) switches.push_back(&e);
        if (e.kind == Element::TextEntry) entries.push_back(&e);
    });
    auto shownLength = [](const Element& e) {
        return std::min(e.text.size(), static_cast<std::size_t>(Element::kEntryLimit));
    };
    std::size_t size = 3 + 4 * 3 + 4 + 4 * switches.size() + 4;
    for (const Element* e : entries) size += 4 + 2 * shownLength(*e);
    if (size > kMaxReply) {
        QXReport::error("GenericGump::SendReply: a reply of %zu bytes does not fit a packet. not sent.\n", size);
        return;
    }
    std::vector<std::uint8_t> buffer(size);
    PacketWriter w(buffer, 0xB1);
    w.PutLong(serial);
    w.PutLong(gumpTypeId);
    w.PutLong(static_cast<std::uint32_t>(buttonId));
    w.PutLong(static_cast<std::uint32_t>(switches.size()));
    for (const Element* e : switches) w.PutLong(static_cast<std::uint32_t>(e->id));
    w.PutLong(static_cast<std::uint32_t>(entries.size()));
    for (const Element* e : entries) {
        const std::size_t length = shownLength(*e);
        w.PutShort(static_cast<std::uint16_t>(e->id));
        w.PutShort(static_cast<std::uint16_t>(length));
        for (std::size_t i = 0; i < length; ++i) w.PutShort(e->text[i]);
    }
    const int length = w.Finish();
    if (length > 0) g_pClientSock->Send(std::span(buffer).first(static_cast<std::size_t>(length)));
}

void GenericGump::ReplyAndClose(int buttonId) {
    if (replied) return;
    replied = true;
    SendReply(buttonId);
    CGumpManager::DeleteGump(this);
}

void GenericGump::CloseById(std::uint32_t typeId, int buttonId) {
    if (typeId != gumpTypeId) return;
    GumpCallbackScope scope;
    ReplyAndClose(buttonId);
}

void GenericGump::OnFocusLost() {
    if (!focusedEntry) return;
    focusedEntry->state = 0;
    focusedEntry = nullptr;
    Rebuild();
}

bool GenericGump::IsPointInside(int px, int py) {
    for (auto& e : elements)
        if (ShowsTopLevel(*e) && e->HitTest(px, py)) return true;
    return false;
}

void GenericGump::OnLButtonDown(int px, int py) {
    if (replied) return;
    GumpCallbackScope scope;
    BringToFront(false);
    pressed = 1;
    pressX = px;
    pressY = py;
    const int page = currentPage;
    for (auto& e : elements) {
        if (e->page != 0 && e->page != page) continue;
        GenericGumpElement* hit = e->HitTest(px, py);
        if (hit && !hit->OnMouseDown(px, py, *this)) break;
    }
}

// The press point finds the element, the release point decides.
void GenericGump::OnLButtonUp(int px, int py) {
    GumpCallbackScope scope;
    pressed = 0;
    const int page = currentPage;
    for (std::size_t i = 0; !replied && i < elements.size(); ++i) {
        Element& e = *elements[i];
        if (e.page != 0 && e.page != page) continue;
        GenericGumpElement* hit = e.HitTest(pressX, pressY);
        if (hit && !hit->OnMouseUp(px, py, *this)) break;
    }
    MouseManager::SetCapture(nullptr);
}

void GenericGump::OnRButtonUp(int, int) {
    GumpCallbackScope scope;
    MouseManager::SetCapture(nullptr);
    if (closable) ReplyAndClose(0);
}

// The cursor keeps its shape over a generic gump.
void GenericGump::HandleMouseMove(int px, int py) {
    for (auto& e : elements)
        if (ShowsTopLevel(*e))
            if (GenericGumpElement* hit = e->HitTest(px, py)) hit->OnHover(px, py);
}

void GenericGump::HandleMouseDrag(int px, int py) {
    if (movable && pressed && !pressedElement) MoveBy(px - pressX, py - pressY, true);
}

void GenericGump::OnKey(int key) {
    Element* entry = focusedEntry;
    if (!entry) return;
    switch (key) {
    case 8:
    case 0xE02E:
        if (!entry->text.empty()) {
            entry->text.pop_back();
            Rebuild();
        }
        return;
    case 9: return;
    case 13:
    case 27: CGumpManager::ReleaseTextFocus(); return;
    default: break;
    }
    if (key >= 0xE023 && key <= 0xE028) return;
    if (key <= 0 || key > 0xFFFF || !UnicodeHasGlyph(static_cast<char16_t>(key))) return;
    if (entry->text.size() >= static_cast<std::size_t>(Element::kEntryLimit)) return;
    entry->text.push_back(static_cast<char16_t>(key));
    Rebuild();
}

void CGumpManager::CloseGenericGump(std::uint32_t gumpId, int button) {
    GumpCallbackScope scope; // the gumps go once the walk is over
    for (CGump* g = frontGump; g; g = g->nextSibling) {
        if (!QX_VALID(g)) break;
        if (g->IsGenericGump()) static_cast<GenericGump*>(g)->CloseById(gumpId, button);
    }
}

void RegisterGenericGumps() { SetGenericGumps(&g_opener); }
void UnregisterGenericGumps() { SetGenericGumps(nullptr); }
