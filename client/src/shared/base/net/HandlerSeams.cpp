/*
 * Gives callers one place to reach the status, skills, effect, weather and song objects, each
 * replaceable at run time. A getter returns the object last handed to its setter, or the built-in
 * default when that is null. The defaults pass shop gold, weather and songs on to the shop
 * windows, WeatherManager and MusicManager.
 */
#include "net/HandlerSeams.h"

#include "audio/MusicManager.h"
#include "net/TargetHandlers.h"
#include "world/WeatherManager.h"

namespace {

StatusWindows g_defaultStatus;
SkillsWindow g_defaultSkills;
EffectMaker g_defaultEffects;
WeatherOwner g_defaultWeather;
SongPlayer g_defaultSongs;
StatusWindows* g_status = nullptr;
SkillsWindow* g_skillsWindow = nullptr;
EffectMaker* g_effects = nullptr;
WeatherOwner* g_weather = nullptr;
SongPlayer* g_songs = nullptr;

} // namespace

void StatusWindows::ShopGold(std::uint32_t gold) { GetShopTradeWindows().ShopGold(gold); }

void WeatherOwner::OnWeatherPacket(int type, int count, int temperature) {
    WeatherManager::OnWeatherPacket(type, count, temperature);
}

bool SongPlayer::PlaySong(int song, bool replaceOpen, bool force) { return MusicManager::PlaySong(song, replaceOpen, force); }

StatusWindows& GetStatusWindows() { return g_status ? *g_status : g_defaultStatus; }
SkillsWindow& GetSkillsWindow() { return g_skillsWindow ? *g_skillsWindow : g_defaultSkills; }
EffectMaker& GetEffectMaker() { return g_effects ? *g_effects : g_defaultEffects; }
WeatherOwner& GetWeatherOwner() { return g_weather ? *g_weather : g_defaultWeather; }
SongPlayer& GetSongPlayer() { return g_songs ? *g_songs : g_defaultSongs; }
// The setters keep only the pointer, so the caller owns the object and must set null or another
// before destroying it.
void SetStatusWindows(StatusWindows* windows) { g_status = windows; }
void SetSkillsWindow(SkillsWindow* window) { g_skillsWindow = window; }
void SetEffectMaker(EffectMaker* maker) { g_effects = maker; }
void SetWeatherOwner(WeatherOwner* owner) { g_weather = owner; }
void SetSongPlayer(SongPlayer* player) { g_songs = player; }
