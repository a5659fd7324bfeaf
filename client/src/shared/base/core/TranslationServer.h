#pragma once
// The link to the local translation program.

class LanguageTranslationServer {
public:
    static void install();
    static void setUserLanguageCode(const char* code);
    static void update();
    static void shutdown();
};
