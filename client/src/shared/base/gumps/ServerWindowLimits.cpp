#include "gumps/ServerWindowLimits.h"

#include "core/QXReport.h"
#include "gumps/GenericGump.h"
#include "gumps/GumpManager.h"
#include "gumps/LiveGump.h"

#include <algorithm>
#include <set>
#include <string>

namespace {

// The kinds refused since they last had room: a stream past a limit logs once.
std::set<std::string, std::less<>>& refusing() {
    static auto* kinds = new std::set<std::string, std::less<>>; // outlives the exit list
    return *kinds;
}

// True when the kind has room; false, and true in `log` for the first refusal since it had room.
bool room(std::string_view kind, bool fits, bool& log) {
    auto& kinds = refusing();
    log = false;
    if (fits) {
        if (const auto it = kinds.find(kind); it != kinds.end()) kinds.erase(it);
        return true;
    }
    log = kinds.emplace(kind).second;
    return false;
}

struct GenericGumpTotals {
    int count = 0;
    std::size_t bytes = 0, work = 0;
};

GenericGumpTotals openGenericGumps() {
    GenericGumpTotals totals;
    for (CGump* g = CGumpManager::frontGump; IsLiveGump(g); g = g->nextSibling) {
        if (!g->IsGenericGump()) continue;
        const auto* gump = static_cast<const GenericGump*>(g);
        const FrameBitmap* frame = gump->Frame(0);
        // A page turn makes the frame of another page: each counts with the largest it can make, and
        // with the work of its whole frame, not of the part a press repainted.
        const std::size_t pixels =
            std::max(gump->fullFrameArea, frame ? std::size_t{frame->width} * frame->height : 0);
        ++totals.count;
        totals.bytes += gump->elementBytes + sizeof(Color16) * pixels;
        totals.work += gump->frameWork;
    }
    return totals;
}

} // namespace

bool ServerWindowLimits::MayOpen(std::string_view name, int limit, const char* handler, std::size_t pixels) {
    int open = 0;
    std::size_t held = 0;
    for (CGump* g = CGumpManager::frontGump; IsLiveGump(g); g = g->nextSibling) {
        if (!g->name || g->name != name) continue;
        ++open;
        if (const FrameBitmap* frame = g->Frame(0)) held += static_cast<std::size_t>(frame->width) * frame->height;
    }
    bool log = false;
    if (room(name, open < limit && held < pixels, log)) return true;
    if (log)
        QXReport::error("%s: %d windows of this kind are open (%zu pixels), as many as a server may open. not "
                        "opened.\n",
                        handler, open, held);
    return false;
}

bool ServerWindowLimits::MayOpenGenericGump() {
    const GenericGumpTotals open = openGenericGumps();
    const bool fits = open.count < kGenericGumps && open.bytes < kGenericGumpBytes && open.work < kGenericGumpWork;
    bool log = false;
    if (room("generic gump", fits, log)) return true;
    if (log)
        QXReport::error("HandleGenericGump: %d server gumps are open, holding %zu bytes and %zu pixels of drawing "
                        "(at most %d, %zu and %zu). not opened.\n",
                        open.count, open.bytes, open.work, kGenericGumps, kGenericGumpBytes, kGenericGumpWork);
    return false;
}

bool ServerWindowLimits::MayAddBoardLine(int lines) {
    bool log = false;
    if (room("bbline gump", lines < kBoardLines, log)) return true;
    if (log)
        QXReport::error("CBBGump::AddLine: %d lines are on the open boards, as many as a server may add. not added.\n",
                        lines);
    return false;
}
