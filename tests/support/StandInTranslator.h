#pragma once
// The stand-in for the local translation program: it listens on 127.0.0.1 at a port and answers
// each request (text id, target and source language words, UTF-16 text and its 0, little-endian)
// with the same id and words and the text marked as translated.
#include "support/LoopbackListener.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qxtest {

inline constexpr const char16_t* kTranslatedMark = u"[translated] ";

// The replies to every whole request at the front of pending, which loses them.
std::vector<std::uint8_t> TranslatorReplies(std::vector<std::uint8_t>& pending);

class StandInTranslator {
public:
    explicit StandInTranslator(std::uint16_t port);
    std::uint16_t Port() const { return listener_.Port(); }
    // Serves one connection at a time (a newer one replaces it) while keepGoing answers true;
    // replied, when given, runs after each reply has gone out.
    void Serve(const std::function<bool()>& keepGoing, const std::function<void()>& replied = {});

private:
    LoopbackListener listener_;
};

} // namespace qxtest
