#pragma once
// Runs the client program on the headless backend with a scripted input file, and reads the
// frames its "shot" lines keep.
#include <cstdint>
#include <future>
#include <string>
#include <vector>

namespace qxtest {

struct ClientRunOptions {
    std::string installFolder;             // written by qxfix::WriteInstallFolder
    std::string registryFile;
    std::vector<std::string> script;       // lines for QX_HEADLESS_SCRIPT
    std::vector<std::pair<std::string, std::string>> env; // further variables
    std::string stateDir;                  // where the logs go; a fresh one when empty
    std::string awaitFolder;               // where the script's "await" lines look for their notes
};

struct ClientRun {
    int exitCode = -1;
    std::string stateDir;
    std::string log(int instance = 0) const;   // QXReport<instance>.log
    std::string boxes() const;                 // "caption|text" lines of the message boxes shown
};

ClientRun RunClient(ClientRunOptions options);
// Starts the client and returns at once; the future gives its run when it ends.
std::future<ClientRun> StartClient(ClientRunOptions options);

} // namespace qxtest
