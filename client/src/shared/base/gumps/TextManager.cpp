#include "gumps/TextManager.h"

#include "core/QXReport.h"

void TextManager::startup() { QXReport::message("TextManager::startup: begin.\n"); }
void TextManager::shutdown() { QXReport::message("TextManager::shutdown: begin.\n"); }
void TextManager::CloseJournalLog() {}
void TextManager::AddSystemMessage(int hue, int font, const char* text) {
    QXReport::message("TextManager::AddSystemMessage: (hue %d, font %d) %s\n", hue, font, text ? text : "");
}
