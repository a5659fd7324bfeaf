#include "support/ClientProcess.h"

#include "support/TestEnvironment.h"

#include "core/ByteOrder.h"
#include "platform/process.h"

#include <atomic>

namespace qxtest {
namespace {

std::string nextStateDir() {
    static std::atomic<int> n{0};
    return MakeTempDir("client-state-" + std::to_string(n++));
}

} // namespace

std::string ClientRun::log(int instance) const {
    return ReadFile(stateDir + "/quendaro/QXReport" + std::to_string(instance) + ".log");
}

std::string ClientRun::boxes() const { return ReadFile(stateDir + "/boxes.txt"); }

std::uint16_t Shot::Colour15(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    const std::uint8_t* c = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return static_cast<std::uint16_t>((c[0] >> 3) << 10 | (c[1] >> 3) << 5 | c[2] >> 3);
}

// The headless backend writes its PNGs with stored deflate blocks and rows of filter byte 0.
Shot ReadShot(const std::string& path) {
    const std::string png = ReadFile(path);
    Shot p;
    std::string z;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = ReadBE32(reinterpret_cast<const std::uint8_t*>(png.data() + at));
        const std::string type = png.substr(at + 4, 4);
        const auto* body = reinterpret_cast<const std::uint8_t*>(png.data() + at + 8);
        if (type == "IHDR") {
            p.width = static_cast<int>(ReadBE32(body));
            p.height = static_cast<int>(ReadBE32(body + 4));
        } else if (type == "IDAT") {
            z += png.substr(at + 8, length);
        }
        at += 12 + length;
    }
    std::string raw;
    for (std::size_t at = 2; at + 5 <= z.size();) {
        const std::size_t n = static_cast<std::uint8_t>(z[at + 1]) | static_cast<std::uint8_t>(z[at + 2]) << 8;
        raw += z.substr(at + 5, n);
        if (z[at] & 1) break;
        at += 5 + n;
    }
    const std::size_t row = static_cast<std::size_t>(p.width) * 3 + 1;
    if (raw.size() < row * static_cast<std::size_t>(p.height)) return {};
    for (int y = 0; y < p.height; ++y)
        p.rgb.insert(p.rgb.end(), raw.begin() + static_cast<long>(y * row + 1), raw.begin() + static_cast<long>((y + 1) * row));
    return p;
}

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
    return std::async(std::launch::async, [options, env] {
        ClientRun run;
        run.exitCode = platform::RunProgramAndWait({QX_CLIENT_EXE}, options.installFolder, env);
        run.stateDir = options.stateDir;
        return run;
    });
}

} // namespace qxtest
