#pragma once
// Option values by name and rewriting the configuration.

void SaveConfigOptions();

class CGump;

// The key the macro page's key field took, stored by the window procedure for the options window.
extern int g_macroKeyCode;
extern long g_macroKeyLParam;
bool IsOptionsMacroKeyField(const CGump* gump);
