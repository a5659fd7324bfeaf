// Writes a synthetic install folder and prints the registry store to run the client with. The
// settings files the folder already holds are kept.
#include "fixtures/DesktopFiles.h"
#include "fixtures/InstallWriter.h"
#include "fixtures/MacroFiles.h"
#include "fixtures/SkillFiles.h"
#include "fixtures/WeatherFiles.h"
#include "platform/paths.h"

#include <cstdio>
#include <fstream>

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
    // Snow falls only where its art exists; the region file is read at start-up.
    qxfix::AddWeatherArt(options.gameData);
    // Party texts in a colour of their own.
    options.configLines.push_back("PartyMessageColor=1153");
    const auto install = qxfix::WriteInstallFolder(argv[1], options);
    qxfix::WriteRegionsFile(install.folder);
    // The test shard's "Hero" (slot 0) finds the journal open at its first login.
    const std::string desktop = install.folder + "desktop.qx1";
    if (!std::ifstream(desktop))
        qxfix::WriteDesktopFile(desktop, qxfix::DesktopFile(0x1234).Journal(360, 40, false, 256, 300).Bytes());
    // Logged in as "fighter", Hero also finds the fighting style window open.
    const std::string fighterFolder = install.folder + "Desktop/fighter/Test Shard/Hero";
    if (!std::ifstream(fighterFolder + "/desktop.qxs") && platform::MakeDirectories(fighterFolder))
        qxfix::WriteDesktopFile(fighterFolder + "/desktop.qxs", qxfix::DesktopFile(0x1234)
                                                                    .Journal(360, 40, false, 256, 300)
                                                                    .Fighting(40, 240, false)
                                                                    .Bytes());
    // Alt+S says "Hello" in the world.
    qxfix::WriteDemoMacroFiles(install.folder);
    // Skill groups to start from; the player's own groups are kept per character.
    const std::string groups = install.folder + "skillgrp.mul";
    if (!std::ifstream(groups)) {
        const qxfix::Bytes bytes = qxfix::DemoSkillGroups();
        std::ofstream(groups, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
    }
    std::printf("%s\n", install.registryFile.c_str());
    return 0;
}
