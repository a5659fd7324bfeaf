/*
 * PlayIntro returns at once and leaves g_introPlaying at its initial false.
 */
#include "audio/Intro.h"

bool g_introPlaying = false;

void PlayIntro() {}
