/*
 * Plays sounds by id on a fixed pool of streaming voices and cross-fades one ambient loop, all on
 * the single state record g. CSoundManager prepares that state and installs the world model's
 * sound interface; Init then makes the device, the primary buffer and the voices, and without a
 * primary buffer PlaySound answers -1. PlaySoundAt, PlaySimple and SetAmbient start sounds through
 * PlaySound, which picks a voice and hands it to CStreamBuf::Start. Update must be called
 * regularly, since it refills the voices and moves the fades. The ambient records hold only voice
 * indices, so liveVoice checks them before use.
 */
#include "audio/SoundManager.h"

#include "audio/StreamBuf.h"
#include "core/CApp.h"
#include "core/CDHDCache.h"
#include "core/Config.h"
#include "core/QXReport.h"
#include "platform/msgbox.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr DataFileId kSoundIndex = 7;
constexpr int kIdleVolume = -10000;
constexpr int kNoAmbient = 0, kNoSound = 0xFFFF;

using Ambient = SoundManager::Ambient;
constexpr Ambient kIdle{0, -1, kIdleVolume};

struct SoundName {
    std::string name;
    int sound = 0;
};

// The device and primary pointers are released by shutdown, the voices own their buffers, and a
// voice slot stays null until Init reaches its last steps.
struct SoundState {
    platform::SoundDevice* device = nullptr;
    platform::SoundBuffer* primary = nullptr;
    std::array<std::unique_ptr<CStreamBuf>, SoundManager::kVoices> voices;
    bool on = true;
    int master = 255;
    platform::WaveFormat primaryFormat;
    Ambient current = kIdle, fading = kIdle;
    std::vector<std::vector<SoundName>> chains;
};

SoundState g;

// The project's own names of the sounds, one per id: a kind and a number within the kind.
struct NameRange {
    int first;
    const char* kind;
};
constexpr NameRange kNameRanges[] = {
    {0, "effect"},   {44, "container"}, {80, "refusal"}, {82, "spell"},     {297, "footstep"},
    {301, "effect"}, {331, "hurt"},     {345, "effect"}, {581, "weather"},  {582, "effect"},
};

// Takes the last range that starts at or below the id, so the table must ascend, and numbers from
// that start: 85 falls in the range from 82 and becomes spell_003.
std::string soundName(int sound) {
    const NameRange* range = &kNameRanges[0];
    for (const NameRange& r : kNameRanges)
        if (r.first <= sound) range = &r;
    char text[32];
    std::snprintf(text, sizeof text, "%s_%03d", range->kind, sound - range->first);
    return text;
}

// Folds the name in base 64 modulo 293: "ab" gives 97, then (97 * 64 + 98) % 293 = 153. Reducing
// at each character keeps the product small. Bytes above 127 count as negative, so the remainder
// can be negative and is then moved up into 0 .. 292.
int hashName(std::string_view name) {
    int h = 0;
    for (const char c : name) h = (h * 64 + static_cast<signed char>(c)) % SoundManager::kNameChains;
    return h < 0 ? h + SoundManager::kNameChains : h;
}

CStreamBuf* voice(int i) { return i >= 0 && i < SoundManager::kVoices ? g.voices[i].get() : nullptr; }

bool hasBuffer(int i) {
    const CStreamBuf* v = voice(i);
    return v && v->Buffer();
}

// The record's voice while it still loops the record's sound; otherwise the record lets it go.
int liveVoice(Ambient& a) {
    const CStreamBuf* v = voice(a.voice);
    // PlaySound may have given the voice to another sound since the index was stored, and Refill
    // may have freed it, so buffer, sound and looping must all still match.
    if (!v || !v->Buffer() || v->Sound() != a.sound || !v->Loops()) a.voice = -1;
    return a.voice;
}

void applyMaster() {
    const float factor = static_cast<float>(g.master) / 255.0f;
    for (auto& v : g.voices) {
        if (!v || !v->Buffer()) continue;
        v->SetVolumeFactor(factor);
        std::int32_t present = 0;
        v->Buffer()->GetVolume(&present);
        v->Buffer()->SetVolume(OutputVolume(present, factor));
    }
}

void startPrimary() {
    if (const platform::SoundResult r = g.primary->Play(0, 0, platform::DSBPLAY_LOOPING); r != platform::DS_OK)
        SoundManager::ShowError("Failed to start playing primary buffer", r, "");
}

// The ambient sound as a loop; a one-shot of the same sound already playing is not taken.
int playAmbientLoop(int sound, int volume) {
    int v = SoundManager::PlaySound(sound, 0, volume, true, 0, false);
    if (v >= 0 && !g.voices[v]->Loops()) v = SoundManager::PlaySound(sound, 0, volume, true, 0, true);
    return v;
}

// Signed difference a - b on an axis that wraps at size.
int wrappedDelta(int a, int b, int size, bool wraps) {
    int d = a - b;
    if (!wraps) return d;
    if (d > size / 2) d -= size;
    if (d < -size / 2) d += size;
    return d;
}

class ModuleSound final : public WorldSound {
public:
    void PlaySoundAt(int sound, const WorldLoc& at, float scale, bool loop, int variation, bool restart) override {
        SoundManager::PlaySoundAt(sound, at, scale, loop, variation, restart);
    }
    void PlaySound(int sound, int pan, int volume, bool loop, int variation, bool restart) override {
        SoundManager::PlaySound(sound, pan, volume, loop, variation, restart);
    }
    void PlaySimple(int sound, int pan, int volume) override { SoundManager::PlaySimple(sound, pan, volume); }
    void SetAmbient(int sound) override { SoundManager::SetAmbient(sound); }
};

ModuleSound g_worldSound;

const char* codeName(platform::SoundResult code) {
    using namespace platform;
    static constexpr std::pair<SoundResult, const char*> kNames[] = {
        {DSERR_UNSUPPORTED, "DSERR_UNSUPPORTED"},
        {DSERR_GENERIC, "DSERR_GENERIC"},
        {DSERR_NOAGGREGATION, "DSERR_NOAGGREGATION"},
        {DSERR_OUTOFMEMORY, "DSERR_OUTOFMEMORY"},
        {DSERR_INVALIDPARAM, "DSERR_INVALIDPARAM"},
        {DSERR_ALLOCATED, "DSERR_ALLOCATED"},
        {DSERR_CONTROLUNAVAIL, "DSERR_CONTROLUNAVAIL"},
        {DSERR_INVALIDCALL, "DSERR_INVALIDCALL"},
        {DSERR_PRIOLEVELNEEDED, "DSERR_PRIOLEVELNEEDED"},
        {DSERR_BADFORMAT, "DSERR_BADFORMAT"},
        {DSERR_NODRIVER, "DSERR_NODRIVER"},
        {DSERR_ALREADYINITIALIZED, "DSERR_ALREADYINITIALIZED"},
        {DSERR_BUFFERLOST, "DSERR_BUFFERLOST"},
        {DSERR_OTHERAPPHASPRIO, "DSERR_OTHERAPPHASPRIO"},
    };
    for (const auto& [c, name] : kNames)
        if (c == code) return name;
    return nullptr;
}

} // namespace

void SoundManager::CSoundManager() {
    QXReport::message("SoundManager::CSoundManager(): begin.\n");
    g.on = cfg::Sound;
    g.master = std::clamp<int>(cfg::SoundVol, 0, 255);
    g.current = g.fading = kIdle;
    g.chains.assign(kNameChains, {});
    for (int s = 0; s < kSounds; ++s) {
        std::string name = soundName(s);
        // The chain is chosen before the name is moved into it, since C++17 evaluates the object
        // expression ahead of the arguments.
        g.chains[hashName(name)].push_back({std::move(name), s});
    }
    for (auto& v : g.voices) v.reset();
    g.device = nullptr;
    g.primary = nullptr;
    g.primaryFormat = platform::WaveFormat{};
    g.primaryFormat.channels = 2;
    g.primaryFormat.samplesPerSec = CStreamBuf::kRate;
    g.primaryFormat.bitsPerSample = 16;
    g.primaryFormat.blockAlign = 4;
    g.primaryFormat.avgBytesPerSec = CStreamBuf::kRate * 4;
    SetWorldSound(&g_worldSound);
}

// Takes the world's interface away first so that no new sound comes in that way, then releases the
// voices before the primary buffer and the device they were made on. The null checks let it run
// after an Init that failed or never ran.
void SoundManager::shutdown() {
    QXReport::message("SoundManager::shutdown(): begin.\n");
    SetWorldSound(nullptr);
    for (auto& v : g.voices) v.reset();
    if (g.primary) g.primary->Release();
    g.primary = nullptr;
    // The device goes even when start-up stopped before its primary buffer.
    if (g.device) g.device->Release();
    g.device = nullptr;
    g.current = g.fading = kIdle;
    g.chains.clear();
}

// Once the device exists a further call returns at once, even if a later step failed; the module
// then stays silent, because PlaySound needs the primary buffer.
void SoundManager::Init(platform::WindowHandle mainWindow) {
    if (g.device) return;
    platform::SoundDevice* device = nullptr;
    platform::DirectSoundCreate(&device);
    if (!device) return;
    g.device = device;
    if (const platform::SoundResult r = device->SetCooperativeLevel(mainWindow, platform::DSSCL_EXCLUSIVE);
        r != platform::DS_OK) {
        char detail[64] = "";
        if (r == platform::DSERR_INVALIDPARAM)
            std::snprintf(detail, sizeof detail, "Window Handle == %d", static_cast<int>(mainWindow));
        ShowError("Failed to set cooperative level", r, detail);
        return;
    }
    platform::SoundBufferDesc desc;
    desc.flags = platform::DSBCAPS_PRIMARYBUFFER | platform::DSBCAPS_CTRLVOLUME;
    platform::SoundBuffer* primary = nullptr;
    if (const platform::SoundResult r = device->CreateSoundBuffer(desc, &primary); r != platform::DS_OK || !primary) {
        ShowError("Failed to create primary sound buffer", r, "");
        return;
    }
    g.primary = primary;
    g.primary->SetFormat(&g.primaryFormat);
    for (auto& v : g.voices) v = std::make_unique<CStreamBuf>();
    if (g.on) {
        applyMaster();
        startPrimary();
    }
}

// Finds a voice in three steps: one already holding this sound unless restart is set, then a free
// one, then the quietest. Answers -1 when sound is off, the id is out of range, no voice can be
// taken or the sound has no data.
int SoundManager::PlaySound(int sound, int pan, int volume, bool loop, int variation, bool restart) {
    if (!g.on || sound < 0 || sound >= kSounds || !g.primary) return -1;
    // The voice found keeps its own pan, volume and looping; this call's values are dropped.
    if (!restart)
        for (int i = 0; i < kVoices; ++i)
            if (hasBuffer(i) && g.voices[i]->Sound() == sound) return i;
    int chosen = -1;
    for (int i = 0; i < kVoices && chosen < 0; ++i)
        if (hasBuffer(i) && g.voices[i]->Sound() == CStreamBuf::kFree) chosen = i;
    if (chosen < 0) {
        // The live current ambient loop is passed over, but a loop that is fading out may be
        // displaced.
        const int ambientVoice = liveVoice(g.current);
        // DirectSound volumes run from -10000 to 0, so the first readable voice qualifies and an
        // equal or lower one replaces it; among -500, -2500 and -2500 the last is taken.
        std::int32_t best = 0;
        for (int i = 0; i < kVoices; ++i) {
            if (!hasBuffer(i) || i == ambientVoice) continue;
            std::int32_t v = 0;
            if (g.voices[i]->Buffer()->GetVolume(&v) == platform::DS_OK && v <= best) {
                best = v;
                chosen = i;
            }
        }
        if (chosen < 0) return -1;
    }
    const std::uint8_t* raw = CDHDCache::GetRecord(kSoundIndex, sound);
    if (!raw) return -1;
    IndexRecord record;
    std::memcpy(&record, raw, sizeof record);
    if (record.offset < 0 || record.length <= CStreamBuf::kHeaderBytes) return -1;
    std::uint32_t frequency = platform::DSBFREQUENCY_ORIGINAL;
    if (variation > 0) {
        // The drawn number is a percentage of the rate, up or down: 5 gives 1102, so the sound
        // plays at 23150 or 20946 per second.
        const int r = Random(variation);
        const int delta = static_cast<int>(r * 0.01 * CStreamBuf::kRate);
        frequency = Random(2) == 1 ? CStreamBuf::kRate + delta : CStreamBuf::kRate - delta;
    }
    return g.voices[chosen]->Start(sound, pan, volume, loop, frequency) ? chosen : -1;
}

// The volume falls linearly to the floor at distance 18: distance 9 at scale 1 gives -1250, and
// anything beyond 18 counts as 18. Without a player object nothing plays.
int SoundManager::PlaySoundAt(int sound, const WorldLoc& at, float scale, bool loop, int variation, bool restart) {
    if (!pPlayerObject) return -1;
    const WorldLoc& me = pPlayerObject->location;
    const int d = MapDistance(at, me);
    const int volume = static_cast<int>(std::min(d / 18.0, 1.0) * scale * kFloor);
    const bool wraps = at.x < MapManager::kWrapWidth && me.x < MapManager::kWrapWidth;
    const int dx = wrappedDelta(at.x, me.x, MapManager::kWrapWidth, wraps);
    const int dy = wrappedDelta(at.y, me.y, MapManager::kWorldHeight, wraps);
    // A positive pan is to the right, so a larger x sounds further right and a larger y further
    // left; dx = 18 with dy = 0 gives 0.5 and a pan of 1250.
    const double s = std::clamp((dx - dy) * 0.5 / 18.0, -1.0, 1.0);
    int pan = static_cast<int>(s * 2500.0);
    if (cfg::ReverseSpeakers) pan = -pan;
    return PlaySound(sound, pan, volume, loop, variation, restart);
}

void SoundManager::PlaySimple(int sound, int pan, int volume) {
    if (g.on) PlaySound(sound, pan, volume, false, 0, false);
}

// Lets the old loop fade out and the new one rise from the floor over later Update steps. The new
// record is kept even when sound is off or no voice was found, so that Enable can start the loop
// later.
void SoundManager::SetAmbient(int sound) {
    // Turns -1 into 0xFFFF, which counts as no sound.
    sound &= 0xFFFF;
    if (sound == g.current.sound) return;
    const int fadingVoice = liveVoice(g.fading);
    if (sound == g.fading.sound && sound != kNoAmbient && sound != kNoSound && fadingVoice >= 0) {
        // Going back to the loop that is still fading only exchanges the records, so both carry on
        // from their present volumes without a restart.
        std::swap(g.current, g.fading);
        return;
    }
    if (fadingVoice >= 0) g.voices[fadingVoice]->Free();
    liveVoice(g.current);
    g.fading = g.current;
    g.current = {sound, -1, kFloor};
    if (sound == kNoAmbient || sound == kNoSound) return;
    g.current.voice = playAmbientLoop(sound, kFloor);
    // With every voice busy, PlaySound may have taken the fading loop's own voice. That record is
    // dropped, since the voice now belongs to the new loop.
    if (g.current.voice >= 0 && g.current.voice == g.fading.voice) g.fading = kIdle;
}

void SoundManager::Update(bool gameStep) {
    if (!g.on || !g.primary) return;
    for (auto& v : g.voices)
        if (v) v->Refill();
    if (!gameStep) return;
    if (const int f = liveVoice(g.fading); f >= 0) {
        g.fading.volume -= kFadeStep;
        if (g.fading.volume <= kFloor) {
            g.voices[f]->Free();
            g.fading = kIdle;
        } else {
            g.voices[f]->SetVolume(g.fading.volume);
        }
    } else {
        g.fading = kIdle;
    }
    if (const int c = liveVoice(g.current); c >= 0) {
        g.current.volume = std::min(g.current.volume + kFadeStep, kAmbientTop);
        g.voices[c]->SetVolume(g.current.volume);
    }
}

// Turning off frees the fading loop but only stops the other buffers, which keep their sounds;
// once sound is on again, Refill restarts them. The ambient volume goes to the floor so that the
// loop rises anew.
void SoundManager::Enable(bool on) {
    if (on) {
        g.on = true;
        if (g.primary) {
            applyMaster();
            startPrimary();
        }
        if (g.current.sound != kNoAmbient && g.current.sound != kNoSound && liveVoice(g.current) < 0)
            g.current.voice = playAmbientLoop(g.current.sound, g.current.volume);
        return;
    }
    g.on = false;
    if (g.primary)
        if (const int f = liveVoice(g.fading); f >= 0) g.voices[f]->Free();
    g.fading = kIdle;
    g.current.volume = kFloor;
    if (!g.primary) return;
    for (auto& v : g.voices)
        if (v && v->Buffer()) v->Buffer()->Stop();
    if (const platform::SoundResult r = g.primary->Stop(); r != platform::DS_OK)
        ShowError("Failed to stop playing primary buffer", r, "");
}

void SoundManager::SetVolume(int master) {
    g.master = std::clamp(master, 0, 255);
    if (g.primary) applyMaster();
}

bool SoundManager::IsEnabled() { return g.on; }
int SoundManager::MasterVolume() { return g.master; }

void SoundManager::ShowError(std::string_view text, platform::SoundResult code, std::string_view detail) {
    std::string message(text);
    message += ' ';
    if (const char* name = codeName(code)) message.append("(").append(name).append(")");
    message += ' ';
    message += detail;
    platform::MessageBox(message.c_str(), "DirectSound Error", platform::MB_OK);
}

platform::SoundDevice* SoundManager::GetDevice() { return g.device; }
platform::SoundBuffer* SoundManager::GetPrimaryBuffer() { return g.primary; }
CStreamBuf* SoundManager::Voice(int index) { return voice(index); }
SoundManager::Ambient SoundManager::CurrentAmbient() { return g.current; }
SoundManager::Ambient SoundManager::FadingAmbient() { return g.fading; }

int SoundManager::CatalogueSize() {
    std::size_t n = 0;
    for (const auto& chain : g.chains) n += chain.size();
    return static_cast<int>(n);
}
int SoundManager::NameChain(std::string_view name) { return hashName(name); }
int SoundManager::ChainLength(int chain) {
    return chain >= 0 && chain < static_cast<int>(g.chains.size()) ? static_cast<int>(g.chains[chain].size()) : 0;
}
