#pragma once
// The round trip to every shard of the server list over UDP, for the shard screen's sort by ping.

inline constexpr int kPingPort = 12000;
inline constexpr int kPingPasses = 20;

// Measures every shard of the server table and stores the sum of its 20 round trips in its ping
// field; a pass without an answer counts 200 ms. Failures are shown in a waiting box.
void PingServers();
