#pragma once
// The intro movies before the main menu: the Zf movie with its subtitles, then the MPEG movie, in
// the main window; a key or a click skips the one that plays.
#include "platform/media_stream.h"

#include <memory>
#include <string>

struct ZfPlayerSettings;

void PlayIntro();
// Set while the intro runs; the window procedure reads it.
extern bool g_introPlaying;

// The Zf player's per-frame callback: non-zero stops the movie.
int MovieMessagePump();
// The stream on the file, handed out through out on success (not negative); each failing step
// prints its line to standard output.
platform::HRESULT OpenMultiMediaStream(const std::string& path, const platform::MovieDisplay& display,
                                       std::unique_ptr<platform::MediaStream>* out);
// The stream's video frame by frame onto the primary surface until its end, a key or a click.
platform::HRESULT PlayMultiMediaStream(const platform::MovieDisplay& display, platform::PrimarySurface& primary,
                                       platform::MediaStream& stream);
// The record the Zf player and the pump share; tests read it.
ZfPlayerSettings& IntroSettings();
