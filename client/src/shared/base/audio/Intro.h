#pragma once
// The intro movies before the main menu.

void PlayIntro();
// Set while the intro runs; the window procedure reads it.
extern bool g_introPlaying;
