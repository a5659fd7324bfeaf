#include "gumps/UnicodeEditListGump.h"

#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/UnicodeInputControlGump.h"
#include "render/Blitters.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kKeyEnd = 0xE023, kKeyDelete = 0xE02E;
constexpr int kLineHue = 902, kSelectedHue = 88;

CButtonGump* addScrollButton(CGump* list, int x, int y, int art, ButtonCallback callback) {
    auto* b = new CButtonGump(x, y, list, CButtonGump::Repeat, 0, callback, art, art, 0);
    b->hoverArt = art + 1;
    b->visible = 0;
    b->AddToParent(list);
    return b;
}

} // namespace

CUnicodeEditListGump::CUnicodeEditListGump(int gx, int gy, int listArt, int mostLines, int mostCharacters)
    : CGump(gx, gy, nullptr, 1, 0, 0), maximumLines(mostLines), maximumCharacters(std::clamp(mostCharacters, 0, 181)) {
    name = "unicode edit list gump";
    art = listArt;
    GetGumpArtSize(art, width, height);
    stride = width;
    MakeFrame(0);
    RedrawBackground();
    upButton = addScrollButton(this, width - 14, 8, 2435, UnicodeEditListScrollUp);
    downButton = addScrollButton(this, width - 14, height - 20, 2437, UnicodeEditListScrollDown);
}

CUnicodeEditListGump::~CUnicodeEditListGump() {
    // The line fields go with the other children in the base destructor.
    lines.clear();
    selected = nullptr;
    FreeFrames("editlist frame0 pBMP", "editlist framedata");
}

void CUnicodeEditListGump::RedrawBackground() {
    FrameBitmap* bitmap = Frame(0);
    if (!bitmap) return;
    Color16* px = bitmap->Pixels();
    std::fill_n(px, static_cast<std::size_t>(bitmap->width) * bitmap->height, Color16{0});
    DrawGumpArt(BlitSpanCopy, art, 0, 0, px, bitmap->width, bitmap->height);
    if (lineCount > 0)
        DrawGumpArtClipped(BlitSpanCopy, art - 1, ScreenRect{0, 0, width, (lineCount - firstShown) * kLinePitch + 13}, 0,
                           0, px, bitmap->width, bitmap->height);
}

UnicodeEditLine* CUnicodeEditListGump::NodeOf(const CGump* field) {
    for (UnicodeEditLine& line : lines)
        if (line.field == field) return &line;
    return nullptr;
}

void CUnicodeEditListGump::UpdateDownButton() {
    if (!downButton) return;
    const int rowsBelowTop = lineCount - firstShown;
    downButton->visible = kLineTop + kLinePitch * rowsBelowTop > height && firstShown + 1 < lineCount;
}

void CUnicodeEditListGump::MoveLines(int first, int dy) {
    int i = 0;
    for (UnicodeEditLine& line : lines) {
        if (i++ < first || !line.field) continue;
        line.field->y += dy;
        line.field->visible = line.field->y >= kLineTop && line.field->y + kLinePitch <= height;
    }
}

void CUnicodeEditListGump::SetHue(CUnicodeInputControlGump* field, int newHue) {
    if (!field || field->hue == newHue) return;
    field->hue = static_cast<std::uint16_t>(newHue);
    field->Render();
}

void CUnicodeEditListGump::AddLine(const char16_t* text, int value) {
    if (lineCount >= maximumLines) return;
    const int row = lineCount - firstShown;
    ++lineCount;
    auto* field = new CUnicodeInputControlGump(kLineX, kLineTop + kLinePitch * row, this, kLineWidth, kLinePitch,
                                               CUnicodeInputControlGump::Text, maximumCharacters, 1, kLineHue, !newMode,
                                               false, false);
    lines.push_back(UnicodeEditLine{field});
    field->listNode = &lines.back();
    field->visible = field->y >= kLineTop && field->y + kLinePitch <= height;
    field->AddToParent(this);
    field->value = value;
    field->SetText(text);
    UpdateDownButton();
    RedrawBackground();
}

void CUnicodeEditListGump::AddLineAscii(const char* text, int value) {
    std::u16string wide;
    for (const char* p = text ? text : ""; *p; ++p) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    AddLine(wide.c_str(), value);
}

void CUnicodeEditListGump::RemoveLine(UnicodeEditLine* node) {
    const auto it = std::find_if(lines.begin(), lines.end(), [node](const UnicodeEditLine& l) { return &l == node; });
    if (it == lines.end()) return;
    if (selected == node) selected = nullptr;
    const int index = static_cast<int>(std::distance(lines.begin(), it));
    CUnicodeInputControlGump* field = it->field;
    lines.erase(it);
    if (field) {
        if (CGumpManager::textFocusGump == field) CGumpManager::textFocusGump = nullptr;
        field->listNode = nullptr;
        CGumpManager::DeleteGump(field);
    }
    // The lines keep the pitch of the layout, whatever the height of the line art.
    MoveLines(index, -kLinePitch);
    --lineCount;
    // The first shown line was the last one: the panel shows the one before it.
    if (firstShown > 0 && firstShown >= lineCount) ScrollUp();
    UpdateDownButton();
    RedrawBackground();
    if (parent) parent->OnControlChanged(this);
}

void CUnicodeEditListGump::ScrollUp() {
    if (firstShown <= 0) return;
    --firstShown;
    MoveLines(0, kLinePitch);
    if (upButton) upButton->visible = firstShown > 0;
    UpdateDownButton();
    RedrawBackground();
}

void CUnicodeEditListGump::ScrollDown() {
    if (firstShown + 1 >= lineCount) return;
    ++firstShown;
    MoveLines(0, -kLinePitch);
    if (upButton) upButton->visible = 1;
    UpdateDownButton();
    RedrawBackground();
}

void CUnicodeEditListGump::OnControlChanged(CGump* control) {
    UnicodeEditLine* node = NodeOf(control);
    if (!node || !node->field) return;
    CUnicodeInputControlGump* field = node->field;
    const bool last = node == &lines.back();
    if (last && field->text[0]) {
        AddLine(newMode ? u"(new)" : u"", 0);
        SetHue(field, kLineHue);
    } else if (field->text[0] || last) {
        SetHue(field, kLineHue);
    } else {
        auto it = std::find_if(lines.begin(), lines.end(), [node](const UnicodeEditLine& l) { return &l == node; });
        CUnicodeInputControlGump* next = it != lines.begin() ? std::prev(it)->field : std::next(it)->field;
        CGumpManager::ReleaseTextFocus();
        CGumpManager::SetTextFocus(next);
        next->OnKey(kKeyEnd);
        next->Render();
        if (next->y <= kLineTop) ScrollUp();
        RemoveLine(node);
    }
    if (parent) parent->OnControlChanged(this);
}

void CUnicodeEditListGump::OnTabKey() {
    UnicodeEditLine* node = NodeOf(CGumpManager::textFocusGump);
    if (!node) return;
    auto it = std::find_if(lines.begin(), lines.end(), [node](const UnicodeEditLine& l) { return &l == node; });
    if (std::next(it) == lines.end()) return;
    CUnicodeInputControlGump* next = std::next(it)->field;
    CGumpManager::SetTextFocus(next);
    next->Render();
    if (next->y + kLinePitch > height) ScrollDown();
}

void CUnicodeEditListGump::OnControlClicked(CGump* control) {
    if (selected && selected->field) SetHue(selected->field, savedHue);
    selected = nullptr;
    UnicodeEditLine* node = NodeOf(control);
    if (!node || !node->field) return;
    selected = node;
    savedHue = node->field->hue;
    SetHue(node->field, kSelectedHue);
    CGumpManager::SetTextFocus(this);
}

void CUnicodeEditListGump::OnFocusLost() {
    if (selected && selected->field) SetHue(selected->field, savedHue);
    selected = nullptr;
}

void CUnicodeEditListGump::OnKey(int key) {
    if (!newMode || key != kKeyDelete || !selected || selected == &lines.back()) return;
    RemoveLine(selected);
}

void CUnicodeEditListGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    BlitFrame(Frame(0), clip, true);
    for (CGump* child = lastChild; child && QX_VALID(child); child = child->prevSibling) child->Draw(clip);
}

bool CUnicodeEditListGump::IsPointInside(int px, int py) {
    const FrameBitmap* bitmap = Frame(0);
    return bitmap && px >= 0 && py >= 0 && px < bitmap->width && py < bitmap->height;
}

void CUnicodeEditListGump::OnLButtonDown(int px, int py) { PressList(this, mouse, px, py); }

void CUnicodeEditListGump::HandleMouseTick() { EndClickCountOnTimeOut(mouse.press); }

void CUnicodeEditListGump::OnLButtonUp(int, int) { ReleaseList(mouse); }

void CUnicodeEditListGump::OnRButtonUp(int, int) {
    if (parent) parent->OnRButtonUp(0, 0);
}

void CUnicodeEditListGump::HandleMouseDrag(int px, int py) { DragList(this, mouse, px, py); }

void UnicodeEditListScrollUp(CGump* g) {
    if (g && MemoryManager::isLive(g) && g->IsUnicodeEditListGump()) static_cast<CUnicodeEditListGump*>(g)->ScrollUp();
}

void UnicodeEditListScrollDown(CGump* g) {
    if (g && MemoryManager::isLive(g) && g->IsUnicodeEditListGump()) static_cast<CUnicodeEditListGump*>(g)->ScrollDown();
}
