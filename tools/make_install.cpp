// Writes a synthetic install folder and prints the registry store to run the client with. The
// settings files the folder already holds are kept.
#include "fixtures/InstallWriter.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <install folder>\n", argv[0]);
        return 2;
    }
    qxfix::InstallOptions options;
    options.keepSettings = true;
    // The link to a translation program placed in the folder as "TranServ.exe".
    options.configLines.push_back("TranslationServer=on");
    // A fresh install shows the intro on its first start.
    options.introMovies = true;
    options.firstLaunch = true;
    // The guard's pop-up help shows whatever the player's language.
    options.configLines.push_back("PopupHelpEnabled=on");
    // Party texts in a colour of their own.
    options.configLines.push_back("PartyMessageColor=1153");
    const auto install = qxfix::WriteInstallFolder(argv[1], options);
    std::printf("%s\n", install.registryFile.c_str());
    return 0;
}
