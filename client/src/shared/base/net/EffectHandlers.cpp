/*
 * Turns the server's packets for effects, light, sound, music, weather, time and the quest arrow
 * into calls on the parts of the client that carry them out. Each handler reads its fields in wire
 * order, then checks the reader once and returns without acting if the packet was malformed. The
 * handlers share one piece of state, the sequencing flag: packet 0x7B opens and closes a sequence,
 * and positioned sounds that arrive in between are appended to it instead of played.
 */
#include "net/EffectHandlers.h"

#include "core/GameClock.h"
#include "core/QXReport.h"
#include "gumps/GumpManager.h"
#include "gumps/ServerWindowLimits.h"
#include "net/HandlerSeams.h"
#include "net/PacketManager.h"
#include "render/Lighting.h"
#include "world/ObjectManager.h"
#include "world/WorldSeams.h"

#include <cmath>
#include <numbers>

namespace {

// True between a 0x7B with zero and the next one with a non-zero value, unless ResetSequencing
// clears it first.
bool g_sequencing = false;

// Inclusive: 653 is accepted and 654 is dropped. Ambient sounds are not held to it.
constexpr int kHighestPositionedSound = 653;
// The music manager's song table holds 0 to 48.
constexpr int kHighestSong = 48;
// The drag handler takes no speed from its packet, so all four kinds of drag effect use this one.
constexpr int kDragSpeed = 5;

// The object of the serial when it is a mobile, else null (that end is then its location).
CMobile* mobileEnd(std::uint32_t serial) {
    CDynamicObj* o = CObjectManager::FindObject(serial);
    return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

// Takes five bytes. The casts restore the sign, so 0xFFFF becomes -1 and a height byte of 0xFB
// becomes -5.
WorldLoc readLoc(PacketReader& r) {
    WorldLoc at;
    at.x = static_cast<std::int16_t>(r.GetShort());
    at.y = static_cast<std::int16_t>(r.GetShort());
    at.z = static_cast<std::int8_t>(r.GetByte());
    return at;
}

// The fields that 0x70 and 0xC0 share, up to offset 27.
bool readEffect(PacketReader& r, EffectRequest& e, const char* handler) {
    e.type = r.GetByte();
    const std::uint32_t source = r.GetLong();
    const std::uint32_t target = r.GetLong();
    e.graphic = r.GetShort();
    e.ends.from = readLoc(r);
    e.ends.to = readLoc(r);
    e.speed = r.GetByte();
    e.duration = r.GetByte();
    e.backwards = r.GetByte() != 0;
    e.pingPong = r.GetByte() != 0;
    e.fixedDirection = r.GetByte() != 0;
    e.explode = r.GetByte() != 0;
    // The serials are looked up only after this check, so a malformed packet causes no object
    // search. On false the request is partly filled and must be dropped.
    if (PacketMalformed(r, handler)) return false;
    e.ends.source = mobileEnd(source);
    e.ends.target = mobileEnd(target);
    return true;
}

// The notice of a 0x7B out of turn; a stream of them stops at the waiting gumps' limit.
void showSequenceNotice(const char* text) {
    if (!ServerWindowLimits::MayOpen("waiting gump", ServerWindowLimits::kPerKind, "HandleSequence")) return;
    CGumpManager::ShowWaitingGump(text, nullptr, false, false);
}

} // namespace

bool IsSequencing() { return g_sequencing; }

// Clears the flag alone and does not call the effect maker. The next 0x7B with zero then begins a
// sequence instead of raising the notice.
void ResetSequencing() { g_sequencing = false; }

// A full turn is 256 units, so pi gives 128 and pi/2 gives 64. The cast truncates toward zero, and
// negative angles stay negative.
int RadiansToAngle256(double radians) { return static_cast<int>(radians * 128.0 / std::numbers::pi); }

// Adding 64 puts zero toward smaller y: that way atan2 gives -64, so the sum is 0. Larger x gives
// 64, larger y 128 and smaller x 192. The result is not wrapped: toward smaller x and smaller y it
// falls below zero, about -32 on the diagonal. Two equal points give 64.
int DirectionFromPoints(int x1, int y1, int x2, int y2) {
    return RadiansToAngle256(std::atan2(static_cast<double>(y2 - y1), static_cast<double>(x2 - x1))) + 64;
}

void HandleGraphicEffect(PacketBytes packet) {
    PacketReader r(packet);
    EffectRequest e;
    if (!readEffect(r, e, "HandleGraphicEffect")) return;
    GetEffectMaker().CreateEffect(e);
}

void HandleHuedEffect(PacketBytes packet) {
    PacketReader r(packet);
    EffectRequest e;
    if (!readEffect(r, e, "HandleHuedEffect")) return;
    // The same reader carries on where readEffect stopped, so these two fields start at offset 28
    // and need a check of their own.
    const std::uint32_t hue = r.GetLong();
    const std::uint32_t renderMode = r.GetLong();
    if (PacketMalformed(r, "HandleHuedEffect")) return;
    GetEffectMaker().CreateHuedEffect(e, hue, renderMode);
}

void HandleDragEffect(PacketBytes packet) {
    PacketReader r(packet);
    const int graphic = r.GetShort();
    const int increment = r.GetByte();
    // Two fields are read and discarded to bring the reader to the source serial.
    r.GetShort();
    r.GetShort();
    const std::uint32_t source = r.GetLong();
    EffectEnds ends;
    ends.from = readLoc(r);
    const std::uint32_t target = r.GetLong();
    ends.to = readLoc(r);
    if (PacketMalformed(r, "HandleDragEffect")) return;
    ends.source = mobileEnd(source);
    ends.target = mobileEnd(target);
    const int art = graphic + increment;
    EffectMaker& maker = GetEffectMaker();
    // An end follows a mobile only if its serial resolved to one; an item or an unknown serial
    // falls back to the packet's location. A mobile source with an unresolved target therefore
    // gives the object-to-location effect.
    if (ends.source && ends.target)
        maker.CreateDragEffectObjToObj(art, ends, kDragSpeed, true, false);
    else if (ends.source)
        maker.CreateDragEffectObjToLoc(art, ends, kDragSpeed, true, false);
    else if (ends.target)
        maker.CreateDragEffectLocToObj(art, ends, kDragSpeed, true, false);
    else
        maker.CreateDragEffectLocToLoc(art, ends, kDragSpeed, true, false);
}

void HandlePersonalLight(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    const int level = r.GetByte();
    if (PacketMalformed(r, "HandlePersonalLight")) return;
    // Applies to objects of any kind, not just mobiles; an unknown serial is ignored.
    if (CDynamicObj* o = CObjectManager::FindObject(serial)) o->SetPersonalLight(level);
}

void HandleGlobalLight(PacketBytes packet) {
    PacketReader r(packet);
    const int level = r.GetByte();
    if (PacketMalformed(r, "HandleGlobalLight")) return;
    // A repeated level stops here, which spares the redraw and the radar rebuild.
    if (level == GetGlobalLightLevel()) return;
    // Redraws the whole play window.
    SetGlobalLightLevel(level);
    GetWorldWindows().RebuildRadar();
}

void HandleSoundEffect(PacketBytes packet) {
    PacketReader r(packet);
    const int mode = r.GetByte();
    SoundStep step;
    step.id = r.GetShort();
    r.GetShort();
    step.x = r.GetShort();
    step.y = r.GetShort();
    step.z = r.GetShort();
    if (PacketMalformed(r, "HandleSoundEffect")) return;
    // Mode 0 is handled before the id limit and the sequence test, so an ambient sound takes
    // effect at once even while a sequence is being collected.
    if (mode == 0) {
        GetWorldSound().SetAmbient(step.id);
        return;
    }
    if (step.id > kHighestPositionedSound) return;
    // The step is passed as the raw bytes of a local SoundStep. The span is valid only during this
    // call, and whoever reads the step back must use the same struct layout.
    if (g_sequencing) {
        GetEffectMaker().AppendStep(kSoundStep, {reinterpret_cast<const std::uint8_t*>(&step), sizeof step});
        return;
    }
    const WorldLoc at{static_cast<std::int16_t>(step.x), static_cast<std::int16_t>(step.y),
                      static_cast<std::int16_t>(step.z)};
    GetWorldSound().PlaySoundAt(step.id, at, 1.0f, false, 0, false);
}

void HandleGameTime(PacketBytes packet) {
    PacketReader r(packet);
    GameClock clock;
    // Filled locally first, so a malformed packet leaves g_gameClock unchanged.
    clock.hour = r.GetByte();
    clock.minute = r.GetByte();
    clock.second = r.GetByte();
    if (PacketMalformed(r, "HandleGameTime")) return;
    g_gameClock = clock;
}

void HandleWeather(PacketBytes packet) {
    PacketReader r(packet);
    const int type = r.GetByte();
    const int count = r.GetByte();
    // Signed on the wire: 0xF6 means -10.
    const int temperature = static_cast<std::int8_t>(r.GetByte());
    if (PacketMalformed(r, "HandleWeather")) return;
    GetWeatherOwner().OnWeatherPacket(type, count, temperature);
}

void HandleMusic(PacketBytes packet) {
    PacketReader r(packet);
    const int song = r.GetShort();
    if (PacketMalformed(r, "HandleMusic")) return;
    if (song > kHighestSong) {
        QXReport::error("HandleMusic: song %d is out of range. ignored.\n", song);
        return;
    }
    GetSongPlayer().PlaySong(song, true, false);
}

void HandleSequence(PacketBytes packet) {
    PacketReader r(packet);
    const int repeat = r.GetByte();
    if (PacketMalformed(r, "HandleSequence")) return;
    if (repeat == 0) {
        if (g_sequencing) {
            // The running sequence is left as it is; BeginSequence is not called a second time.
            showSequenceNotice("already sequencing!");
            return;
        }
        g_sequencing = true;
        GetEffectMaker().BeginSequence();
        return;
    }
    if (!g_sequencing) {
        showSequenceNotice("not sequencing!");
        return;
    }
    // Cleared before playback starts, so anything that asks IsSequencing from here on gets false
    // and later sounds play directly.
    g_sequencing = false;
    GetEffectMaker().PlaySequence(repeat);
}

void HandleQuestArrow(PacketBytes packet) {
    PacketReader r(packet);
    const int active = r.GetByte();
    const int x = r.GetShort();
    const int y = r.GetShort();
    if (PacketMalformed(r, "HandleQuestArrow")) return;
    // The position is passed on even when the active byte is zero.
    CGumpManager::SetQuestArrow(x, y, active);
}
