#pragma once
// The options as the options window and the whole-file writers see them: six tables of rows, each a
// name, the address of the setting and the default the window's default button restores; every
// table ends with a row whose name is null.
#include <cstdint>

struct BoolOptionRow {
    const char* name;
    bool* value;
    bool defaultValue;
};
// A setting that takes effect at the next start: a change is kept as pending until then.
struct RestartOptionRow {
    const char* name;
    bool* value;
    bool pending;
    bool pendingValue;
    bool defaultValue;
};
struct ColorOptionRow {
    const char* name;
    std::int32_t* value;
    std::int32_t defaultValue;
    bool isHue; // the value is a hue number, else a 15-bit colour
};
struct IntOptionRow {
    const char* name;
    std::int32_t* value;
    std::int32_t defaultValue;
};
struct StringOptionRow {
    const char* name;
    char* value; // a buffer of 512 bytes
    const char* defaultValue;
};

extern BoolOptionRow g_boolOptions[];
extern RestartOptionRow g_restartOptions[];
extern ColorOptionRow g_colorOptions[];
extern IntOptionRow g_intOptions[];
extern IntOptionRow g_fontOptions[];
extern StringOptionRow g_stringOptions[];
