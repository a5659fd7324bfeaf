#pragma once
// Macros: keys with modifiers that run a list of actions.

struct MacroKey {
    int key;
    bool ctrl, alt, shift;
};

// Index of the first macro whose key and modifiers all match, or -1.
int FindMacro(int key, bool ctrl, bool alt, bool shift);
