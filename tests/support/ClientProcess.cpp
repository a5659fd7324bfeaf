/*
 * Runs the client as a separate process, steered through environment variables. The script and the
 * folder for logs are prepared on the caller's thread, then a task waits for the program and hands
 * back its exit code with that folder, from which log and boxes read later.
 */
#include "support/ClientProcess.h"

#include "support/TestEnvironment.h"

#include "platform/process.h"

#include <atomic>

namespace qxtest {
namespace {

// The atomic counter gives clients started side by side in one test program different folder
// names.
std::string nextStateDir() {
    static std::atomic<int> n{0};
    return MakeTempDir("client-state-" + std::to_string(n++));
}

} // namespace

std::string ClientRun::log(int instance) const {
    return ReadFile(stateDir + "/quendaro/QXReport" + std::to_string(instance) + ".log");
}

std::string ClientRun::boxes() const { return ReadFile(stateDir + "/boxes.txt"); }

ClientRun RunClient(ClientRunOptions options) { return StartClient(std::move(options)).get(); }

std::future<ClientRun> StartClient(ClientRunOptions options) {
    if (options.stateDir.empty()) options.stateDir = nextStateDir();
    std::string script;
    for (const auto& line : options.script) script += line + "\n";
    const std::string scriptPath = options.stateDir + "/script.txt";
    WriteFile(scriptPath, script);
    platform::Environment env = {
        {"QX_BACKEND", "headless"},
        {"QX_REGISTRY_FILE", options.registryFile},
        {"QX_HEADLESS_SCRIPT", scriptPath},
        {"QX_HEADLESS_BOX_LOG", options.stateDir + "/boxes.txt"},
        {"XDG_STATE_HOME", options.stateDir},
        {"QX_HEADLESS_AWAIT_DIR", options.awaitFolder},
    };
    env.insert(env.end(), options.env.begin(), options.env.end());
    // The captures are copies because StartClient returns while the task still runs. Dropping the
    // future blocks until the client ends.
    return std::async(std::launch::async, [options, env] {
        ClientRun run;
        run.exitCode = platform::RunProgramAndWait({QX_CLIENT_EXE}, options.installFolder, env);
        run.stateDir = options.stateDir;
        return run;
    });
}

} // namespace qxtest
