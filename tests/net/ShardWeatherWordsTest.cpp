// The test shard's words "rain", "snow" and "stop" through the client's weather handler.
#include "net/ClientSock.h"
#include "net/NetInfo.h"
#include "net/PacketBuilders.h"
#include "support/ShardSpeech.h"
#include "support/ShardWeather.h"
#include "support/TestShard.h"
#include "world/WeatherManager.h"
#include "world/WorldFixture.h"

namespace {

using namespace worldtest;

// Each word goes out as a speech packet, the responder answers with weather, and the test polls
// WeatherManager until its kind has changed. The weather manager is started before the connection
// and shut down after the socket is gone, so no weather packet meets it stopped. The three words
// run in one test on purpose: "stop" needs the rain before it, and the snow starts from a clear
// sky.
class ShardWeatherWords : public World {
protected:
    void SetUp() override {
        World::SetUp();
        WeatherManager::startup();
        shard.OnPacket([this](qxtest::TestShard& s, const Bytes& p) { speech.Answer(s, p); });
        ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
        speech.Enter(shard, {kPlayerSerial, kHumanBody, 100, 100, 0, 0, 0, 0, 1}, "Hero");
    }
    void TearDown() override {
        delete g_pClientSock;
        // Cleared after the delete, so that nothing later uses the dead socket.
        g_pClientSock = nullptr;
        WeatherManager::shutdown();
        World::TearDown();
    }
    static void Say(std::string_view text) {
        std::uint8_t buffer[256];
        const int n = BuildAsciiSpeech(buffer, 0, text);
        g_pClientSock->Send(std::span<std::uint8_t>(buffer, static_cast<std::size_t>(n)));
    }

    CNetInfo net;
    qxtest::SpeechResponder speech;
    qxtest::TestShard shard; // stops before the responder goes
};

TEST_F(ShardWeatherWords, RainFallsUntilStopAndSnowIsAskedForWithItsCount) {
    Say("rain");
    ASSERT_TRUE(qxtest::PollClientUntil([] { return WeatherManager::Kind() == WeatherManager::kRain; }));
    // The particles in the air and the number the shard asked for are kept apart, so both are
    // checked.
    EXPECT_EQ(WeatherManager::ParticleCount(), 23);
    EXPECT_EQ(WeatherManager::RequestedCount(), qxtest::kShardRainCount);
    // The handler also announces the weather as a message, which the fixture's windows collect.
    EXPECT_NE(std::find(windows.messages.begin(), windows.messages.end(), "It begins to rain."), windows.messages.end());

    Say("stop");
    ASSERT_TRUE(qxtest::PollClientUntil([] { return WeatherManager::Kind() == WeatherManager::kNone; }));
    // Stopping removes the drops at once instead of letting them fall out.
    EXPECT_EQ(WeatherManager::ParticleCount(), 0);

    // No art 6001 in this install: the snow falls without flakes.
    Say("snow");
    ASSERT_TRUE(qxtest::PollClientUntil([] { return WeatherManager::Kind() == WeatherManager::kSnow; }));
    // With no flakes to count, the requested number is what proves that the packet's count
    // arrived.
    EXPECT_EQ(WeatherManager::RequestedCount(), qxtest::kShardSnowCount);
    EXPECT_NE(std::find(windows.messages.begin(), windows.messages.end(), "It begins to snow."), windows.messages.end());
}

} // namespace
