#pragma once
// Option values by name and rewriting the configuration.

// Rewrites "qx.cfg" and then the per-character copy (when one exists) from the option tables: the
// lines of other keys first, then the separator line and one line per option. A missing file is
// not created.
void SaveConfigOptions();
// The same for "qx.cfg" alone.
void SaveConfigOptionsOldWay();

class CGump;

// The key the macro page's key field took, stored by the window procedure for the options window.
extern int g_macroKeyCode;
extern long g_macroKeyLParam;
bool IsOptionsMacroKeyField(const CGump* gump);
