#include "support/ShardCourse.h"

#include "core/ByteOrder.h"
#include "fixtures/CourseArt.h"

namespace qxtest {
namespace {

constexpr std::size_t kMostPins = 50;

} // namespace

Bytes CourseMapPacket(std::uint32_t serial, std::uint16_t art, std::uint16_t x1, std::uint16_t y1, std::uint16_t x2,
                      std::uint16_t y2, std::uint16_t width, std::uint16_t height) {
    Bytes b{0x90};
    put32(b, serial);
    for (const std::uint16_t v : {art, x1, y1, x2, y2, width, height}) put16(b, v);
    return b;
}

Bytes CourseEditPacket(std::uint32_t serial, std::uint8_t op, std::uint8_t index, std::uint16_t x, std::uint16_t y) {
    Bytes b{0x56};
    put32(b, serial);
    b.push_back(op);
    b.push_back(index);
    put16(b, x);
    put16(b, y);
    return b;
}

void CourseResponder::Enter(TestShard& shard, int startX, int startY, int startZ) {
    using namespace qxfix::course;
    {
        std::lock_guard lock(mutex_);
        // The start lies at map pixel (12, 12) of the run's rectangle; the course heads east and south.
        pins_ = {{12, 12}, {60, 30}, {110, 60}, {150, 110}};
        received_.clear();
    }
    shard.SendPacket(GroundItemPacket(kCourseMapSerial, kMapGraphic, startX - 1, startY + 2, startZ));
}

void CourseResponder::Open(TestShard& shard) {
    using namespace qxfix::course;
    std::lock_guard lock(mutex_);
    shard.SendPacket(CourseMapPacket(kCourseMapSerial, kEmblemArt, kWorldX1, kWorldY1, kWorldX2, kWorldY2, kMapWidth,
                                     kMapHeight));
    // The client keeps a map's pins on the item across its windows: the course is sent whole anew.
    shard.SendPacket(CourseEditPacket(kCourseMapSerial, 5, 0, 0, 0));
    for (const auto& [x, y] : pins_) shard.SendPacket(CourseEditPacket(kCourseMapSerial, 1, 0, x, y));
}

bool CourseResponder::Answer(TestShard& shard, const Bytes& packet) {
    const std::uint8_t* p = packet.data();
    if (p[0] == 0x06 && packet.size() == 5 && ReadBE32(p + 1) == kCourseMapSerial) {
        Open(shard);
        return true;
    }
    if (p[0] != 0x56 || packet.size() != 11 || ReadBE32(p + 1) != kCourseMapSerial) return false;
    std::lock_guard lock(mutex_);
    received_.push_back(packet);
    if (p[5] == 6) {
        shard.SendPacket(CourseEditPacket(kCourseMapSerial, 7, 1, 0, 0));
    } else {
        Edit(p[5], p[6], ReadBE16(p + 7), ReadBE16(p + 9));
    }
    return true;
}

void CourseResponder::Edit(std::uint8_t op, std::uint8_t index, std::uint16_t x, std::uint16_t y) {
    const std::size_t n = index;
    if (op == 1 && pins_.size() < kMostPins) pins_.emplace_back(x, y);
    else if (op == 2 && n <= pins_.size() && pins_.size() < kMostPins) pins_.insert(pins_.begin() + n, {x, y});
    else if (op == 3 && n < pins_.size()) pins_[n] = {x, y};
    else if (op == 4 && n < pins_.size()) pins_.erase(pins_.begin() + n);
    else if (op == 5) pins_.clear();
}

std::vector<Bytes> CourseResponder::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

} // namespace qxtest
