// What the benchmarks that stream packets share: a packet handed to its handler as the dispatch
// would, and the count of open top-level windows.
#pragma once
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "net/DispatchTable.h"
#include "support/WorldPackets.h"

namespace qxbench {

inline void Dispatch(const qxtest::Bytes& packet) {
    const qxtest::Bytes p = qxtest::AsHandled(packet);
    GetPacketHandler(p[0])(p);
}

inline int TopLevelCount() {
    int n = 0;
    for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling) ++n;
    return n;
}

} // namespace qxbench
