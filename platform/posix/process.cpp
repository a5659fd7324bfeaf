#include "platform/process.h"

#include "platform/internal.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

extern char** environ;

namespace platform {

long RunProgram(const std::vector<std::string>& argv, const std::string& workingDirectory) {
    if (argv.empty()) return -1;
    return detail::backend().runProgram(argv, workingDirectory);
}

long SpawnProgram(const std::vector<std::string>& argv, const std::string& workingDirectory) {
    if (argv.empty()) return -1;
    // Children are not waited for; let the system reap them.
    static const bool reaping = [] {
        struct sigaction sa {};
        sa.sa_handler = SIG_DFL;
        sa.sa_flags = SA_NOCLDWAIT;
        return sigaction(SIGCHLD, &sa, nullptr) == 0;
    }();
    (void)reaping;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
    if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
#endif
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? static_cast<long>(pid) : -1;
}

} // namespace platform
