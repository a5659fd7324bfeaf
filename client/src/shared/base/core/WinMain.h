#pragma once
// The program's entry: the start-up order, the main loop and the quit.
#include "platform/types.h"

#include <cstdint>

// The main loop's handling of one queued message: the accelerators (Alt+Enter, Ctrl+Shift+F), then
// translation and dispatch to the window procedure.
void DispatchQueuedMessage(const platform::Msg& msg);

int WinMain(std::uintptr_t instance, std::uintptr_t previousInstance, const char* commandLine, int showCommand);

// One pass of the 50 ms pacing: runs the tick (CApp::Update) when due, at most one catch-up tick
// without drawing when two periods have passed.
void PaceFrameTick(std::uint32_t now, std::uint32_t* base, void (*tick)(bool skipDraw));
