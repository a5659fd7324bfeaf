#pragma once
// The character-name rules of character creation and of renaming.

// Space, hyphen, period or apostrophe.
bool IsNameSeparator(int c);
// Anything but an ASCII letter, space, apostrophe, hyphen or period.
bool IsBadNameChar(int c);
// True when the name must be refused ("Unacceptable name.").
bool IsUnacceptableName(const char* name);
