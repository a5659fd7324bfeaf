#include "core/TranslationServer.h"

void LanguageTranslationServer::update() {}
