// Writes the demo install folder and prints the registry store to run the client with. The
// settings files the folder already holds are kept.
#include "fixtures/DemoInstall.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <install folder>\n", argv[0]);
        return 2;
    }
    const auto install = qxfix::WriteDemoInstall(argv[1]);
    std::printf("%s\n", install.registryFile.c_str());
    return 0;
}
