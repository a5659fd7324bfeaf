// The stand-in translation program for the tests and the demo install, where it is placed as
// "TranServ.exe": started by the client with "-p=<port>" and "-d=<install folder>", it holds the
// translation program's marker while it runs and ends with the process that started it.
#include "platform/markers.h"
#include "platform/process.h"
#include "platform/socket.h"
#include "support/StandInTranslator.h"
#include "support/TestEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    long port = 28888;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-p=", 3) != 0) continue;
        char* end = nullptr;
        port = std::strtol(argv[i] + 3, &end, 10);
        if (!end || *end || port <= 0 || port > 65535) {
            std::fprintf(stderr, "usage: %s -p=<port> [-d=<folder>]\n", argv[0]);
            return 2;
        }
    }
    bool held = false;
    const auto marker = platform::NamedMarker::Create("Quendaro Online Local Translation Server", &held);
    if (!marker) {
        std::fprintf(stderr, "%s: a translation program already runs.\n", argv[0]);
        return 1;
    }
    platform::WSADATA data;
    platform::WSAStartup(0x0101, &data);
    qxtest::StandInTranslator translator(static_cast<std::uint16_t>(port));
    if (translator.Port() == 0) {
        std::fprintf(stderr, "%s: cannot listen on 127.0.0.1:%ld.\n", argv[0], port);
        return 1;
    }
    const long parent = platform::ParentProcessId();
    // Under a scripted client, the note "translated" its "await" line waits for.
    const char* notes = std::getenv("QX_HEADLESS_AWAIT_DIR");
    const std::string note = notes && *notes ? std::string(notes) + "/translated" : std::string();
    translator.Serve([parent] { return platform::ParentProcessId() == parent; },
                     [&note] {
                         if (!note.empty()) qxtest::WriteFile(note, "");
                     });
    platform::WSACleanup();
    return 0;
}
