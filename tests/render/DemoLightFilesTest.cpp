// The demo install's light files: every index entry either is empty or lies whole inside
// "light.mul", and the lights the demo world shows are there.
#include "core/ByteOrder.h"
#include "fixtures/DemoInstall.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

TEST(DemoLightFiles, EveryEntryIsEmptyOrInsideTheShapes) {
    const std::string folder = qxtest::MakeTempDir("demo-lights");
    qxfix::WriteDemoInstall(folder);
    const std::string index = qxtest::ReadFile(folder + "/lightidx.mul");
    const std::string shapes = qxtest::ReadFile(folder + "/light.mul");
    ASSERT_EQ(index.size() % 12, 0u);
    int shapesHeld = 0;
    for (std::size_t at = 0; at + 12 <= index.size(); at += 12) {
        const auto* e = reinterpret_cast<const std::uint8_t*>(index.data() + at);
        const std::int64_t offset = ReadLE32(e), length = ReadLE32(e + 4);
        const std::int64_t area = static_cast<std::int64_t>(ReadLE16(e + 8)) * ReadLE16(e + 10);
        if (offset < 0 || (length == 0 && area == 0)) continue;
        const std::size_t id = at / 12;
        EXPECT_EQ(length, area) << "light " << id;
        EXPECT_LE(offset + std::max(length, area), static_cast<std::int64_t>(shapes.size())) << "light " << id;
        ++shapesHeld;
    }
    // The candle's glow, the square and the round light.
    EXPECT_GE(shapesHeld, 3);
}

} // namespace
