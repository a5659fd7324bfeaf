/*
 * Sets up what a test process needs around the client code: scratch folders, environment
 * variables, the headless backend and the data managers. PrepareProcess has to run first, because
 * the temporary folders are made under the scratch path it stores. StartInstalledData then brings
 * up the managers on an install a test has written.
 */
#include "support/TestEnvironment.h"

#include "core/CApp.h"
#include "core/CDHDCache.h"
#include "core/FileManager.h"
#include "platform/backend.h"
#include "render/HueManager.h"
#include "platform/paths.h"
#include "platform/sysinfo.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qxtest {
namespace {
std::string g_scratch;
}

void PrepareProcess() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string base = (tmp && *tmp) ? tmp : "/tmp";
    const std::string made = platform::MakeUniqueDirectory(base + "/qxtest-");
    g_scratch = made.empty() ? base : made;
    for (const char* sub : {"config", "state", "cache", "runtime"})
        std::filesystem::create_directories(g_scratch + "/" + sub);
    platform::SetEnvironmentVariable("XDG_CONFIG_HOME", (g_scratch + "/config").c_str());
    platform::SetEnvironmentVariable("XDG_STATE_HOME", (g_scratch + "/state").c_str());
    platform::SetEnvironmentVariable("XDG_CACHE_HOME", (g_scratch + "/cache").c_str());
    platform::SetEnvironmentVariable("QX_RUNTIME_DIR", (g_scratch + "/runtime").c_str());
    platform::SetEnvironmentVariable("QX_BACKEND", "headless");
    platform::SetEnvironmentVariable("QX_REGISTRY_FILE", nullptr);
    platform::UseHeadlessBackend();
    // Leave no scratch folder behind.
    static std::string cleanup = g_scratch;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(cleanup, ec);
    });
}

ScopedEnvironment::ScopedEnvironment(std::string name, const char* value) : name_(std::move(name)) {
    // The old value is copied before the change, since the pointer from getenv may not outlast it.
    if (const char* v = std::getenv(name_.c_str())) before_ = v;
    platform::SetEnvironmentVariable(name_, value);
}

// An unset variable is unset again, while one that was set but empty becomes empty again.
ScopedEnvironment::~ScopedEnvironment() { platform::SetEnvironmentVariable(name_, before_ ? before_->c_str() : nullptr); }

std::string StandInBrowserFolder() {
    const std::string bin = MakeTempDir("bin");
    WriteFile(bin + "/xdg-open", "#!/bin/sh\n");
    // Without the execute permission a search of PATH would pass the script over.
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    return bin;
}

std::string MakeTempDir(const std::string& name) {
    const std::string dir = g_scratch + "/" + name;
    std::error_code ec;
    // Asking for the same name again empties the earlier folder, so two users of one name must not
    // overlap.
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    return dir;
}

const std::string& ScratchDir() { return g_scratch; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

void StartInstalledData() {
    // A later install in the same process (the benchmarks make several) is read, not the first.
    if (FileManager::started()) {
        // The cache goes down before the file manager, the reverse of the order in which they
        // start below.
        CDHDCache::shutdown();
        FileManager::shutdown();
    }
    FileManager::startup();
    // The path comes from the file manager, so this has to follow its startup.
    std::snprintf(CApp::installPath, sizeof CApp::installPath, "%s", FileManager::getHDPath());
    CApp::hdConfig = HDConfig::MaxHD;
    CDHDCache::startup();
    CDHDCache::Init();
    HueManager::startup();
}

} // namespace qxtest
