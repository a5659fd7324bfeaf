/*
 * Starts programs, waits for them, and ends or looks up processes by id. SpawnProgram returns at
 * once and leaves a detached thread to reap the child, while RunProgramAndWait reaps it in the
 * calling thread. Programs started by SpawnProgram are listed in a table under a mutex, and
 * EndProgram signals only ids found there.
 */
#include "platform/process.h"

#include "platform/internal.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <thread>

extern char** environ;

namespace platform {
namespace {

// Inherited entries named in the overrides are left out and the overrides appended, so no variable
// appears twice on their account. An empty override value sets the variable to empty and does not
// remove it.
std::vector<std::string> environmentWith(const Environment& overrides) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [k, v] : overrides) replaced = replaced || k == key;
        if (!replaced) env.push_back(entry);
    }
    for (const auto& [k, v] : overrides) env.push_back(k + "=" + v);
    return env;
}

pid_t spawn(const std::vector<std::string>& argv, const std::string& workingDirectory,
            const Environment& overrides = {}) {
    if (argv.empty()) return -1;
    const std::vector<std::string> envStrings = environmentWith(overrides);
    std::vector<char*> envp;
    // These pointers refer to the strings in envStrings, which must stay unchanged until the spawn
    // call returns.
    for (const auto& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The folder changes in the child only, not in the calling process.
    if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    pid_t pid = -1;
    // A program name without a slash is looked up in PATH. Errors come back as the return value,
    // not in errno.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Follows the shell's convention: a program ended by SIGTERM, signal 15, gives 143.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Programs SpawnProgram started that have not been reaped, so that EndProgram never signals a
// process id the system has given to another process since.
// Plain storage, so that no exit-time destructor runs under a reaper that wakes late.
std::mutex g_spawnedMutex;
// A slot holding 0 is free. When all 64 are taken a new program still runs, but is not recorded
// and EndProgram refuses it.
std::array<pid_t, 64> g_spawned{};

// The caller must hold g_spawnedMutex. spawnedSet takes it itself and must not be called with it
// held.
bool spawnedHas(pid_t pid) { return std::find(g_spawned.begin(), g_spawned.end(), pid) != g_spawned.end(); }

void spawnedSet(pid_t from, pid_t to) {
    std::lock_guard lock(g_spawnedMutex);
    if (auto it = std::find(g_spawned.begin(), g_spawned.end(), from); it != g_spawned.end()) *it = to;
}

} // namespace

long RunCommandLine(const std::vector<std::string>& argv, const std::string& workingDirectory) {
    if (argv.empty()) return -1;
    return detail::backend().runCommandLine(argv, workingDirectory);
}

long SpawnProgram(const std::vector<std::string>& argv, const std::string& workingDirectory) {
    const pid_t pid = spawn(argv, workingDirectory);
    if (pid <= 0) return -1;
    // Recorded before the reaper starts, so that the reaper finds the slot it has to free.
    spawnedSet(0, pid);
    std::thread([pid] {
        // Waits for the end without reaping, then reaps and forgets under the lock: until then
        // the id cannot be given to another process.
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        std::lock_guard lock(g_spawnedMutex);
        waitFor(pid);
        // The lock is already held, so the slot is freed directly and not through spawnedSet.
        if (auto it = std::find(g_spawned.begin(), g_spawned.end(), pid); it != g_spawned.end()) *it = 0;
    }).detach();
    return pid;
}

int RunProgramAndWait(const std::vector<std::string>& argv, const std::string& workingDirectory,
                      const Environment& overrides) {
    const pid_t pid = spawn(argv, workingDirectory, overrides);
    return pid > 0 ? waitFor(pid) : -1;
}

// True means that SIGTERM was sent, not that the program has ended. The lock is kept through the
// signal so that the reaper cannot release the id in between.
bool EndProgram(long pid) {
    std::lock_guard lock(g_spawnedMutex);
    if (pid <= 0 || !spawnedHas(static_cast<pid_t>(pid))) return false;
    return ::kill(static_cast<pid_t>(pid), SIGTERM) == 0;
}

long ParentProcessId() { return ::getppid(); }

bool ProcessExists(long pid) {
    if (pid <= 0) return false;
    // Signal 0 only tests the id. EPERM means that the process exists but may not be signalled by
    // this user. A child that has ended but is not yet reaped still counts.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace platform
