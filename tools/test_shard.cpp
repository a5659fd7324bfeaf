// The loopback test shard as a program, for playing the client without a real shard: the scripted
// login server on 127.0.0.1 and its game server on 127.0.0.2 (a relay to the client's own address
// would keep the login connection). It serves until the watched process (the client) has gone.
#include "platform/process.h"
#include "support/LoginShard.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr int kLifetimeSeconds = 24 * 3600;

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s [--login-port N] [--game-port N] [--watch PID]\n", program);
    return 2;
}

bool readNumber(const char* text, long max, long& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!end || *end || value < 0 || value > max) return false;
    out = value;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    long loginPort = 7775, gamePort = 7776, watched = 0;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        long* target = nullptr;
        long max = 65535;
        if (std::strcmp(argv[i], "--login-port") == 0) {
            target = &loginPort;
        } else if (std::strcmp(argv[i], "--game-port") == 0) {
            target = &gamePort;
        } else if (std::strcmp(argv[i], "--watch") == 0) {
            target = &watched;
            max = 0x7FFFFFFF;
        }
        if (!target || !hasValue || !readNumber(argv[++i], max, *target)) return usage(argv[0]);
    }

    qxtest::LoginShard shard(static_cast<std::uint16_t>(loginPort), static_cast<std::uint16_t>(gamePort),
                             kLifetimeSeconds);
    if (shard.Login().Port() == 0 || shard.Game().Port() == 0) {
        std::fprintf(stderr, "qx_test_shard: cannot listen on the login port %ld or the game port %ld.\n", loginPort,
                     gamePort);
        return 1;
    }
    std::fprintf(stderr, "qx_test_shard: login server on 127.0.0.1:%u, game server on 127.0.0.2:%u.\n",
                 shard.Login().Port(), shard.Game().Port());
    while (watched == 0 || platform::ProcessExists(watched))
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    return 0;
}
