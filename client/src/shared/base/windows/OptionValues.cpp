#include "windows/OptionValues.h"

void SaveConfigOptions() {}

int g_macroKeyCode = 0;
long g_macroKeyLParam = 0;

bool IsOptionsMacroKeyField(const CGump*) { return false; }
