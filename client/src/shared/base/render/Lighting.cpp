#include "render/Lighting.h"

#include "core/QXReport.h"

void thelightthingie::startup() { QXReport::message("thelightthingie::startup: begin.\n"); }
void thelightthingie::shutdown() { QXReport::message("thelightthingie::shutdown: begin.\n"); }
void ResetLightLevels() {}
void thelightthingie::LightRectColored(const ScreenRect&) {}
void thelightthingie::LightRectMono(const ScreenRect&) {}
