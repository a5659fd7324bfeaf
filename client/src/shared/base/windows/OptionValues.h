#pragma once
// Option values by name and rewriting the configuration.
//
// A key names the first row, in table order, whose name begins with the whole key (case matters),
// so an empty key names a table's first row. A key ending in "$" names a restart boolean. The colour
// keys "%SpeechHue", "%EmoteHue" and "%PartyMessageColor" name values outside the tables. Getters
// give 0 or "" for a key that names nothing; setters then change no table.
#include <cstdint>
#include <string>
#include <string_view>

// Raised when an applied change takes effect only after the next start.
extern std::uint8_t g_restartNeeded;

bool BoolOptionExists(std::u16string_view key);
std::uint8_t GetBoolOption(std::u16string_view key);
std::uint8_t GetBoolDefault(std::u16string_view key);
// A restart key changes only the pending value, which the writers store.
void SetBoolOption(std::u16string_view key, std::uint8_t value);

bool ColorOptionExists(std::u16string_view key);
std::int32_t GetColorOption(std::u16string_view key);
// A random hue from 1 to 1000, drawn anew each call, for "%SpeechHue" and "%EmoteHue".
std::int32_t GetColorDefault(std::u16string_view key);
void SetColorOption(std::u16string_view key, std::int32_t value);

std::int32_t GetIntOption(std::u16string_view key);
std::int32_t GetIntDefault(std::u16string_view key);
void SetIntOption(std::u16string_view key, std::int32_t value);

std::int32_t GetFontOption(std::u16string_view key);
std::int32_t GetFontDefault(std::u16string_view key);
void SetFontOption(std::u16string_view key, std::int32_t value);

std::string GetStringOption(std::u16string_view key);
std::string GetStringDefault(std::u16string_view key);
// Sets a string option from a radio choice (narrowed through code page 1252, cut to its buffer),
// with the restart test of the play window size and the full-screen re-entry for its resolution.
void SetSavedRadioConfigOption(std::u16string_view key, std::u16string_view text);

// Rewrites "qx.cfg" and then the per-character copy (when one exists) from the option tables: the
// lines of other keys first, then the separator line and one line per option. A missing file is
// not created; a file that cannot be rewritten stays as it was.
void SaveConfigOptions();
// The same for "qx.cfg" alone.
void SaveConfigOptionsOldWay();
// A line the writers regenerate: the separator, or one whose first token is a whole option name.
bool IsManagedConfigLine(std::string_view line);

class CGump;

// The key the macro page's key field took, stored by the window procedure for the options window.
extern int g_macroKeyCode;
extern long g_macroKeyLParam;
bool IsOptionsMacroKeyField(const CGump* gump);
