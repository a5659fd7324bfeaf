#include "render/AnimatedArt.h"

#include "core/QXReport.h"

MultiPreview* g_pMultiPreview = nullptr;

void animCrap::Load() { QXReport::message("animCrap::Load: begin.\n"); }
int g_season = 1;

void ResetSeasonRemap() {}
void MultiPreview::Place(int, int) {}
void MultiPreview::RemoveObjects() {}
