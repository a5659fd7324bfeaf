#pragma once
// The packet-length table and the packet writer and reader.

class PacketManager {
public:
    static void startup();
};
