/*
 * Shows a skill's lock state as a button whose art follows a byte held elsewhere, and reports
 * skill changes as system messages. The constructor stores the starting state through the given
 * pointer; from then on drawing and clicking both go through that byte, so it has to outlive the
 * button. A click moves the byte on and sends the new state to the server. Separately, small
 * changes gather in one sum per skill until they are large enough to report.
 */
#include "windows/SkillStateButton.h"

#include "core/Config.h"
#include "gumps/MouseManager.h"
#include "gumps/TextManager.h"
#include "login/SkillNames.h"
#include "net/PacketBuilders.h"
#include "net/StatusHandlers.h"
#include "render/Blitters.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Wider than a byte: a byte-sized sum wraps and large changes go unreported.
int g_changeSums[SkillTables::kSkillCount] = {};

constexpr int kReportHue = 88, kReportFont = 3;

} // namespace

SkillStateButton::SkillStateButton(int skillNumber, int lockState, std::uint8_t* lock, bool readOnly)
    : skill(skillNumber), lock_(lock), readOnly_(readOnly) {
    name = "skill state button";
    // Written before Refresh, which picks the art from this byte.
    if (lock_) *lock_ = static_cast<std::uint8_t>(lockState);
    Refresh();
}

SkillStateButton::~SkillStateButton() { FreeFrames("SkillStateButton frame0 pBMP", "SkillStateButton framedata"); }

int SkillStateButton::StateArtOf(int state) {
    switch (state) {
    case SkillRising: return kRisingArt;
    case SkillFalling: return kFallingArt;
    case SkillLocked: return kLockedArt;
    default: return 0;
    }
}

void SkillStateButton::ReadArt() {
    // Without a lock byte the state is -1, which has no art, so Draw shows nothing.
    const int stateArt = StateArtOf(lock_ ? *lock_ : -1);
    normalArt = hoverArt = pressedArt = stateArt;
}

void SkillStateButton::Refresh() {
    ReadArt();
    const int stateArt = normalArt;
    int w = 0, h = 0;
    if (stateArt) GetGumpArtSize(stateArt, w, h);
    if (w != width || h != height || !Frame(0)) {
        width = stride = w;
        height = h;
        MakeFrame(0);
    }
    FrameBitmap* bitmap = Frame(0);
    if (!bitmap) return;
    // The bitmap is reused while its size stays the same, so the previous art has to be wiped
    // first.
    std::fill_n(bitmap->Pixels(), static_cast<std::size_t>(bitmap->width) * bitmap->height, Color16{0});
    if (stateArt) DrawGumpArt(BlitSpanCopy, stateArt, 0, 0, bitmap->Pixels(), bitmap->width, bitmap->height);
}

void SkillStateButton::Draw(const ScreenRect& clip) {
    ReadArt();
    if (StateArt() != 0) SimpleButton::Draw(clip);
}

void SkillStateButton::OnLButtonUp(int, int) {
    pressed = 0;
    if (!readOnly_ && lock_) {
        // Steps 0 to 1 to 2 and back to 0; a byte above SkillLocked is left as it is and still
        // sent.
        if (*lock_ <= SkillLocked) *lock_ = static_cast<std::uint8_t>((*lock_ + 1) % 3);
        std::uint8_t packet[8];
        const int length = BuildSkillLock(packet, static_cast<std::uint16_t>(skill), *lock_);
        if (length > 0) SendWorldPacket(std::span<std::uint8_t>(packet, static_cast<std::size_t>(length)));
    }
    MouseManager::SetCapture(nullptr);
}

void ShowSkillChange(int skill, int newValue) {
    if (skill < 0 || skill >= SkillTables::kSkillCount) return;
    const int change = newValue - g_skills.values[skill].value;
    if (change == 0) return;
    const int sum = g_changeSums[skill] + change;
    // Opposite changes cancel out: with a threshold of 5, +3 then -3 leaves 0, while +3 then +3
    // makes 6 and is reported.
    if (std::abs(sum) < cfg::SkillReportDiff) {
        g_changeSums[skill] = sum;
        return;
    }
    g_changeSums[skill] = 0;
    char text[256];
    // Values are tenths: a change of 3 to 503 prints 0.3% and 50.3%.
    std::snprintf(text, sizeof text,
                  change > 0 ? "Your skill in %s has increased by %.1f%%.  It is now %.1f%%."
                             : "Your skill in %s has decreased by %.1f%%.  It is now %.1f%%.",
                  g_skillNames.names[skill], std::abs(change) / 10.0, newValue / 10.0);
    TextManager::AddSystemMessage(kReportHue, kReportFont, text);
}

void ResetSkillChangeSums() { std::fill(std::begin(g_changeSums), std::end(g_changeSums), 0); }
