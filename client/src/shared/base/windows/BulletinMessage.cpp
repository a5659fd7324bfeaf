/*
 * Runs the window that shows one board message or composes a new post, from building its controls
 * to sending the result. Frame 1 holds the painted background and frame 0 is what the player sees:
 * RedrawText copies the first over the second, then draws the visible lines and the caret. Keys
 * reach OnKey, which edits the lines and the caret position, wraps overlong lines downward and
 * redraws. The button actions at the end get a plain window pointer, check it again and then
 * scroll, reply, or send a packet.
 */
#include "windows/BulletinBoard.h"

#include "core/CApp.h"
#include "core/QXReport.h"
#include "core/Utilities.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/MouseManager.h"
#include "login/ButtonCallbacks.h"
#include "net/PacketBuilders.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "world/Objects.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kTopArt = 2080, kUpArt = 2084, kDownArt = 2085, kThumbArt = 2088, kRuleArt = 2091, kResizeArt = 2094,
              kResizePressedArt = 2095, kDottedRuleArt = 2101, kNewPostArt = 2179, kReplyArt = 2180,
              kRemoveArt = 2181, kPostArt = 2182;
constexpr int kHeight = 300, kLabelFont = 6, kBodyFont = 9, kTextHue = 902, kCaretHue = 8, kSubjectChars = 60;
constexpr std::size_t kPosterChars = 29, kSubjectMax = 79, kTimeChars = 41;
// The cursor keys have codes from 0xE021 up, well clear of the 32 to 0xFF range that OnKey takes
// as characters.
constexpr int kBackspace = 8, kEnter = 13, kPageUp = 0xE021, kPageDown = 0xE022, kEnd = 0xE023, kHome = 0xE024,
              kLeft = 0xE025, kUp = 0xE026, kRight = 0xE027, kDown = 0xE028;
constexpr std::uint8_t kPostMessage = 5, kRemoveMessage = 6;

// The order matters: null is ruled out first and liveness second, before any caller makes a
// virtual call through the pointer.
bool liveGump(const CGump* g) { return g && MemoryManager::isLive(g) && QX_VALID(g); }

// Gives null for a null, dead or different window, so a button action needs just one test before
// it uses the result.
CBBMsgGump* messageOf(CGump* g) { return liveGump(g) && g->IsBBMsgGump() ? static_cast<CBBMsgGump*>(g) : nullptr; }

std::string cut(std::string_view text, std::size_t most) { return std::string(text.substr(0, most)); }

int resizeArtHeight() { return GumpArtHeight(kResizeArt); }

int widthOf(int font, const char* text) {
    int w = 0, h = 0, a = 0;
    FontManager::GetStringExtent(font, text, w, h, a);
    return w;
}

int baselineOf(int font, const char* text) {
    int w = 0, h = 0, a = 0;
    FontManager::GetStringExtent(font, text, w, h, a);
    return a;
}

// Where a line breaks at the width in the body font, a blank after the break going with it; at most
// a buffer's characters stay on a line, whatever the glyphs' widths.
std::size_t breakAt(const std::string& line, int pixels) {
    // The line size as the result means no break is needed. For "hello world" with a wrap point of
    // 4, the break starts at 5, finds the blank there and becomes 6: "hello " stays and "world"
    // moves.
    std::size_t at = line.size();
    const int wrap = FontManager::FindWrapPoint(kBodyFont, line.c_str(), pixels);
    if (wrap >= 0 && static_cast<std::size_t>(wrap) + 1 < line.size()) {
        at = static_cast<std::size_t>(wrap) + 1;
        if (line[at] == ' ') ++at;
    }
    return std::min<std::size_t>(at, CBBMsgGump::kMaxLineChars);
}

void sendPacket(std::span<std::uint8_t> buffer, int length) {
    // A builder result of zero or less sends nothing; otherwise just the bytes written go out, not
    // the whole buffer.
    if (length > 0) SendWorldPacket(buffer.first(static_cast<std::size_t>(length)));
}

CDynamicObj* serverObject(CObj* o) {
    return o && MemoryManager::isLive(o) && o->IsServerObject() ? static_cast<CDynamicObj*>(o) : nullptr;
}

CBBLineGump* lineOfMessage(const CDynamicObj* item) {
    // Slot 0 of a message item holds its subject line in the board window; slot 1 holds the
    // message window, as the constructor below sets it.
    CGump* g = item ? item->linkedGump[0] : nullptr;
    return liveGump(g) && g->IsBBLineGump() ? static_cast<CBBLineGump*>(g) : nullptr;
}

} // namespace

CBBMsgGump::CBBMsgGump(CDynamicObj* item, std::uint32_t reply, std::string_view who, std::string_view about,
                       std::string_view when, bool composing)
    : CGump(0, 0, item, 2, GumpArtWidth(kTopArt), kHeight), newPost(composing ? 1 : 0), replyTo(reply),
      poster(cut(who, kPosterChars)), subject(cut(about, kSubjectMax)), time(cut(when, kTimeChars)) {
    name = "bbmsg gump";
    // For a new post the item is the board itself, so messageSerial stays 0 and the serial of the
    // board comes from OwnerSerial.
    if (item) {
        item->linkedGump[1] = this;
        if (!composing) messageSerial = item->serial;
    }
    int w = 0;
    // One measurement serves every body row, so row positions, mouse hits and the scroll tests
    // agree on the same height and baseline.
    FontManager::GetStringExtent(kBodyFont, "Aq", w, bodyLineHeight, bodyBaseline);
    const int b = resizeArtHeight();
    textBottom = height - b - 50;
    MakeFrame(0);
    MakeFrame(1);

    if (newPost) {
        const int fieldX = textLeft + widthOf(kLabelFont, "Subject:") + 4;
        // The field starts 4 pixels after its caption and runs to the right text edge; the lower
        // bound of 1 keeps its width positive if the caption takes all the room.
        subjectField = new CInputControlGump(fieldX, 76, this, std::max(textRight - fieldX, 1), 16,
                                             CInputControlGump::Text, kSubjectChars, kBodyFont, kCaretHue, true, false,
                                             false);
        subjectField->AddToParent(this);
        subjectField->SetText(subject.c_str());
        subjectField->OnKey(kEnd);
        // Typing goes to the subject first. The body takes keys once a press inside the text area
        // has moved the focus to the window itself.
        CGumpManager::SetTextFocus(subjectField);
    }
    // The background has to be painted first, because RedrawText starts by copying it.
    DrawBackground();
    RedrawText();

    bodyThumb = new CThumbGump(254, 120, true, textBottom, this, kThumbArt);
    bodyThumb->AddToParent(this);
    // No body lines exist yet at this point; they are added after construction, so the thumb
    // starts at the top of a range of one.
    bodyThumb->SetPosition(0, 1);
    auto button = [this](int bx, int by, int kind, ButtonCallback action, int normal, int pressedArt) {
        auto* g = new CButtonGump(bx, by, this, kind, 0, action, normal, pressedArt, 0);
        g->AddToParent(this);
        return g;
    };
    button(139, height - b - 3, CButtonGump::FireOnRelease, &ResizeBulletinMessage, kResizeArt, kResizePressedArt);
    button(246, 106, CButtonGump::Repeat, &BBMsgScrollUp, kUpArt, 0);
    button(246, height - b - 52, CButtonGump::Repeat, &BBMsgScrollDown, kDownArt, 0);
    postOrReplyButton = newPost ? button(37, height - b - 24, CButtonGump::FireOnRelease, &OnBBPostSend, kPostArt, 0)
                                : button(37, height - b - 24, CButtonGump::FireOnRelease, &OnBBReply, kReplyArt, 0);
    // Only the player's own message without replies; the server decides what may go all the same.
    const CBBLineGump* line = newPost ? nullptr : lineOfMessage(item);
    // A message without a line on its board gets no remove button either, since the reply state is
    // read from that line.
    if (line && line->expandState == -1 && poster == CApp::name)
        removeButton = button(235, height - b - 24, CButtonGump::FireOnRelease, &OnBBRemove, kRemoveArt, 0);
    QXReport::message(newPost ? "CBBMsgGump::CBBMsgGump: a new post opens.\n" : "CBBMsgGump::CBBMsgGump: a message opens.\n");
}

CBBMsgGump::~CBBMsgGump() { FreeFrames("bbmsg frame pBMP", "bbmsg framedata"); }

// The board's serial for a new post, the message's for a received one, and 0 once the owner is no
// longer a live server object.
std::uint32_t CBBMsgGump::OwnerSerial() const {
    const CDynamicObj* item = serverObject(owner);
    return item ? item->serial : 0;
}

void CBBMsgGump::AddBodyLine(std::string_view line) {
    // Lines past the limit are dropped without notice. Nothing is wrapped or redrawn here, so
    // RedrawText has to run after the last line is added.
    if (LineCount() < kMaxReceivedLines) lines.emplace_back(line);
}

void CBBMsgGump::DrawBackground() {
    FrameBitmap* frame = Frame(1);
    if (!frame) return;
    // Clears what an earlier painting left; the cast comes before the multiplication so the pixel
    // count is computed in size_t.
    std::fill_n(frame->Pixels(), static_cast<std::size_t>(frame->width) * frame->height, Color16{0});
    const int b = resizeArtHeight();
    DrawGumpArtTiledV(kTopArt, 2, frame, 0, b);
    const auto art = [frame](int id, int ax, int ay) {
        DrawGumpArt(BlitSpanCopy, id, ax, ay, frame->Pixels(), frame->width, frame->height);
    };
    if (newPost) art(kNewPostArt, 97, 12);
    art(kRuleArt, 30, 34);
    art(kRuleArt, 30, height - b - 48);
    // Clipping at textRight (245) keeps a long author or subject out of the scroll button column,
    // which starts at 246.
    const ScreenRect clip{0, 0, textRight, frame->height};
    const auto label = [&](int lx, int top, int font, int hue, const char* text) {
        FontManager::DrawStringBufEllips(lx, top + baselineOf(font, text), font, hue, text, frame->Pixels(),
                                         frame->width, clip);
    };
    const int after = [&](const char* caption) { return textLeft + widthOf(kLabelFont, caption) + 4; }("Author:");
    label(textLeft, 40, kLabelFont, 0, "Author:");
    label(after, 46, kBodyFont, kTextHue, poster.c_str());
    label(textLeft, 56, kLabelFont, 0, "Time:");
    label(textLeft + widthOf(kLabelFont, "Time:") + 4, 62, kBodyFont, kTextHue, time.c_str());
    label(textLeft, 72, kLabelFont, 0, "Subject:");
    // In a new post the input field shows the subject, so painting it here as well would put a
    // second copy beneath it.
    if (!newPost) label(textLeft + widthOf(kLabelFont, "Subject:") + 4, 78, kBodyFont, kTextHue, subject.c_str());
    DrawGumpArtTiledH(textLeft, 110, kDottedRuleArt, frame, ScreenRect{0, 0, textRight, frame->height});
}

void CBBMsgGump::RedrawText() {
    FrameBitmap* shown = Frame(0);
    const FrameBitmap* background = Frame(1);
    if (!shown || !background) return;
    // Copying the whole background wipes the previous text and caret. The count uses the size of
    // frame 0, so both frames must have equal dimensions.
    std::copy_n(background->Pixels(), static_cast<std::size_t>(shown->width) * shown->height, shown->Pixels());
    const ScreenRect area{textLeft, textTop, textRight, textBottom};
    const int h9 = bodyLineHeight;
    for (int i = firstVisibleLine; i < LineCount(); ++i) {
        const int top = textTop + (i - firstVisibleLine) * h9;
        // A row that would be cut at the bottom is left out. With rows of 15 and a text area from
        // 120 to 230, row 6 ends at 225 and is drawn; row 7 would end at 240 and stops the loop.
        if (top + h9 > textBottom) break;
        FontManager::DrawStringBufEllips(textLeft, top + bodyBaseline, kBodyFont, kTextHue, lines[i].c_str(),
                                         shown->Pixels(), shown->width, area);
        // With no line height the rows never advance towards the bottom, so one line is drawn and
        // the loop ends.
        if (h9 <= 0) break;
    }
    if (!newPost || CGumpManager::textFocusGump != this) return;
    // The caret may stand one row past the last line, where there is no string to measure; it is
    // then drawn at the left edge.
    const bool onLine = caretLine < LineCount();
    const int caretX =
        textLeft + (onLine ? FontManager::GetStringWidth(kBodyFont, caretColumn, lines[caretLine].c_str()) : 0);
    const int baseline = textTop + (caretLine - firstVisibleLine) * h9 + bodyBaseline;
    FontManager::DrawString(caretX, baseline + 4, kBodyFont, kCaretHue, "_", shown->Pixels(), shown->width,
                            ScreenRect{0, textTop, shown->width, textBottom});
}

bool CBBMsgGump::RowPassesBottom(int line) const {
    // The added 1 turns the top of the row into its bottom edge, the same test RedrawText uses to
    // leave a row out.
    return textTop + (line - firstVisibleLine + 1) * bodyLineHeight > textBottom;
}

void CBBMsgGump::PlaceBodyThumb() {
    if (liveGump(bodyThumb)) bodyThumb->SetPosition(firstVisibleLine, LineCount());
}

void CBBMsgGump::ScrollToCaret() {
    // Moves by a single line per call, which is enough because its callers advance the caret one
    // line at a time.
    if (bodyLineHeight > 0 && RowPassesBottom(caretLine)) ++firstVisibleLine;
}

bool CBBMsgGump::WrapBodyLine(int line) {
    if (line < 0 || line >= LineCount()) return false;
    // True tells the caller to check the next line too, as it has just received text. False ends
    // the chain, also when the text is full and the overflow was cut away.
    const std::size_t at = breakAt(lines[line], kWrapWidth);
    if (at >= lines[line].size()) return false;
    if (line == LineCount() - 1) {
        if (LineCount() >= kMaxTypedLines) {
            lines[line].resize(at);
            textFull_ = true;
            return false;
        }
        lines.emplace_back();
    }
    // The overflow goes in front of the next line without a separator; breakAt has already left
    // any blank at the break on the upper line.
    lines[line + 1].insert(0, lines[line].substr(at));
    lines[line].resize(at);
    // The caret follows the text it stood in: at column 30 with a break at 28 it lands on column 2
    // of the next line. Exactly at the break it moves to column 0.
    if (caretLine == line && caretColumn >= static_cast<int>(at)) {
        ++caretLine;
        caretColumn = std::max(caretColumn - static_cast<int>(at), 0);
        ScrollToCaret();
    }
    return true;
}

void CBBMsgGump::DropRemoveButton() {
    if (!liveGump(removeButton)) return;
    CGumpManager::DeleteGump(removeButton);
    removeButton = nullptr;
}

void CBBMsgGump::ScrollBody(int delta) {
    const int next = firstVisibleLine + delta;
    // The last line may scroll up to the top row but no further. An empty text has an upper limit
    // of -1, so it never scrolls.
    if (next < 0 || next > LineCount() - 1) return;
    firstVisibleLine = next;
    RedrawText();
    PlaceBodyThumb();
}

void CBBMsgGump::Draw(const ScreenRect& clip) { CGump::Draw(clip); }

bool CBBMsgGump::IsPointInside(int px, int py) { return px >= 0 && py >= 0 && px < width && py < height; }

void CBBMsgGump::OnLButtonDown(int px, int py) {
    BringToFront(CGumpManager::textFocusGump == this);
    pressed = 1;
    pressX = px;
    pressY = py;
    // Any press can start a drag, but only one inside the text area of a new post also moves the
    // caret.
    if (!newPost || px < textLeft || px > textRight || py < textTop || py > textBottom) return;
    CGumpManager::SetTextFocus(this);
    // Without a line height every press lands on the first visible line.
    const int row = bodyLineHeight > 0 ? (py - textTop) / bodyLineHeight : 0;
    caretLine = std::min(firstVisibleLine + row, LineCount());
    caretColumn =
        caretLine < LineCount() ? FontManager::CharsThatFit(kBodyFont, lines[caretLine].c_str(), px - textLeft) : 0;
    RedrawText();
}

void CBBMsgGump::OnLButtonUp(int, int) {
    pressed = 0;
    MouseManager::SetCapture(nullptr);
}

void CBBMsgGump::OnRButtonUp(int, int) {
    MouseManager::SetCapture(nullptr);
    CGumpManager::DeleteGump(this);
}

void CBBMsgGump::HandleMouseDrag(int px, int py) {
    // Coordinates are relative to the window, so after the move the press point is under the mouse
    // again and pressX and pressY need no update.
    if (pressed) MoveBy(px - pressX, py - pressY, true);
}

void CBBMsgGump::OnThumbMove(int position, int range, CGump*) {
    if (LineCount() == 0) return;
    const long long n = range > 0 ? static_cast<long long>(std::max(position, 0)) * LineCount() / range : 0;
    firstVisibleLine = static_cast<int>(std::min<long long>(n, LineCount() - 1));
    RedrawText();
}

void CBBMsgGump::Resize(int, int newHeight, int) {
    const int dh = newHeight - height;
    // Taken from the old height, before it changes, to tell upper controls from lower ones.
    const int half = height / 2;
    for (CGump* child = firstChild; liveGump(child); child = child->nextSibling) {
        if (child->IsThumbGump()) {
            // The thumb keeps its place while its travel limit shifts; PlaceBodyThumb sets its
            // position at the end.
            static_cast<CThumbGump*>(child)->maxY += dh;
            continue;
        }
        // At height 300 the subject field (76) and the up button (106) stay, while the controls in
        // the lower half move with the bottom edge.
        if (child->y > half) child->y += dh;
    }
    height = newHeight;
    // The frames are remade at the new height before anything is drawn, and textBottom must be
    // current before RedrawText picks the rows that fit.
    for (int i = 0; i < 2; ++i) MakeFrame(i);
    textBottom = height - resizeArtHeight() - 50;
    DrawBackground();
    RedrawText();
    PlaceBodyThumb();
}

// ---- Typing ----

void CBBMsgGump::TypeCharacter(char c) {
    // The cast keeps codes above 127 from turning into negative glyph numbers where char is
    // signed.
    if (!FontManager::GlyphExists(kBodyFont, static_cast<unsigned char>(c))) return;
    if (caretLine >= LineCount()) {
        if (LineCount() >= kMaxTypedLines) return;
        lines.emplace_back();
        caretLine = LineCount() - 1;
        caretColumn = 0;
    }
    std::string& line = lines[caretLine];
    caretColumn = std::clamp(caretColumn, 0, static_cast<int>(line.size()));
    line.insert(static_cast<std::size_t>(caretColumn), 1, c);
    ++caretColumn;
    // Reset here so that the flag seen after the loop comes from this keystroke.
    textFull_ = false;
    // The index is kept because wrapping may append to the vector and leave the reference above
    // dangling.
    const int typed = caretLine;
    // Wrapping runs down the text until a line needs no change; the count is read again on each
    // pass since a wrap can add a line.
    for (int i = caretLine; i < LineCount() && WrapBodyLine(i); ++i) {
    }
    // A full text cut the typed character off its own line: the caret steps back over it.
    if (textFull_ && caretLine == typed && caretColumn > static_cast<int>(lines[typed].size())) --caretColumn;
    caretColumn = std::min(caretColumn, static_cast<int>(lines[caretLine].size()));
}

void CBBMsgGump::NewLine() {
    if (LineCount() >= kMaxTypedLines) return;
    if (caretLine >= LineCount()) {
        lines.emplace_back();
    } else {
        std::string& line = lines[caretLine];
        const auto at = static_cast<std::size_t>(std::clamp(caretColumn, 0, static_cast<int>(line.size())));
        // The tail is its own string, and the reference to the line is not used after the insert,
        // which may move the vector's storage. At column 5, "hello world" splits into "hello" and
        // " world".
        std::string tail = line.substr(at);
        line.resize(at);
        lines.insert(lines.begin() + caretLine + 1, std::move(tail));
    }
    ++caretLine;
    caretColumn = 0;
    ScrollToCaret();
    PlaceBodyThumb();
}

void CBBMsgGump::Backspace() {
    if (caretColumn > 0 && caretLine < LineCount()) {
        lines[caretLine].erase(static_cast<std::size_t>(--caretColumn), 1);
    } else if (caretLine > 0) {
        // At column 0 no character is deleted: the line joins the one above. From the empty row
        // past the end there is nothing to join, so the caret just steps up.
        std::string& upper = lines[caretLine - 1];
        const int former = static_cast<int>(upper.size());
        if (caretLine < LineCount()) {
            std::string joined = upper + lines[caretLine];
            // The joined text is measured against 245 - 30 = 215 pixels here, not kWrapWidth. What
            // does not fit stays on the lower line.
            const std::size_t at = breakAt(joined, textRight - textLeft);
            if (at < joined.size()) {
                upper = joined.substr(0, at);
                lines[caretLine] = joined.substr(at);
            } else {
                upper = std::move(joined);
                lines.erase(lines.begin() + caretLine);
            }
        }
        --caretLine;
        // The caret goes to the seam: joining "abc" and "def" leaves it at column 3. The limit
        // covers a break that left the upper line shorter than before.
        caretColumn = std::min(former, static_cast<int>(lines[caretLine].size()));
        if (caretLine < firstVisibleLine) firstVisibleLine = caretLine;
    }
    // A single empty line becomes no lines at all, so an emptied text is the same as an untouched
    // one.
    if (LineCount() == 1 && lines[0].empty()) {
        lines.clear();
        caretLine = caretColumn = 0;
    }
}

void CBBMsgGump::OnKey(int key) {
    if (!newPost || CGumpManager::textFocusGump != this) return;
    const int count = LineCount();
    // The row past the last line counts as length 0, so the cases below need no separate test for
    // it.
    const auto lineLength = [this](int l) { return l < LineCount() ? static_cast<int>(lines[l].size()) : 0; };
    const auto clampColumn = [&] { caretColumn = std::min(caretColumn, lineLength(caretLine)); };
    switch (key) {
    case kEnter: NewLine(); break;
    case kBackspace: Backspace(); break;
    case kHome:
    case kEnd: {
        const int column = key == kHome ? 0 : lineLength(caretLine);
        if (column == caretColumn) return;
        caretColumn = column;
        break;
    }
    case kLeft:
        if (caretColumn > 0) {
            --caretColumn;
        } else if (caretLine > 0) {
            --caretLine;
            caretColumn = lineLength(caretLine);
            if (caretLine < firstVisibleLine) firstVisibleLine = caretLine;
        }
        break;
    case kRight:
        if (caretColumn < lineLength(caretLine)) {
            // Moves to the next line only if that row fits in view; at the last visible row the
            // caret stays put, where the down key would scroll.
            ++caretColumn;
        } else if (caretLine < count &&
                   (caretLine + 1 - firstVisibleLine + 1) * bodyLineHeight <= textBottom - textTop) {
            ++caretLine;
            caretColumn = 0;
        }
        break;
    case kUp:
        if (caretLine == 0) return;
        --caretLine;
        if (caretLine < firstVisibleLine) {
            firstVisibleLine = caretLine;
            PlaceBodyThumb();
        }
        clampColumn();
        break;
    case kDown:
        // The caret may go down to the row just after the last line, but not beyond it.
        if (caretLine >= count) return;
        ++caretLine;
        if (bodyLineHeight > 0 && RowPassesBottom(caretLine)) {
            ++firstVisibleLine;
            PlaceBodyThumb();
        }
        clampColumn();
        break;
    case kPageUp:
    case kPageDown:
        caretLine = key == kPageUp ? 0 : std::max(count - 1, 0);
        clampColumn();
        break;
    default:
        if (key < 32 || key > 0xFF) return;
        TypeCharacter(static_cast<char>(key));
        break;
    }
    RedrawText();
}

// ---- Actions ----

void OnBBPostSend(CGump* window) {
    CBBMsgGump* m = messageOf(window);
    if (!m || !m->newPost) return;
    // The views point into the window's own lines, so the window must live until the packet is
    // built; it is deleted last.
    std::vector<std::string_view> body(m->lines.begin(), m->lines.end());
    // The field holds what the player typed, while the subject member still has the text the
    // window opened with.
    const std::string subject = liveGump(m->subjectField) ? m->subjectField->text : m->subject;
    // Room for 64 bytes plus the subject and 84 for each line of up to 80 characters: a subject of
    // 10 and 3 lines give 64 + 10 + 252 = 326.
    std::vector<std::uint8_t> packet(64 + subject.size() + 84 * body.size());
    sendPacket(packet, BuildBulletinBoardPost(packet, kPostMessage, m->OwnerSerial(), m->replyTo, subject, body));
    CGumpManager::DeleteGump(m);
}

void OnBBReply(CGump* window) {
    CBBMsgGump* m = messageOf(window);
    if (!m || m->newPost) return;
    CDynamicObj* item = serverObject(m->owner);
    // A reply needs the message to be still inside its board and the board window open; if either
    // fails, the press does nothing.
    CContainerObj* container = item ? item->parent : nullptr;
    if (!container || !MemoryManager::isLive(container) || !container->IsContainerLike()) return;
    CGump* g = container->openGump;
    if (!liveGump(g) || !g->IsBBGump()) return;
    // A reply answers the thread's post.
    static_cast<CBBGump*>(g)->OpenNewPost(m->replyTo ? m->replyTo : m->messageSerial, "RE: " + m->subject);
}

void OnBBRemove(CGump* window) {
    CBBMsgGump* m = messageOf(window);
    CDynamicObj* item = m ? serverObject(m->owner) : nullptr;
    if (!item) return;
    std::uint8_t packet[16];
    // Only the request is sent; the window and the subject line are left as they are here.
    sendPacket(packet, BuildBulletinBoardRequest(packet, kRemoveMessage, item->parent ? item->parent->serial : 0,
                                                 item->serial));
}

void BBMsgScrollUp(CGump* window) {
    if (CBBMsgGump* m = messageOf(window); m && m->firstVisibleLine > 0) m->ScrollBody(-1);
}

void BBMsgScrollDown(CGump* window) {
    if (CBBMsgGump* m = messageOf(window); m && m->firstVisibleLine < m->LineCount() - 1) m->ScrollBody(1);
}
