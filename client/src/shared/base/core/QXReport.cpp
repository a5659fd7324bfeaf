/*
 * Formats report lines and writes them to a log file named after the instance number. The level
 * functions go through vreport, which takes the lock, sets the shared level and calls outputText.
 * A line that arrives before start, or after stop, makes outputText call start itself, which opens
 * the normal log or an errata file. Because start logs through the same path, the lock must be
 * re-entrant and the state flags must be set before anything is logged.
 */
#include "core/QXReport.h"

#include "core/MonochromeMonitor.h"
#include "platform/markers.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

// The report state is shared with the cursor timer thread; one re-entrant lock guards it.
std::recursive_mutex g_mutex;
// Carries the level from vreport to outputText, which has no parameter for it.
unsigned char g_level = QXReport::LevelOutput;
char g_buffer[2048];
FILE* g_file = nullptr;
std::string g_filePath;
bool g_started = false;
bool g_stopped = false;
bool g_errataOpened = false;
int g_instance = 0;
std::unique_ptr<platform::NamedMarker> g_instanceMarker;

constexpr const char* kCaptionFatal = "QXReport::fatal: ";
constexpr const char* kCaptionError = "QXReport::error: ";
constexpr const char* kCaptionWarning = "QXReport::warning: ";
constexpr const char* kCaptionMessage = "QXReport::message: ";

void openLogFile(const char* pattern) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, g_instance);
    g_filePath = platform::StateDir() + "/" + name;
    // The file is assigned before the message below is logged, so that message becomes the first
    // line of the new file. Mode "w" discards what an earlier run left under the same name.
    g_file = std::fopen(g_filePath.c_str(), "w");
    if (g_file)
        QXReport::message("QXReport: created file '%s' for writing.\n", g_filePath.c_str());
    else
        QXReport::warning("QXReport: cannot open file '%s' for writing.\n", g_filePath.c_str());
}

// Yields 1 when the marker already exists or is reported as held, else 0. It must run before
// openLogFile, which puts the number into the file name.
void findInstanceNumber() {
    if (platform::NamedMarker::Exists("QXReport::startup")) {
        g_instance = 1;
        return;
    }
    bool held = false;
    g_instanceMarker = platform::NamedMarker::Create("QXReport::startup", &held);
    if (held) {
        g_instance = 1;
    } else if (!g_instanceMarker) {
        // No log file is open yet at this point, so the failure is shown in a box.
        platform::MessageBox("Cannot CreateMutex.", "QXReport::startup:", platform::MB_OK);
        g_instance = 0;
    } else {
        g_instance = 0;
    }
}

void vreport(unsigned char level, const char* caption, const char* format, va_list args) {
    std::lock_guard lock(g_mutex);
    g_level = level;
    QXReport::outputText(caption, format, args);
}

} // namespace

void QXReport::start() {
    std::lock_guard lock(g_mutex);
    if (g_started && !g_stopped) {
        warning("QXReport::start: already started!\n");
    } else if (g_started && g_stopped) {
        if (!g_errataOpened) {
            // Set before the warning below; otherwise outputText would still see a stopped log
            // without errata and call start again without end.
            g_errataOpened = true;
            char name[64];
            std::snprintf(name, sizeof name, "QXErrata%d.log", g_instance);
            warning("QXReport::start: already started & stopped! look in file '%s' for further information.\n", name);
            openLogFile("QXErrata%d.log");
        }
    } else if (!g_started && g_stopped) {
        fatal("QXReport::start: !started && stopped => freak occurance!\n");
    } else {
        // Must come before the first message, because outputText calls start for as long as this
        // flag is false.
        g_started = true;
        message("QXReport: starting up...\n");
        findInstanceNumber();
        openLogFile("QXReport%d.log");
    }
    MonochromeMonitor::clear();
    message("QXReport: started.\n");
}

void QXReport::stop() {
    std::lock_guard lock(g_mutex);
    if (!g_started) {
        warning("QXReport::stop: not started!\n");
    } else if (g_stopped) {
        warning("QXReport::stop: already stopped!\n");
    } else {
        // Logged while the file is still open, so the closing line reaches it.
        message("QXReport: stopping...\n");
        if (g_file) std::fclose(g_file);
        g_file = nullptr;
        g_stopped = true;
    }
}

int QXReport::getInstanceNumber() { return g_instance; }

void QXReport::reset() {
    std::lock_guard lock(g_mutex);
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
    g_filePath.clear();
    g_buffer[0] = '\0';
    g_level = LevelOutput;
    g_started = g_stopped = g_errataOpened = false;
    g_instance = 0;
    g_instanceMarker.reset();
}

std::string QXReport::reportFilePath() {
    std::lock_guard lock(g_mutex);
    return g_filePath;
}

std::string QXReport::lastLine() {
    std::lock_guard lock(g_mutex);
    return g_buffer;
}

void QXReport::outputText(const char* caption, const char* format, va_list args) {
    if (!caption && !format) return;
    std::lock_guard lock(g_mutex);
    // Kept in a local because the lines that start logs overwrite the shared level.
    const unsigned char level = g_level;
    g_buffer[0] = '\0';
    // Text beyond 2047 characters is cut off.
    if (format) std::vsnprintf(g_buffer, sizeof g_buffer, format, args);
    g_buffer[sizeof g_buffer - 1] = '\0';
    // Once the errata file has been tried, this no longer holds, so a failed open is not repeated
    // for every line.
    if ((g_stopped && !g_errataOpened) || !g_started) {
        const std::string line = g_buffer; // start logs lines of its own
        start();
        g_level = LevelWarning;
        warning("QXReport::outputText: had to call 'start'\n");
        // Puts the caller's line back after start has used the buffer, so that it is what gets
        // written and what lastLine returns.
        std::snprintf(g_buffer, sizeof g_buffer, "%s", line.c_str());
        g_level = level;
    }
    if (g_file) {
        std::fputs(caption ? caption : "", g_file);
        std::fputs(g_buffer, g_file);
        // Flushed after each line, so the file is up to date even if the program dies right
        // afterwards.
        std::fflush(g_file);
    }
    if (std::getenv("QX_LOG_STDERR")) std::fprintf(stderr, "%s%s", caption ? caption : "", g_buffer);
    // Both bits are set only in LevelFatal (0x3F). LevelError (0x1F) lacks 0x20 and 0x15 lacks
    // both, so only fatal lines open a box.
    if ((level & 0x20) && (level & 0x08)) platform::MessageBox(g_buffer, caption ? caption : "", platform::MB_OK);
}

void QXReport::fatal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vreport(LevelFatal, kCaptionFatal, format, args);
    va_end(args);
    // Reached after vreport has released the lock, with the line already written.
    std::exit(1);
}

void QXReport::error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vreport(LevelError, kCaptionError, format, args);
    va_end(args);
}

void QXReport::warning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vreport(LevelWarning, kCaptionWarning, format, args);
    va_end(args);
}

void QXReport::message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vreport(LevelMessage, kCaptionMessage, format, args);
    va_end(args);
}

void QXReport::output(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vreport(LevelOutput, "", format, args);
    va_end(args);
}
