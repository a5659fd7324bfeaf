#pragma once
// Profiles on the test shard: a profile request (0xB8 mode 0) is answered with the profile of that
// serial, the player's with its name as the header, the body it last sent and a footer; any other
// serial gets a stranger's. The updates the client sends (mode 1) are recorded and become the
// player's body.
#include "support/TestShard.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace qxtest {

inline constexpr const char16_t* kProfileFooter = u"Citizen of Brighthaven since the first day.";
inline constexpr const char16_t* kProfileBody = u"A traveller who has not written a profile yet.";

// 0xB8 from the server: serial, the 8-bit header, the footer and the body as UTF-16 big-endian
// texts, each with its end unless told otherwise.
Bytes ProfilePacket(std::uint32_t serial, const std::string& header, const std::u16string& footer,
                    const std::u16string& body, bool terminated = true);

class ProfileResponder {
public:
    void Reset(std::uint32_t player, const std::string& name);
    // Answers 0xB8 requests and records updates; false for any other packet.
    bool Answer(TestShard& shard, const Bytes& packet);

    // The updates in order, as sent.
    std::vector<Bytes> Updates() const;
    std::u16string Body() const;

private:
    mutable std::mutex mutex_;
    std::uint32_t player_ = 0;
    std::string name_;
    std::u16string body_ = kProfileBody;
    std::vector<Bytes> updates_;
};

} // namespace qxtest
