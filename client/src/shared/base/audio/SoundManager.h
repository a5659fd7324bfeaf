#pragma once
// Sound effects on eight streaming voices.
#include "platform/types.h"

class SoundManager {
public:
    static void CSoundManager();
    static void shutdown();
    static void Init(platform::WindowHandle mainWindow);
    static void Update();
};
