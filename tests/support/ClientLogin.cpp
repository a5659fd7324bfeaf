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
    // The script waits for the shard's packets, not for a time.
    static int runs = 0;
    run.awaitFolder = MakeTempDir("shard-notes-" + std::to_string(runs++));
    shard.Login().NoteSentPacketsIn(run.awaitFolder);
    shard.Game().NoteSentPacketsIn(run.awaitFolder);
    return run;
}

std::vector<std::string> LogInLines() {
    return {"400 click 340 355", "450 text player", "500 key 9", "550 text secret", "600 click 620 455",
            "3000 await sent-a8", "3500 click 170 410"};
}

std::vector<std::string> EnterWorldLines() {
    return {"5000 await sent-a9", "5500 click 350 165", "5700 click 621 456", "5900 await sent-55"};
}

} // namespace qxtest
