/*
 * Passes each immediate option effect on to the display, sound, music or circle module, unless a
 * replacement object is installed.
 */
#include "windows/OptionEffects.h"

#include "audio/MusicManager.h"
#include "audio/SoundManager.h"
#include "core/Utilities.h"
#include "render/CircleTrans.h"
#include "render/Surfaces.h"

namespace {
OptionEffects g_defaultEffects;
OptionEffects* g_effects = nullptr;
} // namespace

bool OptionEffects::IsFullScreen() { return IsFullScreenActive(); }
// The leading :: selects the free function; without it the method would call itself without end.
void OptionEffects::SetFullScreen(bool on) { ::SetFullScreen(on); }
void OptionEffects::EnableSound(bool on) { SoundManager::Enable(on); }
void OptionEffects::SetSoundVolume(int volume) { SoundManager::SetVolume(volume); }
void OptionEffects::EnableMusic(bool on) { MusicManager::Enable(on); }
void OptionEffects::SetMusicVolume(int volume) { MusicManager::SetVolume(volume); }
void OptionEffects::SetCircleRadius(int radius) { CircleTrans::SetRadius(radius); }

OptionEffects& GetOptionEffects() { return g_effects ? *g_effects : g_defaultEffects; }
// Only the pointer is kept, so the object must outlive its installation.
void SetOptionEffects(OptionEffects* effects) { g_effects = effects; }
