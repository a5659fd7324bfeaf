/*
 * Runs the client through simulated seconds with no real waiting. The constructor sets up the
 * scene, the sound and twenty mobiles; Play then cuts each second into 50 ms ticks that move the
 * fake clock and the mixer together, and takes a game step when enough time has passed. Movement
 * and sounds go in as server packets through the client's own handlers.
 */
#include "support/LongPlay.h"

#include "audio/SoundManager.h"
#include "audio/StreamBuf.h"
#include "core/BusyLock.h"
#include "core/Config.h"
#include "fixtures/SoundWriter.h"
#include "fixtures/WorldWriter.h"
#include "net/DispatchTable.h"
#include "platform/headless_sound.h"
#include "support/WorldPackets.h"
#include "world/ObjectManager.h"

namespace qxtest {
namespace {

namespace hl = platform::headless;

constexpr int kMobiles = 20;
constexpr std::uint32_t kFirstMobile = 0x2000;
constexpr std::uint32_t kTickMs = 50, kGameStepMs = 76;
constexpr std::uint32_t kOutputRate = 22048;

void dispatch(const Bytes& packet) { GetPacketHandler(packet[0])(AsHandled(packet)); }

// Places the mobiles in rows of five, four cells apart, with three cells between rows. Mobile 7 is
// in column 2 of row 1, so it stands at kStartX, kStartY - 3 in even seconds and one cell further
// east in odd ones.
MobileRecord mobile(int i, int second) {
    using namespace qxfix::world;
    const int step = second % 2; // one cell east and back
    return {kFirstMobile + static_cast<std::uint32_t>(i), 400, static_cast<std::uint16_t>(kStartX - 8 + i % 5 * 4 + step),
            static_cast<std::uint16_t>(kStartY - 6 + i / 5 * 3), 0, static_cast<std::uint8_t>(step ? 2 : 6), 0, 0, 1};
}

} // namespace

LongPlay::LongPlay() {
    qxfix::InstallOptions options;
    qxfix::AddWorldSounds(options.gameData.items[8]);
    scene_ = std::make_unique<WorldScene>(options);
    scene_->Enter(qxfix::world::kStartX, qxfix::world::kStartY, qxfix::world::kStartZ);
    // A lock that already exists is used but not owned; the flag keeps the destructor from
    // deleting it.
    if (!g_pBusyLock) {
        g_pBusyLock = new BusyLock;
        ownsBusyLock_ = true;
    }
    cfg::Sound = true;
    cfg::SoundVol = 255;
    hl::SetSoundDeviceRate(kOutputRate);
    SoundManager::CSoundManager();
    SoundManager::Init(1);
    for (int i = 0; i < kMobiles; ++i) dispatch(MobileIncomingPacket(mobile(i, 0), {}));
    dispatch(SoundEffectPacket(0, qxfix::sounds::kAmbientLoop, 0, 0, 0));
    lastGameStep_ = platform::GetTickCount();
}

LongPlay::~LongPlay() {
    // Sound stops first, while the scene and the lock are still there.
    SoundManager::shutdown();
    scene_.reset();
    if (ownsBusyLock_) {
        delete g_pBusyLock;
        g_pBusyLock = nullptr;
    }
}

void LongPlay::Play(int seconds) {
    for (int s = 0; s < seconds; ++s) {
        startSecond();
        for (std::uint32_t t = 0; t < 1000; t += kTickMs) tick();
        // Adds one for each voice holding a sound, so two such voices over three seconds count as
        // 6.
        for (int v = 0; v < SoundManager::kVoices; ++v) voicesHeard_ += SoundManager::Voice(v)->Sound() >= 0;
    }
}

void LongPlay::startSecond() {
    ++seconds_;
    for (int i = 0; i < kMobiles; ++i) dispatch(MobileMovingPacket(mobile(i, seconds_)));
    const MobileRecord at = mobile(seconds_ % kMobiles, seconds_);
    // Second 1 plays 298, second 2 plays 299 and second 3 the positioned sound.
    const int sound = seconds_ % 3 ? 297 + seconds_ % 4 : qxfix::sounds::kPositioned;
    dispatch(SoundEffectPacket(1, static_cast<std::uint16_t>(sound), at.x, at.y, 0));
}

// 50 ms: the mixer's share of them, the sound module's update, and a game step when one is due.
void LongPlay::tick() {
    clock_->advance(kTickMs);
    // Integer division gives 1102 samples a tick, so 22040 a second.
    hl::AdvanceSound(kOutputRate * kTickMs / 1000);
    SoundManager::Update();
    const std::uint32_t now = platform::GetTickCount();
    // One tick of 50 ms is too short for a step and two are enough, so steps come 100 ms apart.
    // The unsigned difference also holds when the tick count wraps.
    if (now - lastGameStep_ < kGameStepMs) return;
    lastGameStep_ = now;
    SoundManager::Update(true);
    CObjectManager::UpdateMovement();
    scene_->Draw();
}

std::size_t LongPlay::RecordedSamples() {
    std::size_t n = hl::MixedOutput().size();
    for (platform::SoundBuffer* b : hl::SoundBuffers()) n += hl::HeardSamples(b).size();
    return n;
}

} // namespace qxtest
