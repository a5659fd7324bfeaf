// Replays inputs through a fuzz target without the fuzzing engine, as the engine's -runs=0 does:
// qx_fuzz_replay <target> <folder or file>... runs the empty input, then every file (folders read
// whole, in name order). Each input's name is printed before it runs, so a crash names its input.
#include "fuzz/FuzzTargets.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The files under a path, sorted; a path that is a file stands for itself.
bool collect(const fs::path& path, std::vector<fs::path>& files) {
    std::error_code error;
    if (fs::is_regular_file(path, error)) {
        files.push_back(path);
        return true;
    }
    if (!fs::is_directory(path, error)) {
        std::fprintf(stderr, "replay: no such file or folder: %s\n", path.c_str());
        return false;
    }
    std::vector<fs::path> found;
    for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error)) found.push_back(it->path());
    if (error) {
        std::fprintf(stderr, "replay: cannot read %s: %s\n", path.c_str(), error.message().c_str());
        return false;
    }
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
    return true;
}

bool replay(const FuzzTarget& target, const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: cannot open %s\n", file.c_str());
        return false;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::printf("replay: %s (%zu bytes)\n", file.c_str(), bytes.size());
    std::fflush(stdout);
    target.oneInput(bytes.data(), bytes.size());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <target> <folder or file>...\n", argv[0]);
        return 2;
    }
    const std::string name = argv[1];
    const auto target = std::find_if(kFuzzTargets.begin(), kFuzzTargets.end(),
                                      [&](const FuzzTarget& t) { return name == t.name; });
    if (target == kFuzzTargets.end()) {
        std::fprintf(stderr, "replay: no target '%s'; the targets:", name.c_str());
        for (const FuzzTarget& t : kFuzzTargets) std::fprintf(stderr, " %s", t.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    std::vector<fs::path> files;
    bool ok = true;
    for (int i = 2; i < argc; ++i) ok = collect(argv[i], files) && ok;
    if (files.empty()) {
        std::fprintf(stderr, "replay: no inputs\n");
        return 1;
    }
    target->initialize(&argc, &argv);
    const std::uint8_t empty = 0;
    target->oneInput(&empty, 0);
    for (const fs::path& file : files) ok = replay(*target, file) && ok;
    std::printf("replay: %s, %zu inputs\n", target->name, files.size());
    return ok ? 0 : 1;
}
