/*
 * Dragging a thumb turns its left edge into the slider's value, lets the slider's group shift the
 * other two sliders, and then notifies the group's owner. Thumb, slider and group point at each
 * other without owning through those pointers, so each destructor clears the pointer that leads
 * back to it. Values change first and PlaceThumb follows, because the thumb's position is derived
 * from the value.
 */
#include "login/SliderGump.h"

#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "render/Blitters.h"

#include <algorithm>

namespace {

constexpr int kLeftArt = 213, kMiddleArt = 214, kRightArt = 215, kThumbArt = 216;
// The thumb stops this far before the track's right end.
constexpr int kThumbEndMargin = 5;

// The upper bound is applied last, so it wins if the two bounds ever cross.
int limited(int v, int minimum, int maximum) { return std::min(std::max(v, minimum), maximum); }

} // namespace

SliderGump::SliderGump() {
    name = "slidergump";
    int middleHeight = 0;
    GetGumpArtSize(kMiddleArt, width, middleHeight);
    // Until here width holds the width of one middle piece; this line turns it into the width of
    // the whole track.
    width = GetGumpArt(kLeftArt).width + 3 * width + GetGumpArt(kRightArt).width;
    height = middleHeight;
    stride = width;
    MakeFrameTable(1);
    MakeFrame(0);
    Render();
    thumb = new SliderThumb(this);
    thumb->AddToParent(this);
}

SliderGump::~SliderGump() {
    // Leaving the group first keeps the group's list free of a pointer to a deleted slider.
    if (group) group->Remove(this);
    // The base destructor deletes the thumb after this part of the slider is gone.
    if (thumb) thumb->slider = nullptr;
    FreeFrames("SliderGump frame0 pBMP", "SliderGump framedata");
}

void SliderGump::Render() {
    FrameBitmap* bitmap = Frame(0);
    if (!bitmap) return;
    std::fill_n(bitmap->Pixels(), bitmap->width * bitmap->height, Color16{0});
    const int left = GetGumpArt(kLeftArt).width, middle = GetGumpArt(kMiddleArt).width;
    const auto draw = [bitmap](int art, int at) {
        DrawGumpArt(BlitSpanCopyWords, art, at, 0, bitmap->Pixels(), bitmap->width, bitmap->height);
    };
    draw(kLeftArt, 0);
    for (int i = 0; i < 3; ++i) draw(kMiddleArt, left + i * middle);
    draw(kRightArt, left + 3 * middle);
}

void SliderGump::Draw(const ScreenRect& clip) {
    if (visible) CGump::Draw(clip);
}

bool SliderGump::IsPointInside(int px, int py) { return visible && CGump::IsPointInside(px, py); }

void SliderGump::OnLButtonDown(int, int) { MouseManager::SetCapture(nullptr); }

void SliderGump::OnLButtonUp(int, int) { MouseManager::SetCapture(nullptr); }

void SliderGump::OnThumbMoved(int left) {
    // The division drops the fraction: in a range of 10 to 60, a left edge of 48 gives 10 + 48 *
    // 50 / 96 = 35. The limit covers a thumb that travels past kTrack.
    value = limited(minimum + left * (maximum - minimum) / kTrack, minimum, maximum);
    if (group) group->OnSliderMoved(index);
}

void SliderGump::PlaceThumb() {
    if (!thumb) return;
    const int range = maximum - minimum;
    // For value 33 in 0 to 100 the next line gives (3168 + 99) / 100 = 32, which OnThumbMoved
    // reads as 33; rounding down to 31 would read as 32. An empty range puts the thumb at 0
    // instead of dividing by zero.
    const int offset = std::max(0, limited(value, minimum, maximum) - minimum);
    // Rounded up, so that the value mapping of OnThumbMoved reads this value back.
    thumb->x = range > 0 ? (offset * kTrack + range - 1) / range : 0;
}

SliderThumb::SliderThumb(SliderGump* owner) : slider(owner) {
    name = "slidergump";
    GetGumpArtSize(kThumbArt, width, height);
    stride = width;
    MakeFrameTable(1);
    MakeFrame(0);
    Render();
}

SliderThumb::~SliderThumb() {
    if (slider && slider->thumb == this) slider->thumb = nullptr;
    FreeFrames("SliderThumb frame0 pBMP", "SliderThumb framedata");
}

void SliderThumb::Render() {
    FrameBitmap* bitmap = Frame(0);
    if (bitmap) DrawGumpArt(BlitSpanCopyWords, kThumbArt, 0, 0, bitmap->Pixels(), bitmap->width, bitmap->height);
}

void SliderThumb::Draw(const ScreenRect& clip) {
    if (visible) CGump::Draw(clip);
}

bool SliderThumb::IsPointInside(int px, int py) { return visible && CGump::IsPointInside(px, py); }

void SliderThumb::OnLButtonDown(int px, int py) {
    dragging = 1;
    pressX = px;
    pressY = py;
    MouseManager::SetCapture(this);
}

void SliderThumb::OnLButtonUp(int, int) {
    dragging = 0;
    MouseManager::SetCapture(nullptr);
    Render();
}

void SliderThumb::HandleMouseDrag(int px, int) {
    if (!dragging || !slider) return;
    GumpCallbackScope scope;
    // The pointer and pressX are both measured from the thumb's own left edge, so their difference
    // is the distance still to move.
    const int left = limited(x + px - pressX, 0, std::max(0, slider->width - kThumbEndMargin));
    if (left == x) return;
    MoveBy(left - x, 0, false);
    // MoveBy has changed x by now, so this passes the new edge.
    slider->OnThumbMoved(x);
}

SliderGroup::SliderGroup(std::int32_t sum, std::int32_t fill, std::int32_t code, NotifyTarget* target)
    : total(sum), fillTarget(fill), notifyCode(code), owner(target) {}

SliderGroup::~SliderGroup() {
    // The sliders are not deleted here; they only forget the group.
    for (SliderGump* s : sliders) s->group = nullptr;
}

void SliderGroup::Add(SliderGump* slider) {
    if (!slider || std::find(sliders.begin(), sliders.end(), slider) != sliders.end()) return;
    // A slider belongs to one group at a time, so joining this one takes it out of its former
    // group.
    if (slider->group && slider->group != this) slider->group->Remove(slider);
    slider->group = this;
    sliders.push_back(slider);
}

void SliderGroup::Remove(SliderGump* slider) {
    const auto it = std::find(sliders.begin(), sliders.end(), slider);
    if (it == sliders.end()) return;
    (*it)->group = nullptr;
    sliders.erase(it);
}

void SliderGroup::OnSliderMoved(std::int32_t index) {
    const auto it = std::find_if(sliders.begin(), sliders.end(), [index](SliderGump* s) { return s->index == index; });
    if (it != sliders.end()) Rebalance(*it);
    // The owner is told even when no slider has the index or Rebalance had nothing to do.
    if (owner) owner->OnNotify(notifyCode);
}

void SliderGroup::Rebalance(SliderGump* moved) {
    // Exactly three members are required, since others has room for two.
    if (sliders.size() != 3 || std::find(sliders.begin(), sliders.end(), moved) == sliders.end()) return;
    SliderGump* others[2] = {};
    int n = 0;
    for (SliderGump* s : sliders)
        if (s != moved) others[n++] = s;
    SliderGump& o1 = *others[0];
    SliderGump& o2 = *others[1];
    // The moved slider's range stands for all three while the shares are worked out, which is why
    // a group needs one common range.
    const int lo = moved->minimum, hi = moved->maximum;

    for (int pass = 0; pass < 2; ++pass) {
        // With total 80, minimum 10 and values 60 (moved), 10 and 15, d is 5 and splits into 2 and
        // 3. The first slider cannot go below 10, so its 2 passes to the other: the result is 60,
        // 10 and 10.
        const int d = moved->value + o1.value + o2.value - total;
        if (d == 0) continue;
        int a = d / 2; // what o1 gives up (negative: receives); o2 takes the odd part
        int b = d - a;
        const int p = o1.value, q = o2.value;
        if (p - a < lo) {
            const int e = lo - (p - a);
            a -= e;
            b += e;
        }
        if (q - b < lo) {
            const int e = lo - (q - b);
            b -= e;
            a += e;
        }
        if (p - a > hi) {
            const int e = (p - a) - hi;
            a += e;
            b -= e;
        }
        if (q - b > hi) {
            const int e = (q - b) - hi;
            b += e;
            a -= e;
        }
        o1.value = limited(p - a, o1.minimum, o1.maximum);
        o2.value = limited(q - b, o2.minimum, o2.maximum);
        o1.PlaceThumb();
        o2.PlaceThumb();
    }

    const int sum = moved->value + o1.value + o2.value;
    if (sum >= fillTarget) return;
    int r = fillTarget - sum;
    for (SliderGump* s : others) {
        const int room = s->maximum - s->value;
        // The shortfall is never split: the first slider with room for all of it takes it, and if
        // neither has that room the sum stays short.
        if (room > 0 && room >= r) {
            s->value = limited(s->value + r, s->minimum, s->maximum);
            r = 0;
        }
    }
    for (SliderGump* s : sliders) s->PlaceThumb();
}
