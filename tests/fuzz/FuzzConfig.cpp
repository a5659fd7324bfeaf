// The configuration reader over any file: line parsing, every directive applied, single-key reads;
// the same bytes as "credits.dat", read and drawn, as "macros.txt", read and written again, and as
// "skillgrp.mul", read.
#include "fuzz/FuzzSupport.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "gumps/Macros.h"
#include "login/Credits.h"
#include "windows/SkillGroups.h"

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qxfuzz::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        ParseConfigLine(line, true);
        ParseConfigLine(line, false);
        start = end + 1;
    }
    qxfuzz::WriteInstallFile("qx.cfg", qxfuzz::Input(data, size));
    CApp::readConfig("qx.cfg", true);
    char value[64];
    getQXCfgDirective(ConfigKey::UserLanguageCodeString, value, sizeof value);
    getQXCfgDirective(ConfigKey::GamePlayWindowSize, value, 1);

    qxfuzz::WriteInstallFile("credits.dat", qxfuzz::Input(data, size));
    CCredits credits;
    if (credits.LoadCredits(credits.lines)) {
        credits.lineCount = static_cast<int>(credits.lines.size());
        credits.offset = 480; // the first line at the top
        credits.Draw();
    }

    MacroAction action;
    ParseMacroAction(text, action);
    ComposeMacroFile(ParseMacroFile(text).get());
    qxfuzz::WriteInstallFile("skillgrp.mul", qxfuzz::Input(data, size));
    LoadSkillGroups();
    return 0;
}
