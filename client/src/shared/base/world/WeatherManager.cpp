#include "world/WeatherManager.h"

#include "core/QXReport.h"

void WeatherManager::startup() { QXReport::message("WeatherManager::startup: begin.\n"); }
void WeatherManager::shutdown() { QXReport::message("WeatherManager::shutdown: begin.\n"); }
void WeatherManager::Update() {}
void WeatherManager::Shift(int, int) {}
