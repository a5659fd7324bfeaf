/*
 * Builds the bulletin board packets and plays the server's side of one board for the test shard.
 * Reset fills the board with notes, Enter puts it on the ground, and Answer builds its replies
 * from those same notes, so an accepted post or removal shows the next time the board is opened.
 * One mutex guards the notes, the position and the recorded packets, while the packet builders
 * hold no state. Reset has to come before Enter, which sends the position that Reset stored.
 */
#include "support/ShardBoard.h"

#include "core/ByteOrder.h"
#include "fixtures/BoardArt.h"
#include "support/WorldPackets.h"

#include <algorithm>

namespace qxtest {
namespace {

void putZero(Bytes& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

// A length byte counting the text's zero, then the text and its zero.
void putCounted(Bytes& b, const std::string& s) {
    // The count takes in the closing zero: "Moss" goes out as 5, then five bytes. A text must stay
    // within 254 bytes for its count to fit the one byte.
    put8(b, static_cast<std::uint32_t>(s.size() + 1));
    putZero(b, s);
}

// A counted text of a client packet at offset, moved past.
std::string countedAt(const Bytes& p, std::size_t& at) {
    // An offset at or past the end gives an empty text and stays where it is. With a count of 4 at
    // offset 12, then "Cat" and its zero, the text is "Cat" and the offset becomes 17. The offset
    // moves by the full count even when the packet ends sooner, so callers compare it with the
    // size before they read on.
    if (at >= p.size()) return {};
    const std::size_t n = p[at++];
    std::string s;
    for (std::size_t i = at; i < p.size() && i < at + n && p[i] != 0; ++i) s.push_back(static_cast<char>(p[i]));
    at += n;
    return s;
}

} // namespace

Bytes BoardOpenPacket(std::uint32_t board, const std::string& name) {
    Bytes b;
    put8(b, 0);
    put32(b, board);
    putZero(b, name);
    return Variable(0x71, b);
}

Bytes BoardSummaryPacket(std::uint32_t board, const BoardNote& note) {
    Bytes b;
    put8(b, 1);
    put32(b, board);
    put32(b, note.serial);
    put32(b, note.parent);
    putCounted(b, note.poster);
    putCounted(b, note.subject);
    // The time ends with a zero but has no count here, unlike the time in BoardMessagePacket.
    putZero(b, note.time);
    return Variable(0x71, b);
}

Bytes BoardMessagePacket(std::uint32_t board, const BoardNote& note) {
    Bytes b;
    put8(b, 2);
    put32(b, board);
    put32(b, note.serial);
    putCounted(b, note.poster);
    putCounted(b, note.subject);
    putCounted(b, note.time);
    put16(b, 0x190); // the poster's body and hue, no equipment
    put16(b, 0);
    put8(b, 0);
    put8(b, static_cast<std::uint32_t>(note.body.size()));
    for (const std::string& line : note.body) putCounted(b, line);
    return Variable(0x71, b);
}

Bytes BoardRequestPacket(std::uint8_t subcommand, std::uint32_t board, std::uint32_t message) {
    Bytes b;
    put8(b, subcommand);
    put32(b, board);
    put32(b, message);
    return Variable(0x71, b);
}

void BoardResponder::Reset(int startX, int startY, int startZ, const std::string& playerName) {
    std::lock_guard lock(mutex_);
    x_ = startX - 2;
    y_ = startY - 2;
    z_ = startZ;
    player_ = playerName;
    notes_ = {{kBoardPostSerial, 0, "Aldric", "Lost cat", "Day 3, morning", {"A grey cat, answers to Moss.", "Reward at the inn."}},
              {kBoardFirstReplySerial, kBoardPostSerial, "Brenna", "Seen by the pond", "Day 3, noon", {"She was by the pond."}},
              {kBoardSecondReplySerial, kBoardPostSerial, "Aldric", "Found her", "Day 4, evening", {"Thank you all."}},
              {kBoardOwnPostSerial, 0, playerName, "Selling a sword", "Day 5, morning", {"A fine blade.", "Ask at the smithy."}}};
    // The first post from the client gets 0x40000145, one past the last preset note.
    nextSerial_ = kBoardOwnPostSerial + 1;
    received_.clear();
}

void BoardResponder::Enter(TestShard& shard) {
    std::lock_guard lock(mutex_);
    shard.SendPacket(GroundItemPacket(kBoardSerial, qxfix::boards::kBoardGraphic, x_, y_, z_));
}

// Takes no lock, because its callers already hold mutex_ and one thread can't lock it twice. The
// pointer leads into notes_, so it is good only until that vector changes.
const BoardNote* BoardResponder::find(std::uint32_t serial) const {
    const auto it = std::find_if(notes_.begin(), notes_.end(), [serial](const BoardNote& n) { return n.serial == serial; });
    return it == notes_.end() ? nullptr : &*it;
}

bool BoardResponder::Answer(TestShard& shard, const Bytes& packet) {
    const std::uint8_t* p = packet.data();
    if (p[0] == 0x06 && packet.size() == 5) {
        if (ReadBE32(p + 1) != kBoardSerial) return false;
        std::lock_guard lock(mutex_);
        shard.SendPacket(BoardOpenPacket(kBoardSerial, "Town Board"));
        std::vector<ContainedItem> items;
        for (const BoardNote& n : notes_)
            items.push_back({n.serial, static_cast<std::uint16_t>(qxfix::boards::kMessageGraphic), 0, 1, 40, 40,
                             kBoardSerial, 0});
        shard.SendPacket(ContentsPacket(items));
        return true;
    }
    // Twelve bytes reach to the end of the message serial: the subcommand is at 3, the board at 4
    // and the message at 8.
    if (p[0] != 0x71 || packet.size() < 12) return false;
    std::lock_guard lock(mutex_);
    const std::uint8_t subcommand = p[3];
    const std::uint32_t message = ReadBE32(p + 8);
    if (subcommand == 4 || subcommand == 3) {
        // A serial that is not on the board gets no reply, yet the packet still counts as handled.
        if (const BoardNote* n = find(message))
            shard.SendPacket(subcommand == 4 ? BoardSummaryPacket(kBoardSerial, *n) : BoardMessagePacket(kBoardSerial, *n));
    } else if (subcommand == 5) {
        received_.push_back(packet);
        // For a post, the message field names the note being answered and becomes the parent; the
        // preset top posts have 0 there.
        BoardNote note{nextSerial_++, message, player_, "", "Day 6, morning", {}};
        std::size_t at = 12;
        note.subject = countedAt(packet, at);
        const std::size_t lines = at < packet.size() ? packet[at++] : 0;
        for (std::size_t i = 0; i < lines && at < packet.size(); ++i) note.body.push_back(countedAt(packet, at));
        notes_.push_back(note);
        shard.SendPacket(ContainerAddPacket({note.serial, static_cast<std::uint16_t>(qxfix::boards::kMessageGraphic), 0, 1,
                                             40, 40, kBoardSerial, 0}));
    } else if (subcommand == 6) {
        received_.push_back(packet);
        const BoardNote* n = find(message);
        const bool answered = std::any_of(notes_.begin(), notes_.end(), [message](const BoardNote& r) { return r.parent == message; });
        // A removal needs an existing note, written by the player, that no other note has as its
        // parent. A refused one is recorded all the same, but no delete packet goes out.
        if (n && n->poster == player_ && !answered) {
            std::erase_if(notes_, [message](const BoardNote& r) { return r.serial == message; });
            shard.SendPacket(DeletePacket(message));
        }
    }
    return true;
}

std::vector<Bytes> BoardResponder::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

} // namespace qxtest
