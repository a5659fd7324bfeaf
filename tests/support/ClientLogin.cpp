#include "support/ClientLogin.h"

#include "fixtures/InstallWriter.h"
#include "support/TestEnvironment.h"

namespace qxtest {

ClientRunOptions ClientRunOn(LoginShard& shard) {
    qxfix::InstallOptions options;
    options.loginServer = "127.0.0.1," + std::to_string(shard.Login().Port());
    const auto install = qxfix::WriteInstallFolder(MakeTempDir("install"), options);
    ClientRunOptions run;
    run.installFolder = install.folder;
    run.registryFile = install.registryFile;
    RenewShardNotes(shard, run);
    return run;
}

void RenewShardNotes(LoginShard& shard, ClientRunOptions& run) {
    // The script waits for the shard's packets, not for a time.
    static int runs = 0;
    run.awaitFolder = MakeTempDir("shard-notes-" + std::to_string(runs++));
    shard.Login().NotePacketsIn(run.awaitFolder);
    shard.Game().NotePacketsIn(run.awaitFolder);
}

// Each step that moves the focus or opens a screen waits for the frame that shows it: typing that
// follows in the same moment would go to the field before.
std::vector<std::string> LogInLines() {
    return {"400 frame",         "400 click 340 355", "400 frame",          "450 text player",
            "500 key 9",         "500 frame",         "550 text secret",    "600 click 620 455",
            "3000 await sent-a8", "3000 frame",       "3500 click 170 410"};
}

// The skill list answers the last of the entry's requests the shard answers: with it the world,
// the tip and the skills are in.
std::vector<std::string> EnterWorldLines() {
    return {"5000 await sent-a9", "5000 frame", "5500 click 350 165", "5700 click 621 456", "5900 await sent-3a",
            "5900 frame"};
}

} // namespace qxtest
