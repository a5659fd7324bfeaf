/*
 * Answers translation requests over one loopback connection. Serve gathers the bytes that arrive,
 * and TranslatorReplies cuts the whole requests off their front and builds the answers. A request
 * split over several reads stays in the pending buffer until its end has come.
 */
#include "support/StandInTranslator.h"

#include "platform/socket.h"

namespace qxtest {
namespace {

constexpr std::size_t kHead = 12;

void putUnit(std::vector<std::uint8_t>& out, char16_t unit) {
    out.push_back(static_cast<std::uint8_t>(unit));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

} // namespace

std::vector<std::uint8_t> TranslatorReplies(std::vector<std::uint8_t>& pending) {
    std::vector<std::uint8_t> out;
    std::size_t start = 0;
    while (pending.size() - start >= kHead + 2) {
        // The text is walked in two-byte units, so the zero half of a unit such as 41 00 is not
        // taken for the end.
        std::size_t end = start + kHead;
        while (end + 1 < pending.size() && (pending[end] | pending[end + 1]) != 0) end += 2;
        // The closing zero unit has not arrived: the request stays in pending for a later call.
        if (end + 1 >= pending.size()) break;
        out.insert(out.end(), pending.begin() + static_cast<std::ptrdiff_t>(start),
                   pending.begin() + static_cast<std::ptrdiff_t>(start + kHead));
        for (const char16_t* m = kTranslatedMark; *m; ++m) putUnit(out, *m);
        out.insert(out.end(), pending.begin() + static_cast<std::ptrdiff_t>(start + kHead),
                   pending.begin() + static_cast<std::ptrdiff_t>(end + 2));
        start = end + 2;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(start));
    return out;
}

StandInTranslator::StandInTranslator(std::uint16_t port) : listener_(platform::kLoopbackAddress, 4, port) {}

void StandInTranslator::Serve(const std::function<bool()>& keepGoing, const std::function<void()>& replied) {
    std::vector<std::uint8_t> pending;
    while (keepGoing()) {
        // Half a request from the replaced connection would otherwise be joined to the new one's
        // first bytes.
        if (listener_.Accept(50)) pending.clear();
        const std::vector<std::uint8_t> bytes = listener_.ReadAvailable();
        pending.insert(pending.end(), bytes.begin(), bytes.end());
        const std::vector<std::uint8_t> replies = TranslatorReplies(pending);
        if (replies.empty()) continue;
        listener_.Write(replies);
        if (replied) replied();
    }
}

} // namespace qxtest
