#pragma once
// Localised text sections in the user's language.

class LanguageManager {
public:
    static void startup();
    static void shutdown();
};
