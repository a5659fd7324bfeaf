#include "platform/process.h"

#include "platform/internal.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace platform {
namespace {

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
    for (const auto& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    pid_t pid = -1;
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
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

long RunProgram(const std::vector<std::string>& argv, const std::string& workingDirectory) {
    if (argv.empty()) return -1;
    return detail::backend().runProgram(argv, workingDirectory);
}

long SpawnProgram(const std::vector<std::string>& argv, const std::string& workingDirectory) {
    const pid_t pid = spawn(argv, workingDirectory);
    if (pid > 0) std::thread([pid] { waitFor(pid); }).detach();
    return pid;
}

int RunProgramAndWait(const std::vector<std::string>& argv, const std::string& workingDirectory,
                      const Environment& overrides) {
    const pid_t pid = spawn(argv, workingDirectory, overrides);
    return pid > 0 ? waitFor(pid) : -1;
}

bool ProcessExists(long pid) {
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace platform
