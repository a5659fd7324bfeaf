#pragma once
// What the status, skill, combat, effect and weather handlers ask of the windows and subsystems
// that show their results. Each is a narrow interface; the defaults do nothing (music goes to the
// music manager, weather to the weather manager), and the owners install their own.
#include "render/DrawItem.h"

#include <cstdint>
#include <optional>
#include <span>

class CDynamicObj;
class CMobile;

// The values of the last status packet (0x11).
struct StatusRecord {
    char name[31] = {};
    std::uint16_t hits = 0, maxHits = 0;
    bool statsPresent = false;
    std::uint8_t sex = 0;
    std::uint16_t strength = 0, dexterity = 0, intelligence = 0;
    std::uint16_t shown[4] = {};
    std::uint32_t gold = 0;
    std::uint16_t armour = 0, weight = 0;
};

// One skill of a table: value and base value in tenths, and the lock state.
struct SkillValue {
    std::uint16_t value = 0, base = 0;
    std::uint8_t lock = 0;
};

struct StatPair {
    int maximum = 0, current = 0;
};

class StatusWindows {
public:
    virtual ~StatusWindows() = default;
    // Every open status gump of the mobile takes the record; renamable opens its name entry; each
    // is redrawn.
    virtual void StatusArrived(std::uint32_t serial, const StatusRecord& record, bool renamable) {
        (void)serial, (void)record, (void)renamable;
    }
    // The first status gump of the mobile takes the pairs given and is redrawn.
    virtual void AttributesChanged(CMobile* mobile, std::optional<StatPair> hits, std::optional<StatPair> mana,
                                   std::optional<StatPair> stamina) {
        (void)mobile, (void)hits, (void)mana, (void)stamina;
    }
    // Every open shop gump takes the player's gold and redraws its bill; the default hands it to
    // the shop windows (net/TargetHandlers.h), so a status window installed here need not.
    virtual void ShopGold(std::uint32_t gold);
};

class SkillsWindow {
public:
    virtual ~SkillsWindow() = default;
    // The message about a changed skill (id counted from 0, value in tenths).
    virtual void ShowSkillChange(int id, int value) { (void)id, (void)value; }
    // The open skills window shows the shared tables' new values of the skill.
    virtual void SetSkillValues(int id) { (void)id; }
    // Set when the player asked for the window: the next full list opens it.
    virtual bool GetOpenOnSkillList() { return false; }
    virtual void SetOpenOnSkillList(bool open) { (void)open; }
    // Restores the open skills window and brings it to the front, or makes one at (100, 100).
    virtual void OpenSkillsWindow() {}
    // A full list is in the shared tables: the open window takes them and refreshes its list.
    virtual void FullListArrived() {}
    // A list for a window of its own: a new one at (100, 100) shows these values; it and the open
    // window refresh their lists.
    virtual void SeparateListArrived(std::span<const SkillValue> values) { (void)values; }
};

// Where an effect starts or ends: a mobile, else a location.
struct EffectEnds {
    CMobile* source = nullptr;
    CMobile* target = nullptr;
    WorldLoc from, to;
};

struct EffectRequest {
    int type = 0;
    int graphic = 0;
    EffectEnds ends;
    int speed = 0, duration = 0;
    bool backwards = false, pingPong = false, fixedDirection = false, explode = false;
};

// Graphical effects and the recorded effect sequence.
class EffectMaker {
public:
    virtual ~EffectMaker() = default;
    // Packets 0x70 and 0xC0 (while sequencing the maker records them as steps instead).
    virtual void CreateEffect(const EffectRequest& effect) { (void)effect; }
    virtual void CreateHuedEffect(const EffectRequest& effect, std::uint32_t hue, std::uint32_t renderMode) {
        (void)effect, (void)hue, (void)renderMode;
    }
    // Packet 0x23: a moving effect; the ends that are no mobile are locations.
    virtual void CreateDragEffectLocToLoc(int graphic, const EffectEnds& ends, int speed, bool fixedDirection,
                                          bool explode) {
        (void)graphic, (void)ends, (void)speed, (void)fixedDirection, (void)explode;
    }
    virtual void CreateDragEffectLocToObj(int graphic, const EffectEnds& ends, int speed, bool fixedDirection,
                                          bool explode) {
        (void)graphic, (void)ends, (void)speed, (void)fixedDirection, (void)explode;
    }
    virtual void CreateDragEffectObjToLoc(int graphic, const EffectEnds& ends, int speed, bool fixedDirection,
                                          bool explode) {
        (void)graphic, (void)ends, (void)speed, (void)fixedDirection, (void)explode;
    }
    virtual void CreateDragEffectObjToObj(int graphic, const EffectEnds& ends, int speed, bool fixedDirection,
                                          bool explode) {
        (void)graphic, (void)ends, (void)speed, (void)fixedDirection, (void)explode;
    }
    // A new empty sequence to record into.
    virtual void BeginSequence() {}
    // Appends a step (its code and a copy of its data) to the sequence being recorded.
    virtual void AppendStep(int code, std::span<const std::uint8_t> data) { (void)code, (void)data; }
    // Ends the recording: the sequence plays repeat times from its first step; one without steps
    // is deleted.
    virtual void PlaySequence(int repeat) { (void)repeat; }
};

class WeatherOwner {
public:
    virtual ~WeatherOwner() = default;
    // The weather manager's entry point.
    virtual void OnWeatherPacket(int type, int count, int temperature);
};

class SongPlayer {
public:
    virtual ~SongPlayer() = default;
    // The music manager's entry point.
    virtual bool PlaySong(int song, bool replaceOpen, bool force);
};

// The installed services (the defaults when none is installed). Not owned; null restores the default.
StatusWindows& GetStatusWindows();
SkillsWindow& GetSkillsWindow();
EffectMaker& GetEffectMaker();
WeatherOwner& GetWeatherOwner();
SongPlayer& GetSongPlayer();
void SetStatusWindows(StatusWindows* windows);
void SetSkillsWindow(SkillsWindow* window);
void SetEffectMaker(EffectMaker* maker);
void SetWeatherOwner(WeatherOwner* owner);
void SetSongPlayer(SongPlayer* player);
