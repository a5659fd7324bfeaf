/*
 * Builds the two book packets and plays the server's side of one writable book. Answer sends the
 * stored title, author and pages when the book is used, and overwrites them with what the client
 * sends back. The tests can then look at the raw packets through Received or at the resulting text
 * through Title and Page. One mutex guards all of this state, and the getters return copies taken
 * under it.
 */
#include "support/ShardBook.h"

#include "core/ByteOrder.h"
#include "fixtures/BookArt.h"
#include "support/PacketBytes.h"
#include "support/WorldPackets.h"

namespace qxtest {
namespace {

// The text fields of a packet the client sent: zero-ended texts from offset, within the packet.
std::string textAt(const Bytes& p, std::size_t offset, std::size_t size) {
    std::string s;
    // Stops at the first zero, at the field's size or at the packet's end, so a title that fills
    // all 60 bytes without a zero does not run into the author.
    for (std::size_t i = offset; i < p.size() && i < offset + size && p[i] != 0; ++i) s.push_back(static_cast<char>(p[i]));
    return s;
}

} // namespace

Bytes BookHeaderPacket(std::uint32_t serial, bool holdsAllPages, bool writable, std::uint16_t pages,
                       const std::string& title, const std::string& author) {
    Bytes b{0x93};
    put32(b, serial);
    put8(b, holdsAllPages ? 1 : 0);
    put8(b, writable ? 1 : 0);
    put16(b, pages);
    // Nine bytes come before the title, so the title is at 9, the author at 69 and the whole
    // packet is 99 bytes, the same layout Answer expects back.
    const Bytes t = FixedText(title, 60), a = FixedText(author, 30);
    b.insert(b.end(), t.begin(), t.end());
    b.insert(b.end(), a.begin(), a.end());
    return b;
}

Bytes BookPagesPacket(std::uint32_t serial, const std::vector<std::pair<std::uint16_t, std::vector<std::string>>>& pages) {
    Bytes payload;
    put32(payload, serial);
    put16(payload, static_cast<std::uint32_t>(pages.size()));
    for (const auto& [number, lines] : pages) {
        put16(payload, number);
        put16(payload, static_cast<std::uint32_t>(lines.size()));
        for (const std::string& line : lines) {
            payload.insert(payload.end(), line.begin(), line.end());
            payload.push_back(0);
        }
    }
    return Variable(0x66, payload);
}

void BookResponder::Reset(int startX, int startY, int startZ) {
    std::lock_guard lock(mutex_);
    x_ = startX;
    y_ = startY + 2;
    z_ = startZ;
    title_ = "A Traveller's Notes";
    author_ = "Hero";
    // The first page names its type so that the braces around the list belong to the array; with a
    // bare brace here, it would be read as the start of the array's inner list.
    pages_ = {std::vector<std::string>{"The road from the inn", "runs past the pond and", "up the hill."},
              {"A guard stands east", "of the start."},
              {},
              {"Write here."}};
    received_.clear();
}

void BookResponder::Enter(TestShard& shard) {
    std::lock_guard lock(mutex_);
    shard.SendPacket(GroundItemPacket(kBookSerial, qxfix::books::kBookGraphic, x_, y_, z_));
}

bool BookResponder::Answer(TestShard& shard, const Bytes& packet) {
    const std::uint8_t* p = packet.data();
    if (p[0] == 0x06 && packet.size() == 5) {
        if (ReadBE32(p + 1) != kBookSerial) return false;
        std::lock_guard lock(mutex_);
        shard.SendPacket(BookHeaderPacket(kBookSerial, true, true, kBookPages, title_, author_));
        std::vector<std::pair<std::uint16_t, std::vector<std::string>>> pages;
        // Pages are numbered from 1 in packets but stored from 0.
        for (int n = 1; n <= kBookPages; ++n) pages.emplace_back(static_cast<std::uint16_t>(n), pages_[n - 1]);
        shard.SendPacket(BookPagesPacket(kBookSerial, pages));
        return true;
    }
    if (p[0] == 0x93 && packet.size() == 99 && ReadBE32(p + 1) == kBookSerial) {
        std::lock_guard lock(mutex_);
        received_.push_back(packet);
        title_ = textAt(packet, 9, 60);
        author_ = textAt(packet, 69, 30);
        return true;
    }
    if (p[0] == 0x66 && packet.size() >= 13 && ReadBE32(p + 3) == kBookSerial) {
        std::lock_guard lock(mutex_);
        received_.push_back(packet);
        const int number = ReadBE16(p + 9), count = ReadBE16(p + 11);
        // The packet is already recorded by now; a page number outside 1 to 4 or a line count of
        // 0xFFFF just leaves the stored pages as they are.
        if (number < 1 || number > kBookPages || count == 0xFFFF) return true;
        std::vector<std::string> lines;
        std::size_t at = 13;
        for (int i = 0; i < count && at < packet.size(); ++i) {
            // Each line runs to its zero, and the extra 1 steps over that zero, so empty lines
            // keep their place. From 13, "Hi", an empty line and "You" start at 13, 16 and 17.
            std::string line = textAt(packet, at, packet.size() - at);
            at += line.size() + 1;
            lines.push_back(std::move(line));
        }
        pages_[static_cast<std::size_t>(number) - 1] = std::move(lines);
        return true;
    }
    return false;
}

std::vector<Bytes> BookResponder::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::string BookResponder::Title() const {
    std::lock_guard lock(mutex_);
    return title_;
}

std::vector<std::string> BookResponder::Page(int number) const {
    std::lock_guard lock(mutex_);
    if (number < 1 || number > kBookPages) return {};
    return pages_[static_cast<std::size_t>(number) - 1];
}

} // namespace qxtest
