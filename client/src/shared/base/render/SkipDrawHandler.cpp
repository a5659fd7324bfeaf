/*
 * Startup only writes a log line; it sets no state.
 */
#include "render/SkipDrawHandler.h"

#include "core/QXReport.h"

void SkipDrawHandler::startup() { QXReport::message("SkipDrawHandler::startup: begin.\n"); }
