#pragma once
// The link to the local translation program.

class LanguageTranslationServer {
public:
    static void update();
};
