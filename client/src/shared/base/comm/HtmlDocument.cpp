#include "comm/HtmlDocument.h"

void HTMLDocument::FreeVisitedLinks() {}
