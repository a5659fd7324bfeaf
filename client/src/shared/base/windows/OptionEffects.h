#pragma once
// What setting an option does at once beyond storing it: the display mode, the sound and music
// modules and the circle of transparency. The defaults call those modules; tests install their own.
class OptionEffects {
public:
    virtual ~OptionEffects() = default;

    virtual bool IsFullScreen();
    virtual void SetFullScreen(bool on);
    virtual void EnableSound(bool on);
    virtual void SetSoundVolume(int volume);
    virtual void EnableMusic(bool on);
    virtual void SetMusicVolume(int volume);
    virtual void SetCircleRadius(int radius);
};

// The installed effects (the defaults when none is installed). Not owned; null restores the default.
OptionEffects& GetOptionEffects();
void SetOptionEffects(OptionEffects* effects);
