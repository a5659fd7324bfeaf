#include "core/TranslationServer.h"

void LanguageTranslationServer::install() {}
void LanguageTranslationServer::setUserLanguageCode(const char*) {}
void LanguageTranslationServer::update() {}
void LanguageTranslationServer::shutdown() {}
